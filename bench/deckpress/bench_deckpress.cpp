// bench_deckpress [presses=1000]
//
// A deck key press end to end: from the control line "press 1" written to a
// VirtualDeck ("TessaBoard[428V4]") through its socket, the device layer, the
// canvas's router and the key cell to the answer of the benchmark plugin of
// bench/protocol (it answers a key event whose settings hold a ping). Beside
// it, in the same run, in alternating rounds of 100:
//  - the rig's own hop: the same control line to a second virtual deck, whose
//    key report a bare device (no canvas, no plugin) hands to the GUI thread;
//  - the plugin server's own event round trip (didReceiveGlobalSettings with
//    a ping, as bench_pluginprotocol measures it), with the same plugin.
// The control lines go straight into the decks' control FIFOs. Between events
// the GUI thread sleeps in its event loop, as in the program, so every hop
// pays its wake-up, and each trip starts after 1 ms at rest, as a user's press
// finds the program, the plugin and the deck. The press redraws its key in
// the pressed look (made anew, one JPEG encode; the picture cache keeps the
// key's picture) and queues it to the deck; its release is not timed.
// Medians with the quartiles as the spread; the press less the rig's hop is
// set against the round trip (target: at most 2 times), and the press's p50
// under 1 ms and p99 under 5 ms on loopback.
// Needs node and the ws package in tests/fixtures/plugins.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>

#include "../benchkit.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "tbvirtualdecktransport.h"

namespace {

const QString benchDir = QStringLiteral(TB_BENCH_PROTOCOL_DIR);
const QString action = QStringLiteral("com.bench.protocol.act");
const QString model = QStringLiteral("TessaBoard[428V4]");
constexpr int Slice = 100;
constexpr int HangMs = 10000;
constexpr int PauseMs = 1;

// A headless virtual deck whose control lines go straight into its control
// FIFO; its acknowledgements go to a file, so that none of them wakes the
// program under measurement.
class Deck
{
public:
    bool start(const QString& serial, const QString& folder)
    {
        m_ack = folder + QLatin1Char('/') + serial + QStringLiteral(".out");
        m_process.setStandardOutputFile(m_ack);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TB_BIN_DIR "/VirtualDeck"), {"--headless", "--model", model, "--serial", serial});
        if (!waitFor([&]() { return ready(); }, HangMs, 1)) {
            fprintf(stderr, "the virtual deck %s did not start\n", qPrintable(serial));
            return false;
        }
        m_fifo = ::open(QFile::encodeName(TBVirtualDeckTransport::controlPath(serial)).constData(),
                        O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fifo < 0)
            fprintf(stderr, "cannot open the control FIFO of %s\n", qPrintable(serial));
        return m_fifo >= 0;
    }
    void control(const char* line) const
    {
        const ssize_t n = ::write(m_fifo, line, strlen(line));
        (void)n;
    }
    ~Deck()
    {
        if (m_fifo >= 0)
            ::close(m_fifo);
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    bool ready() const
    {
        QFile ack(m_ack);
        return ack.open(QIODevice::ReadOnly) && ack.readAll().startsWith("ready");
    }
    QProcess m_process;
    QString m_ack;
    int m_fifo = -1;
};

// Runs the event loop, sleeping while nothing happens, until condition holds;
// false after a hang of HangMs.
class Sleeper
{
public:
    Sleeper()
    {
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, [this]() { m_late = true; });
    }
    // Arms the hang guard before the clock starts.
    void arm()
    {
        m_late = false;
        m_guard.start(HangMs);
    }
    // A pause in the event loop, so that every trip starts from a program,
    // plugin and deck at rest, as a user's press does.
    void pause()
    {
        bool over = false;
        QTimer::singleShot(PauseMs, Qt::PreciseTimer, [&over]() { over = true; });
        until([&over]() { return over; });
    }
    template <typename Condition>
    bool until(Condition condition)
    {
        while (!condition() && !m_late)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return condition();
    }

private:
    QTimer m_guard;
    bool m_late = false;
};

