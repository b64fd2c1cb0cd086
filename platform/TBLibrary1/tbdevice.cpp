/*
 * Drives one HID deck: an open finds the interface, sends the recorded set-up with the open
 * request and waits for the reply; only an accepted deck gets its state taken over and its two
 * threads started. One thread writes queued frames, the other reads input, and both reach the
 * object through post(), so their signals are emitted on its own thread. The mutex d->m guards the
 * queues and the set-up, d->lifecycle keeps open, close and loss apart. The generation number lets
 * a loss report from an earlier connection be recognised and dropped.
 */
#include "tbdevice.h"
#include "tbdevice_p.h"

#include "systemnotificationsource.h"
#include "tbdeviceenumerator.h"
#include "tbhidtransport.h"
#include "tbvirtualdecktransport.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>

#include <sys/eventfd.h>
#include <unistd.h>

using Framing = TBDeviceFraming;

namespace {
// Budget for the whole wait for the reply, not for a single read.
constexpr int HandshakeTimeoutMs = 500;
constexpr int HeartbeatIntervalMs = 2000;
// Shared by both waits in stopThreads: what the first one uses is missing from the second.
constexpr int CloseWriteGraceMs = 1000;
// How long a read waits at most where the transport cannot wait on the wake-up
// descriptor: the longest a close then waits for the read thread.
constexpr int ReadSliceMs = 100;

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
}

TBDevice::TBDevice(LanguageUtilities* language, QObject* parent)
    : QObject(parent), d(new Private)
{
    d->language = language;
    d->screenOffTimer = new QTimer(this);
    d->screenOffTimer->setSingleShot(true);
    // The open check is needed because closeHidDevice stops the timer in a posted call, so a
    // timeout can still arrive after the close.
    connect(d->screenOffTimer, &QTimer::timeout, this, [this] {
        if (!isHidDeviceOpen())
            return;
        d->sleeping = true;
        emit sigTurnOffTheScreen();
    });
}

TBDevice::~TBDevice()
{
    // A parent deleted later must leave no thread running behind.
    std::lock_guard<std::recursive_mutex> life(d->lifecycle);
    // The exchange makes sure the threads are stopped only if the device was still open. No closed
    // signal is posted here, since the object is going away.
    if (d->open.exchange(false))
        stopThreads(true);
}

void TBDevice::post(std::function<void()> fn)
{
    // Queued even when called on the object's own thread, so fn never runs inside the caller and
    // posted calls keep their order. Qt drops calls still waiting when the object is destroyed.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TBDevice::warn(const QString& text)
{
    qWarning().noquote() << "TBDevice" << d->deviceUUID << text;
}

// ---- set-up --------------------------------------------------------------

void TBDevice::recordSetup(const QString& name, const QString& value)
{
    std::lock_guard<std::mutex> lock(d->m);
    d->setupLog.append({name, value});
    // The entry above is kept for the next handshake in either case; an open deck also gets the
    // change at once as a frame. While closing, nothing may be added, because the send thread
    // leaves the normal queue unsent.
    if (d->open && !d->closing) {
        Private::OutFrame f;
        f.command = Framing::Setup;
        f.bytes = Framing::frame(Framing::Setup, Framing::Writer().text(name).text(value).data());
        d->queue.push_back(f);
        d->cv.notify_all();
    }
}

// The lock on the field must end before recordSetup is called, which takes the same non-recursive
// mutex; holding it across the call would deadlock. The other setters follow the same pattern.
void TBDevice::setScreenOffAction(ScreenOffAction action)
{
    { std::lock_guard<std::mutex> lock(d->m); d->screenOffAction = action; }
    recordSetup(QStringLiteral("setScreenOffAction"), QString::number(int(action)));
}

void TBDevice::setSoftwareUUID(const QString& editionId)
{
    { std::lock_guard<std::mutex> lock(d->m); d->softwareUUID = editionId; }
    recordSetup(QStringLiteral("setSoftwareUUID"), editionId);
}

void TBDevice::setCurrentDeviceUUID(const QString& modelId)
{
    // Kept verbatim: model ids differ by trailing blanks.
    { std::lock_guard<std::mutex> lock(d->m); d->deviceUUID = modelId; }
    recordSetup(QStringLiteral("setCurrentDeviceUUID"), modelId);
}

QString TBDevice::getCurrentDeviceUUID() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->deviceUUID;
}

