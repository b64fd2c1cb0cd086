/*
 * Unpacks the server's JSON messages and gives typed access to their fields. A message text is
 * parsed once, its inner object is taken out, and the named getters and setters then work on that
 * object. The getters go through a few typed readers, which lean on QJsonValue's defaults, so a
 * bad field becomes a neutral value and not an error. The field names are spelled here in one
 * place for reading and writing.
 */
#include "OBSWebSocketPlugin/obsjson.h"

#include <QJsonDocument>

#include "OBSWebSocketPlugin/obsscenes.h"

namespace OBSJson {

// Broken JSON or a top-level array makes document.object() empty, and objectOf then finds no "d"
// in it, so both cases end in an empty object without a separate error check.
QJsonObject messageData(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return objectOf(document.object(), QStringLiteral("d"));
}

QJsonObject responseData(const QJsonObject& data)
{
    return objectOf(data, QStringLiteral("responseData"));
}

// Takes off two layers: from {"d":{"responseData":{"scenes":[]}}} OBSScenes gets {"scenes":[]}. An
// event text has no "responseData" and gives a list built from an empty object.
OBSScenes sceneListFromMessage(const QString& text)
{
    return OBSScenes(responseData(messageData(text)));
}

QString stringOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

// Nothing is converted: the number 1 or the string "true" reads as false.
bool boolOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toBool();
}

// toInt takes only a number with a whole int value: 7 reads as 7, while 7.5 and the string "7"
// read as 0. A caller cannot tell a real 0 from a missing value.
int intOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toInt();
}

double doubleOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toDouble();
}

QJsonArray arrayOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toArray();
}

QJsonObject objectOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

// For example, ["a", 3, "b"] gives "a" and "b", so an index in the result may differ from the
// index in the array.
QStringList stringsOf(const QJsonObject& object, const QString& key)
{
    QStringList out;
    for (const QJsonValue& v : arrayOf(object, key)) {
        if (v.isString())
            out << v.toString();
    }
    return out;
}

QString getInputKind(const QJsonObject& o) { return stringOf(o, QStringLiteral("inputKind")); }
QString getInputName(const QJsonObject& o) { return stringOf(o, QStringLiteral("inputName")); }
// Like the other setters, this adds the key or replaces its value in the caller's object only;
// copies of that object made earlier keep the old value.
void setInputName(QJsonObject& o, const QString& v) { o.insert(QStringLiteral("inputName"), v); }
bool getInputMuted(const QJsonObject& o) { return boolOf(o, QStringLiteral("inputMuted")); }
void setInputMuted(QJsonObject& o, bool v) { o.insert(QStringLiteral("inputMuted"), v); }
bool getOutputActive(const QJsonObject& o) { return boolOf(o, QStringLiteral("outputActive")); }
void setOutputActive(QJsonObject& o, bool v) { o.insert(QStringLiteral("outputActive"), v); }
bool getOutputPaused(const QJsonObject& o) { return boolOf(o, QStringLiteral("outputPaused")); }
void setOutputPaused(QJsonObject& o, bool v) { o.insert(QStringLiteral("outputPaused"), v); }
QString getGroupName(const QJsonObject& o) { return stringOf(o, QStringLiteral("groupName")); }
void setGroupName(QJsonObject& o, const QString& v) { o.insert(QStringLiteral("groupName"), v); }
bool getIsGroup(const QJsonObject& o) { return boolOf(o, QStringLiteral("isGroup")); }
void setIsGroup(QJsonObject& o, bool v) { o.insert(QStringLiteral("isGroup"), v); }
bool getSceneItemEnabled(const QJsonObject& o) { return boolOf(o, QStringLiteral("sceneItemEnabled")); }
void setSceneItemEnabled(QJsonObject& o, bool v) { o.insert(QStringLiteral("sceneItemEnabled"), v); }
int getSceneItemId(const QJsonObject& o) { return intOf(o, QStringLiteral("sceneItemId")); }
QString getSceneName(const QJsonObject& o) { return stringOf(o, QStringLiteral("sceneName")); }
void setSceneName(QJsonObject& o, const QString& v) { o.insert(QStringLiteral("sceneName"), v); }
QString getSourceName(const QJsonObject& o) { return stringOf(o, QStringLiteral("sourceName")); }
void setSourceName(QJsonObject& o, const QString& v) { o.insert(QStringLiteral("sourceName"), v); }
QString getCurrentProgramSceneName(const QJsonObject& o) { return stringOf(o, QStringLiteral("currentProgramSceneName")); }
void setCurrentProgramSceneName(QJsonObject& o, const QString& v) { o.insert(QStringLiteral("currentProgramSceneName"), v); }
QString getCurrentPreviewSceneName(const QJsonObject& o) { return stringOf(o, QStringLiteral("currentPreviewSceneName")); }
void setCurrentPreviewSceneName(QJsonObject& o, const QString& v) { o.insert(QStringLiteral("currentPreviewSceneName"), v); }
// The array is returned by value: after changing it, a caller must hand it back through setScenes
// for the object to see the change.
QJsonArray getScenes(const QJsonObject& o) { return arrayOf(o, QStringLiteral("scenes")); }
void setScenes(QJsonObject& o, const QJsonArray& v) { o.insert(QStringLiteral("scenes"), v); }

}  // namespace OBSJson
