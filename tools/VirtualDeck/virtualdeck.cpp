/*
 * Runs a software deck on a local socket. plug() opens the socket, then the control FIFO, then
 * writes the descriptor; unplug() takes them down again. Bytes from a connection go through
 * process() to handleFrame(), which logs commands as JSON and answers some, while handleControl()
 * pushes events out to opened sessions or changes the deck's state. The sessions are owned by
 * m_sessions and freed in dropSession(), so whoever drops one must also take it off the list. File
 * paths come from m_config.serial, which is why the boot loader switch changes identity only
 * between an unplug() and the next plug().
 */
#include "virtualdeck.h"

#include "systemnotificationsource.h"
#include "tbvirtualdecktransport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Framing = TBDeviceFraming;

namespace {
// In the order param1 to param9. An image's log line names a parameter only where it differs from
// this table: a param2 of 15000 is logged as p2, while 20000 is left out.
const int DefaultParams[9] = {3000, 20000, 300000, 20000, 0x500000, 10000, 30000, 3000, 5000};

void say(const QString& text)
{
    // Acknowledgements on stdout let a test wait until a command took effect.
    fprintf(stdout, "%s\n", qPrintable(text));
    // Output to a pipe is buffered in blocks, so without the flush a waiting reader would not get
    // the line until much later.
    fflush(stdout);
}
}

VirtualDeck::VirtualDeck(const VirtualDeckConfig& config, QObject* parent)
    : QObject(parent), m_config(config)
{
    if (m_config.interfaces.isEmpty())
        m_config.interfaces.append(QJsonObject{{"UsagePage", 0xFFA0}, {"Usage", 1}, {"Interface", 0}});
    if (!m_config.logFile.isEmpty()) {
        m_log.setFileName(m_config.logFile);
        // A log that cannot be opened does not stop the deck; log() finds the file closed and
        // drops its lines. Append mode keeps the lines of earlier runs.
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            qWarning("VirtualDeck: cannot write the log %s", qPrintable(m_config.logFile));
    }
    if (!m_config.imageDir.isEmpty())
        QDir().mkpath(m_config.imageDir);
    // Kept apart because enterBootLoader() overwrites these three in m_config and
    // leaveBootLoader() needs them to restore the deck.
    m_ownSerial = m_config.serial;
    m_ownVid = m_config.vid;
    m_ownPid = m_config.pid;
    // A deck that starts as a boot loader keeps the configured serial and IDs; only
    // enterBootLoader() adds the "-BL" suffix.
    if (m_config.bootLoader)
        m_bootLoader.reset(new VirtualDeckBootLoader(m_config));
}

VirtualDeck::~VirtualDeck()
{
    // Sessions are plain structs with no QObject parent, so this call is what frees them, besides
    // closing the FIFO and removing the files on disk.
    unplug();
}

