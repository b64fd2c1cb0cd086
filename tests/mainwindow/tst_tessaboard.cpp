// The main window in-process: the exit command with and without its dialog,
// SIGHUP and SIGTERM taking the log-off path, restart and data reset starting
// the program again only behind the single-instance guard, closing that only
// hides, second-instance messages shown redacted.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileOpenEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <csignal>
#include <unistd.h>

#include "canvas/tbradiobutton.h"
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profilepanel/tbprofileeditor.h"
#include "profilepanel/tbprofilelistwidget.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbsetting.h"
#include "languageutilities.h"
#include "mainwindow/tbdebugger.h"
#include "mainwindow/tbsystemtrayicon.h"
#include "mainwindow/tessaboard.h"
#include "plugins/monitorpluginprogresstool.h"
#include "plugins/tbpluginserver.h"
#include "utilities.h"

namespace {

// Runs real TessaBoard windows and judges them by what they leave: the event loop's exit code,
// isRestartRequested(), the settings kept through Utilities, and for a restart a report from the
// new process. The test program is its own restart target: main() looks for TB_SINGLEAPP_WAIT_PID
// first and, if it is set, writes its start conditions to the path given here and ends without
// running tests. Cases that end the loop queue their action on a 0 ms timer, because a quit asked
// for before exec() runs has no effect. Settings and prepared answers outlive a window, so the
// cases set them beforehand and put them back.
QString restartReport()
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(QStringLiteral("restarted.txt"));
}

// Runs the event loop until something calls QCoreApplication::exit, or gives
// up after 10 s (a guard against hangs) with -100.
int runEventLoop()
{
    // The timer is bound to this object, so it dies when the loop returns and cannot end the loop
    // of a later case with -100.
    QObject guard;
    QTimer::singleShot(10000, &guard, [] { QCoreApplication::exit(-100); });
    return QApplication::exec();
}

// Answers the next modal dialog: ticks its check box when asked and presses
// the named button (or Escape for an empty name).
void answerDialog(QObject* context, bool tick, const QString& button)
{
    // The dialog does not exist yet, so a timer looks for it. A modal dialog runs an event loop of
    // its own in which the timer keeps firing while the caller is blocked. As a child of context,
    // it also goes away if no dialog ever comes.
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tick, button] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Stopped before the click, so that one call answers one dialog and a later tick cannot
        // press again.
        timer->stop();
        // The timer's own signal is being handled here, so it may only be deleted once control is
        // back in the event loop.
        timer->deleteLater();
        // The box comes before the button, since the press closes the dialog.
        if (tick)
            dialog->findChild<QCheckBox*>(QStringLiteral("askNoMore"))->setChecked(true);
        if (button.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QPushButton*>(button)->click();
    });
    timer->start(20);
}

// The exit question is a real dialog only while no message-box answer source
// is active: the test switches the script off for itself.
struct RealDialogs
{
    // The member is initialised before the body runs, so the value is saved before the variable is
    // removed.
    RealDialogs() : script(qgetenv("TB_MSGBOX_SCRIPT")) { qunsetenv("TB_MSGBOX_SCRIPT"); }
    // The destructor restores the script even when a failed check returns early from the case.
    ~RealDialogs() { qputenv("TB_MSGBOX_SCRIPT", script); }
    QByteArray script;
};

}  // namespace

// There is no init() or cleanup() here: each case builds its own window and restores the settings
// it changes.
class TestTessaBoard : public QObject
{
    Q_OBJECT

private slots:
    void trayExitWithoutDialogQuitsAtOnce();
    void exitDialog_data();
    void exitDialog();
    void exitDialogTexts_data();
    void exitDialogTexts();
    void unixSignalsTakeTheLogOffPath_data();
    void unixSignalsTakeTheLogOffPath();
    void restartWaitsForTheGuard_data();
    void restartWaitsForTheGuard();
    void resetOfTheCurrentDeckRestarts();
    void closingOnlyHides();
    void secondInstanceMessageIsShownRedacted();
    void pluginServerPrintsToTheDebugWindow();
    void watchdogStartsAfterTheFirstShow();
    void scenesCreatedAndRemoved_data();
    void scenesCreatedAndRemoved();
    void sceneRenamedInTheList();
};

