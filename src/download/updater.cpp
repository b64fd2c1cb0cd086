/*
 * Compares the version published in a JSON document with the running one, offers the newer one
 * with its release notes, downloads its installer and starts it once size and SHA-256 agree.
 * checkForUpdates has to come first: it creates the downloader and fills updateInformation, from
 * which startUpdate takes the download address and startInstaller the expected hash. From there
 * the downloader's signals drive the window: the length sets announcedLength and the bar's range,
 * and completion leads through downloadCompleted to startInstaller. A refused installer brings the
 * offer back, and closing the window cancels the download.
 */
#include "download/updater.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "download/downloader.h"
#include "languageutilities.h"
#include "plugins/qtcefviewwidget.h"
#include "utilities.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonDocument>
#include <QLabel>
#include <QMetaEnum>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

#include <limits>

namespace {

// The default text is decoded as UTF-8 because the callers pass Chinese literals; Latin-1, enough
// for the key, would garble them.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

struct VersionParts
{
    qint64 part[4] = {0, 0, 0, 0};
};

// The first three fields have to fit an int and the fourth a 64-bit integer; a field that is not a
// number or overflows counts as 0. "5.12.x.7" gives 5, 12, 0, 7, and fields after the fourth are
// ignored.
VersionParts versionParts(const QString& version)
{
    VersionParts parts;
    const QStringList fields = version.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < fields.size(); ++i) {
        bool ok = false;
        const qint64 value = i < 3 ? fields.at(i).toInt(&ok) : fields.at(i).toLongLong(&ok);
        parts.part[i] = ok ? value : 0;
    }
    return parts;
}

// A missing or wrongly typed entry gives an empty object, whose fields then read as empty strings;
// the callers therefore test for empty values only.
QJsonObject currentVersion(const QJsonObject& information)
{
    return information.value(QLatin1String("CurrentVersion")).toObject();
}

// The edition's address, or ours from the settings when one is set.
QString informationAddress()
{
    const QString ours = Utilities::getUpdateInformationUrl();
    return ours.isEmpty() ? TBCoreConfiguration::getUpdateInformationUrl() : ours;
}

// The background is the same colour that showUpdateInformation gives the web view, so change both
// together or the notes will stand out from the window.
const char* const WindowStyle =
    "QWidget { background-color: rgb(212, 208, 200); }"
    "QLabel { background-color: rgb(212, 208, 200); }"
    "QPushButton { background-color: rgb(212, 208, 200); border: 1px solid rgb(122, 122, 122); "
    "border-radius: 5px 5px 0px 0px; }"
    "QPushButton:hover { background-color: rgb(225, 225, 225); }";

} // namespace

// Builds the widgets once, with the bar and buttons hidden; the show... methods later choose which
// of them appear for the current step.
Updater::Updater(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_ShowModal);
    setWindowFlags(Qt::WindowCloseButtonHint);
    setWindowTitle(translated("AppUpdates", "应用更新"));
    setMinimumSize(480, 320);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setWordWrap(true);
    messageLabel->setText(translated("HaveNewVersion_", "检测到新版本：V"));
    messageLabel->setAlignment(Qt::AlignCenter);

    // Kept as a member because showUpdateInformation later adds the release notes' view below the
    // message.
    textLayout = new QVBoxLayout;
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(messageLabel);
    textLayout->addSpacing(5);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setMinimum(0);
    progressBar->hide();

    // The fixed size has to be set before setButtonText, which shortens the text to the button's
    // current width.
    auto makeButton = [this](const char* name, int width, const QString& text, void (Updater::*slot)()) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(width, 24);
        button->hide();
        setButtonText(button, text);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    okButton = makeButton("okButton", 40, translated("Ok", "确定"), &Updater::doNotUpdate);
    skipButton = makeButton("skipButton", 160, translated("SkipThisVersion", "忽略此版本"), &Updater::skipThisVersion);
    startButton = makeButton("startButton", 80, translated("StartUpdate", "开始更新"), &Updater::startUpdate);
    laterButton = makeButton("laterButton", 80, translated("NotUpdate", "暂不更新"), &Updater::doNotUpdate);
    cancelButton = makeButton("cancelButton", 40, translated("Cancel", "取消"), &Updater::cancelUpdate);

    // Hidden buttons take no room in the layout, so the two stretches keep whichever buttons are
    // shown centred as a group.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {okButton, skipButton, startButton, laterButton, cancelButton})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(textLayout);
    layout->addSpacing(5);
    layout->addWidget(progressBar);
    layout->addSpacing(5);
    layout->addLayout(buttons);

    setStyleSheet(QString::fromLatin1(WindowStyle));
}

