// A page upload through TBDevice to a deck on the virtual transport, timed from
// the first queued packet to the moment the deck has read the last one. The
// first benchmarks run the deck in this process (the same socket and framing as
// tools/VirtualDeck, without its logging), so the numbers are the device
// layer's own; the last one drives the real VirtualDeck program, whose log
// (a FIFO read here) tells when it has seen the finish packet.

#include "tbdevice.h"
#include "tbdeviceframing.h"
#include "tbvirtualdecktransport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using Framing = TBDeviceFraming;
constexpr int Vid = 0x1234;
constexpr int Pid = 0x5678;

// The deck end of the socket runs on its own threads: one accepts connections and each connection
// gets a session thread that reads and decodes its frames. The benchmark thread meets them at the
// running count of finish packets, guarded by m_m; m_stop and m_bytes are atomic and need no lock.
class InProcessDeck
{
public:
    bool start()
    {
        const QString serial = QStringLiteral("BENCH");
        TBVirtualDeckTransport::folder(true);
        // The path is unlinked before bind, because bind fails with EADDRINUSE when a file already
        // stands there.
        const QByteArray path = QFile::encodeName(TBVirtualDeckTransport::socketPath(serial));
        ::unlink(path.constData());
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
            return false;
        // The ids, usage page, usage and interface here are the ones the fixture passes to
        // openHidDevice. The descriptor is written only after listen has succeeded, so whoever
        // finds it can already connect.
        QJsonObject o{{"VID", Vid}, {"PID", Pid}, {"SerialNumber", serial},
                      {"Interfaces", QJsonArray{QJsonObject{{"UsagePage", 0xFFA0}, {"Usage", 1}, {"Interface", 0}}}}};
        QFile f(TBVirtualDeckTransport::descriptorPath(serial));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(o).toJson());
        f.close();
        // Started last, so that no early return leaves a thread behind. A connection made before
        // it runs waits in the listen backlog.
        m_accept = std::thread([this] { acceptLoop(); });
        return true;
    }

    ~InProcessDeck()
    {
        // Shutting the listening socket down wakes the accept thread out of its blocking call. It
        // is joined before m_sessions is walked, since it is the one that appends to that vector.
        // A session thread ends when recv reports a closed connection or an error, so the joins
        // wait for the other end to close.
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        if (m_accept.joinable())
            m_accept.join();
        for (auto& t : m_sessions)
            t.join();
    }

    long long finishes()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_finishes;
    }
    long long bytes() { return m_bytes; }

    void waitForFinishes(long long n)
    {
        // The count is cumulative and never reset, so a finish that arrived before this call
        // satisfies the wait at once instead of being missed.
        std::unique_lock<std::mutex> lock(m_m);
        m_cv.wait(lock, [&] { return m_finishes >= n; });
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            m_sessions.emplace_back([this, fd] { session(fd); });
        }
    }

    void session(int fd)
    {
        // Lives as long as the connection: one recv may end in the middle of a frame or bring
        // several, so the rest of a frame has to carry over to the next feed. A 1 MiB packet takes
        // at least four reads of this 256 KiB buffer.
        Framing::StreamReader reader;
        std::vector<char> buf(256 * 1024);
        for (;;) {
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            m_bytes += n;
            reader.feed(buf.data(), int(n));
            Framing::Frame f;
            while (reader.next(f)) {
                if (f.command == Framing::Open) {
                    // Open is the one command that is answered. MSG_NOSIGNAL turns a peer that has
                    // gone into an error return rather than a SIGPIPE that would end the
                    // benchmark.
                    const QByteArray reply = Framing::frame(
                        Framing::OpenReply,
                        Framing::Writer().u8(Framing::OpenOk).text("V1").text("V1").i32(50).data());
                    ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                } else if (f.command == Framing::Packet) {
                    // Each packet is decoded in full to learn its type, so the decoding is part of
                    // the time measured.
                    ImageStruct p;
                    bool flag;
                    Framing::decodePacket(f.payload, p, flag);
                    if (p.packetType == Framing::FinishPacketType) {
                        // Raised under the mutex, so that the increment cannot fall between the
                        // waiter's check of the count and its going to sleep.
                        std::lock_guard<std::mutex> lock(m_m);
                        ++m_finishes;
                        m_cv.notify_all();
                    }
                }
            }
        }
        ::close(fd);
    }

    int m_listen = -1;
    std::atomic<bool> m_stop {false};
    std::thread m_accept;
    std::vector<std::thread> m_sessions;
    std::mutex m_m;
    std::condition_variable m_cv;
    long long m_finishes = 0;
    // Raw bytes received, framing included.
    std::atomic<long long> m_bytes {0};
};

// Only the two leading bytes are those of a JPEG; the rest repeats the seed, so this is a payload
// to carry and not a picture to decode. The size must be at least 2.
QByteArray jpegLike(int size, int seed)
{
    QByteArray b(size, char(seed));
    b[0] = char(0xFF);
    b[1] = char(0xD8);
    return b;
}

// The images of a 15-key page: one 8 KB JPEG-like packet per key.
QList<ImageStruct> fifteenKeyImages()
{
    QList<ImageStruct> keys;
    for (int k = 1; k <= 15; ++k) {
        ImageStruct p;
        p.packetType = 5;
        p.keyLocation = k;
        p.data = jpegLike(8192, k);
        keys << p;
    }
    return keys;
}

// Member order matters: destruction runs backwards, so the device goes first, while the deck's
// threads still run, then the deck joins them, and the runtime folder goes last.
struct Fixture
{
    QTemporaryDir runtime;
    InProcessDeck deck;
    TBDevice device {nullptr};
    bool ok = false;

