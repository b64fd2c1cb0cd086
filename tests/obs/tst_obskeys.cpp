/*
 * Runs the panel behind the OBS keys against a fake server with prepared replies, and watches both
 * ends: the requests that reach the server, and the signals and selector contents on the panel's
 * side. A Rig joins the server, the panel and the recorded signals, and the shared replies
 * describe scenes A and B with a group G inside A, to which the names and item ids in the tests
 * refer. Sending an event and then waiting for a fence or a later answer is the usual order, since
 * only then can a test tell that something did not happen.
 */
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "core/tbbuiltinactions.h"
#include "obsrig.h"
#include "utilities.h"

using namespace ObsRig;
namespace A = TBBuiltInActions;

// Sends key presses from its own thread, as a multi-action step does.
class StepThreadSender : public QObject
{
    Q_OBJECT
signals:
    // The parameters match those of keyDown(). Emitted in a thread other than the panel's, the
    // signal is delivered through the panel's event queue, with copies of its arguments.
    void sigKeyDown(QString actionUUID, QJsonObject settings, bool isInMultiactions);
};

// The OBS Studio keys against the stand-in server: the mirror of scenes,
// groups and inputs, what a press asks of OBS, the keys' states, and names
// that change in OBS carried into the keys.
class TestObsKeys : public QObject
{
    Q_OBJECT

    // The press rows share one connection.
    std::unique_ptr<Rig> pressRig;