// The downloader was created without a parent, so it has to be released here; deleteLater leaves
// its deletion to the event loop.
Updater::~Updater()
{
    releaseWebView();
    if (downloader)
        downloader->deleteLater();
}

// Shortens the text with an ellipsis to fit the button's width and keeps the full wording in the
// tooltip, since translations differ in length.
void Updater::setButtonText(QPushButton* button, const QString& text)
{
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, button->width()));
    button->setToolTip(text);
}

// The first differing part decides, compared as a number: "5.10" is above "5.9", although it would
// sort lower as text. Versions equal in the compared parts give false, so with parts 2 "5.10.3" is
// not above "5.10.1".
bool Updater::isVersionAbove(const QString& version, const QString& other, int parts)
{
    if (version.isEmpty())
        return false;
    const VersionParts a = versionParts(version);
    const VersionParts b = versionParts(other);
    for (int i = 0; i < parts && i < 4; ++i) {
        if (a.part[i] != b.part[i])
            return a.part[i] > b.part[i];
    }
    return false;
}

// Type 1 compares four parts with the running version and ignores skipped; types other than 1 and
// 2 announce nothing.
bool Updater::isNewVersion(const QString& published, int type, const QString& skipped)
{
    const QString running = QStringLiteral(TB_VERSION);
    if (type == 1)
        return isVersionAbove(published, running, 4);
    if (type != 2)
        return false;
    // At start-up only a new major or minor version is announced.
    bool isNew = isVersionAbove(published, running, 2);
    // In three parts the comparison with the skipped version replaces the one with the running
    // version; in two parts both must hold. With 6.1 running and 6.2.1 skipped, a published 6.2.2
    // is announced in the first case but not in the second.
    if (!skipped.isEmpty()) {
        if (TBCoreConfiguration::isSkippedVersionComparedInThreeParts())
            isNew = isVersionAbove(published, skipped, 3);
        else
            isNew = isNew && isVersionAbove(published, skipped, 2);
    }
    return isNew;
}

