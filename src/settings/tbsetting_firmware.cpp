// The firmware row of the device page and the firmware update: the check
// against the edition's firmware document, the download into the update
// folder, and FlashUpdater, started on a thread of its own while the window
// waits in a local event loop.
//
// Nothing unsafe reaches the deck: the document and the file come only over
// https (or http from this computer), every redirect checked; the file name
// stays inside the update folder; a published digest must match. A check that
// could not be made is never "the latest version", and no failure is shown as
// a finished update: the user is told to reseat the deck only after
// FlashUpdater has ended by itself.
#include "settings/tbsetting.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "download/downloader.h"
#include "languageutilities.h"
#include "settings/tbfirmwareflasher.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {

// A click enters through updateFirmware, which passes a temporary Downloader to runFirmwareUpdate;
// that method picks and checks the file, and flashFirmware hands it to the external program. The
// decision to update rests on state left by updateFirmwareVersionDisplay: storedFirmwareVersion
// and the text of the version label, so the display has to run before the check can judge a deck.
// firmwareUpdating covers one run from start to end, while runningFlasher outlives a run and
// blocks the next one as long as its process works. Each failure ends the run with a message box.
const char* const LogPrefix = "TBSetting::updateFirmware";
// Shown untranslated, as the boot loader names itself.
const QString UpdateModeText = QStringLiteral("Update mode");
// The version of a deck that could not tell its own: always updated.
const QString UnknownVersion = QStringLiteral("1.0.0.0");

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void showTips(const char* key, const char* defaultText)
{
    CustomMessageBox::showInformation(LanguageUtilities::instance(), nullptr, translated("Tips", "提示"),
                                      translated(key, defaultText), QMessageBox::Ok, QMessageBox::NoButton);
}

void showError(const char* key, const char* defaultText)
{
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                translated(key, defaultText), QMessageBox::Ok, QMessageBox::NoButton);
}

// The log gets the URL and the exact reason, while the user sees one general message whichever
// check failed.
void showRefused(const QString& url, const QString& why)
{
    qCritical().noquote() << LogPrefix << "firmware refused:" << url << why;
    showError("FirmwareFileRefused", "固件文件未通过安全检查，未写入设备。");
}

// A deck that gives no version yields an empty string or "0"; both count as unknown, so callers go
// on to the next source.
bool noVersion(const QString& version)
{
    return version.isEmpty() || version == QLatin1String("0");
}

// Text that is no decimal number counts as 0, as does an empty part: "00" and "x" both give 0,
// "12" gives 12.
int versionPart(const QString& part)
{
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    return ok ? value : 0;
}

// Only the third and fourth parts count; a three-part version of a model that
// writes them so compares as [1, 2, "00", 3].
bool isNewerFirmware(const QString& server, const QString& deck, bool threePartModel)
{
    QStringList serverParts = server.split(QLatin1Char('.'));
    QStringList deckParts = deck.split(QLatin1Char('.'));
    // Both sides need the same shape before parts are compared by position. Server "1.2.3" and
    // deck "1.2.2" become [1, 2, 00, 3] and [1, 2, 00, 2]: the third parts tie at 0 and 3 > 2
    // makes the server newer.
    if (threePartModel && deckParts.size() == 3) {
        deckParts.insert(2, QStringLiteral("00"));
        if (serverParts.size() == 3)
            serverParts.insert(2, QStringLiteral("00"));
    }
    // A version still short of four parts cannot be compared and counts as not newer, which also
    // covers an empty server version.
    if (serverParts.size() <= 3 || deckParts.size() <= 3)
        return false;
    const int serverThird = versionPart(serverParts.at(2));
    const int deckThird = versionPart(deckParts.at(2));
    return serverThird > deckThird
           || (serverThird == deckThird && versionPart(serverParts.at(3)) > versionPart(deckParts.at(3)));
}

// The file name the URL gives, taken from the encoded path so that an encoded
// "/" cannot hide a way out of the update folder; "" when there is none.
QString firmwareFileName(const QUrl& url)
{
    const QString encoded = url.path(QUrl::FullyEncoded);
    // Cutting comes before decoding: "/fw/..%2Fa.bin" leaves "..%2Fa.bin", which decodes to
    // "../a.bin", and the caller's safeChild then judges the name with its slash visible. Without
    // any slash lastIndexOf gives -1, so the whole path is taken.
    const QString last = encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1);
    return QUrl::fromPercentEncoding(last.toUtf8());
}

