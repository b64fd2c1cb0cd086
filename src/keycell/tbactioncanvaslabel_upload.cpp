// Key image packets and their upload to the deck: the normal and pressed
// looks, the alert and OK overlays, the knob feedback, clearing a key, the
// hardware keyboard report, and the pixmap of a profile stored on the deck.
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include "core/tbbuiltinactions.h"
#include "core/tbkeyimagemodels.h"
#include "tbdevice.h"
#include "utilities.h"

namespace {

// Serialises the building, encoding and queueing of key image packets and
// keyboard reports of every cell, so packets of one upload stay together.
QMutex uploadMutex;

// One restore timer for all knob cells: the cell that showed feedback last is
// restored 400 ms after it. The cell is held weakly, so a destroyed cell is
// never called.
QTimer* knobFeedbackTimer = nullptr;
// Set on every feedback, so a second knob takes over the pending restore from the first.
QPointer<TBActionCanvasLabel> knobFeedbackCell;

} // namespace

// The result is text ready to be used as an image source. uploadPacket drops empty packets before
// calling this, so a bare prefix without image bytes is not emitted from there.
QByteArray TBActionCanvasLabel::dataUrlPayload(const QByteArray& jpeg)
{
    return QByteArrayLiteral("data:image/jpg;base64,") + jpeg.toBase64();
}

// Lets other code hold the same lock around its own packets. QMutex is not recursive: a thread
// that holds it must not call the refresh methods or sendHardwareKeyReport, which lock it again
// and would deadlock.
QMutex& TBActionCanvasLabel::keyImageUploadMutex()
{
    return uploadMutex;
}

// ---- Packets --------------------------------------------------------------------------

void TBActionCanvasLabel::fillKeyImagePacket(ImageStruct& packet, const QImage& image, bool knobFeedback,
                                             const QImage& title)
{
    const QString model = deviceModel();
    // Both conditions must hold: a cell on the secondary screen still gets an ordinary key packet
    // when its model, or this kind of feedback, does not use the special one.
    const bool secondary = m_controller == QLatin1String("SecondaryScreen")
                           && TBKeyImageModels::sendsSecondaryScreenPacket(model, knobFeedback);
    packet.packetType = secondary ? ImageStruct::SecondaryScreenImage : ImageStruct::KeyImage;
    // While an animation frame is set the limit passed is 3000 instead of 9000. jpegEstimate is a
    // member passed by address, so what the encoder leaves there is available to this cell's next
    // packet.
    packet.data = Utilities::imageToDeviceData(model, image, title, animationFrame.isNull() ? 9000 : 3000,
                                               &jpegEstimate);
    packet.keyLocation = m_actionLocation;
}

// A null image gives a packet without data, which uploadPacket then ignores, so the key keeps its
// last picture.
ImageStruct TBActionCanvasLabel::keyImagePacketFromImage(const QImage& image)
{
    ImageStruct packet;
    logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
    if (!image.isNull())
        fillKeyImagePacket(packet, image, false);
    return packet;
}

// The composed picture, or for a carousel that has shown a frame, that frame
// at the key size; the press acts on the sub-action shown.
QImage TBActionCanvasLabel::devicePicture(bool selectShownSubAction)
{
    return devicePictureParts(selectShownSubAction).image();
}

TBActionCanvasLabel::KeyPicture TBActionCanvasLabel::devicePictureParts(bool selectShownSubAction)
{
    // Composed even when a carousel frame is returned in the end, because it is also the fallback
    // for a frame that cannot be loaded.
    const KeyPicture composed = composeKeyParts(true);
    const int n = m_actionData.Actions.size();
    if (n < 1 || m_actionData.UUID != TBBuiltInActions::Carousel
        || carouselCounter <= 0)
        return composed;
    // The counter is one ahead of the frame on show and keeps growing, hence the minus one and the
    // modulo. With three sub-actions, counter 3 gives index 2 and counter 4 wraps to index 0.
    const int index = (carouselCounter - 1) % n;
    // subActionIndex is shared with the action runner, so only the pressed look may move it; an
    // ordinary repaint passes false and leaves the selection alone.
    if (selectShownSubAction)
        subActionIndex = index;
    const QImage frame = carouselFrameImage(index);
    if (frame.isNull())
        return composed;
    // The title part stays null, so the carousel frame goes out without the cell's own title laid
    // over it.
    return {frame.scaled(keyImageSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), QImage()};
}

