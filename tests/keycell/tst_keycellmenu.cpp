// The main window's copy list and the key's context menu, in-process: the
// window opens a virtual deck, and its display widget's cells copy into the
// window's list and paste from it. The menu runs modally; a timer reads and
// closes whatever popup is open.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

namespace {

const QString model = QStringLiteral("TessaBoard[428V4]");
const QString prefix = QStringLiteral("com.velmora.tessaboard.");

// The expected menu texts go through the same translator as the application, so they follow
// whatever language it is set to. The Chinese text is decoded as UTF-8 because Latin-1 cannot hold
// it.
QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// A copy as a trigger editor's slot leaves it on the clipboard.
QMimeData* clipboardCopy(const QString& controller)
{
    auto* copy = new QMimeData;
    copy->setObjectName(QStringLiteral("tbCopyAction"));
    // The payload travels as a dynamic property plus an object name, not under a MIME format, so
    // it reaches only code that is handed this very object inside the process.
    copy->setProperty("tbActionData", QVariant(QJsonObject{{"UUID", prefix + "system.text"},
                                                           {"Controller", controller},
                                                           {"States", QJsonArray{QJsonObject()}}}));
    return copy;
}

} // namespace

class TestKeyCellMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<VDeckProcess> deck;
    // Declared after the deck so that it is destroyed first even when cleanupTestCase() does not
    // run to its end.
    std::unique_ptr<TessaBoard> window;

    TBDeviceDisplayWidget* shown() const { return window->actionCanvasWidget->getCurrentDisplayWidget(); }

    // The first keys of the shown page.
    QList<TBActionCanvasLabel*> keys() const
    {
        // Filtering by controller makes the indexes in the tests count keys alone, in the order of
        // the display's list; cells of other controllers would shift them.
        QList<TBActionCanvasLabel*> out;
        for (TBActionCanvasLabel* cell : shown()->getActionCanvasLabels()) {
            if (cell->controller() == QLatin1String("Keypad"))
                out.append(cell);
        }
        return out;
    }

    // Puts an action on the cell and into the profile, as pasting and reading back work on both. A
    // failing check leaves only this helper: the failure is recorded, but the calling test goes
    // on.
    static void bind(TBActionCanvasLabel* cell, const QString& uuid)
    {
        ActionData action(QJsonObject{{"UUID", uuid}, {"Name", "Key"}, {"States", QJsonArray{QJsonObject()}}});
        // The ID has to be set before the cell takes the action, so that the cell and the stored
        // entry share it.
        action.ActionID = TBProfileManager::instance()->getNewActionID();
        cell->setActionData(action);
        QVERIFY(TBProfileManager::instance()->onInsertAction(cell->profileKey(), cell->profilePath(),
                                                             cell->actionData()));
    }

    // Right-clicks the cell; the entries of the menu that opened as
    // "<text>|<enabled>|<shortcut>", a separator as "-"; "(none)" when no menu
    // opened. styleSheet is the menu's.
    static QStringList menuOf(TBActionCanvasLabel* cell, QString* styleSheet = nullptr)
    {
        // This placeholder survives unless the timer finds a menu, which is how a caller tells "no
        // menu" from an empty one.
        QStringList entries{QStringLiteral("(none)")};
        QTimer timer;
        // The timer is its own context object and dies with this function, so the handler cannot
        // run after the locals it captures by reference are gone.
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before the menu is read, so one menu is read once; until a menu shows up,
            // the ticks just repeat.
            timer.stop();
            entries.clear();
            if (styleSheet)
                *styleSheet = menu->styleSheet();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    entries << QStringLiteral("-");
                    continue;
                }
                // Entries built around a widget show their text in a label, so it is read from
                // there; plain entries give their own text.
                auto* widgetAction = qobject_cast<QWidgetAction*>(action);
                const QString text = widgetAction ? qobject_cast<QLabel*>(widgetAction->defaultWidget())->text()
                                                  : action->text();
                // The enabled flag is written as 1 or 0, and an action without a shortcut leaves
                // the last field empty: an enabled entry "Copy" becomes "Copy|1|".
                entries << QStringLiteral("%1|%2|%3").arg(text).arg(action->isEnabled())
                                                     .arg(action->shortcut().toString());
            }
            // Closing the menu ends its modal loop, which lets the mouseClick() below return.
            menu->close();
        });
        // Must run before the click: while the menu is open the click does not return, and the
        // timer fires inside the menu's own event loop.
        timer.start(20);
        QTest::mouseClick(cell, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        // A menu that never opened leaves the timer running: nothing to close.
        return entries;
    }

