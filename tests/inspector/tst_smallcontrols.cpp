// The inspector's small controls driven as a user drives them: the select
// button's menu, the hex byte editor's keys, drops onto the path field, the
// modifier picker's boxes and the spin box's selection guard.
#include "custommessagebox.h"
#include "inspector/mycheckbox.h"
#include "inspector/tbbaseselectbutton.h"
#include "inspector/tbcomboboxwidget.h"
#include "inspector/tbdroptextedit.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "inspector/tbspinbox.h"
#include "inspector/tbtextedit.h"
#include "languageutilities.h"
#include "testfiles.h"

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using InspectorPageKit::translated;

// The log keeps growing over the whole run, so a test notes its length first and looks at what was
// added after that.
QString boxLog()
{
    return QString::fromUtf8(TestFiles::readFile(qEnvironmentVariable("TB_MSGBOX_LOG")));
}

} // namespace

// Each test builds its control on the stack, so no state passes from one row to the next; the
// temporary folder is the one thing shared. Menus are answered from a timer, drops are sent as
// events to the control, and message boxes are checked through their log.
class TestSmallControls : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Clicks the button; the menu it opens (if any) is read and item `pick` chosen.
    static QStringList clickAndPick(TBBaseSelectButton* button, int pick)
    {
        // Stays empty when no menu opens, which is how the caller tells. A pick outside the menu's
        // range reads the items and chooses none.
        QStringList offered;
        // Gone with this call when no menu opened to run it.
        QTimer menuReader;
        menuReader.setSingleShot(true);
        QObject::connect(&menuReader, &QTimer::timeout, button, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                offered << action->text();
            if (pick >= 0 && pick < menu->actions().size())
                menu->actions().at(pick)->trigger();
            // Ends the menu's event loop; until then mouseClick() below does not return.
            menu->close();
        });
        // Started before the click so that it fires inside the loop of the menu that the click
        // opens.
        menuReader.start(0);
        QTest::mouseClick(button, Qt::LeftButton);
        return offered;
    }

    // Drops mime data onto the editor as another widget's drag would.
    static bool drop(TBDropTextEdit* edit, QMimeData* data)
    {
        // Sent to the viewport, since a text edit receives its drags and drops there. The drop
        // follows whether or not the enter was accepted, and the mime data stays the caller's to
        // delete.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &event);
        return event.isAccepted();
    }