// Gives the digest as lower-case hex, or an empty array when the file cannot be opened or read.
// The empty result cannot equal a published digest, so a read failure ends in refusal. The file is
// fed in as a stream instead of being loaded whole.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// The size must equal the announced length exactly, so a download cut short fails. An announced
// length of 0 fails too, since an empty file is not accepted.
bool usableFile(const QString& path, qulonglong length)
{
    QFile file(path);
    return file.exists() && file.open(QIODevice::ReadOnly) && file.size() > 0 && qulonglong(file.size()) == length;
}

} // namespace

// Fits the firmware row to the current model and the state of the deck, and keeps the version that
// the later check compares. A model without a firmware version leaves early with the row hidden
// and storedFirmwareVersion untouched.
void TBSetting::updateFirmwareVersionDisplay(QString version)
{
    const TBModelInfo& model = TBModelCatalogue::row(Utilities::getCurrentDevice());
    if (!model.firmwareVersion) {
        firmwareVersionCaption->hide();
        firmwareVersionText->hide();
        updateFirmwareButton->hide();
        tutorialButton->hide();
        return;
    }
    storedFirmwareVersion = version;
    firmwareVersionCaption->show();
    firmwareVersionText->show();
    tutorialButton->hide();
    firmwareVersionText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // One id other than zero is enough to mark a model with its own loader; both zero means the
    // common firmware loader applies.
    const bool ownLoader = model.bootLoaderVendorId != 0 || model.bootLoaderProductId != 0;
    if (!currentDevice) {
        firmwareVersionText->setText(translated("DeviceNotFound", "未找到设备"));
        updateFirmwareButton->hide();
    } else if (ownLoader) {
        // The deck with a boot loader of its own shows its firmware version and
        // is updated by other means.
        updateFirmwareButton->hide();
        if (currentDevice->isHidDeviceOpen()) {
            if (noVersion(storedFirmwareVersion))
                storedFirmwareVersion = currentDevice->getFirmwareVersion();
            // Second fallback: the passed version was unknown and the deck's own answer was too.
            // The placeholder set here is shown like a real version.
            if (noVersion(storedFirmwareVersion))
                storedFirmwareVersion = UnknownVersion;
            firmwareVersionText->setText(storedFirmwareVersion);
        } else if (TBDevice::findDevice(model.bootLoaderVendorId, model.bootLoaderProductId)) {
            firmwareVersionText->setText(model.bootLoaderVersionText);
        }
    } else {
        updateFirmwareButton->show();
        if (currentDevice->isHidDeviceOpen()) {
            if (noVersion(storedFirmwareVersion))
                storedFirmwareVersion = currentDevice->getHardwareFirmwareVersion();
            // Storing the placeholder matters beyond the display: runFirmwareUpdate compares
            // against it and then skips the version test.
            if (noVersion(storedFirmwareVersion))
                storedFirmwareVersion = UnknownVersion;
            // The prefix goes into the label alone. storedFirmwareVersion stays bare so that it
            // can be split at its dots for the comparison.
            firmwareVersionText->setText(TBCoreConfiguration::getVersionPrefix() + storedFirmwareVersion);
        } else if (TBDevice::findDevice(TBModelInfo::FirmwareLoaderVendorId, TBModelInfo::FirmwareLoaderProductId)) {
            // This text doubles as a state: runFirmwareUpdate reads the label back to learn that
            // the deck waits in its loader, so any change of wording must go through the constant.
            firmwareVersionText->setText(UpdateModeText);
        } else {
            firmwareVersionText->setText(translated("DeviceNotFound", "未找到设备"));
        }
    }
    firmwareVersionText->adjustSize();
}

