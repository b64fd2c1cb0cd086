// The icon box's pictures from files, drops and the icon library, and how a
// new picture is stored in the profile and becomes the key's.
#include "inspector/tbactionpropertyinspectorlabel.h"

#include "core/tbbuiltinactions.h"
#include "core/tbimagecache.h"
#include "core/tbmodelcatalogue.h"
#include "dialogs/tbstandarddialogs.h"
#include "inspector/imagecropperdialog.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QUrl>

namespace {

const QString StillFilter = QStringLiteral("*.jpg *.jpeg *.png *.bmp *.xpm *.ico *.icns *.tiff *.mbg");
const QString AnimatedFilter =
    QStringLiteral("*.jpg *.jpeg *.png *.bmp *.xpm *.ico *.icns *.tiff *.gif *.webp *.mbg");

// The device in use is asked on each call, so both the file dialog and the drag test follow a
// change of device.
QString fileFilter()
{
    return Utilities::isSupportAnimatedImage(Utilities::getCurrentDevice()) ? AnimatedFilter : StillFilter;
}

// Goes by the end of the name alone; a match is what lets a file be copied whole by
// loadMotionGraph instead of being decoded into a pixmap.
bool isAnimationPath(const QString& path)
{
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".mbg"))
           || path.endsWith(QLatin1String(".webp"));
}

// The Carousel counts only where withCarousel is set. loadPixmap passes true and loadMotionGraph
// false, so an animation on a Carousel takes the plain display path there and sends no refresh of
// its own.
bool isGroupAction(const QString& uuid, bool withCarousel)
{
    using namespace TBBuiltInActions;
    return uuid == KnobGroup || uuid == Toggle || uuid == ActionTrigger || uuid == ActionWheel
           || (withCarousel && uuid == Carousel);
}

// Encodes into memory first, so a picture that cannot be encoded creates neither folder nor file.
// The chain of conditions stops at the first failure, and the result tells loadPixmap whether the
// name may be given to the key.
bool savePicture(const QPixmap& picture, const QString& folder, const QString& name, const QString& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!picture.save(&buffer, format.toLatin1().constData(), 100) || !QDir().mkpath(folder)
        || !Utilities::saveFile(QDir::toNativeSeparators(folder + QLatin1Char('/') + name), bytes, &error)) {
        qWarning() << "cannot store the key picture" << folder << name << error;
        return false;
    }
    return true;
}

} // namespace

void TBActionPropertyInspectorLabel::selectIconFromFile()
{
    // The dialog expects a label with its patterns in brackets, such as "Image (*.jpg *.png)".
    const QString filter = LanguageUtilities::instance()->translate(QStringLiteral("Image"), QStringLiteral("图像"))
                           + QStringLiteral(" (") + fileFilter() + QLatin1Char(')');
    const QString path = TBStandardDialogs::getOpenFileName(
        this, LanguageUtilities::instance()->translate(QStringLiteral("SelectFile"), QStringLiteral("选择文件")),
        Utilities::getOpenFilePath(), filter);
    // An empty path means that no file was chosen; the icon then stays as it is.
    if (!path.isEmpty())
        loadIconFile(path);
}

void TBActionPropertyInspectorLabel::loadIconFile(const QString& path)
{
    // A picture the user picks may be a large photo, which the cropper scales
    // down; its size is read from the header before anything is decoded.
    if (isAnimationPath(path)) {
        if (TBImageCache::animationFitsPixelLimit(path, path))
            loadMotionGraph(path);
    } else if (TBImageCache::fitsPixelLimit(path, TBImageCache::PickedPixelLimit, path)) {
        const QSize size = QImageReader(path).size();
        // A null picture from the cropper ends in loadPixmap's null check and leaves the key
        // unchanged.
        loadPixmap(ImageCropperDialog::getCroppedImage(LanguageUtilities::instance(), path, size.width(),
                                                       size.height(), 1, QSize()));
    }
    // The folder is remembered even when a limit kept the picture out, so the next file dialog can
    // start there.
    Utilities::setOpenFilePath(QFileInfo(path).absolutePath());
}

