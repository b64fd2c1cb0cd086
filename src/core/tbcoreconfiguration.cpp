/*
 * Answers questions about the running edition by looking up keys in a JSON configuration, found
 * through an override path or else through the edition id. The root object names a SoftwareUUID,
 * and the entry of that name under "Software" holds the settings; getters convert one value each
 * and supply a default when it is absent. Some getters look in the configuration in force alone,
 * while others also fall back to the embedded file of the same edition. Device questions combine
 * that entry with the model catalogue in a snapshot taken per call. Functions supplied through
 * setProviders connect this code to the rest of the program and are called with no lock held here.
 * Two separate mutexes guard the configuration state and those functions.
 */
#include "core/tbcoreconfiguration.h"

#include "core/tbmodelcatalogue.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#ifndef TB_DEFAULT_EDITION
// Has to match the base name of an embedded file, since configurationPath() builds
// ":/editions/<id>.json" from it. A build may define another value beforehand.
#define TB_DEFAULT_EDITION "Velmora"
#endif

namespace {

QMutex s_mutex;
// Empty means that no override is set and the edition's embedded file is used.
QString s_overridePath;          // guarded by s_mutex
// Device names already turned down by isSupportThisDevice(), so that the diagnostics are written
// at most once per name in a run.
QSet<QString> s_reportedMisses;  // guarded by s_mutex
// Keyed by resource path. Holds whole root objects, not edition entries.
QHash<QString, QJsonObject> s_embeddedRoots;  // guarded by s_mutex

// Kept apart from s_mutex and built on first use: Utilities hands its functions
// over while the program's statics are still being built.
struct ProviderStore
{
    QMutex mutex;
    TBCoreConfiguration::Providers providers;
    // Names of the functions whose absence was already logged. setProviders() leaves it alone, so
    // a warning is not repeated after a new set is handed over.
    QSet<QString> warned;
};

ProviderStore& providerStore()
{
    static ProviderStore store;
    return store;
}

// Returns a copy of one supplied function, or an empty one when it was not set. The copy lets the
// caller run it after the lock is released, so a supplied function may itself call setProviders()
// or other members here without blocking on the store's mutex. The name is also the key for
// warning once, so each member needs a name of its own.
template <typename Function>
Function provided(Function TBCoreConfiguration::Providers::*member, const char* name)
{
    ProviderStore& store = providerStore();
    QMutexLocker lock(&store.mutex);
    const Function function = store.providers.*member;
    if (!function && !store.warned.contains(QLatin1String(name))) {
        store.warned.insert(QLatin1String(name));
        qWarning().noquote() << "TBCoreConfiguration: no" << name << "was handed over; answering as if none";
    }
    return function;
}

// Without a supplied function the answer is false, the same as a plain "no".
bool providedV25Device()
{
    const auto isV25Device = provided(&TBCoreConfiguration::Providers::isV25Device, "V25 flag");
    return isV25Device ? isV25Device() : false;
}

// An unopened file, malformed JSON and a top level that is not an object all end as an empty
// object. Lookups on it then give undefined values, so getters reach their defaults without a
// separate error path.
QJsonObject parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

// The getters are asked per key, so an embedded edition file, which cannot change
// while the program runs, is parsed once. A file of one's own is read on every
// call: a test may swap it.
QJsonObject readRootAt(const QString& path)
{
    if (!path.startsWith(QLatin1String(":/")))
        return parseFile(path);
    // Held across the parse as well, so two threads asking for the same file do not both read it.
    // parseFile() must therefore never take s_mutex, which is not recursive.
    QMutexLocker lock(&s_mutex);
    const auto cached = s_embeddedRoots.constFind(path);
    if (cached != s_embeddedRoots.constEnd())
        return cached.value();
    const QJsonObject root = parseFile(path);
    // A failed read is stored too, as an empty object, and is not tried again for that path during
    // the run.
    s_embeddedRoots.insert(path, root);
    return root;
}

QJsonObject readRoot()
{
    // configurationPath() takes and releases s_mutex before readRootAt() locks it again; nesting
    // the two would deadlock.
    return readRootAt(TBCoreConfiguration::configurationPath());
}

// The edition's own entry: Software[SoftwareUUID].
QJsonObject editionEntry(const QJsonObject& root)
{
    const QString id = root.value(QLatin1String("SoftwareUUID")).toString();
    if (id.isEmpty())
        return {};
    return root.value(QLatin1String("Software")).toObject().value(id).toObject();
}

// Looks in the configuration in force alone. A key missing there gives an empty string even if the
// embedded file of the same edition sets it; use entryValue() where that fallback is wanted.
QString entryString(const char* key)
{
    return editionEntry(readRoot()).value(QLatin1String(key)).toString();
}

// A field of the edition whose SoftwareUUID is id (settings keyed by edition are
// asked by id): the configuration in force when it is that edition's, where it
// sets the field, else the embedded file of that id; undefined when neither has it.
QJsonValue editionField(const QString& id, const char* key)
{
    const QJsonObject root = readRoot();
    if (root.value(QLatin1String("SoftwareUUID")).toString() == id) {
        const QJsonValue own = editionEntry(root).value(QLatin1String(key));
        // Tests for undefined rather than empty, so an explicit false, "" or [] in the
        // configuration in force wins over the embedded file. A JSON null wins as well, and then
        // makes the getter's conversion return its default.
        if (!own.isUndefined())
            return own;
    }
    return editionEntry(readRootAt(QLatin1String(":/editions/") + id + QLatin1String(".json")))
        .value(QLatin1String(key));
}

// editionField() for the edition in force. With an override file that names "Velmora" but lacks
// the key, the value comes from ":/editions/Velmora.json".
QJsonValue entryValue(const char* key)
{
    return editionField(TBCoreConfiguration::getSoftwareUUID(), key);
}

// Skips elements that are not strings, so ["A", 5, "B"] gives A and B. A missing key, a value of
// another type and an empty array all give an empty list; callers that must tell them apart check
// isArray() first.
QStringList stringList(const QJsonValue& value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& v : array) {
        if (v.isString())
            list.append(v.toString());
    }
    return list;
}