ImageStruct TBActionCanvasLabel::keyImagePacket()
{
    // The alert flag itself picks the overlay, so the alert wins when both flags are set.
    if (showingAlert || showingOk)
        return overlayImagePacket(showingAlert, false);
    // The title is laid on in the encoder's buffer: the titled picture itself
    // is made only where the canvas shows it.
    const KeyPicture picture = devicePictureParts(false);
    ImageStruct packet;
    logText(QStringLiteral("Send this image to device, image size(%1, %2)")
                .arg(picture.base.width())
                .arg(picture.base.height()));
    if (!picture.base.isNull())
        fillKeyImagePacket(packet, picture.base, false, picture.title);
    return packet;
}

// Building this packet has a side effect: for a carousel it selects the sub-action on show as the
// one to run. With an alert or OK overlay up it returns earlier and the selection is unchanged.
ImageStruct TBActionCanvasLabel::pressedKeyImagePacket()
{
    if (showingAlert || showingOk)
        return overlayImagePacket(showingAlert, true);
    const QImage image = devicePicture(true);

    ImageStruct packet;
    logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
    if (image.isNull())
        return packet;
    // The pressed look is the picture at 80 percent, centred. A side of 72 gives int(57.6) = 57
    // pixels at offset int(7.2) = 7, leaving 8 on the far side. RGB32 has no alpha, so the
    // transparent fill shows as a black border.
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::transparent);
    const QImage shrunk = image.scaled(int(image.width() * 0.8), int(image.height() * 0.8), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage(int(canvas.width() * 0.2 * 0.5), int(canvas.height() * 0.2 * 0.5), shrunk);
    // The painter must let go of the canvas before the encoder reads it.
    painter.end();
    fillKeyImagePacket(packet, canvas, false);
    return packet;
}

ImageStruct TBActionCanvasLabel::overlayImagePacket(bool alert, bool shrunk)
{
    ImageStruct packet;
    QImage image = composeKeyImage(true);
    logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
    if (image.isNull())
        return packet;
    // An overlay that was never loaded becomes a null image, which QPainter skips, so the key then
    // shows the plain picture.
    const QImage overlay = alert ? (alertImage ? *alertImage : QImage()) : (okImage ? *okImage : QImage());
    const int w = image.width();
    const int h = image.height();
    QImage result;
    if (shrunk) {
        // The formula comes to 1.25 times the side. For 100 pixels the canvas is 125 with the
        // picture at offset 12; scaling back to 100 leaves the picture about 80 wide, matching the
        // ordinary pressed look.
        const int cw = int(w * 1.5 * 0.5 - w * 0.5 + w);
        const int ch = int(h * 1.5 * 0.5 - h * 0.5 + h);
        QImage canvas(cw, ch, image.format());
        canvas.fill(Qt::transparent);
        const QRect target((cw - w) / 2, (ch - h) / 2, w, h);
        QPainter painter(&canvas);
        painter.drawImage(target.topLeft(), image);
        painter.drawImage(target, overlay);
        painter.end();
        result = canvas.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        result = QImage(image.size(), image.format());
        result.fill(Qt::transparent);
        QPainter painter(&result);
        painter.drawImage(QRect(0, 0, w, h), image);
        // The target rectangle stretches the overlay to the whole key, whatever size its image
        // has.
        painter.drawImage(QRect(0, 0, w, h), overlay);
        painter.end();
    }
    fillKeyImagePacket(packet, result, false);
    return packet;
}

// ---- Upload -------------------------------------------------------------------------

// Composition stores through the profile store and touches the cell's pixmaps
// and animation: a call from a worker is handed to the GUI thread.
bool TBActionCanvasLabel::handOverToGuiThread(std::function<void()> call)
{
    // True means the call was queued and the caller must return at once; the queued call enters
    // the same method again and gets false here. It is posted to this cell, so Qt discards it if
    // the cell is destroyed first.
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return true;
}

