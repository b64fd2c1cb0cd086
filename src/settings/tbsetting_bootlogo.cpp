// The boot logo: a picture, or an animation on decks that take one, checked
// against the model's logo size, turned into the bytes its firmware expects and
// queued to the deck shown.
#include "settings/tbsetting.h"

#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dataformatconversion.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "tbdevice.h"
#include "tbgiftool.h"
#include "utilities.h"

#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPixmap>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void showTips(const QString& text)
{
    CustomMessageBox::showInformation(LanguageUtilities::instance(), nullptr, translated("Tips", "提示"), text);
}

// Held while logo packets are built and queued, so two uploads never interleave.
QMutex logoMutex;

// An animated file on V25 firmware, and all its JPEG frames together.
constexpr qint64 animationByteLimit = 3145728;
// Decks without V25 firmware show at most this many frames of a converted animation.
constexpr int convertedFrameLimit = 50;
constexpr int stillJpegByteLimit = 522240;

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1MB").arg(bytes / (1024 * 1024));
}

// The qualities tried for a frame, best first: 100, 96, ... 8.
constexpr int qualitySteps = 24;

int qualityAt(int step)
{
    return 100 - 4 * step;
}

QByteArray encodeFrame(const QImage& frame, int quality)
{
    return DataFormatConversion::QImageToQByteArray(frame, QStringLiteral("JPG"), quality, false, 0.0, true, true);
}

// The best quality of the steps whose JPEG fits the budget; else the encoder's
// default, whatever its size. The frames of one animation are mostly alike, so
// the search starts at the step the previous frame ended on (`estimate`, -1
// before the first) and its neighbour, and halves the steps between what fits
// and what does not from there: a few encodings a frame instead of up to 25.
QByteArray frameWithinBudget(const QImage& frame, qint64 budget, int& estimate)
{
    int tooLarge = -1;          // the best step known not to fit
    int fits = qualitySteps;    // the best step known to fit; qualitySteps: none yet
    QByteArray best;
    const auto probe = [&](int step) {
        if (step <= tooLarge || step >= fits)
            return;
        QByteArray bytes = encodeFrame(frame, qualityAt(step));
        if (bytes.size() <= budget) {
            fits = step;
            best = std::move(bytes);
        } else {
            tooLarge = step;
        }
    };
    if (estimate < 0) {
        probe(0);
    } else {
        probe(estimate);
        probe(fits == estimate ? estimate - 1 : estimate + 1);
    }
    while (fits - tooLarge > 1)
        probe((tooLarge + fits) / 2);
    if (fits == qualitySteps) {
        estimate = qualitySteps - 1;
        return encodeFrame(frame, -1);
    }
    estimate = fits;
    return best;
}

// The frame centred on an opaque black canvas of the logo's size.
QImage centredOnBlack(const QImage& frame, const QSize& size)
{
    QImage::Format format = frame.format();
    // A painter cannot draw on indexed pictures.
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
        format = QImage::Format_ARGB32;
    QImage canvas(size, format);
    canvas.fill(QColor(0, 0, 0, 255));
    QPainter painter(&canvas);
    painter.drawImage((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2, frame);
    return canvas;
}

QByteArray encodeStill(const TBLogoEncoding& e, const QString& path, const QPixmap& pixmap)
{
    switch (e.encoder) {
    case TBLogoEncoding::PixmapJpeg:
        return DataFormatConversion::QPixmapToQByteArrayUseQBuffer(pixmap, QStringLiteral("JPG"), 100, e.rotate,
                                                                   e.angle);
    case TBLogoEncoding::ImageJpeg:
        return DataFormatConversion::QImageToQByteArray(QImage(path), QStringLiteral("JPG"), 100, e.rotate, e.angle,
                                                        e.mirrorHorizontally, e.mirrorVertically);
    case TBLogoEncoding::RawBitmap:
        return DataFormatConversion::imageToBin(path, QImage::Format(e.rawFormat), e.rotate, e.angle,
                                                e.mirrorHorizontally, e.mirrorVertically);
    case TBLogoEncoding::None:
        break;
    }
    return {};
}

ImageStruct packet(int type, bool flag, int keyLocation, const QByteArray& bytes)
{
    ImageStruct p;
    p.packetType = type;
    p.flag = flag;
    p.keyLocation = keyLocation;
    p.data = bytes;
    return p;
}

} // namespace

void TBSetting::changedLogo()
{
    if (!currentDevice || !currentDevice->isHidDeviceOpen()) {
        CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Tips", "提示"),
                                    translated("MakeSureDeviceConnedted", "请确保设备已连接！"));
        return;
    }
    const TBModelInfo& row = TBModelCatalogue::row(Utilities::getCurrentDevice());
    const bool v25 = currentDevice->getHardwareFirmwareVersion().startsWith(QLatin1String("V25"));
    const bool animates = v25 || row.convertedLogoAnimation;
    const QString image = translated("Image", "图片");
    const QString filter = animates ? QStringLiteral("%1 ( *.jpg *.jpeg *.png *.gif )").arg(image)
                                    : QStringLiteral("%1 ( *.jpg *.jpeg *.png )").arg(image);
    const QString path = TBStandardDialogs::getOpenFileName(this, translated("SelectFile", "选择文件"),
                                                           Utilities::getOpenFilePath(), filter);
    if (path.isEmpty())
        return;
    Utilities::setOpenFilePath(QFileInfo(path).absolutePath());

    // Exactly "gif": "photo.GIF" is a still picture of its first frame.
    if (QFileInfo(path).suffix() == QLatin1String("gif") && animates)
        changeAnimatedLogo(path, row.logoResolution, v25);
    else
        changeStillLogo(path, row.logoResolution);
}

