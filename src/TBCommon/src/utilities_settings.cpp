// The settings file. Reads come from one kept copy of its contents, read again
// whenever its stamp tells that something else wrote it (the settings window
// writes some keys directly); each write of ours updates the copy.
#include "utilities.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbfilestamp.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

namespace {

// The breadcrumb's place in the settings file. Reading, carrying over and resetting it all go
// through these two names, so they have to stay the same for all three.
const QString kLoadingStateKey = QStringLiteral("TessaBoardLoadingState/LoadingState");
const QString kLoadingErrorInfoKey = QStringLiteral("TessaBoardLoadingErrorInfo/ErrorInfo");

// The contents of the settings file as last read or written, with the stamp the
// file had then. A stamp read from a file written just now may not show a
// second write within the same tick, so such a copy is read again next time;
// after a write of ours the copy is what we wrote, and every other writer
// (QSettings replaces the file whole) gives the file a new inode.
struct KeptSettings
{
    // Held while the settings file is read or written, not just while the fields change, so no
    // thread sees values and stamp that belong to different contents. It is not recursive.
    QMutex mutex;
    QString path;
    TBFileStamp stamp;
    // False at the start, which makes the first readSetting load the file.
    bool trusted = false;
    // Keyed by the full name, group included, as in "RotationAngle/angle".
    QHash<QString, QVariant> values;
};

KeptSettings& keptSettings()
{
    // Built at the first call, which C++ makes safe between threads.
    static KeptSettings kept;
    return kept;
}

// Takes over everything settings holds; the caller has to hold kept.mutex. settings must stand
// outside any group, because allKeys() lists only what lies below the current one.
void keepLocked(KeptSettings& kept, const QString& path, const QSettings& settings, bool ownWrite)
{
    kept.path = path;
    kept.stamp = TBFileStamp::ofFile(path);
    // A copy from our own write is trusted although its file is fresh. One that was only read is
    // trusted once the stamp is old enough; until then each read loads the file again.
    kept.trusted = ownWrite || !kept.stamp.isRecent();
    // Emptied first, so that keys removed from the file vanish from the copy too.
    kept.values.clear();
    for (const QString& key : settings.allKeys())
        kept.values.insert(key, settings.value(key));
}

// The default applies only when the key is absent: a key stored with an empty value gives that
// empty value. A value may be a number after our own write and a string after a reload, so callers
// convert it instead of relying on its type.
QVariant readSetting(const QString& key, const QVariant& defaultValue = QVariant())
{
    const QString path = Utilities::getSettingsFilePath();
    KeptSettings& kept = keptSettings();
    QMutexLocker lock(&kept.mutex);
    // Loads again for an untrusted copy, another path or a changed stamp. Otherwise a read costs
    // one look at the file's stamp and no parsing.
    if (!kept.trusted || kept.path != path || kept.stamp != TBFileStamp::ofFile(path))
        keepLocked(kept, path, QSettings(path, QSettings::IniFormat), false);
    return kept.values.value(key, defaultValue);
}

// The crash breadcrumb: what the start, or a plugin start, is busy with, written
// twice per profile. The settings file is replaced whole and synced to disk at
// every write, so the breadcrumb has a small file of its own, rewritten without
// a forced sync: a crash of ours does not lose what the system was given, only
// a power loss could. It reaches the settings file with each write of that file
// and once it comes back to rest (state 0, no info), when its own file goes.
// While there, its own file is the newer of the two.
struct Breadcrumb
{
    // State 0 together with empty info means at rest; either one alone does not.
    int state = 0;
    QString info;
};

QString breadcrumbPath()
{
    return QDir::toNativeSeparators(Utilities::getConfigPath() + QStringLiteral("/LoadingBreadcrumb.json"));
}

// Returns false, leaving crumb untouched, when the file is missing or holds no JSON object. The
// spaces that setBreadcrumb may leave behind the record are plain JSON whitespace and do not
// disturb the parser.
bool readBreadcrumbFile(Breadcrumb* crumb)
{
    QFile file(breadcrumbPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    crumb->state = document.object().value(QStringLiteral("state")).toInt();
    crumb->info = document.object().value(QStringLiteral("info")).toString();
    return true;
}

Breadcrumb currentBreadcrumb()
{
    Breadcrumb crumb;
    // The small file goes first because it is the newer; the settings file answers only when there
    // is none to read.
    if (!readBreadcrumbFile(&crumb)) {
        crumb.state = readSetting(kLoadingStateKey, 0).toInt();
        crumb.info = readSetting(kLoadingErrorInfoKey, QString()).toString();
    }
    return crumb;
}

// Runs with the settings mutex held, so it reads the breadcrumb file directly: going through
// currentBreadcrumb could reach readSetting, which would wait for that mutex forever.
void carryBreadcrumb(QSettings& settings)
{
    Breadcrumb crumb;
    if (!readBreadcrumbFile(&crumb))
        return;
    settings.setValue(kLoadingStateKey, crumb.state);
    settings.setValue(kLoadingErrorInfoKey, crumb.info);
}

// Every write of the settings file: the breadcrumb, the change (which may be
// the breadcrumb at rest), a sync, and the kept copy updated.
template <typename Change>
void changeSettings(Change change, const char* what)
{
    // The first start writes the language before the data folders exist.
    QDir().mkpath(Utilities::getConfigPath());
    const QString path = Utilities::getSettingsFilePath();
    KeptSettings& kept = keptSettings();
    // Held until the copy is updated. change runs under it and may touch only the settings it is
    // given; a readSetting or writeSetting inside it would lock the mutex a second time and hang.
    QMutexLocker lock(&kept.mutex);
    QSettings settings(path, QSettings::IniFormat);
    // Comes before the change, so that a change setting the breadcrumb to rest overwrites the
    // values carried over, and not the other way round.
    carryBreadcrumb(settings);
    change(settings);
    // Written out now rather than at destruction, so that the status below is known and the stamp
    // taken by keepLocked is that of the new file.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << "cannot write the settings file" << settings.fileName() << what;
    // Only a write without error counts as our own and makes a fresh file's copy trusted.
    keepLocked(kept, path, settings, settings.status() == QSettings::NoError);
}

void writeSetting(const QString& key, const QVariant& value)
{
    // The text behind qPrintable is a temporary that lasts to the end of this statement, and so
    // through the whole call.
    changeSettings([&](QSettings& settings) { settings.setValue(key, value); }, qPrintable(key));
}

// Given a group's name instead of a key, QSettings removes all keys below it;
// clearResetCurrentData relies on this.
void removeSetting(const QString& key)
{
    changeSettings([&](QSettings& settings) { settings.remove(key); }, qPrintable(key));
}

// Takes one of two ways: at rest the values go to the settings file and the small file is removed;
// anything else is written to the small file alone, and the settings file is left as it is.
void setBreadcrumb(const Breadcrumb& crumb)
{
    const QString path = breadcrumbPath();
    if (crumb.state == 0 && crumb.info.isEmpty()) {
        // Written to the settings file unless it says so already.
        const QVariant info = readSetting(kLoadingErrorInfoKey);
        // Compared as text, since the stored 0 may come back as a number or a string. A key that
        // is absent also counts as not yet at rest, so the first time both are written; after
        // that, coming to rest again need not rewrite the settings file.
        if (readSetting(kLoadingStateKey).toString() != QLatin1String("0") || !info.isValid()
            || !info.toString().isEmpty())
            changeSettings([](QSettings& settings) {
                settings.setValue(kLoadingStateKey, 0);
                settings.setValue(kLoadingErrorInfoKey, QString());
            }, "loading state");
        // Removed last: if the program ends between the two steps, the old record is still found
        // and counts. Removed first, it would leave whatever older state the settings file holds.
        QFile::remove(path);
        return;
    }
    // Rewritten in place by one write, never truncated: spaces cover what is
    // left of a longer record, so a crash leaves one whole record, and no new
    // file is made per write.
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate. Unbuffered hands the
    // bytes to the system in the write call itself, not at a later flush.
    const auto open = [&] { return file.open(QIODevice::ReadWrite | QIODevice::Unbuffered); };
    // The folder is made only after a first attempt to open has failed, so the usual write does
    // not pay for it.
    if (!open() && !(QDir().mkpath(Utilities::getConfigPath()) && open())) {
        qWarning() << "cannot write the loading state" << path;
        return;
    }
    QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("state"), crumb.state},
                                                 {QStringLiteral("info"), crumb.info}})
                           .toJson(QJsonDocument::Compact);
    // Info "abc" with state 5 makes a record of 24 bytes, empty info one of 21; the second then
    // gets 3 spaces, so no tail of the first is left. The file keeps its greatest length until it
    // is removed.
    if (file.size() > bytes.size())
        bytes.append(QByteArray(int(file.size() - bytes.size()), ' '));
    if (file.write(bytes) != bytes.size())
        qWarning() << "cannot write the loading state" << path;
}

