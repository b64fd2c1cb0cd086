// The main window's action list, in process with installed echo plugins: the
// user hides actions and categories per model through the check boxes, gets
// them back, and uninstalls a plugin from its row's context menu.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <memory>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "TBStore/tbstore.h"
#include "storepagekit.h"
#include "testfiles.h"
#include "utilities.h"

using namespace PluginHostKit;

namespace {

const QString model = QStringLiteral("TessaBoard[428V4]");
const QString echoFolder = QStringLiteral("com.test.echo.sdPlugin");
// The one action that hidingPerModel expects to stay hidden even when its model and controller
// match.
const QString delayAction = QStringLiteral("com.velmora.tessaboard.multiactions.delay");

QString folderOf(const QTreeWidgetItem* row)
{
    return row->data(0, TBActionTreeWidget::PluginFolderRole).toString();
}

QString nameOf(const QTreeWidgetItem* row)
{
    return row->data(0, TBActionTreeWidget::DisplayNameRole).toString();
}

// A row under a hidden category does not count as shown, although its own hidden flag may be
// clear. Looking one level up is enough, as actions sit directly below the top-level categories.
bool shown(const QTreeWidgetItem* row)
{
    return !row->isHidden() && (!row->parent() || !row->parent()->isHidden());
}

// Works out from the row's own data whether the list should offer it. The current model must be
// among the row's models, and the current controller among its controllers. An action that names
// no controllers counts as a Keypad action, so it is offered on "Keypad" and nowhere else.
bool offered(const TBActionTreeWidget& tree, const QTreeWidgetItem* row)
{
    if (!row->data(0, TBActionTreeWidget::DeviceModelsRole).toStringList().contains(Utilities::getCurrentDevice()))
        return false;
    const QJsonArray controllers =
        row->data(0, TBActionTreeWidget::ActionJsonRole).toJsonObject().value("Controllers").toArray();
    return controllers.contains(tree.currentController)
           || (controllers.isEmpty() && tree.currentController == "Keypad");
}

QString uuidOf(const QTreeWidgetItem* row)
{
    return row->data(0, TBActionTreeWidget::ActionJsonRole).toJsonObject().value("UUID").toString();
}

// Searches the children of each category for rows of one plugin folder. The pointers belong to the
// tree, so fetch them again after a plugin has been removed.
QList<QTreeWidgetItem*> rowsOf(const TBActionTreeWidget& tree, const QString& folder)
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        for (int j = 0; j < tree.topLevelItem(i)->childCount(); ++j) {
            if (folderOf(tree.topLevelItem(i)->child(j)) == folder)
                rows.append(tree.topLevelItem(i)->child(j));
        }
    }
    return rows;
}

QList<PluginRuntimeRecord> records(const QString& folder)
{
    QList<PluginRuntimeRecord> found;
    for (const PluginRuntimeRecord& record : TBPluginManager::instance()->pluginRecords()) {
        // One folder can have a record for the plugin and others for its property inspectors; the
        // latter are left out.
        if (record.pluginName == folder && !record.isPropertyInspector)
            found.append(record);
    }
    return found;
}

QString lastMessageBox()
{
    // Trimming drops the final newline, which would otherwise make the last line empty. An empty
    // log still splits into one element, so last() has something to return.
    const QList<QByteArray> lines = TestFiles::readFile(qEnvironmentVariable("TB_MSGBOX_LOG")).trimmed().split('\n');
    return QString::fromUtf8(lines.last());
}

// Expected texts go through the same lookup as the window's, so the comparisons hold in whichever
// language the test runs.
QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(fallback));
}

} // namespace

// The tests run in the order of their declaration on one window and one set of plugins. Each has
// to leave the list fit for the next: categoryCheckBox ends with the actions shown again,
// uninstallFromTheMenu uses up the echo plugin, privateAndCustomPlugins removes nocat1, and the
// last test needs the private plugin and nocat2 still installed. Adding or moving a test means
// checking this chain.
class TestActionHiding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hidingPerModel();
    void categoryCheckBox();
    void uninstallFromTheMenu();
    void privateAndCustomPlugins();
    void uninstallKeepsPluginsOtherModelsUse();

