#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "profileinformation.h"
#include "profiles/tbprofiletypes.h"
#include "tbtypes.h"

// The profile store: profiles, their pages and folder children as folders with a
// "manifest.json" below the profiles folder of the data root, the actions stored
// in them, the registered profiles of every deck model, import and export
// packages and the default profiles of the program folder.
//
// The GUI thread and the multi-action runner both use it, so every operation on
// the cache, the registry and the manifests runs under one recursive mutex.
// Every manifest is written through Utilities::saveFile: a crash or a full disk
// leaves the old or the new manifest, never a cut one, and the two backups beside
// it (manifest.json.bak0, the newer, and manifest.json.bak1) repair what was
// broken by other means.
class TBProfileManager : public QObject
{
    Q_OBJECT

public:
    // (tbprofilemanager.cpp)
    static TBProfileManager* instance();
    static void release();

    // ---- Folders, loading and saving (tbprofilemanager_cache.cpp) ----------

    // The ".sdProfile" folders of the profiles folder, oldest first.
    QStringList listProfileFolders();
    // Loads (and caches) one top-level folder; empty for a non-profile folder.
    ProfileData loadProfile(const QString& folderName);
    // The cached profile or sub-profile of that name whose folder is profilePath,
    // loaded on a miss; empty (and "Can not find profile") when there is none.
    ProfileData getProfileData(const QString& profileName, const QString& profilePath);
    // Writes the record's manifest to its manifest path and refreshes the cache.
    bool saveProfile(const ProfileData& profile);

    // ---- Backups (tbprofilemanager_manifests.cpp) ----------------------------

    // Replaces a missing, empty, unparsable or wrong-shaped manifest of that
    // top-level folder, and of each of its pages and folder children, with the
    // newest of its backups that is a good manifest; a good manifest stays.
    void restoreBackup(const QString& profileName);
    // Moves that top-level folder, backups and all, into the quarantine and, when
    // its manifest has a good backup, puts a copy back with that backup as its
    // manifest. Returns the quarantine entry; "" when nothing was moved.
    QString quarantineProfile(const QString& profileName);

    // ---- Creating profiles (tbprofilemanager.cpp; pages and folder children
    // in tbprofilemanager_pages.cpp) -------------------------------------------

    ProfileData createProfile(const QString& deviceUUID, const QString& serialNumber);
    ProfileData createBtnProfile(const QString& deviceUUID, const QString& serialNumber);
    void removeProfile(const QString& profileName);
    void renameProfile(const ProfileInformation& profileInformation);
    ProfileData createPageProfile(const QString& deviceUUID, const QString& profileName,
                                  const QJsonObject& actions);
    ProfileData createFolderActionProfile(const QString& deviceUUID,
                                          const QString& parentProfileName);
    bool copyFolderActionProfile(const QString& sourceMainPath, const QString& childName,
                                 const QString& targetMainPath, const QString& newName);
    bool removeFolderActionProfile(const QString& profileName, const QString& parentProfileName);

    // ---- Identifiers (tbprofilemanager_identifiers.cpp) -----------------------

    // "%1-%2-%3-%4-%5" (8, 4, 4, 4, 12 of [A-Z0-9]) that no action or sub-action
    // of any profile on disk carries and that was not handed out before.
    QString getNewActionID();
    // A new "….sdProfile" folder (created) at the top level, or below the
    // "profiles" folder of parentName; "" when it cannot be created.
    QString getNewTBProfileName(const QString& parentName);
    // 27 of [A-Z0-9] + "." + suffix, not yet in <profilePath>/Images.
    QString getNewImageFileName(const QString& profilePath, const QString& suffix);

    // ---- The current profile of a model (tbprofilemanager.cpp) ---------------

    QString getCurrentProfileName();
    QString getCurrentProfilePath();
    QJsonDocument loadCurrentDeviceManifest();
    ProfileData getOrCreateCurrentProfile(const QString& deviceUUID, QString& profileName,
                                          QString& profilePath);
    ProfileData getOrCreateCurrentProfilePage(const QString& deviceUUID, QString& profileName,
                                              QString& profilePath, int page);

    // ---- Pages and folder children (tbprofilemanager_pages.cpp) ---------------

    QJsonObject getPages(const QString& profileName, const QString& profilePath);
    void updateProfilePages(const QJsonObject& pages, const QString& profileName,
                            const QString& profilePath);
    QStringList getAllPageTBProfileNames();
    QStringList getAllPageProfilePaths();
    ProfileData getFolderProfileData(const QString& childName, const QString& mainProfilePath);

    // ---- Registered profiles (tbprofilemanager_registry.cpp) ------------------

