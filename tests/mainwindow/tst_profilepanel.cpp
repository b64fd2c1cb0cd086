// The profile panel of the main window's left column, offscreen: the buttons
// in the user's order, the model's picture, switching by keys, the default,
// next and previous, removing, adding and moving buttons, the model selector.
#include "canvas/tbradiobutton.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "inspector/tbbaseselectbutton.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "scenekit.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using namespace SceneKit;

namespace {

// Walks the panel's records for the order and finds each button by its text, because findChildren
// knows nothing of the display order. Scenes therefore need distinct names: two alike would each
// match both buttons and give four entries. A record without a button is left out.
QList<TBRadioButton*> buttons(TBDeviceProfileManageWidget& panel)
{
    QList<TBRadioButton*> shown;
    for (const ProfileInformation& information : panel.profileInformationList()) {
        for (TBRadioButton* button : panel.findChildren<TBRadioButton*>()) {
            if (button->text() == information.name)
                shown << button;
        }
    }
    return shown;
}

// The button texts in display order, the checked one with a star: two scenes with the second
// selected give "A", "B*". One comparison so covers order, names and selection.
QStringList texts(TBDeviceProfileManageWidget& panel)
{
    QStringList names;
    for (TBRadioButton* button : buttons(panel))
        names << button->text() + (button->isChecked() ? "*" : "");
    return names;
}

// The scroll area is told by its type, the other children by their object names. The widget must
// not be null, so the layout may hold widgets only, no spacers.
QString role(QWidget* widget)
{
    if (qobject_cast<QScrollArea*>(widget))
        return "scenes";
    return widget->objectName();
}

// A missing label and a label without a pixmap both give a null image, so isNull() on the result
// means that no picture is shown.
QImage pictureOf(TBDeviceProfileManageWidget& panel)
{
    QLabel* label = panel.findChild<QLabel*>("deviceImageLabel");
    return label ? label->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

// The scene record a signal carried as its first argument. i must be below the spy's count, so the
// tests compare the count first.
ProfileInformation announced(const QSignalSpy& spy, int i = 0)
{
    return spy.at(i).first().value<ProfileInformation>();
}

} // namespace

class TestProfilePanel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test, so each spy and its variants can already handle the record type
    // when it is made.
    void initTestCase()
    {
        qRegisterMetaType<ProfileInformation>();
    }

    // Runs after each data row, also after a failed one, so an edition set by orderAndPicture does
    // not leak into the tests that follow.
    void cleanup() { qunsetenv("TB_EDITION"); }