private:
    TBActionTreeWidget* tree() const { return window->actionTree; }
    ImagebtnBox* toggle() const { return window->searchWidget->imagebtnBox; }
    // A press on a row's left strip, carried out by the paint that follows.
    void pressAt(QTreeWidgetItem* row, int x, Qt::MouseButton button = Qt::LeftButton);
    void reloadFor(const QString& deviceModel);
    // The entries of the row's menu: the first entry's label, then the texts;
    // the menu then runs its uninstall entry (when answer is set) and closes.
    QStringList openMenu(QTreeWidgetItem* row, QMessageBox::StandardButton answer);

    EchoLog log;
    std::unique_ptr<TessaBoard> window;
};

void TestActionHiding::initTestCase()
{
    log = EchoLog("hiding-echo.log");
    installEcho();
    // An empty Category puts a plugin under the Custom category. Two such plugins follow, so one
    // can be removed while the category still has the other.
    installEcho("com.test.private.sdPlugin", {{"PrivateAPI", true}, {"Category", ""}});
    installEcho("com.test.nocat1.sdPlugin", {{"Category", ""}});
    installEcho("com.test.nocat2.sdPlugin", {{"Category", ""}});
    // Set before the window is made, so that the window comes up for this model.
    Utilities::setCurrentDevice(model);
    window = std::make_unique<TessaBoard>();
    QVERIFY(window->actionTree && window->searchWidget && window->searchWidget->imagebtnBox);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The window reloads the hiding state a moment after it stands up: wait
    // for that reload to replace a marker.
    QCoreApplication::processEvents();
    // The window does not put this key in the map itself, so its disappearance shows that the
    // reload is over and will not overwrite what the tests set later.
    tree()->actionStateMap.insert("marker", {{"m", 1}});
    QTRY_VERIFY_WITH_TIMEOUT(!tree()->actionStateMap.contains("marker"), 20000);
    QCOMPARE(tree()->currentController, QString("Keypad"));
    // Nothing stored, nothing applied: the reload stored nothing.
    QVERIFY(Utilities::getActionListState(model).isEmpty());
    // uninstallFromTheMenu needs a running echo process whose end it can watch, so wait until the
    // plugin has registered.
    QTRY_VERIFY_WITH_TIMEOUT(!records(echoFolder).isEmpty() && records(echoFolder).first().registered, 20000);
}

void TestActionHiding::cleanupTestCase()
{
    // Queued answers are shared by the message boxes of the process, so unused ones are dropped
    // here.
    CustomMessageBox::clearTestAnswers();
    window.reset();
}

void TestActionHiding::pressAt(QTreeWidgetItem* row, int x, Qt::MouseButton button)
{
    // A row in a closed category has no rectangle to press. The role is set along with the
    // expansion so that the tree's own record of the open state agrees with it.
    if (row->parent()) {
        row->parent()->setExpanded(true);
        row->parent()->setData(0, TBActionTreeWidget::ExpandedRole, true);
    }
    tree()->scrollToItem(row);
    const QRect rect = tree()->visualItemRect(row);
    // A failed check leaves this helper but not the test that called it, which goes on with its
    // next line.
    QVERIFY(rect.isValid());
    // x counts from the row's left edge. The tests use 14 for a category's check box, 26 for an
    // action's, and 100 for a place beyond both.
    const QPoint point(rect.left() + x, rect.center().y());
    QTest::mousePress(tree()->viewport(), button, Qt::NoModifier, point);
    QTest::mouseRelease(tree()->viewport(), button, Qt::NoModifier, point);
    (void)tree()->viewport()->grab();
}

