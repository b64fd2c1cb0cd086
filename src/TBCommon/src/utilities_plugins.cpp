// Plugin folders: language files, categories, manifests and the info a starting
// plugin receives. Folder names come from the plugins folder or from packages,
// so every path built from one goes through safeChild.
#include "utilities.h"

#include "core/tbbuiltinactions.h"
#include "languageutilities.h"
#include "qtaeshandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QPalette>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QtDebug>

namespace {

// ownPrefix decides in getActionCategory whether an action id is looked up among the built-in
// groups at all. pluginSuffix ends a folder name but not an action id, so it is cut off before the
// two are compared.
const QString ownPrefix = TBBuiltInActions::Prefix;
const QString pluginSuffix = TBBuiltInActions::FolderSuffix;

// Both literals are read as UTF-8, which the Chinese fallbacks need.
QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// The built-in group a folder name is (allowLonger false) or an action id
// belongs to: the id is the group's or begins with it and a dot; the longest
// group wins.
const TBBuiltInActions::GroupCategory* findGroup(const QString& text, bool allowLonger)
{
    const TBBuiltInActions::GroupCategory* best = nullptr;
    // Starting at -1 lets the first match win whatever its length; afterwards only a strictly
    // longer group replaces it. With groups "a.b" and "a.b.c", the id "a.b.c.run" matches both,
    // and length 5 beats 3 in either table order.
    int bestLength = -1;
    for (const TBBuiltInActions::GroupCategory& entry : TBBuiltInActions::groupCategories) {
        const QString folder = entry.folder;
        const QString group = folder.chopped(pluginSuffix.size());
        // The dot keeps neighbours apart: "a.bc.run" does not belong to group "a.b". A folder name
        // has to equal the table's folder, suffix included.
        const bool match = allowLonger ? text == group || text.startsWith(group + QLatin1Char('.')) : text == folder;
        if (match && group.size() > bestLength) {
            best = &entry;
            bestLength = group.size();
        }
    }
    return best;
}

// The category of whatever belongs to no built-in group and names none itself.
QString customCategory()
{
    return LanguageUtilities::instance()->translate(QStringLiteral("Custom"), QStringLiteral("自定义"));
}

// A plugin folder's own category: its language file, then its manifest.
QString folderCategory(const QString& softwareUUID, const QString& pluginFolder)
{
    QString category = Utilities::readJsonFileValue(
        Utilities::getPluginLanguageFile(softwareUUID, pluginFolder), QStringLiteral("Category"));
    // The manifest is read only when the language file gives nothing. A manifest that is missing
    // or has no "Category" string yields an empty string here too, which ends in the custom
    // category.
    if (category.isEmpty())
        category = Utilities::readPluginManifest(pluginFolder).value(QStringLiteral("Category")).toString();
    return category.isEmpty() ? customCategory() : category;
}

// Bytes that are empty or not valid JSON give a null value, whose toObject() and toArray() are
// empty. Callers therefore see a damaged file as one without entries, not as an error.
QJsonValue parseJson(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue();
}

QByteArray readPlainFile(const QString& path)
{
    // Manifests and indexes are small; a huge file is not one of ours.
    constexpr qint64 limit = 16 * 1024 * 1024;
    QFile file(path);
    // The size is checked before anything is read, so an oversized file costs no memory; it counts
    // as unreadable and gives empty bytes, like a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return file.readAll();
}

// The stored form when present (and then only it: a damaged stored file must not
// silently fall back to an older plain one), else the plain JSON file.
QJsonValue readStoredOrPlain(const QString& folder, const QString& baseName)
{
    const QString stored = folder + QLatin1Char('/') + baseName + QStringLiteral(".loadingPackage");
    // Existence decides here, not success: when readLoadingPackage refuses the file it returns
    // empty bytes, and the result is a null value although a plain file may lie beside it.
    if (QFileInfo::exists(stored))
        return parseJson(Utilities::readLoadingPackage(stored));
    return parseJson(readPlainFile(folder + QLatin1Char('/') + baseName + QStringLiteral(".json")));
}

QString colorName(const QColor& color)
{
    // The alpha goes last, as #RRGGBBAA, where Qt's own HexArgb would put it first. Opaque red
    // gives "#FF0000FF"; an alpha of 10 is padded to "0A" so that the length stays nine
    // characters.
    return color.name(QColor::HexRgb).toUpper() + QStringLiteral("%1").arg(color.alpha(), 2, 16, QLatin1Char('0')).toUpper();
}

// Guards connectedModels, which is replaced and copied as a whole under it, so a reader holds a
// list that later changes do not touch.
QMutex connectedMutex;
QStringList connectedModels;

} // namespace