void TBActionCanvasLabel::queueKeyImage(const ImageStruct& packet)
{
    if (device && device->isHidDeviceOpen()) {
        // The picture and its finish command are handed over in one list, so they are queued by a
        // single call. Secondary screen pictures go without the finish command.
        QList<ImageStruct> list{packet};
        if (m_controller != QLatin1String("SecondaryScreen"))
            list.append(device->getFinishCommand());
        device->appendSendData(list, false);
    }
}

void TBActionCanvasLabel::logText(const QString& text)
{
    // Kept until the upload mutex is released: a receiver may upload again.
    if (uploading)
        pendingLogLines.append(text);
    else
        emit sigPrintLog(text);
}

// Call with the upload mutex held and follow with emitPendingSignals once it is released. The
// signal is prepared even when the deck is closed, so the on-screen canvas still follows the key.
void TBActionCanvasLabel::uploadPacket(const ImageStruct& packet)
{
    if (packet.data.isEmpty())
        return;
    queueKeyImage(packet);
    pendingImagePayload = dataUrlPayload(packet.data);
    pendingImageSignal = true;
}

void TBActionCanvasLabel::emitPendingSignals()
{
    // Cleared before anything is emitted, and the lines are swapped out first, so a receiver that
    // starts another upload finds a fresh state and no line is emitted twice.
    uploading = false;
    QStringList lines;
    lines.swap(pendingLogLines);
    for (const QString& line : qAsConst(lines))
        emit sigPrintLog(line);
    // Tested after the log lines: if one of their receivers uploaded again, that nested call has
    // already emitted the newer payload and reset the flag, so nothing is repeated here.
    if (pendingImageSignal) {
        pendingImageSignal = false;
        // Copied and cleared before the emit, so a payload stored by a receiver's own upload is
        // not wiped afterwards.
        const QByteArray payload = pendingImagePayload;
        pendingImagePayload.clear();
        emit sigSendImageData(m_actionData.ActionID, m_actionLocation, m_column, m_row, payload);
    }
}

void TBActionCanvasLabel::refreshKeyOnDevice()
{
    if (handOverToGuiThread([this]() { refreshKeyOnDevice(); }))
        return;
    {
        QMutexLocker locker(&uploadMutex);
        uploading = true;
        uploadPacket(pressed ? pressedKeyImagePacket() : keyImagePacket());
    }
    // Outside the block on purpose: the locker has released the mutex by now, so a slot that
    // refreshes a key does not deadlock.
    emitPendingSignals();
}

void TBActionCanvasLabel::refreshKeyOnDeviceWithImage(const QImage& image)
{
    // The image is captured by value because the caller's reference may be gone when the queued
    // call runs.
    if (handOverToGuiThread([this, image]() { refreshKeyOnDeviceWithImage(image); }))
        return;
    if (device && device->isDeviceSleeping())
        return;
    {
        QMutexLocker locker(&uploadMutex);
        uploading = true;
        // While the key is held down the given image is not used; the pressed look is composed
        // from the cell's own state.
        uploadPacket(pressed ? pressedKeyImagePacket() : keyImagePacketFromImage(image));
    }
    emitPendingSignals();
}

void TBActionCanvasLabel::showKnobFeedback(int knobActionType)
{
    if (handOverToGuiThread([this, knobActionType]() { showKnobFeedback(knobActionType); }))
        return;
    // Created on first use. Only the GUI thread gets past the hand-over above, so the timer and
    // the cell pointer need no lock.
    if (!knobFeedbackTimer) {
        knobFeedbackTimer = new QTimer;
        knobFeedbackTimer->setSingleShot(true);
        knobFeedbackTimer->setInterval(400);
        QObject::connect(knobFeedbackTimer, &QTimer::timeout, []() {
            if (knobFeedbackCell)
                knobFeedbackCell->refreshKeyOnDevice();
        });
    }
    // Restarting keeps the feedback up while a knob is turned quickly. The restore is armed before
    // drawing, so it also follows when the overlay fails to load.
    knobFeedbackTimer->stop();
    knobFeedbackCell = this;
    knobFeedbackTimer->start(400);

    {
        QMutexLocker locker(&uploadMutex);
        uploading = true;
        QImage image = composeKeyImage(true);
        static const char* const overlays[] = {":/images/knob_press2.png", ":/images/knob_dextro2.png",
                                               ":/images/knob_levo2.png"};
        // The type indexes the table: 0 press, 1 dextro, 2 levo. Other values send the composed
        // picture with no overlay.
        if (knobActionType >= 0 && knobActionType <= 2) {
            const QImage overlay(QString::fromLatin1(overlays[knobActionType]));
            if (overlay.isNull()) {
                // This path skips emitPendingSignals, so the flag is reset by hand; otherwise
                // logText would go on holding lines back.
                uploading = false;
                return;
            }
            if (!image.isNull()) {
                QPainter painter(&image);
                painter.drawImage(0, 0, overlay);
            }
        }
        ImageStruct packet;
        logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
        if (!image.isNull())
            fillKeyImagePacket(packet, image, true);
        uploadPacket(packet);
    }
    emitPendingSignals();
}