bool VirtualDeck::plug()
{
    if (m_server)
        return true;
    TBVirtualDeckTransport::folder(true);
    const QString sock = TBVirtualDeckTransport::socketPath(m_config.serial);
    if (QFileInfo::exists(sock)) {
        // A live deck with the same serial keeps it; a stale socket is ours to replace.
        QLocalSocket probe;
        probe.connectToServer(sock);
        // The file alone proves nothing, because a killed process leaves its socket behind; an
        // accepted connection shows that somebody is listening.
        if (probe.waitForConnected(500)) {
            fprintf(stderr, "VirtualDeck: a deck with serial %s is already running\n",
                    qPrintable(m_config.serial));
            return false;
        }
        QFile::remove(sock);
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(sock)) {
        fprintf(stderr, "VirtualDeck: cannot listen on %s: %s\n", qPrintable(sock),
                qPrintable(m_server->errorString()));
        // Back to null, so that isPlugged() stays false and a later plug() starts over instead of
        // returning early.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    ::chmod(QFile::encodeName(sock).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &VirtualDeck::onNewConnection);
    openControlFifo();
    // Written once listen() has succeeded, so that a client that finds the descriptor can already
    // connect.
    writeDescriptor();
    emit sigPlugged(true);
    return true;
}

void VirtualDeck::writeDescriptor()
{
    QJsonObject o{{"VID", m_config.vid}, {"PID", m_config.pid},
                  {"SerialNumber", m_config.serial}, {"Model", m_config.model},
                  {"FirmwareVersion", m_config.firmware},
                  {"HardwareFirmwareVersion", m_config.hardware},
                  {"Brightness", m_config.brightness}, {"Interfaces", m_config.interfaces}};
    // QSaveFile writes a temporary file and renames it on commit(), so a reader never meets half a
    // JSON document. A failure only warns, and plug() still succeeds.
    QSaveFile f(TBVirtualDeckTransport::descriptorPath(m_config.serial));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        qWarning("VirtualDeck: cannot write the descriptor");
}

void VirtualDeck::unplug()
{
    if (!m_server)
        return;
    // dropSession() leaves m_sessions alone, which keeps this loop valid; the list of freed
    // pointers is cleared right after it.
    for (Session* s : qAsConst(m_sessions))
        dropSession(s, true);
    m_sessions.clear();
    // The descriptor goes first: a lister never sees a descriptor without a deck.
    QFile::remove(TBVirtualDeckTransport::descriptorPath(m_config.serial));
    m_server->close();
    // Sockets handed out by nextPendingConnection() are children of the server and die with it, so
    // the sessions that point to them have to be gone by now.
    delete m_server;
    m_server = nullptr;
    QFile::remove(TBVirtualDeckTransport::socketPath(m_config.serial));
    // The notifier goes before the descriptor it watches, so it never watches a closed or reused
    // number.
    if (m_ctl) {
        delete m_ctl;
        m_ctl = nullptr;
    }
    if (m_ctlFd >= 0) {
        ::close(m_ctlFd);
        m_ctlFd = -1;
        QFile::remove(TBVirtualDeckTransport::controlPath(m_config.serial));
    }
    emit sigPlugged(false);
}

void VirtualDeck::openControlFifo()
{
    if (m_ctlFd >= 0)
        return;
    // A FIFO left over from an earlier run must be removed first, since mkfifo() fails on an
    // existing path. If it fails anyway, the deck stays plugged in without this control channel.
    const QByteArray path = QFile::encodeName(TBVirtualDeckTransport::controlPath(m_config.serial));
    ::unlink(path.constData());
    if (::mkfifo(path.constData(), 0600) != 0) {
        qWarning("VirtualDeck: cannot make the control FIFO: %s", strerror(errno));
        return;
    }
    // Opened for writing too, so that the FIFO never reports end of file
    // between two writers.
    m_ctlFd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_ctlFd < 0)
        return;
    m_ctl = new QSocketNotifier(m_ctlFd, QSocketNotifier::Read, this);
    connect(m_ctl, &QSocketNotifier::activated, this, [this] { onControlReadable(); });
}

void VirtualDeck::onControlReadable()
{
    char buf[4096];
    // The descriptor is non-blocking, so read() returns -1 once the FIFO is drained and the event
    // loop is not held up.
    for (;;) {
        const ssize_t n = ::read(m_ctlFd, buf, sizeof buf);
        if (n <= 0)
            break;
        m_ctlBuffer.append(buf, int(n));
    }
    int nl;
    // Only complete lines are handled. After "press 3\nrel" the deck presses 3 and keeps "rel" in
    // m_ctlBuffer until the rest arrives.
    while ((nl = m_ctlBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_ctlBuffer.left(nl)).trimmed();
        m_ctlBuffer.remove(0, nl + 1);
        if (!line.isEmpty())
            handleControl(line);
        if (m_ctlFd < 0)
            break;  // an unplug closed the FIFO
    }
}

