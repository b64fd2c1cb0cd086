// The output calls of TBDevice: each only queues and returns.

#include "tbdevice.h"
#include "tbdevice_p.h"

#include <QDebug>

using Framing = TBDeviceFraming;

namespace {
// Packet types that make a list a transfer with progress reports.
bool isTransferType(int type)
{
    // A list holding none of these types, such as plain key images, gets no transfer id unless it
    // is sent as settings, so cancelUpload leaves it queued.
    return type == ImageStruct::StillPicture || type == ImageStruct::ScreensaverImage
           || type == ImageStruct::GifFrameBlock || type == ImageStruct::VideoFile
           || type == ImageStruct::LogoFrames;
}
}

void TBDevice::enqueue(quint8 command, const QByteArray& payload, const char* what)
{
    enqueueFrame(command, payload, what, false);
}

void TBDevice::enqueuePriority(quint8 command, const QByteArray& payload, const char* what)
{
    enqueueFrame(command, payload, what, true);
}

// Frames made here keep payloadBytes at 0, so the MaxQueuedBytes bound neither counts nor refuses
// them. On a closed or closing device the frame is dropped, without a log line when what is null.
void TBDevice::enqueueFrame(quint8 command, const QByteArray& payload, const char* what, bool priority)
{
    std::lock_guard<std::mutex> lock(d->m);
    if (!d->open || d->closing) {
        if (what)
            qInfo().noquote() << "TBDevice: device closed, dropped" << what;
        return;
    }
    Private::OutFrame f;
    f.command = command;
    f.bytes = Framing::frame(command, payload);
    f.pageFrame = command == Framing::ClearAll || command == Framing::Clear;
    // Priority frames leave the marker alone: they are outside the queue's order, and a later
    // finish must still take after the last ordinary frame.
    if (!priority)
        d->lastQueuedWasPage = f.pageFrame;
    (priority ? d->priority : d->queue).push_back(f);
    d->cv.notify_all();
}

void TBDevice::sendDisconnectCommand()
{
    enqueuePriority(Framing::Disconnect, {}, "disconnect");
}

// Takes the priority lane, whereas addScreenOffPack waits its turn in the queue. Both set sleeping
// during the call, without waiting for the frame to be written.
void TBDevice::sendScreenOffPack()
{
    enqueuePriority(Framing::ScreenOff, {}, "screen off");
    if (d->open)
        d->sleeping = true;
}

void TBDevice::sendWakeUpScreenPack()
{
    enqueuePriority(Framing::Wake, {}, "wake");
    d->sleeping = false;
}

void TBDevice::addModeChangedCommand(uchar mode)
{
    enqueue(Framing::Mode, Framing::Writer().u8(mode).data(), "mode change");
}

void TBDevice::addClearAllCommand()
{
    enqueue(Framing::ClearAll, {}, "clear all");
}

void TBDevice::addClearCommand(uchar keyIndex)
{
    enqueue(Framing::Clear, Framing::Writer().u8(keyIndex).data(), "clear");
}

int TBDevice::appendSendData(const ImageStruct& packet, bool flag)
{
    return enqueuePackets({packet}, flag, false);
}

int TBDevice::appendSendData(const QList<ImageStruct>& packets, bool flag)
{
    return enqueuePackets(packets, flag, false);
}