void TBDevice::setSupportAdjustBrightness(bool support)
{
    { std::lock_guard<std::mutex> lock(d->m); d->supportBrightness = support; }
    recordSetup(QStringLiteral("setSupportAdjustBrightness"), boolText(support));
}

void TBDevice::setSupportDisplayLogoAfterUpload(bool support, int ms)
{
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->supportLogoAfterUpload = support;
        d->logoDisplayMs = ms;
    }
    // Both values travel as one text, for example "true,3000" for a display time of 3000 ms.
    recordSetup(QStringLiteral("setSupportDisplayLogoAfterUpload"),
                boolText(support) + QLatin1Char(',') + QString::number(ms));
}

void TBDevice::setSupportGetDeviceVersion(bool support)
{
    { std::lock_guard<std::mutex> lock(d->m); d->supportVersion = support; }
    recordSetup(QStringLiteral("setSupportGetDeviceVersion"), boolText(support));
}

void TBDevice::setIsLampControlDevice(bool lamp)
{
    { std::lock_guard<std::mutex> lock(d->m); d->lamp = lamp; }
    recordSetup(QStringLiteral("setIsLampControlDevice"), boolText(lamp));
}

// Before the open the switch is recorded as set-up for the handshake. On an open deck it goes out
// as a frame of its own on the priority queue, ahead of waiting page data, and only if the value
// really changed.
void TBDevice::setHeartbeatEnable(bool enable)
{
    const bool was = d->heartbeat.exchange(enable);
    std::lock_guard<std::mutex> lock(d->m);
    if (!d->open) {
        d->setupLog.append({QStringLiteral("setHeartbeatEnable"), boolText(enable)});
        return;
    }
    if (was == enable || d->closing)
        return;
    Private::OutFrame f;
    f.command = Framing::HeartbeatState;
    f.bytes = Framing::frame(Framing::HeartbeatState, Framing::Writer().u8(enable ? 1 : 0).data());
    d->priority.push_back(f);
    d->cv.notify_all();
}

// ---- open and close ------------------------------------------------------

bool TBDevice::openHidDevice(int vid, int pid, QString serial, int usagePage, int usage,
                             unsigned char interfaceByte)
{
    return openInterface(vid, pid, serial, usagePage, usage, interfaceByte, false);
}

bool TBDevice::openHidDevice(int vid, int pid, QString serial)
{
    // Looks for the first interface of this identity. The two -1 and the 0 take no part in the
    // search, but they are still sent to the deck in the open frame.
    return openInterface(vid, pid, serial, -1, -1, 0, true);
}

// One open on its way: what the caller asked for, what was found, and what the
// deck answered to the handshake.
struct TBDevice::Opening
{
    // The fields down to firstOfIdentity are filled by position in openInterface, so their order
    // must match the list there.
    int vid;
    int pid;
    QString serial;
    int usagePage;
    int usage;
    int interfaceNumber;
    bool firstOfIdentity;

    TBDeviceInterfaceInfo info;
    std::unique_ptr<TBDeviceTransport> transport;

    // The set-up the handshake was sent with.
    bool lamp = false;
    bool wantVersion = false;

    bool replied = false;
    // Only looked at together with replied; without a reply this value means nothing.
    quint8 status = Framing::OpenUnsupported;
    QString firmware;
    QString hardware;
    int brightness = 50;
    // Reports the deck sent before its reply.
    QList<Framing::Frame> early;
};

// Runs the steps of an open in order, and a failed step ends it with false. Until adoptOpenDevice
// the transport belongs to the local Opening, so an early return destroys it and the device stays
// closed. A device that is already open answers true at once, and nothing is sent.
bool TBDevice::openInterface(int vid, int pid, const QString& serial, int usagePage, int usage,
                             int interfaceNumber, bool firstOfIdentity)
{
    std::lock_guard<std::recursive_mutex> life(d->lifecycle);
    if (d->open)
        return true;
    // Cleared for each attempt, so that isUnsupportedDevice tells about the latest open and not
    // about an earlier deck.
    d->unsupported = false;

    Opening o{vid, pid, serial, usagePage, usage, interfaceNumber, firstOfIdentity};
    if (!findInterface(o) || !openTransport(o) || !sendHandshake(o))
        return false;
    readHandshakeReply(o);
    if (!acceptHandshakeReply(o))
        return false;
    // The state must be in place before the threads start, because both use d->transport and the
    // flags from their first step on.
    adoptOpenDevice(o);
    startThreads(o);
    qInfo().noquote() << "TBDevice opened" << o.info.path << "firmware" << o.firmware << "hardware" << o.hardware;
    return true;
}