// Callers may append a file name directly; a folder that ends in the separator already is not
// given a second one.
QString withTrailingSeparator(const QString& folder)
{
    QString native = QDir::toNativeSeparators(folder);
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

// An empty stored value counts as not set and gives the fallback, unlike in readSetting, which
// would return it.
QString storedFolder(const QString& key, const QString& fallback)
{
    const QString stored = readSetting(key).toString();
    return withTrailingSeparator(stored.isEmpty() ? fallback : stored);
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// The edition's language list: codes in the order of the language combo, and
// the entry taken when the stored index lies outside the list.
struct EditionLanguages
{
    QStringList codes;
    int replacementIndex;
};

EditionLanguages editionLanguages(const QString& softwareUUID)
{
    return {TBCoreConfiguration::getLanguageCodes(softwareUUID),
            TBCoreConfiguration::getLanguageFallbackIndex(softwareUUID)};
}

// The system locale as one of our language codes: Traditional Chinese is zh_HK,
// any other Chinese zh_CN, everything else its language part ("C" is English).
QString systemLanguageCode()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese) {
        // Either the script or the country is enough. A system set to zh_TW thus gives zh_HK, and
        // one set to zh_SG in simplified script gives zh_CN.
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript
                                 || locale.country() == QLocale::Taiwan
                                 || locale.country() == QLocale::HongKong
                                 || locale.country() == QLocale::Macau;
        return traditional ? QStringLiteral("zh_HK") : QStringLiteral("zh_CN");
    }
    // Handled on its own because the name of this locale is "C", which would pass through the last
    // line as a language code.
    if (locale.language() == QLocale::C)
        return QStringLiteral("en");
    // "de_DE" gives "de": the country is dropped, so a regional variant finds the entry of its
    // language.
    return locale.name().section(QLatin1Char('_'), 0, 0);
}