void VirtualDeck::onNewConnection()
{
    while (QLocalSocket* sock = m_server->nextPendingConnection()) {
        auto* s = new Session;
        s->socket = sock;
        // A small buffer lets "hold" push back on the writer soon.
        sock->setReadBufferSize(64 * 1024);
        m_sessions.append(s);
        connect(sock, &QLocalSocket::readyRead, this, [this, s] { process(s); });
        connect(sock, &QLocalSocket::disconnected, this, [this, s] {
            // This compares the pointer without following it, so a session that has already been
            // freed is not touched.
            if (!m_sessions.contains(s))
                return;
            m_sessions.removeOne(s);
            dropSession(s, false);
        });
    }
}

// Frees the session but does not take it off m_sessions; that is the caller's part. With abort the
// connection is cut at once and no "disconnected" line is logged. Without it the peer has already
// gone, and the line is logged only if the session was still open, so not after a Close.
void VirtualDeck::dropSession(Session* s, bool abort)
{
    if (s->opened && !abort)
        log({{"cmd", "disconnected"}});
    // Must come before abort(), which emits disconnected() at once. In unplug() the session is
    // still listed at that point, so the connected lambda would drop it a second time.
    s->socket->disconnect(this);
    if (abort)
        s->socket->abort();
    // Deleted later because this can run inside one of the socket's own signals, as when process()
    // drops a session during readyRead.
    s->socket->deleteLater();
    delete s;
}

void VirtualDeck::process(Session* s)
{
    // While on hold the bytes stay in the socket until its read buffer is full and the writer
    // stalls. The "go" command calls process() itself, since readyRead is not repeated for data
    // that has already arrived.
    if (m_hold)
        return;
    s->reader.feed(s->socket->readAll());
    Framing::Frame f;
    while (!m_hold && s->reader.next(f)) {
        handleFrame(s, f);
        if (!m_sessions.contains(s))
            return;  // the frame ended the session
    }
    // A stream the reader has given up on ends the session; the log shows "badFrame" and no
    // "disconnected".
    if (s->reader.failed()) {
        log({{"cmd", "badFrame"}});
        m_sessions.removeOne(s);
        dropSession(s, true);
    }
}

void VirtualDeck::send(Session* s, quint8 command, const QByteArray& payload)
{
    s->socket->write(Framing::frame(command, payload));
    s->socket->flush();
}

// Goes to each opened session. With none open it only prints a note on stderr, and the control
// line that asked for it is still answered with ok.
void VirtualDeck::sendEvent(int location, int code)
{
    int sent = 0;
    for (Session* s : qAsConst(m_sessions)) {
        if (s->opened) {
            send(s, Framing::Event, Framing::Writer().i32(location).i32(code).data());
            ++sent;
        }
    }
    if (!sent)
        fprintf(stderr, "VirtualDeck: no open connection for the event %d %d\n", location, code);
}

void VirtualDeck::log(QJsonObject line)
{
    if (!m_log.isOpen())
        return;
    // The line's own keys go in second and would replace "serial", so the Open command logs the
    // serial it was given as "openSerial". While the deck plays its boot loader after a switch,
    // the value here ends in "-BL".
    QJsonObject out{{"serial", m_config.serial}};
    for (auto it = line.begin(); it != line.end(); ++it)
        out.insert(it.key(), it.value());
    m_log.write(QJsonDocument(out).toJson(QJsonDocument::Compact));
    m_log.write("\n");
    // Flushed after each line, so that a test following the file sees a command as soon as it was
    // handled.
    m_log.flush();
}

void VirtualDeck::writeImage(const ImageStruct& p)
{
    if (m_config.imageDir.isEmpty() || p.data.isEmpty())
        return;
    // The two bytes that begin a JPEG decide the extension. Serial D1, type 2 and key 5 give
    // D1-2-5.jpg, and the next image with the same three replaces it.
    const bool jpeg = p.data.startsWith("\xFF\xD8");
    const QString name = QStringLiteral("%1-%2-%3.%4").arg(m_config.serial).arg(p.packetType)
                             .arg(p.keyLocation).arg(jpeg ? QStringLiteral("jpg") : QStringLiteral("bin"));
    QSaveFile f(QDir(m_config.imageDir).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(p.data) != p.data.size() || !f.commit())
        qWarning("VirtualDeck: cannot write %s", qPrintable(name));
}