void TBActionCanvasLabel::clearKeyOnDevice()
{
    // A secondary screen cell is repainted from its current state instead of being cleared.
    if (m_controller == QLatin1String("SecondaryScreen")) {
        refreshKeyOnDevice();
        return;
    }
    if (device && device->isHidDeviceOpen())
        device->addClearCommand(uchar(m_actionLocation & 0xFF));
    // The empty payload tells receivers that the key has no picture, and goes out whether or not
    // the deck is open.
    emit sigSendImageData(m_actionData.ActionID, m_actionLocation, m_column, m_row, QByteArray());
}

void TBActionCanvasLabel::sendHardwareKeyReport(const QList<QPair<uchar, bool>>& keys)
{
    QMutexLocker locker(&uploadMutex);
    // The explicit length is needed: the literal contains zero bytes, and without it the array
    // would end after CRT.
    QByteArray report("CRT\0\0KEY\0\0\0\0\0\0\0\0", 16);
    uchar modifiers = 0;
    uchar key = 0;
    // The bool marks a modifier. Modifiers are combined, so 0x01 and 0x02 give 0x03, while the
    // report has room for one ordinary key and the last in the list wins. An empty list leaves
    // both bytes zero.
    for (const QPair<uchar, bool>& entry : keys) {
        if (entry.second)
            modifiers |= entry.first;
        else
            key = entry.first;
    }
    report[10] = char(modifiers);
    report[12] = char(key);
    ImageStruct packet;
    packet.packetType = ImageStruct::CommandPacket;
    packet.data = report;
    if (device)
        device->appendSendData(packet, false);
}

// ---- Profiles stored on the deck ------------------------------------------------------

QPixmap TBActionCanvasLabel::storedProfileKeyPixmap()
{
    TBKeyFace::Values values = faceValues(m_actionData, pluginPath, false, true);
    // The stored key is shown as a single still pixmap, so animations are switched off before the
    // face is resolved.
    values.animations = false;
    const TBKeyFace face = TBKeyFace::resolve(values);
    const QSize keySize = keyImageSize();
    auto toKeySize = [&keySize](QPixmap pixmap) {
        if (!pixmap.isNull() && pixmap.size() != keySize)
            pixmap = pixmap.scaled(keySize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return pixmap;
    };
    QPixmap pixmap;
    // Only Data and Picture get a title here; the other kinds are returned as they are, fitted to
    // the key. None gives a null pixmap.
    switch (face.kind) {
    case TBKeyFace::Kind::None:
        return pixmap;
    case TBKeyFace::Kind::Unavailable:
        pixmap.loadFromData(face.data);
        return toKeySize(pixmap);
    case TBKeyFace::Kind::Data:
        return pixmapFromDataWithTitle(face.data);
    case TBKeyFace::Kind::Frame:
    case TBKeyFace::Kind::Final:
        return toKeySize(QPixmap::fromImage(face.picture));
    case TBKeyFace::Kind::Picture:
        break;
    }
    // Scaled before the title is drawn, so the text is laid out at key size and not resized with
    // the picture.
    pixmap = toKeySize(QPixmap::fromImage(face.picture));
    drawTitleOnPixmap(pixmap);
    return pixmap;
}