// One state per device and language, such as "ActionListState/D1_en". After a change of language
// another key is read, and the state kept for the former language stays in the file.
QString actionListStateKey(const QString& deviceUUID)
{
    return QStringLiteral("ActionListState/") + deviceUUID + QLatin1Char('_')
           + Utilities::getLanguageCode(TBCoreConfiguration::getSoftwareUUID());
}

} // namespace

QString Utilities::getCurrentDevice()
{
    return readSetting(QStringLiteral("TessaBoardCurrentDevice/Device"),
                       QStringLiteral("UnknownDevice")).toString();
}

void Utilities::setCurrentDevice(const QString& deviceUUID)
{
    writeSetting(QStringLiteral("TessaBoardCurrentDevice/Device"), deviceUUID);
}

// Not a plain read: while no usable number is stored, it derives the index from the system
// language and stores it, so later changes of the system language have no effect. With the codes
// en, zh_CN, de and a German system, 2 is stored. A stored index is returned without a range
// check; getLanguageCode does that.
int Utilities::getLanguageIndex(const QString& softwareUUID)
{
    bool ok = false;
    const int stored = readSetting(QStringLiteral("TessaBoardLanguage/language"), -1).toInt(&ok);
    // -1 stands for not set, whether the key is absent or holds that number; text that is no
    // number is treated the same way.
    if (ok && stored != -1)
        return stored;
    const EditionLanguages languages = editionLanguages(softwareUUID);
    int index = languages.codes.indexOf(systemLanguageCode());
    if (index < 0)
        index = languages.replacementIndex;
    setLanguageIndex(index);
    return index;
}

void Utilities::setLanguageIndex(int index)
{
    writeSetting(QStringLiteral("TessaBoardLanguage/language"), index);
}