    Fixture()
    {
        // Both variables are set before the deck and the device are started, and the deck must be
        // listening before the device looks for it; a failed start skips the opening.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("TB_DEVICE_BACKEND", "virtual");
        ok = deck.start() && device.openHidDevice(Vid, Pid, QString(), 0xFFA0, 1, 0);
    }
};

void BM_FifteenKeyPage(benchmark::State& state)
{
    Fixture fx;
    if (!fx.ok) {
        state.SkipWithError("the in-process deck did not open");
        return;
    }
    const QList<ImageStruct> keys = fifteenKeyImages();
    long long pages = 0;
    for (auto _ : state) {
        fx.device.addClearAllCommand();
        for (const ImageStruct& p : qAsConst(keys))
            fx.device.appendSendData(p, false);
        fx.device.addFinishCommand();
        // Matches the deck's cumulative count: 1 after the first page, 2 after the second. Both
        // start at zero because every run of this function builds its own fixture.
        fx.deck.waitForFinishes(++pages);
        QCoreApplication::processEvents();
    }
    // Image data alone, 15 x 8192 = 122880 bytes a page; the clear and finish packets and the
    // framing are left out.
    state.SetBytesProcessed(state.iterations() * 15 * 8192);
    state.SetItemsProcessed(state.iterations() * 16);
}
// Real time, because this thread sleeps while others do the work and its own CPU time would miss
// most of the trip.
BENCHMARK(BM_FifteenKeyPage)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Sustained flow: the queue stays full and the deck reads as fast as it can.
void BM_SustainedThroughput(benchmark::State& state)
{
    Fixture fx;
    if (!fx.ok) {
        state.SkipWithError("the in-process deck did not open");
        return;
    }
    const int packetSize = int(state.range(0));
    ImageStruct p;
    p.packetType = 18;
    p.data = jpegLike(packetSize, 1);
    ImageStruct key = p;
    key.packetType = 5;
    // About 4 MiB a batch whatever the packet size: 512 packets of 8 KiB, 64 of 64 KiB or 4 of 1
    // MiB. The lower bound keeps one packet in a batch should a size exceed 4 MiB.
    const int perBatch = qMax(1, (4 * 1024 * 1024) / packetSize);
    long long batches = 0;
    for (auto _ : state) {
        for (int i = 0; i < perBatch; ++i)
            fx.device.appendSendData(key, false);
        fx.device.addFinishCommand();
        fx.deck.waitForFinishes(++batches);
        QCoreApplication::processEvents();
    }
    state.SetBytesProcessed(state.iterations() * qint64(perBatch) * packetSize);
}
BENCHMARK(BM_SustainedThroughput)->Arg(8192)->Arg(65536)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same page to the VirtualDeck program (headless, logging to a FIFO).
void BM_FifteenKeyPageToVirtualDeckProgram(benchmark::State& state)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("TB_DEVICE_BACKEND", "virtual");
    const QByteArray fifo = QFile::encodeName(runtime.filePath("log.fifo"));
    if (::mkfifo(fifo.constData(), 0600) != 0) {
        state.SkipWithError("no FIFO");
        return;
    }
    // Opened before the program starts, so that its opening of the log for writing finds a reader.
    // Without O_NONBLOCK this open would itself wait for a writer.
    const int logFd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QProcess deck;
    // The ids go over as decimal text, 4660 and 22136.
    deck.start(QCoreApplication::applicationDirPath() + "/../bin/VirtualDeck",
               {"--headless", "--model", "BenchDeck", "--vid", QString::number(Vid), "--pid",
                QString::number(Pid), "--serial", "VDBENCH", "--log", QString::fromLocal8Bit(fifo)});
    // The program's first output is taken as the sign that it is up.
    if (!deck.waitForReadyRead(10000)) {
        state.SkipWithError("VirtualDeck did not start");
        ::close(logFd);
        return;
    }
    TBDevice device(nullptr);
    if (!device.openHidDevice(Vid, Pid, QString(), 0xFFA0, 1, 0)) {
        state.SkipWithError("VirtualDeck did not open");
        ::close(logFd);
        return;
    }
    const QList<ImageStruct> keys = fifteenKeyImages();
    // Kept across reads and iterations, since a read can end inside the text searched for or bring
    // lines that follow it.
    QByteArray pending;
    auto waitForFinish = [&] {
        for (;;) {
            const int at = pending.indexOf("\"cmd\":\"finish\"");
            if (at >= 0) {
                // Cutting ten characters into the match leaves ish" at the front, which cannot
                // match again, and keeps whatever was logged after it.
                pending.remove(0, at + 10);
                return true;
            }
            pollfd pfd {logFd, POLLIN, 0};
            // Sleeps until the log has data; ten seconds without any, or an error, counts as
            // failure.
            if (::poll(&pfd, 1, 10000) <= 0)
                return false;
            char buf[65536];
            const ssize_t n = ::read(logFd, buf, sizeof buf);
            if (n > 0)
                pending.append(buf, int(n));
        }
    };
    for (auto _ : state) {
        device.addClearAllCommand();
        for (const ImageStruct& p : qAsConst(keys))
            device.appendSendData(p, false);
        device.addFinishCommand();
        if (!waitForFinish()) {
            state.SkipWithError("no finish in the deck's log");
            // Leaves the loop but not the function, so the device, the program and the log are
            // still closed below.
            break;
        }
        QCoreApplication::processEvents();
    }
    device.closeHidDevice();
    deck.terminate();
    deck.waitForFinished(10000);
    ::close(logFd);
    state.SetBytesProcessed(state.iterations() * 15 * 8192);
}
BENCHMARK(BM_FifteenKeyPageToVirtualDeckProgram)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run: they use the application's folder, a QProcess and the
    // event queue.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
