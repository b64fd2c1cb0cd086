/*
 * Drives the OBS panel through its widgets, as a user would, against a fake server that records
 * connections, frames and close codes. A typical test starts the server, fills in the connection
 * window, waits for a handshake or a log line, then checks the SQLite table, the keychain, the log
 * and the labels. The log is shared by the whole run, so tests compare its counts with a baseline
 * taken beforehand. The environment picks one of two modes: with a session bus the password is
 * expected in the keychain, otherwise a warning is expected. The database file is removed before
 * each test, so stored servers don't carry over.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obspropertyinspectortexts.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "core/tbbuiltinactions.h"
#include "fakeobskit.h"
#include "tbkeychainstore.h"
#include "utilities.h"

// The OBS Studio panel against the stand-in server: what it stores and where
// the password goes, what it asks after the handshake, and its rows. Runs
// inside a private session bus with a real Secret Service
// (TB_KEYCHAIN_TEST=session) and without any bus (TB_KEYCHAIN_TEST=nobus).
class TestObsPanel : public QObject
{
    Q_OBJECT

    bool sessionMode() const { return qEnvironmentVariable("TB_KEYCHAIN_TEST") == QLatin1String("session"); }

    // Runs the sqlite3 command line tool on the panel's database file, so the checks see what was
    // really written, not what the panel holds in memory. Only standard output is read: a missing
    // table or a failed statement gives an empty string, which differs from the "0" of a count
    // over an empty table. Columns come back joined by "|".
    static QString sqlite(const QString& statement)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {Utilities::getDatabasePath(), statement});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    static void dropDatabase() { QFile::remove(Utilities::getDatabasePath()); }

    // Turns the asynchronous keychain read into a blocking one of up to ten seconds. A timeout is
    // reported as Unavailable and leaves *text alone; a finished read overwrites *text whatever
    // its result. The wait sees only emissions that come after it starts, so this relies on read()
    // not finishing inside the call.
    static TBKeychainStore::Result keychainRead(const QString& key, QString* text)
    {
        TBKeychainStore store(OBSPropertyInspector::keychainService());
        QSignalSpy read(&store, &TBKeychainStore::sigReadFinished);
        store.read(key);
        if (!read.wait(10000))
            return TBKeychainStore::Unavailable;
        *text = read.at(0).at(2).toString();
        return read.at(0).at(1).value<TBKeychainStore::Result>();
    }

    template <typename T>
    static T* find(QWidget* root, const char* name)
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }

    // Returns right after the click, while the connection is still being made, so callers must
    // wait for a sign from the server, a spy or the log. The same button disconnects when a
    // connection is up, so call this only while disconnected.
    static void connectByWindow(OBSPropertyInspector& panel, int port, const QString& password)
    {
        QWidget* w = panel.connectionWindow();
        find<QLineEdit>(w, "obsServerHost")->setText(QStringLiteral("127.0.0.1"));
        find<QLineEdit>(w, "obsServerPort")->setText(QString::number(port));
        find<QLineEdit>(w, "obsServerPassword")->setText(password);
        find<QPushButton>(w, "obsConnectButton")->click();
    }

    // A panel that goes, with its client, before the next one comes.
    static void drop(std::unique_ptr<OBSPropertyInspector>& panel)
    {
        panel.reset();
        // Objects released with deleteLater() would otherwise live until the event loop handles
        // them, and could still act beside the next panel. This deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches the test's folder recursively, hidden files included, for the raw bytes of the
    // secret. A file that can't be opened is skipped and so isn't reported.
    static QStringList filesContaining(const QByteArray& secret)
    {
        QStringList found;
        QDirIterator files(qEnvironmentVariable("TB_TEST_TMP"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                found << file.fileName();
        }
        return found;
    }

    // The requests expected after a handshake, in the order they must be sent: one test compares
    // the whole list, while others use only its size to know that the questions are complete.
    static const QStringList& fifteenGets()
    {
        static const QStringList gets{
            "GetVersion",           "GetRecordDirectory",   "GetStreamStatus",        "GetRecordStatus",
            "GetReplayBufferStatus", "GetVirtualCamStatus", "GetStudioModeEnabled",   "GetSceneCollectionList",
            "GetSceneList",         "GetInputList",         "GetGroupList",           "GetInputKindList",
            "GetTransitionKindList", "GetSceneTransitionList", "GetCurrentSceneTransition"};
        return gets;
    }

private slots:
    void initTestCase()
    {
        LogCapture::install();
        // Any value other than "session" counts as the mode without a bus. That mode insists that
        // no bus address is set, since a reachable keychain would upset the expected warnings.
        if (!sessionMode()) {
            QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
            return;
        }
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run through keychain-session.sh");
        const QString unavailable = qEnvironmentVariable("TB_KEYCHAIN_UNAVAILABLE");
        // A skip here, in initTestCase, skips every test of the class, not just this function.
        if (!unavailable.isEmpty())
            QSKIP(qPrintable("no Secret Service in this test session: " + unavailable));
    }

    // The program makes its folders at start; the panel expects them.
    void init()
    {
        // This runs before each test function and each data row. With no database file, a panel
        // starts from its defaults, unless the test itself writes a server row first.
        dropDatabase();
        QVERIFY(QDir().mkpath(Utilities::getConfigPath()));
    }

    void handshakeStoresTheServerAndAsks()
    {
        const QString password = QStringLiteral("tb-obs-secret-41c7");
        FakeObs fake;
        QVERIFY(fake.start({"--password", password}));
        auto panel = std::make_unique<OBSPropertyInspector>();
        // Taken before connecting, so that the later checks count only the warnings of this test's
        // panels.
        const int warnings = LogCapture::countContaining(QStringLiteral("OBS Studio: no keychain"));
        connectByWindow(*panel, fake.port, password);
        QVERIFY(fake.waitFor([&] { return fake.requestTypes().size() == fifteenGets().size(); }));
        const QList<QJsonObject> frames = fake.received(1);
        QCOMPARE(frames.at(0).value("op").toInt(), 1);
        QCOMPARE(fake.requestTypes(1), fifteenGets());
        // Frame 0 is the op 1 message checked above, so the requests start at 1: sixteen frames in
        // all for fifteen requests. A missing requestId or requestData reads as empty too, so
        // these checks accept both an absent and an empty field.
        for (int i = 1; i < frames.size(); ++i) {
            const QJsonObject d = frames.at(i).value("d").toObject();
            QCOMPARE(d.value("requestId").toString(), QString());
            QCOMPARE(d.value("requestData").toObject(), QJsonObject());
        }
        QCOMPARE(fake.closes(), QList<int>());
        QVERIFY(panel->isConnectionAvailable());
        QTRY_COMPARE_WITH_TIMEOUT(sqlite("SELECT * FROM OBSServerInfo ORDER BY rowid DESC LIMIT 1"),
                                  QStringLiteral("127.0.0.1|%1||1").arg(fake.port), 10000);

        if (sessionMode()) {
            QString stored;
            QTRY_COMPARE_WITH_TIMEOUT(keychainRead(QStringLiteral("127.0.0.1:%1").arg(fake.port), &stored),
                                      TBKeychainStore::Done, 10000);
            QCOMPARE(stored, password);
            drop(panel);
            // A new panel finds the password and connects by itself.
            panel = std::make_unique<OBSPropertyInspector>();
            QVERIFY(fake.waitFor([&] { return fake.requestTypes(2).size() == fifteenGets().size(); }));
            QCOMPARE(LogCapture::countContaining(QStringLiteral("OBS Studio: no keychain")), warnings);
        } else {
            QVERIFY(fake.waitFor(
                [&] { return LogCapture::countContaining(QStringLiteral("OBS Studio: no keychain")) == warnings + 1; }));
            drop(panel);
            // Without a keychain the password lived for that run only.
            const QString paused = QStringLiteral("not connecting, automatic reconnection waits for the user");
            const int before = LogCapture::countContaining(paused);
            panel = std::make_unique<OBSPropertyInspector>();
            // The saved row still makes the new panel connect by itself, but it has no password to
            // give, so the server closes with 4009, the same code a wrong password gets.
            QVERIFY(fake.waitFor([&] { return fake.closes() == QList<int>{4009}; }));
            QVERIFY(fake.waitFor([&] { return LogCapture::countContaining(paused) > before; }));
            QVERIFY(panel->client()->isReconnectPaused());
            // Each of the two panels logs the warning once, hence two more than the baseline.
            QCOMPARE(LogCapture::countContaining(QStringLiteral("OBS Studio: no keychain")), warnings + 2);
        }
        drop(panel);
        // The search comes after the panel is gone, so anything written while it was closing is
        // covered as well.
        QCOMPARE(filesContaining(password.toUtf8()), QStringList());
        QCOMPARE(LogCapture::countContaining(password), 0);
    }

    void wrongPasswordIsShownAndNothingStored()
    {
        FakeObs fake;
        QVERIFY(fake.start({"--password", "right"}));
        OBSPropertyInspector panel;
        const QString line = QStringLiteral("reconnection timer: not connecting");
        const int before = LogCapture::countContaining(line);
        connectByWindow(panel, fake.port, QStringLiteral("wrong"));
        // This log line shows that the client has decided against another try. Only then does the
        // list of closes mean something: a retry would have added a second 4009.
        QVERIFY(fake.waitFor([&] { return LogCapture::countContaining(line) > before; }));
        QCOMPARE(fake.closes(), QList<int>{4009});
        auto* error = find<QLabel>(panel.connectionWindow(), "obsErrorLabel");
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), OBSTexts::failedToConnect());
        // A "0" also proves that the table exists, because a query on a missing table would give
        // an empty string here.
        QCOMPARE(sqlite("SELECT count(*) FROM OBSServerInfo"), QStringLiteral("0"));
        QVERIFY(!panel.isConnectionAvailable());
    }

    void closedConnectionComesBackUntilReset()
    {
        FakeObs fake;
        QVERIFY(fake.start({"--password", "pw"}));
        OBSPropertyInspector panel;
        QSignalSpy hello(panel.client(), &OBSWebSocketClient::sigHelloFinished);
        connectByWindow(panel, fake.port, QStringLiteral("pw"));
        QVERIFY(fake.waitFor([&] { return hello.count() == 1; }));
        // After a close with 1000 the client reconnects without help, which gives the second
        // handshake and the second open.
        QVERIFY(fake.command({{"close", 1000}}));
        QVERIFY(fake.waitFor([&] { return hello.count() == 2; }));
        QCOMPARE(fake.opens(), 2);
        // Wait until the password is really in the keychain before resetting. Otherwise the
        // NotFound below could merely mean that it had not been stored yet.
        if (sessionMode()) {
            QString stored;
            QTRY_COMPARE_WITH_TIMEOUT(keychainRead(QStringLiteral("127.0.0.1:%1").arg(fake.port), &stored),
                                      TBKeychainStore::Done, 10000);
        }

        const QString line = QStringLiteral("reconnection timer: not connecting");
        const int before = LogCapture::countContaining(line);
        find<QPushButton>(panel.connectionWindow(), "obsResetButton")->click();
        QVERIFY(fake.waitFor([&] { return LogCapture::countContaining(line) > before; }));
        // Reset saves a row with the default address and port and the flag at 0, so the newest row
        // no longer names the fake server. The keychain check below therefore uses the old port.
        QCOMPARE(sqlite("SELECT * FROM OBSServerInfo ORDER BY rowid DESC LIMIT 1"), QStringLiteral("127.0.0.1|4455||0"));
        QVERIFY(!panel.isConnectionAvailable());
        if (sessionMode()) {
            QString stored;
            QCOMPARE(keychainRead(QStringLiteral("127.0.0.1:%1").arg(fake.port), &stored), TBKeychainStore::NotFound);
        }
        // The fence: the next connection is the user's.
        QCOMPARE(fake.opens(), 2);
        connectByWindow(panel, fake.port, QStringLiteral("pw"));
        QVERIFY(fake.waitFor([&] { return hello.count() == 3; }));
        // An automatic reconnection slipping in after the reset would have made this number higher
        // than 3.
        QCOMPARE(fake.opens(), 3);
    }

    void closedByItsUserWaitsForTheButton()
    {
        FakeObs fake;
        QVERIFY(fake.start({}));
        OBSPropertyInspector panel;
        QSignalSpy hello(panel.client(), &OBSWebSocketClient::sigHelloFinished);
        connectByWindow(panel, fake.port, QString());
        QVERIFY(fake.waitFor([&] { return hello.count() == 1; }));
        const QString line = QStringLiteral("reconnection timer: not connecting");
        const int before = LogCapture::countContaining(line);
        QVERIFY(fake.command({{"close", 4011}}));
        QVERIFY(fake.waitFor([&] { return LogCapture::countContaining(line) > before; }));
        QCOMPARE(fake.opens(), 1);
        // Unlike a reset or a refused password, this close leaves the connection marked as
        // available. The button then reconnects with the values already in place, without any
        // retyping.
        QVERIFY(panel.isConnectionAvailable());
        find<QPushButton>(panel.connectionWindow(), "obsConnectButton")->click();
        QVERIFY(fake.waitFor([&] { return hello.count() == 2; }));
        QCOMPARE(fake.opens(), 2);
    }

    // Starts from a database that already holds a password and checks where it goes. The double
    // quote in the password shows that it survives the trip unchanged; inside the single-quoted
    // SQL text it needs no escaping, and QProcess passes the statement without a shell.
    void passwordInTheDatabaseMoves()
    {
        const QString password = QStringLiteral("pw\"1");
        FakeObs fake;
        QVERIFY(fake.start({"--password", password}));
        sqlite(QStringLiteral("CREATE TABLE OBSServerInfo(ServerHost TEXT, ServerPort INTEGER, ServerPassword TEXT, "
                              "ConnectionAvailable INTEGER); INSERT INTO OBSServerInfo VALUES('127.0.0.1', %1, "
                              "'pw\"1', 1);")
                   .arg(fake.port));
        // Taken before the panel exists, so that a warning logged during its construction counts
        // too.
        const int warnings = LogCapture::countContaining(QStringLiteral("OBS Studio: no keychain"));
        OBSPropertyInspector panel;
        QVERIFY(fake.waitFor([&] { return fake.requestTypes(1).size() == fifteenGets().size(); }));
        QCOMPARE(fake.closes(), QList<int>());
        if (sessionMode()) {
            QString stored;
            // Read once, without polling: the password must already be in the keychain by the time
            // the fifteen requests have arrived.
            QCOMPARE(keychainRead(QStringLiteral("127.0.0.1:%1").arg(fake.port), &stored), TBKeychainStore::Done);
            QCOMPARE(stored, password);
            // The save after the handshake adds a row instead of replacing the old one, so there
            // are two. The next query covers both, which shows that the old row lost its password
            // as well.
            QTRY_COMPARE_WITH_TIMEOUT(sqlite("SELECT count(*) FROM OBSServerInfo"), QStringLiteral("2"), 10000);
            QCOMPARE(sqlite("SELECT count(*) FROM OBSServerInfo WHERE ServerPassword <> ''"), QStringLiteral("0"));
        } else {
            // The save after the handshake keeps it for the next start's move.
            QTRY_COMPARE_WITH_TIMEOUT(sqlite("SELECT count(*) FROM OBSServerInfo"), QStringLiteral("2"), 10000);
            QCOMPARE(sqlite("SELECT ServerPassword FROM OBSServerInfo ORDER BY rowid DESC LIMIT 1"), password);
            QCOMPARE(LogCapture::countContaining(QStringLiteral("OBS Studio: no keychain")), warnings + 1);
        }
    }

    void emptyFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address") << "" << "4455" << OBSTexts::serverIpToolTips();
        QTest::newRow("no port") << "127.0.0.1" << "" << OBSTexts::serverPortToolTips();
        // With both fields empty the address message wins, so the address is checked before the
        // port.
        QTest::newRow("neither") << "" << "" << OBSTexts::serverIpToolTips();
    }

    void emptyFieldsSendNothing()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, message);
        FakeObs fake;
        QVERIFY(fake.start({}));
        OBSPropertyInspector panel;
        QWidget* w = panel.connectionWindow();
        find<QLineEdit>(w, "obsServerHost")->setText(host);
        find<QLineEdit>(w, "obsServerPort")->setText(port);
        find<QPushButton>(w, "obsConnectButton")->click();
        auto* error = find<QLabel>(w, "obsErrorLabel");
        // Checked straight after the click, with no waiting: the refusal must happen inside the
        // click itself.
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), message);
        // The fence: the first connection that reaches the server is this one.
        QSignalSpy hello(panel.client(), &OBSWebSocketClient::sigHelloFinished);
        connectByWindow(panel, fake.port, QString());
        QVERIFY(fake.waitFor([&] { return hello.count() == 1; }));
        QCOMPARE(fake.opens(), 1);
        QVERIFY(error->isHidden());
    }

    void typingChangesTheClientAndOptionsFollowTheConnection()
    {
        FakeObs fake;
        QVERIFY(fake.start({}));
        OBSPropertyInspector panel;
        QWidget* w = panel.connectionWindow();
        auto* host = find<QLineEdit>(w, "obsServerHost");
        QCOMPARE(host->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(find<QLineEdit>(w, "obsServerPort")->text(), QStringLiteral("4455"));
        QCOMPARE(find<QLineEdit>(w, "obsServerPassword")->echoMode(), QLineEdit::Password);
        // Typed keys go in at the cursor, so without clearing the field the new address would be
        // mixed with the default one.
        host->clear();
        QTest::keyClicks(host, QStringLiteral("10.0.0.7"));
        QCOMPARE(panel.client()->getWebSocketServerHost(), QStringLiteral("10.0.0.7"));
        QTest::keyClicks(find<QLineEdit>(w, "obsServerPassword"), QStringLiteral("abc"));
        QCOMPARE(panel.client()->getWebSocketServerPassword(), QStringLiteral("abc"));

        QWidget* options = find<QWidget>(&panel, "obsOptions");
        // The panel is never shown in this test, so isVisible() would be false for every child.
        // isHidden() tells the widget's own state.
        QVERIFY(options->isHidden());
        QSignalSpy hello(panel.client(), &OBSWebSocketClient::sigHelloFinished);
        QSignalSpy state(&panel, &OBSPropertyInspector::sigConnectionStateChanges);
        connectByWindow(panel, fake.port, QString());
        QVERIFY(fake.waitFor([&] { return hello.count() == 1; }));
        QVERIFY(!options->isHidden());
        QCOMPARE(find<QLabel>(&panel, "obsStatusLabel")->text(), OBSTexts::connectWithObs());
        auto* button = find<QPushButton>(w, "obsConnectButton");
        QCOMPARE(button->text(), OBSTexts::disconnectFromObs());
        // Connect while connected disconnects.
        button->click();
        // Two emissions are expected since the spy was set: one for the connection and one,
        // carrying false, for the disconnection.
        QVERIFY(fake.waitFor([&] { return state.count() == 2; }));
        QCOMPARE(state.at(1).at(0).toBool(), false);
        QVERIFY(options->isHidden());
        QCOMPARE(button->text(), OBSTexts::connectToObs());
    }

    void rowsOfTheAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("settings");
        // Names must be listed in the order of the rows list in the test, because the two lists
        // are compared item by item.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("texts");  // name=text of the selectors shown
        namespace A = TBBuiltInActions;
        QTest::newRow("scene") << QString(A::ObsScene) << QJsonObject{{"scene", "Main"}}
                               << QStringList{"obsSceneCollectionCaption", "obsSceneCollectionName", "obsSceneCaption",
                                              "obsSceneSelector"}
                               << QStringList{"obsSceneSelector=Main"};
        QTest::newRow("source") << QString(A::ObsSource) << QJsonObject{{"scene", "Main"}, {"sourceId", "Cam"}}
                                << QStringList{"obsSceneCollectionCaption", "obsSceneCollectionName",
                                               "obsSceneCaption", "obsSceneSelector", "obsSourceCaption",
                                               "obsSourceSelector"}
                                << QStringList{"obsSceneSelector=Main", "obsSourceSelector=Cam"};
        QTest::newRow("mixer audio") << QString(A::ObsMixerAudio) << QJsonObject{{"mixerSourceId", "Mic"}}
                                     << QStringList{"obsSceneCollectionCaption", "obsSceneCollectionName",
                                                    "obsSourceCaption", "obsMixerSelector"}
                                     << QStringList{"obsMixerSelector=Mic"};
        QTest::newRow("record") << QString(A::ObsRecord) << QJsonObject{} << QStringList{} << QStringList{};
    }

    void rowsOfTheAction()
    {
        QFETCH(QString, action);
        QFETCH(QJsonObject, settings);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, texts);
        // No server is connected here, so the selectors must take their texts from the settings
        // alone.
        OBSPropertyInspector panel;
        // A source first, so that every row has been shown once.
        panel.showActionSettings(TBBuiltInActions::ObsSource, QStringLiteral("c0"), {});
        panel.showActionSettings(action, QStringLiteral("c1"), settings);
        const QStringList rows{"obsSceneCollectionCaption", "obsSceneCollectionName", "obsSceneCollectionSelector",
                               "obsSceneCaption",           "obsSceneSelector",       "obsSourceCaption",
                               "obsSourceSelector",         "obsMixerSelector"};
        QStringList visible;
        for (const QString& name : rows) {
            QWidget* row = panel.findChild<QWidget*>(name);
            QVERIFY2(row, qPrintable(name));
            if (!row->isHidden())
                visible << name;
        }
        QCOMPARE(visible, shown);
        for (const QString& pair : texts) {
            // "obsSceneSelector=Main" splits into the object name and the expected text, so
            // neither may contain an equals sign.
            const QStringList parts = pair.split('=');
            QCOMPARE(panel.findChild<QPushButton*>(parts.at(0))->text(), parts.at(1));
        }
    }

    void hidingForgetsTheAction()
    {
        OBSPropertyInspector panel;
        // Shown first, so that the later hide() is a real change of state.
        panel.show();
        panel.showActionSettings(TBBuiltInActions::ObsMixerAudio, QStringLiteral("ctx"),
                                 {{"mixerSourceId", "Mic"}, {"other", 1}});
        QSignalSpy settings(&panel, &OBSPropertyInspector::sigSetSettings);
        panel.onSelectOBSMixerSource(QStringLiteral("Desk"));
        QCOMPARE(settings.at(0).at(0).toString(), QStringLiteral("ctx"));
        // Only the mixer source is replaced; "other", which the panel was merely handed, is kept.
        // The extra parentheses stop the macro from splitting the braces at their commas.
        QCOMPARE(settings.at(0).at(1).toJsonObject(),
                 (QJsonObject{{"mixerSourceId", "Desk"}, {"other", 1}, {"sceneCollection", ""}}));
        panel.hide();
        panel.onSelectOBSMixerSource(QStringLiteral("Desk"));
        // The same choice after hiding carries no context and no "other", so a late selection
        // can't write into the action shown before.
        QCOMPARE(settings.at(1).at(0).toString(), QString());
        QCOMPARE(settings.at(1).at(1).toJsonObject(), (QJsonObject{{"mixerSourceId", "Desk"}, {"sceneCollection", ""}}));
    }

    void choosingTheShownItemEmitsNothing()
    {
        OBSDropDownSelectButton button;
        button.addItem(QStringLiteral("A"));
        button.addItem(QStringLiteral("B"));
        button.setText(QStringLiteral("A"));
        button.resize(120, 24);
        button.show();
        QSignalSpy chosen(&button, &OBSDropDownSelectButton::selectChange);
        auto choose = [&button](const QString& text) {
            // The pick is queued before the click so that it can run while the menu is open, in
            // the menu's own event loop. The checks after choose() rely on it having run. The text
            // is copied into the inner lambda, so it doesn't depend on the caller's string.
            QTimer::singleShot(0, &button, [&button, text] {
                for (QAction* action : button.menu()->actions()) {
                    if (action->text() == text) {
                        button.menu()->setActiveAction(action);
                        QTest::keyClick(button.menu(), Qt::Key_Return);
                    }
                }
            });
            QTest::mouseClick(&button, Qt::LeftButton);
        };
        choose(QStringLiteral("A"));
        QCOMPARE(button.menu()->defaultAction()->text(), QStringLiteral("A"));
        QVERIFY(!button.menu()->defaultAction()->icon().isNull());
        // The fence: another item is told.
        choose(QStringLiteral("B"));
        // Had choosing "A" emitted as well, there would be two entries and the first would be "A".
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("B"));
        QCOMPARE(button.text(), QStringLiteral("B"));
    }
};

// Q_OBJECT in a source file makes moc write its output to the .moc file included below, which must
// follow the class definition.
QTEST_MAIN(TestObsPanel)
#include "tst_obspanel.moc"