QString Utilities::getLanguageCode(const QString& softwareUUID)
{
    const EditionLanguages languages = editionLanguages(softwareUUID);
    int index = getLanguageIndex(softwareUUID);
    // Replaced for this answer only: the stored index is left alone. If even the replacement lies
    // outside the list, as with an empty one, "en" results.
    if (index < 0 || index >= languages.codes.size())
        index = languages.replacementIndex;
    return languages.codes.value(index, QStringLiteral("en"));
}

QString Utilities::getLanguageCodeForSoftware(const QString& softwareUUID)
{
    return getLanguageCode(softwareUUID);
}

int Utilities::getLoadingState()
{
    return currentBreadcrumb().state;
}

// Reads the whole breadcrumb first so that the info survives. Setting the state to 0 while info is
// still there is not yet rest: the small file stays until both are cleared, in either order.
void Utilities::setLoadingState(int state)
{
    Breadcrumb crumb = currentBreadcrumb();
    crumb.state = state;
    setBreadcrumb(crumb);
}

QString Utilities::getLoadingErrorInfo()
{
    return currentBreadcrumb().info;
}

// The counterpart of setLoadingState: the state is kept, and clearing the info at state 0 brings
// the breadcrumb to rest.
void Utilities::setLoadingErrorInfo(const QString& info)
{
    Breadcrumb crumb = currentBreadcrumb();
    crumb.info = info;
    setBreadcrumb(crumb);
}

// Kept under keys of its own, apart from the breadcrumb, so it outlasts the breadcrumb's return to
// rest.
int Utilities::getLastCrashState()
{
    return readSetting(QStringLiteral("TessaBoardLastCrash/LoadingState"), 0).toInt();
}

QString Utilities::getLastCrashInfo()
{
    return readSetting(QStringLiteral("TessaBoardLastCrash/ErrorInfo"), QString()).toString();
}

void Utilities::setLastCrash(int state, const QString& info)
{
    // Both values go into one write, so the file does not show a new state beside old info, and is
    // replaced once instead of twice.
    changeSettings([&](QSettings& settings) {
        settings.setValue(QStringLiteral("TessaBoardLastCrash/LoadingState"), state);
        settings.setValue(QStringLiteral("TessaBoardLastCrash/ErrorInfo"), info);
    }, "last crash");
}

bool Utilities::isResetData()
{
    return readSetting(QStringLiteral("ResetDataState/resetData"), false).toBool();
}

void Utilities::setResetData(bool reset)
{
    writeSetting(QStringLiteral("ResetDataState/resetData"), reset);
}

bool Utilities::isResetCurrentData()
{
    return readSetting(QStringLiteral("ResetCurrentDataState/resetCurrentData"), false).toBool();
}

QStringList Utilities::getResetCurrentDataPluginNames()
{
    return readSetting(QStringLiteral("ResetCurrentDataState/pluginName")).toStringList();
}

void Utilities::setResetCurrentData(bool reset, const QStringList& pluginNames)
{
    // The flag and the names it applies to are written together, so a reader does not find the
    // flag set with an earlier list.
    changeSettings([&](QSettings& settings) {
        settings.setValue(QStringLiteral("ResetCurrentDataState/resetCurrentData"), reset);
        settings.setValue(QStringLiteral("ResetCurrentDataState/pluginName"), pluginNames);
    }, "partial reset");
}

void Utilities::clearResetCurrentData()
{
    // This is the group's name, so the flag and the plugin names both go; afterwards the getters
    // give false and an empty list.
    removeSetting(QStringLiteral("ResetCurrentDataState"));
}

bool Utilities::isDefaultProfileCopied()
{
    return readSetting(QStringLiteral("DefaultProfileCopyState/copyState"), false).toBool();
}

void Utilities::setDefaultProfileCopied(bool copied)
{
    writeSetting(QStringLiteral("DefaultProfileCopyState/copyState"), copied);
}

bool Utilities::isDefaultW8ProfileCopied()
{
    return readSetting(QStringLiteral("DefaultW8ProfileCopyState/copyState"), false).toBool();
}

void Utilities::setDefaultW8ProfileCopied(bool copied)
{
    writeSetting(QStringLiteral("DefaultW8ProfileCopyState/copyState"), copied);
}

bool Utilities::isV25Device()
{
    return readSetting(QStringLiteral("isV25Device"), false).toBool();
}

void Utilities::setV25Device(bool older)
{
    writeSetting(QStringLiteral("isV25Device"), older);
}