    void insertManifestProfileName(const ProfileInformation& profileInformation);
    void removeProfileInformation(const ProfileInformation& profileInformation);
    QHash<QString, QList<ProfileInformation>> getProfileInformationHash();
    QList<ProfileInformation> getProfileInformationList(const QString& deviceUUID);
    void setProfileInformationList(const QString& deviceUUID, const QStringList& profileNames);
    void setProfileAppIdentifier(const ProfileInformation& profileInformation);

    // ---- Packages and default profiles (tbprofilemanager_packages.cpp) --------

    // Unpacks a ".tessaBoardProfile", ".TBProfile" or ".tromvaldeckProfile" package
    // in the background into a new folder with fresh ActionIDs, registers it and,
    // when it is of the model shown, emits sigImportProfile. fromStore: the file is
    // the store's download and is deleted once copied.
    bool importProfile(const QString& packagePath, bool fromStore = false);
    // Packs the folder (without its backups) into targetFile, replacing it.
    bool exportProfile(const QString& profilePath, const QString& targetFile);
    void installDefaultProfiles();
    void reinstallDefaultProfiles();

    // ---- Pending edits of the inspector, read back by the canvas
    // (tbprofilemanager_actions.cpp) -------------------------------------------

    void setActionTmpSettings(const QMap<QString, QJsonObject>& settings);
    void setActionTmpPageIndex(const QMap<QString, int>& pageIndex);
    QMap<QString, QJsonObject> actionTmpSettings();
    QMap<QString, int> actionTmpPageIndex();

    // Written by the profile panel and editor; read by the key cells.
    int profileCount = 0;
    // Pages of the profile last chosen, at least 1.
    int selectedProfilePageCount = 1;
    // {"appId": 0, "applications": [{"name", "path", "image"}]}, filled by a key cell.
    QJsonObject applicationList;

public slots:
    // Editing the actions of a profile (tbprofilemanager_actions.cpp).
    bool onInsertAction(const QString& profileName, const QString& profilePath,
                        const ActionData& actionData);
    bool onRemoveAction(const QString& profileName, const QString& profilePath, int column,
                        int row);
    ActionData onGetAction(const QString& profileName, const QString& profilePath, int column,
                           int row);

signals:
    void sigImportProfile(QString deviceUUID, ProfileInformation profileInformation);

private:
    explicit TBProfileManager(QObject* parent = nullptr);
    ~TBProfileManager() override;

    // Cache (tbprofilemanager_cache.cpp)
    int cacheIndex(const QString& profileName, const QString& profilePath) const;
    void cacheStore(const ProfileData& profile);
    void cacheDropBelow(const QString& folder);
    static void fillFromManifest(ProfileData& profile);
    ProfileData readProfileFolder(const QString& profileName, const QString& folder);
    // getProfileData without the log line, for places where a miss is expected.
    ProfileData getProfileDataQuiet(const QString& profileName, const QString& profilePath);

    // Manifest files (tbprofilemanager_manifests.cpp)
    static bool writeManifestFile(const QString& manifestPath, const QJsonDocument& manifest,
                                  bool withBackup = true);
    static void rotateBackups(const QString& manifestPath);
    static QJsonDocument readManifestFile(const QString& manifestPath);

    // Identifiers (tbprofilemanager_identifiers.cpp)
    void collectActionIds(const QJsonValue& value);
    void ensureActionIdsScanned();
    static QString randomGroups();
    void giveFreshActionIds(QJsonObject& actions);

    // Registry and the foreground monitor (tbprofilemanager_registry.cpp)
    static ProfileInformation informationFromProfile(const ProfileData& profile);
    static bool hasMonitoredApplication(const ProfileInformation& information);
    static void monitorAdd(const ProfileInformation& information);
    static void monitorRemove(const ProfileInformation& information);

    // Paths (tbprofilemanager.cpp)
    QString profileFolder(const QString& profileName) const;
    bool isInsideProfiles(const QString& path) const;

    // Packages (tbprofilemanager_packages.cpp): a copy of the package and an unpack folder in the profiles
    // folder, both removed once the profile stands in its new folder.
    struct PendingImport
    {
        QString newName;  // the fresh folder the profile lands in
        QString zipCopy;
        QString staging;
    };
    bool prepareImport(const QString& packagePath, bool removeSource, PendingImport* job);
    ProfileData finishImport(const PendingImport& job, const QString& topName,
                             const QString& onlyDeviceUUID, bool rememberAsCurrent);
    void abandonImport(const PendingImport& job);
    int installDefaultSet(const QString& folder, const QString& onlyDeviceUUID);

    mutable QRecursiveMutex m_mutex;
    QVector<ProfileData> m_profiles;
    QHash<QString, QList<ProfileInformation>> m_profileInformation;
    QSet<QString> m_actionIds;
    bool m_actionIdsScanned = false;
    int m_copyDepth = 0;
    QMap<QString, QJsonObject> m_actionTmpSettings;
    QMap<QString, int> m_actionTmpPageIndex;

    static TBProfileManager* s_instance;
};