// The order matters: setting the controller shows rows again that were hidden by the user, and
// loading the states then hides those stored for the model.
void TestActionHiding::reloadFor(const QString& deviceModel)
{
    Utilities::setCurrentDevice(deviceModel);
    tree()->setCurrentController("Keypad");
    QVERIFY(window->loadActionStatesForCurrentDevice(tree(), window->searchWidget));
}

void TestActionHiding::hidingPerModel()
{
    // Checked means the editing view, which lists hidden actions too so that they can be brought
    // back.
    toggle()->setChecked(true);
    const QString userPlugins = Utilities::getPluginsPath();
    bool hiddenInManifestListed = false;
    QTreeWidgetItem* builtIn = nullptr;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree()->topLevelItem(i);
        // A category without an entry in the state map is passed over, since the comparison below
        // does not cover it.
        if (tree()->actionStateMap.value(nameOf(category)).isEmpty())
            continue;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem* row = category->child(j);
            const bool expected = offered(*tree(), row) && uuidOf(row) != delayAction;
            // Compares in both directions: a row that is shown but not offered fails just like one
            // that is offered but missing.
            QVERIFY2(shown(row) == expected, qPrintable(uuidOf(row)));
            // An action that its manifest marks as not visible is still listed in the editing
            // view. A missing key counts as visible.
            if (expected && !row->data(0, TBActionTreeWidget::ActionJsonRole).toJsonObject()
                                 .value("VisibleInActionsList").toBool(true))
                hiddenInManifestListed = true;
            // Takes the first offered row that does not come from the user's plugins folder, for
            // the presses below.
            if (expected && !builtIn && row->data(0, TBActionTreeWidget::PluginsFolderRole).toString() != userPlugins)
                builtIn = row;
        }
    }
    // The loop only gathers these two; without the checks a list with no matching rows would pass
    // unnoticed.
    QVERIFY(hiddenInManifestListed);
    QVERIFY(builtIn);
    // Installed plugins have no store entry, hence no models: not listed.
    QVERIFY(!shown(rowsOf(*tree(), echoFolder).first()));

    const QString folder = folderOf(builtIn);
    const QString name = nameOf(builtIn);
    // State 1 means hidden and 0 shown. The three presses give 1, 0 and 1, so the action ends up
    // hidden for the steps that follow.
    pressAt(builtIn, 26);
    QCOMPARE(tree()->actionStateMap.value(folder).value(name), 1);
    pressAt(builtIn, 26);
    QCOMPARE(tree()->actionStateMap.value(folder).value(name), 0);
    pressAt(builtIn, 26);
    QCOMPARE(tree()->actionStateMap.value(folder).value(name), 1);

    // Leaving the editing view applies the states to the rows and saves them under the current
    // model.
    toggle()->setChecked(false);
    QVERIFY(builtIn->isHidden());
    QCOMPARE(Utilities::getActionListState(model).value(folder).value(name), 1);

    // Another model stores nothing of its own; back again, the row goes again.
    reloadFor("TessaBoard[421]");
    QVERIFY(Utilities::getActionListState("TessaBoard[421]").isEmpty());
    // reloadFor is not used here, so that the moment between its two steps can be checked: the
    // controller change shows the row, and loading the states hides it.
    Utilities::setCurrentDevice(model);
    tree()->setCurrentController("Keypad");
    QVERIFY(!builtIn->isHidden());
    QVERIFY(window->loadActionStatesForCurrentDevice(tree(), window->searchWidget));
    QVERIFY(builtIn->isHidden());

    // The editing view shows the row again but must keep its state at 1. The press then sets it to
    // 0, which leaves the row visible for the tests that follow.
    toggle()->setChecked(true);
    QVERIFY(shown(builtIn));
    QCOMPARE(tree()->actionStateMap.value(folder).value(name), 1);
    pressAt(builtIn, 26);
    toggle()->setChecked(false);
    QVERIFY(!builtIn->isHidden());
}