void TestTessaBoard::trayExitWithoutDialogQuitsAtOnce()
{
    Utilities::setShowExitApplicationQuery(false);
    TessaBoard window;
    window.show();
    // Declared after the window, so it is destroyed first, and a shot still pending can never
    // reach a window that is gone.
    QObject guard;
    // The tray icon comes 0 ms after construction; its last entry is Exit.
    QTimer::singleShot(0, &guard, [&window] {
        // A failed check leaves only the lambda. Nothing then ends the loop, and it comes back
        // with -100 from the guard.
        QVERIFY(window.systemTrayIcon());
        window.systemTrayIcon()->menu()->actions().last()->trigger();
    });
    // The trigger must end the loop by itself: 0 is a normal quit, -100 would mean that it kept
    // running.
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    Utilities::setShowExitApplicationQuery(true);
}

void TestTessaBoard::exitDialog_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("askAfterwards");
    QTest::newRow("exit") << false << "exitButton" << true << true;
    QTest::newRow("exit, ask no more") << true << "exitButton" << true << false;
    // The tick counts only together with a confirmed exit: after a cancel the question is still
    // asked next time.
    QTest::newRow("cancel with the box ticked") << true << "cancelButton" << false << true;
    // The empty button name makes answerDialog() send Escape, which must act like a cancel.
    QTest::newRow("escape") << true << "" << false << true;
}

void TestTessaBoard::exitDialog()
{
    QFETCH(bool, tick);
    QFETCH(QString, button);
    QFETCH(bool, quits);
    QFETCH(bool, askAfterwards);
    // Has to live until the end of the case, as its destructor brings the script back.
    const RealDialogs realDialogs;
    Utilities::setShowExitApplicationQuery(true);
    TessaBoard window;
    window.show();
    QObject guard;
    // Started before the exit is asked for, because the code behind the question waits until the
    // dialog is answered.
    answerDialog(&guard, tick, button);
    QTimer::singleShot(0, &guard, [&window, &guard] {
        // Blocks until the dialog is closed, so the shot queued below comes after the answer.
        window.exitTessaBoard();
        // Still running after the dialog: end the loop with a code of our own.
        QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(7); });
    });
    // A confirmed exit ends the loop with 0. After a cancel or Escape nothing has ended it, and
    // the test's own code 7 arrives.
    QCOMPARE(runEventLoop(), quits ? 0 : 7);
    QCOMPARE(Utilities::isShowExitApplicationQuery(), askAfterwards);
    Utilities::setShowExitApplicationQuery(true);
}

void TestTessaBoard::exitDialogTexts_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("titleKey");
    QTest::addColumn<QString>("titleDefault");
    QTest::addColumn<QString>("messageKey");
    QTest::addColumn<QString>("messageDefault");
    // An empty title key means that the dialog's title is the bare software name, without a
    // translation.
    QTest::newRow("Velmora") << "Velmora" << "" << "" << "ExitAppInfo"
                             << QStringLiteral("确定要退出 %1？\r\n再次启动此应用之前，按下按键不会有任何反应。");
    QTest::newRow("lumoro") << "lumoro" << "Warning" << QStringLiteral("警告") << "ExitAppInfo_1"
                            << QStringLiteral("%1 将在退出软件后失去每个键的功能。");
}