void TBSetting::changeAnimatedLogo(const QString& path, const QSize& resolution, bool v25)
{
    const QPixmap first(path);
    if (first.width() > resolution.width() || first.height() > resolution.height()) {
        showTips(translated("MakeSureImageResolutionLessThanOrEqualTo", "请确保GIF的分辨率小于或等于%1*%2！")
                     .arg(resolution.width())
                     .arg(resolution.height()));
        currentDevice->updateUploadLogoState(false, false);
        return;
    }
    if (v25 && QFileInfo(path).size() > animationByteLimit) {
        showTips(translated("FileSizeExceededLimitSize", "文件大小已超过限制大小！") + megabytes(animationByteLimit));
        currentDevice->updateUploadLogoState(false, false);
        return;
    }
    // One frame beyond what is sent, so that the notice of a longer file still comes.
    QList<QImage> frames =
        TBGIFTool::decodeGifInRealTime(path, false, v25 ? int(TBGIFTool::MaxFrames) : convertedFrameLimit + 1).frames;
    // The V25 budget is shared by the frames: without one there is nothing to divide.
    if (frames.isEmpty()) {
        showTips(translated("GifNoFrames", "无法读取该GIF。"));
        currentDevice->updateUploadLogoState(false, false);
        return;
    }
    if (first.width() < resolution.width() || first.height() < resolution.height()) {
        for (QImage& frame : frames)
            frame = centredOnBlack(frame, resolution);
    }
    int frameCount = frames.size();
    if (!v25 && frameCount > convertedFrameLimit) {
        frameCount = convertedFrameLimit;
        showTips(translated("GifFrameNumberToolTips", "GIF的帧数大于%1时，可能达不到预期的显示效果").arg(convertedFrameLimit));
    }

    const QString model = Utilities::getCurrentDevice();
    if (Utilities::isSupportDisplayLogoAfterUpload(model))
        currentDevice->updateUploadLogoState(true, true);
    currentDevice->clearAllData();
    emit sigShowUploadProgressDialog(model, currentDevice->getSerialNumber());
    QMutexLocker lock(&logoMutex);
    QList<ImageStruct> packets;
    if (v25) {
        int total = 0;
        packets = logoFramePackets(frames.mid(0, frameCount), &total);
        emit currentDevice->sigSetUploadProgressMaxSize(total);
    } else {
        const QByteArray bytes = DataFormatConversion::gifToBin(frames, frameCount, QImage::Format_BGR888, false, true,
                                                                180.0, false, false);
        packets << packet(ImageStruct::GifFrameBlock, false, 1, bytes);
    }
    packets << currentDevice->getFinishCommand();
    currentDevice->sendWakeUpScreenPack();
    currentDevice->appendSendData(packets, true);
}

QList<ImageStruct> TBSetting::logoFramePackets(const QList<QImage>& frames, int* total)
{
    QList<ImageStruct> packets;
    *total = 0;
    if (frames.isEmpty())
        return packets;
    const qint64 budget = animationByteLimit / frames.size();
    int estimate = -1;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray bytes = frameWithinBudget(frames.at(i), budget, estimate);
        packets << packet(ImageStruct::LogoFrames, i == frames.size() - 1, i + 1, bytes);
        *total += bytes.size();
    }
    return packets;
}

void TBSetting::changeStillLogo(const QString& path, const QSize& resolution)
{
    const QPixmap pixmap(path);
    if (pixmap.size() != resolution) {
        showTips(translated("MakeSureImageResolutionIs", "请确保图片分辨率为%1*%2！")
                     .arg(resolution.width())
                     .arg(resolution.height()));
        currentDevice->updateUploadLogoState(false, false);
        return;
    }
    const QString model = Utilities::getCurrentDevice();
    const TBLogoEncoding& encoding = TBModelCatalogue::row(model).stillLogo;
    if (Utilities::isSupportDisplayLogoAfterUpload(model))
        currentDevice->updateUploadLogoState(true, true);
    currentDevice->clearAllData();
    emit sigShowUploadProgressDialog(model, currentDevice->getSerialNumber());
    QMutexLocker lock(&logoMutex);
    const QByteArray bytes = encodeStill(encoding, path, pixmap);
    if (encoding.sizeLimited && bytes.size() > stillJpegByteLimit) {
        lock.unlock();
        emit sigPrintLog(QStringLiteral("数据过大 不能处理 "));
        emit sigCloseUploadProgressDialog();
        CustomMessageBox::showWarning(LanguageUtilities::instance(), nullptr, QStringLiteral("File Too Large"),
                                      translated("LogoFileSizeWarning", "所选文件处理后的数据大小大于512kb"),
                                      QMessageBox::Ok | QMessageBox::Cancel);
        // The keys were cleared for the logo: they come back.
        emit currentDevice->sigRefreshDisplay();
        return;
    }
    const QList<ImageStruct> packets{packet(ImageStruct::StillPicture, false, encoding.keyLocation, bytes),
                                     currentDevice->getFinishCommand()};
    currentDevice->sendWakeUpScreenPack();
    currentDevice->appendSendData(packets, true);
}