// Does not check s->opened, so commands sent before Open or after Close are handled and logged as
// well. The session may be freed on return, which process() tests through m_sessions.
void VirtualDeck::handleFrame(Session* s, const Framing::Frame& f)
{
    Framing::FieldReader r(f.payload);
    switch (f.command) {
    case Framing::Setup: {
        const QString name = r.text();
        const QString value = r.text();
        log({{"cmd", "setup"}, {"name", name}, {"value", value}});
        break;
    }
    case Framing::Open: {
        // Each call moves the reader on, so the fields must be read in the order they were sent,
        // even those that are only logged.
        const int vid = r.i32(), pid = r.i32();
        const QString serial = r.text();
        const int usagePage = r.i32(), usage = r.i32(), iface = r.i32();
        const bool lamp = r.u8() != 0;
        const bool wantVersion = r.u8() != 0;
        const QString software = r.text();
        const QString model = r.text();
        log({{"cmd", "open"}, {"vid", vid}, {"pid", pid}, {"openSerial", serial},
             {"usagePage", usagePage}, {"usage", usage}, {"interface", iface}, {"lamp", lamp},
             {"versionQuery", wantVersion}, {"software", software}, {"model", model}});
        // failUnsupported wins when failOpen is set too.
        quint8 status = Framing::OpenOk;
        if (m_config.failUnsupported)
            status = Framing::OpenUnsupported;
        else if (m_config.failOpen)
            status = Framing::OpenRefused;
        const bool noVersion = m_config.failNoVersion;
        send(s, Framing::OpenReply, Framing::Writer().u8(status)
                                        .text(noVersion ? QString() : m_config.firmware)
                                        .text(noVersion ? QString() : m_config.hardware)
                                        .i32(m_config.brightness).data());
        // Only an accepted session counts as opened; this flag decides who gets events, refreshes,
        // notifications and idle changes.
        s->opened = status == Framing::OpenOk;
        break;
    }
    case Framing::Heartbeat:
        // Counted without a log line; the total appears in the "heartbeat" and "close" lines.
        ++s->heartbeats;
        break;
    case Framing::HeartbeatState:
        log({{"cmd", "heartbeat"}, {"on", r.u8() != 0}, {"count", s->heartbeats}});
        break;
    case Framing::ClearAll:
        log({{"cmd", "clearAll"}});
        emit sigClearAll();
        break;
    case Framing::Clear: {
        const int key = r.u8();
        log({{"cmd", "clear"}, {"key", key}});
        emit sigClear(key);
        break;
    }
    case Framing::Packet: {
        ImageStruct p;
        bool sendFlag = false;
        // A packet that cannot be decoded is logged and skipped. The session goes on, and the
        // packet does not count towards failIoAfterPackets.
        if (!Framing::decodePacket(f.payload, p, sendFlag)) {
            log({{"cmd", "badPacket"}});
            break;
        }
        ++s->packets;
        if (p.packetType == Framing::FinishPacketType) {
            log({{"cmd", "finish"}});
        } else if (p.packetType == Framing::UploadFinishedPacketType) {
            log({{"cmd", "uploadFinished"}});
        } else {
            QJsonObject o{{"cmd", "image"}, {"type", p.packetType}, {"flag", p.flag},
                          {"sendFlag", sendFlag}, {"key", p.keyLocation}, {"len", p.data.size()},
                          {"sha1", QString::fromLatin1(QCryptographicHash::hash(p.data, QCryptographicHash::Sha1).toHex())}};
            const int params[9] = {p.param1, p.param2, p.param3, p.param4, p.param5,
                                   p.param6, p.param7, p.param8, p.param9};
            for (int i = 0; i < 9; ++i) {
                if (params[i] != DefaultParams[i])
                    o.insert(QStringLiteral("p%1").arg(i + 1), params[i]);
            }
            if (!p.region.isNull())
                o.insert("region", QJsonArray{p.region.x(), p.region.y(), p.region.width(), p.region.height()});
            o.insert("int1", p.value1);
            o.insert("int2", p.value2);
            if (!p.bytes1.isEmpty())
                o.insert("array1", QString::fromUtf8(p.bytes1));
            if (!p.bytes2.isEmpty())
                o.insert("array2", QString::fromUtf8(p.bytes2));
            // The file first: a reader that sees the log line finds the image.
            writeImage(p);
            log(o);
            emit sigImage(p.packetType, p.keyLocation, p.data);
        }
        // Finish packets count too: with a limit of 3, two images and a finish end the session at
        // the third packet. A limit of 0 ends it at the first, and a negative one turns this off.
        if (m_config.failIoAfterPackets >= 0 && s->packets >= m_config.failIoAfterPackets) {
            log({{"cmd", "ioerror"}});
            m_sessions.removeOne(s);
            dropSession(s, true);
            return;
        }
        break;
    }
    case Framing::Mode:
        log({{"cmd", "mode"}, {"mode", r.u8()}});
        break;
    case Framing::Direction: {
        const int a = r.i32(), b = r.i32();
        log({{"cmd", "direction"}, {"a", a}, {"b", b}});
        break;
    }
    case Framing::LampText: {
        const QString text = r.text();
        const bool flag = r.u8() != 0;
        log({{"cmd", "lamp"}, {"text", text}, {"flag", flag}});
        emit sigLamp(text);
        break;
    }
    case Framing::LampBytes: {
        const QByteArray bytes = r.bytes();
        const bool flag = r.u8() != 0;
        QJsonArray list;
        // Through quint8, because char may be signed and 0xFF would then be logged as -1 instead
        // of 255.
        for (char c : bytes)
            list.append(int(quint8(c)));
        log({{"cmd", "lamp"}, {"bytes", list}, {"flag", flag}});
        emit sigLamp(QString::fromLatin1(bytes.toHex(' ')));
        break;
    }
    case Framing::KeyboardUp: {
        const quint32 n = r.u32();
        QJsonArray pairs;
        // The count comes from the sender, so the loop also stops once the reader reports a
        // failure, rather than running on to a huge n.
        for (quint32 i = 0; i < n && r.ok(); ++i) {
            const int code = r.u8();
            const bool mod = r.u8() != 0;
            pairs.append(QJsonArray{code, mod});
        }
        log({{"cmd", "keyboardUp"}, {"pairs", pairs}});
        break;
    }
    case Framing::ScreenOffQueued:
        log({{"cmd", "screenOffQueued"}});
        break;
    case Framing::ScreenOff:
        log({{"cmd", "screenOff"}});
        break;
    case Framing::Disconnect:
        log({{"cmd", "disconnect"}});
        break;
    case Framing::Wake:
        log({{"cmd", "wake"}});
        break;
    case Framing::Brightness: {
        const int kind = r.u8();
        const int step = r.i32();
        const int value = r.i32();
        // The step is signed in the log: up by 10 gives 10, down by 10 gives -10, and other kinds
        // have no step. m_config.brightness is not changed, so later open replies still carry the
        // configured value.
        QJsonObject o{{"cmd", "brightness"}, {"value", value}};
        if (kind == Framing::BrightnessUp)
            o.insert("step", step);
        else if (kind == Framing::BrightnessDown)
            o.insert("step", -step);
        log(o);
        break;
    }
    case Framing::ScreenOffTimer:
        // JSON numbers are doubles, which hold whole values exactly up to 2^53.
        log({{"cmd", "screenOffTimer"}, {"value", double(r.i64())}});
        break;
    case Framing::LogoState: {
        const bool a = r.u8() != 0;
        const bool b = r.u8() != 0;
        log({{"cmd", "logoState"}, {"a", a}, {"b", b}});
        break;
    }
    case Framing::Settings:
        log({{"cmd", "settings"}, {"count", int(r.u32())}});
        break;
    case Framing::ClearAllData:
        log({{"cmd", "clearAllData"}, {"dropped", int(r.u32())}});
        break;
    case Framing::CancelUpload:
        log({{"cmd", "cancelUpload"}, {"dropped", int(r.u32())}});
        break;
    case Framing::TransferEnd: {
        // The id goes back in the reply, so the sender can tell which transfer it belongs to.
        // failSizeLimit wins over failUpload, and only the latter sends a text.
        const quint32 id = r.u32();
        quint8 status = Framing::TransferOk;
        QString text;
        if (m_config.failSizeLimit)
            status = Framing::TransferTooLarge;
        else if (m_config.failUpload) {
            status = Framing::TransferFailed;
            text = m_config.failUploadText;
        }
        log({{"cmd", "transferEnd"}, {"status", int(status)}});
        send(s, Framing::TransferResult, Framing::Writer().u32(id).u8(status).text(text).data());
        break;
    }
    case Framing::RawOutputReport:
        handleRawReport(s, r.bytes());
        break;
    case Framing::Close:
        log({{"cmd", "close"}, {"heartbeats", s->heartbeats}});
        // The connection itself stays up, and another Open can make the session active again.
        s->opened = false;
        break;
    default:
        log({{"cmd", "unknown"}, {"code", int(f.command)}});
        break;
    }
}