void TestActionHiding::categoryCheckBox()
{
    toggle()->setChecked(true);
    // A built-in category with a check box: its state key is its name.
    QTreeWidgetItem* category = nullptr;
    for (int i = 0; i < tree()->topLevelItemCount() && !category; ++i) {
        QTreeWidgetItem* candidate = tree()->topLevelItem(i);
        // An empty folder role picks a category that belongs to no single plugin. It also needs
        // children and an entry in the state map, or its check box would have nothing to act on.
        if (shown(candidate) && folderOf(candidate).isEmpty() && candidate->childCount() > 0
            && !tree()->actionStateMap.value(nameOf(candidate)).isEmpty())
            category = candidate;
    }
    QVERIFY(category);
    const QString name = nameOf(category);
    // The keys stored under the category serve as the plugin folders whose actions its check box
    // has to change. They are taken before the presses alter the map.
    const QStringList folders = tree()->actionStateMap.value(name).keys();
    // True when the actions of those folders have the given state. An action without an entry
    // reads as 0, which is the same as shown.
    auto everyAction = [&](int state) {
        for (const QString& folder : folders) {
            for (const QString& action : tree()->pluginActionNames(folder)) {
                if (tree()->actionStateMap.value(folder).value(action) != state)
                    return false;
            }
        }
        return true;
    };

    // pressAt opens the category; the check box itself does not close it.
    pressAt(category, 14);
    // The category keeps its own state under its name twice, as the outer and the inner key,
    // beside the states of its actions.
    QCOMPARE(tree()->actionStateMap.value(name).value(name), 1);
    QVERIFY(everyAction(1));
    pressAt(category, 14);
    QCOMPARE(tree()->actionStateMap.value(name).value(name), 0);
    QVERIFY(everyAction(0));

    // Every action unchecked: leaving the editing view hides the category.
    pressAt(category, 14);
    // The third press has set the state to 1 again, so the category should disappear with its
    // actions.
    toggle()->setChecked(false);
    QVERIFY(category->isHidden());

    // Back to everything shown for the tests that follow.
    toggle()->setChecked(true);
    // The fourth press brings the state back to 0.
    pressAt(category, 14);
    toggle()->setChecked(false);
    tree()->setCurrentController("Keypad");
    QVERIFY(!category->isHidden());
}

// Opens the context menu of a row with a right click, notes its entries and, unless answer is
// NoButton, triggers the uninstall entry. A timer does this, because a menu with its own event
// loop does not let the click return until it closes.
QStringList TestActionHiding::openMenu(QTreeWidgetItem* row, QMessageBox::StandardButton answer)
{
    // Queued before the menu opens: the confirmation comes up inside the trigger below, where this
    // function could not supply an answer.
    CustomMessageBox::setTestAnswers({answer});
    QStringList entries;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        // Set before anything is triggered. The timer keeps firing while a message box is open,
        // and a second pass must not handle a popup again.
        seen = true;
        const QList<QAction*> actions = menu->actions();
        // The first entry is a heading made of a label inside a widget action, so its text comes
        // from the label. For an empty menu value(0) is null and the casts skip it.
        if (auto* title = qobject_cast<QWidgetAction*>(actions.value(0))) {
            if (auto* label = qobject_cast<QLabel*>(title->defaultWidget()))
                entries.append(label->text() + (title->isEnabled() ? "" : " (disabled)"));
        }
        for (int i = 1; i < actions.size(); ++i)
            entries.append(actions.at(i)->text());
        // The menu is closed before the action runs, so the confirmation does not open on top of
        // it. actions is a copy of the list, taken while the menu was open.
        menu->close();
        if (answer != QMessageBox::NoButton && actions.size() > 1)
            actions.at(1)->trigger();
    });
    poll.start(20);
    pressAt(row, 100, Qt::RightButton);
    (void)QTest::qWaitFor([&] { return seen; }, 10000);
    return entries;
}

