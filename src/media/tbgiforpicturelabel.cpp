/*
 * Keeps one file per screensaver slot and sends a slot's file to the device. The paths live in the
 * settings file and, while the panel exists, in the labels' tooltips, from which an upload reads
 * them back. uploadScreensaverFile sorts by kind: a still is sent at once, an mp4 as it is, and a
 * GIF after a conversion on another thread. A video goes out in three steps, the header, the
 * dialog after one delay and the file after a second, with videoPending marking that the file is
 * still to come.
 */
#include "media/tbgiforpicturelabel.h"

#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"
#include "FFmpegMediaPlayer/ffmpegowners_p.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dataformatconversion.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "media/tbgifdisplayupdatewindow.h"
#include "media/tbuploaddialog.h"
#include "media/tbvideoackform.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Held while this panel's packet lists are built and queued.
QMutex& uploadMutex()
{
    // The unnamed namespace makes this a different mutex from the animation window's function of
    // the same name; it orders this panel's lists among themselves.
    static QMutex mutex;
    return mutex;
}

const char* const PanelStyle =
    "QLabel { color: white; border: 1px solid rgb(71, 71, 71); }"
    "QPushButton { background-color: #232323; border: 1px solid #dcdfe6; border-radius: 5px; color: white; }"
    "QPushButton:hover { background-color: #ecf5ff; color: #409eff; }"
    "QPushButton:pressed, QPushButton:checked { border: 1px solid #3a8ee6; color: #409eff; }"
    "QProgressBar { background-color: #191B1C; color: white; }";

QString tr2(const char* key, const char* chineseDefault)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(chineseDefault));
}

QString settingKey(int row)
{
    // Row 2 gives "screensaver/2", which an INI file stores as key 2 in the group "screensaver".
    return QStringLiteral("screensaver/%1").arg(row);
}

bool isVideoName(const QString& path)
{
    // Goes by the name alone. A GIF counts as a video because it is converted into one before it
    // is sent.
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".mp4"));
}

void errorBox(const QString& title, const QString& text)
{
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, title, text, QMessageBox::Ok,
                                QMessageBox::NoButton);
}

void sizeBox(int width, int height)
{
    CustomMessageBox::showInformation(
        LanguageUtilities::instance(), nullptr, tr2("Tips", "提示"),
        tr2("MakeSureImageResolutionIs", "请确保图像分辨率为%1*%2！").arg(width).arg(height), QMessageBox::Ok,
        QMessageBox::NoButton);
}

// Whether FFmpeg finds a video stream in the file.
bool hasVideoStream(const QString& path)
{
    const QByteArray name = path.toUtf8();
    FFmpegOwners::InputContext input = FFmpegOwners::openInput(name.constData());
    if (!input)
        return false;
    // Reading the list of streams is enough here; no picture is decoded.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return true;
    }
    return false;
}

const QSize SlotPictureSize(320, 480);

} // namespace

TBGifOrPictureLabel::TBGifOrPictureLabel(QWidget* parent, TBDevice* device) : QLabel(parent), device(device)
{
    setFixedSize(360, 230);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QLatin1String(PanelStyle));
    // Has no parent, so it is a window of its own and the destructor has to delete it.
    dialog = new TBUploadDialog(nullptr);
    dialog->hide();
    connect(dialog, &QDialog::finished, this, [this] {
        // The dialog closed while the file still waited for its pause.
        if (videoPending) {
            // The header has been queued by this time, so dropping the file is not enough and the
            // device's upload is cancelled too. The member needs "this->" because the
            // constructor's parameter hides it by name.
            dropPendingVideo();
            if (this->device)
                this->device->cancelUpload();
        }
    });
    // Both timers fire once per video and run one after the other: onDialogDelayEnded starts the
    // second.
    dialogDelay.setSingleShot(true);
    dialogDelay.setInterval(VideoDialogDelayMs);
    sendDelay.setSingleShot(true);
    sendDelay.setInterval(VideoSendDelayMs);
    connect(&dialogDelay, &QTimer::timeout, this, &TBGifOrPictureLabel::onDialogDelayEnded);
    connect(&sendDelay, &QTimer::timeout, this, &TBGifOrPictureLabel::onSendDelayEnded);
    buildSlotRows();
}

TBGifOrPictureLabel::~TBGifOrPictureLabel()
{
    // The conversion's code uses this panel, so the converter goes first, while the panel's
    // members still exist. Deleting it is harmless when no GIF was ever converted, as the pointer
    // is then null.
    ++generation;
    delete converter;  // waits for a conversion still running
    delete dialog;
}

