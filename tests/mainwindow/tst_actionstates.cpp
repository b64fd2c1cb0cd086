// The action list's hiding state after start-up and after a profile switch:
// every installed action starts shown, the choices stored for the model shown
// are laid over it, and leaving the toggle off stores the result again.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "imagebtnbox.h"
#include "tbactiontreewidget.h"
#include "tbprofilemanager.h"
#include "tbsearchwidget.h"
#include "tessaboard.h"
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
        QTRY_COMPARE_WITH_TIMEOUT(window.actionTree->actionStateMap, expected, 10000);
        // The toggle is off: the result is what is stored for the model.
        QCOMPARE(Utilities::getActionListState(model), expected);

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
        QCOMPARE(window.actionTree->actionStateMap, afterSwitch);

        // Without both the list and its bar nothing changes.
        QVERIFY(!window.loadActionStatesForCurrentDevice(nullptr, window.searchWidget));
        QVERIFY(!window.loadActionStatesForCurrentDevice(window.actionTree, nullptr));
        QCOMPARE(window.actionTree->actionStateMap, afterSwitch);
    }
};

QTEST_MAIN(TestActionStates)
#include "tst_actionstates.moc"
