#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPixmap>
#include <QString>

#include "imagestruct.h"

// The kind of a knob event handed to a knob cell. The values travel between the
// device layer, the canvas and the key cells, so they are fixed.
enum KnobActionType {
    KnobPress = 0,
    KnobStepPlus = 1,  // clockwise
    KnobStepMinus = 2  // counter-clockwise
};

// One action placed on a key, knob or touch area, or offered by a plugin
// manifest. A plain value: copied freely between the canvas, the key cells, the
// inspector and the profile store.
class ActionData
{
public:
    ActionData() = default;
    ActionData(int column, int row, const QString& ActionID, const QJsonArray& Actions,
               const QString& Icon, const QString& Name, const QString& PropertyInspectorPath,
               int State, const QJsonArray& States, const QJsonArray& Controllers,
               bool SupportedInMultiActions, bool OnlySupportedInMultiActions,
               bool reservedFlag, const QString& Tooltip, const QString& UUID,
               bool DisableCaching, bool VisibleInActionsList, bool UserTitleEnabled);
    // Defaults, then every listed key present in the object. "State" and
    // "Controller" are never read: an action taken from a manifest or drag data
    // starts in state 0 and gets its controller from the cell it lands on.
    explicit ActionData(const QJsonObject& object);
    static ActionData fromJson(const QJsonObject& object);

    QString coordinates = QStringLiteral("-1,-1");
    QString ActionID;
    QJsonArray Actions;  // sub-action objects of a multi-action
    QString Icon;
    QString Name;
    QString PropertyInspectorPath;
    QJsonObject Settings;
    int State = 0;
    QJsonArray States;
    QString Controller;
    QJsonArray Controllers;
    bool SupportedInMultiActions = true;
    bool OnlySupportedInMultiActions = false;
    bool reservedFlag = false;
    QString Tooltip;
    QString UUID;  // the action type; empty for an empty slot
    bool DisableCaching = false;
    bool VisibleInActionsList = true;
    bool UserTitleEnabled = true;
    QString setTitleString;
    QString setImageString;
};

// One installed plugin's manifest. pluginFolderName and pluginsPath are not in
// the manifest; whoever builds the record from a folder sets them (the plugin's
// folder is pluginsPath, a separator and pluginFolderName).
class PluginData
{
public:
    PluginData() = default;
    explicit PluginData(const QJsonObject& manifest);

    QString Name;
    QString Version;
    QString Author;
    QString Description;
    QString Category;
    QString CategoryIcon;
    QString Icon;
    QString CodePath;
    QString CodePathWin;
    QString CodePathMac;
    int SDKVersion = 0;
    QString SoftwareMinimumVersion;  // "Software"/"MinimumVersion"
    QJsonArray OS;
    QJsonArray DefaultWindowSize;
    QJsonArray Profiles;
    QJsonObject ApplicationsToMonitor;
    QString NodejsVersion;  // "Nodejs"/"Version"
    QString APIVersion;
    bool PrivateAPI = false;
    QList<ActionData> Actions;  // one per element of the manifest's "Actions"
    QString pluginFolderName;
    QString pluginsPath;
};

// An application or file offered to key actions.
class ApplicationData
{
public:
    ApplicationData() = default;
    ApplicationData(const QString& baseName, const QString& fileName, const QString& path,
                    const QString& givenPath, const QString& targetPath,
                    const QString& folderPath, const QPixmap& icon);

    QString baseName;
    QString fileName;
    QString path;
    QString givenPath;
    QString targetPath;  // canonical target of an executable, shortcut or link
    QString folderPath;
    QPixmap icon;
};
