/*
 * Downloads a vMix template archive, unpacks it below the update folder and copies the result into
 * the folder the user names. Control runs from downloadvMixPlugin through downloadCompleted to the
 * ZipManager's signals; only then do isDownloaded and isUnPackaged let startInstallvMixPlugin
 * copy. Typing, both dialogs and a drop all meet in installPathEdit, which is read when it is
 * needed. clearCache is the common way back to the starting state and also cancels a running
 * download. Events can arrive while the download call is still on the stack, so inDownloadCall,
 * downloadCancelled and deleteWhenIdle keep the object alive and late results out.
 */
#include "streaming/vmixplugininstaller.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "download/downloader.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "utilities.h"
#include "utilitieswindows.h"
#include "zipmanager.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

#include <limits>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// These three texts are both the labels' first content and what clearCache puts back, so a reset
// window reads like a new one.
QString notDownloadedText() { return translated("NotDownload", "未下载"); }
QString notFilledText() { return translated("NotFilled", "未填写"); }
QString notStartedText() { return translated("InstallationNotStarted", "未开始安装"); }

// The settings' address wins over the edition's; neither is set by default.
QString archiveAddress()
{
    // Both addresses are trimmed, so one made of blanks counts as not set.
    const QString ours = Utilities::getVMixTemplateUrl().trimmed();
    return ours.isEmpty() ? TBCoreConfiguration::getVMixTemplateUrl().trimmed() : ours;
}

// The program a desktop entry starts: the first word of its command, looked
// up on PATH when it names no folder.
QString desktopEntryProgram(const QString& path)
{
    // splitCommand honours double quotes: "/opt/my app/run" %f gives /opt/my app/run as the first
    // word, which is returned as it is because it has a slash. A command such as demo %U gives
    // demo, which is looked up. An empty result means no program was found.
    const QStringList words = QProcess::splitCommand(UtilitiesWindows::readDesktopEntry(path).exec);
    if (words.isEmpty())
        return QString();
    const QString program = words.first();
    if (program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

// The folder a chosen or dropped file stands for: a desktop entry's program's
// folder, an executable's or link's target's folder, else the file's own.
QString programFolder(const QString& path)
{
    QString file = path;
    if (path.endsWith(QLatin1String(".desktop")) && QFileInfo(path).isFile()) {
        file = desktopEntryProgram(path);
        if (file.isEmpty())
            return QString();
    }
    const QString target = TBActionCanvasLabel::applicationEntryFromPath(file).targetPath;
    // canonicalPath resolves symbolic links and is empty when the target does not exist; then the
    // folder of the file itself is used, without resolving links.
    const QString folder = QFileInfo(target).canonicalPath();
    return QDir::toNativeSeparators(folder.isEmpty() ? QFileInfo(file).absolutePath() : folder);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedSize(96, 32);
    return label;
}

QLabel* valueLabel(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFixedHeight(32);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return label;
}

QPushButton* iconButton(const QString& objectName, const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(32, 32);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    return button;
}

// Lines up one to four widgets and skips the null ones. The layout is returned without a parent,
// so the caller must add it to another layout, which then owns it.
QHBoxLayout* row(QWidget* first, QWidget* second = nullptr, QWidget* third = nullptr, QWidget* fourth = nullptr)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : {first, second, third, fourth}) {
        if (widget)
            layout->addWidget(widget);
    }
    return layout;
}

const char* const WindowStyleSheet =
    "QWidget { background-color: rgb(45, 45, 45); }"
    "QProgressBar { background-color: rgb(230, 230, 230);  border: 1px solid rgb(188, 188, 188); }"
    "QProgressBar:chunk { background-color: rgb(6, 176, 37); }"
    "QLineEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }"
    "QPushButton { background-color: rgb(45, 45, 45); color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); "
    "border-radius: 5px; }"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QPushButton:focus { outline: none; }"
    "QLabel { color: rgb(255, 255, 255); }"
    "QRadioButton { color: rgb(255, 255, 255); }";

} // namespace