// Runs one check from fetch to window. The request is recorded before the busy test, so
// lastCheckSilent, lastCheckType and checkCount also reflect a call that is turned away because a
// check or download is under way.
void Updater::checkForUpdates(bool silent, int type)
{
    qInfo() << "Updater::checkForUpdates";
    checkSilent = silent;
    checkType = type;
    ++checks;
    if (checking || (downloader && downloader->isBusy()))
        return;
    // Each exit below has to clear this flag again; left set, it would turn away later checks for
    // the lifetime of the window.
    checking = true;
    // Created and connected once, then reused by later checks; connecting again at each check
    // would run the slots several times per signal.
    if (!downloader) {
        downloader = new Downloader;
        connect(downloader, &Downloader::sigDownloadCompleted, this, &Updater::downloadCompleted);
        connect(downloader, &Downloader::sigGetContentLength, this, &Updater::updateTotalLength);
        connect(downloader, &Downloader::sigUpdateDownloadProgress, this, &Updater::updateDownloadProgress);
        connect(downloader, &Downloader::sigDownloadError, this, &Updater::downloadError);
    }
    if (!downloader->checkIsNetworkOnline()) {
        if (!silent)
            CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                        translated("NoNetwork", "无法连接到网络！"), QMessageBox::Ok);
        checking = false;
        return;
    }

    updateInformationUrl = informationAddress();
    // The check's own fetches report nothing to the window: only the
    // installer's download shows its errors.
    const QSignalBlocker quiet(downloader);
    // The blocker lasts until this method returns, so it also covers the release notes' fetch
    // below. A reply that is not a JSON object leaves updateInformation empty, and the empty
    // version then ends the check.
    updateInformation = QJsonDocument::fromJson(downloader->downloadAppInformation(updateInformationUrl, true)).object();
    version = currentVersion(updateInformation).value(QLatin1String("Version")).toString();

    // A check that learnt nothing must not claim the version is the latest.
    if (version.isEmpty()) {
        if (!silent)
            CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                        translated("UpdateInformationUnavailable", "无法获取更新信息。"),
                                        QMessageBox::Ok);
        checking = false;
        return;
    }

    // The manual check offers a skipped version again.
    const bool isNew = isNewVersion(version, type, type == 2 ? Utilities::getSkipVersion() : QString());
    if (isNew) {
        const QJsonObject notes = currentVersion(updateInformation).value(QLatin1String("ReleaseNotes")).toObject();
        QString notesUrl =
            notes.value(Utilities::getLanguageCode(TBCoreConfiguration::getSoftwareUUID())).toString();
        // Notes missing in the user's language fall back to the English ones; without those
        // either, the window still opens, with an empty notes view.
        if (notesUrl.isEmpty())
            notesUrl = notes.value(QLatin1String("en")).toString();
        const QString text =
            notesUrl.isEmpty() ? QString() : QString::fromUtf8(downloader->downloadAppInformation(notesUrl, true));
        showUpdateInformation(true, version, text);
    } else if (silent) {
        checking = false;
        return;
    } else {
        messageLabel->setText(translated("AlreadyIsLastVersion", "你当前使用的版本已经是最新版本了！\n%1 %2 是最新版本。")
                                  .arg(TBCoreConfiguration::getSoftwareName(), TBCoreConfiguration::getShownVersion()));
        // showUpdateInformation returns early when nothing is new, before its own release of the
        // view, so notes left from an earlier check have to go here.
        releaseWebView();
        showUpdateInformation(false, QString(), QString());
    }
    raise();
    show();
    checking = false;
}

// Switches the window between two states: only the OK button when there is nothing new, or the
// notes with the skip, start and later buttons. The caller sets the message in the first case and
// shows the window in both.
void Updater::showUpdateInformation(bool isNew, const QString& shownVersion, const QString& releaseNotes)
{
    if (!isNew) {
        okButton->show();
        progressBar->hide();
        for (QPushButton* button : {skipButton, startButton, laterButton, cancelButton})
            button->hide();
        return;
    }
    // The previous view has to go before releaseNotesView is overwritten, or it would stay in the
    // layout beside the new one.
    releaseWebView();
    messageLabel->setText(translated("HaveNewVersion_", "检测到新版本：V") + shownVersion);
    QCefSetting setting;
    setting.setBackgroundColor(QColor(212, 208, 200, 255));
    // The notes come from outside: shown as a document, never as a program.
    setting.setUntrustedContent(true);
    releaseNotesView = new QtCefViewWidget(QString(), &setting, this);
    releaseNotesView->setWindowIcon(QIcon(QDir::toNativeSeparators(
        Utilities::getProgramPath() + QLatin1Char('/') + TBCoreConfiguration::getSoftwareIcon())));
    if (!releaseNotes.isEmpty())
        releaseNotesView->navigateToString(releaseNotes);
    releaseNotesView->setContextMenuPolicy(Qt::NoContextMenu);
    // The stretch of 1 gives the notes the spare height, leaving the message label only what it
    // needs.
    textLayout->addWidget(releaseNotesView, 1);
    releaseNotesView->show();
    showNewVersionButtons();
}