// Microseconds from each send to done; after runs untimed after each. Empty,
// with a line on stderr, when done did not come.
template <typename Send, typename Done, typename After>
QList<double> timed(Sleeper& sleeper, int count, const char* what, Send send, Done done, After after)
{
    QList<double> out;
    for (int i = 0; i < count; ++i) {
        sleeper.arm();
        QElapsedTimer timer;
        timer.start();
        send(i);
        if (!sleeper.until([&]() { return done(i); })) {
            fprintf(stderr, "no answer (%s)\n", what);
            return {};
        }
        out.append(timer.nsecsElapsed() / 1000.0);
        after();
        sleeper.pause();
    }
    return out;
}

void printRow(const char* what, const QList<double>& values)
{
    printf("%-50s %9.1f %9.1f-%-9.1f %9.1f\n", what, percentile(values, 0.5), percentile(values, 0.25),
           percentile(values, 0.75), percentile(values, 0.99));
}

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
    Deck deck;
    if (!deck.start(QStringLiteral("BDP1"), home.path()))
        return 1;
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

    // The rig's reference: a second deck, plugged after the canvas took the
    // first, opened by its serial by a device of its own.
    Deck rigDeck;
    if (!rigDeck.start(QStringLiteral("BDP2"), home.path()))
        return 1;
    TBDevice rig(LanguageUtilities::instance());
    rig.setCurrentDeviceUUID(model);
    int rigReport = -1;
    QObject::connect(&rig, &TBDevice::sigHandleKeyEvents, [&rigReport](int, int code) { rigReport = code; });
    if (!rig.openHidDevice(info.vendorId, info.productId, QStringLiteral("BDP2"), p.usagePage, p.usage,
                           p.interfaceByte)) {
        fprintf(stderr, "the reference deck did not open\n");
        return 1;
    }

    Sleeper sleeper;
    TBPluginServer* server = TBPluginServer::instance();
    const QString pong0 = QStringLiteral("pong 0");
    // Each press is released (untimed) before the next; the release is answered too.
    const auto release = [&]() {
        lastAnswer.clear();
        sleeper.arm();
        deck.control("release 1\n");
        sleeper.until([&]() { return lastAnswer == pong0; });
    };
    const auto rigRelease = [&]() {
        rigReport = -1;
        sleeper.arm();
        rigDeck.control("release 1\n");
        sleeper.until([&]() { return rigReport == 0; });
    };
    QStringList pongs;
    for (int i = 0; i < Slice; ++i)
        pongs.append(QStringLiteral("pong %1").arg(i));
    QList<double> rounds, pressed, hops;
    for (int done = 0; done < presses; done += Slice) {
        const int size = qMin(Slice, presses - done);
        rounds += timed(
            sleeper, size, "round trip",
            [&](int i) {
                lastAnswer.clear();
                server->sendDidReceiveGlobalSettings(uuid, QJsonObject{{"ping", i}});
            },
            [&](int i) { return lastAnswer == pongs.at(i); }, []() {});
        pressed += timed(
            sleeper, size, "deck press",
            [&](int) {
                lastAnswer.clear();
                deck.control("press 1\n");
            },
            [&](int) { return lastAnswer == pong0; }, release);
        hops += timed(
            sleeper, size, "the rig's hop",
            [&](int) {
                rigReport = -1;
                rigDeck.control("press 1\n");
            },
            [&](int) { return rigReport == 1; }, rigRelease);
    }
    rig.closeHidDevice();
    if (rounds.size() != presses || pressed.size() != presses || hops.size() != presses)
        return 1;

    const double press = percentile(pressed, 0.5);
    const double hop = percentile(hops, 0.5);
    const double round = percentile(rounds, 0.5);
    printf("%d of each in alternating rounds of %d; microseconds\n", presses, Slice);
    printf("%-50s %9s %-19s %9s\n", "", "median", "  p25-p75", "p99");
    printRow("deck press -> plugin answer", pressed);
    printRow("the rig's hop: control line -> device key report", hops);
    printRow("server event -> plugin answer", rounds);
    printf("deck press less the rig's hop: %.1f us, %.2f x the server's round trip (target at most 2 x)\n",
           press - hop, (press - hop) / round);
    printf("deck press: p50 %s 1 ms, p99 %s 5 ms\n", press < 1000 ? "under" : "over",
           percentile(pressed, 0.99) < 5000 ? "under" : "over");
    fflush(stdout);
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
    return 0;
}
