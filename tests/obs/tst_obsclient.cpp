/*
 * Drives the OBS Studio client over a local socket against a fake server, which the tests start,
 * steer with commands and read back. Most tests first bring the client to the identified state, so
 * frame 0 of what the server received is the identify message and frame 1 the first request. Where
 * nothing is expected to happen, a test sends one more message with a visible effect and compares
 * only once that has arrived; this relies on the messages of one connection being handled in
 * order. Decisions that emit no signal are read from the captured log, as differences between two
 * counts.
 */
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

#include "OBSWebSocketPlugin/obspropertyinspectortexts.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "fakeobskit.h"

using ClientCall = std::function<void(OBSWebSocketClient&)>;
// The columns of a data table travel through QVariant, so the function type has to be declared to
// the meta-type system before addColumn() and QFETCH can carry it.
Q_DECLARE_METATYPE(ClientCall)

// The OBS Studio client against the stand-in server: the handshake, what the
// requests send, how answers and events become signals, and when it connects
// again by itself.
class TestObsClient : public QObject
{
    Q_OBJECT

    static QJsonObject parse(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

    // Starts the server and an identified client on it.
    static bool connected(FakeObs& fake, OBSWebSocketClient& client, const QStringList& args = {},
                          const QString& password = QString())
    {
        // The port is read from the server only after it has started, so this step has to come
        // before the client's settings.
        if (!fake.start(args))
            return false;
        client.setWebSocketServerHost(QStringLiteral("127.0.0.1"));
        client.setWebSocketServerPort(quint16(fake.port));
        client.setWebSocketServerPassword(password);
        // The spy exists before the connect call, so a quick handshake cannot slip by. Its wait()
        // gives false after 10 seconds without the signal, which makes a stalled handshake a
        // failed QVERIFY in the caller.
        QSignalSpy hello(&client, &OBSWebSocketClient::sigHelloFinished);
        client.connectToOBSStudioWebSocketServer();
        return hello.wait(10000);
    }

    // What the client's signals said, as short lines.
    static void record(OBSWebSocketClient& client, QStringList& out)
    {
        using C = OBSWebSocketClient;
        // The connections outlive this function, so the lambdas hold a copy of b, while out is a
        // reference: lines keep arriving in the caller's list as the signals come.
        auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        connect(&client, &C::sigOBSRecordStateChanged, [&out, b](bool v) { out << "record:" + b(v); });
        connect(&client, &C::sigOBSPauseStateChanged, [&out, b](bool v) { out << "pause:" + b(v); });
        connect(&client, &C::sigOBSStreamStateChanged, [&out, b](bool v) { out << "stream:" + b(v); });
        // Written as the JSON and the number of scenes, so an answer without any scene reads
        // "sceneList:{}:0".
        connect(&client, &C::sigGetSceneList, [&out](QString, OBSScenes s) {
            out << "sceneList:" + QString::fromUtf8(QJsonDocument(s.json()).toJson(QJsonDocument::Compact))
                       + QStringLiteral(":%1").arg(s.scenes().size());
        });
        connect(&client, &C::sigGetRecordDirectory, [&out](QString, QString dir) { out << "recordDirectory:" + dir; });
        // The id alone is enough here: it shows whether a version was announced, and for which
        // request.
        connect(&client, &C::sigGetVersion, [&out](QString id, OBSVersion) { out << "version:" + id; });
    }

private slots:
    // QtTest calls this once ahead of the first test, so the capture is in place before any test
    // counts log lines.
    void initTestCase() { LogCapture::install(); }

    void handshake_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("identify");  // "" when only the success counts

        // Password, salt and challenge are all fixed, which fixes the authentication string too,
        // so the whole identify frame can be compared literally.
        QTest::newRow("the protocol's example")
            << QStringList{"--password", "supersecretpassword", "--challenge",
                           "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=", "--salt",
                           "lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI="}
            << "supersecretpassword"
            << R"({"op":1,"d":{"rpcVersion":1,"authentication":"1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4="}})";
        // The client has a password, but the server's hello asks for none: the frame must then
        // carry no authentication field at all.
        QTest::newRow("a server without password gets nothing of it")
            << QStringList{} << "supersecretpassword" << R"({"op":1,"d":{"rpcVersion":1}})";
        // The quote, the space and the multi-byte characters have to reach the hash unchanged on
        // both sides. No frame is given, so the finished handshake is the check.
        QTest::newRow("quotes and letters beyond ASCII")
            << QStringList{"--password", QString::fromUtf8("p\"aß 密码é")} << QString::fromUtf8("p\"aß 密码é") << "";
        // The hello offers rpcVersion 2, and the client must still ask for 1 instead of echoing
        // the offer.
        QTest::newRow("a newer version offered, the own asked")
            << QStringList{"--hello-rpc", "2"} << "" << R"({"op":1,"d":{"rpcVersion":1}})";
    }

