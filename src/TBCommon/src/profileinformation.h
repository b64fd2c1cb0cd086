#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// The identity of one profile, as the profile store hands it to the
// foreground-application monitor and carries it in its signals.
struct ProfileInformation
{
    QString profileName;
    QString profilePath;
    QString deviceUUID;
    QString name;
    QString appIdentifier;
    QStringList appIdentifiers{QString(), QString(), QString()};
    QString reserved;

    ProfileInformation() = default;
    ProfileInformation(const QString& profileName, const QString& profilePath,
                       const QString& deviceUUID, const QString& name,
                       const QString& appIdentifier, const QString& reserved)
        : profileName(profileName), profilePath(profilePath), deviceUUID(deviceUUID),
          name(name), appIdentifier(appIdentifier), reserved(reserved)
    {
    }

    bool operator==(const ProfileInformation& other) const
    {
        return profileName == other.profileName && profilePath == other.profilePath;
    }
    bool operator!=(const ProfileInformation& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ProfileInformation)