// Flag and button are restored after runFirmwareUpdate returns, so its many early returns need no
// clean-up of their own. The flag is needed besides the disabled button because flashFirmware runs
// a local event loop, during which other events, and so another call, can arrive.
void TBSetting::updateFirmware()
{
    qInfo().noquote() << LogPrefix << QStringLiteral("点击更新固件按键");
    if (firmwareUpdating)
        return;
    qInfo().noquote() << QStringLiteral("开始更新固件");
    updateFirmwareButton->setEnabled(false);
    firmwareUpdating = true;
    auto* downloader = new Downloader;
    runFirmwareUpdate(*downloader);
    downloader->deleteLater();
    firmwareUpdating = false;
    updateFirmwareButton->setEnabled(true);
}

// True means a process from an earlier wait is still at work and the user has been told. The step
// text goes into the log alone.
bool TBSetting::flasherStillRunning(const char* step)
{
    if (!runningFlasher || runningFlasher->state() == QProcess::NotRunning)
        return false;
    qCritical().noquote() << LogPrefix << step << "FlashUpdater is still running; nothing started";
    showError("FirmwareUpdaterStillRunning", "固件升级程序仍在运行，请等待其结束后再重新插拔设备。");
    return true;
}

// Works as a chain of gates: no flasher running, network, document, version, address, file name,
// download, digest. Each gate that fails reports and returns, so flashFirmware is reached with a
// complete file inside the update folder.
void TBSetting::runFirmwareUpdate(Downloader& downloader)
{
    // A firmware write still under way: a second one must not start beside it.
    if (flasherStillRunning("before the check:"))
        return;
    if (!downloader.checkIsNetworkOnline()) {
        showError("NoNetwork", "无法连接到网络！");
        return;
    }

    const QString documentUrl = TBCoreConfiguration::getFirmwareInformationUrl();
    const QByteArray body = downloader.downloadAppInformation(documentUrl, true);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An empty body is tested apart from the parse error so that the log can tell a failed
    // download from a malformed document.
    if (body.isEmpty() || parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical().noquote() << LogPrefix << "no firmware information from" << documentUrl
                              << (body.isEmpty() ? QStringLiteral("(nothing received)") : parseError.errorString());
        showError("FirmwareInformationUnavailable", "无法获取固件信息。");
        return;
    }

    const QString modelId = Utilities::getCurrentDevice();
    const TBModelInfo& model = TBModelCatalogue::row(modelId);
    // A missing level turns into an empty object instead of an error, so an unlisted model arrives
    // here as an empty entry.
    const QJsonObject entry =
        document.object().value(QStringLiteral("CurrentVersion")).toObject().value(modelId).toObject();
    // A deck in its loader, or one with the placeholder version, has nothing to compare, so the
    // version test is skipped. If its entry is empty as well, the run stops at the missing address
    // below and not with "latest version".
    const bool forced = firmwareVersionText->text() == UpdateModeText || storedFirmwareVersion == UnknownVersion;
    if (!forced
        && (entry.isEmpty()
            || !isNewerFirmware(entry.value(QStringLiteral("Version")).toString(), storedFirmwareVersion,
                                model.threePartFirmwareVersion))) {
        showTips("FirmwareIsLatestVersion", "当前固件已是最新版本！");
        return;
    }

    const QString address = entry.value(QStringLiteral("downloadURL")).toString();
    if (address.isEmpty()) {
        qCritical().noquote() << LogPrefix << "the firmware document names no file for" << modelId;
        showError("FirmwareFileDotNoExists", "固件文件不存在");
        return;
    }
    const QUrl url(address);
    QString why;
    if (!Downloader::isAllowedAddress(url, &why)) {
        showRefused(address, why);
        return;
    }
    const QString updateFolder = QDir::fromNativeSeparators(Utilities::getUpdatePath());
    QDir().mkpath(updateFolder);
    const QString name = firmwareFileName(url);
    // The name comes from outside, so the joined path is used only if safeChild returns one; an
    // empty result means refusal.
    const QString firmwareFile = Utilities::safeChild(updateFolder, name);
    if (firmwareFile.isEmpty()) {
        showRefused(address, QStringLiteral("the file name \"%1\" does not stay in the update folder").arg(name));
        return;
    }
    const QFileInfo nameInfo(name);
    // completeBaseName keeps inner dots: "deck_1.2.bin" gives "deck_1.2_Copy.bin".
    const QString safetyCopy = QDir::toNativeSeparators(updateFolder + QLatin1Char('/') + nameInfo.completeBaseName()
                                                        + QStringLiteral("_Copy.") + nameInfo.suffix());

    // Moves the loose files of the folder into its backup subfolder before the download. A file of
    // the same name that could not be moved is still in place, and the next step copies it aside.
    backupFirmwareFiles(QDir(updateFolder));
    if (QFile::exists(firmwareFile) && QFile::copy(firmwareFile, safetyCopy)) {
        qInfo().noquote() << LogPrefix << QStringLiteral("备份固件文件：") + safetyCopy;
        QFile::remove(firmwareFile);
    }

    const qulonglong length = downloader.readyToDownload(address, firmwareFile, 1, true);
    // Refusal is handled before the file is looked at, so a refused address cannot fall through to
    // the safety copy below.
    if (downloader.lastOutcome() == Downloader::Outcome::Refused) {
        showRefused(address, QStringLiteral("the download was refused"));
        return;
    }
    bool good = usableFile(firmwareFile, length);
    if (good) {
        QFile::remove(safetyCopy);
    } else if (firmwareVersionText->text() == UpdateModeText && usableFile(safetyCopy, length)) {
        // A deck waiting in its boot loader still gets the earlier file.
        QFile::remove(firmwareFile);
        good = QFile::rename(safetyCopy, firmwareFile);
    }
    if (!good) {
        qCritical().noquote() << LogPrefix << "no complete firmware file from" << address << "announced" << length;
        showError("FirmwareFileDotNoExists", "固件文件不存在");
        return;
    }

    // Trimmed and lowered to match the lower-case hex of sha256Of. The test comes after the choice
    // of file, so a restored safety copy has to match a published digest as well.
    const QString digest = entry.value(QStringLiteral("sha256")).toString().trimmed().toLower();
    if (!digest.isEmpty()) {
        const QByteArray actual = sha256Of(firmwareFile);
        if (actual != digest.toLatin1()) {
            QFile::remove(firmwareFile);
            showRefused(address, QStringLiteral("sha256 %1, published %2").arg(QString::fromLatin1(actual), digest));
            return;
        }
    }

    QString flashFile = firmwareFile;
    const QFileInfo downloaded(firmwareFile);
    // A "bin" file is handed on under the ending "ud": "deck_1.2.bin" becomes "deck_1.2.ud". The
    // comparison is case-sensitive, so other endings, "BIN" included, keep their name. An old
    // target is removed first, or the rename would fail.
    if (downloaded.suffix() == QLatin1String("bin")) {
        flashFile = downloaded.absolutePath() + QLatin1Char('/') + downloaded.completeBaseName()
                    + QStringLiteral(".ud");
        QFile::remove(flashFile);
        if (!QFile::rename(firmwareFile, flashFile)) {
            qCritical().noquote() << LogPrefix << "cannot rename" << firmwareFile << "to" << flashFile;
            showError("FirmwareFileDotNoExists", "固件文件不存在");
            return;
        }
    }
    flashFirmware(flashFile);
}