bool Utilities::isDirectMediaKeys()
{
    // Only exactly "direct", in lower case, turns this on; a missing key or any other text means
    // false.
    return readSetting(QStringLiteral("MediaKeys")).toString() == QLatin1String("direct");
}

QHostAddress Utilities::getNetworkDeckListenAddress()
{
    const QString text = readSetting(QStringLiteral("NetworkDeck/listenAddress")).toString();
    if (text.isEmpty())
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    if (!address.setAddress(text)) {
        qWarning().noquote() << "NetworkDeck/listenAddress is no address, this computer only:" << text;
        return QHostAddress(QHostAddress::LocalHost);
    }
    return address;
}

// The environment goes before the settings file, and 18619 is used when neither gives a port.
// "70000" or "abc" in the environment is passed over and the settings are asked.
quint16 Utilities::getNetworkDeckPort()
{
    bool ok = false;
    const uint fromEnvironment = qEnvironmentVariable("TB_TCPSERVER_PORT").toUInt(&ok);
    // 0 is let through here, which for a listening socket means any free port; from the settings
    // file 0 is refused and the default taken.
    if (ok && fromEnvironment <= 65535)
        return quint16(fromEnvironment);
    const uint port = readSetting(QStringLiteral("NetworkDeck/port")).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(18619);
}

// Empty when the key is absent, as with the two addresses below; no default is built in for these.
QString Utilities::getNetworkDeckListHost()
{
    return readSetting(QStringLiteral("NetworkDeck/testDeviceListHost")).toString();
}

QString Utilities::getUpdateInformationUrl()
{
    return readSetting(QStringLiteral("Updater/informationUrl")).toString();
}

QString Utilities::getVMixTemplateUrl()
{
    return readSetting(QStringLiteral("vMix/templateUrl")).toString();
}

// The settings file overrides the value from the core configuration. An entry present but empty
// also overrides it, since only an absent key brings the default.
QString Utilities::getGoogleClientId()
{
    return readSetting(QStringLiteral("GoogleServices/clientId"), TBCoreConfiguration::getGoogleClientId()).toString();
}

QString Utilities::getGoogleClientSecret()
{
    return readSetting(QStringLiteral("GoogleServices/clientSecret"), TBCoreConfiguration::getGoogleClientSecret())
        .toString();
}

QString Utilities::getAIImageEndpoint()
{
    return readSetting(QStringLiteral("AIImage/endpoint"), TBCoreConfiguration::getAIImageEndpoint()).toString();
}

// This address and the ones after it have the public Google endpoints as defaults and can each be
// replaced on their own in the settings file.
QString Utilities::getGoogleAuthorizationUrl()
{
    return readSetting(QStringLiteral("GoogleServices/authorizationUrl"),
                       QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"))
        .toString();
}

QString Utilities::getGoogleTokenUrl()
{
    return readSetting(QStringLiteral("GoogleServices/tokenUrl"), QStringLiteral("https://oauth2.googleapis.com/token"))
        .toString();
}

QString Utilities::getGoogleApiHost()
{
    return readSetting(QStringLiteral("GoogleServices/apiHost"), QStringLiteral("https://www.googleapis.com")).toString();
}

QString Utilities::getYouTubeApiHost()
{
    return readSetting(QStringLiteral("GoogleServices/youtubeApiHost"), QStringLiteral("https://youtube.googleapis.com"))
        .toString();
}

QStringList Utilities::getApprovedNetworkDecks()
{
    return readSetting(QStringLiteral("NetworkDeck/approvedDevices")).toStringList();
}

void Utilities::addApprovedNetworkDeck(const QString& deck)
{
    QStringList decks = getApprovedNetworkDecks();
    // Compared exactly, case included. A deck already in the list ends the call here, so the
    // settings file is not rewritten for it.
    if (decks.contains(deck))
        return;
    decks.append(deck);
    writeSetting(QStringLiteral("NetworkDeck/approvedDevices"), decks);
}

bool Utilities::isShowExitApplicationQuery()
{
    // Defaults to true, like the other two queries: the user is asked until the question is
    // switched off.
    return readSetting(QStringLiteral("ShowQueryDialog/queryExitApplication"), true).toBool();
}

void Utilities::setShowExitApplicationQuery(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryExitApplication"), show);
}

bool Utilities::isShowDeleteActionQuery()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryDeleteAction"), true).toBool();
}