void TestTessaBoard::exitDialogTexts()
{
    QFETCH(QString, edition);
    QFETCH(QString, titleKey);
    QFETCH(QString, titleDefault);
    QFETCH(QString, messageKey);
    QFETCH(QString, messageDefault);
    const RealDialogs realDialogs;
    // Set before the name is read and the window built, so that the expected and the shown texts
    // belong to the same edition.
    qputenv("TB_EDITION", edition.toUtf8());
    Utilities::setShowExitApplicationQuery(true);
    const QString name = TBCoreConfiguration::getSoftwareName();
    LanguageUtilities* language = LanguageUtilities::instance();
    const QString title = titleKey.isEmpty() ? name : language->translate(titleKey, titleDefault);
    // The name replaces %1 after the translation, so this works for the translated text and for
    // the default.
    const QString message = language->translate(messageKey, messageDefault).arg(name);
    QString shownTitle;
    QString shownMessage;
    {
        // The inner block ends the window's life while the edition is still set.
        TessaBoard window;
        QObject guard;
        auto* timer = new QTimer(&guard);
        // The strings are captured by reference, as they are checked after the block, when the
        // dialog no longer exists.
        connect(timer, &QTimer::timeout, timer, [&, timer] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            timer->stop();
            shownTitle = dialog->windowTitle();
            // The search takes the first label it finds, so the message has to be that label.
            shownMessage = dialog->findChild<QLabel*>()->text();
            // Cancelled, so that no quit is asked for; this case is only about the texts.
            dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        });
        timer->start(20);
        // No outer event loop runs here. The dialog's own loop drives the timer, and the call
        // returns after the cancel.
        window.exitTessaBoard();
    }
    // Removed before the checks, since a failing one returns at once and would leave the edition
    // to later cases.
    qunsetenv("TB_EDITION");
    // With an empty name the comparison of titles could pass without showing anything.
    QVERIFY(!name.isEmpty());
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownMessage, message);
}

void TestTessaBoard::unixSignalsTakeTheLogOffPath_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void TestTessaBoard::unixSignalsTakeTheLogOffPath()
{
    QFETCH(int, signalNumber);
    TessaBoard window;
    window.show();
    QObject guard;
    // By default either signal would kill the whole test process, so reaching the next check
    // already shows that it is handled. The timer raises it only once the loop runs and can be
    // ended.
    QTimer::singleShot(0, &guard, [signalNumber] { ::raise(signalNumber); });
    QCOMPARE(runEventLoop(), 0);
    // The log-off path ends the program for good and must not start it again.
    QVERIFY(!window.isRestartRequested());
}

void TestTessaBoard::restartWaitsForTheGuard_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("restart") << false;
    QTest::newRow("data reset") << true;
}

void TestTessaBoard::restartWaitsForTheGuard()
{
    QFETCH(bool, reset);
    // A report left by an earlier restart would satisfy the wait below before the new process had
    // written anything.
    QFile::remove(restartReport());
    Utilities::setResetData(false);
    {
        TessaBoard window;
        window.show();
        QObject guard;
        QTimer::singleShot(0, &guard, [&window, reset] {
            if (reset)
                window.onResetApplicationData();
            else
                window.restartApp();
        });
        // Both ways end the loop normally; that a restart is wanted is told only by the flag
        // checked next.
        QCOMPARE(runEventLoop(), 0);
        QVERIFY(window.isRestartRequested());
        // The new process starts from the destructor.
    }
    // Only the data reset leaves its mark for the next start; a plain restart must not.
    QCOMPARE(Utilities::isResetData(), reset);
    // The report comes from another process, which was started when the window was destroyed, so
    // it has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(restartReport()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile(restartReport()).size() > 0, 10000);
    QFile report(restartReport());
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'));
    // The first line is the process id the new program was told to wait for, which must be this
    // one.
    QCOMPARE(lines.value(0), QString::number(QCoreApplication::applicationPid()));
    // Canonical paths resolve symbolic links, so two spellings of the same folder compare equal.
    QCOMPARE(QDir(lines.value(1)).canonicalPath(), QDir(Utilities::getProgramPath()).canonicalPath());
    // The program's own name is dropped, because the report holds only the arguments after it.
    QCOMPARE(lines.value(2), QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));
    Utilities::setResetData(false);
}

// The settings window's reset of the current deck asks for the partial reset
// at the next start and restarts through the main window.
void TestTessaBoard::resetOfTheCurrentDeckRestarts()
{
    QFile::remove(restartReport());
    Utilities::clearResetCurrentData();
    // Prepares the answer to the reset's question, so no dialog has to be clicked.
    CustomMessageBox::setTestAnswers({QMessageBox::Ok});
    {
        TessaBoard window;
        window.show();
        QVERIFY(TBSetting::instance());
        // The settings window is reached through a static accessor while each case builds its own
        // main window; the restart would go astray if this pointer were not the current one.
        QCOMPARE(TBSetting::instance()->mainWindow, &window);
        QObject guard;
        QTimer::singleShot(0, &guard, [] { TBSetting::instance()->ResetCurrentDev(); });
        QCOMPARE(runEventLoop(), 0);
        QVERIFY(window.isRestartRequested());
    }
    CustomMessageBox::clearTestAnswers();
    // Read after the window is gone: the request has to outlast it to be found at the next start.
    QVERIFY(Utilities::isResetCurrentData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(restartReport()), 10000);
    // Cleared again, or the request would stay in the settings after this case.
    Utilities::clearResetCurrentData();
}

