#pragma once

// Steps a key press and a multi-action run perform alike. They read only the
// settings they are given and may run on any thread.

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace KeyPressSteps {

inline int intOf(const QJsonObject& settings, const QString& key, int defaultValue)
{
    return settings.value(key).toInt(defaultValue);
}

inline bool boolOf(const QJsonObject& settings, const QString& key, bool defaultValue = false)
{
    return settings.value(key).toBool(defaultValue);
}

inline QString stringOf(const QJsonObject& settings, const QString& key)
{
    return settings.value(key).toString();
}

// The context plugins know an action id by.
inline QString withoutDashes(QString actionID)
{
    return actionID.remove(QLatin1Char('-'));
}

// A launcher or the computer's sleep, a TBMultiActionRunner::Input::Request.
void runRequest(int request);
// The media key of an "actionIdx" (0 previous ... 6 volume down); 0 for none.
int mediaKeyCode(int actionIdx);
// The key of a vMix shortcut index; 0 for none.
int vmixKeyCode(int shortcutIdx);
void mouseEvent(const QJsonObject& settings);
// Blanks split, empty parts dropped.
QStringList splitArguments(const QString& arguments);
// The path of application entry "appId"; empty for an entry that is not there.
QString listedApplication(const QJsonObject& settings);
// True when path names a file that can be played; otherwise logs why not.
bool isPlayableAudio(const QString& path);
// (report byte, is a modifier) pairs for the deck's keyboard report; with
// cumulative a modifier's byte holds the masks of every modifier up to it.
QList<QPair<uchar, bool>> hardwareKeys(const QList<uchar>& codes, bool cumulative);
// Keys the report cannot carry.
bool hasFunctionKey(const QList<uchar>& codes);

}  // namespace KeyPressSteps