// Everything the device-name getters need, read once per call.
struct DeviceNames
{
    bool readable = false;
    QStringList supported;
    QStringList hidden;
    QJsonObject editionNames;  // model id -> the edition's display names for it

    static DeviceNames read()
    {
        DeviceNames d;
        const QJsonObject root = readRoot();
        const QJsonObject entry = editionEntry(root);
        // Without an edition entry the lists stay empty, so no device is accepted. The catalogue
        // fills in below only for an edition that exists but names no devices.
        if (entry.isEmpty())
            return d;
        d.readable = true;
        d.supported = stringList(entry.value(QLatin1String("SupportDevice")));
        d.hidden = stringList(entry.value(QLatin1String("HideDevice")));
        d.editionNames = entry.value(QLatin1String("DeviceNames")).toObject();
        // An absent or empty "SupportDevice" means every catalogue model under its default name,
        // in catalogue order. getDefaultDevice() takes the first of them.
        if (d.supported.isEmpty()) {
            for (const TBModelInfo& m : TBModelCatalogue::models())
                d.supported.append(m.displayName);
        }
        return d;
    }

    // Hidden devices count as accepted: "HideDevice" keeps a name out of getSupportDevice() but
    // does not make the device unsupported.
    bool accepts(const QString& name) const
    {
        return supported.contains(name) || hidden.contains(name);
    }

    // An edition may name a model that the catalogue lacks, so either source is enough.
    bool knowsModel(const QString& modelId) const
    {
        return TBModelCatalogue::contains(modelId) || editionNames.contains(modelId);
    }

    // The edition's names for a model first, then the catalogue's default.
    QStringList candidates(const QString& modelId) const
    {
        QStringList names = stringList(editionNames.value(modelId));
        if (const TBModelInfo* m = TBModelCatalogue::find(modelId)) {
            if (!names.contains(m->displayName))
                names.append(m->displayName);
        }
        return names;
    }

    // One accepted name is enough, so a model listed under its catalogue name still passes when
    // the edition also gives it other names.
    bool acceptsModel(const QString& modelId) const
    {
        const QStringList names = candidates(modelId);
        for (const QString& n : names) {
            if (accepts(n))
                return true;
        }
        return false;
    }
};