void TestTessaBoard::closingOnlyHides()
{
    TessaBoard window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // close() returns false when the close event is refused; the window hides itself instead, as
    // the next line checks.
    QVERIFY(!window.close());
    QVERIFY(window.isHidden());
    // Closing the hidden window again changes nothing either.
    QVERIFY(!window.close());
    window.showTessaBoard();
    QVERIFY(window.isVisible());
}

void TestTessaBoard::secondInstanceMessageIsShownRedacted()
{
    TessaBoard window;
    window.debuggerWindow()->show();
    // The text has the form "exe;<url>". The window has not been shown in this case, so its being
    // visible afterwards comes from this call.
    window.restoreWindow(QStringLiteral("exe;callback://x?token=SECRET123&name=deck"));
    QVERIFY(window.isVisible());
    const QString shown = window.debuggerWindow()->view()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("--------- restoreWindow  ")), qPrintable(shown));
    // Only the token's value is taken out; the check of name=deck below shows that the rest of the
    // query stays readable.
    QVERIFY2(!shown.contains(QStringLiteral("SECRET123")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("name=deck")));

    // A file handed to the program by the desktop takes the same way, as "exe;<its url>".
    window.hide();
    // The window receives file-open events as a filter on the application object, and this case
    // installs it there by hand.
    qApp->installEventFilter(&window);
    QFileOpenEvent open(QStringLiteral("/tmp/x.TBPlugin"));
    // Sent, not posted, so the filter has finished when the call returns and the checks need no
    // wait.
    QCoreApplication::sendEvent(qApp, &open);
    qApp->removeEventFilter(&window);
    QVERIFY(window.isVisible());
    // The plain path given to the event shows up as a file URL behind "exe;".
    QVERIFY(window.debuggerWindow()->view()->toPlainText().contains(
        QStringLiteral("--------- restoreWindow  exe;file:///tmp/x.TBPlugin")));
}

void TestTessaBoard::pluginServerPrintsToTheDebugWindow()
{
    TessaBoard window;
    window.debuggerWindow()->show();
    // The text is looked for without a wait, so it must reach the debug window while the signal is
    // being emitted.
    emit TBPluginServer::instance()->sigPrintLog(QStringLiteral("from the plugin server"));
    QVERIFY(window.debuggerWindow()->view()->toPlainText().contains(
        QStringLiteral("from the plugin server")));
}

void TestTessaBoard::watchdogStartsAfterTheFirstShow()
{
    TessaBoard window;
    MonitorPluginProgressTool* watchdog = MonitorPluginProgressTool::instance();
    // The watchdog is one object for the whole process and earlier cases show windows too, so this
    // also needs none of them to have started it.
    QVERIFY(!watchdog->isRunning());
    window.show();
    // 20 s after the first show; the wait only guards against a hang.
    QTRY_VERIFY_WITH_TIMEOUT(watchdog->isRunning(), 40000);
}

// The scene list of the settings window.
static TBProfileListWidget* sceneRows()
{
    // The chain is followed without null checks, so a TessaBoard has to be built before this is
    // called.
    return TBSetting::instance()->profileEditor->profileListWidget();
}

