/*
 * Takes the user from a file dialog through the cropper to base64 text in one blocking call. Each
 * stage runs only if the one before it gave a result, and every failure ends in the same empty
 * string, so a caller cannot tell a cancel from an unreadable file.
 */
#include "aiimage/aipicturechoice.h"

#include "core/tbimagecache.h"
#include "dialogs/tbstandarddialogs.h"
#include "inspector/imagecropperdialog.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QBuffer>
#include <QPixmap>

QString AIPictureChoice::chooseBase64Png(QWidget* parent)
{
    LanguageUtilities* language = LanguageUtilities::instance();
    const QString filter = language->translate(QStringLiteral("Image"), QStringLiteral("图像"))
                           + QStringLiteral(" (*.jpg *.jpeg *.png *.bmp *.xpm *.ico *.icns *.tiff *.mbg)");
    const QString path = TBStandardDialogs::getOpenFileName(
        parent, language->translate(QStringLiteral("SelectFile"), QStringLiteral("选择文件")),
        Utilities::getOpenFilePath(), filter);
    if (path.isEmpty())
        return QString();
    // A photo the user picks may be huge: its header is read before any pixel.
    if (!TBImageCache::fitsPixelLimit(path, TBImageCache::PickedPixelLimit, path))
        return QString();
    // Loaded here to prove the file decodes and to get its size; the cropper is handed the path,
    // not this pixmap.
    const QPixmap picture(path);
    if (picture.isNull())
        return QString();
    const QPixmap cropped =
        ImageCropperDialog::getCroppedImage(language, path, picture.width(), picture.height(), 1, QSize());
    if (cropped.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The encoder writes through the buffer into bytes, so no temporary file is needed.
    if (!cropped.save(&buffer, "PNG"))
        return QString();
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(bytes.toBase64());
}