// vMix and YouTube are names in every language.
QString Utilities::getBuiltInCategoryName(TBBuiltInActions::Category category, const QString& defaultCategory)
{
    using TBBuiltInActions::Category;
    // There is no default branch: a value outside the enumerators leaves the switch and gets
    // defaultCategory, as Edition does.
    switch (category) {
    case Category::Edition: return defaultCategory;
    case Category::Toolbox: return translated("Toolbox", "工具箱");
    case Category::AudioPlayer: return translated("AudioPlayer", "音频播放器");
    case Category::Touchbar: return translated("Touchbar", "Touchbar");
    case Category::Multiaction: return translated("Multiaction", "操作流");
    case Category::ObsStudio: return translated("OBSStudio", "OBS Studio");
    case Category::Vmix: return QStringLiteral("vMix");
    case Category::YouTube: return QStringLiteral("YouTube");
    case Category::Network: return translated("Network", "网络");
    case Category::PlainText: return translated("PlainText", "纯文本");
    }
    return defaultCategory;
}

QString Utilities::getPluginLanguageFilePath(const QString& softwareUUID, const QString& pluginsPath,
                                             const QString& pluginFolderName)
{
    // An empty result means the name was refused as a child of pluginsPath; the caller then gets
    // an empty path and nothing is looked up.
    const QString folder = safeChild(pluginsPath, pluginFolderName);
    if (folder.isEmpty())
        return QString();
    return getPluginLanguageFile(softwareUUID, folder);
}

// Picks the file of the current language, else English. The path of en.json is returned without
// looking whether it exists, so a caller has to cope with a missing file.
QString Utilities::getPluginLanguageFile(const QString& softwareUUID, const QString& pluginFolder)
{
    if (pluginFolder.isEmpty())
        return QString();
    const QString folder = QDir::fromNativeSeparators(pluginFolder);
    const QString own = folder + QLatin1Char('/') + getLanguageCode(softwareUUID) + QStringLiteral(".json");
    if (QFileInfo(own).isFile())
        return QDir::toNativeSeparators(own);
    return QDir::toNativeSeparators(folder + QStringLiteral("/en.json"));
}

QString Utilities::getPluginCategory(const QString& pluginFolderName, const QString& pluginsPath,
                                     const QString& defaultCategory, const QString& softwareUUID)
{
    // Built-in folder names are settled from the table before any path is made, so they need no
    // folder on disk.
    if (const TBBuiltInActions::GroupCategory* entry = findGroup(pluginFolderName, false))
        return getBuiltInCategoryName(entry->category, defaultCategory);
    const QString folder = safeChild(pluginsPath, pluginFolderName);
    if (folder.isEmpty())
        return customCategory();
    return folderCategory(softwareUUID, folder);
}

// Tries the built-in group, then the plugin's own folder, then a default. An id with our prefix
// but neither group nor folder gets defaultCategory; a foreign id without a folder gets the custom
// category. pluginFolder is a path here, not a bare name as in getPluginCategory.
QString Utilities::getActionCategory(const QString& actionUUID, const QString& pluginFolder,
                                     const QString& defaultCategory, const QString& softwareUUID)
{
    const bool own = actionUUID.startsWith(ownPrefix);
    if (own) {
        if (const TBBuiltInActions::GroupCategory* entry = findGroup(actionUUID, true))
            return getBuiltInCategoryName(entry->category, defaultCategory);
    }
    if (!pluginFolder.isEmpty())
        return folderCategory(softwareUUID, pluginFolder);
    return own ? defaultCategory : customCategory();
}

