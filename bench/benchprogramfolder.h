#pragma once

// A program folder for a benchmark: a built-in plugin declaring the hotkey
// action, so key cells compose their own pictures rather than the unavailable
// face. TB_PROGRAM_DIR points at it for the rest of the run.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

inline void useProgramFolderWithHotkeyPlugin(const QTemporaryDir& program)
{
    const QString plugin = program.path() + QStringLiteral("/plugins/com.velmora.tessaboard.system.hotkey.sdPlugin");
    QDir().mkpath(plugin);
    QFile manifest(plugin + QStringLiteral("/manifest.json"));
    if (manifest.open(QIODevice::WriteOnly))
        manifest.write(QJsonDocument(QJsonObject{
            {"Name", "hotkey"}, {"PrivateAPI", true},
            {"Actions", QJsonArray{QJsonObject{{"UUID", "com.velmora.tessaboard.system.hotkey"}}}}}).toJson());
    manifest.close();
    qputenv("TB_PROGRAM_DIR", program.path().toUtf8());
}
