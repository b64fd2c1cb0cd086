// The scene configurator beside the scene list, offscreen: the programs its
// selector offers, a pick written into the scene, the default box mirroring
// slot 0, and "Other..." answered through the file dialog seam.
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "profilepanel/appidentifierselectbutton.h"
#include "profilepanel/tbprofileconfigurator.h"
#include "profilepanel/tbprofileeditor.h"
#include "profilepanel/tbprofilelistwidget.h"
#include "scenekit.h"
#include "settings/tbsetting.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace SceneKit;

namespace {

// Runs the configurator inside a TBSetting window, or alone where no scene list is needed, against
// two scenes that init() makes anew for each run. Environment variables set once in initTestCase
// point the program at a made-up window list, program folder and PATH. A choice is made by
// answering the selector's menu from a timer, and its effect is read in three places: the change
// signal, the widgets and the scene's manifest. File dialogs and message boxes take answers queued
// beforehand and write log lines, so tests note the length of a log first and look at what was
// added.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(key, QString::fromUtf8(defaultText));
}

// The folder comes from TB_TEST_TMP, which has to be set in the environment before the test
// starts.
QString tmp(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The permissions are set as a whole, so a file left over from an earlier run loses an old
    // executable bit. That bit is what tells the programs from the text files in these tests.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}

// Answers the selector's menu with the entry of that text, as a user picks it.
bool pick(AppIdentifierSelectButton* selector, const QString& text)
{
    // Filled by the timer's lambda through a reference. That is sound because showMenu() returns
    // only after the menu has closed, when the lambda has already run.
    bool found = false;
    // The timer is started before the menu, because showMenu() blocks; a delay of 0 makes the
    // lambda run inside the menu's own event loop.
    QTimer::singleShot(0, selector, [selector, text, &found] {
        QMenu* menu = selector->popupMenu();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->text() == text) {
                found = true;
                // Return triggers the active entry, so the entry has to be made active first.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Without a matching entry the menu must still be closed, or showMenu() would wait for
        // ever; pick then returns false.
        menu->close();
    });
    selector->showMenu();
    return found;
}

QStringList menuTexts(AppIdentifierSelectButton* selector)
{
    QStringList texts;
    // Works like pick, but closes the menu without choosing, so reading the texts binds nothing.
    QTimer::singleShot(0, selector, [selector, &texts] {
        for (QAction* action : selector->popupMenu()->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        selector->popupMenu()->close();
    });
    selector->showMenu();
    return texts;
}

} // namespace

class TestProfileConfigurator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ProfileInformation>();
        gedit = tmp("bin/gedit");
        writeFile(gedit, "#!/bin/sh\nexit 0\n", true);
        // The program's own folder, whose programs are never offered.
        const QString programFolder = tmp("program");
        writeFile(programFolder + "/FlashUpdater", "#!/bin/sh\nexit 0\n", true);
        // Has to be set before a configurator is created, like the other variables here, so that
        // the list of programs is built from them.
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(programFolder));
        const QString notes = tmp("notes.txt");
        writeFile(notes, "not a program\n", false);
        const QString list = tmp("windows.txt");
        // Of the three lines only gedit may be offered: FlashUpdater lies in the program's own
        // folder, and notes.txt is not executable.
        writeFile(list, (programFolder + "/FlashUpdater\n" + gedit + "\n" + notes + "\n").toUtf8(), false);
        qputenv("TB_WINDOW_LIST", QFile::encodeName(list));
        // The test folder goes in front of the existing PATH, so a bare gedit resolves to the
        // script made here even where a real gedit is installed.
        qputenv("PATH", QFile::encodeName(tmp("bin")) + ":" + qgetenv("PATH"));
    }

    void init()
    {
        // Runs before every test function and every data row, so a binding made in one does not
        // reach the next.
        freshStart(model());
        sceneList = scenes(model(), {"Scene A", "Scene B"});
    }

    void cleanup()
    {
        // Answers that a failed test did not use up would otherwise be given to the dialogs of the
        // next one.
        TBStandardDialogs::clearTestAnswers();
        CustomMessageBox::clearTestAnswers();
    }

    void offersTheRunningProgramsOnly()
    {
        TBSetting settings;
        AppIdentifierSelectButton* selector = settings.profileConfigurator->selector(0);
        // menuItems() holds what gets bound, the full path for a program, while the menu read
        // below shows its short name.
        QCOMPARE(selector->menuItems(),
                 (QStringList{translated("None", "无"), gedit, translated("Other...", "其他...")}));
        QCOMPARE(menuTexts(selector), (QStringList{translated("None", "无"), "gedit", translated("Other...", "其他...")}));
        // No scene selected yet: the hint alone.
        QVERIFY(!settings.profileConfigurator->selectSceneHint()->isHidden());
        QVERIFY(settings.profileConfigurator->configurationWidget()->isHidden());
    }

    // The pick goes into the scene and unticks the default box, reported once.
    void aPickBindsTheScene()
    {
        sceneList[0].appIdentifiers = QStringList{"*", "", ""};
        // The single identifier repeats slot 0, so both fields are set alike before the scene is
        // saved. This happens before TBSetting is created, which then finds the scene as the
        // default one.
        sceneList[0].appIdentifier = "*";
        TBProfileManager::instance()->setProfileAppIdentifier(sceneList[0]);
        TBSetting settings;
        TBProfileConfigurator* configurator = settings.profileConfigurator;
        selectScene(settings, "Scene A");
        QVERIFY(configurator->defaultSceneCheckBox()->isChecked());
        QVERIFY(!configurator->configurationWidget()->isHidden());
        QVERIFY(configurator->selectSceneHint()->isHidden());

        // Created after the scene is selected, so that signals from showing it are not counted
        // with the pick.
        QSignalSpy changes(configurator, &TBProfileConfigurator::sigAppIdentifierChanged);
        QVERIFY(pick(configurator->selector(0), "gedit"));
        QCOMPARE(changes.size(), 1);
        // The signal carries the bound path and the slot number, here 0 for the first selector.
        QCOMPARE(changes.at(0), (QList<QVariant>{gedit, 0}));
        QVERIFY(!configurator->defaultSceneCheckBox()->isChecked());
        QCOMPARE(manifest(sceneList[0]).value("AppIdentifier0").toString(), gedit);
        QCOMPARE(configurator->selector(0)->text(), QStringLiteral("gedit"));
    }

    void defaultBox_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("shown");
        // Each row names the state after the click, so it has to start from the opposite one:
        // ticked from an unbound scene, unticked from a scene holding "*" in slot 0.
        QTest::newRow("ticked") << true << "*" << translated("DefaultScene", "默认场景");
        QTest::newRow("unticked") << false << "" << translated("None", "无");
    }

    void defaultBox()
    {
        QFETCH(bool, tick);
        QFETCH(QString, identifier);
        QFETCH(QString, shown);
        if (!tick) {
            sceneList[0].appIdentifiers = QStringList{"*", "", ""};
            sceneList[0].appIdentifier = "*";
            TBProfileManager::instance()->setProfileAppIdentifier(sceneList[0]);
        }
        TBSetting settings;
        TBProfileConfigurator* configurator = settings.profileConfigurator;
        selectScene(settings, "Scene A");
        QSignalSpy changes(configurator, &TBProfileConfigurator::sigAppIdentifierChanged);
        configurator->defaultSceneCheckBox()->click();
        QCOMPARE(configurator->defaultSceneCheckBox()->isChecked(), tick);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0), (QList<QVariant>{identifier, 0}));
        QCOMPARE(configurator->selector(0)->text(), shown);
        QCOMPARE(manifest(sceneList[0]).value("AppIdentifier0").toString(), identifier);
    }

    void noDefaultSceneForTheModelWithoutSceneButtons()
    {
        TBProfileConfigurator configurator;
        configurator.setRunningApplications({}, {});
        configurator.showAppIdentifierList({"", "", ""});
        // isHidden() tells whether the box itself was hidden. isVisible() would be false in any
        // case, because this configurator is not shown.
        QVERIFY(!configurator.defaultSceneCheckBox()->isHidden());
        // The same three empty slots are shown again with another current device, so the model
        // alone accounts for the hidden box.
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[423]"));
        configurator.showAppIdentifierList({"", "", ""});
        QVERIFY(configurator.defaultSceneCheckBox()->isHidden());
    }

    void conflictReminderUntilTheNextScene()
    {
        TBProfileConfigurator configurator;
        configurator.setRunningApplications({}, {});
        configurator.showAppIdentifierList({"", "", ""});
        QVERIFY(configurator.conflictLabel()->isHidden());
        configurator.showConflictReminder(QStringLiteral("bound to Scene B"));
        QVERIFY(!configurator.conflictLabel()->isHidden());
        QCOMPARE(configurator.conflictLabel()->text(), QStringLiteral("bound to Scene B"));
        // Showing a list of slots, even the same one, takes the reminder down.
        configurator.showAppIdentifierList({"", "", ""});
        QVERIFY(configurator.conflictLabel()->isHidden());
    }

    void otherProgram_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("bound");  // "": refused
        const QString tool = tmp("tools/mytool");
        writeFile(tool, "#!/bin/sh\nexit 0\n", true);
        const QString absoluteEntry = tmp("entries/mytool.desktop");
        // The %U is a field code of desktop entries and not part of the program, so the path
        // before it is what must be bound. The entry file itself is not executable.
        writeFile(absoluteEntry, ("[Desktop Entry]\nType=Application\nName=My tool\nExec=" + tool + " %U\n").toUtf8(),
                  false);
        const QString pathEntry = tmp("entries/gedit.desktop");
        // Names the program without a folder; the lookup must find the script that initTestCase
        // put first on PATH.
        writeFile(pathEntry, "[Desktop Entry]\nType=Application\nName=Editor\nExec=gedit %F\n", false);
        const QString brokenEntry = tmp("entries/gone.desktop");
        writeFile(brokenEntry, "[Desktop Entry]\nType=Application\nName=Gone\nExec=no-such-program-here\n", false);
        QTest::newRow("an executable") << tool << tool;
        QTest::newRow("an entry naming its program") << absoluteEntry << tool;
        QTest::newRow("an entry found on PATH") << pathEntry << gedit;
        QTest::newRow("an entry without its program") << brokenEntry << "";
        QTest::newRow("a text file") << tmp("notes.txt") << "";
    }

    void otherProgram()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, bound);
        TBSetting settings;
        TBProfileConfigurator* configurator = settings.profileConfigurator;
        selectScene(settings, "Scene B");
        AppIdentifierSelectButton* selector = configurator->selector(0);
        QSignalSpy changes(configurator, &TBProfileConfigurator::sigAppIdentifierChanged);
        // Queued before the pick, because the file dialog opens and is answered while pick is
        // still running.
        TBStandardDialogs::setTestAnswers({chosen});
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        const int dialogs = logLines("TB_DIALOG_LOG").size();
        QVERIFY(pick(selector, translated("Other...", "其他...")));
        const QStringList dialogLines = logLines("TB_DIALOG_LOG").mid(dialogs);
        QCOMPARE(dialogLines.size(), 1);
        // The beginning and the end of the line are compared, which gives the kind of dialog, its
        // title and its filters; what stands between them is left open.
        QVERIFY(dialogLines.first().startsWith("open|" + translated("SelectApp", "选择应用") + "|"));
        QVERIFY(dialogLines.first().endsWith(" (*);;" + translated("App", "应用") + " (*.desktop)"));
        // A refused file gives one error box, no signal, and leaves the scene unbound on disk.
        if (bound.isEmpty()) {
            QCOMPARE(changes.size(), 0);
            QCOMPARE(logLines("TB_MSGBOX_LOG").mid(boxes),
                     QStringList{"error|" + translated("Error", "错误") + "|"
                                 + translated("NotAnApplication", "所选文件不是应用程序。") + "|Ok"});
            QCOMPARE(manifest(sceneList[1]).value("AppIdentifier0").toString(), QString());
            return;
        }
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0), (QList<QVariant>{bound, 0}));
        QCOMPARE(manifest(sceneList[1]).value("AppIdentifier0").toString(), bound);
        // Listed second from now on, right after "None".
        QCOMPARE(selector->menuItems().value(1), bound);
        // For a path ending in tools/mytool the menu shows mytool. value(1) yields an empty text
        // if the list is too short, so the comparison fails instead of reading past the end.
        QCOMPARE(menuTexts(selector).value(1), QFileInfo(bound).completeBaseName());
    }

private:
    // Takes the first row whose stored name matches and makes it current, which loads the scene
    // into the configurator.
    void selectScene(TBSetting& settings, const QString& name)
    {
        TBProfileListWidget* list = settings.profileEditor->profileListWidget();
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(258).toString() == name) {
                list->setCurrentItem(list->item(row));
                return;
            }
        }
        // QFAIL returns from this helper only; the calling test goes on, though it is already
        // marked as failed.
        QFAIL(qPrintable("no scene " + name));
    }

    QString gedit;
    // Refilled by init(), with Scene A at 0 and Scene B at 1.
    QList<ProfileInformation> sceneList;
};

QTEST_MAIN(TestProfileConfigurator)
#include "tst_profileconfigurator.moc"
