// A plugin folder's manifest and language file, read as the plugin manager and
// the action list read them: the manifest, the info handed to a starting plugin,
// the plugin's category and its actions' categories.
//
// Input: manifest.json, optionally followed by a NUL byte and en.json.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "fuzzkit.h"
#include "utilities.h"

namespace {

const QString folderName = QStringLiteral("com.test.fuzz.sdPlugin");
QString folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzKit::start(argc, argv);
    folder = Utilities::getPluginsPath() + QLatin1Char('/') + folderName;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> files = FuzzKit::parts(data, size);
    FuzzKit::writeFile(folder + QStringLiteral("/manifest.json"), files.value(0));
    const QString language = folder + QStringLiteral("/en.json");
    if (files.size() > 1)
        FuzzKit::writeFile(language, files.at(1));
    else
        QFile::remove(language);

    const QString softwareUUID = QStringLiteral(TB_DEFAULT_EDITION);
    const QJsonObject manifest = Utilities::readPluginManifest(folder);
    Utilities::getPluginInfoFromFolder(softwareUUID, folder);
    Utilities::getPluginCategory(folderName, Utilities::getPluginsPath(), QStringLiteral("Default"),
                                 softwareUUID);
    const QJsonArray actions = manifest.value(QStringLiteral("Actions")).toArray();
    for (int i = 0; i < qMin(actions.size(), 8); ++i)
        Utilities::getActionCategory(actions.at(i).toObject().value(QStringLiteral("UUID")).toString(), folder,
                                     QStringLiteral("Default"), softwareUUID);
    FuzzKit::runEvents();
    return 0;
}