bool TBDevice::findInterface(Opening& o)
{
    const bool found = o.firstOfIdentity
        ? TBDeviceEnumerator::findFirstInterface(o.vid, o.pid, o.serial, o.info)
        : TBDeviceEnumerator::findInterface(o.vid, o.pid, o.serial, o.usagePage, o.usage, o.interfaceNumber,
                                            o.info);
    if (!found)
        warn(QStringLiteral("no HID interface %1:%2 serial \"%3\" page %4 usage %5 interface %6")
                 .arg(o.vid, 4, 16, QLatin1Char('0')).arg(o.pid, 4, 16, QLatin1Char('0'))
                 .arg(o.serial).arg(o.usagePage).arg(o.usage).arg(o.interfaceNumber));
    return found;
}

bool TBDevice::openTransport(Opening& o)
{
    QString error;
    // The enumerator hands over a raw pointer, which the Opening owns from here on; null means the
    // open failed and error says why.
    o.transport.reset(TBDeviceEnumerator::openTransport(o.info, &error));
    if (!o.transport)
        warn(QStringLiteral("cannot open %1: %2").arg(o.info.path, error));
    return bool(o.transport);
}

bool TBDevice::sendHandshake(Opening& o)
{
    // The set-up as recorded, then the open with its six arguments.
    QByteArray hello;
    QString software, model;
    {
        // Set-up log and flags are copied under one lock, so they match each other; the write
        // below runs without the lock, as it may block.
        std::lock_guard<std::mutex> lock(d->m);
        for (const auto& s : qAsConst(d->setupLog))
            hello += Framing::frame(Framing::Setup,
                                    Framing::Writer().text(s.first).text(s.second).data());
        d->setupLog.clear();
        o.lamp = d->lamp;
        o.wantVersion = d->supportVersion;
        software = d->softwareUUID;
        model = d->deviceUUID;
    }
    hello += Framing::frame(Framing::Open, Framing::Writer()
                                               .i32(o.vid).i32(o.pid).text(o.serial)
                                               .i32(o.usagePage).i32(o.usage).i32(o.interfaceNumber)
                                               .u8(o.lamp ? 1 : 0).u8(o.wantVersion ? 1 : 0)
                                               .text(software).text(model).data());
    // A flag of its own, because d->abortWrite can still be set from the last close and is reset
    // only in adoptOpenDevice. Nothing sets this one, so the handshake write is not aborted from
    // outside.
    std::atomic<bool> noAbort {false};
    if (!o.transport->write(hello, noAbort)) {
        warn(QStringLiteral("cannot write to %1: %2").arg(o.info.path, o.transport->lastError()));
        return false;
    }
    return true;
}

void TBDevice::readHandshakeReply(Opening& o)
{
    // A new reader per connection, so no bytes of an earlier one are left in it. readLoop goes on
    // with this same reader after the handshake.
    d->reader = Framing::StreamReader();
    QElapsedTimer clock;
    clock.start();
    while (!o.replied && clock.elapsed() < HandshakeTimeoutMs) {
        QByteArray chunk;
        // Waits for what is left of the budget: after 480 ms the read gets 20 ms. The lower bound
        // of 1 keeps the value positive if the time runs out between the loop condition and this
        // line.
        const auto r = o.transport->read(chunk, int(qMax<qint64>(1, HandshakeTimeoutMs - clock.elapsed())));
        if (r == TBDeviceTransport::ReadError)
            break;
        if (r != TBDeviceTransport::ReadData)
            continue;
        d->reader.feed(chunk);
        Framing::Frame f;
        while (d->reader.next(f)) {
            if (!o.replied && f.command == Framing::OpenReply) {
                Framing::FieldReader fr(f.payload);
                o.status = fr.u8();
                o.firmware = fr.text();
                o.hardware = fr.text();
                o.brightness = fr.i32();
                // A reply too short for its fields does not count as one; the loop then waits on
                // for another until the time is up.
                o.replied = fr.ok();
            } else {
                // Also takes frames that follow the reply in the same chunk, since the inner loop
                // empties the reader before the outer one ends.
                o.early.append(f);
            }
        }
    }
}

