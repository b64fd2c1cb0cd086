// bench_pluginprotocol [events=100000] [pings=2000] [rounds=5]
//
// The plugin protocol's hot path against a plain reference measured in the
// same run, the two taking turns round by round (which of them goes first
// alternates too), so a change of the machine's load falls on both:
// - events per second from the plugin server to one Node.js plugin: that many
//   "keyDown" events per round sent through TBPluginServer::sendKeyDown, until
//   the plugin reports (with a "logMessage" command) that it has parsed them
//   all; the median over the rounds, and the slowest and fastest round;
// - the round trip of an event and the plugin's answer (a command through the
//   server's dispatcher, seen as sigPrintLog), p50 and p99 over all pings
//   (shared out over the rounds), and the spread of the rounds' own p50s;
// - the same numbers for a QWebSocket client and a plain Node.js "ws" server
//   that handles the same frames in the same way.
// Both sides keep their connection open throughout; nothing else is kept.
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

// What one side measured over all its rounds.
struct Samples
{
    QList<double> rates;      // events per second, one per round
    QList<double> trips;      // microseconds, every ping
    QList<double> roundP50s;  // the p50 of each round's pings
    bool failed = false;
};

// One round of one side: events until all are parsed, then its share of pings.
void measureRound(Peer& peer, Samples& samples, int events, int pings, int round)
{
    peer.lastAnswer.clear();
    QElapsedTimer timer;
    timer.start();
    peer.sendEvents(events);
    peer.sendSettings({{"done", round}});
    const QString expected = QStringLiteral("done %1").arg(events);
    if (!waitFor([&]() { return peer.lastAnswer == expected; })) {
        fprintf(stderr, "the events were not all received (%s)\n", qPrintable(peer.lastAnswer));
        samples.failed = true;
        return;
    }
    samples.rates.append(events * 1e9 / qMax<qint64>(1, timer.nsecsElapsed()));
    const QList<double> ofRound =
        trips(pings, QString(), QStringLiteral("ping"), peer.lastAnswer,
              [&peer](int i) { peer.sendSettings({{"ping", i}}); });
    if (ofRound.size() != pings) {
        samples.failed = true;
        return;
    }
    samples.trips += ofRound;
    samples.roundP50s.append(percentile(ofRound, 0.5));
}

double lowest(QList<double> values)
{
    return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end());
}

double highest(QList<double> values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

void printRow(const char* name, const Samples& s)
{
    printf("%-28s %12.0f %21s %10.1f %10.1f %19s\n", name, percentile(s.rates, 0.5),
           qPrintable(QStringLiteral("%1-%2").arg(lowest(s.rates), 0, 'f', 0).arg(highest(s.rates), 0, 'f', 0)),
           percentile(s.trips, 0.5), percentile(s.trips, 0.99),
           qPrintable(QStringLiteral("%1-%2").arg(lowest(s.roundP50s), 0, 'f', 1).arg(highest(s.roundP50s), 0, 'f', 1)));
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
    const int rounds = qMax(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5);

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

    // A first round of each, not counted, lets both sides warm up.
    Samples ours;
    Samples plain;
    {
        Samples warmUp;
        measureRound(program, warmUp, events / 10, 50, 0);
        measureRound(reference, warmUp, events / 10, 50, 0);
        if (warmUp.failed)
            return 1;
    }
    const int pingsPerRound = qMax(1, pings / qMax(1, rounds));
    for (int round = 0; round < rounds && !ours.failed && !plain.failed; ++round) {
        // The two take turns, and which goes first alternates.
        Peer* first = round % 2 ? &reference : &program;
        Peer* second = round % 2 ? &program : &reference;
        measureRound(*first, first == &program ? ours : plain, events, pingsPerRound, round + 1);
        measureRound(*second, second == &program ? ours : plain, events, pingsPerRound, round + 1);
    }
    if (ours.failed || plain.failed)
        return 1;
    printf("%d alternating rounds, each %d events and %d pings per side, both connections kept open (nothing else "
           "kept); medians, spread over the rounds\n",
           rounds, events, pingsPerRound);
    printf("%-28s %12s %21s %10s %10s %19s\n", "", "events/s", "slowest-fastest", "p50 (us)", "p99 (us)",
           "rounds' p50 (us)");
    printRow("plugin server -> plugin", ours);
    printRow("QWebSocket -> plain ws", plain);
    const double oursP50 = percentile(ours.trips, 0.5), plainP50 = percentile(plain.trips, 0.5);
    const double oursP99 = percentile(ours.trips, 0.99), plainP99 = percentile(plain.trips, 0.99);
    const double oursRate = percentile(ours.rates, 0.5), plainRate = percentile(plain.rates, 0.5);
    printf("round trip, server / plain: p50 %.2fx, p99 %.2fx (target: within 3x); events %.2fx plain's rate, "
           "%s 50000/s\n",
           plainP50 > 0 ? oursP50 / plainP50 : 0.0, plainP99 > 0 ? oursP99 / plainP99 : 0.0,
           plainRate > 0 ? oursRate / plainRate : 0.0, oursRate >= 50000 ? "at least" : "below");
    fflush(stdout);

    client.close();
    node.closeWriteChannel();
    node.waitForFinished(5000);
    TBPluginManager::release();
    TBPluginServer::release();
    return 0;
}