vMixPluginInstaller::vMixPluginInstaller(QWidget* parent)
    : QWidget(parent), downloader(new Downloader(this)), zipManager(new ZipManager(this))
{
    setObjectName(QStringLiteral("vMixPluginInstaller"));
    setAttribute(Qt::WA_ShowModal);
    setWindowFlags(Qt::WindowCloseButtonHint);
    setWindowTitle(translated("vMixPluginInstaller", "vMix Plugin Installer"));
    setFixedSize(800, 600);
    setAcceptDrops(true);
    setStyleSheet(QString::fromLatin1(WindowStyleSheet));
    // The widgets must exist before the connections below, and before any call of clearCache,
    // which writes to them without checking for null.
    buildWindow();

    connect(downloadButton, &QPushButton::clicked, this, &vMixPluginInstaller::downloadvMixPlugin);
    connect(installPathEdit, &QLineEdit::textChanged, this, &vMixPluginInstaller::installationPathChanged);
    connect(selectDirButton, &QPushButton::clicked, this, &vMixPluginInstaller::getInstallPath);
    connect(selectFileButton, &QPushButton::clicked, this, &vMixPluginInstaller::getInstallPathFromFile);
    connect(installButton, &QPushButton::clicked, this, &vMixPluginInstaller::startInstallvMixPlugin);
    connect(downloader, &Downloader::sigGetContentLength, this, &vMixPluginInstaller::updateTotalLength);
    connect(downloader, &Downloader::sigUpdateDownloadProgress, this, &vMixPluginInstaller::updateDownloadProgress);
    connect(downloader, &Downloader::sigDownloadCompleted, this, &vMixPluginInstaller::downloadCompleted);
    // The reason is logged here because downloadError takes the code alone.
    connect(downloader, &Downloader::sigDownloadError, this,
            [this](QNetworkReply::NetworkError error, const QString& why) {
                qWarning().noquote() << "vMix template download:" << why;
                downloadError(error);
            });
}

vMixPluginInstaller::~vMixPluginInstaller()
{
    // The child widgets and the downloader are still alive in this body, as QWidget deletes its
    // children later, so the full reset can run: it cancels a download and empties the unpack
    // folder.
    clearCache();
}