// Sorts the outcomes: silence is accepted from a lamp device only, and a reply must say OpenOk. A
// refusal leaves d->unsupported false, so the caller can tell a deck that said no from one this
// library cannot drive.
bool TBDevice::acceptHandshakeReply(const Opening& o)
{
    if (!o.replied && !o.lamp) {
        // Something that does not speak our protocol: the caller drops the widget.
        d->unsupported = true;
        warn(QStringLiteral("%1 does not answer the handshake; unsupported device").arg(o.info.path));
        return false;
    }
    if (o.replied && o.status == Framing::OpenUnsupported) {
        d->unsupported = true;
        warn(QStringLiteral("%1 reports a protocol this library cannot drive").arg(o.info.path));
        return false;
    }
    if (o.replied && o.status != Framing::OpenOk) {
        warn(QStringLiteral("%1 refused the open").arg(o.info.path));
        return false;
    }
    return true;
}

void TBDevice::adoptOpenDevice(Opening& o)
{
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->vid = o.vid;
        d->pid = o.pid;
        d->serial = o.info.serialNumber;
        d->path = o.info.path;
        // Versions are kept only if the handshake asked for them. Switching the support on after
        // the open therefore still gives empty versions until the next open.
        d->firmware = o.wantVersion ? o.firmware : QString();
        d->hardware = o.wantVersion ? o.hardware : QString();
        d->queue.clear();
        d->priority.clear();
        d->queuedBytes = 0;
        d->tooMuchReported = false;
        d->closing = false;
        d->transfers.clear();
        d->timeScale = 1.0;
        // The time scale applies to virtual decks only. An unset or unreadable variable gives 0
        // and leaves 1.0 in place; a value of 10 makes a countdown of 60000 ms run for 6000 ms.
        if (o.transport->isVirtual()) {
            const double scale = qEnvironmentVariable("TB_VDECK_TIME_SCALE").toDouble();
            if (scale > 0)
                d->timeScale = scale;
        }
    }
    // Without a reply, or with a value outside 0 to 100, the brightness known so far stays.
    if (o.replied && o.brightness >= 0 && o.brightness <= 100)
        d->brightness = o.brightness;
    d->transport = std::move(o.transport);
    d->abortWrite = false;
    d->stopRead = false;
    d->sleeping = false;
    // Set last, when the transport and all flags are ready, because other methods take d->open as
    // the sign that the connection can be used.
    d->open = true;
}

void TBDevice::startThreads(const Opening& o)
{
    // Raised before the threads start, as each of them copies the number at its beginning and
    // stamps its loss report with it.
    const int gen = ++d->generation;
    // Reports that came with the handshake go first, in deck order.
    for (const Framing::Frame& f : qAsConst(o.early))
        handleFrame(f.command, f.payload);
    // Starts at zero, which means not readable; the write in stopThreads makes it readable and
    // ends the wait of the read thread.
    d->readWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->readWake < 0)
        warn(QStringLiteral("no wake-up descriptor for the read thread: it reads in slices"));
    d->sendThread = std::thread([this] { sendLoop(); });
    d->readThread = std::thread([this] { readLoop(); });

    // Posted, so the signal comes from the event loop and not from inside the open call. If the
    // device was closed or reopened meanwhile, the number no longer matches and nothing is
    // emitted.
    post([this, gen] {
        if (d->generation == gen && isHidDeviceOpen()) {
            emit sigWriteThreadHasStarted();
            restartScreenOffTimer();
        }
    });
}

bool TBDevice::isHidDeviceOpen() const
{
    return d->open;
}

bool TBDevice::isUnsupportedDevice() const
{
    return d->unsupported;
}

