// The scene list's editor on the settings window's scene page, offscreen:
// bindings written to the scenes on disk, removal after one question, export
// and import of packages through the answered dialogs, the reported failures.
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "profilepanel/tbprofileeditor.h"
#include "profilepanel/tbprofilelistwidget.h"
#include "scenekit.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace SceneKit;

namespace {

// Builds a TBProfileEditor without the settings window and drives it by current rows, button
// clicks, menu choices and direct calls. The scenes must exist before initProfileListWidget fills
// the list, so tests call freshStart, make scenes, and open the editor last. Results are read from
// its signals, the list's item data, the manifests and packages on disk, and the lines added to
// the message box and dialog logs. Dialog answers are queued before the action that needs them,
// and cleanup drops unused ones together with the edition.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(key, QString::fromUtf8(defaultText));
}

// Writes a text as the logs hold it, where a bar separates fields and each entry is one line. The
// backslash is replaced first; done later, it would double the backslashes added for bars and line
// breaks.
QString escaped(QString text)
{
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("\r", "\\r").replace("\n", "\\n");
}

// setCurrentIndex() does not emit activated, which Qt sends for a user's choice, so the signal is
// sent by hand. The index is set first, so that a slot asking the menu sees the chosen entry.
void choose(QComboBox* menu, int index)
{
    menu->setCurrentIndex(index);
    emit menu->activated(index);
}

// Drops the lines counted earlier by the caller, leaving those written since then; no new line
// gives an empty list.
QStringList newLines(const char* variable, int before)
{
    return logLines(variable).mid(before);
}

} // namespace

class TestProfileEditor : public QObject
{
    Q_OBJECT

private slots:
    // Tests read this type back out of recorded signal arguments, so it is registered before the
    // first spy is made.
    void initTestCase() { qRegisterMetaType<ProfileInformation>(); }

    void cleanup()
    {
        TBStandardDialogs::clearTestAnswers();
        CustomMessageBox::clearTestAnswers();
        // Set by exportOne; removed here and not there, so it also goes when a check ends that
        // test early.
        qunsetenv("TB_EDITION");
    }