    void orderAndPicture_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("common look") << "Velmora" << QStringList{"scenes", "profileEditToolWidget", "deviceManageWidget"};
        QTest::newRow("TROMVAL_DECK") << "TROMVAL_DECK"
                                      << QStringList{"deviceManageWidget", "profileEditToolWidget", "scenes"};
        QTest::newRow("Glimmerwave") << "Glimmerwave"
                                     << QStringList{"deviceManageWidget", "scenes", "profileEditToolWidget"};
    }

    void orderAndPicture()
    {
        QFETCH(QString, edition);
        QFETCH(QStringList, children);
        // The edition has to be in the environment before the panel is built, since the panel's
        // layout is compared with what this row expects of it.
        qputenv("TB_EDITION", edition.toUtf8());
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), {"A", "B"});
        // The saved order names B and a scene that does not exist, and leaves A out. The panel is
        // expected to drop the unknown name, append A and write the repaired order back, giving B,
        // A in both places.
        saveOrder(model(), {made.at(1).profileName, "X.sdProfile"});
        // The remembered scene is the one the new panel checks, although it comes second in the
        // order.
        remember(made.at(0));

        TBDeviceProfileManageWidget panel;
        QCOMPARE(texts(panel), (QStringList{"B", "A*"}));
        QCOMPARE(savedOrder(model()), (QStringList{made.at(1).profileName, made.at(0).profileName}));
        QCOMPARE(TBProfileManager::instance()->profileCount, 2);
        QCOMPARE(panel.width(), 200);
        QStringList order;
        for (int i = 0; i < panel.layout()->count(); ++i)
            order << role(panel.layout()->itemAt(i)->widget());
        QCOMPARE(order, children);
        QCOMPARE(pictureOf(panel), QPixmap(":/images/EquipmentModel/428.png").toImage());
        // isHidden() rather than isVisible(): the panel itself is never shown, so isVisible()
        // would be false for its children whatever their own state.
        QVERIFY(panel.findChild<QPushButton*>("saveSettings")->isHidden());

        panel.showDevicePicture("TessaBoard[429]");
        QVERIFY(!panel.findChild<QPushButton*>("saveSettings")->isHidden());
        QVERIFY(!pictureOf(panel).isNull());
        // A model without a picture must clear the label; the picture set just before may not
        // stay, and the save button goes away again.
        panel.showDevicePicture("TessaBoard[423]");
        QVERIFY(pictureOf(panel).isNull());
        QVERIFY(panel.findChild<QPushButton*>("saveSettings")->isHidden());
    }

    // Every model of the picture table has its picture, and no other model one.
    void pictureColumn()
    {
        // Picture name to the model ids that use it. Some ids differ only by a trailing space,
        // such as "QVox-W8" and "QVox-W8 "; they are separate keys and both must stay.
        const QMap<QString, QStringList> table{
            {"428", {"TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "TessaBoard[428V4]",
                     "428V49", "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89",
                     "QTV428-ARA", "QTV428_O", "TessaBoard[429]"}},
            {"428S", {"TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2",
                      "JU-996", "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798",
                      "ZUL798E", "ZUL798R", "PK779", "GH57", "ZOKA_R79", "Talsen_R79"}},
            {"428W8", {"QVox-W8", "W8-R", "J224", "TB74W8V25", "QVox-W8 ", "LP554", "UVRADIALV25", "G8953A",
                       "QVox-W8E ", "W8E", "PK73W8", "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "ZUL58",
                       "ZUL58E", "ZUL58R", "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "FY37", "RapidTapsProKB"}},
            {"RJ10", {"RJ10"}},
            {"428W6", {"QVox-W6", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "W6V25", "PK75W6V25", "TB76W6V25",
                       "QVox-W6E", "EH_T755"}},
            {"428W3", {"QVox-W3"}},
            {"421", {"TessaBoard[421]", "tessaboard421", "QTV421_QF"}},
            {"VUNE", {"VUNE"}},
            {"5751D", {"TessaBoard[5751D]", "PK74P1", "U753"}},
            {"847D", {"TessaBoard[847D]"}},
            {"QVoxW7", {"QVox-W7", "TB73W7V25", "OT7", "QVox-W7E"}},
        };
        // The table turned round, one entry per model id, so that it can be compared with the
        // catalogue's column.
        QMap<QString, QString> expected;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QVERIFY2(!QImage(":/images/EquipmentModel/" + it.key() + ".png").isNull(), qPrintable(it.key()));
            for (const QString& id : it.value())
                expected.insert(id, ":/images/EquipmentModel/" + it.key() + ".png");
        }
        // An id listed under two pictures would silently overwrite its first entry and make the
        // map smaller; the count catches that. It has to change along with the table.
        QCOMPARE(expected.size(), 83);
        QMap<QString, QString> column;
        for (const TBModelInfo& row : TBModelCatalogue::models()) {
            if (!row.devicePicture.isEmpty())
                column.insert(row.modelId, row.devicePicture);
        }
        // Comparing the whole maps finds a missing picture, a wrong one and one given to a model
        // outside the table alike.
        QCOMPARE(column, expected);
    }

    // Three scenes of the model shown, the one at `checked` selected.
    void switching_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("checked");
        QTest::addColumn<QString>("request");  // next, previous, switch, page, default
        QTest::addColumn<QString>("argument"); // "#i": the folder name of scene i
        QTest::addColumn<QString>("signal");   // select, page, none
        QTest::addColumn<int>("target");
        // Both directions wrap: from index 2 of three, next is 0, and from 0, previous is 2.
        QTest::newRow("next from the last") << 3 << 2 << "next" << "" << "select" << 0;
        QTest::newRow("previous from the first") << 3 << 0 << "previous" << "" << "select" << 2;
        // With a single scene the wrap leads back to the checked one, so nothing is announced.
        QTest::newRow("next, one scene") << 1 << 0 << "next" << "" << "none" << -1;
        QTest::newRow("previous, one scene") << 1 << 0 << "previous" << "" << "none" << -1;
        QTest::newRow("empty name: next") << 3 << 2 << "switch" << "" << "select" << 0;
        // This name is a command, not a scene: from 2 it leads to 1. Other names that match no
        // scene, like the empty one, fall back to the next scene.
        QTest::newRow("PreviousScene") << 3 << 2 << "switch" << "PreviousScene" << "select" << 1;
        QTest::newRow("no such scene: next") << 3 << 1 << "switch" << "NextScene" << "select" << 2;
        QTest::newRow("by name") << 3 << 2 << "switch" << "#0" << "select" << 0;
        // Asking for the scene already checked announces nothing, and a page number in the request
        // does not change that.
        QTest::newRow("the checked one") << 3 << 2 << "switch" << "#2" << "none" << -1;
        QTest::newRow("the checked one, with a page") << 3 << 2 << "page" << "#2" << "none" << -1;
        // A switch with a page goes out through the other signal alone; sigSelectProfile has to
        // stay silent, or a receiver of both would switch twice.
        QTest::newRow("with a page") << 3 << 2 << "page" << "#1" << "page" << 1;
        // Scenes 1 and 2 both carry the default mark, so the answer is 1, the earlier one shown.
        QTest::newRow("default") << 3 << 0 << "default" << "" << "select" << 1;
        QTest::newRow("default, checked") << 3 << 1 << "default" << "" << "none" << -1;
    }

    void switching()
    {
        QFETCH(int, count);
        QFETCH(int, checked);
        QFETCH(QString, request);
        QFETCH(QString, argument);
        QFETCH(QString, signal);
        QFETCH(int, target);
        freshStart();
        QList<ProfileInformation> made = scenes(model(), QStringList{"A", "B", "C"}.mid(0, count));
        // Only the rows with three scenes get default marks; indexes 1 and 2 would not exist with
        // one scene.
        if (count == 3) {
            // Two default scenes: the first in display order counts.
            for (int i : {1, 2}) {
                // The mark is set in the single field and in the first entry of the list, so the
                // two agree when the record is handed over.
                made[i].appIdentifier = "*";
                made[i].appIdentifiers[0] = "*";
                TBProfileManager::instance()->setProfileAppIdentifier(made[i]);
            }
        }
        // Before the panel is built, which picks its checked button from the remembered scene.
        remember(made.at(checked));
        TBDeviceProfileManageWidget panel;
        QSignalSpy selected(&panel, &TBDeviceProfileManageWidget::sigSelectProfile);
        QSignalSpy paged(&panel, &TBDeviceProfileManageWidget::sigSelectProfileAndUpdatePage);
        // Folder names are not known to the table, so it refers to them by index: "#1" becomes the
        // folder name of the second scene made. Any other argument is passed on as it stands.
        const QString name = argument.startsWith('#') ? made.at(argument.mid(1).toInt()).profileName : argument;
        if (request == "next")
            panel.onSwitchToNextProfile(model());
        else if (request == "previous")
            panel.onSwitchToPreviousProfile(model());
        else if (request == "switch")
            panel.onSwitchProfile(model(), name);
        else if (request == "page")
            panel.onSwitchProfile(model(), name, 4);
        else
            panel.onSwitchToDefaultProfile(model());

        QCOMPARE(selected.count(), signal == "select" ? 1 : 0);
        QCOMPARE(paged.count(), signal == "page" ? 1 : 0);
        QStringList shown = texts(panel);
        if (signal == "select")
            QCOMPARE(announced(selected).profileName, made.at(target).profileName);
        if (signal == "page") {
            QCOMPARE(announced(paged).profileName, made.at(target).profileName);
            // The page number must arrive unchanged as the signal's second argument.
            QCOMPARE(paged.first().at(1).toInt(), 4);
        }
        QStringList expected = QStringList{"A", "B", "C"}.mid(0, count);
        // Without a signal the star stays on the scene checked at the start; otherwise it must
        // have moved to the target.
        expected[target < 0 ? checked : target] += "*";
        QCOMPARE(shown, expected);
    }

    // A click on another scene's button announces it once; on the selected one nothing.
    void clickSelects()
    {
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), {"A", "B"});
        remember(made.at(0));
        TBDeviceProfileManageWidget panel;
        // Shown so that the buttons are laid out and have a real place for the mouse clicks to
        // hit.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy selected(&panel, &TBDeviceProfileManageWidget::sigSelectProfile);
        QTest::mouseClick(buttons(panel).at(0), Qt::LeftButton);
        QCOMPARE(selected.count(), 0);
        QTest::mouseClick(buttons(panel).at(1), Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(announced(selected).profileName, made.at(1).profileName);
        QCOMPARE(texts(panel), (QStringList{"A", "B*"}));
        QTest::mouseClick(buttons(panel).at(1), Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        // Called directly, with no mouse click to check the button beforehand, the slot still
        // announces the scene.
        panel.onClickProfileItem(buttons(panel).at(0));
        QCOMPARE(selected.count(), 2);
        QCOMPARE(announced(selected, 1).profileName, made.at(0).profileName);
    }

    // A folder name shared by the start of two scenes selects the first of
    // them in display order, not in the store's.
    void sharedPrefixTakesTheFirstShown()
    {
        freshStart();
        QList<ProfileInformation> made;
        int first = -1;
        int second = -1;
        // Makes scenes until two folder names start with the same character, which must happen
        // once there are more scenes than possible first characters. Stopping at the first pair
        // means that exactly two scenes match the prefix used below.
        while (second < 0) {
            made << scene(model(), QString::number(made.size()));
            for (int i = 0; i + 1 < made.size() && second < 0; ++i) {
                if (made.at(i).profileName.at(0) == made.last().profileName.at(0)) {
                    first = i;
                    second = made.size() - 1;
                }
            }
        }
        QStringList order = folderNamesOf(made);
        // Puts the later-made scene of the pair at the front. Display order now favours `second`
        // and order of creation `first`, so the result tells which of the two the search follows.
        order.move(second, 0);
        saveOrder(model(), order);
        TBDeviceProfileManageWidget panel;
        QSignalSpy selected(&panel, &TBDeviceProfileManageWidget::sigSelectProfile);
        panel.onSwitchProfile(model(), made.at(first).profileName.left(1));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(announced(selected).profileName, made.at(second).profileName);
    }

    void anotherModel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("target");
        // The name matches the model's only scene, and still nothing is announced: for a model not
        // shown, a switch needs at least two scenes.
        QTest::newRow("one scene: nothing") << 1 << "switch" << -1;
        QTest::newRow("two scenes: the match") << 2 << "switch" << 1;
        // Scene 1 is the remembered one in the three-scene rows, so next gives 2 and previous 0.
        QTest::newRow("next walks the store's order") << 3 << "next" << 2;
        QTest::newRow("previous walks the store's order") << 3 << "previous" << 0;
        // Scenes 1 and 2 are both marked as default. Scene 1 is already the remembered one, so the
        // search goes on to 2.
        QTest::newRow("default passes over the remembered one") << 3 << "default" << 2;
    }

    void anotherModel()
    {
        QFETCH(int, count);
        QFETCH(QString, request);
        QFETCH(int, target);
        freshStart();
        scenes(model(), {"A", "B"});
        QList<ProfileInformation> theirs = scenes(otherModel(), QStringList{"X", "Y", "Z"}.mid(0, count));
        if (count == 3) {
            for (int i : {1, 2}) {
                theirs[i].appIdentifier = "*";
                TBProfileManager::instance()->setProfileAppIdentifier(theirs[i]);
            }
        }
        // The panel has no checked button for this model, so the remembered scene stands in as the
        // starting point. It must not be the last one in the two-scene row, whose request asks for
        // that.
        remember(theirs.at(count == 3 ? 1 : 0));
        TBDeviceProfileManageWidget panel;
        const QStringList before = texts(panel);
        QSignalSpy selected(&panel, &TBDeviceProfileManageWidget::sigSelectProfile);
        if (request == "switch")
            panel.onSwitchProfile(otherModel(), theirs.last().profileName);
        else if (request == "next")
            panel.onSwitchToNextProfile(otherModel());
        else if (request == "previous")
            panel.onSwitchToPreviousProfile(otherModel());
        else
            panel.onSwitchToDefaultProfile(otherModel());
        QCOMPARE(selected.count(), target < 0 ? 0 : 1);
        if (target >= 0)
            QCOMPARE(announced(selected).profileName, theirs.at(target).profileName);
        // The buttons belong to the model shown, so a switch of another model may change neither
        // their order nor the checked one.
        QCOMPARE(texts(panel), before);
    }

    // A receiver that asks for another switch while the first is announced:
    // the call returns at once and the second switch follows.
    void nestedSwitchFollows()
    {
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), {"A", "B", "C"});
        remember(made.at(0));
        TBDeviceProfileManageWidget panel;
        QStringList order;
        bool nested = false;
        // The receiver runs inside the signal's emission. It asks for C while B is still being
        // announced and notes when that call comes back; a switch carried out on the spot would
        // give B, C, returned.
        connect(&panel, &TBDeviceProfileManageWidget::sigSelectProfile, this,
                [&](ProfileInformation information) {
                    order << information.name;
                    if (information.name == "B") {
                        panel.onSwitchProfile(model(), made.at(2).profileName);
                        nested = true;
                        order << "returned";
                    }
                });
        panel.onSwitchProfile(model(), made.at(1).profileName);
        QVERIFY(nested);
        QCOMPARE(order, (QStringList{"B", "returned"}));
        // C is announced only once the event loop runs, which this wait provides. A caller that
        // never returns to the loop would not see the second switch.
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"B", "returned", "C"}), 10000);
        QCOMPARE(texts(panel), (QStringList{"A", "B", "C*"}));
    }

    void deleteButton_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("selected"); // the scene announced, -1 none
        // Removing the checked scene selects the first one left. Indexes refer to the scenes as
        // made: deleting 2 announces 0, while deleting 0 announces 1, since B has then become the
        // first.
        QTest::newRow("the checked: the first") << 3 << 2 << 2 << false << 0;
        QTest::newRow("the checked first: the new first") << 3 << 0 << 0 << false << 1;
        QTest::newRow("an unchecked: nothing") << 3 << 2 << 1 << false << -1;
        // With no scene left to select, the panel asks for a new one instead and sends no
        // selection.
        QTest::newRow("the only: a new one") << 1 << 0 << 0 << true << -1;
    }

    void deleteButton()
    {
        QFETCH(int, count);
        QFETCH(int, checked);
        QFETCH(int, deleted);
        QFETCH(bool, create);
        QFETCH(int, selected);
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), QStringList{"A", "B", "C"}.mid(0, count));
        remember(made.at(checked));
        TBDeviceProfileManageWidget panel;
        QSignalSpy selects(&panel, &TBDeviceProfileManageWidget::sigSelectProfile);
        QSignalSpy creates(&panel, &TBDeviceProfileManageWidget::sigCreateProfile);
        panel.onDeleteProfile(made.at(deleted));
        QCOMPARE(creates.count(), create ? 1 : 0);
        QCOMPARE(selects.count(), selected < 0 ? 0 : 1);
        if (selected >= 0) {
            QCOMPARE(announced(selects).profileName, made.at(selected).profileName);
            // The replacement is the first of the remaining scenes, so the star has to be on the
            // first button.
            QCOMPARE(texts(panel).first(), made.at(selected).name + "*");
        }
        // The saved order must lose just the deleted name and keep the others in sequence,
        // whichever scene was checked.
        QStringList left = folderNamesOf(made);
        left.removeAt(deleted);
        QCOMPARE(savedOrder(model()), left);
        QCOMPARE(panel.profileInformationList().size(), count - 1);
    }

    // A record of a model the panel does not show: no button; that model's
    // saved order takes the name.
    void addOfAnotherModel()
    {
        freshStart();
        scenes(model(), {"A"});
        const ProfileInformation theirs = scene(otherModel(), "X");
        // Emptied so that the name found there afterwards can only have come from onAddProfile.
        saveOrder(otherModel(), {});
        TBDeviceProfileManageWidget panel;
        panel.onAddProfile(theirs);
        QCOMPARE(texts(panel), QStringList{"A"});
        QCOMPARE(savedOrder(otherModel()), QStringList{theirs.profileName});

        const ProfileInformation ours = scene(model(), "B");
        panel.onAddProfile(ours);
        // A scene of the model shown goes to the end and becomes the checked one.
        QCOMPARE(texts(panel), (QStringList{"A", "B*"}));
        // Three scenes exist by now, but the count covers only the two of the model shown.
        QCOMPARE(TBProfileManager::instance()->profileCount, 2);
    }

    // The model that lists no profiles: no buttons, not even the previous
    // model's; its remove button removes the empty record.
    void modelWithoutButtons()
    {
        const QString none = "TessaBoard[423]";
        // The test depends on this catalogue flag; if the model lost it, the checks below would
        // fail for a reason that has nothing to do with the panel.
        QVERIFY(TBModelCatalogue::row(none).noProfileButtons);
        freshStart();
        scenes(model(), {"A", "B"});
        const ProfileInformation theirs = scene(none, "N");
        TBDeviceProfileManageWidget panel;
        QCOMPARE(texts(panel).size(), 2);
        // The current device is changed first, so that it agrees with the model whose scenes are
        // then loaded.
        Utilities::setCurrentDevice(none);
        panel.loadDeviceProfiles(none);
        QVERIFY(panel.profileInformationList().isEmpty());
        QVERIFY(panel.findChildren<TBRadioButton*>().isEmpty());
        // Loading still brings the model's saved order up to date, although the panel keeps no
        // records and shows no buttons for it.
        QCOMPARE(savedOrder(none), QStringList{theirs.profileName});
        panel.onAddProfile(theirs);
        QVERIFY(panel.findChildren<TBRadioButton*>().isEmpty());
        QSignalSpy removes(&panel, &TBDeviceProfileManageWidget::sigRemoveProfile);
        // No button is checked here, so receivers of sigRemoveProfile have to cope with a record
        // whose folder name is empty.
        panel.onClickRemoveProfile();
        QCOMPARE(removes.count(), 1);
        QVERIFY(removes.first().first().value<ProfileInformation>().profileName.isEmpty());
    }

    void move_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("order");
        // The target may equal the count, as the scene list reports it for a drop below its last
        // row. The expected order holds original indexes: 1, 2, 0 stands for B, C, A.
        QTest::newRow("first to the end") << 0 << 3 << QList<int>{1, 2, 0};
        QTest::newRow("last to the front") << 2 << 0 << QList<int>{2, 0, 1};
        // Equal indexes change nothing; the scene list can report such a pair, 1 and 1, for a drop
        // that leaves a row in place.
        QTest::newRow("equal") << 1 << 1 << QList<int>{0, 1, 2};
        QTest::newRow("negative") << -1 << 0 << QList<int>{0, 1, 2};
        // With three scenes 3 is the largest target accepted. 4 is ignored as a whole and not cut
        // down to the end, just like a negative source.
        QTest::newRow("beyond the end") << 0 << 4 << QList<int>{0, 1, 2};
    }

    void move()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, order);
        freshStart();
        const QList<ProfileInformation> made = scenes(model(), {"A", "B", "C"});
        TBDeviceProfileManageWidget panel;
        panel.onProfileItemPositionChanged(from, to);
        QStringList names;
        QStringList folders;
        for (int i : order) {
            names << made.at(i).name;
            folders << made.at(i).profileName;
        }
        // The order is kept in three places, the panel's records, the manager's list and the saved
        // order, and a move has to change all of them together.
        QCOMPARE(namesOf(panel.profileInformationList()), names);
        QCOMPARE(folderNamesOf(TBProfileManager::instance()->getProfileInformationList(model())), folders);
        QCOMPARE(savedOrder(model()), folders);
    }

    void deviceSelector()
    {
        freshStart();
        const QString edition = TBCoreConfiguration::getSoftwareUUID();
        const QStringList offered = TBCoreConfiguration::getCacheDeviceList();
        // Two devices are needed, the one shown and another to switch to.
        QVERIFY(offered.size() >= 2);
        const QString shown = TBCoreConfiguration::getDeviceNameByDeviceUUID(model());
        QString fresh;
        for (const QString& name : offered) {
            if (name != shown) {
                fresh = name;
                break;
            }
        }
        // The selector offers a name the cache does not list yet.
        Utilities::updateCacheTable(edition, "Device", [&fresh](QStringList rows) {
            // The callback receives the table's rows and returns the rows to keep, here all but
            // the chosen name.
            rows.removeAll(fresh);
            return rows;
        });
        QVERIFY(!TBCoreConfiguration::getCacheDeviceList().contains(fresh));

        TBDeviceProfileManageWidget panel;
        QSignalSpy changes(&panel, &TBDeviceProfileManageWidget::sigUsbDeviceChanged);
        QSignalSpy languages(&panel, &TBDeviceProfileManageWidget::sigUpdateLanguageCombox);
        // The list's size is one past its last device. That index must not count as a device
        // change; it sends the language signal instead.
        panel.onDeviceChanged(TBCoreConfiguration::getCacheDeviceList().size());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(languages.count(), 1);

        // Selecting the device already shown is no change and stays silent.
        panel.selectDevice(shown);
        QCOMPARE(changes.count(), 0);
        panel.selectDevice(fresh);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), fresh);
        // Choosing a name the cache lacked also adds it there, and the selector's text follows.
        QVERIFY(TBCoreConfiguration::getCacheDeviceList().contains(fresh));
        QCOMPARE(panel.findChild<TBBaseSelectButton*>()->currentText(), fresh);
        // Still the one signal from the index past the end: choosing a device by name sends none.
        QCOMPARE(languages.count(), 1);
    }
};

QTEST_MAIN(TestProfilePanel)
#include "tst_profilepanel.moc"