// Chooses the USB ids, runs FlashUpdater and reports how it ended. The window keeps handling
// events while it waits, and a process that outlasts the wait is handed over to runningFlasher.
void TBSetting::flashFirmware(const QString& firmwareFile)
{
    // The ids are decided here, right before the start: the deck may have gone
    // (or turned into its boot loader) during the download.
    const QPointer<TBDevice> deck = currentDevice;
    int vendorId = 0;
    int productId = 0;
    // With no open deck the common loader's ids are used, provided such a loader is attached; an
    // open deck is addressed by the ids of its model row.
    if (!deck || !deck->isHidDeviceOpen()) {
        if (!TBDevice::findDevice(TBModelInfo::FirmwareLoaderVendorId, TBModelInfo::FirmwareLoaderProductId)) {
            qCritical().noquote() << LogPrefix << "no deck and no boot loader attached; nothing flashed";
            showError("MakeSureDeviceConnedted", "请确保已连接设备！");
            return;
        }
        vendorId = TBModelInfo::FirmwareLoaderVendorId;
        productId = TBModelInfo::FirmwareLoaderProductId;
    } else {
        const TBModelInfo& model = TBModelCatalogue::row(Utilities::getCurrentDevice());
        if (!model.hasUsbId()) {
            qCritical().noquote() << LogPrefix << Utilities::getCurrentDevice() << "has no ids to flash it by";
            showError("FirmwareUpdateNotSupported", "此设备不支持固件更新。");
            return;
        }
        vendorId = model.vendorId;
        productId = model.productId;
    }
    const QString programFolder = Utilities::getProgramPath();
    const QString program = QDir::toNativeSeparators(programFolder + QStringLiteral("/FlashUpdater"));
    const QString icon =
        QDir::toNativeSeparators(programFolder + QLatin1Char('/') + TBCoreConfiguration::getSoftwareIcon());
    const QString logsFolder = QDir::fromNativeSeparators(Utilities::getLogsPath());
    QDir().mkpath(logsFolder);
    const QString outputFile = logsFolder + QStringLiteral("/FlashUpdater.log");

    TBFirmwareFlasher flasher(program,
                              {QString::number(vendorId), QString::number(productId), firmwareFile, icon},
                              outputFile, TBFirmwareFlasher::waitMilliseconds());
    QEventLoop loop;
    // Queued, so that a finish between the test below and exec() is still delivered inside the
    // loop; a direct quit() before exec() would be lost and the wait would not end.
    connect(&flasher, &TBFirmwareFlasher::sigFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    flasher.start();
    if (!flasher.isFinished())
        loop.exec();
    if (!flasher.isFinished()) {
        // The loop was ended from outside (the program quits): stop waiting,
        // leave FlashUpdater to finish its write.
        qCritical().noquote() << LogPrefix << "the wait for FlashUpdater ended early; it is left running";
        flasher.abandon();
    }
    // The thread is joined before the outcome is read and before the local flasher goes out of
    // scope.
    flasher.waitForThread();

    switch (flasher.outcome()) {
    case TBFirmwareFlasher::Outcome::Ended:
        showTips("ReinsertDevice", "固件升级完成后如设备未正常连接，请重新插拔设备");
        break;
    case TBFirmwareFlasher::Outcome::NotStarted:
    case TBFirmwareFlasher::Outcome::Crashed:
        qCritical().noquote() << LogPrefix << "FlashUpdater failed:" << program;
        showError("FirmwareUpdaterFailed", "固件升级程序运行失败，固件未更新。");
        break;
    case TBFirmwareFlasher::Outcome::StillRunning: {
        // The process must outlive this function, so it is taken out of the local flasher, and
        // finish deletes it once it has ended.
        QProcess* process = flasher.takeRunningProcess();
        runningFlasher = process;
        // Captures the pointer and the path by value, because it usually runs after this function
        // has returned.
        auto finish = [process, outputFile] {
            TBFirmwareFlasher::logOutput(outputFile);
            qInfo().noquote() << LogPrefix << "FlashUpdater ended after the wait, exit code" << process->exitCode();
            process->deleteLater();
        };
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process, finish);
        // It may have ended between the hand-over and the connection.
        if (process->state() == QProcess::NotRunning) {
            finish();
            break;
        }
        // Called for its log line and message; the result is not needed here.
        flasherStillRunning("after the wait:");
        break;
    }
    }
}

void TBSetting::backupFirmwareFiles(QDir folder)
{
    const QString backupFolder = folder.absolutePath() + QStringLiteral("/backup");
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // Subfolders are skipped, which keeps the backup folder from being moved into itself. A
        // failed move is logged by CutFileToDirectory and the loop goes on with the next file.
        if (entry.isFile())
            CutFileToDirectory(entry.absoluteFilePath(), backupFolder);
    }
}

// Moves one file into a folder, creating the folder with its parents if needed. A file of the same
// name there is removed first, since QFile::rename does not overwrite; the folder thus holds one
// file per name, the latest moved.
bool TBSetting::CutFileToDirectory(const QString& filePath, const QString& dirPath)
{
    QDir dir(dirPath);
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        qCritical().noquote() << "Failed to create directory:" << dirPath;
        return false;
    }
    const QString target = dir.filePath(QFileInfo(filePath).fileName());
    if (QFile::exists(target) && !QFile::remove(target)) {
        qCritical().noquote() << "Failed to remove existing file:" << target;
        return false;
    }
    if (!QFile::rename(filePath, target)) {
        qCritical().noquote() << "Failed to copy file to:" << target;
        return false;
    }
    return true;
}