    // Keeps the order and the duplicates, so a scene whose list was requested twice appears twice.
    static QStringList sceneNames(const QList<QJsonObject>& data)
    {
        QStringList out;
        for (const QJsonObject& d : data)
            out << d.value("sceneName").toString();
        return out;
    }

private slots:
    // QtTest calls this before each test function and before each row of a data table, so the rows
    // of the other tests start afresh too.
    void init()
    {
        // Later press rows leave here and keep their rig. The first one finds none and goes
        // through the same cleaning as the other tests.
        if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("pressesAskOBS") && pressRig)
            return;
        // The shared rig ends before its database file is removed. Objects left to deleteLater()
        // are destroyed by the next line, since no event loop is sure to run before the test
        // starts.
        pressRig.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Every panel starts without a stored server.
        QFile::remove(Utilities::getDatabasePath());
        QVERIFY(QDir().mkpath(Utilities::getConfigPath()));
    }

    // Needed when press rows were the last to run, as no further init() then lets the shared rig
    // go.
    void cleanupTestCase() { pressRig.reset(); }

    void scenesGroupsAndInputsAreMirrored()
    {
        Rig rig;
        QVERIFY(rig.start(mirrorReplies(), mirrorByScene()));
        // Opening a source key set to scene A makes the source selector list the items of that
        // scene.
        rig.panel->showActionSettings(A::ObsSource, "s", {{"scene", "A"}});
        // The group's child replaces the top-level item of the same source
        // and is listed right after its group.
        QVERIFY(rig.waitItems("obsSourceSelector", {"G", "Cam", "Text"}));
        QStringList ids;
        // One request per scene. G does not appear here, because a group's items are asked for
        // with a request type of their own, checked below.
        QCOMPARE(sceneNames(requests(rig.fake, "GetSceneItemList", &ids)), (QStringList{"A", "B"}));
        const QRegularExpression idForm("^[A-Za-z0-9]{8}-[A-Za-z0-9]{4}-[A-Za-z0-9]{4}-[A-Za-z0-9]{4}-[A-Za-z0-9]{12}$");
        QVERIFY2(idForm.match(ids.at(0)).hasMatch(), qPrintable(ids.at(0)));
        QVERIFY2(idForm.match(ids.at(1)).hasMatch(), qPrintable(ids.at(1)));
        // Two lists can be under way at once, and the id is what tells their answers apart, so it
        // must differ.
        QVERIFY(ids.at(0) != ids.at(1));
        QCOMPARE(sceneNames(requests(rig.fake, "GetGroupSceneItemList")), QStringList{"G"});
        QVERIFY(rig.waitItems("obsSceneSelector", {"A", "B"}));

        // Mixer keys offer audio inputs, Linux captures included; the mute
        // state is asked for the media, browser and output captures.
        QVERIFY(rig.waitItems("obsMixerSelector", {"Mic", "Web", "Media", "Desk", "Out", "Dshow"}));
        // Four is the number of inputs whose mute state is wanted; Mic and Dshow are offered in
        // the selector but not asked for.
        QVERIFY(rig.fake.waitFor([&] { return requests(rig.fake, "GetInputMute").size() >= 4; }));
        QStringList muted;
        for (const QJsonObject& d : requests(rig.fake, "GetInputMute"))
            muted << d.value("inputName").toString();
        QCOMPARE(muted, (QStringList{"Web", "Media", "Desk", "Out"}));

        // An answer to a request the panel never made changes nothing; the
        // next real answer (the list asked again) is the fence.
        QVERIFY(rig.send({{"op", 7},
                          {"d", QJsonObject{{"requestType", "GetGroupSceneItemList"},
                                            {"requestId", "never-issued"},
                                            {"requestStatus", QJsonObject{{"result", true}, {"code", 100}}},
                                            {"responseData", QJsonObject{{"sceneItems", QJsonArray{item(9, "Stray")}}}}}}}));
        // The count is taken before the event. The event makes the panel ask for scene A again and
        // then for its group, so a higher count means a real answer went out after the stray one.
        const int groupAnswers = answered(rig.fake, "GetGroupSceneItemList");
        QVERIFY(rig.send(obsEvent("SceneItemCreated", {{"sceneName", "A"}, {"sourceName", "Cam"}, {"sceneItemId", 2}})));
        QVERIFY(rig.fake.waitFor([&] { return answered(rig.fake, "GetGroupSceneItemList") > groupAnswers; }));
        // The count speaks for the server's side only; the fence makes sure that the panel has
        // read the answer too.
        QVERIFY(rig.fence());
        QCOMPARE(selector(rig.panel.get(), "obsSourceSelector")->items(), (QStringList{"G", "Cam", "Text"}));
    }

    void answersOfAnEarlierConnectionChangeNothing()
    {
        Rig rig;
        // The third argument names the requests the server leaves unanswered, so the question
        // about the group is still open when the connection ends.
        QVERIFY(rig.start(mirrorReplies(), mirrorByScene(), {"GetGroupSceneItemList"}));
        QStringList ids;
        // Each round clears the ids first, so repeated looks do not pile them up.
        QVERIFY(rig.fake.waitFor([&] {
            ids.clear();
            return !requests(rig.fake, "GetGroupSceneItemList", &ids).isEmpty();
        }));
        const QString oldId = ids.first();
        // With an empty list the server answers everything again, including the questions of the
        // next connection.
        QVERIFY(rig.fake.command({{"silent", QJsonArray()}}));
        // After a 1001 the panel connects again by itself and asks for its lists under new ids.
        QVERIFY(rig.fake.command({{"close", 1001}}));
        rig.panel->showActionSettings(A::ObsSource, "s", {{"scene", "A"}});
        // Two opens and one group answer: the first connection never got one, so this answer
        // belongs to the second.
        QVERIFY(rig.fake.waitFor([&] { return rig.fake.opens() == 2 && answered(rig.fake, "GetGroupSceneItemList") == 1; }));
        QVERIFY(rig.waitItems("obsSourceSelector", {"G", "Cam", "Text"}));

        // This id was really issued, but on the connection that is gone. A panel that still held
        // it as open would put Late into group G in place of Cam.
        QVERIFY(rig.send({{"op", 7},
                          {"d", QJsonObject{{"requestType", "GetGroupSceneItemList"},
                                            {"requestId", oldId},
                                            {"requestStatus", QJsonObject{{"result", true}, {"code", 100}}},
                                            {"responseData", QJsonObject{{"sceneItems", QJsonArray{item(9, "Late")}}}}}}}));
        const int groupAnswers = answered(rig.fake, "GetGroupSceneItemList");
        QVERIFY(rig.send(obsEvent("SceneItemCreated", {{"sceneName", "A"}, {"sourceName", "Cam"}, {"sceneItemId", 2}})));
        QVERIFY(rig.fake.waitFor([&] { return answered(rig.fake, "GetGroupSceneItemList") > groupAnswers; }));
        QVERIFY(rig.fence());
        QCOMPARE(selector(rig.panel.get(), "obsSourceSelector")->items(), (QStringList{"G", "Cam", "Text"}));
    }

    void pressesAskOBS_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("fromStepThread");
        // An empty type means that the press must not send anything to OBS.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("data");
        const QJsonObject none;
        QTest::newRow("record") << QString(A::ObsRecord) << none << 1 << false << "ToggleRecord" << none;
        QTest::newRow("stream") << QString(A::ObsStream) << none << 1 << false << "ToggleStream" << none;
        QTest::newRow("virtual camera") << QString(A::ObsVirtualCamera) << none << 1 << false << "ToggleVirtualCam"
                                        << none;
        // The flag changes only with OBS's event: two presses ask the same.
        QTest::newRow("studio mode") << QString(A::ObsStudioMode) << none << 1 << false << "SetStudioModeEnabled"
                                     << QJsonObject{{"studioModeEnabled", true}};
        // No event comes between the two presses, so both must ask for true. A panel that flipped
        // its own flag would send false the second time.
        QTest::newRow("studio mode twice") << QString(A::ObsStudioMode) << none << 2 << false
                                           << "SetStudioModeEnabled" << QJsonObject{{"studioModeEnabled", true}};
        QTest::newRow("transition") << QString(A::ObsTransition) << none << 1 << false
                                    << "TriggerStudioModeTransition" << none;
        QTest::newRow("scene") << QString(A::ObsScene) << QJsonObject{{"scene", "B"}} << 1 << false
                               << "SetCurrentProgramScene" << QJsonObject{{"sceneName", "B"}};
        // The key names scene A, but Cam sits in group G, so the request has to carry the group's
        // name and the id the item has there, 7. The item is visible, hence false.
        QTest::newRow("source in a group")
            << QString(A::ObsSource) << QJsonObject{{"scene", "A"}, {"sourceId", "Cam"}} << 1 << false
            << "SetSceneItemEnabled" << QJsonObject{{"sceneName", "G"}, {"sceneItemId", 7}, {"sceneItemEnabled", false}};
        // An item directly in the scene is addressed by the scene's own name. Text is visible as
        // well, so the press hides it.
        QTest::newRow("source at top level")
            << QString(A::ObsSource) << QJsonObject{{"scene", "A"}, {"sourceId", "Text"}} << 1 << false
            << "SetSceneItemEnabled" << QJsonObject{{"sceneName", "A"}, {"sceneItemId", 3}, {"sceneItemEnabled", false}};
        // A source the mirror does not hold still leads to a request, with item id 0 and enabled
        // true.
        QTest::newRow("source not known")
            << QString(A::ObsSource) << QJsonObject{{"scene", "A"}, {"sourceId", "Gone"}} << 1 << false
            << "SetSceneItemEnabled" << QJsonObject{{"sceneName", "A"}, {"sceneItemId", 0}, {"sceneItemEnabled", true}};
        QTest::newRow("mixer") << QString(A::ObsMixerAudio) << QJsonObject{{"mixerSourceId", "Mic"}} << 1 << false
                               << "ToggleInputMute" << QJsonObject{{"inputName", "Mic"}};
        // The key cell runs the shortcut keys as hotkeys.
        QTest::newRow("shortcut") << QString(A::ObsShortcutUp) << none << 1 << false << "" << none;
        // Keys of other kinds may be passed to keyDown() as well and must leave OBS alone.
        QTest::newRow("not OBS") << QString(A::Text) << none << 1 << false << "" << none;
        QTest::newRow("multi-action step") << QString(A::ObsStream) << none << 1 << true << "ToggleStream" << none;
    }

    void pressesAskOBS()
    {
        QFETCH(QString, action);
        QFETCH(QJsonObject, settings);
        QFETCH(int, presses);
        QFETCH(bool, fromStepThread);
        QFETCH(QString, type);
        QFETCH(QJsonObject, data);
        // The first row to run builds the rig. Waiting for the source selector makes sure that the
        // mirror is filled, which the source rows depend on.
        if (!pressRig) {
            pressRig = std::make_unique<Rig>();
            QVERIFY(pressRig->start(mirrorReplies(), mirrorByScene()));
            pressRig->panel->showActionSettings(A::ObsSource, "s", {{"scene", "A"}});
            QVERIFY(pressRig->waitItems("obsSourceSelector", {"G", "Cam", "Text"}));
        }
        Rig& rig = *pressRig;
        // The requests of earlier rows are still in the server's list, so only those from this
        // index on belong to the row.
        const int from = rig.fake.requestTypes().size();
        for (int i = 0; i < presses; ++i) {
            if (fromStepThread) {
                StepThreadSender sender;
                QObject::connect(&sender, &StepThreadSender::sigKeyDown, rig.panel.get(), &OBSPropertyInspector::keyDown);
                // The emit runs in the new thread while the panel lives in this one, so the press
                // is queued and not called directly.
                QThread* step = QThread::create([&] { emit sender.sigKeyDown(action, settings, true); });
                step->start();
                // This blocks the test's own thread without running its event loop, so the press
                // is still undelivered when the wait ends.
                QVERIFY(step->wait(10000));
                // Only a finished thread may be deleted: destroying a QThread that still runs ends
                // the program.
                delete step;
                // The press waits in the panel's queue, ahead of the fence.
                QCoreApplication::sendPostedEvents(rig.panel.get(), QEvent::MetaCall);
            } else {
                rig.panel->keyDown(action, settings, false);
            }
        }
        // A record press after it: what the server got before it is all.
        const int records = requests(rig.fake, "ToggleRecord").size();
        rig.panel->keyDown(A::ObsRecord, {}, false);
        QVERIFY(rig.fake.waitFor([&] { return requests(rig.fake, "ToggleRecord").size() > records; }));

        QStringList wanted;
        // Two presses want the type twice. An empty type adds nothing, which leaves the closing
        // ToggleRecord as the only request allowed.
        for (int i = 0; i < presses && !type.isEmpty(); ++i)
            wanted << type;
        wanted << "ToggleRecord";
        const QStringList got = rig.fake.requestTypes().mid(from);
        QCOMPARE(got, wanted);
        if (type.isEmpty())
            return;
        const QList<QJsonObject> sent = requests(rig.fake, type);
        // Counted from the end of the requests of this type. For ToggleRecord the last one is the
        // closing press and is skipped: with four sent and one press, index 4 - 1 - 1 = 2 is
        // checked.
        for (int i = 1; i <= presses; ++i)
            QCOMPARE(sent.at(sent.size() - i - (type == "ToggleRecord" ? 1 : 0)), data);
    }

    void screenshotsGoToTheRecordingFolder_data()
    {
        QTest::addColumn<bool>("folderReported");
        QTest::newRow("folder OBS reported") << true;
        QTest::newRow("no answer: pictures folder") << false;
    }

    void screenshotsGoToTheRecordingFolder()
    {
        QFETCH(bool, folderReported);
        const QString recordings = qEnvironmentVariable("TB_TEST_TMP") + "/rec";
        QJsonObject replies = mirrorReplies();
        if (folderReported)
            replies.insert("GetRecordDirectory", QJsonObject{{"recordDirectory", recordings}});
        Rig rig;
        // In the second row the question about the folder stays unanswered, so the press must work
        // without it and fall back to the pictures folder.
        QVERIFY(rig.start(replies, mirrorByScene(), folderReported ? QStringList() : QStringList{"GetRecordDirectory"}));
        // The key has no settings, so the scene to capture has to come from the mirror, which must
        // be filled before the press.
        QVERIFY(rig.waitItems("obsSceneSelector", {"A", "B"}));
        rig.panel->keyDown(A::ObsScreenshot, {}, false);
        QVERIFY(rig.fake.waitFor([&] { return !requests(rig.fake, "SaveSourceScreenshot").isEmpty(); }));
        const QJsonObject d = requests(rig.fake, "SaveSourceScreenshot").first();
        // keys() returns the names sorted. Comparing the complete list also shows that no size or
        // quality is sent.
        QCOMPARE(d.keys(), (QStringList{"imageFilePath", "imageFormat", "sourceName"}));
        QCOMPARE(d.value("sourceName").toString(), QStringLiteral("A"));
        QCOMPARE(d.value("imageFormat").toString(), QStringLiteral("png"));
        const QString folder =
            folderReported ? recordings : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // The folder is escaped because a path may contain characters that have a meaning in a
        // pattern. Both ends are anchored, so nothing may stand before the folder or after the
        // extension.
        const QRegularExpression path(
            "^" + QRegularExpression::escape(folder)
            + R"(/Screenshot \d{4}-\d\d-\d\d \d\d-\d\d-\d\d-\d{3}\.png$)");
        QVERIFY2(path.match(d.value("imageFilePath").toString()).hasMatch(),
                 qPrintable(d.value("imageFilePath").toString()));
    }

    void keyStatesFollowOBS()
    {
        Rig rig;
        // OBS is recording and in studio mode from the start. Nothing is said of the stream or the
        // virtual camera, so their keys are expected to be off.
        QVERIFY(rig.start({{"GetRecordStatus", QJsonObject{{"outputActive", true}, {"outputPaused", false}}},
                           {"GetStudioModeEnabled", QJsonObject{{"studioModeEnabled", true}}}}));
        // A key shown while OBS records shows state 0 at once; each key its own.
        rig.panel->willAppear(A::ObsRecord, "r1", {});
        rig.panel->willAppear(A::ObsRecord, "r2", {});
        // Shown a second time, r1 is told its state again but must not be registered twice, which
        // the stop event below would reveal.
        rig.panel->willAppear(A::ObsRecord, "r1", {});
        rig.panel->willAppear(A::ObsStream, "s1", {});
        // A scene key does not take part in the two states, so the expected lines have none for
        // c1.
        rig.panel->willAppear(A::ObsScene, "c1", {});
        rig.panel->willAppear(A::ObsVirtualCamera, "v1", {});
        rig.panel->willAppear(A::ObsStudioMode, "m1", {});
        // State 0 means on and state 1 means off: r1, r2 and m1 get 0, while s1 and v1 get 1.
        QCOMPARE(rig.stateLines(), (QStringList{"r1 0", "r2 0", "r1 0", "s1 1", "v1 1", "m1 0"}));

        // One entry per key: the stop reaches each record key once, in order.
        int from = rig.states->size();
        QVERIFY(rig.send(obsEvent("RecordStateChanged",
                               {{"outputActive", false}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STOPPED"}})));
        // The wait is content with two lines. The fence after it gives a surplus third one the
        // time to arrive before the comparison.
        QVERIFY(rig.fake.waitFor([&] { return rig.states->size() >= from + 2; }));
        QVERIFY(rig.fence());
        QCOMPARE(rig.stateLines(from), (QStringList{"r1 1", "r2 1"}));
        from = rig.states->size();
        QVERIFY(rig.send(obsEvent("RecordStateChanged",
                               {{"outputActive", true}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STARTED"}})));
        QVERIFY(rig.fence());
        QCOMPARE(rig.stateLines(from), (QStringList{"r1 0", "r2 0"}));

        // A key that went is told nothing more.
        rig.panel->willDisappear(A::ObsRecord, "r2");
        // Without OBS every two-state key is off; what OBS said last stays
        // for a key shown meanwhile.
        from = rig.states->size();
        QVERIFY(rig.fake.command({{"close", 1001}}));
        // Four lines for r1, s1, v1 and m1: r2 has left, and c1 has no such state.
        QVERIFY(rig.fake.waitFor([&] { return rig.states->size() >= from + 4; }));
        QCOMPARE(rig.stateLines(from), (QStringList{"r1 1", "s1 1", "v1 1", "m1 1"}));
        // The last record event said that OBS records, so r3 starts with 0 even though r1 was just
        // switched to 1.
        rig.panel->willAppear(A::ObsRecord, "r3", {});
        QCOMPARE(rig.stateLines(from + 4), QStringList{"r3 0"});
    }

    // A receiver that reaches back into the panel while it is told a state
    // (a key bound anew as it is drawn) must not find the panel locked.
    void aStateReceiverMayShowAnotherKey()
    {
        // No server is needed: a panel without a connection takes OBS as not recording, which
        // gives state 1.
        OBSPropertyInspector panel;
        // Connected ahead of the lambda, so the state of r1 is recorded first and the nested one
        // of r2 comes second.
        QSignalSpy states(&panel, &OBSPropertyInspector::sigSetState);
        connect(&panel, &OBSPropertyInspector::sigSetState, this, [&panel](QString context, int) {
            // The direct connection runs this inside the emit, while the outer willAppear() has
            // not returned; a plain lock held there would hang. The test for r1 also ends the
            // nesting, as r2 does not ask for another key.
            if (context == QLatin1String("r1"))
                panel.willAppear(A::ObsRecord, "r2", {});
        }, Qt::DirectConnection);
        panel.willAppear(A::ObsRecord, "r1", {});
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(1).at(0).toString(), QStringLiteral("r2"));
        QCOMPARE(states.at(1).at(1).toInt(), 1);
    }

    void renamesReachTheKeys_data()
    {
        QTest::addColumn<QJsonObject>("frame");
        // Each entry is a key's context with its complete new settings, in the order in which the
        // signals must come.
        QTest::addColumn<QJsonArray>("changes");
        QTest::addColumn<QString>("selectorName");
        QTest::addColumn<QStringList>("items");
        // Mic is used by mixer key m1 and is also the source of s1, so one rename changes two keys
        // in two different fields.
        QTest::newRow("input")
            << obsEvent("InputNameChanged", {{"oldInputName", "Mic"}, {"inputName", "Mic2"}})
            << QJsonArray{QJsonArray{"m1", QJsonObject{{"mixerSourceId", "Mic2"}}},
                          QJsonArray{"s1", QJsonObject{{"scene", "A"}, {"sourceId", "Mic2"}}}}
            << "obsMixerSelector" << QStringList{"Mic2", "Web", "Media", "Desk", "Out", "Dshow"};
        // The scene field is shared by source and scene keys, so s1, s2 and c1 change, and their
        // other fields must stay as they were.
        QTest::newRow("scene")
            << obsEvent("SceneNameChanged", {{"oldSceneName", "A"}, {"sceneName", "A2"}})
            << QJsonArray{QJsonArray{"s1", QJsonObject{{"scene", "A2"}, {"sourceId", "Mic"}}},
                          QJsonArray{"s2", QJsonObject{{"scene", "A2"}, {"sourceId", "G"}}},
                          QJsonArray{"c1", QJsonObject{{"scene", "A2"}}}}
            << "obsSceneSelector" << QStringList{"A2", "B"};
        // OBS reports a renamed group with the event for scenes. No key has G as its scene, so
        // only the sourceId of s2 may change.
        QTest::newRow("group")
            << obsEvent("SceneNameChanged", {{"oldSceneName", "G"}, {"sceneName", "G2"}})
            << QJsonArray{QJsonArray{"s2", QJsonObject{{"scene", "A"}, {"sourceId", "G2"}}}}
            << "obsSourceSelector" << QStringList{"G2", "Cam", "Text"};
    }

    void renamesReachTheKeys()
    {
        QFETCH(QJsonObject, frame);
        QFETCH(QJsonArray, changes);
        QFETCH(QString, selectorName);
        QFETCH(QStringList, items);
        Rig rig;
        QVERIFY(rig.start(mirrorReplies(), mirrorByScene()));
        // Keys m2 and c2 use names that no row changes. A signal for either of them would add an
        // entry and fail the comparison.
        rig.panel->willAppear(A::ObsMixerAudio, "m1", {{"mixerSourceId", "Mic"}});
        rig.panel->willAppear(A::ObsMixerAudio, "m2", {{"mixerSourceId", "Web"}});
        rig.panel->willAppear(A::ObsSource, "s1", {{"scene", "A"}, {"sourceId", "Mic"}});
        rig.panel->willAppear(A::ObsSource, "s2", {{"scene", "A"}, {"sourceId", "G"}});
        rig.panel->willAppear(A::ObsScene, "c1", {{"scene", "A"}});
        rig.panel->willAppear(A::ObsScene, "c2", {{"scene", "B"}});
        // With the settings of s2 open, its scene and group are the values shown in the selectors,
        // whose text is checked at the end.
        rig.panel->showActionSettings(A::ObsSource, "s2", {{"scene", "A"}, {"sourceId", "G"}});
        QVERIFY(rig.waitItems("obsSourceSelector", {"G", "Cam", "Text"}));
        QVERIFY(rig.waitItems("obsSceneSelector", {"A", "B"}));
        QVERIFY(rig.waitItems("obsMixerSelector", {"Mic", "Web", "Media", "Desk", "Out", "Dshow"}));

        QVERIFY(rig.send(frame));
        // The new name in the selector is the sign that the panel has handled the event, so the
        // recorded settings can be read after it.
        QVERIFY(rig.waitItems(qPrintable(selectorName), items));
        QJsonArray got;
        for (const QList<QVariant>& s : *rig.settings)
            got << QJsonArray{s.at(0).toString(), s.at(1).toJsonObject()};
        QCOMPARE(got, changes);
        // A second change starts from what the keys hold now.
        if (selectorName == QLatin1String("obsSceneSelector"))
            QCOMPARE(selector(rig.panel.get(), "obsSceneSelector")->text(), QStringLiteral("A2"));
        if (selectorName == QLatin1String("obsSourceSelector"))
            QCOMPARE(selector(rig.panel.get(), "obsSourceSelector")->text(), QStringLiteral("G2"));
    }

    // A scene chosen in the panel is what the key holds when OBS renames it.
    void aChoiceInThePanelIsWhatRenamesChange()
    {
        Rig rig;
        QVERIFY(rig.start(mirrorReplies(), mirrorByScene()));
        rig.panel->willAppear(A::ObsScene, "c1", {{"scene", "A"}});
        rig.panel->showActionSettings(A::ObsScene, "c1", {{"scene", "A"}});
        QVERIFY(rig.waitItems("obsSceneSelector", {"A", "B"}));
        // Emitting the selector's own signal takes the place of the user's choice. The key's scene
        // goes from A to B, which is announced once.
        emit selector(rig.panel.get(), "obsSceneSelector")->selectChange("B");
        QCOMPARE(rig.settings->size(), 1);
        // The rename concerns B, so c1 is found only if the panel took over the choice; with the A
        // it was first shown with, no second signal would come.
        QVERIFY(rig.send(obsEvent("SceneNameChanged", {{"oldSceneName", "B"}, {"sceneName", "B2"}})));
        QVERIFY(rig.waitItems("obsSceneSelector", {"A", "B2"}));
        QCOMPARE(rig.settings->size(), 2);
        QCOMPARE(rig.settings->at(1).at(0).toString(), QStringLiteral("c1"));
        QCOMPARE(rig.settings->at(1).at(1).toJsonObject().value("scene").toString(), QStringLiteral("B2"));
    }

    void itemEventsKeepTheMirror()
    {
        Rig rig;
        QVERIFY(rig.start(mirrorReplies(), mirrorByScene()));
        rig.panel->showActionSettings(A::ObsSource, "s", {{"scene", "A"}});
        QVERIFY(rig.waitItems("obsSourceSelector", {"G", "Cam", "Text"}));

        // A new or reordered item: the scene's list is asked again.
        auto listsOfA = [&] { return sceneNames(requests(rig.fake, "GetSceneItemList")).count("A"); };
        // The start has asked for A once. Each of the two events below must raise the count by
        // one, to 2 and then 3.
        QCOMPARE(listsOfA(), 1);
        QVERIFY(rig.send(obsEvent("SceneItemCreated", {{"sceneName", "A"}, {"sourceName", "New"}, {"sceneItemId", 11}})));
        QVERIFY(rig.fake.waitFor([&] { return listsOfA() == 2; }));
        QVERIFY(rig.send(obsEvent("SceneItemListReindexed", {{"sceneName", "A"}, {"sceneItems", QJsonArray()}})));
        QVERIFY(rig.fake.waitFor([&] { return listsOfA() == 3; }));
        // Scene A contains group G, so each of its three lists is followed by a question about the
        // group. Waiting for the third answer keeps a late list from overwriting the change sent
        // next.
        QVERIFY(rig.fake.waitFor([&] { return answered(rig.fake, "GetGroupSceneItemList") == 3; }));

        // OBS names the group as the scene of an item inside it.
        QVERIFY(rig.send(obsEvent("SceneItemEnableStateChanged",
                               {{"sceneName", "G"}, {"sceneItemId", 7}, {"sceneItemEnabled", false}})));
        // The press reads the mirror at once, so the event has to be in it before the key goes
        // down.
        QVERIFY(rig.fence());
        // Cam was switched off by the event, so the press must ask for true. If the mirror had not
        // followed, it would ask for false, as in the press rows.
        rig.panel->keyDown(A::ObsSource, {{"scene", "A"}, {"sourceId", "Cam"}}, false);
        QVERIFY(rig.fake.waitFor([&] { return !requests(rig.fake, "SetSceneItemEnabled").isEmpty(); }));
        QCOMPARE(requests(rig.fake, "SetSceneItemEnabled").first(),
                 (QJsonObject{{"sceneName", "G"}, {"sceneItemId", 7}, {"sceneItemEnabled", true}}));

        // Item 3 is Text at the top level of A; G and its child must stay in the list.
        QVERIFY(rig.send(obsEvent("SceneItemRemoved", {{"sceneName", "A"}, {"sourceName", "Text"}, {"sceneItemId", 3}})));
        QVERIFY(rig.waitItems("obsSourceSelector", {"G", "Cam"}));
        // A group goes with its children.
        QVERIFY(rig.send(obsEvent("SceneItemRemoved", {{"sceneName", "A"}, {"sourceName", "G"}, {"sceneItemId", 1}})));
        // Only the group's removal is sent, with no event for Cam, so an empty selector shows that
        // the child went with it.
        QVERIFY(rig.waitItems("obsSourceSelector", {}));
    }
};

QTEST_MAIN(TestObsKeys)
#include "tst_obskeys.moc"