void TBGifOrPictureLabel::buildSlotRows()
{
    list = new QListWidget(this);
    list->setFixedSize(360, 230);
    const QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    for (int row = 0; row < SlotCount; ++row) {
        auto* item = new QListWidgetItem(list);
        auto* rowWidget = new QWidget;
        auto* layout = new QHBoxLayout(rowWidget);
        layout->setContentsMargins(2, 2, 2, 2);
        auto* label = new QLabel;
        label->setFixedSize(230, 25);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignCenter);
        auto* load = new QPushButton(tr2("Load", "Load"));
        load->setFixedSize(45, 25);
        load->setToolTip(QStringLiteral("load a image or gif mp4"));
        auto* upDel = new QPushButton(tr2("up/del", "Up/Del"));
        upDel->setFixedSize(45, 25);
        upDel->setToolTip(QStringLiteral("uplpad/delete the file"));
        layout->addWidget(label);
        layout->addStretch();
        layout->addWidget(load, 0, Qt::AlignRight);
        layout->addWidget(upDel, 0, Qt::AlignRight);
        // The list does not take the height of a row from the widget placed in it, so the item is
        // told.
        item->setSizeHint(rowWidget->sizeHint());
        list->setItemWidget(item, rowWidget);
        // The three lists grow together, one entry per pass, so the row number is the index into
        // each of them.
        fileLabels << label;
        loadButtons << load;
        upDelButtons << upDel;
        // The row is captured by value; the loop variable is gone by the time the button is
        // clicked.
        connect(load, &QPushButton::clicked, this, [this, row] { uploadSlotFile(row); });
        connect(upDel, &QPushButton::clicked, this, [this, row] { chooseOrDeleteSlotFile(row); });
        // Must follow the append above, since showSlot finds the label through fileLabels.
        const QString path = settings.value(settingKey(row)).toString();
        if (!path.isEmpty())
            showSlot(row, path);
    }
}

void TBGifOrPictureLabel::showSlot(int row, const QString& path)
{
    QLabel* label = fileLabels.at(row);
    // The text may be cut to the label's 230 pixels and then ends in an ellipsis, so it cannot
    // serve as a path. The tooltip keeps the full path for uploadSlotFile.
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideRight, label->width()));
    label->setToolTip(path);
}