void Utilities::setShowDeleteActionQuery(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryDeleteAction"), show);
}

bool Utilities::isShowReplaceActionQuery()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryReplaceAction"), true).toBool();
}

void Utilities::setShowReplaceActionQuery(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryReplaceAction"), show);
}

// Returns true in every case. A device without a stored profile shows only in the two strings,
// which then come back empty, so callers have to test those.
bool Utilities::getDeviceCurrentProfile(const QString& deviceUUID, QString& profileName,
                                        QString& profilePath)
{
    // Gives keys such as "D1DeviceConfig/tbProfileName", the same that the group in
    // setDeviceCurrentProfile produces; the two spellings have to change together.
    const QString group = deviceUUID + QStringLiteral("DeviceConfig/");
    profileName = readSetting(group + QStringLiteral("tbProfileName")).toString();
    profilePath = readSetting(group + QStringLiteral("tbProfilePath")).toString();
    return true;
}

void Utilities::setDeviceCurrentProfile(const QString& deviceUUID, const QString& profileName,
                                        const QString& profilePath)
{
    changeSettings([&](QSettings& settings) {
        settings.beginGroup(deviceUUID + QStringLiteral("DeviceConfig"));
        settings.setValue(QStringLiteral("tbProfileName"), profileName);
        settings.setValue(QStringLiteral("tbProfilePath"), profilePath);
        // Needed beyond tidiness: changeSettings next copies allKeys(), which is relative to the
        // open group. Left open, the kept copy would hold just these two keys, without their
        // prefix, and other settings would read as their defaults.
        settings.endGroup();
    }, "current profile");
}

// The device's own time goes first, then the shared one, then 0. Because -1 means no time of its
// own, storing -1 through setScreenOffTime puts a device back on the shared time, while a stored 0
// stays its own.
qint64 Utilities::getScreenOffTime(const QString& deviceKey)
{
    const qint64 own = readSetting(QStringLiteral("ScreenOffTime/") + deviceKey, -1).toLongLong();
    if (own != -1)
        return own;
    return readSetting(QStringLiteral("ScreenOffTime/time"), 0).toLongLong();
}

int Utilities::getDeviceBrightness(const QString& softwareUUID, const QString& deviceKey)
{
    // A device without a stored value gets the default of the given edition; it is not written
    // back, so a changed default reaches such devices.
    return readSetting(QStringLiteral("DeviceBrightness/") + deviceKey,
                       TBCoreConfiguration::getDefaultKeyBrightness(softwareUUID)).toInt();
}

void Utilities::setScreenOffTime(const QString& deviceKey, qint64 ms)
{
    writeSetting(QStringLiteral("ScreenOffTime/") + deviceKey, ms);
}

void Utilities::setDeviceBrightness(const QString& deviceKey, int value)
{
    writeSetting(QStringLiteral("DeviceBrightness/") + deviceKey, value);
}

int Utilities::getRotationAngle()
{
    return readSetting(QStringLiteral("RotationAngle/angle"), 0).toInt();
}

void Utilities::setRotationAngle(int angle)
{
    writeSetting(QStringLiteral("RotationAngle/angle"), angle);
}

bool Utilities::isLargeIcon()
{
    return readSetting(QStringLiteral("TessaBoardIconMode/LargeIcon"), false).toBool();
}

void Utilities::setLargeIcon(bool large)
{
    writeSetting(QStringLiteral("TessaBoardIconMode/LargeIcon"), large);
}

bool Utilities::isTouchSlideEnabled()
{
    // On unless switched off, like touch clicks below.
    return readSetting(QStringLiteral("QVoxW6/enableTouchSlide"), true).toBool();
}

void Utilities::setTouchSlideEnabled(bool enabled)
{
    writeSetting(QStringLiteral("QVoxW6/enableTouchSlide"), enabled);
}

bool Utilities::isTouchClickEnabled()
{
    return readSetting(QStringLiteral("QVoxW6/enableTouchClick"), true).toBool();
}

void Utilities::setTouchClickEnabled(bool enabled)
{
    writeSetting(QStringLiteral("QVoxW6/enableTouchClick"), enabled);
}

