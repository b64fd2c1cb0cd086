// The action list over a fixture program folder and installed fixture plugins:
// its categories and rows, what each model and controller is offered, the
// editing modes, the search with its no-match banner, and the drag source.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbsearchbox.h"
#include "actionlist/tbsearchwidget.h"
#include "actionlistfixture.h"
#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "mainwindow/tbmainwindowservices.h"
#include "plugins/tbpluginmanager.h"

using namespace ActionListFixture;

namespace {

// Looks the text up in the same way the expected names need it, so the tests do not depend on one
// language. Both strings are decoded as UTF-8 because the fallbacks contain Chinese text.
QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(fallback));
}

QString custom()
{
    return translated("Custom", "自定义");
}

// A bar and its list, built for one edition, model and controller.
struct List
{
    // The bar and the tree are constructed before this body runs, so an edition must be in the
    // environment before a List is created. The model is set first and the controller second.
    // Without a controller that step is left out, which some tests use on purpose.
    explicit List(const QString& model, const QString& controller = QString())
    {
        Utilities::setCurrentDevice(model);
        if (!controller.isEmpty())
            tree.setCurrentController(controller);
    }
    // The tree takes the address of the bar, so the bar must stay declared first; in reverse order
    // of construction, the tree is then destroyed before it.
    TBSearchWidget bar{nullptr, true};
    TBActionTreeWidget tree{nullptr, &bar};
};

// Looks at direct children only, so labels deeper inside the tree do not count. Returns null if
// the tree has no such label.
QLabel* banner(const TBActionTreeWidget& tree)
{
    return tree.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

// Sends a mouse event straight to the widget, without a real pointer. Passing Qt::NoButton with a
// move describes a pointer that moves with nothing held.
void send(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    // These are the buttons held after the event: none on a release or for Qt::NoButton, otherwise
    // the one given. A move needs this state to count as a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || button == Qt::NoButton
                                         ? Qt::MouseButtons()
                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent returns after the event has been handled, so the event may live on the stack and
    // the callers can check the effects at once.
    QApplication::sendEvent(target, &event);
}

// A main window that only counts what the list asks of it.
struct CountingWindow : QWidget, TBMainWindowServices
{
    QWidget* mainWindowWidget() override { return this; }
    bool isCtrlHeld() const override { return false; }
    QList<QMimeData*>& copyList() override { return copies; }
    void clearCopiedActions() override {}
    int changeCount(const QString&) const override { return 0; }
    void countChange(const QString&) override {}
    bool loadActionStatesForCurrentDevice(TBActionTreeWidget*, TBSearchWidget*) override
    {
        // The one call that is recorded; windowOnlyWhileParent reads the counter. Returning true
        // reports the load as done.
        ++stateLoads;
        return true;
    }
    void redrawShownDeck() override {}
    QWidget* pasteOverlayHost() override { return nullptr; }
    void replacePasteOverlay(PasteWidget*) override {}

    QList<QMimeData*> copies;
    int stateLoads = 0;
};

} // namespace

// Most tests build a List, look rows up by id and ask whether they are shown. A row that does not
// exist and a row that is hidden are different results here, and the tests check them separately.
class TestActionTree : public QObject
{
    Q_OBJECT

private slots:
    // If the fixture cannot be prepared, Qt Test skips the remaining test functions, so they can
    // rely on it.
    void initTestCase() { QVERIFY(prepare()); }

    // Runs after every table row, so an edition set by one does not reach the next List.
    void cleanup() { qunsetenv("TB_EDITION"); }