// With a boot loader present the report goes to it. Otherwise only the sequence that asks for the
// upgrade mode has an effect, and other reports are just logged by length.
void VirtualDeck::handleRawReport(Session* s, const QByteArray& report)
{
    if (m_bootLoader) {
        const VirtualDeckBootLoader::Reply reply = m_bootLoader->handle(report);
        // The file first: a reader that sees the finish line finds the image.
        if (reply.finished)
            writeFirmwareImage(m_bootLoader->image());
        log(reply.log);
        // The boot loader leaves the answer empty when it stays silent, as after a finish or an
        // unknown command.
        if (!reply.answer.isEmpty())
            send(s, Framing::RawInputReport, Framing::Writer().bytes(reply.answer).data());
        // The new firmware starts: a deck that came from its own firmware is itself again.
        if (reply.finished && m_config.flashable)
            QTimer::singleShot(0, this, [this] { leaveBootLoader(); });
        return;
    }
    // The length is given because the text holds NUL bytes: 1 + 3 + 2 + 6 = 12. Without it the
    // array would be empty, and every report starts with an empty one. The literals are split
    // because C and A are hex digits and would be read as part of the \x00 before them.
    static const QByteArray enter = QByteArray("\x00" "CRT" "\x00\x00" "APPNEW", 12);
    if (!report.startsWith(enter)) {
        log({{"cmd", "rawReport"}, {"len", report.size()}});
        return;
    }
    bool restZero = true;
    for (int i = 12; i < report.size(); ++i)
        restZero = restZero && report.at(i) == 0;
    log({{"cmd", "enterUpgrade"}, {"head", QString::fromLatin1(report.left(12).toHex())},
         {"len", report.size()}, {"restZero", restZero}});
    // Put off until the event loop runs again, because unplug() frees the session and socket that
    // process() is still using further up the stack.
    if (m_config.flashable)
        QTimer::singleShot(0, this, [this] { enterBootLoader(); });
}

