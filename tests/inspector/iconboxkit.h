#pragma once

// What the icon box tests share: a program folder of the test's own with
// built-in action manifests, decks played by VirtualDeck, stored profiles and
// cells bound to the box.

#include "hook.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspectordeck.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "testfiles.h"
#include "utilities.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace IconBoxKit {

using InspectorDeck::Deck;
using InspectorDeck::Prefix;

struct Page
{
    QString name;
    QString path;
    QJsonObject action(const QString& coordinates) const
    {
        return TestFiles::readJson(path + QStringLiteral("/manifest.json"))
            .value("Actions").toObject().value(coordinates).toObject();
    }
    QString stateImage(const QString& coordinates, int state = 0) const
    {
        return action(coordinates).value("States").toArray().at(state).toObject().value("Image").toString();
    }
};

// The current profile of a model, with extraPages further pages.
inline Page makeProfile(const QString& model, int extraPages = 0)
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(model, QString());
    Utilities::setCurrentDevice(model);
    Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    if (extraPages > 0) {
        QJsonArray names{profile.profileName};
        for (int i = 0; i < extraPages; ++i)
            names.append(store->createPageProfile(model, profile.profileName, {}).profileName);
        QJsonObject pages = store->getPages(profile.profileName, profile.profilePath);
        pages.insert("Pages", names);
        store->updateProfilePages(pages, profile.profileName, profile.profilePath);
    }
    return {profile.profileName, profile.profilePath};
}

// A built-in action of the program folder whose states show image.
inline QJsonObject stored(const QString& suffix, const QString& image = QStringLiteral("Images/default"))
{
    return {{"UUID", Prefix + suffix}, {"ActionID", "a1b2c3d4-0000-4000-8000-000000000001"}, {"Name", suffix},
            {"Settings", QJsonObject()}, {"State", 0}, {"States", QJsonArray{QJsonObject{{"Image", image}}}}};
}

// Writes the built-in manifest of an action into programDir.
inline void builtIn(const QTemporaryDir& programDir, const QString& suffix)
{
    const QString uuid = Prefix + suffix;
    const QJsonObject manifest{
        {"Name", uuid},
        {"PrivateAPI", true},
        {"Actions", QJsonArray{QJsonObject{{"UUID", uuid}, {"Name", suffix},
                                           {"States", QJsonArray{QJsonObject{{"Image", "Images/default"}}}}}}}};
    TestFiles::writeJson(programDir.filePath("plugins/" + uuid + ".sdPlugin/manifest.json"), manifest);
}

// The program folder as built, with the plugins folder replaced.
inline bool linkProgramFolder(const QTemporaryDir& programDir)
{
    const QDir built(QString::fromLocal8Bit(qgetenv("TB_PROGRAM_DIR")));
    for (const QFileInfo& entry : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != "plugins" && !QFile::link(entry.absoluteFilePath(), programDir.filePath(entry.fileName())))
            return false;
    }
    return true;
}

// With programDir as the program folder: its built-in plugins loaded, a deck
// of the model opened on serial and a current profile of the model made.
inline bool openBench(const QTemporaryDir& programDir, const QString& serial, std::unique_ptr<Deck>& deck, Page& page)
{
    const QString model = QStringLiteral("TessaBoard[428V4]");
    qputenv("TB_PROGRAM_DIR", QFile::encodeName(programDir.path()));
    if (!TBPluginManager::instance(LanguageUtilities::instance(), nullptr))
        return false;
    TBPluginManager::instance()->privatePluginManifests();
    deck = std::make_unique<Deck>(model, serial);
    if (!deck->opened)
        return false;
    page = makeProfile(model);
    return true;
}

inline void closeBench(std::unique_ptr<Deck>& deck)
{
    deck.reset();
    Hook::release();
    TBPluginManager::release();
    TBProfileManager::release();
}

// A cell at column,row of the page holding the stored action, bound to the box.
inline std::unique_ptr<TBActionCanvasLabel> bindCell(TBActionPropertyInspectorLabel& box, TBDevice* device,
                                                     const Page& page, const QJsonObject& action, int column = 0,
                                                     int row = 0, const QString& controller = QStringLiteral("Keypad"))
{
    auto cell = std::make_unique<TBActionCanvasLabel>(device);
    cell->setController(controller);
    cell->setActionLocation(qMax(1, Utilities::getKeyIndex(cell->deviceUUID(), column, row)));
    cell->setProfileKey(page.name);
    cell->setProfilePath(page.path);
    cell->setCurrentProfileName(page.name);
    cell->setMainProfilePath(page.path);
    cell->resetAction();
    // A custom image names a file of the profile's Images folder.
    const QString image = action.value("States").toArray().at(0).toObject().value("Image").toString();
    if (!image.startsWith(QLatin1String("Images/"))) {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::darkGray);
        QDir().mkpath(page.path + QStringLiteral("/Images"));
        picture.save(page.path + QStringLiteral("/Images/") + image, "PNG");
    }
    ActionData data(action);
    data.coordinates = QStringLiteral("%1,%2").arg(column).arg(row);
    cell->setActionData(data);
    TBProfileManager::instance()->onInsertAction(page.name, page.path, cell->actionData());
    box.setActionCanvasLabel(cell.get());
    return cell;
}

inline bool isNewImageName(const QString& name, const QString& suffix)
{
    return QRegularExpression(QStringLiteral("^[A-Z0-9]{27}\\.") + suffix + "$").match(name).hasMatch();
}

} // namespace IconBoxKit
