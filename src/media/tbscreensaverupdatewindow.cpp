/*
 * Takes a picture path and one of three positions from the form and queues that picture for the
 * deck. selectScreensaver() only fills in the path; startUpload() then checks in order that a path
 * is given, the device is ready, the picture's size is readable and exact, and the conversion gave
 * data. The first check that fails shows a message box and queues nothing. videoPathFor() decides
 * both the wanted size and the conversion: a rotated JPG, or RGB16 data from imageToBin().
 */
#include "media/tbscreensaverupdatewindow.h"

#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dataformatconversion.h"
#include "dialogs/tbstandarddialogs.h"
#include "imagestruct.h"
#include "languageutilities.h"
#include "streaming/customstyleitemdelegate.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QTransform>

namespace {

// Held while this window's packet lists are built and queued.
QMutex& uploadMutex()
{
    static QMutex mutex;
    return mutex;
}

QComboBox* makePositionBox()
{
    auto* box = new QComboBox;
    box->setMaxVisibleItems(10);
    box->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    box->setCurrentIndex(0);
    box->setItemDelegate(new CustomStyleItemDelegate(box));
    // The drop-down list sits in a window of its own, so its frame, shadow and opaque background
    // have to be turned off there, not on the box.
    if (QWidget* popup = box->view()->window()) {
        popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        popup->setAttribute(Qt::WA_TranslucentBackground);
    }
    QFile style(QStringLiteral(":/qss/QComboBox.qss"));
    if (style.open(QIODevice::ReadOnly))
        box->setStyleSheet(QString::fromUtf8(style.readAll()));
    return box;
}

void errorBox(const QString& title, const QString& text)
{
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, title, text, QMessageBox::Ok,
                                QMessageBox::NoButton);
}

} // namespace

TBScreensaverUpdateWindow::TBScreensaverUpdateWindow(QWidget*)
    : TBDeviceUploadWindow(Texts{"UpdateScreensaver", "更新屏保", "ScreensaverPathPlaceholderText",
                                 "请输入需要更新的屏保路径", "SelectScreensaver", "选择屏保", "ScreensaverLocation_",
                                 "屏保位置：", "UpdateScreensaver", "更新屏保"},
                           makePositionBox())
{
    // The base class got the box as a plain widget, and the cast brings its own type back.
    // showEvent() and startUpload() rely on the result, so the location widget must stay a
    // QComboBox.
    position = qobject_cast<QComboBox*>(locationWidget);
    connect(selectButton, &QPushButton::clicked, this, &TBScreensaverUpdateWindow::selectScreensaver);
    connect(updateButton, &QPushButton::clicked, this, &TBScreensaverUpdateWindow::startUpload);
}

void TBScreensaverUpdateWindow::showEvent(QShowEvent* event)
{
    position->setCurrentIndex(0);
    TBDeviceUploadWindow::showEvent(event);
}

void TBScreensaverUpdateWindow::selectScreensaver()
{
    const QString filter = QStringLiteral("%1 ( *.jpg *.jpeg *.png )").arg(tr2("Image", "图像"));
    const QString path = TBStandardDialogs::getOpenFileName(nullptr, tr2("SelectScreensaver", "选择屏保"),
                                                            Utilities::getOpenFilePath(), filter);
    // A cancelled dialog gives an empty path; the field and the remembered folder then stay as
    // they were.
    if (path.isEmpty())
        return;
    Utilities::setOpenFilePath(QFileInfo(path).absolutePath());
    pathField->setText(path);
}

void TBScreensaverUpdateWindow::startUpload()
{
    // The box counts from 0, the positions from 1: entry "3" has index 2 and gives 3.
    const int screensaver = position->currentIndex() + 1;
    const QString path = pathField->text();
    if (path.isEmpty()) {
        errorBox(tr2("Error", "错误"), tr2("ScreensaverPathPlaceholderText", "请输入需要更新的屏保路径"));
        return;
    }
    const QString modelId = Utilities::getCurrentDevice();
    const bool video = videoPathFor(modelId, device);
    const TBModelInfo* model = TBModelCatalogue::find(modelId);
    // Past this check, model is non-null and has a valid frame size unless video is set. The
    // choice of the wanted size below depends on that, as it reads model when video is false.
    if (!video && (!device || !device->isHidDeviceOpen() || !model || !model->animationFrameSize.isValid())) {
        errorBox(tr2("Tips", "提示"), tr2("MakeSureDeviceConnedted", "请确保设备已连接！"));
        return;
    }
    // The size from the file's header, before anything is decoded.
    const QSize size = QImageReader(path).size();
    if (!size.isValid()) {
        errorBox(tr2("Error", "错误"), tr2("PictureNotReadable", "无法读取图片。"));
        return;
    }
    // The video deck turns the picture itself; the others take the frame size.
    const QSize wanted = video ? QSize(320, 240) : model->animationFrameSize;
    // The match is exact and nothing is scaled: where 320 x 240 is wanted, a 240 x 320 picture is
    // refused too.
    if (size != wanted) {
        CustomMessageBox::showInformation(
            LanguageUtilities::instance(), nullptr, tr2("Tips", "提示"),
            tr2("MakeSureImageResolutionIs", "请确保图像分辨率为%1*%2！").arg(wanted.width()).arg(wanted.height()),
            QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    ImageStruct packet;
    packet.packetType = ImageStruct::ScreensaverImage;
    packet.keyLocation = screensaver;
    if (video) {
        // A 320 x 240 picture becomes 240 x 320. A quarter turn moves whole pixels, so the fast
        // mode costs no quality.
        const QImage rotated = QImage(path).transformed(QTransform().rotate(90), Qt::FastTransformation);
        packet.data = DataFormatConversion::QImageToQByteArray(rotated, QStringLiteral("JPG"), 100, false, 0.0, false,
                                                               false);
    } else {
        packet.data = DataFormatConversion::imageToBin(path, QImage::Format_RGB16, true, 90.0, false, false);
    }
    // A readable header does not prove that the pixels can be decoded, so an empty result still
    // has to stop the upload here.
    if (packet.data.isEmpty()) {
        errorBox(tr2("Error", "错误"), tr2("PictureNotReadable", "无法读取图片。"));
        return;
    }
    QMutexLocker lock(&uploadMutex());
    // The finish command travels in the same list, behind the picture, so one call queues both in
    // order.
    device->appendSendData(QList<ImageStruct>{packet, device->getFinishCommand()}, false);
}
