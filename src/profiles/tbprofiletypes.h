#pragma once

#include <QJsonDocument>
#include <QList>
#include <QString>

#include "tbtypes.h"

// One loaded profile, page or folder child: where it lives and its manifest.
// A plain value; the profile store hands out copies, so changing one changes
// nothing on disk until it goes back through TBProfileManager::saveProfile.
class ProfileData
{
public:
    QString profileName;   // the folder name ("….sdProfile", or "btn_<model>")
    QString profilePath;   // the folder, native separators
    QString manifestPath;  // <profilePath>/manifest.json
    QJsonDocument manifest;
    QString deviceModel;  // "DeviceModel"
    QString deviceUUID;   // "DeviceUUID": the deck model id
    QString serialNumber;
    QString name;     // "Name": the display name
    QString version;  // "Version"
    QString theme;
    QString parentProfileName;  // the top-level profile folder of a page or folder child
    bool isSubProfile = false;  // a page or folder child below another profile

    bool isEmpty() const { return manifest.isNull() || manifest.isEmpty(); }

    // The actions of the manifest's "Actions" object, one per key in key order.
    // Only the keys a key cell stores are read (ActionID, Actions, Name, Settings,
    // State, States, UUID, setTitleString, setImageString).
    QList<ActionData> actionList() const;
};