// Also used by downloadCompleted after a refused installer, so it hides the bar and the cancel
// button as well as showing the offer.
void Updater::showNewVersionButtons()
{
    progressBar->hide();
    okButton->hide();
    setButtonText(skipButton, translated("SkipThisVersion", "忽略此版本"));
    setButtonText(startButton, translated("StartUpdate", "开始更新"));
    setButtonText(laterButton, translated("NotUpdate", "暂不更新"));
    skipButton->show();
    startButton->show();
    laterButton->show();
    cancelButton->hide();
}

// Leaves only the OK button and does not touch the message, so the error text set before the call
// stays readable.
void Updater::showDownloadEnded()
{
    progressBar->hide();
    for (QPushButton* button : {skipButton, startButton, laterButton, cancelButton})
        button->hide();
    okButton->show();
}

// The member is cleared before the view is stopped and closed, so a nested call during those steps
// finds nothing and returns instead of deleting the view twice. Disconnecting first keeps the
// view's signals from reaching their receivers during the teardown.
void Updater::releaseWebView()
{
    QtCefViewWidget* view = releaseNotesView.data();
    if (!view)
        return;
    releaseNotesView = nullptr;
    view->disconnect();
    if (view->browserIsLoading())
        view->browserStopLoad();
    view->close();
    delete view;
}

// Switches the window to its download state, then works out the target file and hands it to the
// downloader. It relies on the updateInformation of the last check.
void Updater::startUpdate()
{
    messageLabel->setText(translated("TryToConnectToServer", "尝试连接到服务器..."));
    progressBar->setValue(0);
    progressBar->show();
    for (QPushButton* button : {okButton, skipButton, startButton, laterButton})
        button->hide();
    cancelButton->show();
    if (!downloader)
        return;

    const QJsonObject current = currentVersion(updateInformation);
    // Only the file name comes from fileURL; the data is fetched from downloadURL. A fileURL path
    // ending in "/files/setup.exe" gives "setup.exe".
    const QString name = QUrl(current.value(QLatin1String("fileURL")).toString()).fileName();
    QString target;
    if (!name.isEmpty()) {
        const QString folder = Utilities::getUpdatePath() + QStringLiteral("/DownloaderTool");
        QDir().mkpath(folder);
        // An empty result means the published name was not accepted as a child of the folder; the
        // update then ends with a message before anything is requested.
        target = Utilities::safeChild(folder, name);
        if (target.isEmpty()) {
            messageLabel->setText(QStringLiteral("Download error: ")
                                  + QStringLiteral("The installer's name \"%1\" is not a plain file name").arg(name));
            showDownloadEnded();
            return;
        }
    }
    if (target.isEmpty())
        return;
    // Reset before the download starts, so that startInstaller never compares the new file with
    // the length of an earlier one. Until updateTotalLength reports a length, 0 leaves the size
    // unchecked.
    announcedLength = 0;
    downloader->readyToDownload(current.value(QLatin1String("downloadURL")).toString(), target, 8, true);
    // A download completed in a single stream goes on to the installer from here, and a failed or
    // refused one leaves just the OK button. Other outcomes leave the window in its download
    // state, to be moved on by the downloader's signals.
    switch (downloader->lastOutcome()) {
    case Downloader::Outcome::CompletedSingleStream:
        downloadCompleted(target);
        break;
    case Downloader::Outcome::Failed:
    case Downloader::Outcome::Refused:
        showDownloadEnded();
        break;
    default:
        break;
    }
}

// The stored version is read back by checks of type 2 only, so the manual check can still offer
// it.
void Updater::skipThisVersion()
{
    Utilities::setSkipVersion(version);
    close();
}

void Updater::cancelUpdate()
{
    const auto answer = CustomMessageBox::showCritical(LanguageUtilities::instance(), nullptr,
                                                       translated("CancelDownload", "取消下载"),
                                                       translated("SureCancelDownload", "确定要取消下载？"),
                                                       QMessageBox::Ok | QMessageBox::Cancel);
    // The window may have been closed while the question was open; the answer then no longer
    // matters.
    if (!isVisible() || answer != QMessageBox::Ok)
        return;
    if (downloader)
        downloader->cancelDownload();
    close();
}

