// The action list's hiding state after start-up and after a profile switch:
// every installed action starts shown, the choices stored for the model shown
// are laid over it, and leaving the toggle off stores the result again.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "mainwindow/tessaboard.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

namespace {

using StateMap = QMap<QString, QMap<QString, int>>;

// A plugin folder with a manifest only (its start fails and is logged).
void installManifest(const QString& folder, const QStringList& actionUUIDs, bool privateApi)
{
    const QString path = Utilities::getAppDataPath() + "/plugins/" + folder;
    QVERIFY(QDir().mkpath(path));
    QJsonArray actions;
    for (const QString& uuid : actionUUIDs)
        actions.append(QJsonObject{{"UUID", uuid}, {"Name", uuid}});
    QJsonObject manifest{{"Name", folder}, {"Actions", actions}};
    if (privateApi)
        manifest.insert("PrivateAPI", true);
    QFile file(path + "/manifest.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(manifest).toJson());
}

// Every action of the built-in folders the program folder ships, shown.
StateMap withBuiltInActions(StateMap map)
{
    const QString plugins = Utilities::getProgramPath() + "/plugins";
    for (const QString& folder : QDir(plugins).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(plugins + '/' + folder + "/manifest.json");
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QMap<QString, int> actions;
        for (const QJsonValue& action : QJsonDocument::fromJson(file.readAll()).object().value("Actions").toArray())
            actions.insert(action.toObject().value("UUID").toString(), 0);
        map.insert(folder, actions);
    }
    return map;
}

// The entries of the list's shown categories: each lists its rows' plugin folders.
StateMap withCategories(const TBActionTreeWidget& tree, StateMap map)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree.topLevelItem(i);
        if (category->isHidden())
            continue;
        QMap<QString, int> folders;
        for (int j = 0; j < category->childCount(); ++j)
            folders.insert(category->child(j)->data(0, TBActionTreeWidget::PluginFolderRole).toString(), 0);
        map.insert(category->data(0, TBActionTreeWidget::DisplayNameRole).toString(), folders);
    }
    return map;
}

// Every expected entry is in the map, and whatever else is there counts as
// shown: applying and painting add the rows' names with 0.
bool holds(const StateMap& map, const StateMap& expected)
{
    for (auto outer = expected.cbegin(); outer != expected.cend(); ++outer) {
        for (auto inner = outer->cbegin(); inner != outer->cend(); ++inner) {
            if (map.value(outer.key()).value(inner.key(), -1) != inner.value())
                return false;
        }
    }
    for (auto outer = map.cbegin(); outer != map.cend(); ++outer) {
        for (auto inner = outer->cbegin(); inner != outer->cend(); ++inner) {
            if (inner.value() != 0 && expected.value(outer.key()).value(inner.key(), -1) != inner.value())
                return false;
        }
    }
    return true;
}

} // namespace

class TestActionStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installManifest("com.test.states.sdPlugin", {"com.test.states.a1", "com.test.states.a2"}, false);
        installManifest("com.test.private.sdPlugin", {"com.test.private.p1"}, true);
    }

    void storedChoicesOverlayTheInstalledActions()
    {
        const QString model = "TessaBoard[421]";
        Utilities::setCurrentDevice(model);
        // Saved before: one action and one row name hidden, and a plugin that
        // is no longer installed.
        Utilities::setActionListState(model, {{"com.test.states.sdPlugin", {{"com.test.states.a1", 1}, {"Row", 1}}},
                                              {"gone.sdPlugin", {{"x", 1}}}});
        const StateMap expected = withBuiltInActions({
            {"com.test.states.sdPlugin", {{"com.test.states.a1", 1}, {"com.test.states.a2", 0}, {"Row", 1}}},
            {"com.test.private.sdPlugin", {{"com.test.private.p1", 0}}},
            {"gone.sdPlugin", {{"x", 1}}}});

        TessaBoard window;
        QVERIFY(window.actionTree && window.searchWidget && window.searchWidget->imagebtnBox);
        // The window reloads the state a moment after it stands up.
        QTRY_VERIFY_WITH_TIMEOUT(holds(window.actionTree->actionStateMap, withCategories(*window.actionTree, expected)),
                                 10000);
        QVERIFY(window.actionTree->actionStateMap.size() > expected.size());
        // The toggle is off: the result is what is stored for the model.
        QCOMPARE(Utilities::getActionListState(model), window.actionTree->actionStateMap);

        // A profile switch reloads: a newly stored choice shows, a stale
        // in-memory entry does not survive.
        Utilities::setActionListState(model, {{"com.test.private.sdPlugin", {{"com.test.private.p1", 1}}}});
        window.actionTree->actionStateMap.insert("stale", {{"y", 1}});
        ProfileInformation information;
        const ProfileData created = TBProfileManager::instance()->createProfile(model, QString());
        information.profileName = created.profileName;
        information.profilePath = created.profilePath;
        information.deviceUUID = model;
        window.onSelectProfile(information);
        const StateMap afterSwitch = withBuiltInActions({
            {"com.test.states.sdPlugin", {{"com.test.states.a1", 0}, {"com.test.states.a2", 0}}},
            {"com.test.private.sdPlugin", {{"com.test.private.p1", 1}}}});
        QVERIFY(holds(window.actionTree->actionStateMap, withCategories(*window.actionTree, afterSwitch)));
        const StateMap reloaded = window.actionTree->actionStateMap;

        // Without both the list and its bar nothing changes.
        QVERIFY(!window.loadActionStatesForCurrentDevice(nullptr, window.searchWidget));
        QVERIFY(!window.loadActionStatesForCurrentDevice(window.actionTree, nullptr));
        QCOMPARE(window.actionTree->actionStateMap, reloaded);
    }
};

QTEST_MAIN(TestActionStates)
#include "tst_actionstates.moc"