    void handshake()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, password);
        QFETCH(QString, identify);
        FakeObs fake;
        OBSWebSocketClient client;
        // Watching from before the connection, the spy counts each change: exactly one, to true,
        // may come during a handshake.
        QSignalSpy state(&client, &OBSWebSocketClient::sigConnectStateChanged);
        QVERIFY(connected(fake, client, serverArgs, password));
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        const QList<QJsonObject> frames = fake.received();
        QCOMPARE(frames.size(), 1);
        if (!identify.isEmpty())
            QCOMPARE(frames.at(0), parse(identify));
        // A refused identify would leave a close code here, as the wrong password does in a later
        // test.
        QCOMPARE(fake.closes(), QList<int>());
    }

    void requestData_data()
    {
        // The row holds the call itself, so one body can test methods with different parameters.
        // Each call passes "id1", because the body compares the request id as well.
        QTest::addColumn<ClientCall>("call");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        using F = ClientCall;
        // An empty kind means no filter, and the field is then left out, not sent as an empty
        // string.
        QTest::newRow("input list of every kind")
            << F([](OBSWebSocketClient& c) { c.getInputList(QString(), QStringLiteral("id1")); }) << "GetInputList"
            << "{}";
        QTest::newRow("input list of one kind")
            << F([](OBSWebSocketClient& c) { c.getInputList(QStringLiteral("k"), QStringLiteral("id1")); })
            << "GetInputList" << R"({"inputKind":"k"})";
        // False is expressed by leaving the field out; only true is written into the request.
        QTest::newRow("input kinds versioned")
            << F([](OBSWebSocketClient& c) { c.getInputKindList(false, QStringLiteral("id1")); })
            << "GetInputKindList" << "{}";
        QTest::newRow("input kinds unversioned")
            << F([](OBSWebSocketClient& c) { c.getInputKindList(true, QStringLiteral("id1")); })
            << "GetInputKindList" << R"({"unversioned":true})";
        QTest::newRow("screenshot without sizes")
            << F([](OBSWebSocketClient& c) {
                   // A value of -1 means not given: width, height and quality must then be absent
                   // from the request data.
                   c.saveSourceScreenshot("S", "png", qEnvironmentVariable("TB_TEST_TMP") + "/x.png", -1, -1, -1,
                                          QStringLiteral("id1"));
               })
            << "SaveSourceScreenshot" << R"({"sourceName":"S","imageFormat":"png","imageFilePath":"TMP/x.png"})";
        QTest::newRow("screenshot with sizes")
            << F([](OBSWebSocketClient& c) {
                   // Zero is a given value. The width of 0 must be sent, so a client that took 0
                   // for absent would fail this row.
                   c.saveSourceScreenshot("S", "png", "/p.png", 0, 20, 100, QStringLiteral("id1"));
               })
            << "SaveSourceScreenshot"
            << R"({"sourceName":"S","imageFormat":"png","imageFilePath":"/p.png","imageWidth":0,"imageHeight":20,"imageCompressionQuality":100})";
        QTest::newRow("scene item shown")
            << F([](OBSWebSocketClient& c) { c.setSceneItemEnabled("S", 7, true, QStringLiteral("id1")); })
            << "SetSceneItemEnabled" << R"({"sceneName":"S","sceneItemId":7,"sceneItemEnabled":true})";
        // Unlike the unversioned flag above, a false value must be sent here, since it is the very
        // thing being asked.
        QTest::newRow("studio mode off")
            << F([](OBSWebSocketClient& c) { c.setStudioModeEnabled(false, QStringLiteral("id1")); })
            << "SetStudioModeEnabled" << R"({"studioModeEnabled":false})";
    }

    void requestData()
    {
        QFETCH(ClientCall, call);
        QFETCH(QString, type);
        QFETCH(QString, data);
        // The temporary folder is known only at run time, so the row writes TMP and the real path
        // is put in here.
        data.replace(QStringLiteral("TMP"), qEnvironmentVariable("TB_TEST_TMP"));
        FakeObs fake;
        OBSWebSocketClient client;
        QVERIFY(connected(fake, client));
        call(client);
        // The two frames are the identify and the request. The call returns before the server has
        // read anything, hence the wait.
        QVERIFY(fake.waitFor([&] { return fake.received().size() == 2; }));
        const QJsonObject d = fake.received().at(1).value("d").toObject();
        // Op 6 marks a single request in the obs-websocket protocol; a batch goes out as 8.
        QCOMPARE(fake.received().at(1).value("op").toInt(), 6);
        QCOMPARE(d.value("requestType").toString(), type);
        QCOMPARE(d.value("requestId").toString(), QStringLiteral("id1"));
        // Both sides are compared as JSON objects, so the order of the fields in the row's text
        // does not matter.
        QCOMPARE(d.value("requestData").toObject(), parse(data));
    }

    void requestIds()
    {
        // Groups of 8, 4, 4, 4 and 12 characters, laid out like a UUID but open to all letters and
        // digits, not just hexadecimal ones.
        const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{8}(-[A-Za-z0-9]{4}){3}-[A-Za-z0-9]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString id = OBSWebSocketClient::createRequestId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // The set swallows duplicates, so a size of 500 after 500 calls means that no id came
        // twice.
        QCOMPARE(seen.size(), 500);
    }

    void mapping_data()
    {
        QTest::addColumn<QString>("frame");
        // The trailing underscore is needed because Qt defines the plain word as a macro.
        QTest::addColumn<QStringList>("signals_");
        // One event gives two signals. The lists are compared in order, so the record state has to
        // come before the pause state.
        QTest::newRow("record stopped ends the pause too")
            << R"({"op":5,"d":{"eventType":"RecordStateChanged","eventData":{"outputActive":false,"outputState":"OBS_WEBSOCKET_OUTPUT_STOPPED"}}})"
            << QStringList{"record:false", "pause:false"};
        QTest::newRow("stream reconnected is streaming")
            << R"({"op":5,"d":{"eventType":"StreamStateChanged","eventData":{"outputActive":true,"outputState":"OBS_WEBSOCKET_OUTPUT_RECONNECTED"}}})"
            << QStringList{"stream:true"};
        // While a stream is starting, outputActive is still false. Passing that flag on would
        // announce a stream that ended, so this state must stay silent.
        QTest::newRow("stream starting says nothing")
            << R"({"op":5,"d":{"eventType":"StreamStateChanged","eventData":{"outputActive":false,"outputState":"OBS_WEBSOCKET_OUTPUT_STARTING"}}})"
            << QStringList{};
        // The answer has result false and no responseData, yet the signal still has to come, so
        // whoever waits for the list gets an empty one.
        QTest::newRow("a failed scene list is an empty list")
            << R"({"op":7,"d":{"requestType":"GetSceneList","requestId":"q","requestStatus":{"result":false,"code":600}}})"
            << QStringList{"sceneList:{}:0"};
        // From this row on the frames are malformed or of a kind the client does not read. None
        // may cause a signal, and the body also demands that the connection survives them.
        QTest::newRow("not json") << "not json" << QStringList{};
        QTest::newRow("op as a string") << R"({"op":"7","d":{}})" << QStringList{};
        QTest::newRow("d as an array") << R"({"op":7,"d":[]})" << QStringList{};
        QTest::newRow("responseData as a string")
            << R"({"op":7,"d":{"requestType":"GetRecordDirectory","requestId":"q","responseData":"x"}})"
            << QStringList{};
        // The batch holds a GetVersion answer with id "v"; reading it would add "version:v" to
        // what was heard.
        QTest::newRow("a batch answer is not read")
            << R"({"op":9,"d":{"requestId":"b","results":[{"requestType":"GetVersion","requestId":"v","responseData":{}}]}})"
            << QStringList{};
    }

    void mapping()
    {
        QFETCH(QString, frame);
        QFETCH(QStringList, signals_);
        FakeObs fake;
        OBSWebSocketClient client;
        QVERIFY(connected(fake, client));
        QStringList heard;
        record(client, heard);
        // Created after the handshake, so the change to true is not counted and any change seen
        // here was caused by the tested frame.
        QSignalSpy state(&client, &OBSWebSocketClient::sigConnectStateChanged);
        QVERIFY(fake.command({{"raw", frame}}));
        // The fence: a good answer after the frame.
        QVERIFY(fake.command(
            {{"raw", R"({"op":7,"d":{"requestType":"GetRecordDirectory","requestId":"f","responseData":{"recordDirectory":"/fence"}}})"}}));
        QVERIFY(fake.waitFor([&] { return heard.contains(QStringLiteral("recordDirectory:/fence")); }));
        // The fence's own line is taken out again, which leaves just what the tested frame brought
        // about.
        heard.removeAll(QStringLiteral("recordDirectory:/fence"));
        QCOMPARE(heard, signals_);
        QCOMPARE(state.count(), 0);
        QVERIFY(client.isConnected());
        QCOMPARE(fake.closes(), QList<int>());
    }

    void frameSize_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("kept");
        // 1 << 20 is 1,048,576 bytes and must pass; 17 << 20 is 17,825,792 bytes and must be
        // refused.
        QTest::newRow("one MiB") << (1 << 20) << true;
        QTest::newRow("above the limit") << (17 << 20) << false;
    }

    void frameSize()
    {
        QFETCH(int, bytes);
        QFETCH(bool, kept);
        FakeObs fake;
        OBSWebSocketClient client;
        QVERIFY(connected(fake, client));
        // The big frame shows as one sigExitStarted when the client reads it. The kept row waits
        // for that signal, and the refused row demands that it did not come.
        QSignalSpy exit(&client, &OBSWebSocketClient::sigExitStarted);
        QSignalSpy state(&client, &OBSWebSocketClient::sigConnectStateChanged);
        const QString line = QStringLiteral("bytes came, the connection is closed");
        // The log is shared by the whole run, so an earlier row may already have written this
        // line; only the increase counts.
        const int before = LogCapture::countContaining(line);
        QVERIFY(fake.command({{"big", bytes}}));
        if (kept) {
            QVERIFY(fake.waitFor([&] { return exit.count() == 1; }));
            QVERIFY(client.isConnected());
            QCOMPARE(LogCapture::countContaining(line), before);
            return;
        }
        // A refused frame costs the connection: the wait ends with the change to false, after
        // which the log must hold exactly one more line.
        QVERIFY(fake.waitFor([&] { return state.count() == 1; }));
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QCOMPARE(exit.count(), 0);
        QCOMPARE(LogCapture::countContaining(line), before + 1);
    }

    void batchGoesAsOp8()
    {
        FakeObs fake;
        OBSWebSocketClient client;
        QVERIFY(connected(fake, client));
        QStringList heard;
        record(client, heard);
        const QJsonObject data{{"requests", QJsonArray{QJsonObject{{"requestType", "GetVersion"}, {"requestId", "v"}}}}};
        // Given an id, sendRequest() returns that same id. The request type stays empty, because
        // the types of a batch stand inside its requests.
        QCOMPARE(client.sendRequest(OBSWebSocketOpCode::RequestBatch, QString(), data, QStringLiteral("b1")),
                 QStringLiteral("b1"));
        // This answer names no folder, so record() writes "recordDirectory:" with nothing behind
        // it, and that line is the fence.
        client.getRecordDirectory(QStringLiteral("fence"));
        QVERIFY(fake.waitFor([&] { return heard.contains(QStringLiteral("recordDirectory:")); }));
        const QJsonObject batch = fake.received().at(1);
        QCOMPARE(batch.value("op").toInt(), 8);
        // The fields of a batch stand in d beside requestId, not under requestData as they do for
        // a single request.
        QCOMPARE(batch.value("d").toObject(), (QJsonObject{{"requestId", "b1"}, {"requests", data.value("requests")}}));
        QCOMPARE(heard, QStringList{"recordDirectory:"});
    }

    void secondConnectWhileConnectingOpensNothing()
    {
        FakeObs fake;
        QVERIFY(fake.start({}));
        OBSWebSocketClient client;
        client.setWebSocketServerHost(QStringLiteral("127.0.0.1"));
        client.setWebSocketServerPort(quint16(fake.port));
        QSignalSpy hello(&client, &OBSWebSocketClient::sigHelloFinished);
        // The second call comes while the first is still under way, the third after the handshake.
        // Neither may open another connection.
        client.connectToOBSStudioWebSocketServer();
        client.connectToOBSStudioWebSocketServer();
        QVERIFY(fake.waitFor([&] { return hello.count() > 0; }));
        client.connectToOBSStudioWebSocketServer();
        // Sent after the third connect call, so opens() is read only once the server has received
        // something later than it.
        client.getVersion(QStringLiteral("fence"));
        QVERIFY(fake.waitFor([&] { return fake.requestTypes().contains(QStringLiteral("GetVersion")); }));
        QCOMPARE(fake.opens(), 1);
        QCOMPARE(hello.count(), 1);
        QVERIFY(client.isConnected());
    }

    void requestsBeforeIdentifiedAreDropped()
    {
        FakeObs fake;
        // The server holds back its answer to the identify until the "identified" command, which
        // keeps the client in the state between the two.
        QVERIFY(fake.start({"--hold-identified"}));
        OBSWebSocketClient client;
        client.setWebSocketServerHost(QStringLiteral("127.0.0.1"));
        client.setWebSocketServerPort(quint16(fake.port));
        QSignalSpy hello(&client, &OBSWebSocketClient::sigHelloFinished);
        client.connectToOBSStudioWebSocketServer();
        QVERIFY(fake.waitFor([&] { return fake.received().size() == 1; }));
        // The request must be dropped, not queued: if it were kept for later, ToggleRecord would
        // stand ahead of GetVersion in the list compared below.
        client.toggleRecord(QString());
        QVERIFY(fake.command({{"identified", true}}));
        QVERIFY(fake.waitFor([&] { return hello.count() > 0; }));
        client.getVersion(QStringLiteral("fence"));
        QVERIFY(fake.waitFor([&] { return fake.requestTypes().contains(QStringLiteral("GetVersion")); }));
        QCOMPARE(fake.requestTypes(), QStringList{"GetVersion"});
        QCOMPARE(fake.closes(), QList<int>());
    }

    void closeByServer_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("normal close") << 1000 << true;
        QTest::newRow("going away") << 1001 << true;
        // In the obs-websocket protocol 4011 tells that the session was ended on the OBS side by
        // its user, so reconnecting at once would undo that choice.
        QTest::newRow("disconnected by its user") << 4011 << false;
    }

    // Closed by the server with automatic reconnection on: a new connection
    // comes by itself, or, after 4011, only when the user connects again.
    void closeByServer()
    {
        QFETCH(int, code);
        QFETCH(bool, reconnects);
        FakeObs fake;
        OBSWebSocketClient client;
        QVERIFY(connected(fake, client));
        client.enableAutoReconnect(true);
        // Neither text contains the other, since "not" follows the colon, so each decision of the
        // timer is counted by itself.
        const int connecting = LogCapture::countContaining(QStringLiteral("reconnection timer: connecting"));
        const int waiting = LogCapture::countContaining(QStringLiteral("reconnection timer: not connecting"));
        // This spy starts after the first handshake, so a count above zero means a second one.
        QSignalSpy hello(&client, &OBSWebSocketClient::sigHelloFinished);
        QVERIFY(fake.command({{"close", code}}));
        if (reconnects) {
            QVERIFY(fake.waitFor([&] { return hello.count() > 0; }));
            QCOMPARE(LogCapture::countContaining(QStringLiteral("reconnection timer: connecting")), connecting + 1);
            QCOMPARE(fake.opens(), 2);
            return;
        }
        // Nothing arrives at the server in this case. The log line shows that the timer ran and
        // declined, which a mere pause without a connection would not prove.
        QVERIFY(fake.waitFor([&] {
            return LogCapture::countContaining(QStringLiteral("reconnection timer: not connecting")) > waiting;
        }));
        QVERIFY(client.isReconnectPaused());
        QCOMPARE(fake.opens(), 1);
        // A connect call made by the user goes through in spite of the pause.
        client.connectToOBSStudioWebSocketServer();
        QVERIFY(fake.waitFor([&] { return hello.count() > 0; }));
        QCOMPARE(fake.opens(), 2);
    }

    void noReconnectionWhenOff()
    {
        FakeObs fake;
        OBSWebSocketClient client;
        QVERIFY(connected(fake, client));
        QSignalSpy state(&client, &OBSWebSocketClient::sigConnectStateChanged);
        QSignalSpy error(&client, &OBSWebSocketClient::sigError);
        const QString line = QStringLiteral("not connecting, automatic reconnection is off");
        const int before = LogCapture::countContaining(line);
        QVERIFY(fake.command({{"close", 1000}}));
        QVERIFY(fake.waitFor([&] { return LogCapture::countContaining(line) > before; }));
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        // After a handshake a close is no failure to connect.
        QCOMPARE(error.count(), 0);
        QCOMPARE(fake.opens(), 1);
    }

    // Nobody listens on the port: every attempt fails, is an error (no
    // handshake ever came) and is tried again.
    void unreachableServerIsRetried()
    {
        // A server is started and ended again just to learn a port on which nobody listens any
        // more.
        int port = 0;
        {
            FakeObs gone;
            QVERIFY(gone.start({}));
            port = gone.port;
        }
        OBSWebSocketClient client;
        client.setWebSocketServerHost(QStringLiteral("127.0.0.1"));
        client.setWebSocketServerPort(quint16(port));
        client.enableAutoReconnect(true);
        QSignalSpy error(&client, &OBSWebSocketClient::sigError);
        // The port is part of the text, so attempts on the servers of other tests are not counted.
        const QString line = QStringLiteral("reconnection timer: connecting to 127.0.0.1:%1").arg(port);
        const int before = LogCapture::countContaining(line);
        client.connectToOBSStudioWebSocketServer();
        // The first error belongs to the call above and the other two to the timer, which is why
        // at least two timer lines are expected next.
        QTRY_VERIFY_WITH_TIMEOUT(error.count() >= 3, 10000);
        QVERIFY(LogCapture::countContaining(line) >= before + 2);
        // Failing to reach a server does not pause the retries; a refused password does.
        QVERIFY(!client.isReconnectPaused());
        client.enableAutoReconnect(false);
    }

    void refusedPasswordIsAnErrorAndPauses()
    {
        FakeObs fake;
        QVERIFY(fake.start({"--password", "right"}));
        OBSWebSocketClient client;
        client.setWebSocketServerHost(QStringLiteral("127.0.0.1"));
        client.setWebSocketServerPort(quint16(fake.port));
        client.setWebSocketServerPassword(QStringLiteral("wrong"));
        // With reconnection on, the pause found below must come from the refusal and not from the
        // switch.
        client.enableAutoReconnect(true);
        QSignalSpy error(&client, &OBSWebSocketClient::sigError);
        client.connectToOBSStudioWebSocketServer();
        QVERIFY(fake.waitFor([&] { return error.count() > 0; }));
        QCOMPARE(error.at(0).at(0).toString(), OBSTexts::failedToConnect());
        // 4009 is the protocol's code for failed authentication. A single entry means that the
        // wrong password was tried just once up to here.
        QCOMPARE(fake.closes(), QList<int>{4009});
        QVERIFY(client.isReconnectPaused());
        // A changed password is worth another try.
        client.setWebSocketServerPassword(QStringLiteral("right"));
        // The new password lifts the pause at once, without a connect call.
        QVERIFY(!client.isReconnectPaused());
    }
};

// Signals, timers and sockets need an event loop but no windows, so the variant without a GUI
// application is enough.
QTEST_GUILESS_MAIN(TestObsClient)
#include "tst_obsclient.moc"
