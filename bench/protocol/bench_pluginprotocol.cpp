// bench_pluginprotocol [events=100000] [pings=2000] [rounds=3]
//
// The plugin protocol's hot path against a plain reference measured in the
// same run:
// - events per second from the plugin server to one Node.js plugin: that many
//   "keyDown" events sent through TBPluginServer::sendKeyDown, until the plugin
//   reports (with a "logMessage" command) that it has parsed them all;
// - the round trip of an event and the plugin's answer (a command through the
//   server's dispatcher, seen as sigPrintLog), p50 and p99;
// - the same two numbers for a QWebSocket client and a plain Node.js "ws"
//   server that handles the same frames in the same way.
// Needs node and the ws package in tests/fixtures/plugins.

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebSocket>

#include "../benchkit.h"

namespace {

const QString benchDir = QStringLiteral(TB_BENCH_PROTOCOL_DIR);
const QString action = QStringLiteral("com.bench.protocol.act");
const QString context = QStringLiteral("BENCHCONTEXT00000000000000000000");
const QString model = QStringLiteral("TessaBoard[428]");

// One side of the comparison: how to send the events and a ping, and the
// answers ("done <n>", "pong <i>") as they arrive.
struct Peer
{
    std::function<void(int events)> sendEvents;
    std::function<void(const QJsonObject& settings)> sendSettings;
    QString lastAnswer;
};

struct Result
{
    double eventsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
};

Result measure(Peer& peer, int events, int pings, int rounds)
{
    Result result;
    QList<double> rates;
    for (int round = 0; round < rounds; ++round) {
        peer.lastAnswer.clear();
        QElapsedTimer timer;
        timer.start();
        peer.sendEvents(events);
        peer.sendSettings({{"done", round}});
        const QString expected = QStringLiteral("done %1").arg(events);
        if (!waitFor([&]() { return peer.lastAnswer == expected; })) {
            fprintf(stderr, "the events were not all received (%s)\n", qPrintable(peer.lastAnswer));
            return result;
        }
        rates.append(events * 1000.0 / qMax<qint64>(1, timer.elapsed()));
    }
    QList<double> trips;
    for (int i = 0; i < pings; ++i) {
        const QString expected = QStringLiteral("pong %1").arg(i);
        QElapsedTimer timer;
        timer.start();
        peer.sendSettings({{"ping", i}});
        if (!waitFor([&]() { return peer.lastAnswer == expected; })) {
            fprintf(stderr, "no answer to ping %d\n", i);
            return result;
        }
        trips.append(timer.nsecsElapsed() / 1000.0);
    }
    result.eventsPerSecond = percentile(rates, 0.5);
    result.p50 = percentile(trips, 0.5);
    result.p99 = percentile(trips, 0.99);
    return result;
}

QJsonObject keyDownFrame(const QString& device)
{
    return {{"action", action},
            {"event", "keyDown"},
            {"context", context},
            {"device", device},
            {"payload",
             QJsonObject{{"controller", "Keypad"},
                         {"settings", QJsonObject()},
                         {"coordinates", QJsonObject{{"column", 1}, {"row", 0}}},
                         {"state", 0},
                         {"userDesiredState", 0},
                         {"isInMultiAction", false}}}};
}

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    prepareProtocolBench(home, benchDir);

    QApplication app(argc, argv);
    const int events = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int pings = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 3;

    // The program's side: the server and one registered plugin.
    QString uuid;
    Peer program;
    if (!startProtocolBenchPlugin(benchDir, uuid, program.lastAnswer))
        return 1;
    TBPluginServer* server = TBPluginServer::instance();
    program.sendEvents = [server](int count) {
        for (int i = 0; i < count; ++i)
            server->sendKeyDown(action, context, model, QStringLiteral("Keypad"), {}, 1, 0, 0, false);
    };
    program.sendSettings = [server, &uuid](const QJsonObject& settings) {
        server->sendDidReceiveGlobalSettings(uuid, settings);
    };

    // The reference: a QWebSocket client and a plain ws server.
    QProcess node;
    node.start(QStringLiteral("node"), {benchDir + QStringLiteral("/ws_echo_server.js")});
    if (!node.waitForStarted() || !waitFor([&]() { return node.canReadLine(); }, 10000)) {
        fprintf(stderr, "the reference ws server did not start\n");
        return 1;
    }
    const int port = QString::fromUtf8(node.readLine()).trimmed().toInt();
    QWebSocket client;
    Peer reference;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&reference](const QString& frame) {
        reference.lastAnswer = QJsonDocument::fromJson(frame.toUtf8())
                                   .object()
                                   .value("payload")
                                   .toObject()
                                   .value("message")
                                   .toString();
    });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    if (!waitFor([&]() { return client.state() == QAbstractSocket::ConnectedState; }, 10000)) {
        fprintf(stderr, "cannot reach the reference ws server\n");
        return 1;
    }
    const QString device = Utilities::getDeviceInfo(model).value("id").toString();
    reference.sendEvents = [&client, &device](int count) {
        // Built for every frame, as the server does.
        for (int i = 0; i < count; ++i)
            client.sendTextMessage(QString::fromUtf8(QJsonDocument(keyDownFrame(device)).toJson(QJsonDocument::Compact)));
    };
    reference.sendSettings = [&client](const QJsonObject& settings) {
        const QJsonObject frame{{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", settings}}}};
        client.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    };

    const Result ours = measure(program, events, pings, rounds);
    const Result plain = measure(reference, events, pings, rounds);
    printf("%-28s %14s %12s %12s\n", "", "events/s", "p50 (us)", "p99 (us)");
    printf("%-28s %14.0f %12.1f %12.1f\n", "plugin server -> plugin", ours.eventsPerSecond, ours.p50, ours.p99);
    printf("%-28s %14.0f %12.1f %12.1f\n", "QWebSocket -> plain ws", plain.eventsPerSecond, plain.p50, plain.p99);
    printf("round trip, server / plain: p50 %.2fx, p99 %.2fx (target: within 3x); events: %s 50000/s\n",
           plain.p50 > 0 ? ours.p50 / plain.p50 : 0.0, plain.p99 > 0 ? ours.p99 / plain.p99 : 0.0,
           ours.eventsPerSecond >= 50000 ? "at least" : "below");
    fflush(stdout);

    client.close();
    node.closeWriteChannel();
    node.waitForFinished(5000);
    TBPluginManager::release();
    TBPluginServer::release();
    return 0;
}
