#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class OBSScenes;

// Reading and writing the JSON the OBS Studio server sends. A missing or
// mistyped value reads as "", false, 0 or an empty array or object: the server
// is another program and its frames are never trusted to be well formed.
namespace OBSJson {

// The object under "d" of a message text; {} when the text is no JSON object.
QJsonObject messageData(const QString& text);
// The object under "responseData" of message data.
QJsonObject responseData(const QJsonObject& data);
// The scene list of a GetSceneList answer text (its scene-item list empty).
OBSScenes sceneListFromMessage(const QString& text);

QString stringOf(const QJsonObject& object, const QString& key);
bool boolOf(const QJsonObject& object, const QString& key);
int intOf(const QJsonObject& object, const QString& key);
double doubleOf(const QJsonObject& object, const QString& key);
QJsonArray arrayOf(const QJsonObject& object, const QString& key);
QJsonObject objectOf(const QJsonObject& object, const QString& key);
// The string elements of an array under key, in order; other elements skipped.
QStringList stringsOf(const QJsonObject& object, const QString& key);

QString getInputKind(const QJsonObject& o);
QString getInputName(const QJsonObject& o);
void setInputName(QJsonObject& o, const QString& v);
bool getInputMuted(const QJsonObject& o);
void setInputMuted(QJsonObject& o, bool v);
bool getOutputActive(const QJsonObject& o);
void setOutputActive(QJsonObject& o, bool v);
bool getOutputPaused(const QJsonObject& o);
void setOutputPaused(QJsonObject& o, bool v);
QString getGroupName(const QJsonObject& o);
void setGroupName(QJsonObject& o, const QString& v);
bool getIsGroup(const QJsonObject& o);
void setIsGroup(QJsonObject& o, bool v);
bool getSceneItemEnabled(const QJsonObject& o);
void setSceneItemEnabled(QJsonObject& o, bool v);
int getSceneItemId(const QJsonObject& o);
QString getSceneName(const QJsonObject& o);
void setSceneName(QJsonObject& o, const QString& v);
QString getSourceName(const QJsonObject& o);
void setSourceName(QJsonObject& o, const QString& v);
QString getCurrentProgramSceneName(const QJsonObject& o);
void setCurrentProgramSceneName(QJsonObject& o, const QString& v);
QString getCurrentPreviewSceneName(const QJsonObject& o);
void setCurrentPreviewSceneName(QJsonObject& o, const QString& v);
QJsonArray getScenes(const QJsonObject& o);
void setScenes(QJsonObject& o, const QJsonArray& v);

}  // namespace OBSJson
