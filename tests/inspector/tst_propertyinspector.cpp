// The property inspector with real key cells on a stored profile: which face
// and which page an action gets, the defaults written back, the loop select,
// the editor button and the multi-action delay item. The built-in plugins are
// manifests in a program folder of the test's own.
#include "core/tbcoreconfiguration.h"
#include "editors/fontstylewidget.h"
#include "hook.h"
#include "inspector/customselectbutton.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QMovie>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

// Used three times over: as the shared device's model, as the DeviceUUID that bind() stores in the
// manifest, and for the profiles created in the folder test. They have to agree for the stored
// profile to belong to the device.
const QString Model = QStringLiteral("TessaBoard[428V4]");
const QString Prefix = QStringLiteral("com.velmora.tessaboard.");

using InspectorPageKit::translated;

// Builds an action as a profile stores it. Without states it gets one empty state, so State 0
// points at an existing entry. The ActionID is the same for each action built here, also for two
// items of one multi-action.
QJsonObject action(const QString& uuid, const QJsonObject& settings = {}, const QJsonArray& states = {QJsonObject()})
{
    return {{"UUID", uuid}, {"ActionID", "a1b2c3d4-0000-4000-8000-000000000001"}, {"Name", "Stored name"},
            {"Settings", settings}, {"State", 0}, {"States", states}};
}

} // namespace

// Tests share the device, one profile path and the inspector and cell pair, which bind() replaces
// on each call. The usual path is show(): write the manifest, build the pair, hand the cell to the
// inspector, then look at the child widgets by object name or read the manifest back from disk.
// The members are destroyed in reverse order, so the cell goes before the device it points to and
// the temporary folder goes last.
class TestPropertyInspector : public QObject
{
    Q_OBJECT

    QTemporaryDir programDir;
    TBDevice device{nullptr};
    QString profileName;
    QString profilePath;
    std::unique_ptr<TBPropertyInspectorWidget> inspector;
    std::unique_ptr<TBActionCanvasLabel> cell;

    // Finds a child of the current inspector by object name and type. The result is null when
    // either does not match, and a pointer kept from here dies with the inspector at the next
    // show() or bind().
    template <typename T = QWidget>
    T* part(const char* name) const
    {
        return inspector->findChild<T*>(QString::fromLatin1(name));
    }
    // isVisibleTo() asks whether the widget would be visible if the inspector itself were shown,
    // so most tests never open a window. A hidden parent inside the inspector counts as hidden,
    // and so does a name that finds nothing.
    bool visible(const char* name) const
    {
        QWidget* widget = part(name);
        return widget && widget->isVisibleTo(inspector.get());
    }
    // Reads the file anew on each call, so a test sees what was really saved and not what the cell
    // holds in memory. A missing level gives an empty object, whose toInt() is 0.
    QJsonObject storedSettings() const
    {
        return TestFiles::readJson(profilePath + "/manifest.json")
            .value("Actions").toObject().value("0,0").toObject().value("Settings").toObject();
    }

    // A fresh inspector and a fresh cell at key 0,0 of the stored profile with this action.
    void show(const QJsonObject& stored, TBDevice* on = nullptr)
    {
        // A null device means the shared one. Tests that have to change something between binding
        // and showing call bind() themselves.
        bind(stored, on);
        inspector->showActionPropertyInspectorWidget(cell.get());
    }

    // Prepares everything show() needs but leaves the new inspector on its start face. Each call
    // drops the previous inspector, cell and profile manager, so pointers to them must not be used
    // afterwards.
    void bind(const QJsonObject& stored, TBDevice* on = nullptr)
    {
        TestFiles::writeJson(profilePath + "/manifest.json",
                             {{"Actions", QJsonObject{{"0,0", stored}}}, {"DeviceUUID", Model}, {"Name", "Keys"},
                              {"Version", "1.0"}});
        // Released once the new manifest is on disk, so no manager from an earlier test carries
        // its state into this one.
        TBProfileManager::release();
        // The inspector is replaced before the cell: the old inspector is destroyed while the cell
        // it may still refer to is alive.
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        cell = std::make_unique<TBActionCanvasLabel>(on ? on : &device);
        // Location 1 is the key stored as "0,0", the entry written above and read back by
        // storedSettings().
        cell->setActionLocation(1);
        cell->setProfileKey(profileName);
        cell->setProfilePath(profilePath);
        cell->resetAction();
        // The cell gets the same object that went into the manifest, so both start equal and a
        // later difference on disk comes from what the test did.
        cell->setActionData(ActionData::fromJson(stored));
    }