// Writes the device lists that led to a refusal. Call it without s_mutex held, since the supplied
// functions may ask this class for settings in turn.
void writeSupportDiagnostics(const DeviceNames& d)
{
    // Both functions are fetched before either is tested, so if both are absent each gets its own
    // warning.
    const auto configFolder = provided(&TBCoreConfiguration::Providers::configFolder, "config folder");
    const auto saveFile = provided(&TBCoreConfiguration::Providers::saveFile, "file saver");
    if (!configFolder || !saveFile)
        return;
    // Supported A and B with hidden C give "show device :", A, "B ", "hide device :", C on
    // separate lines; the blank after the last supported name belongs to the second heading's
    // text.
    const QString text = QLatin1String("show device :\n") + d.supported.join(QLatin1Char('\n'))
                         + QLatin1String(" \nhide device :\n") + d.hidden.join(QLatin1Char('\n'));
    QString error;
    if (!saveFile(configFolder() + QLatin1String("/TessaBoardSupportDevice.txt"), text.toUtf8(), &error))
        qWarning().noquote() << "TessaBoardSupportDevice.txt Failed to open file:" << error;
}

}  // namespace

void TBCoreConfiguration::setProviders(const Providers& providers)
{
    // Replaces the whole set, so a member left empty in the new one drops the function given
    // earlier. Callers who already fetched a copy through provided() finish with the old one.
    ProviderStore& store = providerStore();
    QMutexLocker lock(&store.mutex);
    store.providers = providers;
}

QString TBCoreConfiguration::providedCurrentDevice()
{
    const auto currentDevice = provided(&Providers::currentDevice, "current device");
    return currentDevice ? currentDevice() : QString();
}

// Hands ok on as given, null included, when a cache table function exists. Otherwise change runs
// on an empty list and its result is returned with ok set to false: the caller can use the list
// but must not count on finding it again.
QStringList TBCoreConfiguration::providedCacheUpdate(const QString& table, const QString& column,
                                                     const Providers::CacheChange& change, bool* ok)
{
    const auto updateCacheTable = provided(&Providers::updateCacheTable, "cache table");
    if (updateCacheTable)
        return updateCacheTable(table, column, change, ok);
    // No table to keep it in: what the change makes of an empty one, not kept.
    if (ok)
        *ok = false;
    return change({});
}

QString TBCoreConfiguration::editionId()
{
    // Read on every call. A variable that is set but empty counts as unset and leaves the built-in
    // edition in force.
    const QString fromEnvironment = qEnvironmentVariable("TB_EDITION");
    return fromEnvironment.isEmpty() ? QStringLiteral(TB_DEFAULT_EDITION) : fromEnvironment;
}

void TBCoreConfiguration::setConfigurationPath(const QString& path)
{
    QMutexLocker lock(&s_mutex);
    // An empty path returns to the edition's embedded file. The next getter sees the change, as no
    // getter keeps the path between calls.
    s_overridePath = path;
}

QString TBCoreConfiguration::configurationPath()
{
    {
        // The inner scope ends the lock before the default path is built, which needs no shared
        // state.
        QMutexLocker lock(&s_mutex);
        if (!s_overridePath.isEmpty())
            return s_overridePath;
    }
    return QLatin1String(":/editions/") + editionId() + QLatin1String(".json");
}

QString TBCoreConfiguration::getSoftwareUUID()
{
    return readRoot().value(QLatin1String("SoftwareUUID")).toString();
}

QString TBCoreConfiguration::getSoftwareName()
{
    return entryString("SoftwareName");
}

QString TBCoreConfiguration::getSoftwareIcon()
{
    return entryString("SoftwareIcon");
}

QString TBCoreConfiguration::getCategory()
{
    return entryString("Category");
}

QString TBCoreConfiguration::getFirmwareInformationUrl()
{
    return entryString("FirmwareInformationUrl");
}

QString TBCoreConfiguration::getUpdateInformationUrl()
{
    return entryString("UpdateInformationUrl_Windows_libcef");
}

