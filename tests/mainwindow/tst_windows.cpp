// The debug log window and the tray icon, driven offscreen.
#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "mainwindow/tbdebugger.h"
#include "mainwindow/tbsystemtrayicon.h"

// Drives a TBDebugger and a TBSystemTrayIcon through their public methods and signals, then reads
// the result back from the text view, the menu or signal spies. Qt Test calls each private slot by
// itself, and a slot with a "_data" partner once for each row that partner adds. Every test builds
// its own window or icon on the stack, so no log text or signal count passes from one test or row
// to the next.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void debuggerRecordsOnlyWhileShown();
    void debuggerLineFormat();
    void debuggerKeepsTheLastThousandLines();
    void trayMenu_data();
    void trayMenu();
    void trayActivation_data();
    void trayActivation();
};

// Splits the view's plain text into one entry per paragraph. Empty parts are skipped, so an empty
// log gives an empty list instead of a list holding one empty string; blank paragraphs are
// therefore not counted here.
static QStringList lines(const TBDebugger& debugger)
{
    return debugger.view()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each message has its own wording, so a single snapshot of the text at the end tells which calls
// were recorded, whatever state the window was in at the time.
void TestWindows::debuggerRecordsOnlyWhileShown()
{
    TBDebugger debugger;
    debugger.onPrintLog(QStringLiteral("before the first show"));
    debugger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&debugger));
    debugger.onPrintLog(QStringLiteral("while shown"));
    debugger.hide();
    debugger.onPrintLog(QStringLiteral("while hidden"));
    debugger.show();
    debugger.showMinimized();
    debugger.onPrintLog(QStringLiteral("while minimised"));
    debugger.showNormal();
    debugger.onPrintLog(QStringLiteral("shown again"));

    const QString text = debugger.view()->toPlainText();
    QVERIFY(!text.contains(QStringLiteral("before the first show")));
    QVERIFY(text.contains(QStringLiteral("while shown")));
    QVERIFY(!text.contains(QStringLiteral("while hidden")));
    QVERIFY(text.contains(QStringLiteral("shown again")));
    // The offscreen platform reports no minimised state of its own; where it
    // does, minimising hides the window and the line is dropped.
    if (!debugger.isVisible() || debugger.isMinimized())
        QVERIFY(!text.contains(QStringLiteral("while minimised")));
}

void TestWindows::debuggerLineFormat()
{
    TBDebugger debugger;
    debugger.show();
    // One call carries both cases: the newline must start a second paragraph, and the tags would
    // be missing from the plain text if the view had parsed them as markup.
    debugger.onPrintLog(QStringLiteral("first\nsecond <b>bold</b>"));
    const QStringList shown = lines(debugger);
    QCOMPARE(shown.size(), 2);
    const QRegularExpression stamp(
        QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} first$"));
    QVERIFY2(stamp.match(shown.at(0)).hasMatch(), qPrintable(shown.at(0)));
    // The second paragraph has no stamp, and markup stays text.
    QCOMPARE(shown.at(1), QStringLiteral("second <b>bold</b>"));
    // The block count includes empty paragraphs, which lines() leaves out, so this catches a stray
    // blank one.
    QCOMPARE(debugger.view()->document()->blockCount(), 2);
}

void TestWindows::debuggerKeepsTheLastThousandLines()
{
    TBDebugger debugger;
    debugger.show();
    for (int i = 0; i < TBDebugger::maximumLines + 5; ++i)
        debugger.onPrintLog(QStringLiteral("line %1").arg(i));
    const QStringList shown = lines(debugger);
    QCOMPARE(shown.size(), TBDebugger::maximumLines);
    QVERIFY(shown.first().endsWith(QStringLiteral(" line 5")));
    QVERIFY(shown.last().endsWith(QStringLiteral(" line 1004")));
}

void TestWindows::trayMenu_data()
{
    QTest::addColumn<bool>("showStore");
    QTest::addColumn<bool>("showSetting");
    QTest::addColumn<QStringList>("entries");
    // Texts are the translations of ShowApp, Store, Setting and Exit (the
    // Chinese defaults where the language has none); "-" is a separator.
    QTest::newRow("all") << true << true
                         << QStringList{"show", "-", "store", "-", "setting", "-", "exit"};
    QTest::newRow("no store") << false << true
                              << QStringList{"show", "-", "setting", "-", "exit"};
    QTest::newRow("no setting") << true << false << QStringList{"show", "-", "store", "-", "exit"};
    QTest::newRow("neither") << false << false << QStringList{"show", "-", "exit"};
}

void TestWindows::trayMenu()
{
    QFETCH(bool, showStore);
    QFETCH(bool, showSetting);
    QFETCH(QStringList, entries);
    TBSystemTrayIcon tray(showStore, showSetting);
    QSignalSpy show(&tray, &TBSystemTrayIcon::sigShowTessaBoard);
    QSignalSpy store(&tray, &TBSystemTrayIcon::sigShowStore);
    QSignalSpy setting(&tray, &TBSystemTrayIcon::sigShowSetting);
    QSignalSpy exit(&tray, &TBSystemTrayIcon::sigExitTessaBoard);

    const QList<QAction*> actions = tray.menu()->actions();
    QCOMPARE(actions.size(), entries.size());
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        // Only the dash is compared with the menu. The other words name the expected entry for the
        // reader, as the real text depends on the language; the spies below tell whether
        // triggering the entries raised the right signals.
        QCOMPARE(action->isSeparator(), entries.at(i) == QLatin1String("-"));
        QVERIFY(action->icon().isNull());
        if (!action->isSeparator()) {
            QVERIFY(!action->text().isEmpty());
            action->trigger();
        }
    }
    // The loop triggered every entry once, so a count of 1 also rules out two entries sharing a
    // signal.
    QCOMPARE(show.count(), 1);
    QCOMPARE(store.count(), showStore ? 1 : 0);
    if (showStore)
        QCOMPARE(store.first().first().toString(), QStringLiteral("discover"));
    QCOMPARE(setting.count(), showSetting ? 1 : 0);
    QCOMPARE(exit.count(), 1);
}

void TestWindows::trayActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("shows");
    QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << 1;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 1;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0;
    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << 0;
}

void TestWindows::trayActivation()
{
    QFETCH(int, reason);
    QFETCH(int, shows);
    TBSystemTrayIcon tray(true, true);
    QSignalSpy show(&tray, &TBSystemTrayIcon::sigShowTessaBoard);
    // The signal is raised by hand, so no tray or mouse is needed. The reason travels through the
    // data table as an int and is cast back here.
    emit tray.activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(show.count(), shows);
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
