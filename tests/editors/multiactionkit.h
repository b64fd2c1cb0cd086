#pragma once

// The multi-action editors' neighbours: key cells on TBDevices opened on
// VirtualDecks and bound to page profiles of the real profile store, the echo
// test plugin behind the real plugin server (any port), and drag data made by
// the action list from rows holding the real manifests.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

#include "actionlist/tbactiontreewidget.h"
#include "core/tbcoreconfiguration.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "testfiles.h"
#include "utilities.h"

namespace MultiActionKit {

const QString prefix = QStringLiteral("com.velmora.tessaboard.");
const QString echoAction = QStringLiteral("com.test.echo.act");
const QString echoFolder = QStringLiteral("com.test.echo.sdPlugin");
const QString idPattern =
    QStringLiteral("^[0-9A-Za-z]{8}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{12}$");

// The drag data of the action-list row of uuid: the row holds the manifest of
// the built-in folder or installed plugin declaring the action, as the list
// fills its rows. Null when no manifest declares it.
inline QMimeData* rowDrag(const QString& uuid)
{
    QString pluginsFolder = QDir::toNativeSeparators(Utilities::getProgramPath() + QStringLiteral("/plugins"));
    QString folder;
    QJsonObject manifest;
    const QHash<QString, QJsonObject> builtIns = TBPluginManager::instance()->privatePluginManifests();
    for (auto it = builtIns.begin(); it != builtIns.end() && folder.isEmpty(); ++it) {
        for (const QJsonValue& action : it.value().value(QStringLiteral("Actions")).toArray()) {
            if (action.toObject().value(QStringLiteral("UUID")).toString() == uuid) {
                folder = it.key();
                manifest = it.value();
            }
        }
    }
    if (folder.isEmpty() && uuid == echoAction) {
        pluginsFolder = Utilities::getPluginsPath();
        folder = echoFolder;
        manifest = TestFiles::readJson(pluginsFolder + QLatin1Char('/') + folder + QStringLiteral("/manifest.json"));
    }
    QJsonObject entry;
    for (const QJsonValue& action : manifest.value(QStringLiteral("Actions")).toArray()) {
        if (action.toObject().value(QStringLiteral("UUID")).toString() == uuid)
            entry = action.toObject();
    }
    if (entry.isEmpty())
        return nullptr;
    QTreeWidgetItem row;
    row.setData(0, TBActionTreeWidget::ActionJsonRole, QVariant(entry));
    row.setData(0, TBActionTreeWidget::PluginManifestRole, QVariant(manifest));
    row.setData(0, TBActionTreeWidget::PluginsFolderRole, pluginsFolder);
    row.setData(0, TBActionTreeWidget::PluginFolderRole, folder);
    return TBActionTreeWidget::createActionDragData(&row);
}

// Drag enter, a move and the drop at pos on target; true when the drop was accepted.
inline bool dropOn(QWidget* target, const QMimeData* data, const QPoint& pos = QPoint(2, 2))
{
    QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A stored step: an action of the echo plugin, told apart by its name.
inline QJsonObject step(const QString& name, const QString& uuid = echoAction)
{
    return {{"ActionID", TBProfileManager::instance()->getNewActionID()},
            {"Name", name},
            {"Settings", QJsonObject()},
            {"State", 0},
            {"States", QJsonArray{QJsonObject{{"Title", name}}}},
            {"Controller", ""},
            {"UUID", uuid}};
}

inline QStringList namesOf(const QJsonArray& steps)
{
    QStringList names;
    for (const QJsonValue& value : steps)
        names << value.toObject().value(QStringLiteral("Name")).toString();
    return names;
}

inline QStringList idsOf(const QJsonArray& steps)
{
    QStringList ids;
    for (const QJsonValue& value : steps)
        ids << value.toObject().value(QStringLiteral("ActionID")).toString();
    return ids;
}

// The neighbours every case shares; started once per test program.
struct World
{
    bool start(const QString& echoLogName)
    {
        TBPluginManager::setPluginDevicesProvider([](const QString&) { return QStringList(); });
        qputenv("TB_AUDIOCAPTURE", "none");
        log = PluginHostKit::EchoLog(echoLogName);
        manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
        if (!manager)
            return false;
        manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
        echoUUID = KeyCellKit::startEcho(manager, echoFolder, {});
        return !echoUUID.isEmpty();
    }

    void stop()
    {
        TBPluginManager::release();
        TBPluginServer::release();
        TBProfileManager::release();
    }

    // The frames the echo plugin received from `from` up to a marker sent now.
    QList<QJsonObject> framesUpToMarker(const QString& model, int from)
    {
        return KeyCellKit::frameObjectsUpToMarker(log, echoUUID, echoAction, model,
                                                  QStringLiteral("MAMARK%1").arg(++markers), from);
    }
    int frameCount() const { return KeyCellKit::frames(log, echoUUID).size(); }

    TBPluginManager* manager = nullptr;
    PluginHostKit::EchoLog log;
    QString echoUUID;
    int markers = 0;
};

// A key of a page of model holding action (its "Actions" and "Settings" as
// given), stored in the page's manifest.
struct Key
{
    Key(KeyCellKit::Deck& deck, const QString& model, const QString& actionUUID, const QJsonArray& steps,
        const QJsonObject& settings = {}, const QString& controller = QStringLiteral("Keypad"))
        : page(KeyCellKit::makeProfile(model)), cell(std::make_unique<TBActionCanvasLabel>(&deck.device))
    {
        KeyCellKit::place(*cell, page, 0, 0, controller);
        ActionData action(QJsonObject{{"UUID", actionUUID},
                                      {"Name", actionUUID.section(QLatin1Char('.'), -1)},
                                      {"Actions", steps},
                                      {"Settings", settings},
                                      {"States", QJsonArray{QJsonObject()}}});
        action.ActionID = TBProfileManager::instance()->getNewActionID();
        cell->setActionData(action);
        stored = TBProfileManager::instance()->onInsertAction(page.name, page.path, cell->actionData());
    }

    QJsonObject storedAction() const { return page.actions().value(cell->actionData().coordinates).toObject(); }
    QJsonArray storedSteps() const { return storedAction().value(QStringLiteral("Actions")).toArray(); }
    QByteArray manifestBytes() const { return TestFiles::readFile(page.path + QStringLiteral("/manifest.json")); }

    KeyCellKit::Page page;
    std::unique_ptr<TBActionCanvasLabel> cell;
    bool stored = false;
};

}  // namespace MultiActionKit