void VirtualDeck::enterBootLoader()
{
    // A real deck drops off the bus and comes back, a moment later, as its boot loader.
    unplug();
    // Changed only after unplug(), which needs the old serial to find the files it removes. Deck
    // D1 comes back as D1-BL.
    m_config.serial = m_ownSerial + QStringLiteral("-BL");
    m_config.vid = m_config.bootLoaderVid;
    m_config.pid = m_config.bootLoaderPid;
    m_bootLoader.reset(new VirtualDeckBootLoader(m_config));
    // The gap lets clients notice that the deck is gone. The timer is tied to this object, so it
    // does not fire after the deck is destroyed.
    QTimer::singleShot(300, this, [this] { plug(); });
}

void VirtualDeck::leaveBootLoader()
{
    unplug();
    m_config.serial = m_ownSerial;
    m_config.vid = m_ownVid;
    m_config.pid = m_ownPid;
    // Without a boot loader, handleRawReport() looks for the enter sequence again, so the deck can
    // be flashed once more.
    m_bootLoader.reset();
    QTimer::singleShot(300, this, [this] { plug(); });
}

void VirtualDeck::writeFirmwareImage(const QByteArray& image)
{
    if (m_config.imageDir.isEmpty())
        return;
    // Named after the deck's own serial, so D1-BL still writes D1-firmware.bin.
    QSaveFile f(QDir(m_config.imageDir).filePath(m_ownSerial + QStringLiteral("-firmware.bin")));
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size() || !f.commit())
        qWarning("VirtualDeck: cannot write the firmware image");
}

