// Keyboard commands on the keys of a deck shown in the main window, and the
// paste marks' lifetime.
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "canvas/pastewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "vdeckprocess.h"

// Drives one main window over a virtual deck with synthetic key events and compares the page
// manifests, the cells, the copied data and the paste marks with what each command should leave.
// Helpers write an action set into the shown page through the profile manager, select the profile
// again to redraw it, and read the stored manifest back. The window and the deck are opened once
// in initTestCase, so the selection, the copies, the pages and the Ctrl state pass from one test
// to the next. The order of the tests therefore matters, and a test that needs an exact page count
// starts with selectNewProfile.
class TestKeys : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    // Declared before the window, because members are destroyed in reverse order: if
    // cleanupTestCase does not run, the window still goes before its deck.
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;

    // Asked from the canvas on every call, so the list follows the display widget that is current.
    // It is empty for a display without cells, where first() and last() must not be used.
    QList<TBActionCanvasLabel*> cells() const { return window->actionCanvasWidget->getCurrentActionCanvasLabels(); }

    // Ctrl pressed as its own key first: the window learns of Ctrl from that press.
    void pressWithCtrl(Qt::Key key)
    {
        QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
        // The release sets ctrlPressed back to false, as ctrlFollowsTheCtrlKey checks. Without it
        // the next plain key would still count as pressed with Ctrl.
        QTest::keyRelease(window.get(), Qt::Key_Control);
    }

    TBPages* bar() const { return window->actionCanvasWidget->getCurrentDisplayWidget()->getPages(); }
    // Gives the name under which the cell's action stands in the manifest's Actions object: the
    // cell's location is turned into a key position for the model, and that into text. Tests
    // compare these names with the keys of pageActions().
    QString placeOf(TBActionCanvasLabel* cell) const
    {
        return MainWindowKit::place(Utilities::getKeyPosition(model, cell->actionLocation()));
    }
    // Reads the profile of the page that the bar names at this moment, so the result changes with
    // the page shown. A page without Actions gives an empty object, which is why empty pages can
    // be compared with QJsonObject().
    QJsonObject pageActions() const
    {
        const ProfileData page =
            TBProfileManager::instance()->getProfileData(bar()->pageProfileName(), bar()->pageProfilePath());
        return page.manifest.object().value(QStringLiteral("Actions")).toObject();
    }
    // The shown page holds that action on the cells of those indexes, and is
    // drawn again.
    void putActions(const QString& uuid, const QList<int>& indexes)
    {
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData page = store->getProfileData(bar()->pageProfileName(), bar()->pageProfilePath());
        QJsonObject manifest = page.manifest.object();
        // Starts from an empty object, so the given cells replace the whole earlier set instead of
        // being added to it. The size checks in the paste tests rely on this.
        QJsonObject actions;
        for (int i : indexes)
            actions.insert(placeOf(cells().at(i)),
                           QJsonObject{{"UUID", uuid},
                                       {"ActionID", QStringLiteral("0e0c0000-0000-4000-8000-0000000de%1").arg(i, 3, 10, QLatin1Char('0'))},
                                       {"Settings", QJsonObject()},
                                       {"State", 0},
                                       {"States", QJsonArray{QJsonObject{{"Title", QString::number(i)}}}}});
        // Actions is the one entry replaced; the rest of the page's manifest is written back as it
        // was read.
        manifest.insert(QStringLiteral("Actions"), actions);
        page.manifest = QJsonDocument(manifest);
        // A failed QVERIFY leaves this helper but not the test that called it. A caller that must
        // stop then asks QTest::currentTestFailed().
        QVERIFY(store->saveProfile(page));
        selectProfile(mainProfile());
    }
    // Pages count from 1. The change need not be complete on return, so callers wait until
    // currentIndex is 1 before they use the cells.
    void showFirstPage()
    {
        TBDeviceDisplayWidget* shown = window->actionCanvasWidget->getCurrentDisplayWidget();
        window->actionCanvasWidget->gotoPage(shown->getDevice(), 1);
    }
    void putOnFirstKey(const QString& uuid) { putActions(uuid, {0}); }
    // The profile that owns the list of pages, as opposed to the page profile named by bar(),
    // which holds the actions of a single page.
    ProfileInformation mainProfile() const
    {
        return MainWindowKit::currentProfile(model);
    }
    void selectProfile(const ProfileInformation& information) { window->onSelectProfile(information); }
    // A new profile of the model, shown, with one page.
    void selectNewProfile()
    {
        ProfileData profile = TBProfileManager::instance()->createProfile(model, QString());
        QVERIFY(!profile.isEmpty());
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = model;
        selectProfile(information);
        // A known start of one page makes the later counts exact: one click on the add button
        // gives 2 pages, nine clicks give 10.
        QCOMPARE(bar()->pageCount, 1);
    }
    // Every key of the first page but the last holds an action.
    QString fillAllButTheLastKey(const QString& uuid)
    {
        QList<int> filled;
        // With 15 cells this fills indexes 0 to 13 and leaves 14 free, whose place is returned.
        // There must be at least one cell, because last() needs a list that is not empty.
        for (int i = 0; i < cells().size() - 1; ++i)
            filled << i;
        putActions(uuid, filled);
        return placeOf(cells().last());
    }
    // Lists the page IDs in the order in which the main profile stores them, so a test can tell
    // where a new page was inserted and not just that there is one more.
    QStringList pageIds() const
    {
        const ProfileData main = TBProfileManager::instance()->getProfileData(mainProfile().profileName,
                                                                              mainProfile().profilePath);
        QStringList ids;
        const QJsonObject pages = main.manifest.object().value(QStringLiteral("Pages")).toObject();
        for (const QJsonValue& id : pages.value(QStringLiteral("Pages")).toArray())
            ids << id.toString();
        return ids;
    }