QString TBCoreConfiguration::getVMixTemplateUrl()
{
    return entryString("VMixTemplateUrl");
}

QString TBCoreConfiguration::getForumUrl()
{
    return entryString("ForumUrl");
}

QString TBCoreConfiguration::getTutorialUrl()
{
    return entryString("TutorialUrl");
}

QString TBCoreConfiguration::getPartnerPageUrl()
{
    return entryString("PartnerPageUrl");
}

QStringList TBCoreConfiguration::getToolbarHiddenButtons()
{
    return stringList(entryValue("ToolbarHiddenButtons"));
}

QString TBCoreConfiguration::getStoreDiscoverCustomParameter()
{
    return entryString("StoreDiscoverCustomParameter");
}

QString TBCoreConfiguration::getSplashImage()
{
    return entryString("SplashImage");
}

bool TBCoreConfiguration::isSplashShowTexts()
{
    return editionEntry(readRoot()).value(QLatin1String("SplashShowTexts")).toBool(false);
}

QString TBCoreConfiguration::getSplashCenterText()
{
    return entryString("SplashCenterText");
}

// Anything but a two-element array gives 980 by 800, so [1100] is ignored as a whole. In an array
// of two, an element that is not a whole number becomes 0.
QSize TBCoreConfiguration::getWindowMinimumSize()
{
    const QJsonArray size = entryValue("WindowMinimumSize").toArray();
    return size.size() == 2 ? QSize(size.at(0).toInt(), size.at(1).toInt()) : QSize(980, 800);
}

QString TBCoreConfiguration::getWindowTitleSuffix()
{
    const QString suffix = entryValue("WindowTitleSuffix").toString();
    // arg() is called only when the placeholder is there, since Qt warns about an argument with no
    // place to go. " v%1" becomes " v" followed by TB_VERSION.
    return suffix.contains(QLatin1String("%1")) ? suffix.arg(QStringLiteral(TB_VERSION)) : suffix;
}

QString TBCoreConfiguration::getVersionPrefix()
{
    return entryValue("VersionPrefix").toString();
}

QString TBCoreConfiguration::getShownVersion()
{
    return getVersionPrefix() + QStringLiteral(TB_VERSION);
}

bool TBCoreConfiguration::isLanguageSwitchConfirmed()
{
    return entryValue("LanguageSwitchAsks").toBool(false);
}

// Defaults to true, so an edition must state false to withdraw it. The other getters with
// toBool(true) work the same way.
bool TBCoreConfiguration::isResetCurrentDeviceOffered()
{
    return entryValue("ResetCurrentDeviceOffered").toBool(true);
}

bool TBCoreConfiguration::isFullBrightnessOnly()
{
    return entryValue("FullBrightnessOnly").toBool(false);
}

QString TBCoreConfiguration::getDefaultFontFile()
{
    return entryValue("DefaultFontFile").toString();
}

QString TBCoreConfiguration::getCanvasStyleSheet()
{
    return entryValue("CanvasStyleSheet").toString(QStringLiteral(":/qss/ActionCanvasWidget.qss"));
}

// Decided by the SoftwareUUID inside the configuration in force, not by editionId(), so an
// override file changes the look too. The comparison is case-sensitive, and an unknown or empty id
// gives Common.
TBCoreConfiguration::EditionLook TBCoreConfiguration::getEditionLook()
{
    const QString edition = getSoftwareUUID();
    if (edition == QLatin1String("TROMVAL_DECK"))
        return EditionLook::Tromval;
    if (edition == QLatin1String("Glimmerwave"))
        return EditionLook::Glimmerwave;
    return EditionLook::Common;
}