    // A binding taken from the other scenes of the model, on disk as in the list.
    void binding_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("theirs"); // the first scene's slots
        QTest::addColumn<int>("reminders");
        // The number of reminders equals the slots of the first scene that hold the identifier:
        // one for "*" here, two for /opt/app in slots 0 and 2 below.
        QTest::newRow("the default scene") << "*" << QStringList{"*", "", ""} << 1;
        QTest::newRow("an application in two slots") << "/opt/app" << QStringList{"/opt/app", "", "/opt/app"} << 2;
    }

    void binding()
    {
        QFETCH(QString, identifier);
        QFETCH(QStringList, theirs);
        QFETCH(int, reminders);
        freshStart();
        QList<ProfileInformation> made = scenes(model(), {"First", "Second"});
        made[0].appIdentifiers = theirs;
        made[0].appIdentifier = theirs.first();
        // Saved before the editor reads the scenes, so that the list starts with the first scene
        // already bound.
        TBProfileManager::instance()->setProfileAppIdentifier(made[0]);
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        TBProfileListWidget* list = editor.profileListWidget();
        QCOMPARE(list->item(0)->data(TBProfileListWidget::FirstAppRole).toString(), theirs.first());
        list->setCurrentItem(list->item(1));
        QSignalSpy changes(&editor, &TBProfileEditor::sigProfileAppIdentifierChanged);
        QSignalSpy conflicts(&editor, &TBProfileEditor::sigConflictReminder);
        editor.onAppIdentifierChanged(identifier, 0);

        const QJsonObject second = manifest(made.at(1));
        QCOMPARE(second.value("AppIdentifier0").toString(), identifier);
        QCOMPARE(second.value("AppIdentifier").toString(), identifier);
        const QJsonObject first = manifest(made.at(0));
        // The identifier without a number is checked along with the three slots, since it must not
        // keep the old binding after they are cleared.
        for (const char* key : {"AppIdentifier", "AppIdentifier0", "AppIdentifier1", "AppIdentifier2"})
            QCOMPARE(first.value(key).toString(), QString());
        // One change for the second scene's new binding and one for each slot taken from the
        // first: 2 in the first row, 3 in the second.
        QCOMPARE(changes.count(), 1 + reminders);
        QCOMPARE(conflicts.count(), reminders);
        // The reminder counts scenes from 1, so row 0 is named as 1, followed by its name.
        const QString reminder = translated("DefaultSceneClashToolTips",
                                            "检测到第%1个场景“%2”关联的应用与此场景冲突，已解除前者与该应用的关联。")
                                     .arg("1", "First");
        for (const QList<QVariant>& conflict : conflicts)
            QCOMPARE(conflict.first().toString(), reminder);
        // The role may be unset or hold an empty text; both mean that the row shows no binding.
        QVERIFY(!list->item(0)->data(TBProfileListWidget::FirstAppRole).isValid()
                || list->item(0)->data(TBProfileListWidget::FirstAppRole).toString().isEmpty());
        QCOMPARE(list->item(1)->data(TBProfileListWidget::FirstAppRole).toString(), identifier);

        // Binding what the slot already holds must report nothing, so both counts stay as they
        // were.
        editor.onAppIdentifierChanged(identifier, 0);
        QCOMPARE(changes.count(), 1 + reminders);
        QCOMPARE(conflicts.count(), reminders);
    }

    void removeSelected_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("removed");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 3;
        QTest::newRow("no") << int(QMessageBox::No) << 0;
    }

    void removeSelected()
    {
        QFETCH(int, answer);
        QFETCH(int, removed);
        freshStart();
        scenes(model(), {"A", "B", "C"});
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        TBProfileListWidget* list = editor.profileListWidget();
        list->selectAll();
        QCOMPARE(list->selectedItems().size(), 3);
        // Taken from selectedItems() in its own order, because the question must list the names in
        // that order, which need not be the order of the rows.
        QStringList selectedNames;
        for (QListWidgetItem* item : list->selectedItems())
            selectedNames << item->data(TBProfileListWidget::NameRole).toString();
        QSignalSpy removes(&editor, &TBProfileEditor::sigRemoveProfile);
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
        // The button follows the current row, and a click on a disabled button does nothing, so it
        // is enabled by hand to keep the click independent of that.
        editor.findChild<QPushButton*>("removeSceneButton")->setEnabled(true);
        QTest::mouseClick(editor.findChild<QPushButton*>("removeSceneButton"), Qt::LeftButton);

        const QString text = translated("RemoveSceneToolTips", "确定要删除场景“%1”吗？")
                                 .arg("\n" + selectedNames.join("\n"));
        // Three selected scenes lead to a single question that names them all.
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes),
                 QStringList{"question|" + escaped(translated("Scene", "场景")) + "|" + escaped(text) + "|Yes,No"});
        QCOMPARE(removes.count(), removed);
        // The flag sent with each removal is true for the last one only, here the third, so a
        // receiver can tell when the batch is complete.
        for (int i = 0; i < removes.count(); ++i)
            QCOMPARE(removes.at(i).at(1).toBool(), i == 2);
        QCOMPARE(list->count(), 3 - removed);
    }

    // A current row without a selection asks with no names and removes nothing.
    void removeWithoutSelection()
    {
        freshStart();
        scenes(model(), {"A"});
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        TBProfileListWidget* list = editor.profileListWidget();
        // NoUpdate makes the row current without selecting it, which a plain setCurrentItem would
        // do as well.
        list->setCurrentItem(list->item(0), QItemSelectionModel::NoUpdate);
        list->clearSelection();
        QSignalSpy removes(&editor, &TBProfileEditor::sigRemoveProfile);
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        CustomMessageBox::setTestAnswers({QMessageBox::Yes});
        editor.onRemoveProfile();
        // The question is asked and answered with Yes, yet nothing may be removed, because removal
        // goes by the selection and not by the current row.
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes).size(), 1);
        QCOMPARE(removes.count(), 0);
        QCOMPARE(list->count(), 1);
    }

    // Removal asked from outside: one question with the row's name.
    void removeFromOutside()
    {
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), {"A", "B"});
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        QSignalSpy removes(&editor, &TBProfileEditor::sigRemoveProfile);
        CustomMessageBox::setTestAnswers({QMessageBox::Yes});
        // With true as the second argument the call asks for the scene's removal.
        editor.updateProfileListWidget(made.at(1), true);
        QCOMPARE(removes.count(), 1);
        QCOMPARE(removes.first().first().value<ProfileInformation>().profileName, made.at(1).profileName);
        // The flag is false here, unlike for the last scene of a removal through the button.
        QCOMPARE(removes.first().at(1).toBool(), false);
        QCOMPARE(TBProfileManager::instance()->profileCount, 1);
    }

    void selectionEnablesTheBar()
    {
        freshStart();
        scenes(model(), {"A", "B"});
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        auto* remove = editor.findChild<QPushButton*>("removeSceneButton");
        auto* rename = editor.findChild<QPushButton*>("renameSceneButton");
        auto* exporting = editor.findChild<QComboBox*>("exportSceneMenu");
        // The list is filled but has no current row yet. Import works without a scene and so is
        // not tied to one.
        QVERIFY(!remove->isEnabled() && !rename->isEnabled() && !exporting->isEnabled());
        QVERIFY(editor.findChild<QComboBox*>("importSceneMenu")->isEnabled());
        QSignalSpy selected(&editor, &TBProfileEditor::sigSelectItemList);
        QSignalSpy deselected(&editor, &TBProfileEditor::sigDeselectItem);
        editor.profileListWidget()->setCurrentItem(editor.profileListWidget()->item(1));
        QVERIFY(remove->isEnabled() && rename->isEnabled() && exporting->isEnabled());
        QCOMPARE(selected.count(), 1);
        // The signal carries the scene's three slots, all empty for a scene without bindings.
        QCOMPARE(selected.first().first().toStringList(), (QStringList{"", "", ""}));
        editor.profileListWidget()->setCurrentItem(nullptr);
        QVERIFY(!remove->isEnabled() && !rename->isEnabled() && !exporting->isEnabled());
        QCOMPARE(deselected.count(), 1);
    }

    void renameReportsTheRecord()
    {
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), {"A", "B"});
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        QSignalSpy renames(&editor, &TBProfileEditor::sigRenameProfile);
        TBProfileListWidget* list = editor.profileListWidget();
        // Stands in for an edit of the row in the list, which the editor has to turn into a rename
        // of the matching record.
        list->emitProfileNameChanged(list->item(1), "New");
        QCOMPARE(renames.count(), 1);
        const ProfileInformation renamed = renames.first().first().value<ProfileInformation>();
        QCOMPARE(renamed.name, QStringLiteral("New"));
        // Only the shown name changes; profileName still identifies the same scene.
        QCOMPARE(renamed.profileName, made.at(1).profileName);

        // A rename made elsewhere shows without a report.
        ProfileInformation outside = made.at(0);
        outside.name = "Elsewhere";
        editor.renameProfile(outside);
        QCOMPARE(list->item(0)->data(TBProfileListWidget::NameRole).toString(), QStringLiteral("Elsewhere"));
        // The count stays at 1: if renameProfile reported the change as well, a rename received
        // from elsewhere would be sent out again.
        QCOMPARE(renames.count(), 1);
    }

    // Every scene into one folder under names that stay in it.
    void exportAll()
    {
        freshStart();
        scenes(model(), {"Plain", "a/b", "../x", "Same", "Same"});
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        QTemporaryDir top;
        // A folder inside the temporary one, so that a scene named "../x" written outside it would
        // appear beside it and be caught by the last check.
        const QString folder = top.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        TBStandardDialogs::setTestAnswers({folder});
        choose(editor.findChild<QComboBox*>("exportSceneMenu"), 0);
        // The menu falls back to no entry after the choice, so it does not keep showing the last
        // command.
        QCOMPARE(editor.findChild<QComboBox*>("exportSceneMenu")->currentIndex(), -1);
        QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The second "Same" gets a number instead of overwriting the first. Sorting goes by
        // character code: the space stands before the dot, and the underscore after capitals but
        // before small letters.
        QCOMPARE(written, (QStringList{"Plain.TBProfile", "Same (2).TBProfile", "Same.TBProfile", "_x.TBProfile",
                                       "a_b.TBProfile"}));
        for (const QString& name : written) {
            QFile package(QDir(folder).filePath(name));
            QVERIFY(package.open(QIODevice::ReadOnly));
            const QByteArray bytes = package.readAll();
            // PK begins a zip archive. Entry names are stored uncompressed there, so manifest.json
            // can be found in the raw bytes without unpacking.
            QVERIFY(bytes.startsWith("PK"));
            QVERIFY(bytes.contains("manifest.json"));
        }
        QCOMPARE(QDir(top.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"out"});
    }

    // One scene through the save dialog: the proposed file and the filter of
    // the edition, as the dialog log has them.
    void exportOne_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("patterns");
        // The rows differ in the edition, which decides the extension in both the proposed name
        // and the filter; the base name a_b comes from the scene "a/b" either way.
        QTest::newRow("common") << "Velmora" << "a_b.TBProfile" << "(*.TBProfile)";
        QTest::newRow("TROMVAL_DECK") << "TROMVAL_DECK" << "a_b.tromvaldeckProfile" << "(*.tromvaldeckProfile)";
    }

    void exportOne()
    {
        QFETCH(QString, edition);
        QFETCH(QString, file);
        QFETCH(QString, patterns);
        // Set before the store and the editor are used, so that both work under this edition.
        qputenv("TB_EDITION", edition.toUtf8());
        freshStart();
        scenes(model(), {"a/b"});
        QTemporaryDir top;
        Utilities::setSaveFilePath(top.path());
        // Read back from Utilities instead of taken from top, because the proposal is that text
        // with the file name directly behind it.
        const QString proposed = Utilities::getSaveFilePath() + file;
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        editor.profileListWidget()->setCurrentItem(editor.profileListWidget()->item(0));
        const int dialogs = logLines("TB_DIALOG_LOG").size();
        // Differs from the proposal on purpose: the package must be written where the dialog's
        // answer says, not where the editor suggested.
        TBStandardDialogs::setTestAnswers({top.filePath("chosen.pkg")});
        editor.onExportProfile();
        const QString filter = TBCoreConfiguration::getSoftwareName() + " " + translated("Scene", "场景") + " " + patterns;
        QCOMPARE(newLines("TB_DIALOG_LOG", dialogs),
                 QStringList{"save|" + escaped(translated("ExportScene", "导出场景")) + "|" + escaped(proposed) + "|"
                             + escaped(filter)});
        QVERIFY(QFile::exists(top.filePath("chosen.pkg")));
    }

    void importFolder()
    {
        freshStart();
        const ProfileInformation made = scene(model(), "Packed");
        QTemporaryDir top;
        // The package is made from a real scene, which stays in the store, so a successful import
        // shows as one scene more.
        QVERIFY(TBProfileManager::instance()->exportProfile(made.profilePath, top.filePath("a.TBProfile")));
        // A file of another kind beside the package; it must be passed over without an import and
        // without an error box.
        QFile other(top.filePath("b.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a scene");
        other.close();
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        // Listening starts before the import is chosen, so the announcement cannot be missed.
        QSignalSpy imported(TBProfileManager::instance(), &TBProfileManager::sigImportProfile);
        const int before = TBProfileManager::instance()->getProfileInformationList(model()).size();
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        TBStandardDialogs::setTestAnswers({top.path()});
        choose(editor.findChild<QComboBox*>("importSceneMenu"), 0);
        // The package is unpacked in the background; the store announces it.
        QVERIFY(imported.wait(10000));
        QCOMPARE(imported.count(), 1);
        QCOMPARE(TBProfileManager::instance()->getProfileInformationList(model()).size(), before + 1);
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes), QStringList());
    }

    // A single import of a vanished file and a single export onto a folder
    // tell the user.
    void failuresAreShown_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultText");
        QTest::newRow("import of a vanished file") << false << "ImportSceneFailed" << "导入场景失败";
        QTest::newRow("export onto a folder") << true << "ExportSceneFailed" << "导出场景失败";
    }

    void failuresAreShown()
    {
        QFETCH(bool, exporting);
        QFETCH(QString, key);
        QFETCH(QString, defaultText);
        freshStart();
        scenes(model(), {"A"});
        QTemporaryDir top;
        TBProfileEditor editor;
        editor.initProfileListWidget(model());
        // The export works on a chosen scene, so a row is made current; the import does not need
        // it.
        editor.profileListWidget()->setCurrentItem(editor.profileListWidget()->item(0));
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        if (exporting) {
            // The answer is an existing folder, on which no file can be written, so the export has
            // to fail.
            TBStandardDialogs::setTestAnswers({top.path()});
            editor.onExportProfile();
        } else {
            // No file of that name was created in the fresh folder, as if it had vanished after
            // being chosen.
            TBStandardDialogs::setTestAnswers({top.filePath("gone.TBProfile")});
            editor.onImportProfile();
        }
        const QStringList shown = newLines("TB_MSGBOX_LOG", boxes);
        QCOMPARE(shown.size(), 1);
        const QString text = LanguageUtilities::instance()->translate(key, defaultText);
        QCOMPARE(shown.first(), "error|" + escaped(translated("Error", "错误")) + "|" + escaped(text) + "|Ok");
    }

    void exportBaseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Plain" << "Plain";
        QTest::newRow("separators") << "a/b\\c" << "a_b_c";
        // Each of the seven reserved characters becomes its own underscore, so the length of the
        // name stays the same.
        QTest::newRow("reserved") << "q:*?\"<>|" << "q_______";
        QTest::newRow("control characters") << "t\tn\n" << "t_n_";
        // The slash turns into an underscore and the leading dots are dropped, which makes "../x"
        // into "_x".
        QTest::newRow("leading dots") << "../x" << "_x";
        // Nothing is left once the dots are gone, so the translated word for a scene takes the
        // name's place; the blank name below ends the same way.
        QTest::newRow("dots only") << ".." << translated("Scene", "场景");
        QTest::newRow("blank") << "  " << translated("Scene", "场景");
        // 199 letters and an é of two bytes make 201 bytes in UTF-8, one over the limit. A cut at
        // byte 200 would split the é, so it is dropped whole and 199 letters remain.
        QTest::newRow("cut on a character") << QString(199, 'a') + QString::fromUtf8("é") << QString(199, 'a');
    }

    void exportBaseNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(TBProfileEditor::exportBaseName(name), file);
        // The limit counts UTF-8 bytes, not characters, so names in other scripts reach it with
        // fewer characters.
        QVERIFY(TBProfileEditor::exportBaseName(name).toUtf8().size() <= 200);
    }
};

QTEST_MAIN(TestProfileEditor)
#include "tst_profileeditor.moc"