QJsonObject Utilities::readPluginManifest(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // A document whose root is an array becomes an empty object, so callers can look up keys
    // without checking the shape first.
    return readStoredOrPlain(QDir::fromNativeSeparators(folder), QStringLiteral("manifest")).toObject();
}

QJsonArray Utilities::readIconPackIndex(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // The index has to be an array at its root; an object there gives an empty list.
    return readStoredOrPlain(QDir::fromNativeSeparators(folder), QStringLiteral("icons")).toArray();
}

void Utilities::setConnectedDevices(const QStringList& deviceUUIDs)
{
    QMutexLocker lock(&connectedMutex);
    connectedModels = deviceUUIDs;
}

QStringList Utilities::connectedDevices()
{
    QMutexLocker lock(&connectedMutex);
    return connectedModels;
}

// Only the version is taken from the manifest; the plugin's uuid comes from the folder name, and
// the rest from the settings, the palette, the screen and the connected devices.
QJsonObject Utilities::getPluginInfo(const QString& softwareUUID, const QString& pluginFolderName,
                                     const QJsonObject& manifest)
{
    const QJsonObject application{
        {QStringLiteral("font"), getApplicationFontFamily()},
        {QStringLiteral("language"), getLanguageCode(softwareUUID)},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("platformVersion"), QSysInfo::productVersion()},
        {QStringLiteral("version"), QStringLiteral(TB_VERSION)},
    };

    // Without a GUI application, or without any application object, the cast gives null and a
    // default palette stands in.
    const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                 ? QGuiApplication::palette()
                                 : QPalette();
    const QJsonObject colors{
        {QStringLiteral("buttonPressedBackgroundColor"), colorName(palette.color(QPalette::Dark))},
        {QStringLiteral("buttonPressedBorderColor"), colorName(palette.color(QPalette::Mid))},
        {QStringLiteral("buttonPressedTextColor"), colorName(palette.color(QPalette::ButtonText))},
        {QStringLiteral("disabledColor"),
         colorName(palette.color(QPalette::Disabled, QPalette::ButtonText))},
        {QStringLiteral("highlightColor"), colorName(palette.color(QPalette::Highlight))},
        {QStringLiteral("mouseDownColor"), colorName(palette.color(QPalette::Highlight).darker(120))},
    };

    int devicePixelRatio = 1;
    // The ratio is reduced to 1 or 2: a screen at 1.25 reports 1, one at 1.5 or at 3 reports 2.
    // Without a GUI application or a primary screen it stays 1.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        devicePixelRatio = QGuiApplication::primaryScreen()->devicePixelRatio() >= 1.5 ? 2 : 1;

    QJsonArray devices;
    // A copy is taken, so the lock is free again while getDeviceInfo runs for each entry.
    const QStringList models = connectedDevices();
    for (const QString& model : models)
        devices.append(getDeviceInfo(model));

    QString uuid = pluginFolderName;
    if (uuid.endsWith(pluginSuffix))
        uuid.chop(pluginSuffix.size());
    const QJsonObject plugin{
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("version"), manifest.value(QStringLiteral("Version")).toString()},
    };

    return QJsonObject{
        {QStringLiteral("application"), application},
        {QStringLiteral("colors"), colors},
        {QStringLiteral("devicePixelRatio"), devicePixelRatio},
        {QStringLiteral("devices"), devices},
        {QStringLiteral("plugin"), plugin},
    };
}