void TestActionHiding::uninstallFromTheMenu()
{
    QList<QTreeWidgetItem*> rows = rowsOf(*tree(), echoFolder);
    QCOMPARE(rows.size(), 1);
    QTreeWidgetItem* category = rows.first()->parent();
    QCOMPARE(nameOf(category), QString("Tests"));
    QSignalSpy clicked(tree(), &TBActionTreeWidget::sigClickUninstallPlugin);
    // Both signals write into one list, so the test can check their order and not just that they
    // came.
    QStringList order;
    QObject whileHere;  // ends the two connections below with this test
    connect(tree(), &TBActionTreeWidget::sigUpdateTessaBoardStoreDownloadedData, &whileHere,
            [&order](QString module, QString name) { order << "store " + module + " " + name; });
    connect(tree(), &TBActionTreeWidget::sigUninstallPlugin, &whileHere,
            [&order](QString name, QString, bool deleteKey) { order << "uninstall " + name + (deleteKey ? " true" : " false"); });

    const QStringList expected = {"Echo 1.0 (disabled)", translated("Uninstall", "卸载...")};
    // The first round cancels: the menu and the question appear, but no signal is sent and the row
    // and the files stay.
    QCOMPARE(openMenu(rows.first(), QMessageBox::Cancel), expected);
    // A log line holds the kind of box, the title, the text and the buttons, separated by bars.
    QCOMPARE(lastMessageBox(), "warning|" + translated("UninstallTitle", "卸载插件") + "|"
                                   + translated("UninstallInfo", "确定要卸载插件“%1”？").arg("Echo") + "|Ok,Cancel");
    QCOMPARE(clicked.count(), 0);
    QVERIFY(order.isEmpty());
    QCOMPARE(rowsOf(*tree(), echoFolder).size(), 1);
    QVERIFY(QFile::exists(Utilities::getPluginsPath() + "/" + echoFolder + "/manifest.json"));

    const PluginRuntimeRecord running = records(echoFolder).value(0);
    // Taken before the uninstall, because the record that holds the process is gone afterwards.
    const qint64 pid = running.process ? running.process->processId() : running.processId;
    QVERIFY(pid > 0);
    QCOMPARE(openMenu(rowsOf(*tree(), echoFolder).first(), QMessageBox::Ok), expected);
    QCOMPARE(clicked.count(), 1);
    // The store's data has to be updated before the plugin is removed, so "store" comes first.
    QCOMPARE(order, QStringList({"store plugins " + echoFolder, "uninstall " + echoFolder + " true"}));
    QVERIFY(records(echoFolder).isEmpty());
    // The record goes at once but the process may need time to exit, so its entry under /proc is
    // polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists("/proc/" + QString::number(pid)), 20000);
    QVERIFY(!QFileInfo::exists(Utilities::getPluginsPath() + "/" + echoFolder));
    QVERIFY(rowsOf(*tree(), echoFolder).isEmpty());
    // The category had no other plugin, so it must go with its last row.
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        QVERIFY(nameOf(tree()->topLevelItem(i)) != "Tests");
}

void TestActionHiding::privateAndCustomPlugins()
{
    // A private plugin's row (it gets rows when loaded through the list, as
    // after a package install) offers no menu and is never removed here.
    QVERIFY(rowsOf(*tree(), "com.test.private.sdPlugin").isEmpty());
    tree()->loadPlugin("com.test.private.sdPlugin", Utilities::getPluginsPath());
    QTreeWidgetItem* privateRow = rowsOf(*tree(), "com.test.private.sdPlugin").value(0);
    QVERIFY(privateRow);
    // Should a menu open after all, the timer closes it, so the test fails on the check below
    // instead of hanging.
    bool menuShown = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    poll.start(20);
    tree()->showPluginContextMenu(privateRow, QPoint(10, 10));
    QVERIFY(!menuShown);
    // The request has to be ignored for a private plugin: its row and its folder are both still
    // there afterwards.
    tree()->requestUninstallPlugin("com.test.private.sdPlugin", Utilities::getPluginsPath());
    QCOMPARE(rowsOf(*tree(), "com.test.private.sdPlugin").size(), 1);
    QVERIFY(QFileInfo::exists(Utilities::getPluginsPath() + "/com.test.private.sdPlugin"));

    // Two plugins in the Custom category: one goes, the category stays.
    QTreeWidgetItem* custom = rowsOf(*tree(), "com.test.nocat1.sdPlugin").value(0)->parent();
    QCOMPARE(nameOf(custom), translated("Custom", "自定义"));
    tree()->requestUninstallPlugin("com.test.nocat1.sdPlugin", Utilities::getPluginsPath());
    QVERIFY(rowsOf(*tree(), "com.test.nocat1.sdPlugin").isEmpty());
    // Compared by pointer: the category must be the same item, not one removed and built again.
    QCOMPARE(rowsOf(*tree(), "com.test.nocat2.sdPlugin").value(0)->parent(), custom);
    QVERIFY(!QFileInfo::exists(Utilities::getPluginsPath() + "/com.test.nocat1.sdPlugin"));
}