// Takes the list whole or not at all. Returns the packet count when queued, 0 for an empty list or
// a full queue, and -1 when the device is closed or closing. The frames are encoded before the
// lock is taken, so large images do not hold up the send thread or other callers.
int TBDevice::enqueuePackets(const QList<ImageStruct>& packets, bool flag, bool settings)
{
    if (packets.isEmpty())
        return 0;
    bool transfer = settings;
    bool announce = true;
    qint64 payload = 0;
    for (const ImageStruct& p : packets) {
        // Must be the same sum as payloadBytes below: this one is tested against the bound, that
        // one is added to queuedBytes.
        payload += p.data.size() + p.bytes1.size() + p.bytes2.size();
        if (isTransferType(p.packetType))
            transfer = true;
        // Animated logo frames: the caller has announced the maximum itself.
        if (p.packetType == ImageStruct::LogoFrames)
            announce = false;
    }
    std::deque<Private::OutFrame> frames;
    if (settings) {
        // The head tells the deck how many packets follow. It has no payloadBytes and no transfer
        // id, so cancelUpload has to recognise it by its command.
        Private::OutFrame head;
        head.command = Framing::Settings;
        head.bytes = Framing::frame(Framing::Settings,
                                    Framing::Writer().u32(quint32(packets.size())).data());
        frames.push_back(head);
    }
    qint64 total = 0;
    for (const ImageStruct& p : packets) {
        Private::OutFrame f;
        f.command = Framing::Packet;
        f.bytes = Framing::frame(Framing::Packet, Framing::encodePacket(p, flag));
        f.payloadBytes = p.data.size() + p.bytes1.size() + p.bytes2.size();
        f.pageFrame = p.packetType == ImageStruct::KeyImage
                      || p.packetType == ImageStruct::SecondaryScreenImage;
        f.isFinish = p.packetType == Framing::FinishPacketType;
        if (transfer) {
            // Storage uploads count packets, the other transfers payload bytes.
            f.transferUnits = settings ? 1 : p.data.size();
            // Packets with 100, 200 and 300 bytes of data announce a maximum of 600; sent as
            // settings, the same three announce 3.
            total += f.transferUnits;
        }
        frames.push_back(f);
    }

    {
        std::lock_guard<std::mutex> lock(d->m);
        if (!d->open || d->closing) {
            qInfo() << "TBDevice: device closed, dropped" << packets.size() << "packets";
            return -1;
        }
        // The bound keeps a stuck deck from piling up data; packets that
        // find nothing waiting are taken whatever their size.
        if (d->queuedBytes > 0 && d->queuedBytes + payload > MaxQueuedBytes) {
            // With 30 MiB waiting, a 2 MiB list just fits and a 3 MiB list is refused. The signal
            // goes out for the first refusal only; later ones just log until the flag is reset, as
            // clearAllData does.
            if (!d->tooMuchReported) {
                d->tooMuchReported = true;
                QMetaObject::invokeMethod(this, [this] { emit sigTooMuchDataWaitingToBeSent(); },
                                          Qt::QueuedConnection);
            }
            qWarning() << "TBDevice: send queue full, refused" << packets.size() << "packets";
            return 0;
        }
        if (transfer) {
            // Announced under the lock, so no progress of the send thread can come first.
            if (announce) {
                // The signal carries an int, so a larger total is capped instead of wrapping to a
                // negative maximum.
                const int max = int(qMin<qint64>(total, INT_MAX));
                post([this, max] { emit sigSetUploadProgressMaxSize(max); });
            }
            // Ids start at 1 because a transferId of 0 marks a frame that belongs to no transfer.
            const int transferId = d->nextTransferId++;
            d->transfers.insert(transferId, Private::Transfer());
            for (auto& f : frames) {
                if (f.command == Framing::Packet)
                    f.transferId = transferId;
            }
            // The list is not empty, so the last frame is a packet, never the settings head.
            frames.back().transferLast = true;
        }
        // A finish after a key image becomes a page frame and waits with it during a logo
        // transfer; a finish after a still picture does not wait. The marker then takes the
        // finish's own value, so a second finish in a row inherits the same answer.
        for (auto& f : frames) {
            if (f.isFinish)
                f.pageFrame = d->lastQueuedWasPage;
            d->lastQueuedWasPage = f.pageFrame;
            d->queuedBytes += f.payloadBytes;
            d->queue.push_back(std::move(f));
        }
        d->cv.notify_all();
    }
    return packets.size();
}

ImageStruct TBDevice::getFinishCommand() const
{
    ImageStruct p;
    p.packetType = Framing::FinishPacketType;
    return p;
}

ImageStruct TBDevice::getUploadFinishedCommand() const
{
    ImageStruct p;
    p.packetType = Framing::UploadFinishedPacketType;
    return p;
}

// Goes through appendSendData because enqueuePackets is what sets isFinish and ties the finish to
// the frame before it.
void TBDevice::addFinishCommand()
{
    appendSendData(getFinishCommand(), false);
}

void TBDevice::addLampControlCommand(const QString& text, bool flag)
{
    enqueue(Framing::LampText, Framing::Writer().text(text).u8(flag ? 1 : 0).data(), "lamp command");
}

// The bytes go out behind a u32 length, so three of them make a payload of 4 + 3 + 1 = 8 bytes,
// the flag being last.
void TBDevice::addLampControlCommand(const QList<quint8>& bytes, bool flag)
{
    QByteArray raw;
    raw.reserve(bytes.size());
    for (quint8 b : bytes)
        raw.append(char(b));
    enqueue(Framing::LampBytes, Framing::Writer().bytes(raw).u8(flag ? 1 : 0).data(), "lamp command");
}

void TBDevice::addKeyboardUpCommand(const QList<QPair<uchar, bool>>& keys)
{
    Framing::Writer w;
    // The count comes first so the reader knows how many two-byte pairs follow: two keys give 4 +
    // 4 = 8 bytes.
    w.u32(quint32(keys.size()));
    for (const auto& k : keys)
        w.u8(k.first).u8(k.second ? 1 : 0);
    enqueue(Framing::KeyboardUp, w.data(), "keyboard release");
}

void TBDevice::addScreenOffPack()
{
    enqueue(Framing::ScreenOffQueued, {}, "screen off");
    if (d->open)
        d->sleeping = true;
}

void TBDevice::sendChangeDirectionCommand(int a, int b)
{
    enqueue(Framing::Direction, Framing::Writer().i32(a).i32(b).data(), "direction");
}

void TBDevice::insertSettings(const QList<ImageStruct>& packets)
{
    enqueuePackets(packets, false, true);
}

