#include "plugins/tbpluginmanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "core/tbbuiltinactions.h"
#include "utilities.h"

namespace {

const QString pluginSuffix = QStringLiteral(".sdPlugin");

bool isBuiltInPluginName(const QString& folderName)
{
    return std::any_of(std::begin(TBBuiltInActions::pluginFolders), std::end(TBBuiltInActions::pluginFolders),
                       [&](QLatin1String name) { return folderName.contains(name); });
}

QFileInfoList pluginFolders(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Not every file system records a birth time; the change time then stands in,
// which still follows the order in which folders were installed.
QDateTime creationTime(const QFileInfo& info)
{
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.metadataChangeTime();
}

}  // namespace

QMutex TBPluginManager::recordLock;
TBPluginManager* TBPluginManager::self = nullptr;
bool TBPluginManager::quittingFlag = false;

TBPluginManager* TBPluginManager::instance(LanguageUtilities* languageUtilities, QObject* parent)
{
    QMutexLocker locker(&TBPluginManager::recordLock);
    if (!TBPluginManager::self && !TBPluginManager::quittingFlag)
        TBPluginManager::self = new TBPluginManager(languageUtilities, parent);
    return TBPluginManager::self;
}

bool TBPluginManager::isQuitting()
{
    QMutexLocker locker(&TBPluginManager::recordLock);
    return TBPluginManager::quittingFlag;
}

QString TBPluginManager::shortUUID(const QString& uuid)
{
    constexpr int shown = 8;
    return uuid.size() <= shown ? uuid : uuid.left(shown) + QChar(0x2026);
}

void TBPluginManager::release()
{
    TBPluginManager* manager = nullptr;
    {
        // The flag and the pointer change together, so whoever tests the flag
        // under the lock never reaches a manager that is being destroyed.
        QMutexLocker locker(&TBPluginManager::recordLock);
        if (TBPluginManager::quittingFlag)
            return;
        TBPluginManager::quittingFlag = true;
        manager = TBPluginManager::self;
        TBPluginManager::self = nullptr;
    }
    delete manager;
}

TBPluginManager::TBPluginManager(LanguageUtilities* languageUtilities, QObject* parent)
    : QObject(parent), languageUtilities(languageUtilities)
{
    privatePluginsFolder = QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/')
                                                    + QStringLiteral("plugins") + QLatin1Char('/'));
    userPluginsFolder = QDir::toNativeSeparators(Utilities::getAppDataPath() + QLatin1Char('/')
                                                 + QStringLiteral("plugins") + QLatin1Char('/'));
}

void TBPluginManager::setSoftwareUUID(const QString& softwareUUID)
{
    this->softwareUUID = softwareUUID;
}

void TBPluginManager::setCategory(const QString& category)
{
    this->category = category;
}

QHash<QString, QJsonObject> TBPluginManager::privatePluginManifests()
{
    if (!privateScanned)
        scanPrivatePlugins();
    return privateManifests;
}

QList<QPair<QString, QJsonObject>> TBPluginManager::pluginManifests()
{
    if (!userScanned)
        scanUserPlugins();
    return pluginList;
}