// Ends both threads, then destroys the transport and empties the queues. With sendPending the
// priority frames and a final Close frame still get a chance to go out; without it, used when the
// connection is lost, the current write is aborted. Callers hold d->lifecycle and have already set
// d->open to false.
void TBDevice::stopThreads(bool sendPending)
{
    {
        std::unique_lock<std::mutex> lock(d->m);
        d->closing = true;
        if (sendPending) {
            Private::OutFrame f;
            f.command = Framing::Close;
            f.bytes = Framing::frame(Framing::Close);
            d->priority.push_back(f);
        } else {
            d->abortWrite = true;
        }
        d->cv.notify_all();
    }
    if (d->sendThread.joinable()) {
        if (sendPending) {
            // The pending "send" packets get a moment; a deck that does not read
            // them must not hang the caller.
            QElapsedTimer clock;
            clock.start();
            std::unique_lock<std::mutex> lock(d->m);
            // An empty priority queue only means that the last frame was taken, not that it was
            // written; the loop after this one therefore waits for a blocked write as well.
            while (!d->priority.empty() && clock.elapsed() < CloseWriteGraceMs)
                d->cv.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            while (d->transport && d->transport->blockedSinceMs() != 0
                   && clock.elapsed() < CloseWriteGraceMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (clock.elapsed() >= CloseWriteGraceMs)
                d->abortWrite = true;
        }
        // A thread cannot join itself, so one that ends up here on its own stack is detached
        // instead.
        if (std::this_thread::get_id() != d->sendThread.get_id())
            d->sendThread.join();
        else
            d->sendThread.detach();
    }
    // Must be set before the wake-up, or the read thread could wake, find the flag still false and
    // wait again.
    d->stopRead = true;
    if (d->readWake >= 0) {
        // Never read back: it stays readable until it is closed.
        const eventfd_t one = 1;
        ::eventfd_write(d->readWake, one);
    }
    if (d->readThread.joinable()) {
        if (std::this_thread::get_id() != d->readThread.get_id())
            d->readThread.join();
        else
            d->readThread.detach();
    }
    // A read thread closing its own device sees stopRead before it waits again.
    if (d->readWake >= 0) {
        ::close(d->readWake);
        d->readWake = -1;
    }
    // Only after the threads have been dealt with, because both loops call the transport without
    // holding d->m.
    if (d->transport)
        d->transport->close();
    d->transport.reset();
    std::lock_guard<std::mutex> lock(d->m);
    d->queue.clear();
    d->priority.clear();
    d->queuedBytes = 0;
    d->transfers.clear();
}

void TBDevice::closeHidDevice()
{
    std::lock_guard<std::recursive_mutex> life(d->lifecycle);
    if (!d->open) {
        qInfo() << "TBDevice: close of a device that is not open";
        return;
    }
    QString path;
    {
        std::lock_guard<std::mutex> lock(d->m);
        // What is still queued is dropped; the "send" packets still go out.
        for (const auto& f : d->queue)
            d->queuedBytes -= f.payloadBytes;
        d->queue.clear();
        path = d->path;
    }
    // Once the number is raised, a loss report that a thread has already posted no longer matches,
    // so a wanted close is not followed by an error signal.
    d->open = false;
    ++d->generation;
    stopThreads(true);
    post([this, path] {
        d->screenOffTimer->stop();
        emit sigClosedHidDeviceConnection(path);
    });
}

// Reached through post(), hence on the object's thread, when a thread reports a failed write, a
// failed read or malformed input. If both threads report the same loss, the first report closes
// the device and raises the generation, so the second is dropped.
void TBDevice::onTransportLost(const QString& error)
{
    std::lock_guard<std::recursive_mutex> life(d->lifecycle);
    if (!d->open)
        return;
    QString path;
    {
        std::lock_guard<std::mutex> lock(d->m);
        path = d->path;
    }
    d->open = false;
    ++d->generation;
    stopThreads(false);
    d->screenOffTimer->stop();
    warn(QStringLiteral("connection to %1 lost: %2").arg(path, error));
    // Emitted with d->lifecycle held; the mutex is recursive, so a directly connected slot may
    // open the device again from here.
    emit sigClosedHidDeviceConnectionOnError(path, error);
}

// ---- threads -------------------------------------------------------------

void TBDevice::sendLoop()
{
    // Picks one frame under the lock, then writes it without the lock. The order is abort,
    // priority frames, closing, normal queue, heartbeat. As priority comes before closing, the
    // Close frame added by stopThreads is still sent before the thread ends.
    const int gen = d->generation;
    auto lastBeat = std::chrono::steady_clock::now();
    for (;;) {
        Private::OutFrame f;
        {
            std::unique_lock<std::mutex> lock(d->m);
            for (;;) {
                if (d->abortWrite)
                    return;
                if (!d->priority.empty()) {
                    f = d->priority.front();
                    d->priority.pop_front();
                    break;
                }
                if (d->closing)
                    return;
                // While a logo transfer runs, the page waits and everything else goes on.
                auto next = d->queue.begin();
                // Takes the first frame that is not a page frame: with page, page, transfer in the
                // queue, the transfer goes out and the two page frames keep their places.
                if (d->logoInProgress) {
                    while (next != d->queue.end() && next->pageFrame)
                        ++next;
                }
                if (next != d->queue.end()) {
                    f = std::move(*next);
                    d->queue.erase(next);
                    d->queuedBytes -= f.payloadBytes;
                    // The report about a full queue is armed again only below half the limit, so a
                    // level swinging around the limit does not repeat it.
                    if (d->queuedBytes < MaxQueuedBytes / 2)
                        d->tooMuchReported = false;
                    break;
                }
                const auto now = std::chrono::steady_clock::now();
                const auto beatDue = lastBeat + std::chrono::milliseconds(HeartbeatIntervalMs);
                if (d->heartbeat && !d->logoInProgress && now >= beatDue) {
                    f.command = Framing::Heartbeat;
                    f.bytes = Framing::frame(Framing::Heartbeat);
                    break;
                }
                // A passed due time means that the heartbeat is off or held back by a logo
                // transfer. Waiting until that past moment would return at once and spin, so a
                // full interval from now is used; a notify still ends the wait early.
                d->cv.wait_until(lock, now >= beatDue ? now + std::chrono::milliseconds(HeartbeatIntervalMs)
                                                      : beatDue);
            }
            // Tells stopThreads, which may be waiting for the priority queue to become empty.
            d->cv.notify_all();
        }
        if (f.command == Framing::Heartbeat)
            lastBeat = std::chrono::steady_clock::now();
        // A deck that takes nothing for a while is reported once per write.
        const auto stuck = [this] { post([this] { emit sigErrorIOPending(); }); };
        // The write watches d->abortWrite, so stopThreads can end it from another thread. A write
        // that failed because of the abort is no lost connection and is not reported.
        if (!d->transport->write(f.bytes, d->abortWrite, stuck)) {
            const QString error = d->transport->lastError();
            if (!d->abortWrite)
                post([this, gen, error] {
                    if (d->generation == gen)
                        onTransportLost(error);
                });
            return;
        }
        if (f.transferId) {
            std::lock_guard<std::mutex> lock(d->m);
            auto it = d->transfers.find(f.transferId);
            // The entry may be gone if the deck gave its result while this frame was being
            // written; then neither progress nor an end frame follows.
            if (it != d->transfers.end()) {
                it->done += f.transferUnits;
                const int done = int(qMin<qint64>(it->done, INT_MAX));
                post([this, done] { emit sigUpdateLogoUploadProgress(done); });
                if (f.transferLast) {
                    // The deck confirms the whole transfer before it counts as uploaded.
                    Private::OutFrame end;
                    end.command = Framing::TransferEnd;
                    end.bytes = Framing::frame(Framing::TransferEnd,
                                               Framing::Writer().u32(quint32(f.transferId)).data());
                    // At the front, so that the end follows its last data frame directly, even
                    // before a waiting Close. No notify is needed, since this thread itself takes
                    // the frame next.
                    d->priority.push_front(end);
                }
            }
        }
    }
}

void TBDevice::readLoop()
{
    const int gen = d->generation;
    const int wakeFd = d->readWake;
    // Waits on the deck and on the wake-up descriptor, with no timeout; only a
    // transport that cannot wait on the descriptor reads in slices.
    const int timeoutMs = wakeFd >= 0 && d->transport->canWaitOnWakeFd() ? -1 : ReadSliceMs;
    while (!d->stopRead) {
        QByteArray chunk;
        const auto r = d->transport->read(chunk, timeoutMs, wakeFd);
        if (r == TBDeviceTransport::ReadTimeout)
            continue;
        if (r == TBDeviceTransport::ReadError) {
            // An error during a stop belongs to the close and must not be reported as a loss.
            if (d->stopRead)
                return;
            const QString error = d->transport->lastError();
            post([this, gen, error] {
                if (d->generation == gen)
                    onTransportLost(error);
            });
            return;
        }
        d->reader.feed(chunk);
        Framing::Frame f;
        while (d->reader.next(f))
            handleFrame(f.command, f.payload);
        // After malformed input the frame borders can no longer be relied on, so the connection is
        // given up instead of skipping data.
        if (d->reader.failed()) {
            post([this, gen] {
                if (d->generation == gen)
                    onTransportLost(QStringLiteral("malformed input report"));
            });
            return;
        }
    }
}

// Called by the read thread, and by startThreads for the early frames. It emits nothing itself but
// posts each signal, so deck order is kept across both callers.
void TBDevice::handleFrame(quint8 command, const QByteArray& payload)
{
    Framing::FieldReader r(payload);
    switch (command) {
    case Framing::Event: {
        const int location = r.i32();
        const int code = r.i32();
        if (r.ok())
            post([this, location, code] { emit sigHandleKeyEvents(location, code); });
        break;
    }
    case Framing::Refresh:
        post([this] { emit sigRefreshDisplay(); });
        break;
    case Framing::Notify: {
        const QString text = r.text();
        post([this, text] { emit sigSoftwareNotification(this, text); });
        break;
    }
    case Framing::SystemIdle: {
        const bool idle = r.u8() != 0;
        post([this, idle] { onSystemIdleChanged(idle); });
        break;
    }
    case Framing::TransferResult: {
        const int id = int(r.u32());
        const quint8 status = r.u8();
        const QString text = r.text();
        bool known = false;
        bool showLogo = false;
        int logoMs = 0;
        {
            std::lock_guard<std::mutex> lock(d->m);
            // Removing the entry also answers whether the transfer was still wanted: a second
            // result for the same id finds nothing and is ignored below.
            known = d->transfers.remove(id) > 0;
            if (status != Framing::TransferOk) {
                // The rest of a refused transfer is not sent.
                for (auto it = d->queue.begin(); it != d->queue.end();) {
                    if (it->transferId == id) {
                        d->queuedBytes -= it->payloadBytes;
                        it = d->queue.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            showLogo = d->supportLogoAfterUpload;
            // Scaled like the countdown: 3000 ms at a time scale of 2 become 1500 ms.
            logoMs = int(d->logoDisplayMs / d->timeScale);
        }
        if (!known)
            break;
        if (status == Framing::TransferOk) {
            post([this, showLogo, logoMs] {
                emit sigLogoUploaded();
                if (d->logoInProgress && showLogo) {
                    // The deck shows the new logo for a while, then the page comes back.
                    QTimer::singleShot(logoMs, this, [this] {
                        // endLogoState returns false if the logo state was already ended elsewhere
                        // during the display time; the page is then not refreshed a second time.
                        if (endLogoState() && d->restoreAfterLogo)
                            emit sigRefreshDisplay();
                    });
                }
            });
        } else if (status == Framing::TransferTooLarge) {
            // The page must not stay held back behind a logo that never comes.
            post([this] {
                endLogoState();
                emit sigExceededLogoSizeLimit();
            });
        } else {
            post([this, text] {
                endLogoState();
                emit sigLogoUploadError(text);
            });
        }
        break;
    }
    default:
        qDebug() << "TBDevice: ignored input frame" << Qt::hex << command;
        break;
    }
}

// Ends the hold on page frames and tells whether there was one. The change is made under d->m so
// that the send thread cannot miss it between its check and its wait; the notify lets it send the
// held frames.
bool TBDevice::endLogoState()
{
    std::lock_guard<std::mutex> lock(d->m);
    const bool was = d->logoInProgress.exchange(false);
    d->cv.notify_all();
    return was;
}

// ---- queries -------------------------------------------------------------

// Without version support the versions are unknown, also when the support is
// switched off after the open.
QString TBDevice::getFirmwareVersion() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->supportVersion ? d->firmware : QString();
}

QString TBDevice::getHardwareFirmwareVersion() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->supportVersion ? d->hardware : QString();
}

int TBDevice::getVid() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->vid;
}

int TBDevice::getPid() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->pid;
}