void TBActionPropertyInspectorLabel::dragEnterEvent(QDragEnterEvent* event)
{
    // Refused until found suitable: the early returns below leave the event ignored, and no path
    // of an earlier drag survives.
    event->ignore();
    droppedFilePath.clear();
    if (event->source() == this)
        return;
    // The dragged text is read as a URL. Trimming drops a line break at its end, which would
    // otherwise become part of the path.
    const QUrl url(event->mimeData()->text().trimmed());
    if (!url.isLocalFile())
        return;
    const QFileInfo file(url.toLocalFile());
    if (!file.isFile())
        return;
    droppedFilePath = file.absoluteFilePath();
    // A plain substring test: "tif" is taken for "tiff".
    if (fileFilter().contains(file.suffix().toLower()))
        event->acceptProposedAction();
}

// Works on the path that dragEnterEvent kept, so the dropped data is not parsed a second time.
void TBActionPropertyInspectorLabel::dropEvent(QDropEvent* event)
{
    if (droppedFilePath.isEmpty())
        return;
    event->acceptProposedAction();
    // Copied out and cleared before loading, so the member holds no used path while the load runs.
    const QString path = droppedFilePath;
    droppedFilePath.clear();
    loadIconFile(path);
}

// An animation goes to loadMotionGraph only if the current device supports it. Otherwise the file
// falls through to the still path, where a GIF yields its first frame.
void TBActionPropertyInspectorLabel::loadCustomImage(QString imagePath, bool isIconLibrary)
{
    // An icon pack's pictures come from outside: the small limit.
    const qint64 limit = isIconLibrary ? TBImageCache::ForeignPixelLimit : TBImageCache::PickedPixelLimit;
    if (isAnimationPath(imagePath) && Utilities::isSupportAnimatedImage(Utilities::getCurrentDevice())) {
        if (TBImageCache::animationFitsPixelLimit(imagePath, imagePath))
            loadMotionGraph(imagePath);
        return;
    }
    // A file that reads as no picture at all is reported by loadPixmap.
    QImageReader reader(imagePath);
    if (!reader.canRead() || TBImageCache::fitsPixelLimit(reader, limit, imagePath))
        loadPixmap(QPixmap(imagePath), QStringLiteral("png"), isIconLibrary);
}

