#pragma once

// What the capture and writer tests share: a key deck and a knob deck played
// by VirtualDecks, one stored page profile whose key 0,0 holds the action
// under test, and a fresh inspector showing a fresh cell of that key.

#include "inspector/tbpropertyinspectorwidget.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "inspectordeck.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "testfiles.h"
#include "utilities.h"

#include <QDir>
#include <QJsonArray>

#include <memory>

namespace InspectorBench {

const QString Model = QStringLiteral("TessaBoard[428V4]");
using InspectorDeck::Deck;
using InspectorDeck::Prefix;
using InspectorPageKit::translated;

inline QJsonObject action(const QString& name, const QJsonObject& settings = {})
{
    return {{"UUID", Prefix + name}, {"ActionID", "a1b2c3d4-0000-4000-8000-000000000002"}, {"Name", "Stored name"},
            {"Settings", settings}, {"State", 0},
            {"States", QJsonArray{QJsonObject{{"Title", "Old"}}, QJsonObject{{"Title", "Old"}}}}};
}

// A multi-action of these items.
inline QJsonObject multiAction(const QString& name, const QStringList& items)
{
    QJsonObject stored = action(name);
    QJsonArray actions;
    for (const QString& item : items)
        actions.append(action(item));
    stored.insert("Actions", actions);
    return stored;
}

struct Bench
{
    std::unique_ptr<Deck> keys;
    std::unique_ptr<Deck> knobs;
    QString profileName;
    QString profilePath;
    std::unique_ptr<TBPropertyInspectorWidget> inspector;
    std::unique_ptr<TBActionCanvasLabel> cell;

    // The decks (serials from tag) and the built-in plugins of the program folder as built.
    bool start(const QString& tag)
    {
        keys = std::make_unique<Deck>(Model, tag + "1");
        knobs = std::make_unique<Deck>("QVox-W6", tag + "2");
        profileName = tag + QStringLiteral("-0000-0000-0000-000000000000.sdProfile");
        profilePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + profileName);
        if (!keys->opened || !knobs->opened || !TBPluginManager::instance(LanguageUtilities::instance(), nullptr))
            return false;
        TBPluginManager::instance()->privatePluginManifests();
        return true;
    }

    void stop()
    {
        inspector.reset();
        cell.reset();
        TBPluginManager::release();
        TBProfileManager::release();
    }

    // A fresh inspector and a fresh cell at key 0,0 of the stored profile with
    // this action; the inspector is shown when asked (for the keyboard focus).
    void show(const QJsonObject& stored, bool knob, bool window = false)
    {
        TestFiles::writeJson(profilePath + "/manifest.json",
                             {{"Actions", QJsonObject{{"0,0", stored}}}, {"DeviceUUID", Model}, {"Name", "Keys"},
                              {"Version", "1.0"}});
        TBProfileManager::release();
        inspector.reset();
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        cell.reset();
        cell = std::make_unique<TBActionCanvasLabel>(knob ? &knobs->device : &keys->device);
        cell->setActionLocation(1);
        if (knob)
            cell->setController("Knob");
        cell->setProfileKey(profileName);
        cell->setProfilePath(profilePath);
        cell->resetAction();
        cell->setActionData(ActionData::fromJson(stored));
        if (window) {
            inspector->show();
            inspector->activateWindow();
        }
        inspector->showActionPropertyInspectorWidget(cell.get());
    }

    // A marker for the profile store's last-edit memory: what a writer hands it replaces it.
    const QMap<QString, QJsonObject> sentinel{{"sentinel", QJsonObject{{"left", true}}}};

    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return inspector->findChild<T*>(name);
    }
    bool visible(const QString& name) const
    {
        QWidget* widget = part(name);
        return widget && widget->isVisibleTo(inspector.get());
    }

    QJsonObject storedAction() const
    {
        return TestFiles::readJson(profilePath + "/manifest.json")
            .value("Actions").toObject().value("0,0").toObject();
    }
    QJsonObject storedSettings() const { return storedAction().value("Settings").toObject(); }
    int deckImages() const { return keys->process.log("image").size(); }
};

} // namespace InspectorBench