void vMixPluginInstaller::buildWindow()
{
    titleLabel = new QLabel(translated("InstallOrUpdatevMixPlugin", "安装/更新 vMix 插件"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFixedHeight(32);
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(75);
    titleFont.setUnderline(true);
    titleFont.setPointSize(16);
    titleLabel->setFont(titleFont);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedHeight(32);
    progressBar->setAlignment(Qt::AlignCenter);
    // Until updateTotalLength reports a size, the maximum is QProgressBar's default of 100.
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    downloadButton = iconButton(QStringLiteral("downloadButton"),
                                QStringLiteral(":/images/PluginInstaller/download_icon.png"),
                                translated("DownloadPlugin", "下载插件"), this);

    installPathEdit = new QLineEdit(this);
    installPathEdit->setObjectName(QStringLiteral("installPathEdit"));
    installPathEdit->setFixedHeight(32);
    installPathEdit->setToolTip(QStringLiteral("请输入 vMix 程序的安装目录"));
    selectDirButton = iconButton(QStringLiteral("selectDirButton"),
                                 QStringLiteral(":/images/PluginInstaller/folder_open_icon.png"),
                                 translated("SelectInstallDirToolTips", "直接选择安装目录"), this);
    selectFileButton = iconButton(QStringLiteral("selectFileButton"),
                                  QStringLiteral(":/images/PluginInstaller/file_open_icon.png"),
                                  translated("GetInstallDirByExe", "通过文件获取安装目录"), this);

    tipsBrowser = new QTextBrowser(this);
    tipsBrowser->setObjectName(QStringLiteral("tipsBrowser"));
    tipsBrowser->setReadOnly(true);
    tipsBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    tipsBrowser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFile scrollBarStyle(QStringLiteral(":/qss/QScrollBar.qss"));
    // When the resource cannot be opened, scrollBarStyleSheet keeps its earlier value and the
    // window still works.
    if (scrollBarStyle.open(QIODevice::ReadOnly))
        scrollBarStyleSheet = QString::fromUtf8(scrollBarStyle.readAll());
    tipsBrowser->verticalScrollBar()->setStyleSheet(scrollBarStyleSheet);
    tipsBrowser->setStyleSheet(QStringLiteral(
        "QTextBrowser { font-size: 12px; color: rgb(255, 0, 0); border: 1px solid rgb(122, 122, 122); }"));
    tipsBrowser->setHtml(QStringLiteral("<table>  <tr>      <td>%1</td>  </tr></table>")
                             .arg(translated(
                                 "vMixPluginInstallTips",
                                 "插件安装：<br />方法一（自动安装）：<br />第一步：点击下载插件按键，等待插件下载完成；<br />"
                                 "第二步：输入安装目录，可以通过下面的方法获取安装目录<br />"
                                 "（1）手动输入安装目录（不推荐）；<br />"
                                 "（2）手动选择安装目录（知道安装目录到情况下，推荐使用该方法）；<br />"
                                 "（3）通过选择vMix应用程序或者快捷方式来获取安装目录（推荐）；<br />"
                                 "（4）通过拖放vMix应用程序或者快捷方式到插件安装界面来获取安装目录（推荐）；<br />"
                                 "（5）通过拖放vMix安装目录到插件安装界面来获取安装目录（知道安装目录到情况下，推荐使用该方法）；<br />"
                                 "第三步：点击安装插件按键，等待插件安装完成；<br />第四步：重启 vMix；<br /><br />"
                                 "方法二（手动安装）：<br />"
                                 "第一步：点击“打开插件下载目录”，复制插件下载目录中的所有文件（Ctrl+A、Ctrl+C）；<br />"
                                 "第二步：点击“打开插件安装目录”，将在插件安装目录中复制的文件粘贴到插件安装目录中（Ctrl+V）；<br />"
                                 "第三步：重启 vMix；<br />")));
    // Puts the text cursor at the top so that the instructions show from their first line.
    tipsBrowser->moveCursor(QTextCursor::Start);

    downloadStateCaption = caption(translated("PluginDownloadState_", "插件下载状态："), this);
    downloadStateLabel = valueLabel(QStringLiteral("downloadStateLabel"), notDownloadedText(), this);
    auto* openDownloadButton =
        new QPushButton(translated("OpenPluginDwonloadDir", "打开插件下载目录"), this);
    openDownloadButton->setObjectName(QStringLiteral("openDownloadDirButton"));
    openDownloadButton->setFixedHeight(32);
    connect(openDownloadButton, &QPushButton::clicked, this, &vMixPluginInstaller::openDownloadFolder);

    installDirCaption = caption(translated("PluginInstallDir_", "插件安装目录："), this);
    installDirLabel = valueLabel(QStringLiteral("installDirLabel"), notFilledText(), this);
    auto* openInstallButton = new QPushButton(translated("OpenPluginInstallDir", "打开插件安装目录"), this);
    openInstallButton->setObjectName(QStringLiteral("openInstallDirButton"));
    openInstallButton->setFixedHeight(32);
    connect(openInstallButton, &QPushButton::clicked, this, &vMixPluginInstaller::openInstallFolder);

    installResultCaption = caption(translated("PluginInstallResult_", "插件安装结果："), this);
    installResultLabel = valueLabel(QStringLiteral("installResultLabel"), notStartedText(), this);

    installButton = new QPushButton(translated("InstallPlugin", "安装插件"), this);
    installButton->setObjectName(QStringLiteral("installButton"));
    installButton->setFixedHeight(32);
    auto* installRow = new QHBoxLayout;
    installRow->addStretch();
    installRow->addWidget(installButton);
    installRow->addStretch();

    // The other rows hold widgets 32 pixels high, so the tips browser takes the height left over
    // in the fixed 600 pixels.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addLayout(row(progressBar, downloadButton));
    layout->addLayout(row(installPathEdit, selectDirButton, selectFileButton));
    layout->addWidget(tipsBrowser);
    layout->addLayout(row(downloadStateCaption, downloadStateLabel, openDownloadButton));
    layout->addLayout(row(installDirCaption, installDirLabel, openInstallButton));
    layout->addLayout(row(installResultCaption, installResultLabel));
    layout->addLayout(installRow);
}

QString vMixPluginInstaller::workFolder()
{
    return QDir::toNativeSeparators(Utilities::getUpdatePath() + QStringLiteral("/vMix"));
}

// Lies inside workFolder, next to the archive: for an update folder U the archive goes into U/vMix
// and its content into U/vMix/unpacked. That is why emptying this folder leaves the archive alone.
QString vMixPluginInstaller::unpackFolder()
{
    return QDir::toNativeSeparators(workFolder() + QStringLiteral("/unpacked"));
}

// Each showing starts from the reset state, even when the window is already open; a running
// download is cancelled and a typed folder is lost.
void vMixPluginInstaller::showInstaller()
{
    clearCache();
    show();
    raise();
    activateWindow();
}

// Use this instead of delete. While downloadvMixPlugin is on the stack, deleting the object would
// leave that method returning into freed memory; so the window is hidden, the download cancelled,
// and finishCall deletes it later. Otherwise the object is gone on return, and the caller must not
// touch it again.
void vMixPluginInstaller::deleteWhenIdle()
{
    if (!inDownloadCall) {
        delete this;
        return;
    }
    deleteAfterDownloadCall = true;
    hide();
    clearCache();
}

// Resets widgets, paths and flags together, so a caller that wants to show a result must write its
// label afterwards. It runs on showing, closing, deletion, a failed download and a finished
// installation.
void vMixPluginInstaller::clearCache()
{
    progressBar->setValue(0);
    dropPath.clear();
    installPath.clear();
    installPathEdit->clear();
    // Must come before the flags are cleared, since the test reads them. inDownloadCall counts as
    // well, because the call can still be unwinding after isDownloading has gone false.
    if (isDownloading || inDownloadCall)
        cancelRunningDownload();
    isDownloading = false;
    isDownloaded = false;
    isUnPackaging = false;
    isUnPackaged = false;
    // Without this, an unpacking that ends after the reset would set isUnPackaged and
    // unPackagePath again.
    stopListeningToUnpacking();
    unPackagePath.clear();
    // Only what the installer unpacked goes; the archive stays for the next time.
    if (QFileInfo::exists(unpackFolder()))
        Utilities::clearDirectory(unpackFolder());
    downloadStateLabel->setText(notDownloadedText());
    installDirLabel->setText(notFilledText());
    installResultLabel->setText(notStartedText());
    isInstalling = false;
}

// A multi-part download stops through cancelDownload; the probe and a single
// stream through the abort signal. A reset between the probe and the
// transfer would miss the transfer, so the length report repeats the cancel.
void vMixPluginInstaller::cancelRunningDownload()
{
    // Set before the downloader is told, so that a completion or error it reports while stopping
    // is already ignored.
    downloadCancelled = true;
    downloader->cancelDownload();
    emit downloader->sigCancelSingleDownload();
}

// Runs the network check and the transfer, each bracketed by inDownloadCall, as the user may close
// the window or its owner may drop it during either. After each one the deletion request is tested
// first, then the cancellation. A cancelled run returns without a message, because clearCache has
// already reset labels and flags.
void vMixPluginInstaller::downloadvMixPlugin()
{
    // A previous call still unwinding counts as running, too.
    if (isDownloading || inDownloadCall)
        return;
    isDownloading = true;
    isDownloaded = false;
    downloadCancelled = false;
    lastDownloadError = QNetworkReply::NoError;
    inDownloadCall = true;
    // Marks the end of a downloader call. True means deletion was asked for meanwhile and is now
    // scheduled, so the caller must return at once.
    const auto finishCall = [this] {
        inDownloadCall = false;
        if (deleteAfterDownloadCall) {
            deleteLater();
            return true;
        }
        return false;
    };

    const bool online = downloader->checkIsNetworkOnline();
    if (finishCall())
        return;
    if (downloadCancelled)
        return;
    if (!online) {
        downloadStateLabel->setText(translated("EnsureNetworkCanWork", "请确保网络能正常使用！"));
        isDownloading = false;
        return;
    }
    vMixPluginUrl = archiveAddress();
    const QUrl url(vMixPluginUrl);
    QString why;
    QString target;
    // The address needs a file name, since that names the archive on disk: one that ends in a
    // slash has none and is refused. In that case isAllowedAddress is not asked, and the reason in
    // the log stays empty. An empty target from safeChild is refused in the same way.
    if (!url.fileName().isEmpty() && Downloader::isAllowedAddress(url, &why)) {
        QDir().mkpath(workFolder());
        target = Utilities::safeChild(workFolder(), url.fileName());
    }
    if (target.isEmpty()) {
        qWarning().noquote() << "vMix template address refused:" << (vMixPluginUrl.isEmpty() ? "none set" : vMixPluginUrl)
                             << why;
        downloadStateLabel->setText(translated("InvalidDownloadAddress", "无效的下载地址"));
        isDownloading = false;
        return;
    }

    progressBar->setValue(0);
    inDownloadCall = true;
    downloader->readyToDownload(vMixPluginUrl, target, 4, true);
    if (finishCall())
        return;
    if (downloadCancelled)
        return;
    // The result is read from the downloader after the call. A completed single stream is passed
    // on by hand; outcomes not listed need nothing more here.
    switch (downloader->lastOutcome()) {
    case Downloader::Outcome::CompletedSingleStream:
        downloadCompleted(target);
        break;
    case Downloader::Outcome::Failed:
    case Downloader::Outcome::Refused:
        // lastDownloadError was reset at the start, so a refusal that reported no network error is
        // shown with code 0.
        showDownloadFailure(lastDownloadError);
        break;
    default:
        break;
    }
}

// The bar counts in int, so the length is clamped: 3000000000 bytes become 2147483647, and a
// negative length becomes 0.
void vMixPluginInstaller::updateTotalLength(qlonglong length)
{
    progressBar->setMaximum(int(qBound<qlonglong>(0, length, std::numeric_limits<int>::max())));
    // The repeated cancel waits for the event loop, so that it comes after this report has been
    // handled. By then the call may have ended or a new download may have cleared the flag, hence
    // the second test.
    if (downloadCancelled)
        QTimer::singleShot(0, this, [this] {
            if (inDownloadCall && downloadCancelled)
                cancelRunningDownload();
        });
}

void vMixPluginInstaller::updateDownloadProgress(int value)
{
    progressBar->setValue(value);
}

// Reached by the downloader's signal or directly from downloadvMixPlugin. A .zip is unpacked at
// once; a file with another ending counts as downloaded but not as unpacked, so
// startInstallvMixPlugin still refuses it.
void vMixPluginInstaller::downloadCompleted(QString fileName)
{
    if (downloadCancelled)
        return;
    downloadStateLabel->setText(translated("DownloadedPlugin", "已下载插件"));
    // A maximum of 0 means that no length is known, and then there is no end to move the bar to.
    if (progressBar->maximum() > 0)
        progressBar->setValue(progressBar->maximum());
    if (!isUnPackaging && fileName.endsWith(QLatin1String(".zip"))) {
        isUnPackaging = true;
        // A template of an earlier download must not mix with this one.
        if (QFileInfo::exists(unpackFolder()))
            Utilities::clearDirectory(unpackFolder());
        // Both connections are made before unPackage starts, so a result reported during that call
        // is heard too. They are kept in members so that stopListeningToUnpacking can cut them
        // after one result or on a reset.
        unpackFinishConnection =
            connect(zipManager, &ZipManager::unPackageFinish, this, &vMixPluginInstaller::unPackageFinished);
        unpackErrorConnection =
            connect(zipManager, &ZipManager::unPackageError, this, &vMixPluginInstaller::unPackageFailed);
        downloadStateLabel->setText(translated("DecompressionPlugin", "插件下载完成，正在解压..."));
        zipManager->unPackage(QFileInfo(fileName).absoluteFilePath(), unpackFolder(), "utf-8", QString(), true);
    }
    isDownloading = false;
    isDownloaded = true;
}

void vMixPluginInstaller::downloadError(QNetworkReply::NetworkError error)
{
    qCritical().noquote() << "vMixPluginInstaller::downloadError"
                          << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    // A part that fails is retried inside the call; only how the call ended counts.
    lastDownloadError = error;
    // During the call the error is merely recorded, and downloadvMixPlugin shows it if the whole
    // call fails. An error that comes in outside the call is shown here, unless the download was
    // cancelled.
    if (!inDownloadCall && !downloadCancelled)
        showDownloadFailure(error);
}

void vMixPluginInstaller::showDownloadFailure(QNetworkReply::NetworkError error)
{
    // The call has ended: nothing is left to cancel.
    isDownloading = false;
    // The reset comes before the message, as it writes its own text into the same label. It also
    // empties the folder field.
    clearCache();
    downloadStateLabel->setText(translated("DownloadError_", "下载插件时出现错误：") + QString::number(int(error)));
}

void vMixPluginInstaller::stopListeningToUnpacking()
{
    disconnect(unpackFinishConnection);
    disconnect(unpackErrorConnection);
}

// Joins the two parts into the path that the installation copies from and openDownloadFolder
// opens. Setting isUnPackaged is what makes installing possible.
void vMixPluginInstaller::unPackageFinished(QString filePath, QString fileName)
{
    unPackagePath = QDir::toNativeSeparators(filePath + QLatin1Char('/') + fileName);
    stopListeningToUnpacking();
    isUnPackaging = false;
    isUnPackaged = true;
    downloadStateLabel->setText(translated("Downloaded", "已下载"));
}

// Removes what was unpacked before the failure and takes back isDownloaded, so the user has to
// download again before installing.
void vMixPluginInstaller::unPackageFailed(QString error)
{
    qWarning().noquote() << "vMix template not unpacked:" << error;
    stopListeningToUnpacking();
    if (QFileInfo::exists(unpackFolder()))
        Utilities::clearDirectory(unpackFolder());
    unPackagePath.clear();
    isUnPackaging = false;
    isUnPackaged = false;
    isDownloaded = false;
    isDownloading = false;
    downloadStateLabel->setText(translated("DecompressionFailed", "插件解压失败：") + error);
}

// Runs for typed text as well as for text set by the dialogs, a drop or clearCache. It changes the
// label alone; installPath is not touched until the field is read.
void vMixPluginInstaller::installationPathChanged(QString path)
{
    installDirLabel->setText(path.isEmpty() ? notFilledText() : path);
}

QString vMixPluginInstaller::getInstallPath()
{
    const QString folder =
        TBStandardDialogs::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return QString();
    // Remembers the parent of the chosen folder. cleanPath drops a trailing slash first: /a/b/
    // becomes /a/b, whose absolutePath is /a, whereas /a/b/ itself would give /a/b.
    Utilities::setOpenFilePath(QFileInfo(QDir::cleanPath(folder)).absolutePath());
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    installPathEdit->setText(shown);
    return shown;
}

QString vMixPluginInstaller::getInstallPathFromFile()
{
    const QString file = TBStandardDialogs::getOpenFileName(nullptr, QString(), QString(), QString());
    if (file.isEmpty())
        return QString();
    Utilities::setOpenFilePath(QFileInfo(file).absolutePath());
    // For a desktop entry whose program cannot be found the folder is empty; the field is then
    // cleared and the label goes back to its unfilled text.
    const QString folder = programFolder(file);
    installPathEdit->setText(folder);
    return folder;
}

void vMixPluginInstaller::startInstallvMixPlugin()
{
    installPath = installPathEdit->text();
    // A relative folder would land wherever the program happens to run.
    if (!isDownloaded || !isUnPackaged || isInstalling || installPath.isEmpty()
        || !QDir::isAbsolutePath(installPath)) {
        installResultLabel->setText(translated("PluginCannotBeInstalled",
                                               "无法安装插件，请确保已下载插件并且已输入插件安装目录。"));
        return;
    }
    isInstalling = true;
    installResultLabel->setText(translated("InstallingPlugin", "正在安装插件..."));
    if (Utilities::copyDirectory(unPackagePath, installPath, true)) {
        // Empties the unpack folder and clears the flags, so installing into a second folder needs
        // a new download. The success text follows because the reset rewrites that label. A failed
        // copy skips the reset, which keeps the unpacked files for another try or a manual copy.
        clearCache();
        installResultLabel->setText(translated("PluginInstallationComplete", "插件安装完成，请重启 vMix"));
    } else {
        qWarning().noquote() << "vMix template not copied into" << installPath;
        installResultLabel->setText(translated("PluginInstallationError", "插件安装出错，请尝试手动安装"));
    }
    isInstalling = false;
}

void vMixPluginInstaller::openDownloadFolder()
{
    // Empty until an unpacking has finished and again after a reset, so the button does nothing at
    // those times.
    if (!unPackagePath.isEmpty())
        Utilities::openFileUrl(unPackagePath);
}

void vMixPluginInstaller::openInstallFolder()
{
    installPath = installPathEdit->text();
    if (!installPath.isEmpty())
        Utilities::openFileUrl(installPath);
}

void vMixPluginInstaller::closeEvent(QCloseEvent* event)
{
    if (isInstalling) {
        const auto answer = CustomMessageBox::showWarning(
            LanguageUtilities::instance(), nullptr, translated("Warning", "警告"),
            translated("CancelPluginInstallTips", "插件还在安装中，当前操作会导致插件安装失败，确定要关闭当前窗口？"),
            QMessageBox::Ok, QMessageBox::NoButton);
        // Every answer but Ok, including closing the message, keeps the window open.
        if (answer != QMessageBox::Ok) {
            event->ignore();
            return;
        }
    }
    // Closing just hides this widget, so the download has to be cancelled and the state reset
    // here, not left to the destructor.
    clearCache();
    event->accept();
}

void vMixPluginInstaller::dragEnterEvent(QDragEnterEvent* event)
{
    QObject* source = event->source();
    auto* sourceWidget = qobject_cast<QWidget*>(source);
    // Drags that start in this window are refused, for example text pulled out of the folder
    // field. Each refusal also clears dropPath, so a path from an earlier drag cannot be used by a
    // later drop.
    if (source == this || (sourceWidget && isAncestorOf(sourceWidget))) {
        dropPath.clear();
        event->ignore();
        return;
    }
    const QString path = Utilities::localFileOfDrag(event->mimeData());
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        dropPath = path;
        event->acceptProposedAction();
        return;
    }
    dropPath.clear();
    event->ignore();
}

// Works on the path stored by dragEnterEvent and does not read the event's data again. A folder is
// taken as it is and a file goes through programFolder; a path that has vanished since is neither,
// so the drop is ignored and the field keeps its text.
void vMixPluginInstaller::dropEvent(QDropEvent* event)
{
    const QFileInfo dropped(dropPath);
    QString folder;
    if (!dropPath.isEmpty() && dropped.isDir())
        folder = QDir::toNativeSeparators(QDir::cleanPath(dropPath));
    else if (!dropPath.isEmpty() && dropped.isFile())
        folder = programFolder(dropPath);
    if (folder.isEmpty()) {
        event->ignore();
        return;
    }
    installPathEdit->setText(folder);
    event->acceptProposedAction();
}