    // Clicks the button and picks item index of the menu it opens.
    static void pick(CustomSelectButton* button, int index)
    {
        bool picked = false;
        // Queued before the click, because the click does not return while the menu is open: the
        // timer fires inside the menu's own event loop. Started after the click it would come too
        // late.
        QTimer::singleShot(0, button, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && index < menu->actions().size()) {
                menu->actions().at(index)->trigger();
                picked = true;
            }
            // Also closed when the index is out of range. An open menu would keep mouseClick()
            // from returning, and the test would hang instead of failing.
            if (menu)
                menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // QVERIFY returns from this helper only. The failure is recorded, but the calling test
        // goes on with its next line.
        QVERIFY(picked);
    }

    // A built-in plugin folder of the test's program folder declaring these actions.
    void builtIn(const QString& folder, const QStringList& actions, const QJsonObject& extra = {})
    {
        // Each action gets its UUID as its name and one empty state. Callers that need more pass
        // their own "Actions" array in extra.
        QJsonArray entries;
        for (const QString& a : actions)
            entries.append(QJsonObject{{"UUID", a}, {"Name", a}, {"States", QJsonArray{QJsonObject()}}});
        QJsonObject manifest{{"Name", folder}, {"Actions", entries}, {"PrivateAPI", true}};
        // insert() replaces a key that exists already, so extra wins over the defaults. For the
        // page plugin the generated list with page.next alone gives way to the whole array holding
        // page.next and page.previous.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            manifest.insert(it.key(), it.value());
        TestFiles::writeJson(programDir.filePath("plugins/" + folder + "/manifest.json"), manifest);
    }

private slots:
    // Order matters here: the built folder is taken from TB_PROGRAM_DIR first, the manifests and
    // the store cache are written next, and the variable is pointed at the test's folder before
    // the plugin manager is first asked for.
    void initTestCase()
    {
        // The program folder as built, with the built-in manifests of the actions below.
        const QDir built(QString::fromLocal8Bit(qgetenv("TB_PROGRAM_DIR")));
        // Everything but "plugins" is linked. That folder has to be a real one of the test's own,
        // since manifests written through a link would land in the built program folder.
        for (const QFileInfo& entry : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry.fileName() != "plugins")
                QVERIFY(QFile::link(entry.absoluteFilePath(), programDir.filePath(entry.fileName())));
        }
        builtIn("com.velmora.tessaboard.profile.backtoparent.sdPlugin", {Prefix + "profile.backtoparent"});
        builtIn("com.velmora.tessaboard.profile.openchild.sdPlugin", {Prefix + "profile.openchild"});
        // UserTitleEnabled is false for page.previous and left out for page.next; titleRow()
        // relies on this difference.
        builtIn("com.velmora.tessaboard.page.sdPlugin", {Prefix + "page.next"},
                {{"Actions", QJsonArray{QJsonObject{{"UUID", Prefix + "page.next"}, {"Name", "Next"}},
                                        QJsonObject{{"UUID", Prefix + "page.previous"}, {"Name", "Previous"},
                                                    {"UserTitleEnabled", false}}}}});
        builtIn("com.velmora.tessaboard.multiactions.sdPlugin",
                {Prefix + "multiactions.routine", Prefix + "multiactions.random", Prefix + "multiactions.LunBo",
                 Prefix + "multiactions.toggle", Prefix + "multiactions.ActionWheel",
                 Prefix + "multiactions.ActionTrigger", Prefix + "multiactions.delay"});
        builtIn("com.velmora.tessaboard.system.KnobOperatingGroup.sdPlugin", {Prefix + "system.KnobOperatingGroup"});
        // A plugin action without an inspector page, and one the store offers on another model only.
        builtIn("com.velmora.tessaboard.quicktool.calculator.sdPlugin", {Prefix + "quicktool.calculator"});
        builtIn("com.velmora.tessaboard.network.sdPlugin", {Prefix + "network.udp"});
        // The list names one model, and neither the shared device nor the one in
        // unavailableActionShowsTheHeaderOnly() is it. That makes network.udp unavailable there.
        TestFiles::writeJson(Utilities::getStoreCachePath() + "/StoreCache.json",
                             {{"plugins", QJsonArray{QJsonObject{{"fileName", "com.velmora.tessaboard.network.sdPlugin"},
                                                                 {"device", QJsonArray{"QVox-W8"}}}}}});
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(programDir.path()));
        // This first call hands over the language utilities; the later ones take no arguments and
        // get the instance made here.
        QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
        TBPluginManager::instance()->privatePluginManifests();

        device.setCurrentDeviceUUID(Model);
        profileName = QStringLiteral("INSPE001-0000-0000-0000-000000000000.sdProfile");
        profilePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + profileName);
    }

    void cleanupTestCase()
    {
        // The widgets go first, while the singletons they may use still exist.
        inspector.reset();
        cell.reset();
        Hook::release();
        TBPluginManager::release();
        TBProfileManager::release();
    }

    // ---- Faces --------------------------------------------------------------------------

    void withoutHookEveryFaceWorks()
    {
        // A precondition rather than a result: the faces below have to switch while there is no
        // hook to turn off.
        QVERIFY(!Hook::instance());
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        QVERIFY(visible("selectActionTipsLabel"));
        for (const char* other : {"addActionTipsLabel", "greyActionTipsLabel", "boardAnimationLabel", "mainWidget"})
            QVERIFY2(!visible(other), other);
        inspector->showAddActionTipsWidget();
        QVERIFY(visible("addActionTipsLabel"));
        QCOMPARE(part<QLabel>("addActionTipsLabel")->text(),
                 translated("AddActionTips", "从右侧拖一个操作，将其放入上方的空按键上。"));
        QVERIFY(!visible("selectActionTipsLabel"));
        // Despite the similar name this is another face than showSelectActionTipsWidget(): it
        // brings up the board animation and hides the select tips.
        inspector->resetToSelectActionTips();
        QVERIFY(visible("boardAnimationLabel"));
        QVERIFY(!visible("selectActionTipsLabel"));
        show(action(Prefix + "multiactions.ActionWheel"));
        QVERIFY(visible("mainWidget"));
        inspector->showSelectActionTipsWidget();
        QVERIFY(visible("selectActionTipsLabel") && !visible("mainWidget"));
        // The cell is still alive here, so the empty pointer shows that the tips face let go of
        // it.
        QVERIFY(!inspector->actionPropertyInspectorLabel()->actionCanvasLabel);
    }

    // The board animation plays only while it can be seen.
    void boardAnimationPlaysOnlyWhileSeen()
    {
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        QMovie* movie = part<QLabel>("boardAnimationLabel")->movie();
        QVERIFY(movie);
        // A real window is needed, unlike in the other tests, because playing depends on the
        // widget being on screen and not just on the face chosen.
        inspector->show();
        QVERIFY(QTest::qWaitForWindowExposed(inspector.get()));
        // Compared against Running and not with Paused: a movie that was never started is in the
        // NotRunning state, and both are fine on the start face.
        QVERIFY(movie->state() != QMovie::Running);
        inspector->resetToSelectActionTips();
        QCOMPARE(movie->state(), QMovie::Running);
        inspector->showSelectActionTipsWidget();
        // Paused rather than stopped, so the movie goes on from the frame it had reached when the
        // face comes back.
        QCOMPARE(movie->state(), QMovie::Paused);
        inspector->resetToSelectActionTips();
        QCOMPARE(movie->state(), QMovie::Running);
        // The window closed (to the tray): nothing plays.
        inspector->hide();
        QCOMPARE(movie->state(), QMovie::Paused);
        // The board face is still the current one, so showing the window is enough to resume; no
        // face call is needed.
        inspector->show();
        QCOMPARE(movie->state(), QMovie::Running);
        inspector.reset();
    }

    void faces_data()
    {
        // A "_grey" in the image name is enough by itself. An empty image is grey only together
        // with isGrey; without the flag the key gets its normal page, as the third row expects.
        QTest::addColumn<QJsonObject>("state");
        QTest::addColumn<bool>("grey");
        QTest::newRow("image with _grey") << QJsonObject{{"Image", "Images/btn_grey.png"}} << true;
        QTest::newRow("empty image, isGrey") << QJsonObject{{"Image", ""}, {"isGrey", true}} << true;
        QTest::newRow("empty image") << QJsonObject{{"Image", ""}} << false;
    }

    void faces()
    {
        QFETCH(QJsonObject, state);
        QFETCH(bool, grey);
        // Set after binding, which would replace a picture it cannot find.
        show(action(Prefix + "multiactions.ActionWheel"));
        // Changing the states does not pass through the inspector, so the cell is handed over a
        // second time to have the face chosen from the new state.
        cell->setStates({state});
        inspector->showActionPropertyInspectorWidget(cell.get());
        QCOMPARE(visible("greyActionTipsLabel"), grey);
        QCOMPARE(visible("mainWidget"), !grey);
        QVERIFY(!visible("selectActionTipsLabel"));
    }

    void unavailableActionShowsTheHeaderOnly()
    {
        // The main face still opens for such an action, but with the bare category text, an empty
        // title and none of the four pages.
        TBDevice offering(nullptr);
        offering.setCurrentDeviceUUID(QStringLiteral("TessaBoard[5751D]"));
        show(action(Prefix + "network.udp"), &offering);
        QVERIFY(visible("mainWidget"));
        QCOMPARE(part<QLabel>("categoryLabel")->text(), translated("Custom_", "自定义："));
        for (const char* page : {"multiActionWidget", "loopWidget", "pluginPageWidget", "delayWidget"})
            QVERIFY2(!visible(page), page);
        QVERIFY(part<QTextEdit>("titleEdit")->toPlainText().isEmpty());
    }

    void titleRow_data()
    {
        // Both rows store the title "First state". Where the manifest switches titles off, the
        // edit shows the translated "Disabled" text in its place and takes no input.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title");
        QTest::newRow("enabled") << true << QStringLiteral("First state");
        QTest::newRow("disabled") << false << translated("Disabled", "已禁用");
    }

    void titleRow()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        // The plugin's manifest disables the title of the previous-page action.
        show(action(Prefix + (enabled ? "page.next" : "page.previous"), {}, {QJsonObject{{"Title", "First state"}}}));
        QCOMPARE(part<QTextEdit>("titleEdit")->toPlainText(), title);
        QCOMPARE(part<QTextEdit>("titleEdit")->isEnabled(), enabled);
    }

    void hookIsSwitchedOffByTheTipsAndByEveryPage()
    {
        // The script backend gets a named pipe to read from. mkfifo() fails if the path exists,
        // which the fresh temporary folder rules out.
        const QString fifo = programDir.filePath("hook.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        qputenv("TB_HOOK_BACKEND", "script:" + fifo.toUtf8());
        // The variable is set first and the old hook released second, so the instance asked for
        // next is made with the script backend.
        Hook::release();
        QVERIFY(Hook::instance());
        show(action(Prefix + "multiactions.ActionWheel"));
        // Switched on again before each face change; otherwise the second check would pass merely
        // because the first change had left the hook off.
        Hook::instance()->enableMouseHook();
        inspector->showSelectActionTipsWidget();
        QVERIFY(!Hook::instance()->isMouseHookEnabled());
        Hook::instance()->enableMouseHook();
        inspector->showActionPropertyInspectorWidget(cell.get());
        QVERIFY(!Hook::instance()->isMouseHookEnabled());
        // The inspector goes before the hook, and the variable is unset at the end so that later
        // tests do not get a script backend.
        inspector.reset();
        Hook::release();
        qunsetenv("TB_HOOK_BACKEND");
    }

    void aDeletedCellIsLetGo()
    {
        // A page switch deletes the cells before the inspector shows its tips.
        show(action(Prefix + "multiactions.ActionWheel"));
        // Deleted without telling the inspector. Its pointer has to turn null by itself, and
        // showing the tips afterwards must not touch the old cell.
        cell.reset();
        QVERIFY(!inspector->actionPropertyInspectorLabel()->actionCanvasLabel);
        inspector->showSelectActionTipsWidget();
        QVERIFY(visible("selectActionTipsLabel"));
    }

    void iconBoxRelaysTheSelectedCell()
    {
        show(action(Prefix + "multiactions.ActionWheel"));
        TBActionPropertyInspectorLabel* box = inspector->actionPropertyInspectorLabel();
        QCOMPARE(box->actionCanvasLabel.data(), cell.get());
        QCOMPARE(box->size(), QSize(76, 76));
        // The box passes the cell's signal on without the cell argument: (cell, 1) comes out as
        // (1), which is why the value is read at position 0 below.
        QSignalSpy radio(box, &TBActionPropertyInspectorLabel::sigHotkeySwitchRadio);
        emit cell->sigHotkeySwitchRadio(cell.get(), 1);  // not selected on the canvas
        QCOMPARE(radio.count(), 0);
        // The same signal was dropped a moment ago; being selected is what lets it through.
        cell->select();
        emit cell->sigHotkeySwitchRadio(cell.get(), 1);
        QCOMPARE(radio.count(), 1);
        QCOMPARE(radio.at(0).at(0).toInt(), 1);
        emit cell->sigUpdatePropertyInspectorStep(3);
        QCOMPARE(part<QLabel>("currentStepLabel")->text(), translated("CurrentStepBy", "当前执行：%1步").arg(3));

        // Showing the tips has to cut the relay. The cell still emits, but the radio count stays
        // at 1 and the label keeps step 3 although 4 was sent.
        inspector->showSelectActionTipsWidget();
        QVERIFY(!box->actionCanvasLabel);
        emit cell->sigHotkeySwitchRadio(cell.get(), 0);
        emit cell->sigUpdatePropertyInspectorStep(4);
        QCOMPARE(radio.count(), 1);
        QCOMPARE(part<QLabel>("currentStepLabel")->text(), translated("CurrentStepBy", "当前执行：%1步").arg(3));
    }

    void titleStylePopupGetsTheKeysTitle_data()
    {
        // The alignments are Qt flags with AlignHCenter (0x04) in each: top 0x20 gives 0x24,
        // bottom 0x40 gives 0x44, middle 0x80 gives 0x84. The check state runs opposite to
        // ShowTitle: false is Checked, true is Unchecked, and a missing ShowTitle counts as true.
        QTest::addColumn<QJsonObject>("state");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("checkState");
        QTest::newRow("top, hidden") << QJsonObject{{"TitleAlignment", "top"}, {"ShowTitle", false}} << 0x24
                                     << int(Qt::Checked);
        QTest::newRow("bottom, shown") << QJsonObject{{"TitleAlignment", "bottom"}, {"ShowTitle", true}} << 0x44
                                       << int(Qt::Unchecked);
        QTest::newRow("middle") << QJsonObject{{"TitleAlignment", "middle"}} << 0x84 << int(Qt::Unchecked);
    }

    void titleStylePopupGetsTheKeysTitle()
    {
        QFETCH(QJsonObject, state);
        QFETCH(int, alignment);
        QFETCH(int, checkState);
        show(action(Prefix + "multiactions.ActionWheel", {}, {state}));
        QTest::mouseClick(part<QPushButton>("titleStyleButton"), Qt::LeftButton);
        auto* popup = inspector->findChild<FontStyleWidget*>();
        QVERIFY(popup && popup->isVisibleTo(inspector.get()));
        QCOMPARE(popup->size(), QSize(300, 150));
        QCOMPARE(popup->alignment(), alignment);
        QCOMPARE(int(popup->showTitleState()), checkState);
    }

    // ---- The rows of the page table ------------------------------------------------------

    void rows_data()
    {
        // "shown" names the parts that must be visible; rows() expects the others it checks to be
        // hidden. An empty "count" means that the count label is not looked at.
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("count");
        const QStringList none;
        const QString zero = translated("ActionCount", "%1 个项目").arg(0);
        const QJsonArray twoItems{action(Prefix + "page.next"), action(Prefix + "page.next")};
        QJsonObject routine = action(Prefix + "multiactions.routine");
        // The item count comes from this array: two entries give 2, while the multi-actions
        // without an "Actions" array give 0.
        routine.insert("Actions", twoItems);
        QTest::newRow("back to parent") << action(Prefix + "profile.backtoparent") << none << QString();
        QTest::newRow("folder without child") << action(Prefix + "profile.openchild", {{"ProfileUUID", ""}})
                                              << QStringList{"multiActionWidget"} << zero;
        // A child name that leads out of the profiles folder is treated like no child at all: the
        // page opens with a count of 0.
        QTest::newRow("folder child outside") << action(Prefix + "profile.openchild", {{"ProfileUUID", "../x"}})
                                              << QStringList{"multiActionWidget"} << zero;
        QTest::newRow("routine") << routine << QStringList{"multiActionWidget", "loopWidget", "loopSelectButton"}
                                 << translated("ActionCount", "%1 个项目").arg(2);
        QTest::newRow("carousel") << action(Prefix + "multiactions.LunBo")
                                  << QStringList{"multiActionWidget", "stepTimeLineEdit"} << zero;
        // Toggle shares loopWidget with the routine but fills it differently: the current step in
        // place of the loop select.
        QTest::newRow("toggle") << action(Prefix + "multiactions.toggle", {{"Index", 2}})
                                << QStringList{"multiActionWidget", "loopWidget", "currentStepLabel"} << zero;
        QTest::newRow("knob group") << action(Prefix + "system.KnobOperatingGroup")
                                    << QStringList{"multiActionWidget", "knobGroupTipLabel"} << zero;
        QTest::newRow("trigger") << action(Prefix + "multiactions.ActionTrigger") << none << QString();
        QTest::newRow("page next") << action(Prefix + "page.next") << none << QString();
        QTest::newRow("plugin without page") << action(Prefix + "quicktool.calculator") << none << QString();
    }

    void rows()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QStringList, shown);
        QFETCH(QString, count);
        show(stored);
        QVERIFY(visible("mainWidget"));
        for (const char* page : {"multiActionWidget", "loopWidget", "loopSelectButton", "currentStepLabel",
                                 "stepTimeLineEdit", "knobGroupTipLabel", "delayWidget", "pluginPageWidget"})
            QVERIFY2(visible(page) == shown.contains(QString::fromLatin1(page)), page);
        if (!count.isEmpty())
            QCOMPARE(part<QLabel>("actionCountLabel")->text(), count);
        // The back key is the one action here that offers no delete button.
        QCOMPARE(visible("deleteActionButton"), stored.value("UUID") != Prefix + "profile.backtoparent");
        // findChild() also finds hidden widgets, so this proves that no web view was created at
        // all, not merely that none is shown.
        QVERIFY(!inspector->findChild<QWidget*>("PropertyInspectorWebView"));
    }

    void rowValues()
    {
        show(action(Prefix + "multiactions.LunBo"));
        // Nothing is stored for the carousel's step time, so this is the default.
        QCOMPARE(inspector->stepTimeLineEdit->text(), QStringLiteral("1500"));
        show(action(Prefix + "multiactions.toggle", {{"Index", 2}}));
        // The stored Index goes into the text as it is: 2 reads as step 2, not 3.
        QCOMPARE(part<QLabel>("currentStepLabel")->text(), translated("CurrentStepBy", "当前执行：%1步").arg(2));
        show(action(Prefix + "system.KnobOperatingGroup"));
        QCOMPARE(part<QLabel>("knobGroupTipLabel")->text(), translated("KnobOperationGroupTip", "点击切换下一操作"));
    }

    void folderCountsTheChildsActionsButItsBackKey()
    {
        TBProfileManager::release();
        TBProfileManager* store = TBProfileManager::instance();
        const ProfileData parent = store->createProfile(Model, QString());
        QVERIFY(!parent.isEmpty());
        // The parent is made the device's current profile before the folder profile is created
        // beneath it.
        Utilities::setDeviceCurrentProfile(Model, parent.profileName, parent.profilePath);
        const ProfileData child = store->createFolderActionProfile(Model, parent.profileName);
        QVERIFY(!child.isEmpty());
        // The one action in a new child is its back key, which the inspector leaves out: 1 stored,
        // 0 shown.
        QCOMPARE(child.manifest.object().value("Actions").toObject().size(), 1);
        // show() releases the profile manager, so the store pointer must not be used from here on.
        // The ProfileData values are the test's own.
        show(action(Prefix + "profile.openchild", {{"ProfileUUID", child.profileName}}));
        QVERIFY(visible("multiActionWidget"));
        QCOMPARE(part<QLabel>("actionCountLabel")->text(), translated("ActionCount", "%1 个项目").arg(0));
    }

    void negativeLoopValuesAreWrittenBackAsDefaults()
    {
        const QMap<QString, QJsonObject> memory{{"9,9", QJsonObject{{"kept", true}}}};
        bind(action(Prefix + "multiactions.routine", {{"cycleNumber", -5}}));
        // Set after bind(), which releases the manager and would take the map with it. The entry
        // belongs to another key, "9,9", and has to survive the write-back of this key's defaults.
        TBProfileManager::instance()->setActionTmpSettings(memory);
        inspector->showActionPropertyInspectorWidget(cell.get());
        // The stored -5 is replaced by 1 both on disk and in the line edit.
        QCOMPARE(storedSettings().value("cycleNumber").toInt(), 1);
        QCOMPARE(part<QLineEdit>("cycleNumberLineEdit")->text(), QStringLiteral("1"));
        QCOMPARE(TBProfileManager::instance()->actionTmpSettings(), memory);
    }

    void loopSelect()
    {
        show(action(Prefix + "multiactions.routine"));
        auto* select = part<CustomSelectButton>("loopSelectButton");
        QVERIFY(select);
        QSignalSpy picks(select, &CustomSelectButton::sigIndexChanged);
        pick(select, 1);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 1);
        QVERIFY(select->text().startsWith("YES"));
        // The menu index is stored as the value itself: item 1 switches the loop on, item 0 off,
        // and the details follow it.
        QCOMPARE(storedSettings().value("enablingCycle").toInt(), 1);
        QCOMPARE(storedSettings().value("Step").toInt(), 0);
        QVERIFY(visible("loopDetailsWidget"));
        pick(select, 1);  // the item shown already: nothing to report
        QCOMPARE(picks.count(), 1);
        pick(select, 0);
        QCOMPARE(picks.count(), 2);
        QCOMPARE(storedSettings().value("enablingCycle").toInt(), 0);
        QVERIFY(!visible("loopDetailsWidget"));
    }

    void editorButton()
    {
        show(action(Prefix + "profile.openchild", {{"ProfileUUID", ""}}));
        QStringList order;
        // One list for both signals, since two spies would give counts but not the order. The
        // folder has to be opened before the tips are asked for.
        connect(cell.get(), &TBActionCanvasLabel::doubleClickedFolderAction, this, [&] { order << "folder"; });
        connect(cell.get(), &TBActionCanvasLabel::sigShowSelectActionTipsWidget, this, [&] { order << "tips"; });
        QTest::mouseClick(part<QPushButton>("dirButton"), Qt::LeftButton);
        QCOMPARE(order, (QStringList{"folder", "tips"}));

        // show() replaces the cell, which also ends the two connections that capture the local
        // list by reference.
        show(action(Prefix + "multiactions.ActionWheel"));
        QSignalSpy wheel(cell.get(), &TBActionCanvasLabel::sigDoubleClickedMultiActionWheel);
        QTest::mouseClick(part<QPushButton>("dirButton"), Qt::LeftButton);
        QCOMPARE(wheel.count(), 1);
        QCOMPARE(wheel.at(0).at(0).value<TBActionCanvasLabel*>(), cell.get());
    }

    void delayItemGetsItsDefault()
    {
        QJsonObject routine = action(Prefix + "multiactions.routine");
        routine.insert("Actions", QJsonArray{action(Prefix + "page.next"), action(Prefix + "multiactions.delay")});
        show(routine);
        // Has to name the same item as the call below. Item 1 is the delay, stored without
        // settings, so its 1000 comes from the inspector.
        cell->subActionIndex = 1;
        inspector->showMultiActionItemPropertyInspector(1, Prefix + "multiactions.delay");
        QVERIFY(visible("delayWidget"));
        QCOMPARE(part<QLineEdit>("delayLineEdit")->text(), QStringLiteral("1000"));
        // Checked on the cell's own item: the default has to reach the action data, not just the
        // line edit.
        QCOMPARE(cell->subAction(1).value("Settings").toObject().value("delay").toInt(), 1000);
        cell->subActionIndex = -1;
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPropertyInspector)
#include "tst_propertyinspector.moc"