    // Starts without a controller, because the categories and rows must exist before one is
    // chosen.
    void builtInCategories()
    {
        List list("TessaBoard[428]");
        const QStringList expected = {TBCoreConfiguration::getCategory(),
                                      translated("Toolbox", "工具箱"),
                                      translated("AudioPlayer", "音频播放器"),
                                      "System Monitor",
                                      translated("Touchbar", "Touchbar"),
                                      translated("Multiaction", "操作流"),
                                      translated("OBSStudio", "OBS Studio"),
                                      translated("Network", "网络"),
                                      translated("PlainText", "纯文本")};
        QStringList names;
        // Reads just the nine positions that have an expected name; the categories of installed
        // plugins come after them.
        for (int i = 0; i < expected.size(); ++i)
            names << list.tree.topLevelItem(i)->data(0, TBActionTreeWidget::DisplayNameRole).toString();
        QCOMPARE(names, expected);
        QVERIFY(actionRow(list.tree, prefix + "quicktool.calculator"));
        // These three must have no row at all, which is stricter than being hidden.
        for (const char* skipped : {"quicktool.mail", "quicktool.music", "quicktool.homepage"})
            QVERIFY2(!actionRow(list.tree, prefix + skipped), skipped);
        // A row for an action that asks not to be listed exists and stays hidden.
        QTreeWidgetItem* hidden = actionRow(list.tree, "com.test.b1cat.hidden");
        QVERIFY(hidden && hidden->isHidden());
        // Choosing a controller decides anew which rows are shown, so the hidden row is checked
        // again afterwards. The echo action of the same plugin shows that the plugin itself is
        // listed.
        list.tree.setCurrentController("Keypad");
        QVERIFY(hidden->isHidden());
        QVERIFY(isShown(actionRow(list.tree, "com.test.b1cat.echo")));
    }