void TBGifOrPictureLabel::chooseOrDeleteSlotFile(int row)
{
    list->setCurrentRow(row);
    QLabel* label = fileLabels.at(row);
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    // One button has two uses: a filled slot offers to delete, an empty one to choose. Replacing a
    // file therefore takes two clicks, one for each.
    if (!label->text().isEmpty()) {
        const auto answer = CustomMessageBox::showQuestion(
            LanguageUtilities::instance(), this, tr2("DeleteConfirm", "Delete Confirm"), tr2("DeleteTips", "sure"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            // Clears the label, the tooltip and the stored path together, or the slot would come
            // back at the next start. The file on disk stays, and nothing is sent to the device.
            label->clear();
            label->setToolTip(QString());
            settings.remove(settingKey(row));
        }
        return;
    }
    // Row 0 is the slot for moving pictures, the other rows take stills.
    const QString filter = row == 0 ? QStringLiteral("%1 (*.gif *.mp4)").arg(tr2("Image", "图像"))
                                    : QStringLiteral("%1 (*.jpg *.jpeg *.png )").arg(tr2("Image", "图像"));
    const QString path = TBStandardDialogs::getOpenFileName(this, tr2("SelectScreensaver", "选择屏保"),
                                                            Utilities::getOpenFilePath(), filter);
    if (path.isEmpty())
        return;
    // Stills are measured at once so that a wrong size never enters a slot. Videos and GIFs are
    // let in by name here and examined when they are uploaded.
    if (!isVideoName(path) && QImageReader(path).size() != SlotPictureSize) {
        sizeBox(SlotPictureSize.width(), SlotPictureSize.height());
        return;
    }
    Utilities::setOpenFilePath(QFileInfo(path).absolutePath());
    showSlot(row, path);
    settings.setValue(settingKey(row), path);
}

void TBGifOrPictureLabel::uploadSlotFile(int row)
{
    list->setCurrentRow(row);
    const QString path = fileLabels.at(row)->toolTip();
    if (path.isEmpty()) {
        CustomMessageBox::showInformation(LanguageUtilities::instance(), this, tr2("Tips", "提示"),
                                          tr2("FileTips", "无法选中空文件"), QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    uploadScreensaverFile(path, row);
}

// Returns true once the file is queued, waiting for its delays or being converted, so true does
// not mean that the device has received it. Each false is preceded by a message, except when the
// user leaves the form.
bool TBGifOrPictureLabel::uploadScreensaverFile(const QString& path, int row)
{
    if (path.isEmpty()) {
        errorBox(tr2("Error", "错误"), tr2("ScreensaverPathPlaceholderText", "请输入需要更新的屏保路径"));
        return false;
    }
    int packetNumber = 0;
    int waitTime = 0;
    {
        // The inner block destroys the form before any message box can appear. The two numbers are
        // used for videos; a still ignores them.
        TBVideoAckForm form;
        if (!form.ask(&packetNumber, &waitTime))
            return false;
    }
    // Checked after the form, which may have been open for long enough for the device to go away.
    const TBModelInfo* model = TBModelCatalogue::find(Utilities::getCurrentDevice());
    if (!device || !device->isHidDeviceOpen() || !model || !model->screensaverSlots) {
        errorBox(tr2("Tips", "提示"), tr2("MakeSureDeviceConnedted", "请确保设备已连接！"));
        return false;
    }
    if (!isVideoName(path)) {
        const QSize size = QImageReader(path).size();
        if (!size.isValid()) {
            errorBox(tr2("Error", "错误"), tr2("PictureNotReadable", "无法读取图片。"));
            return false;
        }
        // Repeated although the slot was checked when it was filled: the path may come from the
        // settings, and the file may have changed since.
        if (size != SlotPictureSize) {
            sizeBox(SlotPictureSize.width(), SlotPictureSize.height());
            return false;
        }
        sendStill(path, row);
        return true;
    }

    const QFileInfo file(path);
    if (path.endsWith(QLatin1String(".mp4"))) {
        // The slot's own video goes as it is, once it is known to be one.
        if (file.size() <= 0) {
            errorBox(tr2("Error", "Error"), TBGifDisplayUpdateWindow::movDataProblem(0));
            return false;
        }
        // Compared before reading, so that an oversized file is never loaded into memory.
        if (file.size() > MaxVideoBytes) {
            errorBox(tr2("Tips", "提示"), tr2("FileSizeExceededLimitSize", "文件大小已超过限制大小！"));
            return false;
        }
        if (!hasVideoStream(path)) {
            errorBox(tr2("Error", "错误"), tr2("VideoNotReadable", "无法读取视频。"));
            return false;
        }
        QFile video(path);
        const QByteArray data = video.open(QIODevice::ReadOnly) ? video.readAll() : QByteArray();
        // Catches a file that cannot be opened as well as one that was emptied after its size was
        // read above.
        if (data.isEmpty()) {
            errorBox(tr2("Error", "Error"), TBGifDisplayUpdateWindow::movDataProblem(0));
            return false;
        }
        sendVideo(data, packetNumber, waitTime);
        return true;
    }

    // A GIF slot becomes a video first, on the converter's thread, inside a
    // private folder that goes with the conversion.
    if (!QImageReader(path).size().isValid()) {
        errorBox(tr2("Error", "错误"), tr2("PictureNotReadable", "无法读取图片。"));
        return false;
    }
    // Shared with the lambda below, which keeps the folder in place until the conversion is over.
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid()) {
        errorBox(tr2("Error", "Error"), QStringLiteral("OpenFileError.!"));
        return false;
    }
    // Made for the first GIF and then kept, so later conversions use the same object.
    if (!converter)
        converter = new QAVTranscoder;
    // A second GIF started during the first conversion raises the counter from 1 to 2, so the
    // first result, carrying job 1, is dropped when it arrives.
    const int job = ++generation;
    QAVTranscoder* worker = converter;
    QMetaObject::invokeMethod(worker, [this, worker, folder, path, job, packetNumber, waitTime]() {
        const QString mp4 = folder->filePath(QStringLiteral("output.mp4"));
        worker->gifToMp4(path, mp4, 30, 37000);
        QFile file(mp4);
        QByteArray data;
        bool tooLarge = false;
        if (file.open(QIODevice::ReadOnly)) {
            // An oversized result is not read at all. It travels as a flag, because the message
            // has to be shown in the panel's thread. A file that cannot be opened leaves data
            // empty and the flag false, which onGifConverted reports.
            tooLarge = file.size() > MaxVideoBytes;
            if (!tooLarge)
                data = file.readAll();
        }
        file.close();
        QFile::remove(mp4);
        QMetaObject::invokeMethod(
            this,
            [this, job, data, tooLarge, packetNumber, waitTime]() {
                if (tooLarge) {
                    // An outdated conversion stays silent, so the user gets no message about a
                    // file already replaced by another.
                    if (job == generation)
                        errorBox(tr2("Tips", "提示"), tr2("FileSizeExceededLimitSize", "文件大小已超过限制大小！"));
                    return;
                }
                onGifConverted(job, data, packetNumber, waitTime);
            },
            Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    return true;
}

void TBGifOrPictureLabel::onGifConverted(int job, const QByteArray& data, int packetNumber, int waitTime)
{
    if (job != generation)
        return;
    if (data.isEmpty()) {
        errorBox(tr2("Error", "Error"), TBGifDisplayUpdateWindow::movDataProblem(0));
        return;
    }
    // The device was checked before the conversion, which may have taken seconds, and sendVideo
    // uses it without a check of its own.
    if (!device || !device->isHidDeviceOpen()) {
        errorBox(tr2("Tips", "提示"), tr2("MakeSureDeviceConnedted", "请确保设备已连接！"));
        return;
    }
    sendVideo(data, packetNumber, waitTime);
}

void TBGifOrPictureLabel::sendStill(const QString& path, int row)
{
    dialog->setDevice(device);
    dialog->show();
    ImageStruct packet;
    packet.packetType = ImageStruct::StillPicture;
    packet.flag = true;
    packet.keyLocation = row;
    // The picture is encoded anew as JPG whatever the file's own format, so a PNG slot is sent in
    // the same form as a JPEG one.
    packet.data = DataFormatConversion::QImageToQByteArray(QImage(path), QStringLiteral("JPG"), 100, false, 0.0, true,
                                                           true);
    QMutexLocker lock(&uploadMutex());
    // Sent under the same lock and ahead of the picture, so that the wake-up comes before the data
    // it is meant for.
    device->sendWakeUpScreenPack();
    device->appendSendData(QList<ImageStruct>{packet, device->getFinishCommand()}, false);
}

// Needs a device that is present and open; both callers check this just before. Returns after
// queueing the header, while the file waits in pendingVideo.
void TBGifOrPictureLabel::sendVideo(const QByteArray& data, int packetNumber, int waitTime)
{
    QMutexLocker lock(&uploadMutex());
    device->appendSendData(QList<ImageStruct>{ImageStruct::videoHeader()}, false);
    pendingVideo = ImageStruct();
    pendingVideo.packetType = ImageStruct::VideoFile;
    pendingVideo.flag = true;
    pendingVideo.param5 = packetNumber;
    pendingVideo.param6 = waitTime;
    pendingVideo.param7 = 5000;
    pendingVideo.region = QRect(0, 0, 0, 0);
    pendingVideo.data = data;
    // Set before the dialog and the timers come into play, since their handlers act only while it
    // is true.
    videoPending = true;
    dialog->setDevice(device);
    // Takes away the button during the wait. A dialog closed by other means is still caught by the
    // handler connected in the constructor.
    dialog->closeButton()->hide();
    // The deck needs the pauses after the header; timers keep the program
    // answering meanwhile.
    dialogDelay.start();
}

void TBGifOrPictureLabel::onDialogDelayEnded()
{
    if (!videoPending)
        return;
    dialog->show();
    // Counted from the moment the dialog is shown, so the file follows the header after the sum of
    // both delays.
    sendDelay.start();
}

void TBGifOrPictureLabel::onSendDelayEnded()
{
    if (!videoPending)
        return;
    const ImageStruct packet = pendingVideo;
    // The copy above is needed because this empties the member. Dropping before sending also means
    // that closing the dialog from now on no longer counts as giving up a waiting file.
    dropPendingVideo();
    // The device may have been closed during the two delays; the file is then discarded without a
    // message.
    if (!device || !device->isHidDeviceOpen())
        return;
    QMutexLocker lock(&uploadMutex());
    device->appendSendData(packet, false);
}

void TBGifOrPictureLabel::dropPendingVideo()
{
    videoPending = false;
    pendingVideo = ImageStruct();
    // Either timer may be the one running, depending on how far the wait has come, so both are
    // stopped. Stopping an idle timer does nothing.
    dialogDelay.stop();
    sendDelay.stop();
}