// A plugin the store installed for two models is only hidden for this one; the
// last model to uninstall it deletes it. Store items are deleted only inside
// their folders.
void TestActionHiding::uninstallKeepsPluginsOtherModelsUse()
{
    const QString plugins = Utilities::getPluginsPath();
    const QString kept = "com.test.private.sdPlugin";
    const QString last = "com.test.nocat2.sdPlugin";
    QDir().mkpath(Utilities::getStoreCachePath());
    {
        QFile cache(TBStore::storeCacheFilePath());
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // The first plugin is listed for two models and the second for this one alone, which
        // decides whether uninstalling keeps or deletes the files.
        const QJsonArray entries{
            QJsonObject{{"title", "Kept"}, {"fileName", kept}, {"localFile", ""}, {"serverFile", ""},
                        {"device", QJsonArray{model, "Other"}}},
            QJsonObject{{"title", ""}, {"fileName", last}, {"localFile", ""}, {"serverFile", ""},
                        {"device", QJsonArray{model}}}};
        cache.write(QJsonDocument(QJsonObject{{"plugins", entries}}).toJson());
    }
    window->store()->show();
    // The store page, played by a client of the store's server.
    StorePage page;
    QVERIFY(page.start());
    // The page has to be connected before the uninstall, or it would miss the message about it.
    QVERIFY(page.open("page", window->store()->port()));
    window->uninstallPlugin(kept, plugins);
    const int told = page.waitForFrame("uninstall");
    QVERIFY(told >= 0);
    QCOMPARE(page.frameAt(told), QJsonObject({{"tessaboardStoreModule", "plugins"},
                                              {"tessaboardStoreEvent", "uninstall"},
                                              {"payload", QJsonObject{{"title", "Kept"}}}}));
    QVERIFY(QFileInfo::exists(plugins + "/" + kept + "/manifest.json"));
    // Just the current model is taken off the entry; the other one still uses the files.
    QCOMPARE(TBStore::cachedPluginDevices(kept), QStringList{"Other"});

    // An empty title updates the cache and tells the page nothing (a later
    // answer of the store fences it).
    const int from = page.lines.size();
    window->uninstallPlugin(last, plugins);
    const int fence = page.fence("page", "fence");
    QVERIFY(fence >= 0);
    QCOMPARE(page.eventsBetween(from, fence), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(plugins + "/" + last), 20000);
    QVERIFY(TBStore::cachedPluginDevices(last).isEmpty());
    window->store()->hide();

    // A folder beside the icons folder, so "../x" seen from there leads to it.
    const QString outside = QFileInfo(Utilities::getIconsPath()).absolutePath() + "/x";
    QVERIFY(QDir().mkpath(outside));
    window->uninstallIconPack("../x", Utilities::getIconsPath());
    // Here the name is plain, but the folder passed is one level above the profiles folder.
    window->uninstallScenes("x", QFileInfo(Utilities::getProfilesPath()).absolutePath());
    QVERIFY(QFileInfo::exists(outside));
}

QTEST_MAIN(TestActionHiding)
#include "tst_actionhiding.moc"