private slots:
    void selectButton_data()
    {
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("reports");
        QTest::newRow("the shown item") << 0 << "1" << 0;
        QTest::newRow("another item") << 1 << "2" << 1;
    }

    void selectButton()
    {
        QFETCH(int, pick);
        QFETCH(QString, shown);
        QFETCH(int, reports);
        TBBaseSelectButton button;
        // The second "1" is dropped, so the indices in the rows refer to the two items "1" and
        // "2".
        button.setItems({"1", "2", "1"});
        QCOMPARE(button.items(), (QStringList{"1", "2"}));
        button.setCurrentIndex(0);
        // An index past the end is ignored: the button stays at 0 and does not jump to the last
        // item.
        button.setCurrentIndex(5);
        QCOMPARE(button.currentIndex(), 0);
        QCOMPARE(button.currentText(), QStringLiteral("1"));
        // Attached after the setup, so the index set by code above is not counted as a report.
        QSignalSpy changed(&button, &TBBaseSelectButton::sigIndexChanged);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        button.show();
        QCOMPARE(clickAndPick(&button, pick), (QStringList{"1", "2"}));
        QCOMPARE(button.currentText(), shown);
        QCOMPARE(changed.size(), reports);
        if (reports)
            QCOMPARE(changed.first().first().toInt(), pick);
        // The mouse click goes into opening the menu and the button emits no clicked signal, so
        // users of this control have to listen to sigIndexChanged.
        QCOMPARE(clicked.size(), 0);
    }

    void selectButtonWithoutItemsOpensNoMenu()
    {
        TBBaseSelectButton button;
        button.show();
        QVERIFY(clickAndPick(&button, 0).isEmpty());
        button.addItem("a");
        button.addSeparator();
        button.addItem("b");
        // A separator takes an index of its own with an empty text, which puts "b" at 2 and not at
        // 1.
        QCOMPARE(button.items(), (QStringList{"a", "", "b"}));
        // Moves away from item 0, because picking the item already shown would report nothing.
        button.setCurrentIndex(2);
        QSignalSpy changed(&button, &TBBaseSelectButton::sigIndexChanged);
        clickAndPick(&button, 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 0);
        button.clear();
        QVERIFY(button.items().isEmpty());
        QCOMPARE(button.currentIndex(), 0);
        QVERIFY(button.text().isEmpty());
    }

    void hexEditor_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        // The space comes with the digit that starts a new pair: "01" stays as it is, the next "0"
        // makes it "01 0". So no space trails at the end, and upper and lower case are kept as
        // typed.
        QTest::newRow("pairs") << "" << "010a0F" << "01 0a 0F" << false;
        QTest::newRow("after a single digit") << "01 2" << "3" << "01 23" << false;
        QTest::newRow("not hex") << "01" << "G" << "01" << true;
    }

    void hexEditor()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        // With test answers set, here an empty list, a refusal ends up in the log instead of
        // waiting for a user in the middle of keyClicks().
        CustomMessageBox::setTestAnswers({});
        const QString logBefore = boxLog();
        TBTextEdit edit;
        edit.setPlainText(before);
        // setPlainText() leaves the cursor at the start, where the typed digits would land before
        // the text.
        edit.moveCursor(QTextCursor::End);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.toPlainText(), after);
        const QString boxes = boxLog().mid(logBefore.size());
        const QString refusal = QStringLiteral("error|%1|%2|Ok\n")
                                    .arg(translated("Error", "错误"),
                                         translated("PleaseEnterCorrectFormat",
                                                    "请输入正确的格式 0-9 a-f A-F 例如01 0a 0F"));
        // Comparing the whole addition also fixes the number of boxes: one for the refused key,
        // none for the accepted rows.
        QCOMPARE(boxes, refused ? refusal : QString());
        CustomMessageBox::clearTestAnswers();
    }

    void hexEditorPastesNothing()
    {
        // "ab" would be valid hex, so the unchanged text shows that pasting as such is refused,
        // not this content.
        QApplication::clipboard()->setText(QStringLiteral("ab"));
        TBTextEdit edit;
        edit.setPlainText("01");
        edit.moveCursor(QTextCursor::End);
        QTest::keySequence(&edit, QKeySequence::Paste);
        QCOMPARE(edit.toPlainText(), QStringLiteral("01"));
        // Editing keys still work, and removing a digit may leave half a pair.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.toPlainText(), QStringLiteral("0"));
    }

    void dropOntoPathField_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("taken");
        QTest::newRow("executable") << "exe" << true;
        QTest::newRow("document") << "doc" << true;
        QTest::newRow("link as text") << "linktext" << true;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("plain text") << "text" << false;
    }

    void dropOntoPathField()
    {
        QFETCH(QString, kind);
        QFETCH(bool, taken);
        // A real folder behind a linked one: an executable shows its canonical path.
        QDir().mkpath(dir.filePath("real"));
        const QString linked = dir.filePath("linked");
        // The folder is shared by the rows, so from the second row on the link exists and this
        // call fails. The result is therefore not checked.
        QFile::link(dir.filePath("real"), linked);
        const QString program = dir.filePath("real/tool");
        TestFiles::writeFile(program, "#!/bin/sh\n");
        // The execute permission is what sets the program apart from the document, which is shown
        // by the path it was dropped with.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString document = dir.filePath("notes.txt");
        TestFiles::writeFile(document, "notes");

        auto* data = new QMimeData;
        QString expected;
        if (kind == "exe") {
            data->setUrls({QUrl::fromLocalFile(linked + "/tool")});
            expected = program;
        } else if (kind == "doc") {
            data->setUrls({QUrl::fromLocalFile(document)});
            expected = document;
        } else if (kind == "linktext") {
            // The file URL arrives as plain text without a URL list, and still has to be
            // recognised.
            data->setText(QUrl::fromLocalFile(document).toString());
            expected = document;
        } else if (kind == "missing") {
            data->setText("file:///" + dir.path().mid(1) + "/missing.txt");
        } else {
            data->setText("just words");
        }
        TBDropTextEdit edit;
        // A refused drop must leave this text alone, while an accepted one replaces it and does
        // not add to it.
        edit.setPlainText("before");
        QCOMPARE(drop(&edit, data), taken);
        QCOMPARE(edit.toPlainText(), taken ? expected : QStringLiteral("before"));
        delete data;
    }

    void modifierPicker()
    {
        TBComboBoxWidget picker;
        QCOMPARE(picker.modifierNames(), (QStringList{"Win", "Shift", "Ctrl", "Alt"}));
        QSignalSpy updated(&picker, &TBComboBoxWidget::sigUpdateModifierSetting);
        picker.setModifierSetting({{"Shift", true}, {"Alt", true}});
        QVERIFY(!updated.isEmpty());
        using Flags = QMap<QString, bool>;
        // The last report counts, since setting several boxes may emit more than once on the way
        // to the final map.
        const auto last = updated.last().first().value<Flags>();
        const QMap<QString, bool> expected{{"Shift", true}, {"Alt", true}};
        QCOMPARE(last, expected);
        QCOMPARE(picker.modifierSetting(), expected);
        // Unticking a row reports the whole map again.
        picker.setModifierSetting({{"Shift", true}});
        // An unticked row stays in the map as false, while Win and Ctrl, which were never set, are
        // absent. Readers have to treat both as off.
        const QMap<QString, bool> shiftOnly{{"Shift", true}, {"Alt", false}};
        const auto afterUntick = updated.last().first().value<Flags>();
        QCOMPARE(afterUntick, shiftOnly);
    }

    void rowCheckBoxToggledByRelease()
    {
        MyCheckBox box("Ctrl");
        QSignalSpy clicked(&box, &QCheckBox::clicked);
        // There is no press before it. A plain QCheckBox would ignore this release, but here the
        // release alone toggles the box and emits clicked with the new state.
        QTest::mouseRelease(&box, Qt::LeftButton);
        QVERIFY(box.isChecked());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toBool(), true);
        QTest::mouseRelease(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
    }

    void spinBoxGuardKeepsNoSelection()
    {
        TBSpinBox box;
        // The range comes first: a spin box starts with a maximum of 99, which would cut 1234
        // down.
        box.setRange(0, 5000);
        box.setValue(1234);
        QCOMPARE(box.contextMenuPolicy(), Qt::NoContextMenu);
        auto* line = box.findChild<QLineEdit*>();
        QVERIFY(line);
        line->selectAll();
        // Shows that selecting works without the guard, so the empty selection further down is the
        // guard's doing.
        QVERIFY(line->hasSelectedText());
        box.setSelectionGuard(true);
        line->selectAll();
        QVERIFY(!line->hasSelectedText());
        box.setSelectionGuard(false);
        line->selectAll();
        QVERIFY(line->hasSelectedText());
    }
};

// This file has a main() of its own, so it is built as a separate program from the inspector test.
QTEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
