// Key image packets and their upload to the deck: the normal and pressed
// looks, the alert and OK overlays, the knob feedback, clearing a key, the
// hardware keyboard report, and the pixmap of a profile stored on the deck.
#include "tbactioncanvaslabel.h"

#include <QDir>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include "tbdevice.h"
#include "tbkeyimagemodels.h"
#include "tbpluginmanager.h"
#include "utilities.h"

namespace {

// Serialises the building, encoding and queueing of key image packets and
// keyboard reports of every cell, so packets of one upload stay together.
QMutex uploadMutex;

// One restore timer for all knob cells: the cell that showed feedback last is
// restored 400 ms after it. The cell is held weakly, so a destroyed cell is
// never called.
QTimer* knobFeedbackTimer = nullptr;
QPointer<TBActionCanvasLabel> knobFeedbackCell;

QByteArray dataUrlPayload(const QByteArray& jpeg)
{
    return QByteArrayLiteral("data:image/jpg;base64,") + jpeg.toBase64();
}

} // namespace

// The mutex is not recursive. A thread that holds it must not call the refresh functions,
// showKnobFeedback or sendHardwareKeyReport, since each locks it again and would wait forever.
QMutex& TBActionCanvasLabel::keyImageUploadMutex()
{
    return uploadMutex;
}

// ---- Packets --------------------------------------------------------------------------

void TBActionCanvasLabel::fillKeyImagePacket(ImageStruct& packet, const QImage& image, bool knobFeedback)
{
    const QString model = deviceModel();
    const bool secondary = m_controller == QLatin1String("SecondaryScreen")
                           && TBKeyImageModels::sendsSecondaryScreenPacket(model, knobFeedback);
    packet.packetType = secondary ? ImageStruct::SecondaryScreenImage : ImageStruct::KeyImage;
    packet.data = Utilities::imageToDeviceData(model, image, animationFrame.isNull() ? 9000 : 3000);
    packet.keyLocation = m_actionLocation;
}

ImageStruct TBActionCanvasLabel::keyImagePacketFromImage(const QImage& image)
{
    ImageStruct packet;
    logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
    // A null image leaves the packet's data empty, which uploadPacket takes as nothing to send.
    // The log line is still written, with size 0, 0.
    if (!image.isNull())
        fillKeyImagePacket(packet, image, false);
    return packet;
}