    void brightnessFolderPerEdition_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("listed");
        QTest::newRow("default") << "" << true;
        // In this edition the row is not created at all, so the lookup returns null; it is not
        // just hidden.
        QTest::newRow("TROMVAL_DECK") << "TROMVAL_DECK" << false;
    }
    void brightnessFolderPerEdition()
    {
        QFETCH(QString, edition);
        QFETCH(bool, listed);
        if (!edition.isEmpty())
            qputenv("TB_EDITION", edition.toUtf8());
        List list("TessaBoard[428]");
        QTreeWidgetItem* row = actionRow(list.tree, prefix + "device.brightness");
        QCOMPARE(row != nullptr, listed);
        // Where the action is listed, it belongs to the first category and gets none of its own.
        if (row)
            QCOMPARE(row->parent(), list.tree.topLevelItem(0));
    }

    void keypadCategoriesHaveRows()
    {
        List list("TessaBoard[428]", "Keypad");
        // Positions in the order that builtInCategories checks. Network (7) and plain text (8) are
        // left out because their fixture actions are not offered on this model.
        for (int index : {0, 1, 2, 5, 6}) {
            QTreeWidgetItem* category = list.tree.topLevelItem(index);
            bool any = false;
            // One shown row is enough for a category to pass.
            for (int j = 0; j < category->childCount(); ++j)
                any = any || isShown(category->child(j));
            QVERIFY2(any, qPrintable(category->data(0, TBActionTreeWidget::DisplayNameRole).toString()));
        }
    }

    // Each row names an edition, a model, a controller and an action, and tells whether that
    // action is shown. Many come in pairs that differ in one value, so a failure points at the
    // rule behind it.
    void offering_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("offered");
        const QString k = "Keypad";
        QTest::newRow("FY37 soundboard") << "" << "FY37" << k << prefix + "soundboard.playaudio" << false;
        QTest::newRow("FY37 OBS") << "" << "FY37" << k << prefix + "obsstudio.record" << false;
        QTest::newRow("FY37 page") << "" << "FY37" << k << prefix + "page.next" << true;
        QTest::newRow("428 soundboard") << "" << "TessaBoard[428]" << k << prefix + "soundboard.playaudio" << true;
        QTest::newRow("udp on 429") << "" << "TessaBoard[429]" << k << prefix + "network.udp" << true;
        QTest::newRow("udp on 428") << "" << "TessaBoard[428]" << k << prefix + "network.udp" << false;
        QTest::newRow("text on 423") << "" << "TessaBoard[423]" << "SecondaryScreen" << prefix + "plain.text" << true;
        QTest::newRow("text on 428") << "" << "TessaBoard[428]" << "SecondaryScreen" << prefix + "plain.text" << false;
        // This row and the next differ only in the edition, which decides whether BX995V3 gets the
        // action.
        QTest::newRow("super hotkey Brimwolf") << "Brimwolf" << "BX995V3" << k << prefix + "system.super.hotkey" << true;
        QTest::newRow("super hotkey default") << "" << "BX995V3" << k << prefix + "system.super.hotkey" << false;
        // The name with the trailing blank is a model of its own and is tested next to the plain
        // one.
        QTest::newRow("volume W8 blank") << "" << "QVox-W8 " << "Knob" << prefix + "system.volume" << true;
        QTest::newRow("volume W8") << "" << "QVox-W8" << "Knob" << prefix + "system.volume" << true;
        QTest::newRow("volume W7") << "" << "QVox-W7" << "Knob" << prefix + "system.volume" << false;
        // Shows that the W7 does offer actions for its knob, so the missing volume action in the
        // row above is due to the model and not to the controller.
        QTest::newRow("rotate W7 knob") << "" << "QVox-W7" << "Knob" << prefix + "profile.rotate" << true;
        QTest::newRow("quick control 421") << "" << "TessaBoard[421]" << k << prefix + "quickcontrol.sleep" << true;
        QTest::newRow("quick control E8") << "" << "E8" << k << prefix + "quickcontrol.sleep" << false;
        // The same installed action is tested under both controllers: it is shown for the keypad
        // and not for the knob.
        QTest::newRow("installed keypad") << "" << "QVox-W8" << k << "com.test.a1nocat.a" << true;
        QTest::newRow("installed knob") << "" << "QVox-W8" << "Knob" << "com.test.a1nocat.a" << false;
        QTest::newRow("installed E8") << "" << "E8" << k << "com.test.a1nocat.a" << true;
        QTest::newRow("installed 423") << "" << "TessaBoard[423]" << k << "com.test.b1cat.echo" << true;
        // An installed action is offered even on a model name that no list knows.
        QTest::newRow("installed unknown model") << "" << "NoSuchModel" << k << "com.test.b1cat.echo" << true;
    }
    void offering()
    {
        QFETCH(QString, edition);
        QFETCH(QString, model);
        QFETCH(QString, controller);
        QFETCH(QString, uuid);
        QFETCH(bool, offered);
        if (!edition.isEmpty())
            qputenv("TB_EDITION", edition.toUtf8());
        List list(model, controller);
        QTreeWidgetItem* row = actionRow(list.tree, uuid);
        // The row must exist in every case. Without this check a missing row could pass for one
        // that is not offered.
        QVERIFY(row);
        QCOMPARE(isShown(row), offered);
    }

    void installedPlugins()
    {
        List list("TessaBoard[428]", "Keypad");
        // Plugins without a category share the Custom row, named after the first.
        QTreeWidgetItem* customRow = category(list.tree, custom());
        QVERIFY(customRow);
        // The last argument counts rows of the same name from zero, so 1 asks for a second Custom
        // row, which must not exist.
        QVERIFY(!category(list.tree, custom(), 1));
        // Both plugins put their actions here, but the row can store one folder, and it is the
        // first plugin's.
        QCOMPARE(customRow->data(0, TBActionTreeWidget::PluginFolderRole).toString(), noCategoryOne);
        QCOMPARE(actionRow(list.tree, "com.test.a1nocat.a")->parent(), customRow);
        QCOMPARE(actionRow(list.tree, "com.test.a2nocat.a")->parent(), customRow);
        // One with a category gets its own row after the built-in ones; two
        // with the same category get two.
        QTreeWidgetItem* own = category(list.tree, "Fixture Tools");
        // The built-in categories take positions 0 to 8, so an installed one must lie beyond 8.
        QVERIFY(own && list.tree.indexOfTopLevelItem(own) > 8);
        QCOMPARE(actionRow(list.tree, "com.test.b1cat.echo")->parent(), own);
        QTreeWidgetItem* twin = category(list.tree, "Twin");
        QTreeWidgetItem* secondTwin = category(list.tree, "Twin", 1);
        QVERIFY(twin && secondTwin && twin != secondTwin);
        QCOMPARE(actionRow(list.tree, "com.test.c2twin.a")->parent(), secondTwin);
        // A language file's category and names.
        QTreeWidgetItem* lang = category(list.tree, "Lang Category");
        QVERIFY(lang);
        QCOMPARE(actionRow(list.tree, "com.test.d1lang.a")->parent(), lang);
        // The first action shows its localised name, while the second keeps the name from the
        // manifest.
        QCOMPARE(actionRow(list.tree, "com.test.d1lang.a")->data(0, TBActionTreeWidget::DisplayNameRole).toString(),
                 QString("Localised A"));
        QCOMPARE(actionRow(list.tree, "com.test.d1lang.b")->data(0, TBActionTreeWidget::DisplayNameRole).toString(),
                 QString("Manifest B"));

        QCOMPARE(list.tree.pluginActionNames(languageCategory), (QStringList{"Localised A", "Manifest B"}));
        // The UDP action is not offered on this model, yet its name is returned: the names do not
        // depend on what is shown.
        QCOMPARE(list.tree.pluginActionNames(prefix + "network.sdPlugin"), QStringList{"UDP Message"});
        // An unknown folder gives an empty list.
        QVERIFY(list.tree.pluginActionNames("com.test.none.sdPlugin").isEmpty());
    }

    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("shown");
        const QString hotkeySwitch = prefix + "system.hotkeySwitch";
        const QString knobGroup = prefix + "system.KnobOperatingGroup";
        const QString pageChange = prefix + "page.change";
        // The normal rows are the baseline: the same two actions that multi mode hides are shown
        // here, and the one made for multi actions is not.
        QTest::newRow("normal: hotkey switch") << "normal" << "" << hotkeySwitch << true;
        QTest::newRow("normal: knob group") << "normal" << "" << knobGroup << true;
        QTest::newRow("normal: only in multi") << "normal" << "" << "com.test.b1cat.onlymulti" << false;
        QTest::newRow("multi: hotkey switch") << "multi" << "" << hotkeySwitch << false;
        QTest::newRow("multi: knob group") << "multi" << "" << knobGroup << false;
        QTest::newRow("multi: page change") << "multi" << "" << pageChange << false;
        QTest::newRow("multi: hotkey") << "multi" << "" << prefix + "system.hotkey" << true;
        QTest::newRow("multi: not supported") << "multi" << "" << "com.test.b1cat.nomulti" << false;
        QTest::newRow("multi: only in multi") << "multi" << "" << "com.test.b1cat.onlymulti" << true;
        QTest::newRow("multi: custom") << "multi" << "" << "com.test.a1nocat.a" << true;
        // A search brings back the three actions that multi mode hides by itself. An action whose
        // plugin does not support multi actions stays hidden even when its name is searched for.
        QTest::newRow("multi search: hotkey switch") << "multi" << "Hotkey Switch" << hotkeySwitch << true;
        QTest::newRow("multi search: knob group") << "multi" << "Knob Group" << knobGroup << true;
        QTest::newRow("multi search: page change") << "multi" << "Change Page" << pageChange << true;
        QTest::newRow("multi search: not supported") << "multi" << "No Multi" << "com.test.b1cat.nomulti" << false;
        // Knob group mode leaves the hotkey and the actions under Custom, and hides the other
        // built-in and installed ones tested here.
        QTest::newRow("knob: hotkey") << "knob" << "" << prefix + "system.hotkey" << true;
        QTest::newRow("knob: page") << "knob" << "" << prefix + "page.next" << false;
        QTest::newRow("knob: installed category") << "knob" << "" << "com.test.b1cat.echo" << false;
        QTest::newRow("knob: custom") << "knob" << "" << "com.test.a1nocat.a" << true;
    }
    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, search);
        QFETCH(QString, uuid);
        QFETCH(bool, shown);
        // A knob deck: the knob group is offered there, and under "Keypad".
        List list("QVox-W8", "Keypad");
        // The mode is entered before the search, so the search has to respect a mode that is
        // already active. "normal" enters none.
        if (mode == "multi")
            list.tree.enterMultiActionMode();
        else if (mode == "knob")
            list.tree.enterKnobOperatingGroupMode();
        // Called with an empty text as well, so all table rows go through the same rebuild.
        list.tree.onSearchContentChanged(search);
        QCOMPARE(isShown(actionRow(list.tree, uuid)), shown);
        if (mode == "knob" && search.isEmpty()) {
            // Outside Custom nothing but the hotkey.
            for (int i = 0; i < list.tree.topLevelItemCount(); ++i) {
                QTreeWidgetItem* category = list.tree.topLevelItem(i);
                // Actions under Custom are allowed in this mode, so that category is skipped; it
                // is recognised by its translated name.
                if (category->data(0, TBActionTreeWidget::DisplayNameRole).toString() == custom())
                    continue;
                for (int j = 0; j < category->childCount(); ++j) {
                    if (isShown(category->child(j)))
                        QCOMPARE(uuidOf(category->child(j)), prefix + "system.hotkey");
                }
            }
        }
    }

    void modesHideTheToggle()
    {
        List list("QVox-W8", "Keypad");
        ImagebtnBox* toggle = list.bar.imagebtnBox;
        // The bar is never shown in this test, so isVisible would be false throughout; isHidden
        // tells whether the toggle itself was hidden.
        QVERIFY(!toggle->isHidden());
        list.tree.enterMultiActionMode();
        QVERIFY(toggle->isHidden());
        list.tree.leaveMultiActionMode();
        QVERIFY(!toggle->isHidden());
        list.tree.enterKnobOperatingGroupMode();
        // Entering the knob group mode also turns on the multi action mode, so both flags are set.
        QVERIFY(toggle->isHidden() && list.tree.multiActionMode && list.tree.knobGroupMode);
        // The same call ends both modes: it clears the two flags and brings the toggle back.
        list.tree.leaveMultiActionMode();
        QVERIFY(!toggle->isHidden() && !list.tree.multiActionMode && !list.tree.knobGroupMode);
        // The rows must follow the mode as well: an action that exists for multi actions only is
        // hidden again.
        QVERIFY(!isShown(actionRow(list.tree, "com.test.b1cat.onlymulti")));
    }

    // The window handed over is asked only while it holds the list.
    void windowOnlyWhileParent_data()
    {
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<int>("stateLoads");
        QTest::newRow("in the window") << true << 1;
        QTest::newRow("beside the window") << false << 0;
    }

    void windowOnlyWhileParent()
    {
        QFETCH(bool, inWindow);
        QFETCH(int, stateLoads);
        // Before the list, so that the list leaves its parent before the parent goes.
        CountingWindow window;
        QWidget other;
        List list("QVox-W8", "Keypad");
        // Both cases receive the same services below and differ only in the parent, so the parent
        // alone must decide whether the window is asked.
        list.tree.setParent(inWindow ? static_cast<QWidget*>(&window) : &other);
        list.tree.setMainWindowServices(&window);
        list.tree.enterMultiActionMode();
        list.tree.leaveMultiActionMode();
        // Entering and leaving the mode together cause one load inside the window and none beside
        // it.
        QCOMPARE(window.stateLoads, stateLoads);
    }

    void searchByCategoryName()
    {
        List list("TessaBoard[428]", "Keypad");
        QTreeWidgetItem* obs = category(list.tree, translated("OBSStudio", "OBS Studio"));
        QTreeWidgetItem* record = actionRow(list.tree, prefix + "obsstudio.record");
        QVERIFY(obs && isShown(record) && !obs->isExpanded());
        QJsonArray result;
        // The text is set directly and the rebuild called by hand, so that the test can inspect
        // the result array, which onSearchContentChanged does not hand out here.
        list.tree.searchText = "OBS";
        list.tree.rebuildActionList(result, "TessaBoard[428]");
        // A match on the category's name shows the category with its rows but leaves it collapsed,
        // unlike a match on an action's name, which expands it.
        QVERIFY(!obs->isHidden() && !obs->isExpanded() && isShown(record));
        // Although its row is shown, the plugin found through its category name is not added to
        // the result.
        for (const QJsonValue& entry : result)
            QVERIFY(entry["pluginName"].toString() != prefix + "obsstudio.sdPlugin");
        // Rows the previous rebuild hid stay hidden.
        list.tree.onCancelSearch();
        // Under this controller the record action is hidden. The search below then shows the
        // category again, but must not reveal that row.
        list.tree.setCurrentController("Knob");
        QVERIFY(record->isHidden());
        list.tree.onSearchContentChanged("OBS");
        QVERIFY(!obs->isHidden() && record->isHidden());
    }

    void searchByActionName_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("banner");
        QTest::newRow("default") << "" << true;
        // In this edition the label is still created, but it stays invisible when nothing matches.
        QTest::newRow("KQT-ONE") << "KQT-ONE" << false;
    }
    void searchByActionName()
    {
        QFETCH(QString, edition);
        QFETCH(bool, banner);
        if (!edition.isEmpty())
            qputenv("TB_EDITION", edition.toUtf8());
        List list("TessaBoard[428]", "Keypad");
        // The bar drives the list as the main window wires them.
        connect(&list.bar, &TBSearchWidget::sigSearchContentChanged, &list.tree,
                &TBActionTreeWidget::onSearchContentChanged);
        connect(&list.bar, &TBSearchWidget::sigCancelSearch, &list.tree, &TBActionTreeWidget::onCancelSearch);
        // A child widget counts as visible only while its parent is shown, and the banner checks
        // rely on isVisible.
        list.tree.show();
        QTreeWidgetItem* echo = actionRow(list.tree, "com.test.b1cat.echo");
        QTreeWidgetItem* own = echo->parent();

        // Typed into the real search box, so the connections above are tested along with the
        // filter.
        QTest::keyClicks(list.bar.searchBox, "Qx7");
        // The match opens its category, and the stored ExpandedRole must agree with what the
        // widget shows.
        QVERIFY(isShown(echo) && own->isExpanded() && own->data(0, TBActionTreeWidget::ExpandedRole).toBool());
        QVERIFY(!isShown(actionRow(list.tree, prefix + "system.hotkey")));

        // The same letters in lower case must find nothing: the search respects case.
        list.bar.searchBox->setText("qx7");
        for (int i = 0; i < list.tree.topLevelItemCount(); ++i)
            QVERIFY(list.tree.topLevelItem(i)->isHidden());
        // The leading :: is needed because the fetched bool banner hides the function of that name
        // in this scope.
        QLabel* label = ::banner(list.tree);
        QVERIFY(label);
        QCOMPARE(label->isVisible(), banner);
        QCOMPARE(label->width(), list.tree.width());
        if (banner)
            QCOMPARE(label->text(), translated("SearchFailureWarning", "您正在使用搜索\n没有找到匹配的应用"));

        // The spy must exist before the click, or it would miss the signal.
        QSignalSpy cancelled(&list.bar, &TBSearchWidget::sigCancelSearch);
        QTest::mouseClick(list.bar.searchBox->clearButton, Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(list.bar.searchBox->text().isEmpty() && !label->isVisible());
        // Cancelling restores the rows that the search had hidden, not just the one it had found.
        QVERIFY(isShown(echo) && isShown(actionRow(list.tree, prefix + "system.hotkey")));
        // The banner is one label that is shown and hidden; a second one would mean that a new
        // label was created for another search.
        QCOMPARE(list.tree.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    void nothingBeforeAController()
    {
        List list("TessaBoard[428]");
        list.tree.show();
        // Cancelling a search triggers a rebuild, but with no controller chosen there is nothing
        // to offer, so the categories stay hidden.
        list.tree.onCancelSearch();
        for (int i = 0; i < list.tree.topLevelItemCount(); ++i)
            QVERIFY(list.tree.topLevelItem(i)->isHidden());
        // An empty list alone does not raise the banner; without a search text there is no failed
        // search to report.
        QVERIFY(!::banner(list.tree)->isVisible());
    }

    void resultNamesEachPluginOnce()
    {
        List list("TessaBoard[428]");
        const QJsonArray result = list.tree.setCurrentController("Keypad");
        QStringList names;
        for (const QJsonValue& entry : result) {
            // keys() returns the names sorted, so this checks that an entry has exactly these two
            // and nothing else.
            QCOMPARE(entry.toObject().keys(), (QStringList{"pluginName", "pluginPath"}));
            names << entry["pluginName"].toString();
        }
        // removeDuplicates returns how many entries it removed. Zero also means that names still
        // lines up with result, which the index lookups below depend on.
        QCOMPARE(names.removeDuplicates(), 0);
        const QString builtInFolder = QDir::toNativeSeparators(Utilities::getProgramPath() + "/plugins");
        QCOMPARE(result.first()["pluginName"].toString(), prefix + "profile.openchild.sdPlugin");
        QCOMPARE(result.first()["pluginPath"].toString(), builtInFolder);
        // Categories top to bottom: the built-in folders, then the installed ones.
        const int hotkey = names.indexOf(prefix + "system.hotkey.sdPlugin");
        const int first = names.indexOf(noCategoryOne);
        const int several = names.indexOf(withCategory);
        // indexOf gives -1 for a missing name. Position 0 belongs to the profile plugin, so
        // demanding a hotkey above 0 and rising positions also proves that all three are present.
        QVERIFY(hotkey > 0 && first > hotkey && several > first);
        QCOMPARE(result[first]["pluginPath"].toString(), Utilities::getPluginsPath());
        // None of this plugin's actions are offered on the model, so the plugin is left out of the
        // result.
        QVERIFY(!names.contains(prefix + "network.sdPlugin"));
    }

    void dragData()
    {
        List list("TessaBoard[428]", "Keypad");
        QTreeWidgetItem* row = actionRow(list.tree, prefix + "system.hotkey");
        // No QDrag takes over the data here, so the test owns it and the scoped pointer deletes
        // it.
        QScopedPointer<QMimeData> data(TBActionTreeWidget::createActionDragData(row));
        const QString folder = prefix + "system.hotkey.sdPlugin";
        const QString pluginsFolder = QDir::toNativeSeparators(Utilities::getProgramPath() + "/plugins");
        const QJsonObject manifest = TBPluginManager::instance()->privatePluginManifests().value(folder);
        QCOMPARE(data->objectName(), QString("tbAction"));
        // The contents travel as dynamic properties and not as MIME formats, so a receiver has to
        // read the properties, and a check for formats would find nothing.
        QVERIFY(data->formats().isEmpty());
        QCOMPARE(data->property("tbActionData").toJsonObject(), manifest["Actions"].toArray().first().toObject());
        QCOMPARE(data->property("tbPluginData").toJsonObject(), manifest);
        QCOMPARE(data->property("tbPluginDirPath").toString(), pluginsFolder);
        QCOMPARE(data->property("tbPluginName").toString(), folder);
        // Compares the complete list, so an additional property or a different order fails too.
        QCOMPARE(data->dynamicPropertyNames(),
                 (QList<QByteArray>{"tbActionData", "tbPluginData", "tbPluginDirPath", "tbPluginName"}));
    }

    void pressAndDrag()
    {
        List list("TessaBoard[428]", "Keypad");
        // Tall enough for the tested rows to lie within the viewport, since the events go to
        // positions inside it.
        list.tree.resize(260, 800);
        list.tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.tree));
        // Item views receive mouse events through their viewport, and visualItemRect uses its
        // coordinates.
        QWidget* viewport = list.tree.viewport();
        QTreeWidgetItem* toolbox = category(list.tree, translated("Toolbox", "工具箱"));
        const QPoint onToolbox = list.tree.visualItemRect(toolbox).center();
        send(viewport, QEvent::MouseButtonPress, onToolbox);
        send(viewport, QEvent::MouseButtonRelease, onToolbox);
        QVERIFY(toolbox->isExpanded() && toolbox->data(0, TBActionTreeWidget::ExpandedRole).toBool());
        QTreeWidgetItem* hotkey = actionRow(list.tree, prefix + "system.hotkey");
        // Taken after the category is open, because a row in a collapsed category has no place in
        // the view. The toolbox position stays valid, as its rows open below it.
        const QPoint onHotkey = list.tree.visualItemRect(hotkey).center();
        QVERIFY(list.tree.itemAt(onHotkey) == hotkey);

        // A press on a category, then a move onto an action, starts nothing.
        send(viewport, QEvent::MouseButtonPress, onToolbox);
        send(viewport, QEvent::MouseMove, onHotkey);
        // The move begins on a category, so no action was armed, and reaching one later must not
        // start a drag.
        QVERIFY(!list.tree.dragArmed && !list.tree.findChild<QDrag*>());
        send(viewport, QEvent::MouseButtonRelease, onHotkey);
        QVERIFY(!toolbox->isExpanded());
        // The press above collapsed the category. It is opened again so that onHotkey points at
        // the hotkey row once more.
        send(viewport, QEvent::MouseButtonPress, onToolbox);
        send(viewport, QEvent::MouseButtonRelease, onToolbox);
        QVERIFY(toolbox->isExpanded());

        // The offsets below are split over x and y, and their sum is what counts. For a distance
        // of 10, the first move is (4, 5), which makes 9 and is too short; the second is (5, 5),
        // which makes 10 and starts the drag.
        const int distance = QApplication::startDragDistance();
        send(viewport, QEvent::MouseButtonPress, onHotkey);
        // The press only arms the drag and remembers the row; the drag itself waits for enough
        // movement.
        QVERIFY(list.tree.dragArmed && list.tree.dragItem == hotkey);
        QCOMPARE(list.tree.pressedRowName, QString("Hotkey"));
        send(viewport, QEvent::MouseMove, onHotkey + QPoint(distance - 1 - distance / 2, distance / 2));
        QVERIFY(list.tree.dragArmed && !list.tree.findChild<QDrag*>());
        // The platform here accepts no drop: the drag returns at once, disarmed.
        send(viewport, QEvent::MouseMove, onHotkey + QPoint(distance - distance / 2, distance / 2));
        // The QDrag object still exists right after the drag has returned. It is deleted later
        // from the event loop, which the QTRY_VERIFY below runs while it waits.
        QVERIFY(list.tree.findChild<QDrag*>());
        QVERIFY(!list.tree.dragArmed && !list.tree.dragItem && list.tree.dragItemRect.isNull());
        QTRY_VERIFY(!list.tree.findChild<QDrag*>());
        // Twice the distance would be enough to start a drag, so it is the missing button and the
        // cleared state that prevent one.
        send(viewport, QEvent::MouseMove, onHotkey + QPoint(distance * 2, 0), Qt::NoButton);
        QVERIFY(!list.tree.findChild<QDrag*>());

        // Press and double click each toggle: the category ends as it was.
        send(viewport, QEvent::MouseButtonPress, onToolbox);
        send(viewport, QEvent::MouseButtonRelease, onToolbox);
        // In a double click this event takes the place of the second press. The category starts
        // open, the first press closes it, and this one opens it again.
        send(viewport, QEvent::MouseButtonDblClick, onToolbox);
        send(viewport, QEvent::MouseButtonRelease, onToolbox);
        QVERIFY(toolbox->isExpanded());
    }
};

// QTEST_MAIN provides the QApplication that the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestActionTree)
#include "tst_actiontree.moc"
