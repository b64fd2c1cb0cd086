/*
 * Builds the plain records for actions, plugins and applications, either from separate values or
 * from JSON. The JSON constructors start from the defaults in the class and let small read helpers
 * overwrite a field only when its key is present. A plugin manifest is read the same way, and each
 * element of its "Actions" array goes through the ActionData JSON constructor. Wrong types raise
 * no error here: they end as empty, zero or false values.
 */
#include "tbtypes.h"

#include <QJsonValue>
#include <QVariant>

// Column and row are joined into one text, so column 2 and row 1 give "2,1". Settings, Controller,
// setTitleString and setImageString have no parameter and keep their defaults; the caller sets
// them afterwards if needed.
ActionData::ActionData(int column, int row, const QString& ActionID, const QJsonArray& Actions,
                       const QString& Icon, const QString& Name,
                       const QString& PropertyInspectorPath, int State, const QJsonArray& States,
                       const QJsonArray& Controllers, bool SupportedInMultiActions,
                       bool OnlySupportedInMultiActions, bool reservedFlag,
                       const QString& Tooltip, const QString& UUID, bool DisableCaching,
                       bool VisibleInActionsList, bool UserTitleEnabled)
    : coordinates(QStringLiteral("%1,%2").arg(column).arg(row)),
      ActionID(ActionID),
      Actions(Actions),
      Icon(Icon),
      Name(Name),
      PropertyInspectorPath(PropertyInspectorPath),
      State(State),
      States(States),
      Controllers(Controllers),
      SupportedInMultiActions(SupportedInMultiActions),
      OnlySupportedInMultiActions(OnlySupportedInMultiActions),
      reservedFlag(reservedFlag),
      Tooltip(Tooltip),
      UUID(UUID),
      DisableCaching(DisableCaching),
      VisibleInActionsList(VisibleInActionsList),
      UserTitleEnabled(UserTitleEnabled)
{
}

namespace {

// A missing key leaves the field as it was, but a present key of another type clears it, because
// toString() gives an empty string for a non-string. A numeric "coordinates" would thus replace
// the default "-1,-1" with an empty text.
void readString(const QJsonObject& o, const char* key, QString& field)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it != o.constEnd())
        field = it->toString();
}

void readArray(const QJsonObject& o, const char* key, QJsonArray& field)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it != o.constEnd())
        field = it->toArray();
}

void readObject(const QJsonObject& o, const char* key, QJsonObject& field)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it != o.constEnd())
        field = it->toObject();
}

// A present key that holds no bool counts as false, not as the default.
void readFlag(const QJsonObject& o, const char* key, bool& field)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it != o.constEnd())
        field = it->toBool(false);
}

// Manifests write some numbers as strings and some strings as numbers.
QString looseString(const QJsonValue& v)
{
    // Goes through QVariant because QJsonValue::toString() gives an empty string for a number:
    // here both 10 and "10" become "10". A missing or null value gives an empty string.
    return v.isUndefined() || v.isNull() ? QString() : v.toVariant().toString();
}

}  // namespace

// The defaults in the class are set before this body runs, so an empty object gives the same
// record as the default constructor. reservedFlag is not read here either and stays false.
ActionData::ActionData(const QJsonObject& o)
{
    readString(o, "coordinates", coordinates);
    readString(o, "ActionID", ActionID);
    readArray(o, "Actions", Actions);
    readString(o, "Icon", Icon);
    readString(o, "Name", Name);
    readObject(o, "Settings", Settings);
    readString(o, "PropertyInspectorPath", PropertyInspectorPath);
    readArray(o, "States", States);
    readArray(o, "Controllers", Controllers);
    readFlag(o, "SupportedInMultiActions", SupportedInMultiActions);
    readFlag(o, "OnlySupportedInMultiActions", OnlySupportedInMultiActions);
    readString(o, "Tooltip", Tooltip);
    readString(o, "UUID", UUID);
    readFlag(o, "DisableCaching", DisableCaching);
    readFlag(o, "VisibleInActionsList", VisibleInActionsList);
    readFlag(o, "UserTitleEnabled", UserTitleEnabled);
    readString(o, "setTitleString", setTitleString);
    readString(o, "setImageString", setImageString);
}

ActionData ActionData::fromJson(const QJsonObject& object)
{
    return ActionData(object);
}

PluginData::PluginData(const QJsonObject& m)
{
    readString(m, "Name", Name);
    Version = looseString(m.value(QLatin1String("Version")));
    readString(m, "Author", Author);
    readString(m, "Description", Description);
    readString(m, "Category", Category);
    readString(m, "CategoryIcon", CategoryIcon);
    readString(m, "Icon", Icon);
    readString(m, "CodePath", CodePath);
    readString(m, "CodePathWin", CodePathWin);
    readString(m, "CodePathMac", CodePathMac);
    // Through QVariant both 2 and "2" give 2; QJsonValue::toInt() would give 0 for the string. A
    // missing key or a text that is not a number gives 0.
    SDKVersion = m.value(QLatin1String("SDKVersion")).toVariant().toInt();
    // A missing "Software", or one that is not an object, becomes an empty object; the inner
    // lookup is then undefined and the result is an empty string, so no separate check is needed.
    SoftwareMinimumVersion = looseString(
        m.value(QLatin1String("Software")).toObject().value(QLatin1String("MinimumVersion")));
    readArray(m, "OS", OS);
    readArray(m, "DefaultWindowSize", DefaultWindowSize);
    readArray(m, "Profiles", Profiles);
    readObject(m, "ApplicationsToMonitor", ApplicationsToMonitor);
    NodejsVersion = looseString(
        m.value(QLatin1String("Nodejs")).toObject().value(QLatin1String("Version")));
    APIVersion = looseString(m.value(QLatin1String("APIVersion")));
    readFlag(m, "PrivateAPI", PrivateAPI);
    const QJsonArray actions = m.value(QLatin1String("Actions")).toArray();
    Actions.reserve(actions.size());
    // An element that is not an object becomes an empty one and yields a default ActionData.
    // Nothing is skipped, so index i here matches index i in the manifest's array.
    for (const QJsonValue& a : actions)
        Actions.append(ActionData(a.toObject()));
}

// Stores the values as given; no path is resolved or checked here, so targetPath must already be
// canonical when passed in.
ApplicationData::ApplicationData(const QString& baseName, const QString& fileName,
                                 const QString& path, const QString& givenPath,
                                 const QString& targetPath, const QString& folderPath,
                                 const QPixmap& icon)
    : baseName(baseName),
      fileName(fileName),
      path(path),
      givenPath(givenPath),
      targetPath(targetPath),
      folderPath(folderPath),
      icon(icon)
{
}
