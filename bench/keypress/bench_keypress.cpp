// bench_keypress [presses=10000]
//
// A deck key's press of a plugin action, in-process: from
// TBActionCanvasLabel::performActionKeyDown to the plugin's answer (the
// benchmark plugin of bench/protocol answers a key press whose settings hold a
// ping), p50 and p99; beside it, measured in the same run with the same plugin,
// the plugin server's own event round trip (didReceiveGlobalSettings with a
// ping, as bench_pluginprotocol measures it). Target: the press's p50 at most
// 1.5 times the round trip's.
// Needs node and the ws package in tests/fixtures/plugins.

#include <QApplication>
#include <QJsonArray>

#include "../benchkit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"

namespace {

const QString benchDir = QStringLiteral(TB_BENCH_PROTOCOL_DIR);
const QString action = QStringLiteral("com.bench.protocol.act");

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    prepareProtocolBench(home, benchDir);

    QApplication app(argc, argv);
    const int presses = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QString uuid;
    QString lastAnswer;
    if (!startProtocolBenchPlugin(benchDir, uuid, lastAnswer))
        return 1;

    // A key of a deck that is not open: the press path is the cell's and the server's.
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
    const QString profile = QStringLiteral("BENCH000-0000-0000-0000-000000000000.sdProfile");
    const QString profilePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + QLatin1Char('/') + profile);
    QDir().mkpath(profilePath);
    TBActionCanvasLabel cell(&device);
    cell.setActionLocation(1);
    cell.setProfileKey(profile);
    cell.setProfilePath(profilePath);
    cell.resetAction();
    ActionData record;
    record.UUID = action;
    record.ActionID = QStringLiteral("BENCHKEY-0000-0000-0000-000000000000");
    record.Settings = QJsonObject{{"ping", 0}};
    record.States = QJsonArray{QJsonObject()};
    cell.setActionData(record);

    double pressP50 = 0;
    double pressP99 = 0;
    double roundP50 = 0;
    if (!pressesBesideRoundTrips(presses, 1000, uuid, lastAnswer, QStringLiteral("key press"),
                                 [&cell]() { cell.performActionKeyDown(); }, {}, pressP50, pressP99, roundP50))
        return 1;
    printf("key press / round trip: p50 %.2fx (target: at most 1.5x)\n", roundP50 > 0 ? pressP50 / roundP50 : 0.0);
    fflush(stdout);
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
    return 0;
}
