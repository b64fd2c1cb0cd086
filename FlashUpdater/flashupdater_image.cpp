// The image-mode front end: the device check, the image choice, the outside
// upgrade program and its progress.

#include "flashupdater.h"

#include "get_data_send_percent_thread.h"
#include "tbflashseams.h"
#include "flashupdaterform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Starts the program detached, in a session and process group of its own,
// with its standard streams on /dev/null: the updater never waits for it and
// never ends it (cutting an upgrade off can break the device). False when it
// could not be started.
bool startDetached(const QString& program, const QStringList& arguments)
{
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> args{path};
    for (const QString& a : arguments)
        args.append(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2)
                ::close(null);
        }
        ::execv(path.constData(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}

void FlashUpdater::Check_Image_Device()
{
    if (!TBFlashDevices::instance()->usbDevicePresent(ImageDeviceVendorId, ImageDeviceProductId))
        return;
    m_animationTimer->stop();
    ui->Title_Label->setText(QStringLiteral("Please Load Image File!"));
    ui->Pause_Continue_Button->setText(QStringLiteral("Start"));
    ui->Pause_Continue_Button->setEnabled(false);
    ui->Cancel_Button->setEnabled(true);
    m_pauseState = 1;
    ui->UpgradeFileLoad_Button->setEnabled(true);
}

void FlashUpdater::onLoadImageFile()
{
    const QString chosen = TBFlashSeams::openFileName(QStringLiteral("Select upgrade image file"),
                                                      QDir::currentPath(), QStringLiteral("*.img"));
    if (!chosen.isEmpty() && chosen.endsWith(QLatin1String("img"), Qt::CaseSensitive)) {
        m_imageFile = chosen;
        ui->UpgradeFilePath_EditLine->setText(chosen);
        ui->Pause_Continue_Button->setEnabled(true);
        return;
    }
    // The earlier choice, if any, stays: it is what the path field shows and what Start uses.
    TBFlashSeams::information(QStringLiteral("failed to Load Image File!"),
                              QStringLiteral("Please Load Correct Image File!"),
                              QMessageBox::Ok | QMessageBox::Cancel);
}

bool FlashUpdater::launchUpgradeProgram()
{
    const QString program = QDir(TBFlashSeams::programFolder()).filePath(QStringLiteral("upgcmd/upgcmd"));
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        TBFlashSeams::information(QStringLiteral("failed to update"), QStringLiteral("Upgrade program not found!"),
                                  QMessageBox::Ok);
        return false;
    }
    // An object left from an earlier run must not count as this run's 100 %.
    QFile::remove(Get_Data_Send_Percent_thread::percentFilePath());
    if (!startDetached(program, {QStringLiteral("-v"), QStringLiteral("-p"), QStringLiteral("image"), m_imageFile})) {
        TBFlashSeams::information(QStringLiteral("failed to update"), QStringLiteral("Upgrade program not found!"),
                                  QMessageBox::Ok);
        return false;
    }
    m_percentReader->start();
    return true;
}

void FlashUpdater::onPercent(int percent)
{
    ui->progressBar->setValue(percent);
    if (ui->progressBar->value() == 100)
        finalBox(QStringLiteral("Updating successfully!"), QStringLiteral("Updating successfully!!!Please click OK!"));
}
