// bench_deckpress [presses=1000]
//
// A deck key press end to end: from the control line "press 1" written to a
// VirtualDeck ("TessaBoard[428V4]") through its socket, the device layer, the
// canvas's router and the key cell to the answer of the benchmark plugin of
// bench/protocol (it answers a key event whose settings hold a ping), p50 and
// p99; beside it, in the same run with the same plugin, the plugin server's
// own event round trip (didReceiveGlobalSettings with a ping, as
// bench_pluginprotocol measures it). Targets: the press's p50 under 1 ms and
// p99 under 5 ms on loopback.
// Needs node and the ws package in tests/fixtures/plugins.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "../benchkit.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "mainwindow/tessaboard.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"

namespace {

const QString benchDir = QStringLiteral(TB_BENCH_PROTOCOL_DIR);
const QString action = QStringLiteral("com.bench.protocol.act");
const QString model = QStringLiteral("TessaBoard[428V4]");

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    prepareProtocolBench(home, benchDir);
    usePrivateRuntimeDir(home);
    qputenv("TB_DEVICE_BACKEND", "virtual");

    QApplication app(argc, argv);
    const int presses = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;

    QString uuid;
    QString lastAnswer;
    if (!startProtocolBenchPlugin(benchDir, uuid, lastAnswer))
        return 1;

    // The deck, and a profile with the benchmark action on its first key.
    QProcess deck;
    deck.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    deck.start(QStringLiteral(TB_BIN_DIR "/VirtualDeck"), {"--headless", "--model", model, "--serial", "BDP1"});
    if (!waitFor([&]() { return deck.canReadLine() && deck.readLine().startsWith("ready"); }, 10000)) {
        fprintf(stderr, "the virtual deck did not start\n");
        return 1;
    }
    TBProfileManager* store = TBProfileManager::instance();
    ProfileData profile = store->createProfile(model, QString());
    const QPoint key = Utilities::getKeyPosition(model, 1);
    QJsonObject manifest = profile.manifest.object();
    manifest.insert("Actions", QJsonObject{{QStringLiteral("%1,%2").arg(key.x()).arg(key.y()),
                                            QJsonObject{{"UUID", action},
                                                        {"ActionID", "BENCHKEY-0000-0000-0000-000000000000"},
                                                        {"Settings", QJsonObject{{"ping", 0}}},
                                                        {"State", 0},
                                                        {"States", QJsonArray{QJsonObject()}}}}});
    profile.manifest = QJsonDocument(manifest);
    if (profile.isEmpty() || !store->saveProfile(profile)) {
        fprintf(stderr, "cannot store the benchmark profile\n");
        return 1;
    }
    Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    TBActionCanvasWidget canvas(nullptr);
    const TBModelInfo& info = TBModelCatalogue::row(model);
    const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
    TBDevice* device = canvas.connectToDevice(info.vendorId, info.productId, QString(), p.usagePage, p.usage,
                                              p.interfaceByte);
    canvas.setCurrentDevice(model, QString(), true);
    if (!device || !device->isHidDeviceOpen()) {
        fprintf(stderr, "the virtual deck did not open\n");
        return 1;
    }

    const auto control = [&deck](const char* line) {
        deck.write(line);
        deck.readAll();  // the acknowledgements
    };
    // Each press is released (untimed) before the next; the release is answered too.
    const auto release = [&]() {
        lastAnswer.clear();
        control("release 1\n");
        waitFor([&]() { return lastAnswer == QLatin1String("pong 0"); });
    };
    double pressP50 = 0;
    double pressP99 = 0;
    double roundP50 = 0;
    const bool complete = pressesBesideRoundTrips(presses, 100, uuid, lastAnswer, QStringLiteral("deck press"),
                                                  [&]() { control("press 1\n"); }, release, pressP50, pressP99,
                                                  roundP50);
    deck.terminate();
    deck.waitForFinished(5000);
    if (!complete)
        return 1;
    printf("deck press: p50 %s 1 ms, p99 %s 5 ms\n", pressP50 < 1000 ? "under" : "over",
           pressP99 < 5000 ? "under" : "over");
    fflush(stdout);
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
    return 0;
}
