/*
 * Shows the progress of one device's upload, driven by that device's signals. setDevice() only
 * remembers the device; the connections are made in showEvent(), so the device has to be set
 * before the dialog is shown. The announced maximum scales the bar, and a full bar stands for a
 * confirmed upload, which closeEvent() uses to decide whether to cancel. Closing also forgets the
 * device unless the dialog is quitting, so the next transfer needs setDevice() again.
 */
#include "media/tbuploaddialog.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QString TBUploadDialog::tr2(const char* key, const char* chineseDefault)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(chineseDefault));
}

TBUploadDialog::TBUploadDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr2("UploadProfile", "配置上传"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(400, 120);
    setWindowIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QDir::separator()
                                                 + TBCoreConfiguration::getSoftwareIcon())));

    statusLabel = new QLabel(tr2("Uploading", "正在上传..."));
    statusLabel->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar;
    progressBar->setFixedHeight(32);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    closeBtn = new QPushButton(tr2("Close", "关闭"));
    closeBtn->setFixedSize(64, 32);
    closeBtn->setEnabled(false);
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);

    auto* rows = new QVBoxLayout(this);
    rows->addWidget(statusLabel);
    rows->addWidget(progressBar);
    rows->addWidget(closeBtn, 0, Qt::AlignHCenter);
}

void TBUploadDialog::setQuitting(bool value)
{
    quitting = value;
}

void TBUploadDialog::disconnectDevice()
{
    // Only the stored handles are disconnected, which leaves other connections between the two
    // objects alone. Clearing the list makes a second call harmless.
    for (const QMetaObject::Connection& c : qAsConst(connections))
        disconnect(c);
    connections.clear();
}

void TBUploadDialog::setDevice(TBDevice* tmpDevice)
{
    disconnectDevice();
    currentDevice = tmpDevice;
    if (!tmpDevice)
        return;
    const TBModelInfo* model = TBModelCatalogue::find(tmpDevice->getCurrentDeviceUUID());
    if (model && model->uploadDialogWithoutCloseHint) {
        // Changing the window flags hides a visible widget in Qt, so it is shown again. That runs
        // showEvent(), which connects to the new device.
        const bool shown = isVisible();
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
        if (shown)
            show();
    }
}

void TBUploadDialog::showEvent(QShowEvent* event)
{
    // Shown again while following the same device: still one connection each.
    disconnectDevice();
    if (currentDevice) {
        connections = {
            connect(currentDevice, &TBDevice::sigExceededLogoSizeLimit, this, &TBUploadDialog::exceededLogoSizeLimit),
            connect(currentDevice, &TBDevice::sigSetUploadProgressMaxSize, this, &TBUploadDialog::setMaxProgressSize),
            connect(currentDevice, &TBDevice::sigUpdateLogoUploadProgress, this, &TBUploadDialog::updateUploadProgress),
            connect(currentDevice, &TBDevice::sigLogoUploaded, this, &TBUploadDialog::uploadFinished),
            connect(currentDevice, &TBDevice::sigLogoUploadError, this, &TBUploadDialog::uploadError),
        };
    }
    progressBar->setValue(0);
    statusLabel->setText(tr2("StartUpload", "开始上传"));
    closeBtn->setEnabled(false);
    QDialog::showEvent(event);
}

void TBUploadDialog::setMaxProgressSize(int size)
{
    announcedMaximum = size;
    progressBar->setValue(0);
    // With minimum and maximum both 0, a QProgressBar turns into a busy indicator, so an announced
    // 0 becomes 1. announcedMaximum keeps the raw number.
    progressBar->setMaximum(qMax(size, 1));
    statusLabel->setText(tr2("Uploading", "正在上传..."));
    closeBtn->setEnabled(false);
}

// With a maximum of 10, steps 0 to 9 move the bar and 10 is ignored. The bar therefore can't look
// finished before uploadFinished() fills it.
void TBUploadDialog::updateUploadProgress(int progress)
{
    // The last step is the deck's confirmation, shown by uploadFinished.
    if (progress < progressBar->maximum())
        progressBar->setValue(progress);
}

void TBUploadDialog::uploadFinished()
{
    progressBar->setValue(progressBar->maximum());
    statusLabel->setText(tr2("UploadSuccessful", "上传成功"));
    closeBtn->setEnabled(true);
    closeBtn->show();
    // The signal goes out from the event loop, after the device's own signal has returned, so a
    // receiver may close the dialog without doing so in the middle of that call. With this as
    // context, nothing is emitted once the dialog is gone.
    QTimer::singleShot(0, this, [this] { emit sigUploadFinihed(); });
}

void TBUploadDialog::uploadError(QString errorString)
{
    statusLabel->setText(tr2("FailedToUpload", "上传失败") + errorString);
    closeBtn->setEnabled(true);
    closeBtn->show();
}

void TBUploadDialog::exceededLogoSizeLimit()
{
    statusLabel->setText(tr2("FileSizeExceededLimitSize", "文件大小已超过限制大小！"));
    closeBtn->setEnabled(true);
}

void TBUploadDialog::closeEvent(QCloseEvent* event)
{
    if (!quitting && currentDevice) {
        // Before a maximum is announced there is nothing to cancel, although the bar already
        // stands below its maximum; hence the first condition. At 4 of 10 the upload is cancelled,
        // at 10 of 10 it is left alone.
        if (announcedMaximum > 0 && progressBar->value() != progressBar->maximum()) {
            currentDevice->cancelUpload();
            if (Utilities::isSupportDisplayLogoAfterUpload(currentDevice->getCurrentDeviceUUID()))
                currentDevice->updateUploadLogoState(false, true);
        }
        // Disconnecting comes after the cancel calls, so signals the device emits directly during
        // them still reach the dialog.
        disconnectDevice();
        currentDevice = nullptr;
        announcedMaximum = 0;
    }
    QDialog::closeEvent(event);
}
