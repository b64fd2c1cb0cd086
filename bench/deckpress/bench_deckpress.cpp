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
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "tbactioncanvaswidget.h"
#include "tbdevice.h"
#include "tbdevicedisplaywidget.h"
#include "tbmodelcatalogue.h"
#include "tbpluginmanager.h"
#include "tbpluginserver.h"
#include "tbprofilemanager.h"
#include "tessaboard.h"
#include "utilities.h"

namespace {

const QString benchDir = QStringLiteral(TB_BENCH_PROTOCOL_DIR);
const QString action = QStringLiteral("com.bench.protocol.act");
const QString model = QStringLiteral("TessaBoard[428V4]");

template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 60000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, int(fraction * values.size())));
}

// Microseconds from each call of send to the answer it expects.
QList<double> trips(int count, const QString& expected, QString& lastAnswer, const std::function<void(int)>& send,
                    const std::function<void()>& after = {})
{
    QList<double> out;
    for (int i = 0; i < count; ++i) {
        lastAnswer.clear();
        const QString wanted = expected.isEmpty() ? QStringLiteral("pong %1").arg(i) : expected;
        QElapsedTimer timer;
        timer.start();
        send(i);
        if (!waitFor([&]() { return lastAnswer == wanted; })) {
            fprintf(stderr, "no answer %s\n", qPrintable(wanted));
            return {};
        }
        out.append(timer.nsecsElapsed() / 1000.0);
        if (after)
            after();
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TB_DEVICE_BACKEND", "virtual");
    qputenv("TB_BENCH_PROTOCOL_DIR", benchDir.toUtf8());
    if (qEnvironmentVariableIsEmpty("TB_PLUGIN_SERVER_PORT"))
        qputenv("TB_PLUGIN_SERVER_PORT", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int presses = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;

    const QString folder = Utilities::getPluginsPath() + QStringLiteral("/com.bench.protocol.sdPlugin");
    QDir().mkpath(folder);
    for (const char* name : {"manifest.json", "plugin.js"}) {
        if (!QFile::copy(benchDir + QStringLiteral("/com.bench.protocol.sdPlugin/") + QLatin1String(name),
                         folder + QLatin1Char('/') + QLatin1String(name))) {
            fprintf(stderr, "cannot install the benchmark plugin into %s\n", qPrintable(folder));
            return 1;
        }
    }
    TBPluginServer* server = TBPluginServer::instance();
    QString uuid;
    QObject::connect(server, &TBPluginServer::sigRegisterPlugin, [&uuid](const QString& context) { uuid = context; });
    TBPluginManager::instance()->loadPlugin(folder);
    if (!waitFor([&]() { return !uuid.isEmpty(); })) {
        fprintf(stderr, "the benchmark plugin did not register\n");
        return 1;
    }
    QString lastAnswer;
    QObject::connect(server, &TBPluginServer::sigPrintLog,
                     [&lastAnswer](const QString& message) { lastAnswer = message; });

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
    QList<double> rounds;
    QList<double> pressesTaken;
    // Alternated in slices, so that both see the same machine.
    for (int done = 0; done < presses; done += 100) {
        const int slice = qMin(100, presses - done);
        rounds += trips(slice, QString(), lastAnswer, [server, &uuid](int i) {
            server->sendDidReceiveGlobalSettings(uuid, QJsonObject{{"ping", i}});
        });
        pressesTaken += trips(slice, QStringLiteral("pong 0"), lastAnswer, [&](int) { control("press 1\n"); }, release);
    }
    deck.terminate();
    deck.waitForFinished(5000);
    if (rounds.size() != presses || pressesTaken.size() != presses)
        return 1;
    const double pressP50 = percentile(pressesTaken, 0.5);
    const double pressP99 = percentile(pressesTaken, 0.99);
    printf("%-36s %12s %12s\n", "", "p50 (us)", "p99 (us)");
    printf("%-36s %12.1f %12.1f\n", "deck press -> plugin answer", pressP50, pressP99);
    printf("%-36s %12.1f %12.1f\n", "server event -> plugin answer", percentile(rounds, 0.5), percentile(rounds, 0.99));
    printf("deck press: p50 %s 1 ms, p99 %s 5 ms\n", pressP50 < 1000 ? "under" : "over",
           pressP99 < 5000 ? "under" : "over");
    fflush(stdout);
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
    return 0;
}
