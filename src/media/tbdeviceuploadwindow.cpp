/*
 * Builds the upload dialog and keeps it in step with the device it was given. Showing it connects
 * the device's progress, success and error signals and resets the controls; closing it drops
 * pending work, cancels an unfinished transfer, disconnects and forgets the device. setDevice
 * therefore has to come before every show. announcedMaximum together with the bar's value records
 * whether a transfer is under way, and the inputs stay locked while one runs.
 */
#include "media/tbdeviceuploadwindow.h"

#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"
#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

const char* const WindowStyle =
    "QWidget { background-color: rgb(45, 45, 45); }"
    "QLabel { color: rgb(255, 255, 255); }"
    "QLineEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }"
    "QPushButton { background-color: rgb(50, 50, 50); color: rgb(255, 255, 255);"
    " border: 1px solid rgb(122, 122, 122); border-top-left-radius: 5px; border-top-right-radius: 5px;"
    " padding: 5px; outline: none; }"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QPushButton:focus { outline: none; }";

// The fixed size gives every row's caption the same width, so the fields beside them line up.
QLabel* rowLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFixedSize(80, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Both texts are read as UTF-8, which the Chinese defaults in this file need.
QString TBDeviceUploadWindow::tr2(const char* key, const char* chineseDefault)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(chineseDefault));
}

// The window has no parent, so its owner must delete it. location must not be null: it is used at
// once, and the layout makes it a child that is destroyed with the window.
TBDeviceUploadWindow::TBDeviceUploadWindow(const Texts& texts, QWidget* location)
    : QWidget(nullptr), locationWidget(location)
{
    // CustomizeWindowHint switches off the default decorations, leaving just the title and the
    // close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(480, 160);
    setWindowTitle(tr2(texts.titleKey, texts.titleDefault));
    setStyleSheet(QLatin1String(WindowStyle));

    pathField = new QLineEdit;
    pathField->setFixedHeight(30);
    pathField->setPlaceholderText(tr2(texts.placeholderKey, texts.placeholderDefault));
    selectButton = new QPushButton;
    selectButton->setFixedHeight(30);
    selectButton->setIcon(QIcon(QStringLiteral(":/images/select_icon.png")));
    selectButton->setToolTip(tr2(texts.selectKey, texts.selectDefault));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(rowLabel(tr2("Path_", "路径：")));
    pathRow->addWidget(pathField);
    pathRow->addWidget(selectButton);

    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(rowLabel(tr2(texts.locationKey, texts.locationDefault)));
    locationWidget->setFixedHeight(30);
    locationRow->addWidget(locationWidget);

    progressBar = new QProgressBar;
    progressBar->setFixedHeight(30);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    statusLabel = new QLabel;
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(rowLabel(tr2("UploadProgress_", "上传进度：")));
    progressRow->addWidget(progressBar);
    progressRow->addWidget(statusLabel);

    updateButton = new QPushButton(tr2(texts.updateKey, texts.updateDefault));
    updateButton->setFixedHeight(30);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(updateButton);
    buttonRow->addStretch();

    // Installing this layout on the window and nesting the rows in it gives all their widgets the
    // window as parent, which is why none is deleted by hand.
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(pathRow);
    rows->addLayout(locationRow);
    rows->addLayout(progressRow);
    rows->addLayout(buttonRow);
    hide();
}

TBDeviceUploadWindow::~TBDeviceUploadWindow()
{
    finishConversions();
}

void TBDeviceUploadWindow::finishConversions()
{
    // Waits for a conversion of this window still running on its thread.
    delete converter;
    // Cleared so that a second call does nothing and transcoder() can build a new one afterwards.
    converter = nullptr;
}

// Only stores the pointer. The signals are connected by the next showEvent that follows a close,
// so a device set while the window is open stays unconnected.
void TBDeviceUploadWindow::setDevice(TBDevice* tmpDevice)
{
    device = tmpDevice;
}

// True only with an open HID device and a catalogued model that supports video upload and whose
// revision flag is set. A flag that cannot be determined counts as false.
bool TBDeviceUploadWindow::videoPathFor(const QString& modelId, const TBDevice* device)
{
    const TBModelInfo* model = TBModelCatalogue::find(modelId);
    return device && device->isHidDeviceOpen() && model && model->videoAnimationUpload
           && Utilities::modelRevisionFlag(modelId).value_or(false);
}