// Returns the sheet's text, not its path. "Main" reads ":/qss/Main_Glimmerwave.qss" for
// Glimmerwave and ":/qss/Main.qss" for Common. A missing suffixed file gives an empty string; the
// common sheet is not tried in its place.
QString TBCoreConfiguration::getEditionStyleSheet(const QString& baseName)
{
    QString suffix;
    switch (getEditionLook()) {
    case EditionLook::Tromval:
        suffix = QStringLiteral("_TROMVAL_DECK");
        break;
    case EditionLook::Glimmerwave:
        suffix = QStringLiteral("_Glimmerwave");
        break;
    case EditionLook::Common:
        break;
    }
    QFile file(QStringLiteral(":/qss/%1%2.qss").arg(baseName, suffix));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString TBCoreConfiguration::getProfilePackageSuffix()
{
    return entryValue("ProfilePackageSuffix").toString(QStringLiteral("TBProfile"));
}

QStringList TBCoreConfiguration::getProfileImportSuffixes()
{
    const QStringList suffixes = stringList(entryValue("ProfileImportSuffixes"));
    // An empty list counts as unset here, so an edition cannot switch off importing with [].
    // getLanguageCodes() treats an empty array differently.
    return suffixes.isEmpty() ? QStringList{QStringLiteral("tessaBoardProfile"), QStringLiteral("TBProfile")}
                              : suffixes;
}

QString TBCoreConfiguration::getActionListStyleSheet()
{
    return entryValue("ActionListStyleSheet").toString(QStringLiteral(":/qss/ActionTreeWidget.qss"));
}

QColor TBCoreConfiguration::getActionListCategoryColor()
{
    // The default covers a missing or non-string value. A string that Qt cannot read as a colour
    // gives an invalid QColor instead.
    return QColor(entryValue("ActionListCategoryColor").toString(QStringLiteral("#2D2D2D")));
}

QColor TBCoreConfiguration::getActionListRowColor()
{
    return QColor(entryValue("ActionListRowColor").toString(QStringLiteral("#232323")));
}

QStringList TBCoreConfiguration::getActionListWithoutFolders()
{
    return stringList(entryValue("ActionListWithoutFolders"));
}

QStringList TBCoreConfiguration::getPluginsWithoutMenu()
{
    return stringList(entryValue("PluginsWithoutMenu"));
}

// The setting is an object keyed by action UUID; an action without an entry gets an empty list.
QStringList TBCoreConfiguration::getActionModelsAdded(const QString& actionUUID)
{
    return stringList(entryValue("ActionModelsAdded").toObject().value(actionUUID));
}

bool TBCoreConfiguration::isSearchFailureNoticeShown()
{
    return entryValue("SearchFailureNoticeShown").toBool(true);
}

QString TBCoreConfiguration::getActionSearchStyleSheet()
{
    return entryValue("ActionSearchStyleSheet").toString(QStringLiteral(":/qss/ActionSearchWidget.qss"));
}

QString TBCoreConfiguration::getControllerTabBackground()
{
    return entryValue("ControllerTabBackground").toString(QStringLiteral("#2D2D2D"));
}

QPoint TBCoreConfiguration::getSearchTogglePosition()
{
    const QJsonArray position = entryValue("SearchTogglePosition").toArray();
    // When unset this gives (0, 0), which a caller cannot tell from a configured [0, 0].
    return position.size() == 2 ? QPoint(position.at(0).toInt(), position.at(1).toInt()) : QPoint();
}

bool TBCoreConfiguration::isCanvasLogoShown()
{
    return entryValue("CanvasShowsLogo").toBool(false);
}

QString TBCoreConfiguration::getBrowserBackgroundColor()
{
    return entryValue("BrowserBackgroundColor").toString(QStringLiteral("#2D2D2D"));
}

int TBCoreConfiguration::getFixedPageCount()
{
    return entryValue("FixedPageCount").toInt(0);
}

bool TBCoreConfiguration::isExitWarningShown()
{
    return entryValue("ExitWarnsKeysStop").toBool(false);
}

bool TBCoreConfiguration::isSkippedVersionComparedInThreeParts()
{
    return entryValue("SkipComparesThreeParts").toBool(false);
}

bool TBCoreConfiguration::hasNetworkDecks()
{
    return entryValue("NetworkDecks").toBool(false);
}

bool TBCoreConfiguration::isDefaultPluginsInstalledAtFirstStart()
{
    return entryValue("InstallsDefaultPluginsAtFirstStart").toBool(false);
}

bool TBCoreConfiguration::isCapsLockKeyShown()
{
    return entryValue("ShowsCapsLockKey").toBool(false);
}

bool TBCoreConfiguration::isPlayOverlapOffered()
{
    return entryValue("PlayOverlapOffered").toBool(true);
}

bool TBCoreConfiguration::isSoundPlayModeShifted()
{
    return entryValue("SoundPlayModeShifted").toBool(false);
}

bool TBCoreConfiguration::isIconMenuCaptureOptionsShown()
{
    return entryValue("IconMenuCaptureOptions").toBool(true);
}

bool TBCoreConfiguration::isLeftColumnInCanvasRow()
{
    return entryValue("CanvasRowHoldsLeftColumn").toBool(false);
}

QString TBCoreConfiguration::getInspectorJapaneseTurnCaptions()
{
    return entryValue("InspectorJapaneseTurnCaptions").toString();
}

bool TBCoreConfiguration::isInspectorHotkeyRemarksShown()
{
    return entryValue("InspectorHotkeyRemarks").toBool(true);
}

bool TBCoreConfiguration::isInspectorOpenShowOptionShown()
{
    return entryValue("InspectorOpenShowOption").toBool(true);
}

bool TBCoreConfiguration::isInspectorPasswordCopyOptionShown()
{
    return entryValue("InspectorPasswordCopyOption").toBool(true);
}

bool TBCoreConfiguration::isInspectorLoopRowCompact()
{
    return entryValue("InspectorCompactLoopRow").toBool(false);
}

int TBCoreConfiguration::getObsCaptionWidth()
{
    // toInt() falls back to the default for fractions as well: 90.5 gives 80, not 90.
    return entryValue("ObsCaptionWidth").toInt(80);
}

QString TBCoreConfiguration::getGoogleClientId()
{
    return entryString("GoogleClientId");
}

QString TBCoreConfiguration::getGoogleClientSecret()
{
    return entryString("GoogleClientSecret");
}

QString TBCoreConfiguration::getAIImageEndpoint()
{
    return entryString("AIImageEndpoint");
}

// Takes the edition id from the caller, so it can answer for an edition other than the one in
// force, from that edition's embedded file.
QString TBCoreConfiguration::getForumFirstLanguageCode(const QString& softwareUUID)
{
    return editionField(softwareUUID, "ForumFirstLanguageCode").toString(QStringLiteral("zh"));
}

bool TBCoreConfiguration::isForumPartnerPage(const QString& softwareUUID)
{
    return editionField(softwareUUID, "ForumOpensPartnerPage").toBool(false);
}

int TBCoreConfiguration::getDefaultKeyBrightness(const QString& softwareUUID)
{
    // The configured number is passed on without a range check; 25 applies when it is missing or
    // not a whole number.
    return editionField(softwareUUID, "DefaultKeyBrightness").toInt(25);
}

// Looks for the current device's own list first, then the edition's "Languages", then the built-in
// list. An array at either of the first two steps ends the search even when it is empty.
QStringList TBCoreConfiguration::getLanguageCodes(const QString& softwareUUID)
{
    const QJsonObject perDevice = editionField(softwareUUID, "DeviceLanguages").toObject();
    // The current device is asked for only when the edition has per-device lists, so other
    // editions do not depend on that function being supplied.
    if (!perDevice.isEmpty()) {
        const QJsonValue own = perDevice.value(providedCurrentDevice());
        if (own.isArray())
            return stringList(own);
    }
    const QJsonValue codes = editionField(softwareUUID, "Languages");
    if (codes.isArray())
        return stringList(codes);
    return {QStringLiteral("zh_CN"), QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("es"),
            QStringLiteral("it"),    QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("ja")};
}

int TBCoreConfiguration::getLanguageFallbackIndex(const QString& softwareUUID)
{
    // Counted from zero, 1 is "en" in the built-in list of getLanguageCodes(). An edition that
    // reorders its languages has to keep this setting in step.
    return editionField(softwareUUID, "LanguageFallbackIndex").toInt(1);
}

// Tells whether the edition has any per-device lists, not whether the current device has one;
// getLanguageCodes() may still fall back to "Languages" when this is true.
bool TBCoreConfiguration::hasDeviceLanguages()
{
    return !editionField(getSoftwareUUID(), "DeviceLanguages").toObject().isEmpty();
}

QString TBCoreConfiguration::getLanguageNativeName(const QString& code)
{
    // Every code an edition's "Languages" or "DeviceLanguages" may name.
    static const QHash<QString, QString> names{
        {QStringLiteral("zh_CN"), QStringLiteral("中文")},      {QStringLiteral("zh_HK"), QStringLiteral("繁体中文")},
        {QStringLiteral("en"), QStringLiteral("English")},     {QStringLiteral("pt"), QStringLiteral("Portugués")},
        {QStringLiteral("es"), QStringLiteral("Español")},     {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},     {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},      {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},     {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("ar"), QStringLiteral("العربية")}};
    // An unlisted code stands for itself, so "sv" is shown as "sv" rather than as a blank.
    return names.value(code, code);
}

QStringList TBCoreConfiguration::getSupportDevice()
{
    return DeviceNames::read().supported;
}

QStringList TBCoreConfiguration::getHideDevice()
{
    return DeviceNames::read().hidden;
}

// Accepts either a display name or a model id. A name is checked against the lists directly; an id
// passes if one of its candidate names is listed.
bool TBCoreConfiguration::isSupportThisDevice(const QString& deviceName)
{
    const DeviceNames d = DeviceNames::read();
    if (d.accepts(deviceName))
        return true;
    if (d.knowsModel(deviceName) && d.acceptsModel(deviceName))
        return true;
    {
        // The lock covers just the check and the insert. It must end before
        // writeSupportDiagnostics(), whose supplied functions could need s_mutex themselves.
        QMutexLocker lock(&s_mutex);
        if (s_reportedMisses.contains(deviceName))
            return false;
        // Recorded before the write, so a file that cannot be saved is not tried again for this
        // name.
        s_reportedMisses.insert(deviceName);
    }
    writeSupportDiagnostics(d);
    return false;
}

QString TBCoreConfiguration::getDefaultDevice()
{
    const QStringList supported = getSupportDevice();
    return supported.isEmpty() ? QString() : supported.first();
}

// Prefers the first candidate the edition accepts. With candidates Alpha and Beta and only Beta
// listed, the result is Beta.
QString TBCoreConfiguration::getDeviceNameByDeviceUUID(const QString& deviceUUID)
{
    const DeviceNames d = DeviceNames::read();
    if (!d.knowsModel(deviceUUID))
        return {};
    const QStringList names = d.candidates(deviceUUID);
    for (const QString& n : names) {
        if (d.accepts(n))
            return n;
    }
    // A known model with no accepted name still gets one: the catalogue default ahead of the
    // edition's own names. For a model found in the edition alone, the first edition name is used,
    // or an empty string if it has none.
    if (const TBModelInfo* m = TBModelCatalogue::find(deviceUUID))
        return m->displayName;
    return names.value(0);
}

QString TBCoreConfiguration::getDeviceUUIDByDeviceName(const QString& deviceName)
{
    // Keeps an empty name from matching an empty string in an edition's name list.
    if (deviceName.isEmpty())
        return {};
    const DeviceNames d = DeviceNames::read();
    // Edition names go before the catalogue. QJsonObject is ordered by key, so if two models share
    // a name the lower key wins. The support lists are not consulted, so an unsupported device's
    // name resolves as well.
    for (auto it = d.editionNames.constBegin(); it != d.editionNames.constEnd(); ++it) {
        if (stringList(it.value()).contains(deviceName))
            return it.key();
    }
    return TBModelCatalogue::modelIdForDisplayName(deviceName);
}

QString TBCoreConfiguration::getDeviceUUIDByVidPid(int vid, int pid)
{
    const bool isV25Device = providedV25Device();
    const DeviceNames d = DeviceNames::read();
    // The predicate lets the catalogue test model ids against this edition's accepted names. It
    // refers to the local snapshot d, so it is valid only during this call, and every id tested is
    // judged by the same lists.
    return TBModelCatalogue::modelIdForUsbId(
        vid, pid, isV25Device, [&d](const QString& modelId) { return d.acceptsModel(modelId); });
}
