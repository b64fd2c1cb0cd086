// The registered profiles of every deck model and their hand-over to the
// foreground-application monitor, which switches profiles by application.
#include "profiles/tbprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QMutexLocker>

#include "core/tbcoreconfiguration.h"
#include "monitordisplayfrontapplicationtool.h"
#include "utilities.h"

// Reads AppIdentifier and the slots AppIdentifier0 to AppIdentifier2 from the manifest. An absent
// key becomes an empty string, which counts as an unused slot.
ProfileInformation TBProfileManager::informationFromProfile(const ProfileData& profile)
{
    const QJsonObject root = profile.manifest.object();
    ProfileInformation information(profile.profileName, profile.profilePath, profile.deviceUUID,
                                   profile.name,
                                   root.value(QStringLiteral("AppIdentifier")).toString(),
                                   QString());
    for (int i = 0; i < 3; ++i)
        information.appIdentifiers[i] = root.value(QStringLiteral("AppIdentifier%1").arg(i)).toString();
    return information;
}

// Decides whether the monitor is told about a profile. Slots ["*", "", ""] give false, while ["",
// "*", "editor"] give true; the single appIdentifier field is not consulted.
bool TBProfileManager::hasMonitoredApplication(const ProfileInformation& information)
{
    // "*" marks the default profile and "" an unused slot: neither is an application.
    for (const QString& id : information.appIdentifiers) {
        if (!id.isEmpty() && id != QLatin1String("*"))
            return true;
    }
    return false;
}

// Called under the store's lock, so the monitor sees registrations in the
// store's order; it only takes its own short lock and never calls back inside.
void TBProfileManager::monitorAdd(const ProfileInformation& information)
{
    MonitorDisplayFrontApplicationTool::instance()->addMonitorApplication(information);
}

void TBProfileManager::monitorRemove(const ProfileInformation& information)
{
    MonitorDisplayFrontApplicationTool::instance()->removeMonitorApplication(information);
}

// A profile equal to one already listed is ignored, so repeated registration neither doubles the
// entry nor adds it to the monitor again.
void TBProfileManager::insertManifestProfileName(const ProfileInformation& profileInformation)
{
    QMutexLocker locker(&m_mutex);
    QList<ProfileInformation>& list = m_profileInformation[profileInformation.deviceUUID];
    if (list.contains(profileInformation))
        return;
    list.append(profileInformation);
    if (hasMonitoredApplication(profileInformation))
        monitorAdd(profileInformation);
}

void TBProfileManager::removeProfileInformation(const ProfileInformation& profileInformation)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_profileInformation.find(profileInformation.deviceUUID);
    if (it == m_profileInformation.end())
        return;
    // Running backwards keeps the indexes still to be visited valid after takeAt.
    for (int i = it->size() - 1; i >= 0; --i) {
        if (it->at(i) == profileInformation) {
            const ProfileInformation removed = it->takeAt(i);
            // The stored entry goes to the monitor and not the argument, whose identifiers may
            // differ from the registered ones.
            if (hasMonitoredApplication(removed))
                monitorRemove(removed);
        }
    }
    // A model without profiles keeps no key, so the hash holds no empty lists after a removal.
    if (it->isEmpty())
        m_profileInformation.erase(it);
}

// Hands out a copy, so callers can go through it without holding the lock.
QHash<QString, QList<ProfileInformation>> TBProfileManager::getProfileInformationHash()
{
    QMutexLocker locker(&m_mutex);
    return m_profileInformation;
}

// Copies the list under the lock and releases this hold before asking for the stored order, so
// this method adds no locking around the database query.
QList<ProfileInformation> TBProfileManager::getProfileInformationList(const QString& deviceUUID)
{
    QList<ProfileInformation> list;
    {
        QMutexLocker locker(&m_mutex);
        list = m_profileInformation.value(deviceUUID);
    }
    if (list.size() < 2)
        return list;
    QStringList names;
    for (const ProfileInformation& information : qAsConst(list))
        names.append(information.profileName);
    // The user's order lives in the device cache database; profiles it does not
    // name yet follow in registration order.
    const QStringList order =
        Utilities::getProfileSortList(TBCoreConfiguration::getSoftwareUUID(), deviceUUID, names);
    QList<ProfileInformation> ordered;
    for (const QString& name : order) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).profileName == name) {
                // Taking the entry out of list places it only once and leaves the unnamed ones for
                // the end. With A, B, C registered and the order C, A, the result is C, A, B.
                ordered.append(list.takeAt(i));
                break;
            }
        }
    }
    ordered.append(list);
    return ordered;
}

// Rebuilds the model's list in the given order. Names that are not registered are skipped, and
// registered profiles that are not named drop out: A, B, C with the names C, A, X becomes C, A. A
// repeated name adds nothing twice.
void TBProfileManager::setProfileInformationList(const QString& deviceUUID,
                                                 const QStringList& profileNames)
{
    QMutexLocker locker(&m_mutex);
    const QList<ProfileInformation> old = m_profileInformation.value(deviceUUID);
    QList<ProfileInformation> rebuilt;
    for (const QString& name : profileNames) {
        for (const ProfileInformation& information : old) {
            if (information.profileName == name && !rebuilt.contains(information))
                rebuilt.append(information);
        }
    }
    if (rebuilt.isEmpty())
        m_profileInformation.remove(deviceUUID);
    else
        m_profileInformation.insert(deviceUUID, rebuilt);
}

// Writes the identifiers to the manifest first, then to the registered entry, and tells the
// monitor last. A failed save returns before the registry or the monitor is touched.
void TBProfileManager::setProfileAppIdentifier(const ProfileInformation& profileInformation)
{
    QMutexLocker locker(&m_mutex);
    ProfileInformation before;
    ProfileInformation after;
    {
        ProfileData profile =
            getProfileData(profileInformation.profileName, profileInformation.profilePath);
        if (profile.isEmpty())
            return;
        // Must be taken before the manifest is edited, as it holds the identifiers the monitor has
        // to forget.
        before = informationFromProfile(profile);
        QJsonObject root = profile.manifest.object();
        for (int i = 0; i < profileInformation.appIdentifiers.size(); ++i)
            root.insert(QStringLiteral("AppIdentifier%1").arg(i), profileInformation.appIdentifiers.at(i));
        root.insert(QStringLiteral("AppIdentifier"), profileInformation.appIdentifier);
        profile.manifest = QJsonDocument(root);
        if (!saveProfile(profile))
            return;
        after = informationFromProfile(profile);

        auto it = m_profileInformation.find(profile.deviceUUID);
        if (it != m_profileInformation.end()) {
            for (ProfileInformation& information : *it) {
                if (information == profileInformation) {
                    information.appIdentifier = after.appIdentifier;
                    information.appIdentifiers = after.appIdentifiers;
                    // The monitor should get the entry as registered; if none matches, the one
                    // read from the manifest is used.
                    after = information;
                }
            }
        }
    }
    // Removal comes before adding, since both describe the same profile and the reverse order
    // could take out the new entry. A change from "*" to an application only adds; a change from
    // an application to empty slots only removes.
    if (hasMonitoredApplication(before))
        monitorRemove(before);
    if (hasMonitoredApplication(after))
        monitorAdd(after);
}