QString TBDevice::getSerialNumber() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->serial;
}

int TBDevice::getCurrentBrightness() const
{
    return d->brightness;
}

bool TBDevice::isDeviceSleeping() const
{
    return d->sleeping;
}

// ---- screen-off countdown ------------------------------------------------

void TBDevice::resetScreenOffTimer(qint64 ms)
{
    // ScreenOffStoredTime passes through all branches and changes nothing, so the countdown
    // restarts with the time and mode already set. Other negative values are rejected before
    // anything is sent.
    if (ms == ScreenOffFollowSystem) {
        d->followSystem = true;
    } else if (ms >= 0) {
        d->followSystem = false;
        d->storedScreenOffMs = ms;
    } else if (ms != ScreenOffStoredTime) {
        warn(QStringLiteral("screen-off time %1 is not valid").arg(ms));
        return;
    }
    if (d->open)
        enqueue(Framing::ScreenOffTimer, Framing::Writer().i64(ms).data(), nullptr);
    // Posted, because a QTimer may be started and stopped only on its own thread, while this
    // method can be called from another.
    post([this] { restartScreenOffTimer(); });
}

void TBDevice::restartScreenOffTimer()
{
    if (d->followSystem)
        followSystemIdle();
    d->screenOffTimer->stop();
    // Zero means the screen is not switched off by time, so no timer is started.
    const qint64 ms = d->storedScreenOffMs;
    if (!isHidDeviceOpen() || d->followSystem || ms <= 0)
        return;
    double scale;
    {
        std::lock_guard<std::mutex> lock(d->m);
        scale = d->timeScale;
    }
    // The bounds keep the result a valid timer interval: 5 ms at a scale of 10 would become 0 and
    // is raised to 1, and a very long time is cut to INT_MAX.
    d->screenOffTimer->start(int(qBound<qint64>(1, qint64(ms / scale), INT_MAX)));
}

