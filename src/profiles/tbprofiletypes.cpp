/*
 * Turns the "Actions" object of a manifest into a list of ActionData, walking the keys in
 * QJsonObject's sorted order and copying the members that are present, so absent ones keep
 * ActionData's defaults.
 */
#include "profiles/tbprofiletypes.h"

#include <QJsonObject>

QList<ActionData> ProfileData::actionList() const
{
    QList<ActionData> actions;
    // A null document or one holding an array ends here: the caller gets an empty list, not an
    // error.
    if (!manifest.isObject())
        return actions;
    const QJsonObject root = manifest.object();
    if (!root.contains(QStringLiteral("Actions")))
        return actions;
    // A value that is not an object converts to an empty one, and the loop does not run.
    const QJsonObject stored = root.value(QStringLiteral("Actions")).toObject();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        ActionData action;
        const QJsonObject value = it.value().toObject();
        // An empty or non-object value still takes its place in the list, but without coordinates:
        // from "0,0": {} and "1,0": {"Name": "x"} come two entries, and only the second carries
        // its key.
        if (value.isEmpty()) {
            actions.append(action);
            continue;
        }
        action.coordinates = it.key();
        if (value.contains(QStringLiteral("ActionID")))
            action.ActionID = value.value(QStringLiteral("ActionID")).toString();
        if (value.contains(QStringLiteral("Actions")))
            action.Actions = value.value(QStringLiteral("Actions")).toArray();
        if (value.contains(QStringLiteral("Name")))
            action.Name = value.value(QStringLiteral("Name")).toString();
        if (value.contains(QStringLiteral("Settings")))
            action.Settings = value.value(QStringLiteral("Settings")).toObject();
        // A State that is not a number, such as the text "1", becomes 0.
        if (value.contains(QStringLiteral("State")))
            action.State = value.value(QStringLiteral("State")).toInt(0);
        if (value.contains(QStringLiteral("States")))
            action.States = value.value(QStringLiteral("States")).toArray();
        if (value.contains(QStringLiteral("UUID")))
            action.UUID = value.value(QStringLiteral("UUID")).toString();
        if (value.contains(QStringLiteral("setTitleString")))
            action.setTitleString = value.value(QStringLiteral("setTitleString")).toString();
        if (value.contains(QStringLiteral("setImageString")))
            action.setImageString = value.value(QStringLiteral("setImageString")).toString();
        actions.append(action);
    }
    return actions;
}