void Utilities::setScreenDeviceState(const QString& deviceKey, bool state)
{
    Q_UNUSED(deviceKey)
    writeSetting(QStringLiteral("ScreenDeviceState/ScreenDeviceState"), state);
}

QString Utilities::getOpenFilePath()
{
    // Ends in a separator whatever form was stored, and is the desktop until a folder has been
    // chosen.
    return storedFolder(QStringLiteral("OpenFilePath/filePath"), desktopFolder());
}

void Utilities::setOpenFilePath(const QString& folder)
{
    // An empty folder is ignored, so the last one chosen stays in use.
    if (folder.isEmpty())
        return;
    writeSetting(QStringLiteral("OpenFilePath/filePath"), folder);
}

QString Utilities::getSaveFilePath()
{
    return storedFolder(QStringLiteral("SaveFilePath/filePath"), desktopFolder());
}

void Utilities::setSaveFilePath(const QString& folder)
{
    // Stored even when empty; getSaveFilePath then falls back to the desktop again.
    writeSetting(QStringLiteral("SaveFilePath/filePath"), folder);
}

QString Utilities::getSelectAudioFilePath()
{
    return storedFolder(QStringLiteral("SelectAudioFilePath/filePath"), getAudioPath());
}

void Utilities::setSelectAudioFilePath(const QString& folder)
{
    writeSetting(QStringLiteral("SelectAudioFilePath/filePath"), folder);
}

// The flag decides: a version left in the file while the flag is false is not reported. Empty
// therefore means that no version is to be skipped.
QString Utilities::getSkipVersion()
{
    if (!readSetting(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion"), false).toBool())
        return QString();
    return readSetting(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion")).toString();
}

void Utilities::setSkipVersion(const QString& version)
{
    if (version.isEmpty()) {
        // The flag is cleared first, so from this write on getSkipVersion is empty, even before
        // the version itself is removed.
        writeSetting(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion"), false);
        removeSetting(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion"));
        return;
    }
    // Flag and version are set in one write, so the flag does not appear with a version skipped
    // earlier.
    changeSettings([&](QSettings& settings) {
        settings.setValue(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion"), true);
        settings.setValue(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion"), version);
    }, "skipped version");
}

// The state is one JSON text inside the settings value, shaped like {"plugin":{"entry":1}}. A
// missing or damaged text gives an empty map, and a value that is not a number reads as 0.
QMap<QString, QMap<QString, int>> Utilities::getActionListState(const QString& deviceUUID)
{
    QMap<QString, QMap<QString, int>> states;
    const QJsonObject plugins =
        QJsonDocument::fromJson(readSetting(actionListStateKey(deviceUUID)).toString().toUtf8()).object();
    for (auto plugin = plugins.constBegin(); plugin != plugins.constEnd(); ++plugin) {
        const QJsonObject entries = plugin.value().toObject();
        // Indexing creates the inner map, so a plugin without entries still appears in the result.
        QMap<QString, int>& target = states[plugin.key()];
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry)
            target.insert(entry.key(), entry.value().toInt());
    }
    return states;
}

// Replaces the whole state of this device for the current language: plugins absent from states are
// dropped, so a caller changing one entry has to pass the others along.
void Utilities::setActionListState(const QString& deviceUUID,
                                   const QMap<QString, QMap<QString, int>>& states)
{
    QJsonObject plugins;
    for (auto plugin = states.constBegin(); plugin != states.constEnd(); ++plugin) {
        QJsonObject entries;
        for (auto entry = plugin.value().constBegin(); entry != plugin.value().constEnd(); ++entry)
            entries.insert(entry.key(), entry.value());
        plugins.insert(plugin.key(), entries);
    }
    writeSetting(actionListStateKey(deviceUUID),
                 QString::fromUtf8(QJsonDocument(plugins).toJson(QJsonDocument::Compact)));
}

int Utilities::getModeStyleIndex()
{
    // A key without a group, which the INI format keeps in its General section, as it does
    // "Direction" below.
    return readSetting(QStringLiteral("ttcomboBox"), 0).toInt();
}

void Utilities::setModeStyleIndex(int index)
{
    writeSetting(QStringLiteral("ttcomboBox"), index);
}

void Utilities::setModeDirection(int direction)
{
    writeSetting(QStringLiteral("Direction"), direction);
}
