// The action list in the main window: after start-up the tabs and rows fit the
// model shown, the window's search field filters the window's list, and a
// controller chosen on the canvas selects its tab and refilters the list.
#include <QDir>
#include <QFile>
#include <QTest>

#include "../actionlist/actionlistfixture.h"
#include "actionlist/imagebtnbox.h"
#include "actionlist/tbsearchbox.h"
#include "actionlist/tbsearchwidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbcontrollerbutton.h"
#include "canvas/tbcontrollerselectioninterface.h"
#include "mainwindow/tessaboard.h"

using namespace ActionListFixture;

class TestActionList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The real program folder, with the fixture's built-in plugins.
        const QDir real(qEnvironmentVariable("TB_PROGRAM_DIR"));
        const QString program = qEnvironmentVariable("TB_TEST_TMP") + "/program";
        QVERIFY(QDir().mkpath(program));
        for (const QString& entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry != "plugins")
                QVERIFY(QFile::link(real.filePath(entry), program + "/" + entry));
        }
        QVERIFY(write(program));
    }

    void listFollowsTheWindow()
    {
        Utilities::setCurrentDevice("QVox-W8");
        TessaBoard window;
        TBSearchWidget* bar = window.searchWidget;
        TBActionTreeWidget* tree = window.actionTree;
        QVERIFY(bar && tree);
        TBControllerSelectionInterface* tabs = bar->controllerSelection;
        QTRY_COMPARE_WITH_TIMEOUT(tabs->currentTab, tabs->keypadTab, 10000);
        QVERIFY(!tabs->keypadTab->isHidden() && !tabs->knobTab->isHidden());
        QVERIFY(tabs->informationTab->isHidden() && tabs->secondaryScreenTab->isHidden());
        QCOMPARE(tree->currentController, QString("Keypad"));
        QTreeWidgetItem* hotkey = actionRow(*tree, prefix + "system.hotkey");
        QTreeWidgetItem* volume = actionRow(*tree, prefix + "system.volume");
        QTreeWidgetItem* echo = actionRow(*tree, "com.test.b1cat.echo");
        QVERIFY(isShown(hotkey) && !isShown(volume) && isShown(echo));

        QTest::keyClicks(bar->searchBox, "Qx7");
        QVERIFY(isShown(echo) && !isShown(hotkey));
        bar->searchBox->clear();
        QVERIFY(isShown(echo) && isShown(hotkey));

        emit window.actionCanvasWidget->sigControllerChanged("Knob");
        QCOMPARE(tabs->currentTab, tabs->knobTab);
        QCOMPARE(tree->currentController, QString("Knob"));
        QVERIFY(isShown(volume) && isShown(hotkey) && !isShown(echo));
        QVERIFY(isShown(actionRow(*tree, prefix + "profile.rotate")));

        // Leaving an editing mode lays the stored hiding state over the list again.
        tree->enterMultiActionMode();
        QVERIFY(bar->imagebtnBox->isHidden());
        tree->actionStateMap.insert("stale", {{"x", 1}});
        tree->leaveMultiActionMode();
        QVERIFY(!bar->imagebtnBox->isHidden());
        QVERIFY(!tree->actionStateMap.contains("stale"));
        QVERIFY(tree->actionStateMap.contains(withCategory));
    }
};

QTEST_MAIN(TestActionList)
#include "tst_actionlist.moc"