// The composed picture, or for a carousel that has shown a frame, that frame
// at the key size; the press acts on the sub-action shown.
QImage TBActionCanvasLabel::devicePicture(bool selectShownSubAction)
{
    // The composed picture is made first even for a carousel, because it is the fallback when no
    // frame has been shown yet or the frame is null.
    const QImage composed = composeKeyImage(true);
    const int n = m_actionData.Actions.size();
    if (n < 1 || m_actionData.UUID != QLatin1String("com.velmora.tessaboard.multiactions.LunBo")
        || carouselCounter <= 0)
        return composed;
    // The counter already points at the next frame, so the shown one lies one behind: with 3
    // sub-actions and a counter of 4, (4 - 1) % 3 gives frame 0, the one showNextCarouselFrame
    // sent last.
    const int index = (carouselCounter - 1) % n;
    // Only the pressed look moves subActionIndex; keyImagePacket passes false, so an ordinary
    // refresh leaves the addressed sub-action alone.
    if (selectShownSubAction)
        subActionIndex = index;
    const QImage frame = carouselFrameImage(index);
    if (frame.isNull())
        return composed;
    return frame.scaled(keyImageSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ImageStruct TBActionCanvasLabel::keyImagePacket()
{
    // When both flags are set the alert wins, because showingAlert itself chooses the overlay.
    if (showingAlert || showingOk)
        return overlayImagePacket(showingAlert, false);
    return keyImagePacketFromImage(devicePicture(false));
}

ImageStruct TBActionCanvasLabel::pressedKeyImagePacket()
{
    if (showingAlert || showingOk)
        return overlayImagePacket(showingAlert, true);
    const QImage image = devicePicture(true);

    ImageStruct packet;
    logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
    if (image.isNull())
        return packet;
    // RGB32 keeps no alpha, so the transparent fill comes out black and the pressed key gets a
    // black border. A 100 x 100 picture is shrunk to 80 x 80 and drawn at (10, 10).
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::transparent);
    const QImage shrunk = image.scaled(int(image.width() * 0.8), int(image.height() * 0.8), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage(int(canvas.width() * 0.2 * 0.5), int(canvas.height() * 0.2 * 0.5), shrunk);
    painter.end();
    fillKeyImagePacket(packet, canvas, false);
    return packet;
}

ImageStruct TBActionCanvasLabel::overlayImagePacket(bool alert, bool shrunk)
{
    ImageStruct packet;
    // The overlay goes over the composed key, not over a carousel frame, since devicePicture is
    // not asked here.
    QImage image = composeKeyImage(true);
    logText(QStringLiteral("Send this image to device, image size(%1, %2)").arg(image.width()).arg(image.height()));
    if (image.isNull())
        return packet;
    // An overlay that was not loaded becomes a null image, which the painter skips, so the key
    // then shows its plain picture.
    const QImage overlay = alert ? (alertImage ? *alertImage : QImage()) : (okImage ? *okImage : QImage());
    const int w = image.width();
    const int h = image.height();
    QImage result;
    if (shrunk) {
        // The canvas is a quarter larger than the picture: for w = 100, 75 - 50 + 100 = 125. The
        // picture and overlay sit centred at 12 in their full size, and scaling the canvas back to
        // 100 brings them to 80, the same reduction as the ordinary pressed look.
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
    // True means the call has been queued and the caller must return at once; false means it is
    // already on the cell's thread and should go on. The cell is the context of the queued call,
    // so the call is dropped if the cell is destroyed first. Callers capture their arguments by
    // value because the worker may be finished by then.
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return true;
}

void TBActionCanvasLabel::queueKeyImage(const ImageStruct& packet)
{
    if (device && device->isHidDeviceOpen()) {
        // The picture and the finish command are handed over in a single call, so they enter the
        // queue as one list. Secondary screen pictures go without the finish command.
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

void TBActionCanvasLabel::uploadPacket(const ImageStruct& packet)
{
    if (packet.data.isEmpty())
        return;
    // The payload is kept for sigSendImageData whether or not a deck is open, so receivers of the
    // signal follow the key even when nothing was queued for the hardware.
    queueKeyImage(packet);
    pendingImagePayload = dataUrlPayload(packet.data);
    pendingImageSignal = true;
}

void TBActionCanvasLabel::emitPendingSignals()
{
    // This runs after the upload mutex is released, because a directly connected receiver may
    // start another upload. For the same reason the flag, the lines and the payload are taken out
    // of the members before anything is emitted: a nested upload finds them empty and nothing is
    // sent twice.
    uploading = false;
    QStringList lines;
    lines.swap(pendingLogLines);
    for (const QString& line : qAsConst(lines))
        emit sigPrintLog(line);
    if (pendingImageSignal) {
        pendingImageSignal = false;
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
    emitPendingSignals();
}

void TBActionCanvasLabel::refreshKeyOnDeviceWithImage(const QImage& image)
{
    if (handOverToGuiThread([this, image]() { refreshKeyOnDeviceWithImage(image); }))
        return;
    // A carousel tick on a sleeping deck ends here without composing or sending, while
    // showNextCarouselFrame still advances its counter.
    if (device && device->isDeviceSleeping())
        return;
    {
        QMutexLocker locker(&uploadMutex);
        uploading = true;
        // While the key is held the given image is not used; the pressed look is composed anew so
        // that the key does not jump back to full size.
        uploadPacket(pressed ? pressedKeyImagePacket() : keyImagePacketFromImage(image));
    }
    emitPendingSignals();
}

void TBActionCanvasLabel::showKnobFeedback(int knobActionType)
{
    if (handOverToGuiThread([this, knobActionType]() { showKnobFeedback(knobActionType); }))
        return;
    // The timer is created after the hand-over, so it belongs to the thread of the cells, where
    // its timeout may compose and refresh.
    if (!knobFeedbackTimer) {
        knobFeedbackTimer = new QTimer;
        knobFeedbackTimer->setSingleShot(true);
        knobFeedbackTimer->setInterval(400);
        QObject::connect(knobFeedbackTimer, &QTimer::timeout, []() {
            if (knobFeedbackCell)
                knobFeedbackCell->refreshKeyOnDevice();
        });
    }
    // Each feedback starts the wait again: two turns of one knob at 0 and 200 ms give a single
    // restore at 600 ms.
    knobFeedbackTimer->stop();
    knobFeedbackCell = this;
    knobFeedbackTimer->start(400);

    {
        QMutexLocker locker(&uploadMutex);
        uploading = true;
        QImage image = composeKeyImage(true);
        static const char* const overlays[] = {":/images/knob_press2.png", ":/images/knob_dextro2.png",
                                               ":/images/knob_levo2.png"};
        // The range check guards the array index. Any other type sends the composed picture
        // without an overlay.
        if (knobActionType >= 0 && knobActionType <= 2) {
            const QImage overlay(QString::fromLatin1(overlays[knobActionType]));
            if (overlay.isNull()) {
                // This way out skips emitPendingSignals, so the flag is lowered here; otherwise
                // later log lines would be held back instead of emitted. The restore timer is
                // already running and still refreshes the key.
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
    // A secondary screen cell gets no clear command; its current content is composed and sent
    // instead. For other cells an empty payload is announced even when no deck is open.
    if (m_controller == QLatin1String("SecondaryScreen")) {
        refreshKeyOnDevice();
        return;
    }
    if (device && device->isHidDeviceOpen())
        device->addClearCommand(uchar(m_actionLocation & 0xFF));
    emit sigSendImageData(m_actionData.ActionID, m_actionLocation, m_column, m_row, QByteArray());
}

void TBActionCanvasLabel::sendHardwareKeyReport(const QList<QPair<uchar, bool>>& keys)
{
    QMutexLocker locker(&uploadMutex);
    // The length is given explicitly because the report contains zero bytes, at which a plain C
    // string would end.
    QByteArray report("CRT\0\0KEY\0\0\0\0\0\0\0\0", 16);
    uchar modifiers = 0;
    uchar key = 0;
    // Modifiers add up, while of several ordinary keys the last one stays: (1, true), (2, true),
    // (4, false) puts 3 in byte 10 and 4 in byte 12. An empty list leaves both at 0.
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
    const QString model = deviceModel();
    const QSize keySize = keyImageSize();
    auto toKeySize = [&keySize](QPixmap pixmap) {
        if (!pixmap.isNull() && pixmap.size() != keySize)
            pixmap = pixmap.scaled(keySize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return pixmap;
    };
    // The sources are tried by rank: the unavailable picture, which gets no title, then the cell's
    // own bytes, then the plugin's bytes, and only then the picture named by the state.
    if (TBPluginManager::isActionUnavailable(model, m_actionData.UUID)) {
        QPixmap pixmap;
        pixmap.loadFromData(unavailableImageBytes());
        return toKeySize(pixmap);
    }
    if (!imageBytes.isEmpty())
        return pixmapFromDataWithTitle(imageBytes);
    if (!pluginImageBytes.isEmpty())
        return pixmapFromDataWithTitle(pluginImageBytes);

    // A state beyond the stored list falls back to 0 before it is used to look up a name. This
    // changes the cell's action, not just the pixmap.
    if (state() >= m_actionData.States.size())
        setState(0);
    const int current = state();
    QString name = stateImage(current, false);
    if (name.isEmpty()) {
        if (m_actionData.UUID == QLatin1String("com.velmora.tessaboard.system.multimedia")) {
            const int operation = actionIdxSetting();
            name = multimediaImageName(operation);
            if ((operation == 0 || operation == 18) && !alternateImageBytes.isEmpty())
                return pixmapFromDataWithTitle(alternateImageBytes);
        } else if (m_actionData.UUID == QLatin1String("com.velmora.tessaboard.device.brightness")) {
            name = brightnessImageName(actionIdxSetting());
        }
    }

    QPixmap pixmap;
    // It does nothing once a picture is loaded, so the order of the calls below is the order of
    // preference.
    auto load = [&pixmap](const QString& path) {
        if (pixmap.isNull() && !path.isEmpty())
            pixmap.load(path);
    };
    if (name.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive)) {
        pixmap.loadFromData(Utilities::dataUrlToImageData(name));
    } else {
        TBPluginManager* manager = TBPluginManager::instance();
        const QJsonArray manifestStates = manager ? manager->actionManifest(m_actionData.UUID)
                                                        .value(QStringLiteral("States"))
                                                        .toArray()
                                                  : QJsonArray();
        if (name.isEmpty() && current >= 0 && current < manifestStates.size())
            name = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();
        if (!name.isEmpty()) {
            load(imageFilePath(name));
            const QString inPlugin = QDir::toNativeSeparators(pluginPath + QDir::separator() + name);
            load(inPlugin);
            // For a name "key" this tries "key@2x" after "key". Qt's image loader adds known file
            // extensions itself when the exact name does not exist, so names without one can be
            // found.
            load(inPlugin + QStringLiteral("@2x"));
        }
        // When no named file could be loaded, the stored image names are set back to those of the
        // manifest and the plugin folder is tried once more. The loop stops at the shorter list:
        // with 3 own states and 2 in the manifest, the third keeps its name. The states are
        // written only if one differed.
        if (pixmap.isNull() && !manifestStates.isEmpty()) {
            QJsonArray own = states();
            bool changed = false;
            for (int i = 0; i < own.size() && i < manifestStates.size(); ++i) {
                QJsonObject entry = own.at(i).toObject();
                const QString image = manifestStates.at(i).toObject().value(QStringLiteral("Image")).toString();
                if (entry.value(QStringLiteral("Image")).toString() == image)
                    continue;
                entry.insert(QStringLiteral("Image"), image);
                own.replace(i, entry);
                changed = true;
            }
            if (changed)
                setStates(own);
            const QString restored = stateImage(current, false);
            if (!restored.isEmpty())
                load(QDir::toNativeSeparators(pluginPath + QDir::separator() + restored));
        }
        // A cell without an action gets no default picture; its null pixmap passes through the
        // scaling and title steps unchanged.
        if (pixmap.isNull() && !m_actionData.UUID.isEmpty())
            load(QStringLiteral(":/images/defaultActionImage.png"));
    }
    // Scaling comes before the title, so the text is drawn at key size and not stretched with the
    // picture.
    pixmap = toKeySize(pixmap);
    drawTitleOnPixmap(pixmap);
    return pixmap;
}
