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
#include <QLoggingCategory>

#include "../benchkit.h"
#include "tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "tbprofilemanager.h"

namespace {

const QString benchDir = QStringLiteral(TB_BENCH_PROTOCOL_DIR);
const QString action = QStringLiteral("com.bench.protocol.act");

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    usePrivateHome(home);
    qputenv("TB_BENCH_PROTOCOL_DIR", benchDir.toUtf8());
    useAnyPortOffscreenByDefault();

    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int presses = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QString uuid;
    if (!installAndRegisterBenchPlugin(benchDir + QStringLiteral("/com.bench.protocol.sdPlugin"), uuid))
        return 1;
    TBPluginServer* server = TBPluginServer::instance();
    QString lastAnswer;
    keepLastAnswer(lastAnswer);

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

    QList<double> rounds;
    QList<double> pressesTaken;
    // Alternated in slices, so that both see the same machine.
    for (int done = 0; done < presses; done += 1000) {
        const int slice = qMin(1000, presses - done);
        rounds += trips(slice, QString(), QStringLiteral("round trip"), lastAnswer, [server, &uuid](int i) {
            server->sendDidReceiveGlobalSettings(uuid, QJsonObject{{"ping", i}});
        });
        pressesTaken += trips(slice, QStringLiteral("pong 0"), QStringLiteral("key press"), lastAnswer,
                              [&cell](int) { cell.performActionKeyDown(); });
    }
    if (rounds.size() != presses || pressesTaken.size() != presses)
        return 1;
    const double roundP50 = percentile(rounds, 0.5);
    const double pressP50 = percentile(pressesTaken, 0.5);
    printf("%-36s %12s %12s\n", "", "p50 (us)", "p99 (us)");
    printf("%-36s %12.1f %12.1f\n", "key press -> plugin answer", pressP50, percentile(pressesTaken, 0.99));
    printf("%-36s %12.1f %12.1f\n", "server event -> plugin answer", roundP50, percentile(rounds, 0.99));
    printf("key press / round trip: p50 %.2fx (target: at most 1.5x)\n", roundP50 > 0 ? pressP50 / roundP50 : 0.0);
    fflush(stdout);
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
    return 0;
}