void TBPluginManager::scanPrivatePlugins()
{
    privateScanned = true;
    // Built-in plugins ship plain manifests only; every one is kept as private,
    // whatever it says about itself.
    for (const QFileInfo& folder : pluginFolders(privatePluginsFolder)) {
        const QString name = folder.fileName();
        if (!name.endsWith(pluginSuffix) || !isBuiltInPluginName(name))
            continue;
        QFile file(folder.absoluteFilePath() + QStringLiteral("/manifest.json"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (document.isObject() && !document.object().isEmpty()) {
            privateManifests.insert(name, document.object());
            forgetActionOwners();
        }
    }
}

void TBPluginManager::scanUserPlugins()
{
    userScanned = true;
    QFileInfoList folders = pluginFolders(userPluginsFolder);
    // Oldest first; folders created at the same moment keep their name order.
    std::stable_sort(folders.begin(), folders.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return creationTime(a) < creationTime(b);
    });
    for (const QFileInfo& folder : folders) {
        const QString path = folder.absoluteFilePath();
        if (!path.endsWith(pluginSuffix))
            continue;
        // Left behind should this plugin bring the process down, so the next
        // start can name it.
        Utilities::setLoadingErrorInfo(path);
        loadPlugin(path);
        Utilities::setLoadingErrorInfo(QString());
    }
}

bool TBPluginManager::registerManifest(const QString& pluginFolderName, const QJsonObject& manifest)
{
    if (manifest.isEmpty())
        return false;
    if (manifest.value(QStringLiteral("PrivateAPI")).toBool()) {
        privateManifests.insert(pluginFolderName, manifest);
    } else {
        // A folder loaded again (an update in the same run) replaces its entry
        // in place, so every lookup by folder name sees the new manifest.
        const auto entry = std::find_if(pluginList.begin(), pluginList.end(),
                                        [&](const auto& e) { return e.first == pluginFolderName; });
        if (entry != pluginList.end())
            entry->second = manifest;
        else
            pluginList.append({pluginFolderName, manifest});
    }
    forgetActionOwners();
    return true;
}

QJsonObject TBPluginManager::privatePluginManifest(const QString& pluginFolderName) const
{
    return privateManifests.value(pluginFolderName);
}

QJsonObject TBPluginManager::pluginManifest(const QString& pluginFolderName) const
{
    for (const auto& entry : pluginList) {
        if (entry.first == pluginFolderName)
            return entry.second;
    }
    return {};
}

void TBPluginManager::forgetActionOwners()
{
    QMutexLocker locker(&actionIndexLock);
    actionIndexBuilt = false;
}

TBPluginManager::ActionOwner TBPluginManager::actionOwner(const QString& actionUUID) const
{
    QMutexLocker locker(&actionIndexLock);
    if (actionIndexBuilt)
        return actionIndex.value(actionUUID);
    actionIndex.clear();
    // The first declaration wins: built-in manifests before installed ones, and
    // within a manifest the first entry carrying the UUID.
    const auto index = [this](const QString& folder, const QJsonObject& manifest) {
        const QJsonArray actions = manifest.value(QStringLiteral("Actions")).toArray();
        for (const QJsonValue& value : actions) {
            const QJsonObject action = value.toObject();
            const QString uuid = action.value(QStringLiteral("UUID")).toString();
            if (!uuid.isEmpty() && !actionIndex.contains(uuid))
                actionIndex.insert(uuid, {QDir(folder).absolutePath(), action});
        }
    };
    // Built-in folders in name order, so that an id two of them declare always
    // resolves to the same one.
    QStringList builtIn = privateManifests.keys();
    std::sort(builtIn.begin(), builtIn.end());
    for (const QString& name : builtIn)
        index(privatePluginsFolder + name, privateManifests.value(name));
    for (const auto& entry : pluginList)
        index(userPluginsFolder + entry.first, entry.second);
    actionIndexBuilt = true;
    return actionIndex.value(actionUUID);
}

QJsonObject TBPluginManager::actionManifest(const QString& actionUUID) const
{
    return actionOwner(actionUUID).action;
}

QString TBPluginManager::pluginPathForAction(const QString& actionUUID) const
{
    return actionOwner(actionUUID).pluginFolderPath;
}

QStringList TBPluginManager::applicationsToMonitor(const QString& actionUUID) const
{
    const QString folder = pluginPathForAction(actionUUID);
    if (folder.isEmpty())
        return {};
    const QJsonArray windows = Utilities::readPluginManifest(folder)
                                   .value(QStringLiteral("ApplicationsToMonitor"))
                                   .toObject()
                                   .value(QStringLiteral("windows"))
                                   .toArray();
    QStringList applications;
    for (const QJsonValue& value : windows)
        applications.append(value.toString());
    return applications;
}