void Updater::doNotUpdate()
{
    close();
}

// Reached from the downloader's signal and directly from startUpdate. On success it only emits the
// signal and leaves quitting to the receiver; on failure it returns to the offer.
void Updater::downloadCompleted(QString fileName)
{
    messageLabel->setText(translated("DownloadFinishedAndStartInstall", "新版本下载完成，开始安装..."));
    okButton->hide();
    startButton->hide();
    laterButton->hide();
    cancelButton->show();
    QString why;
    if (startInstaller(fileName, &why)) {
        emit sigStartInstallNewVersion();
        return;
    }
    qCritical().noquote() << "Updater::downloadCompleted" << why << fileName;
    // Removed whatever the reason for the failure, including a failed launch, so a new attempt has
    // to download the installer again.
    QFile::remove(fileName);
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                translated("UpdateInstallerRefused", "下载的安装程序未通过校验，不会启动。"),
                                QMessageBox::Ok);
    messageLabel->setText(translated("HaveNewVersion_", "检测到新版本：V") + version);
    showNewVersionButtons();
}

// Only the file the update information describes is run: its size and
// SHA-256 as published.
bool Updater::startInstaller(const QString& fileName, QString* why)
{
    // Lowered because toHex writes lowercase digits, so a hash published in capitals still
    // matches.
    const QString expected = currentVersion(updateInformation).value(QLatin1String("sha256")).toString().toLower();
    if (expected.isEmpty()) {
        *why = QStringLiteral("no published hash");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    // A length of 0 or less means none was announced; the hash alone decides then.
    if (announcedLength > 0 && file.size() != announcedLength) {
        *why = QStringLiteral("size %1 instead of %2").arg(file.size()).arg(announcedLength);
        return false;
    }
    // Reads from the file's current position, which is its beginning as it has just been opened,
    // so the hash covers the whole content.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || QString::fromLatin1(hash.result().toHex()) != expected) {
        *why = QStringLiteral("the SHA-256 differs from the published one");
        return false;
    }
    file.close();
    // Adds the owner's execute permission to those the file already has; a downloaded file need
    // not have it on systems that require it.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner)) {
        *why = file.errorString();
        return false;
    }
    const QFileInfo info(fileName);
    const QString folder = info.absoluteDir().canonicalPath();
    // Started detached so that the installer outlives this program, which is to quit for it. The
    // resolved absolute path keeps the start independent of the current directory, and the
    // installer's own folder becomes its working directory.
    if (!QProcess::startDetached(info.canonicalFilePath(), {}, folder)) {
        *why = QStringLiteral("文件打开失败：");
        return false;
    }
    return true;
}

// The full length is kept for startInstaller's size check, while the bar takes only an int: a
// length of 3000000000 gives a maximum of 2147483647. A length of 0 or less makes both ends of the
// range 0, which QProgressBar shows as a busy indicator.
void Updater::updateTotalLength(qlonglong length)
{
    announcedLength = length;
    messageLabel->setText(translated("DwonloadingNewVersion", "正在下载新版本，请稍候..."));
    progressBar->setMaximum(int(qBound<qlonglong>(0, length, std::numeric_limits<int>::max())));
}

void Updater::updateDownloadProgress(int value)
{
    progressBar->setValue(value);
}

// Changes only the message, not the buttons; an error without text is shown by its number.
void Updater::downloadError(QNetworkReply::NetworkError error, QString errorString)
{
    qCritical().noquote() << "Updater::downloadError"
                          << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error) << errorString;
    messageLabel->setText(errorString.isEmpty() ? QStringLiteral("Download error: %1").arg(int(error))
                                                : QStringLiteral("Download error: ") + errorString);
}

// The close button, skip, later and a confirmed cancel all pass through here, so none of them
// leaves a download running. The downloader itself is kept for the next check.
void Updater::closeEvent(QCloseEvent* event)
{
    releaseWebView();
    if (downloader)
        downloader->cancelDownload();
    QWidget::closeEvent(event);
}