// Writes the picture under a new name into the profile's Images folder, gives that name to the
// cell, then redraws. A null picture, an unbound box or a failed save returns before the cell is
// touched, so the key never names a file that was not stored.
void TBActionPropertyInspectorLabel::loadPixmap(QPixmap pixmap, QString format, bool isIconLibrary)
{
    if (pixmap.isNull()) {
        qCritical().noquote() << QStringLiteral("自定义图标数据不能为空！");
        return;
    }
    TBActionCanvasLabel* cell = actionCanvasLabel;
    if (!cell)
        return;
    const QString model = cell->deviceUUID();
    const QString controller = cell->controller();
    const bool knob = controller == QLatin1String("Knob");
    const QString name = TBProfileManager::instance()->getNewImageFileName(cell->profilePath(), QStringLiteral("png"));
    const QString folder = cell->profilePath() + QStringLiteral("/Images");

    QPixmap stored = pixmap;
    // A library picture for a knob of a strip is centred on a canvas of the knob's key size.
    if (isIconLibrary && knob && isKnobStripModel(model)) {
        const QSize size = Utilities::getKeyImageSize(model, controller, this->size());
        // The shorter side bounds the picture. On a 200 x 100 canvas, side is 100; a 50 x 100
        // picture keeps that size and is drawn at x = (200 - 50) / 2 = 75, y = 0.
        const int side = qMin(size.width(), size.height());
        QPixmap canvas(size);
        // A new pixmap starts with undefined pixels, so the area beside the picture must be
        // cleared.
        canvas.fill(Qt::transparent);
        const QPixmap scaled = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
        // Painting has to end before the canvas is copied and saved.
        painter.end();
        stored = canvas;
    }
    if (!savePicture(stored, folder, name, format))
        return;

    // A page-change knob shows one picture on every page.
    const TBModelInfo* info = TBModelCatalogue::find(model);
    if (cell->uuidOfOwnAction() == TBBuiltInActions::PageChange && knob && info && info->pageKnobImageOnEveryPage) {
        // One file name is used in all the page folders, so the same name finds the picture on
        // each page. A copy that fails is logged by savePicture and does not stop the rest.
        for (const QString& page : TBProfileManager::instance()->getAllPageProfilePaths())
            savePicture(pixmap, page + QStringLiteral("/Images"), name, format);
    }

    if (isGroupAction(cell->uuidOfOwnAction(), true) && cell->webIconSubActionIndex != -1) {
        // A web icon lands on the sub-action it was asked for.
        const int edited = cell->subActionIndex;
        // The cell works on its current index, so that is swapped for the duration. With
        // sub-action 2 being edited and an icon asked for by 0, the index is 0 while the image is
        // set and the key refreshed, then 2 again. The box's own picture is not touched.
        cell->subActionIndex = cell->webIconSubActionIndex;
        cell->setStateImage(name);
        cell->refreshKeyOnDevice();
        cell->subActionIndex = edited;
        // -1 marks the request as served; otherwise later pictures would keep landing on this
        // sub-action.
        cell->webIconSubActionIndex = -1;
        return;
    }
    cell->setStateImage(name);
    // An edited sub-action is shown through the composed key image. In the other case
    // updateDisplay must run first, because the box then copies the pixmap the cell holds.
    if (isGroupAction(cell->uuidOfOwnAction(), true) && cell->subActionIndex != -1) {
        setPixmap(QPixmap::fromImage(cell->composeKeyImage(false)));
    } else {
        cell->updateDisplay();
        setPixmap(cell->pixmap(Qt::ReturnByValue));
    }
    cell->refreshKeyOnDevice();
}

// Keeps the frames by copying the file instead of encoding it anew, which is why its own suffix
// goes into the new name.
void TBActionPropertyInspectorLabel::loadMotionGraph(QString motionGraphPath)
{
    // QMovie has to recognise the file, except for an .mbg, which passes on its name alone.
    if (!QMovie(motionGraphPath).isValid() && !motionGraphPath.endsWith(QLatin1String(".mbg"))) {
        qCritical().noquote() << QStringLiteral("自定义图标数据不能为空！");
        return;
    }
    TBActionCanvasLabel* cell = actionCanvasLabel;
    if (!cell)
        return;
    const QString name = TBProfileManager::instance()->getNewImageFileName(cell->profilePath(),
                                                                           QFileInfo(motionGraphPath).suffix());
    const QString folder = cell->profilePath() + QStringLiteral("/Images");
    // The folder must exist before the copy. If either step fails, the cell keeps its former
    // image.
    if (!QDir().mkpath(folder)
        || !Utilities::copyFile(motionGraphPath, QDir::toNativeSeparators(folder + QLatin1Char('/') + name), true)) {
        qWarning() << "cannot store the key animation" << motionGraphPath;
        return;
    }
    cell->setStateImage(name);
    const bool group = isGroupAction(cell->uuidOfOwnAction(), false);
    if (group && cell->subActionIndex != -1) {
        setPixmap(QPixmap::fromImage(cell->composeKeyImage(false)));
    } else {
        cell->updateDisplay();
        setPixmap(cell->pixmap(Qt::ReturnByValue));
    }
    // Unlike loadPixmap, this asks for a device refresh only for group actions.
    if (group)
        cell->refreshKeyOnDevice();
}

void TBActionPropertyInspectorLabel::resetToDefaultIcon()
{
    if (actionCanvasLabel)
        actionCanvasLabel->resetImagesToDefault();
}