// Empties the ordinary queue only; frames already in the priority lane stay and go out ahead of
// the marker added here.
void TBDevice::clearAllData()
{
    quint32 dropped = 0;
    {
        std::lock_guard<std::mutex> lock(d->m);
        if (!d->open || d->closing)
            return;
        for (const auto& f : d->queue) {
            // Subtracted frame by frame, not set to zero, so only the payload of frames dropped
            // here leaves the count.
            d->queuedBytes -= f.payloadBytes;
            // Several frames share one id; removing an id that is already gone does nothing.
            if (f.transferId)
                d->transfers.remove(f.transferId);
            ++dropped;
        }
        d->queue.clear();
        // The queue is empty again, so the next overflow deserves a new signal.
        d->tooMuchReported = false;
        // The marker goes ahead of whatever is queued from now on, so the deck
        // sees exactly where the drop happened.
        Private::OutFrame f;
        f.command = Framing::ClearAllData;
        f.bytes = Framing::frame(Framing::ClearAllData, Framing::Writer().u32(dropped).data());
        d->priority.push_back(f);
        d->cv.notify_all();
    }
}

// Drops transfer frames and settings heads, while page frames and single commands keep their
// order. The count sent to the deck includes the heads: an unsent settings list of three packets
// reports 4.
void TBDevice::cancelUpload()
{
    std::lock_guard<std::mutex> lock(d->m);
    if (!d->open || d->closing)
        return;
    quint32 dropped = 0;
    for (auto it = d->queue.begin(); it != d->queue.end();) {
        if (it->transferId || it->command == Framing::Settings) {
            d->queuedBytes -= it->payloadBytes;
            // erase returns the following element, so the iterator is advanced only for frames
            // that stay.
            it = d->queue.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    // Every record goes, including that of a transfer whose frames have all left the queue.
    d->transfers.clear();
    Private::OutFrame f;
    f.command = Framing::CancelUpload;
    f.bytes = Framing::frame(Framing::CancelUpload, Framing::Writer().u32(dropped).data());
    d->priority.push_back(f);
    d->cv.notify_all();
}

void TBDevice::sendBrightness(int kind, int step)
{
    const int value = d->brightness;
    bool support;
    {
        // The lock ends with this block because enqueue takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(d->m);
        support = d->supportBrightness;
    }
    if (!support)
        return;
    enqueue(Framing::Brightness, Framing::Writer().u8(quint8(kind)).i32(step).i32(value).data(),
            "brightness");
}

// A failed exchange reloads now, so the sum is worked out again from the current value and
// concurrent steps are not lost. The step is capped at 100 before the cast, which keeps a huge
// uint from turning negative. From 95, a step of 10 gives 100.
void TBDevice::increaseBrightness(uint step)
{
    int now = d->brightness;
    while (!d->brightness.compare_exchange_weak(now, qBound(0, now + int(qMin<uint>(step, 100)), 100))) {}
    sendBrightness(Framing::BrightnessUp, int(step));
}

// Mirrors increaseBrightness: from 5, a step of 10 gives -5, which is bound to 0.
void TBDevice::decreaseBrightness(uint step)
{
    int now = d->brightness;
    while (!d->brightness.compare_exchange_weak(now, qBound(0, now - int(qMin<uint>(step, 100)), 100))) {}
    sendBrightness(Framing::BrightnessDown, int(step));
}

// The stored brightness changes even if no frame can be queued.
void TBDevice::addAdjustBrightnessPack(int value, bool flag)
{
    value = qBound(0, value, 100);
    d->brightness = value;
    std::lock_guard<std::mutex> lock(d->m);
    if (!d->supportBrightness || !d->open || d->closing)
        return;
    const QByteArray bytes = Framing::frame(
        Framing::Brightness,
        Framing::Writer().u8(Framing::BrightnessSet).i32(0).i32(value).data());
    // A slider sends every intermediate value: only the newest unsent one counts.
    for (auto& f : d->queue) {
        // Only frames from this method carry the mark, so up and down steps are never overwritten.
        // Values 80, 60 and 40 set before anything is sent leave one frame with 40, in the place
        // of the first.
        if (f.coalescableBrightness) {
            f.bytes = bytes;
            return;
        }
    }
    Private::OutFrame f;
    f.command = Framing::Brightness;
    f.bytes = bytes;
    f.coalescableBrightness = true;
    d->queue.push_back(f);
    d->cv.notify_all();
}

void TBDevice::updateUploadLogoState(bool inProgress, bool restoreAfterwards)
{
    bool was;
    {
        // Changed under the lock so that a send thread about to wait on cv cannot miss it; page
        // frames held back by the logo may now be due. The lock must be released before enqueue
        // takes it again.
        std::lock_guard<std::mutex> lock(d->m);
        was = d->logoInProgress.exchange(inProgress);
        d->restoreAfterLogo = restoreAfterwards;
        d->cv.notify_all();
    }
    enqueue(Framing::LogoState,
            Framing::Writer().u8(inProgress ? 1 : 0).u8(restoreAfterwards ? 1 : 0).data(), nullptr);
    // Only the step from running to finished asks for a redraw, so a repeated call with false
    // emits nothing.
    if (was && !inProgress && restoreAfterwards)
        post([this] { emit sigRefreshDisplay(); });
}