QJsonObject Utilities::getPluginInfoFromFolder(const QString& softwareUUID, const QString& pluginFolder)
{
    if (pluginFolder.isEmpty() || !QFileInfo(pluginFolder).isDir())
        return {};
    // cleanPath drops a trailing slash, without which fileName() would be empty: "/plugins/x/" has
    // to give "x", the name the uuid is made from.
    return getPluginInfo(softwareUUID, QFileInfo(QDir::cleanPath(pluginFolder)).fileName(),
                         readPluginManifest(pluginFolder));
}

namespace {

// The stored form of plugin manifests and icon-pack indexes:
//   "TBLP", version 1, then QtAESHandler's sealed form (12-byte nonce,
//   AES-256-GCM ciphertext, 16-byte tag) with the five header bytes as
//   associated data.
// The key ships with the program, so this keeps casual readers out and detects
// damage; it protects nothing from anyone holding the program. The key may be
// replaced in the settings file ("LoadingPackage/Key", 64 hex digits).
const QByteArray packageMagic("TBLP");
constexpr char packageVersion = 1;
// Applies to the sealed file, and is checked before it is read into memory.
constexpr qint64 packageLimit = 4 * 1024 * 1024;
const char builtInPackageKey[] = "5f1c9a3e7b2d48a6c0e4f2918b7d3a65e19c4b7f0a2d6e8c3b5f7a9d1e2c4b68";

QByteArray loadingPackageKey()
{
    // Opened at each call, so a key changed in the file counts from the next package on.
    const QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    const QString configured = settings.value(QStringLiteral("LoadingPackage/Key")).toString().trimmed();
    if (!configured.isEmpty()) {
        const QByteArray key = QByteArray::fromHex(configured.toLatin1());
        // fromHex skips characters that are not hex digits, so lengths alone prove little: 64
        // characters with one "z" among them still decode to 32 bytes. Encoding the key again and
        // comparing it with the lower-cased text catches this, while capital digits stay allowed.
        if (configured.size() == 2 * QtAESHandler::KeySize && key.size() == QtAESHandler::KeySize
            && key.toHex() == configured.toLatin1().toLower())
            return key;
        qWarning() << "the stored-package key in the settings file is not 64 hex digits; using the built-in key";
    }
    return QByteArray::fromHex(builtInPackageKey);
}

} // namespace

// Each failure gives an empty array; all but a file that cannot be opened are also logged. An
// empty result thus does not tell a missing file from a damaged one.
QByteArray Utilities::readLoadingPackage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > packageLimit) {
        qWarning() << "stored package too large:" << path;
        return {};
    }
    const QByteArray bytes = file.readAll();
    const QByteArray header = packageMagic + QByteArray(1, packageVersion);
    // The shortest package accepted is 5 header bytes, 12 of nonce and 16 of tag, 33 in all, which
    // holds no content. Checking this first spares decrypt a cut-off input.
    if (!bytes.startsWith(header)
        || bytes.size() < header.size() + QtAESHandler::NonceSize + QtAESHandler::TagSize) {
        qWarning() << "not a stored package of a known version:" << path;
        return {};
    }
    bool ok = false;
    // The header is left out of the sealed bytes but passed as associated data, so decryption
    // succeeds only if the package was sealed with exactly these five bytes.
    const QByteArray plain = QtAESHandler::decrypt(bytes.mid(header.size()), loadingPackageKey(), &ok, header);
    if (!ok) {
        qWarning() << "stored package damaged or sealed with another key:" << path;
        return {};
    }
    return plain;
}

// Builds the text of a call, such as show("a\"b","c"), or show() without arguments. Arguments are
// escaped and always arrive as strings; function is inserted as it stands, so it has to be a
// callable expression already.
QString Utilities::javaScriptCall(const QString& function, const QStringList& arguments)
{
    QStringList literals;
    for (const QString& argument : arguments) {
        // A one-element JSON array is the string's JSON literal between brackets.
        const QByteArray array = QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact);
        // The compact array ["x"] is 5 bytes long; taking 3 from position 1 leaves "x" with its
        // quotes.
        literals.append(QString::fromUtf8(array.mid(1, array.size() - 2)));
    }
    return function + QLatin1Char('(') + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}