private slots:
    void initTestCase()
    {
        // Switched off before any key is sent, since the delete tests have no answer ready for a
        // question.
        Utilities::setShowDeleteActionQuery(false);
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDK1"), deck, window);
        // A failure inside the helper returns from the helper alone and may leave the window
        // unset, so the setup stops before using it.
        if (QTest::currentTestFailed())
            return;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!cells().isEmpty());
    }

    void cleanupTestCase()
    {
        // The window is destroyed first, while the deck process it works with still exists.
        window.reset();
        deck.reset();
    }

    void escapeClearsTheSelection()
    {
        cells().first()->select();
        QVERIFY(cells().first()->isSelected());
        // Escape with a modifier is tried first, while the selection is still there to be lost;
        // the plain Escape afterwards is the one that may clear it.
        QTest::keyClick(window.get(), Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(cells().first()->isSelected());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!cells().first()->isSelected());
    }

    void deleteKeys_data()
    {
        // Key and modifiers travel as int, which a test table holds without registering a type;
        // deleteKeys turns the modifiers back into Qt's flags.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("deleted");
        const QString echo = QStringLiteral("com.test.echo.act");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << false << echo << true;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false << echo << true;
        // Differs from the first row in the action alone, so the outcome shows that this built-in
        // action withstands the same Delete press.
        QTest::newRow("back to parent") << int(Qt::Key_Delete) << int(Qt::NoModifier) << false
                                        << QString(TBBuiltInActions::BackToParent) << false;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << false << echo << false;
        QTest::newRow("auto-repeated") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true << echo << false;
    }

    void deleteKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, uuid);
        QFETCH(bool, deleted);
        putOnFirstKey(uuid);
        if (QTest::currentTestFailed())
            return;
        TBActionCanvasLabel* cell = cells().first();
        const QString place = placeOf(cell);
        QVERIFY(cell->hasAction());
        QVERIFY(pageActions().contains(place));
        cell->select();
        // Built by hand because QTest::keyClick has no argument for auto-repeat. Just the press is
        // sent, so the deletion has to follow from the press and not from a release.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QApplication::sendEvent(window.get(), &press);
        // Lets work queued by the press run before the check. Otherwise the rows that expect the
        // action to stay could pass merely because a deletion had not started yet.
        QCoreApplication::processEvents();
        // A deletion may take a while to reach the stored page, so it is polled; the opposite case
        // is checked once.
        if (deleted)
            QTRY_VERIFY_WITH_TIMEOUT(!pageActions().contains(place), 10000);
        else
            QVERIFY(pageActions().contains(place));
        window->actionCanvasWidget->clearSelection();
    }

    void deleteWithNothingSelectedOnlyClears()
    {
        putOnFirstKey(QStringLiteral("com.test.echo.act"));
        const QJsonObject before = pageActions();
        window->actionCanvasWidget->clearSelection();
        QTest::keyClick(window.get(), Qt::Key_Delete);
        // The whole object is compared, so a deletion on another key would show too. The action
        // left on the first key is the one copyAfterCtrlReleasedCopiesNothing copies later.
        QCOMPARE(pageActions(), before);
    }

    void ctrlFollowsTheCtrlKey()
    {
        QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(window->ctrlPressed);
        QTest::keyRelease(window.get(), Qt::Key_Control);
        QVERIFY(!window->ctrlPressed);
    }

    void copyAfterCtrlReleasedCopiesNothing()
    {
        window->clearCopiedActions();
        // Created without a parent, because the window's list takes it over and deletes it at the
        // next copy.
        auto* kept = new QMimeData;
        window->copiedActions << kept;
        cells().first()->select();
        QTest::keyClick(window.get(), Qt::Key_C);
        // Compares pointers: the same object must still be in the list, not an equal one made by a
        // new copy.
        QCOMPARE(window->copiedActions, QList<QMimeData*>{kept});
        // A new copy replaces the earlier copies, which the window deletes.
        QPointer<QMimeData> earlier = kept;
        pressWithCtrl(Qt::Key_C);
        QVERIFY(earlier.isNull());
        // The first key holds an action from the delete cases.
        QCOMPARE(window->copiedActions.size(), 1);
        // The object name marks data made by a copy in the window; the object put in by hand above
        // has no such name.
        QCOMPARE(window->copiedActions.first()->objectName(), QStringLiteral("tbCopyAction"));
        window->actionCanvasWidget->clearSelection();
    }

    // A known model whose picture no family draws has a display widget
    // without cells.
    void copyWithoutCellsKeepsTheCopies()
    {
        putOnFirstKey(QStringLiteral("com.test.echo.act"));
        cells().first()->select();
        pressWithCtrl(Qt::Key_C);
        QCOMPARE(window->copiedActions.size(), 1);
        // A QPointer turns null when its object is deleted, which a plain pointer left in the list
        // would not show.
        QPointer<QMimeData> kept = window->copiedActions.first();
        window->actionCanvasWidget->clearSelection();

        TBActionCanvasWidget* canvas = window->actionCanvasWidget;
        TBDeviceDisplayWidget* deckView = canvas->getCurrentDisplayWidget();
        canvas->setCurrentDevice(QStringLiteral("FY37"), QString(), false);
        // Makes sure that another display widget is current, so that the empty cell list below
        // comes from a display without cells and not from a missing display.
        QVERIFY(canvas->getCurrentDisplayWidget() && canvas->getCurrentDisplayWidget() != deckView);
        QVERIFY(cells().isEmpty());
        pressWithCtrl(Qt::Key_C);
        QVERIFY(!kept.isNull());
        QCOMPARE(window->copiedActions, QList<QMimeData*>{kept.data()});

        // The later tests use the same window, so the deck is made current again. The comparison
        // after it shows that the earlier display widget is reused and not built anew.
        canvas->setCurrentDevice(deckView->getDeviceUUID(), deckView->getSerialNumber(), true);
        QCOMPARE(canvas->getCurrentDisplayWidget(), deckView);
    }

    void pasteSpillsIntoANewPage()
    {
        const QString echo = QStringLiteral("com.test.echo.act");
        selectNewProfile();
        if (QTest::currentTestFailed())
            return;
        const int keys = cells().size();
        // Three keys are copied and the last key has to be free and distinct from them, which
        // needs at least four.
        QVERIFY(keys >= 4);
        putActions(echo, {0, 1, 2});
        // A second page stands behind the first, so the test can see that the spill-over page goes
        // between the two and not to the end.
        bar()->addButton->click();
        QCOMPARE(bar()->pageCount, 2);
        showFirstPage();
        QTRY_COMPARE_WITH_TIMEOUT(bar()->currentIndex, 1, 10000);
        const QStringList before = pageIds();
        QCOMPARE(before.size(), 2);

        for (int i : {0, 1, 2})
            cells().at(i)->select();
        pressWithCtrl(Qt::Key_C);
        QCOMPARE(window->copiedActions.size(), 3);

        // All keys but one filled; the free one selected.
        const QString freePlace = fillAllButTheLastKey(echo);
        // The copies belong to the window and outlast the redraw. Three of them now meet a single
        // free key: one lands there and two are left for a new page.
        TBActionCanvasLabel* free = cells().last();
        QVERIFY(!free->hasAction());
        free->select();
        pressWithCtrl(Qt::Key_V);

        const QStringList after = pageIds();
        QCOMPARE(after.size(), 3);
        // With pages [A, B] before the paste, the list must now be [A, new, B]: A at 0, the new
        // page at 1 and B moved to 2.
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(2), before.at(1));
        // The page bar counts from 1.
        QCOMPARE(bar()->currentIndex, 2);
        QCOMPARE(bar()->pageProfileName(), after.at(1));
        const QJsonObject newPage = pageActions();
        QCOMPARE(newPage.size(), 2);
        // The two copies left over fill the new page from its first cell on.
        QVERIFY(newPage.contains(placeOf(cells().at(0))));
        QVERIFY(newPage.contains(placeOf(cells().at(1))));
        PasteWidget* marks = window->pasteWidget;
        // The marks are set some time after the paste, one for each action on the new page, so
        // their number is polled.
        QTRY_COMPARE_WITH_TIMEOUT(marks->pasteRects.size(), 2, 10000);
        showFirstPage();
        QTRY_COMPARE_WITH_TIMEOUT(bar()->currentIndex, 1, 10000);
        QVERIFY(pageActions().contains(freePlace));
        // Going back to the first page must take down the marks that belong to the page just left.
        QTRY_VERIFY_WITH_TIMEOUT(window->pasteWidget->isHidden(), 10000);
        QVERIFY(window->pasteWidget->pasteRects.isEmpty());
    }

    void singleCopyLandsInTheFirstSelectedKey()
    {
        selectNewProfile();
        if (QTest::currentTestFailed())
            return;
        putOnFirstKey(QStringLiteral("com.test.echo.act"));
        cells().first()->select();
        pressWithCtrl(Qt::Key_C);
        QCOMPARE(window->copiedActions.size(), 1);
        // The copied key is deselected, otherwise it would be the first selected key and so the
        // target of the paste.
        window->actionCanvasWidget->clearSelection();

        // The first in the order of the keys, not of the clicks.
        cells().at(4)->select();
        cells().at(2)->select();
        PasteWidget* marks = window->pasteWidget;
        // May be null if no timer is left from an earlier paste; the check below then expects that
        // still none exists.
        QPointer<QTimer> earlierMarks = marks->markTimer;
        pressWithCtrl(Qt::Key_V);
        const QJsonObject actions = pageActions();
        // Two actions in all: the original on cell 0 and the copy on cell 2.
        QCOMPARE(actions.size(), 2);
        QVERIFY(actions.contains(placeOf(cells().at(2))));
        QVERIFY(!actions.contains(placeOf(cells().at(4))));
        QVERIFY(marks->isHidden());
        // The unchanged timer shows that a paste which stays on the page starts no marks, which
        // the hidden widget alone would not prove.
        QCOMPARE(marks->markTimer, earlierMarks.data());
        QVERIFY(marks->pasteRects.isEmpty());
    }

    // With ten pages the page bar takes no new page: the copies that find no
    // key on the current page go nowhere.
    void tenPagesTakeNoSpillOver()
    {
        const QString echo = QStringLiteral("com.test.echo.act");
        selectNewProfile();
        if (QTest::currentTestFailed())
            return;
        putActions(echo, {0, 1, 2});
        for (int i = 1; i < 10; ++i)
            bar()->addButton->click();
        QCOMPARE(bar()->pageCount, 10);
        showFirstPage();
        QTRY_COMPARE_WITH_TIMEOUT(bar()->currentIndex, 1, 10000);
        for (int i : {0, 1, 2})
            cells().at(i)->select();
        pressWithCtrl(Qt::Key_C);
        QCOMPARE(window->copiedActions.size(), 3);
        const QString freePlace = fillAllButTheLastKey(echo);
        const QStringList before = pageIds();
        QCOMPARE(before.size(), 10);

        cells().last()->select();
        pressWithCtrl(Qt::Key_V);
        QCOMPARE(bar()->pageCount, 10);
        QCOMPARE(pageIds(), before);
        QCOMPARE(bar()->currentIndex, 1);
        // One of the three copies takes the last free key, so the page is full: with 15 cells, 14
        // filled before and 1 pasted.
        QCOMPARE(pageActions().size(), cells().size());
        QVERIFY(pageActions().contains(freePlace));
        // Opens each added page in turn, because the dropped copies could otherwise have landed on
        // a page that exists already.
        for (int page = 2; page <= 10; ++page) {
            bar()->clickPage(page);
            QTRY_COMPARE_WITH_TIMEOUT(bar()->currentIndex, page, 10000);
            QCOMPARE(pageActions(), QJsonObject());
        }
        showFirstPage();
        QTRY_COMPARE_WITH_TIMEOUT(bar()->currentIndex, 1, 10000);
    }

    void pasteMarksLastUntilThePageChanges()
    {
        PasteWidget* marks = window->pasteWidget;
        QVERIFY(marks);
        TBActionCanvasLabel* cell = cells().first();
        // The 60000 ms lie far beyond the 10000 ms of the waits, so marks that vanish in this test
        // do so because of the page change and not because their time is up.
        marks->showPasteMarks({cell}, 60000);
        QPointer<QTimer> first = marks->markTimer;
        QVERIFY(first && first->parent() == marks);
        QTRY_VERIFY_WITH_TIMEOUT(!marks->pasteRects.isEmpty(), 10000);
        const QPoint p = cell->mapToParent(QPoint(0, 0));
        // The mark is a square of 16 whose corner lies at the cell's corner plus its size divided
        // by 1.3, cut to whole numbers after the addition. A cell of 72 by 72 at (10, 20) gives
        // 65.38 and 75.38, so the mark starts at (65, 75).
        QCOMPARE(marks->pasteRects.first(),
                 QRect(int(p.x() + cell->width() / 1.3), int(p.y() + cell->height() / 1.3), 16, 16));
        // New marks release the earlier timer.
        marks->showPasteMarks({cell}, 60000);
        // Checked without running the event loop again: the earlier timer must be gone when
        // showPasteMarks returns, or it could end the new marks too early.
        QVERIFY(first.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!marks->pasteRects.isEmpty(), 10000);
        window->countChange(QStringLiteral("onPageChanged"));
        QTRY_VERIFY_WITH_TIMEOUT(marks->isHidden(), 10000);
        QVERIFY(marks->pasteRects.isEmpty());
    }

    void pasteMarksSkipACellThatIsGone()
    {
        PasteWidget* marks = window->pasteWidget;
        auto* gone = new TBActionCanvasLabel(nullptr, marks->parentWidget());
        marks->showPasteMarks({gone}, 60000);
        // Deleted before the event loop runs again, thus between the request for the marks and the
        // moment they are worked out.
        delete gone;
        // Gives the pending work time to run; it has to pass over the deleted cell and leave no
        // rectangle.
        QTest::qWait(50);
        QVERIFY(marks->pasteRects.isEmpty());
        window->countChange(QStringLiteral("onPageChanged"));
        QTRY_VERIFY_WITH_TIMEOUT(marks->isHidden(), 10000);
    }
};

int main(int argc, char* argv[])
{
    // The names are set before the application object and the window exist, so that settings and
    // paths derived from them are the same from the start.
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    // Keeps the event loop from being told to quit when a window closes during the waits.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication app(argc, argv);
    // Created after the application and therefore destroyed before it, since widgets must not
    // outlive the QApplication.
    TestKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keys.moc"