// A scene made with the panel's create button, then removed with its remove
// button: the list asks, and only Yes takes the folder, the button and the row.
void TestTessaBoard::scenesCreatedAndRemoved_data()
{
    // The button travels as an int and is turned back into a StandardButton where the answer is
    // set.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TestTessaBoard::scenesCreatedAndRemoved()
{
    QFETCH(int, answer);
    QFETCH(bool, removed);
    TessaBoard window;
    TBDeviceProfileManageWidget* panel = window.profileManageWidget;
    QVERIFY(panel);
    // Profiles may already exist in the data root, so the checks count from here and not from
    // zero.
    const int buttons = panel->profileInformationList().size();
    const int rows = sceneRows()->count();
    // The panel and the settings list show the same profiles, so they must agree before and after
    // each step.
    QCOMPARE(rows, buttons);

    QTest::mouseClick(panel->findChild<QPushButton*>("createProfileButton"), Qt::LeftButton);
    QCOMPARE(panel->profileInformationList().size(), buttons + 1);
    QCOMPARE(sceneRows()->count(), rows + 1);
    // A copy, not a reference: its path is still needed after the profile has left the list. New
    // profiles are added at the end.
    const ProfileInformation created = panel->profileInformationList().last();
    QVERIFY(QDir(created.profilePath).exists());

    CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
    // Nothing is selected in between, so this acts on the profile just created, as the check of
    // its folder confirms.
    QTest::mouseClick(panel->findChild<QPushButton*>("removeProfileButton"), Qt::LeftButton);
    CustomMessageBox::clearTestAnswers();
    // With 3 profiles at first there are 4 after the creation; Yes brings that back to 3, No
    // leaves 4.
    const int left = removed ? buttons : buttons + 1;
    QCOMPARE(panel->profileInformationList().size(), left);
    QCOMPARE(sceneRows()->count(), left);
    QCOMPARE(QDir(created.profilePath).exists(), !removed);
}

void TestTessaBoard::sceneRenamedInTheList()
{
    TessaBoard window;
    TBDeviceProfileManageWidget* panel = window.profileManageWidget;
    QTest::mouseClick(panel->findChild<QPushButton*>("createProfileButton"), Qt::LeftButton);
    const ProfileInformation created = panel->profileInformationList().last();
    TBProfileListWidget* rows = sceneRows();
    // The new profile's row is the last one, matching its place in the panel's list.
    QListWidgetItem* row = rows->item(rows->count() - 1);
    QCOMPARE(row->data(TBProfileListWidget::NameRole).toString(), created.name);
    // Announces the new name directly, without going through an editor in the row. The checks
    // below follow it to the panel's list, its button and the file on disk.
    rows->emitProfileNameChanged(row, "Renamed");
    QCOMPARE(panel->profileInformationList().last().name, QStringLiteral("Renamed"));
    QStringList texts;
    for (TBRadioButton* button : panel->findChildren<TBRadioButton*>())
        texts << button->text();
    QVERIFY(texts.contains("Renamed"));
    QFile manifest(created.profilePath + "/manifest.json");
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    // The name must also be in the profile's manifest, or it would be lost when the profiles are
    // next read from disk.
    QCOMPARE(QJsonDocument::fromJson(manifest.readAll()).object().value("Name").toString(), QStringLiteral("Renamed"));
}

int main(int argc, char* argv[])
{
    // Started again by a restart: report how, and end.
    if (qEnvironmentVariableIsSet("TB_SINGLEAPP_WAIT_PID")) {
        // This branch runs before an application object exists, so the arguments are taken from
        // argv and not from Qt.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        // Written under another name first, so that the waiting test never sees a half-written
        // report.
        QFile report(restartReport() + QStringLiteral(".part"));
        if (report.open(QIODevice::WriteOnly)) {
            // Three lines: the process id to wait for, the working folder and the arguments joined
            // by spaces, in the order in which restartWaitsForTheGuard() reads them.
            report.write(qgetenv("TB_SINGLEAPP_WAIT_PID") + '\n' + QDir::currentPath().toUtf8()
                         + '\n' + arguments.join(QLatin1Char(' ')).toUtf8());
            report.close();
            // The rename comes after the close, when the text is complete. It does not replace an
            // existing file, which is one more reason for the cases to remove the old report
            // first.
            QFile::rename(report.fileName(), restartReport());
        }
        // Ends here without running the tests; otherwise the new process would reach the restart
        // cases and start programs in turn.
        return 0;
    }
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    // Cases hide and close windows. With Qt's default, the last one closing could end the loop
    // with 0 and look like a real exit.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication app(argc, argv);
    TestTessaBoard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tessaboard.moc"