void TBDevice::followSystemIdle()
{
    // "Follow the system": the deck goes dark with the screen saver. Without a
    // session bus or screen saver this never fires, which is "never".
    if (d->screenSaverSource)
        return;
    // The stored pointer doubles as the mark that the connection exists; without it each restart
    // would connect again and a single screen saver start would be signalled several times. The
    // connection stays when following ends, and onSystemIdleChanged checks the mode instead.
    d->screenSaverSource = SystemNotificationSource::instance();
    connect(d->screenSaverSource, &SystemNotificationSource::sigScreenSaverActiveChanged, this,
            &TBDevice::onSystemIdleChanged);
}

void TBDevice::onSystemIdleChanged(bool active)
{
    // Only the change to idle has an effect here; the end of the idle state leaves d->sleeping as
    // it is.
    if (!active || !d->followSystem || !isHidDeviceOpen())
        return;
    d->sleeping = true;
    emit sigTurnOffTheScreen();
}

// ---- static --------------------------------------------------------------

QList<QJsonObject> TBDevice::getAllConnectedDevices()
{
    QList<QJsonObject> out;
    for (const TBDeviceInterfaceInfo& i : TBDeviceEnumerator::listAll())
        out.append(i.toJson());
    return out;
}

void TBDevice::debugHidDeviceInformation(int vid, int pid)
{
    const QList<TBDeviceInterfaceInfo> all = TBDeviceEnumerator::listAll(vid, pid);
    if (all.isEmpty())
        qInfo().noquote() << QStringLiteral("HID %1:%2: no interface present")
                                 .arg(vid, 4, 16, QLatin1Char('0')).arg(pid, 4, 16, QLatin1Char('0'));
    for (const TBDeviceInterfaceInfo& i : all)
        qInfo().noquote() << QStringLiteral("HID %1:%2 path %3 interface %4 usage page 0x%5 usage %6 release 0x%7%8")
                                 .arg(i.vid, 4, 16, QLatin1Char('0')).arg(i.pid, 4, 16, QLatin1Char('0'))
                                 .arg(i.path).arg(i.interfaceNumber).arg(i.usagePage, 0, 16)
                                 .arg(i.usage).arg(i.releaseNumber, 0, 16)
                                 .arg(i.isVirtual ? QStringLiteral(" (virtual deck)") : QString());
}

bool TBDevice::findDevice(int vid, int pid)
{
    // True if at least one interface is listed for this pair, also when no TBDevice has opened it.
    return !TBDeviceEnumerator::listAll(vid, pid).isEmpty();
}