bool VirtualDeck::handleControl(const QString& line)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return true;
    const QString cmd = w.first();
    bool ok = true;
    // Base 0 reads C notation: "press 0x10" means location 16, and "010" is 8. A missing or
    // malformed word clears ok, so nothing is sent.
    auto num = [&](int i) {
        bool good = false;
        const int v = i < w.size() ? w.at(i).toInt(&good, 0) : 0;
        if (!good)
            ok = false;
        return v;
    };
    if (cmd == QLatin1String("press")) {
        const int l = num(1);
        if (ok)
            sendEvent(l, 1);
    } else if (cmd == QLatin1String("release")) {
        const int l = num(1);
        if (ok)
            sendEvent(l, 0);
    } else if (cmd == QLatin1String("event")) {
        const int l = num(1);
        const int c = num(2);
        if (ok)
            sendEvent(l, c);
    } else if (cmd == QLatin1String("hold")) {
        m_hold = true;
    } else if (cmd == QLatin1String("go")) {
        m_hold = false;
        // process() can drop sessions from m_sessions, so the loop walks a copy and skips those
        // that have gone meanwhile.
        const QList<Session*> sessions = m_sessions;
        for (Session* s : sessions) {
            if (m_sessions.contains(s))
                process(s);
        }
    } else if (cmd == QLatin1String("unplug")) {
        // This removes the FIFO as well, so the matching "plug" has to reach handleControl()
        // another way.
        unplug();
    } else if (cmd == QLatin1String("plug")) {
        ok = plug();
    } else if (cmd == QLatin1String("ioerror")) {
        // Cuts the connections but keeps the server listening, so a client can connect again at
        // once, unlike after "unplug".
        const QList<Session*> sessions = m_sessions;
        m_sessions.clear();
        for (Session* s : sessions)
            dropSession(s, true);
    } else if (cmd == QLatin1String("refresh")) {
        for (Session* s : qAsConst(m_sessions))
            if (s->opened)
                send(s, Framing::Refresh, {});
    } else if (cmd == QLatin1String("notify")) {
        // Taken from the whole line and not from w, so a text of several words stays one string.
        const QString text = line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
        for (Session* s : qAsConst(m_sessions))
            if (s->opened)
                send(s, Framing::Notify, Framing::Writer().text(text).data());
    } else if (cmd == QLatin1String("system-idle")) {
        // Anything but "on", a missing word included, means off.
        const bool on = w.value(1) == QLatin1String("on");
        for (Session* s : qAsConst(m_sessions))
            if (s->opened)
                send(s, Framing::SystemIdle, Framing::Writer().u8(on ? 1 : 0).data());
    } else if (cmd == QLatin1String("suspend") || cmd == QLatin1String("resume")
               || cmd == QLatin1String("lock") || cmd == QLatin1String("unlock")
               || cmd == QLatin1String("logoff")) {
        // The program's system-notification source takes them in its test mode.
        if (!SystemNotificationSource::postInjectedEvent(cmd))
            fprintf(stderr, "VirtualDeck: no program takes system events (TB_SYSNOTIFY=inject)\n");
    } else {
        ok = false;
    }
    say(QStringLiteral("%1 %2").arg(ok ? QStringLiteral("ok") : QStringLiteral("error"), line));
    return ok;
}