private slots:
    void initTestCase()
    {
        // Set before the deck and the window are created, so the value is in place when they
        // start.
        qputenv("TB_AUDIOCAPTURE", "none");
        deck = std::make_unique<VDeckProcess>(QStringLiteral("MENU428"));
        QVERIFY(deck->start({"--model", model}));
        Utilities::setCurrentDevice(model);
        window = std::make_unique<TessaBoard>();
        window->connectToDevices();
        // The view is activated only after this command has been seen, which shows that the
        // connection made above has reached the deck.
        QVERIFY(deck->waitFor("clearAll"));
        window->activateDeviceView(model);
        QVERIFY(shown());
        // Later checks read this window's copy list, so the cells' display has to point at the
        // same window.
        QVERIFY(shown()->mainWindow == window.get());
        // menu() needs four keys: cell 0 is clicked and up to three copies come from cells 1 to 3.
        QVERIFY(keys().size() >= 4);
    }

    void cleanupTestCase()
    {
        window.reset();
        deck.reset();
    }

    // The window lives through the whole run, so what one test leaves would decide the next: a
    // leftover clipboard copy, for instance, would enable Paste in rows that expect it disabled.
    void init()
    {
        window->clearCopiedActions();
        QGuiApplication::clipboard()->clear();
        for (TBActionCanvasLabel* cell : keys()) {
            cell->greyedNoMenu = false;
            cell->resetAction();
        }
    }

    void copiesGoToTheWindowsList()
    {
        const QList<TBActionCanvasLabel*> cells = keys();
        bind(cells.at(0), prefix + "system.text");
        bind(cells.at(1), prefix + "system.website");
        cells.at(0)->copyAction();
        QCOMPARE(window->copiedActions.size(), 1);
        // A QPointer turns null when its object is deleted, so the check below proves that the
        // replaced copy was destroyed and not just dropped from the list.
        const QPointer<QMimeData> first = window->copiedActions.first();

        // A second copy replaces the first, which goes.
        cells.at(1)->copyAction();
        QCOMPARE(window->copiedActions.size(), 1);
        QVERIFY(first.isNull());

        const QString sourceID = cells.at(1)->actionID();
        cells.at(2)->pasteAction();
        QCOMPARE(cells.at(2)->actionUUID(), prefix + "system.website");
        QVERIFY(cells.at(2)->actionID() != sourceID);
        // Reads the action back by the cell's position, to show that pasting stored it in the
        // profile under the new ID and did not merely change the cell.
        const ActionData stored = TBProfileManager::instance()->onGetAction(
            cells.at(2)->profileKey(), cells.at(2)->profilePath(), cells.at(2)->column(), cells.at(2)->row());
        QCOMPARE(stored.ActionID, cells.at(2)->actionID());
        // Pasting does not use the copy up.
        QCOMPARE(window->copiedActions.size(), 1);

        // Ctrl+C on a canvas cell is the window's, which copies the selected
        // cells (none here); the cell itself leaves the clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
        QTest::keyClick(cells.at(0), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
        // The list still held one copy a moment ago, so the window's copy clears it even when no
        // cell is selected.
        QVERIFY(window->copiedActions.isEmpty());
    }

    void backToParentIsNeitherCopiedNorPastedOnto()
    {
        const QList<TBActionCanvasLabel*> cells = keys();
        bind(cells.at(0), prefix + "system.text");
        bind(cells.at(1), prefix + "profile.backtoparent");
        cells.at(0)->copyAction();
        // The list holds pointers, so comparing it later also catches a copy replaced by an equal
        // one.
        const QList<QMimeData*> before = window->copiedActions;
        cells.at(1)->copyAction();
        QCOMPARE(window->copiedActions, before);
        // The UUID alone would not reveal a paste that put the same kind of action back under a
        // new ID.
        const QString id = cells.at(1)->actionID();
        cells.at(1)->pasteAction();
        QCOMPARE(cells.at(1)->actionUUID(), prefix + "profile.backtoparent");
        QCOMPARE(cells.at(1)->actionID(), id);
    }

    // The rows pin down when Paste is enabled: a clipboard copy for a keypad is enough whatever
    // the list holds; without it, one copy in the list works, while none or three do not.
    void menu_data()
    {
        QTest::addColumn<bool>("holds");
        QTest::addColumn<int>("listCopies");
        QTest::addColumn<QString>("clipboard");  // "", "Keypad", "Knob": a copy for that controller
        QTest::addColumn<bool>("pasteEnabled");
        QTest::newRow("clipboard copy, holds") << true << 0 << "Keypad" << true;
        QTest::newRow("one copy in the list, empty") << false << 1 << "" << true;
        QTest::newRow("nothing, holds") << true << 0 << "" << false;
        QTest::newRow("nothing, empty") << false << 0 << "" << false;
        QTest::newRow("three copies in the list") << true << 3 << "" << false;
        QTest::newRow("three copies and a fitting clipboard copy") << true << 3 << "Keypad" << true;
        QTest::newRow("a knob's copy on the clipboard") << false << 0 << "Knob" << false;
    }

    void menu()
    {
        QFETCH(bool, holds);
        QFETCH(int, listCopies);
        QFETCH(QString, clipboard);
        QFETCH(bool, pasteEnabled);
        const QList<TBActionCanvasLabel*> cells = keys();
        // createCopyMimeData() adds to the list it is given, whereas copyAction() replaces what is
        // there, so this is the way to reach three copies. Starting at cell 1 keeps cell 0 free
        // for the click.
        for (int i = 0; i < listCopies; ++i) {
            bind(cells.at(1 + i), prefix + "system.text");
            cells.at(1 + i)->createCopyMimeData(window->copiedActions);
        }
        QCOMPARE(window->copiedActions.size(), listCopies);
        if (!clipboard.isEmpty())
            QGuiApplication::clipboard()->setMimeData(clipboardCopy(clipboard));
        TBActionCanvasLabel* cell = cells.at(0);
        if (holds)
            bind(cell, prefix + "system.text");

        // Copy follows whether the cell holds an action, and the separator and Delete appear only
        // then. The row "nothing, empty" thus expects two entries, both ending in "|0|".
        QStringList expected{QStringLiteral("%1|%2|").arg(translated("Copy", "拷贝        Ctrl+C")).arg(holds),
                             QStringLiteral("%1|%2|").arg(translated("Paste", "粘贴        Ctrl+V")).arg(pasteEnabled)};
        if (holds)
            expected << QStringLiteral("-") << QStringLiteral("%1|1|").arg(translated("Delete", "删除"));
        QString styleSheet;
        QCOMPARE(menuOf(cell, &styleSheet), expected);
        // The right click selects the cell even when it is empty.
        QVERIFY(cell->isSelected());
        QFile style(QStringLiteral(":/qss/QMenu.qss"));
        QVERIFY(style.open(QIODevice::ReadOnly));
        // Checked apart from the comparison, as two empty texts would also be equal.
        QVERIFY(!styleSheet.isEmpty());
        QCOMPARE(styleSheet, QString::fromUtf8(style.readAll()));
    }

    void noMenu_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("greyed");
        // The action alone suppresses the menu in this row. The next one uses an action that has a
        // menu in menu(), so there the flag must be what suppresses it.
        QTest::newRow("back to the parent") << prefix + "profile.backtoparent" << false;
        QTest::newRow("greyed placeholder") << prefix + "system.text" << true;
    }

    void noMenu()
    {
        QFETCH(QString, uuid);
        QFETCH(bool, greyed);
        TBActionCanvasLabel* cell = keys().at(0);
        bind(cell, uuid);
        cell->greyedNoMenu = greyed;
        // With no menu to run modally the click returns at once and the placeholder comes back
        // unchanged.
        QCOMPARE(menuOf(cell), QStringList{QStringLiteral("(none)")});
    }
};

QTEST_MAIN(TestKeyCellMenu)
#include "tst_keycellmenu.moc"