void TBDeviceUploadWindow::showEvent(QShowEvent* event)
{
    // A window can receive several show events without a close between them. Connecting again
    // would run each slot twice per signal.
    if (!signalsConnected) {
        signalsConnected = true;
        if (device) {
            connections = {
                connect(device, &TBDevice::sigExceededLogoSizeLimit, this, &TBDeviceUploadWindow::exceededLogoSizeLimit),
                connect(device, &TBDevice::sigSetUploadProgressMaxSize, this, &TBDeviceUploadWindow::setMaxProgressSize),
                connect(device, &TBDevice::sigUpdateLogoUploadProgress, this,
                        &TBDeviceUploadWindow::updateUploadProgress),
                connect(device, &TBDevice::sigLogoUploaded, this, &TBDeviceUploadWindow::uploadFinished),
                connect(device, &TBDevice::sigLogoUploadError, this, &TBDeviceUploadWindow::uploadError),
            };
        }
    }
    pathField->clear();
    setInputsEnabled(true);
    // Zero means that no transfer has been announced since the window was shown, which closeEvent
    // relies on.
    announcedMaximum = 0;
    progressBar->setValue(0);
    progressBar->show();
    statusLabel->hide();
    QWidget::showEvent(event);
}

void TBDeviceUploadWindow::closeEvent(QCloseEvent* event)
{
    // Work still on this side (a conversion, a paused packet) is dropped; a
    // transfer already at the deck is cancelled there.
    const bool dropped = dropPendingWork();
    // A fresh bar stands at 0 of 100 and would look unfinished, hence the test of
    // announcedMaximum. With 500 announced, a bar at 200 counts as mid-transfer and a bar at 500
    // does not.
    const bool midTransfer = announcedMaximum > 0 && progressBar->value() != progressBar->maximum();
    // Must happen while device is still set, as the pointer is dropped below.
    if (device && (dropped || midTransfer))
        device->cancelUpload();
    if (signalsConnected) {
        signalsConnected = false;
        for (const QMetaObject::Connection& c : qAsConst(connections))
            disconnect(c);
        connections.clear();
    }
    device = nullptr;
    QWidget::closeEvent(event);
}

void TBDeviceUploadWindow::setInputsEnabled(bool enabled)
{
    pathField->setEnabled(enabled);
    selectButton->setEnabled(enabled);
    locationWidget->setEnabled(enabled);
    updateButton->setEnabled(enabled);
}

// Ends an attempt with a message: the text takes the place of the bar, and the inputs are unlocked
// so that the user can try again.
void TBDeviceUploadWindow::showStatus(const QString& text)
{
    progressBar->hide();
    statusLabel->setText(text);
    statusLabel->show();
    setInputsEnabled(true);
}

// Locks the inputs for work before the transfer and leaves the bar as it is. An empty status hides
// the label.
void TBDeviceUploadWindow::setBusy(const QString& status)
{
    setInputsEnabled(false);
    statusLabel->setText(status);
    statusLabel->setVisible(!status.isEmpty());
}

// The folder and its contents are deleted when the last holder lets go, so whoever still needs a
// file in it must keep the pointer. Null means that it could not be created.
std::shared_ptr<QTemporaryDir> TBDeviceUploadWindow::makeWorkFolder()
{
    auto folder = std::make_shared<QTemporaryDir>();
    return folder->isValid() ? folder : nullptr;
}

// Created on first use and owned by the window; callers must not delete it or keep the pointer
// beyond finishConversions.
QAVTranscoder* TBDeviceUploadWindow::transcoder()
{
    if (!converter)
        converter = new QAVTranscoder;
    return converter;
}

void TBDeviceUploadWindow::setMaxProgressSize(int size)
{
    announcedMaximum = size;
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // announcedMaximum keeps the raw size, and 0 still counts as no transfer.
    progressBar->setMaximum(qMax(size, 1));
    progressBar->setValue(0);
    progressBar->show();
    statusLabel->hide();
    setInputsEnabled(false);
}

void TBDeviceUploadWindow::updateUploadProgress(int progress)
{
    // The last step is left to uploadFinished. With a maximum of 500, a report of 500 leaves the
    // bar at 499, and closing then still cancels; a full bar means that the device confirmed the
    // upload.
    if (progress != progressBar->maximum())
        progressBar->setValue(progress);
}

void TBDeviceUploadWindow::uploadFinished()
{
    progressBar->setValue(progressBar->maximum());
    setInputsEnabled(true);
}

// The device's own text is appended to the translated prefix without a separator.
void TBDeviceUploadWindow::uploadError(QString errorString)
{
    showStatus(tr2("FailedToUpload", "上传失败") + errorString);
}

void TBDeviceUploadWindow::exceededLogoSizeLimit()
{
    showStatus(tr2("FileSizeExceededLimitSize", "文件大小已超过限制大小！"));
}
