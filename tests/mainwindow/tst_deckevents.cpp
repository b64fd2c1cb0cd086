// Decks and the computer through the main window, in-process, with real
// virtual decks and the echo test plugin: a key press running its action, a
// window press waking the deck, decks plugged in and pulled out while the
// program runs, and sleep and screen lock as the system reports them (the
// decks pass the control lines to the program's injection socket).
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "languageutilities.h"
#include "mainwindow/tbdebugger.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "pluginhostkit.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace PluginHostKit;

namespace {

// Runs one main window against a virtual deck and checks what reaches the deck, the plugin and the
// logs. The slots share the window, the first deck and the echo log made in initTestCase, and they
// run in the order they are declared. A check notes a position or count in a log, triggers
// something by a control line or a window call, then waits for entries beyond that point. State
// carries over between slots: the deck plugged in by decksPluggedAndPulledWhileRunning stays, so
// the lock and sleep slots cover two decks.
const QString PageNext = QStringLiteral("com.velmora.tessaboard.page.next");
constexpr int NextKey = 7;
// Differs from NextKey, so an image for key 3 after the clear can be told from a redraw of the
// pressed key 7.
constexpr int EchoKey = 3;

// Returns the log entries from index from onwards, or just those whose "cmd" matches when cmd is
// not empty. A from at or past the end gives an empty list. It must not be negative, which is why
// callers check a marker for -1 before using it.
QList<QJsonObject> since(const VDeckProcess& deck, int from, const QString& cmd = QString())
{
    QList<QJsonObject> out;
    const QList<QJsonObject> all = deck.log();
    for (int i = from; i < all.size(); ++i) {
        if (cmd.isEmpty() || all.at(i).value("cmd") == cmd)
            out.append(all.at(i));
    }
    return out;
}

// Reads the log anew on each poll and succeeds once at least count matching entries exist, so
// extra entries do not fail it. Waiting runs the event loop, which the window needs because it
// lives in this same process.
bool waitSince(const VDeckProcess& deck, int from, const QString& cmd, int count = 1)
{
    return QTest::qWaitFor([&]() { return since(deck, from, cmd).size() >= count; }, 10000);
}

} // namespace

class TestDeckEvents : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    // Declared before window, so that even without cleanupTestCase the members are destroyed in
    // reverse and the window goes before the decks it uses.
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<VDeckProcess> plugged;  // a deck of another model, plugged in later
    std::unique_ptr<TessaBoard> window;
    EchoLog log;
    // Empty until the echo plugin has registered; it then selects that plugin's entries in log.
    QString echo;
    QString firstPage;
    QString secondPage;
    QString profilePath;

    // Can be null while the window changes decks, so the wait for a new model tests the pointer
    // before using it.
    TBDeviceDisplayWidget* shown() const { return window->actionCanvasWidget->getCurrentDisplayWidget(); }
    QString debugText() const { return window->debuggerWindow()->view()->toPlainText(); }
    // The pointers stay owned by the members. The second deck is included only after
    // decksPluggedAndPulledWhileRunning has set plugged.
    QList<VDeckProcess*> decks() const
    {
        QList<VDeckProcess*> all{deck.get()};
        if (plugged)
            all.append(plugged.get());
        return all;
    }

    // Unpacks the frames the plugin received: each log entry holds one as JSON text. The index
    // from counts frames, not entries of a deck's log. Text that does not parse still yields an
    // empty object, so the positions stay aligned with the log.
    QList<QJsonObject> frames(int from = 0) const
    {
        QList<QJsonObject> out;
        const QList<QJsonObject> all = log.entries("frame", echo);
        for (int i = from; i < all.size(); ++i)
            out.append(QJsonDocument::fromJson(all.at(i).value("frame").toString().toUtf8()).object());
        return out;
    }
    int framesWith(const QString& event, int from = 0) const
    {
        int n = 0;
        for (const QJsonObject& f : frames(from))
            n += f.value("event") == event;
        return n;
    }

    // The deck logs wake once what it was sent before has all arrived (the
    // wake goes before packets still queued, so callers wait for those first).
    int wakeMarker(VDeckProcess& on, const QString& onModel)
    {
        // Counted before sending, so an older wake cannot satisfy the wait: with 2 wakes logged,
        // it waits for the third.
        const int wakes = on.log("wake").size();
        window->actionCanvasWidget->getDevice(onModel, QString())->sendWakeUpScreenPack();
        // On success this is the log size, an index past the wake entry itself; on timeout it is
        // -1.
        return on.waitFor("wake", wakes + 1) ? on.log().size() : -1;
    }

    // Callers use the result as the index of the marking entry: marker + 1 is where later entries
    // start, and marker - from is how many lie before it. A negative value means failure.
    int queuedMarker(VDeckProcess& on, const QString& onModel)
    {
        return MainWindowKit::queuedMarker(*window, on, onModel);
    }

    // The program has handled the system event once its log line is in.
    static bool waitLogged(const QString& text, int count)
    {
        // The count is a total over the whole program log, which still holds lines from earlier
        // slots. Callers therefore read the present count first and pass that plus one.
        return QTest::qWaitFor([&]() { return programLog().count(text) >= count; }, 10000);
    }

    // Looked up by object name and null if there is no such child, so the slot that uses it
    // verifies the pointer first.
    QTimer* reconnectTimer() const { return window->findChild<QTimer*>(QStringLiteral("wakeReconnectTimer")); }

private slots:
    void initTestCase()
    {
        // Set before the window is created, so that anything reading it during startup already
        // finds it.
        qputenv("TB_AUDIOCAPTURE", "none");
        installProgramLog();
        log = EchoLog(QStringLiteral("deck-events.log"));
        installEcho();
        // Lets the pointer type travel through queued signals and be stored in a QVariant.
        qRegisterMetaType<TBDevice*>();

        MainWindowKit::keepEchoRegistration(this, echo);
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDE1"), deck, window);
        // A failed check inside the helper returns only from the helper. Without this test the
        // lines below would go on with a window that may not exist.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([this]() { return !echo.isEmpty(); }, 10000));
        window->showDebuggerWindow();

        // A profile of two pages, the next-page key on the first.
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(model, QString());
        QVERIFY(!profile.isEmpty());
        const QPoint at = Utilities::getKeyPosition(model, NextKey);
        QJsonObject manifest = profile.manifest.object();
        // Actions are keyed by position as "x,y", so a point (2, 1) would give "2,1". The insert
        // replaces the whole Actions object, leaving this key as the page's only action.
        manifest.insert("Actions", QJsonObject{{QStringLiteral("%1,%2").arg(at.x()).arg(at.y()),
                                                QJsonObject{{"UUID", PageNext},
                                                            {"ActionID", "0e0c0000-0000-4000-8000-00000000ae71"},
                                                            {"Settings", QJsonObject()},
                                                            {"State", 0},
                                                            {"States", QJsonArray{QJsonObject()}}}}});
        // object() returned a copy, so the edited manifest has to be put back before saving.
        profile.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(profile));
        profilePath = profile.profilePath;
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = model;
        window->onSelectProfile(information);
        TBPages* bar = shown()->getPages();
        // The click adds a page and also moves to it, which is why the name read below is the
        // second page's.
        bar->addButton->click();
        QCOMPARE(bar->pageCount, 2);
        secondPage = bar->pageProfileName();
        // The second page shows an echo key.
        ProfileData page = store->getProfileData(secondPage, bar->pageProfilePath());
        QVERIFY(!page.isEmpty());
        const QPoint echoAt = Utilities::getKeyPosition(model, EchoKey);
        QJsonObject pageManifest = page.manifest.object();
        pageManifest.insert("Actions", QJsonObject{{QStringLiteral("%1,%2").arg(echoAt.x()).arg(echoAt.y()),
                                                    QJsonObject{{"UUID", "com.test.echo.act"},
                                                                {"ActionID", "0e0c0000-0000-4000-8000-00000000ec40"},
                                                                {"Settings", QJsonObject()},
                                                                {"State", 0},
                                                                {"States", QJsonArray{QJsonObject{{"Title", "E"}}}}}}});
        page.manifest = QJsonDocument(pageManifest);
        QVERIFY(store->saveProfile(page));
        // Pages count from 1 here. The key test has to start on the first page, where the
        // next-page key sits.
        bar->clickPage(1);
        firstPage = profile.profileName;
        QCOMPARE(bar->pageProfileName(), firstPage);
    }

    void cleanupTestCase()
    {
        window.reset();
        plugged.reset();
        deck.reset();
    }

    // Next page acts once, on release: the press shows only the pressed key.
    void keyPressRunsItsAction()
    {
        // Attached before the press, so it records the lines for both press and release.
        QSignalSpy lines(window->actionCanvasWidget, &TBActionCanvasWidget::sigPrintLog);
        // Everything queued earlier has arrived by the marker, so entries from the one after it
        // belong to the press. A failed marker of -1 becomes 0, which the check below rejects.
        int from = queuedMarker(*deck, model) + 1;
        QVERIFY(from > 0);
        QVERIFY(deck->control(QStringLiteral("event %1 1").arg(NextKey)));
        QVERIFY(waitSince(*deck, from, "image"));
        const int marker = queuedMarker(*deck, model);
        QVERIFY(marker >= 0);
        // Keeps what lies strictly between the two markers: with from 41 and marker 45, the
        // entries 41 to 44.
        QList<QJsonObject> pressed = since(*deck, from).mid(0, marker - from);
        QStringList seen;
        for (const QJsonObject& line : pressed) {
            const QString cmd = line.value("cmd").toString();
            // Other commands are ignored. A clearAll is kept because it would show that the page
            // had already changed on the press.
            if (cmd == "image")
                seen.append(QStringLiteral("image %1").arg(line.value("key").toInt()));
            else if (cmd == "clearAll")
                seen.append(cmd);
        }
        QCOMPARE(seen.join(", "), QStringLiteral("image %1").arg(NextKey));

        from = deck->log().size();
        QVERIFY(deck->control(QStringLiteral("event %1 0").arg(NextKey)));
        QVERIFY(waitSince(*deck, from, "clearAll"));
        // A "finish" may close the pressed key's own upload before the new
        // page's: wait for the second page's echo key after the clear.
        QVERIFY(QTest::qWaitFor(
            [&]() {
                // Starts over on each poll, since the list is read again from the same position;
                // an echo key image counts only after a clear in that pass.
                bool cleared = false;
                for (const QJsonObject& line : since(*deck, from)) {
                    const QString cmd = line.value("cmd").toString();
                    cleared = cleared || cmd == "clearAll";
                    if (cleared && cmd == "image" && line.value("key").toInt() == EchoKey)
                        return true;
                }
                return false;
            },
            10000));
        const QList<QJsonObject> released = since(*deck, from);
        int clearAt = -1;
        int keyImageAt = -1;
        int imagesAfter = 0;  // of the second page's echo key
        for (int i = 0; i < released.size(); ++i) {
            const QString cmd = released.at(i).value("cmd").toString();
            // Holds the first clear, which splits the entries into the old page and the new one.
            if (cmd == "clearAll" && clearAt < 0)
                clearAt = i;
            else if (cmd == "image" && clearAt < 0 && released.at(i).value("key").toInt() == NextKey)
                keyImageAt = i;
            else if (cmd == "image" && clearAt >= 0 && released.at(i).value("key").toInt() == EchoKey)
                ++imagesAfter;
        }
        // The released key is redrawn before the page is cleared. For image 7, finish, clearAll,
        // image 3 the values are keyImageAt 0, clearAt 2 and imagesAfter 1.
        QVERIFY(keyImageAt >= 0 && keyImageAt < clearAt);
        QVERIFY(imagesAfter > 0);
        QCOMPARE(shown()->getPages()->pageProfileName(), secondPage);
        // The page change must also be saved in the profile's manifest on disk, not just shown in
        // the window.
        QCOMPARE(TestFiles::readJson(profilePath + "/manifest.json").value("Pages").toObject().value("Current").toString(),
                 secondPage);

        QStringList keyLines;
        for (const QList<QVariant>& line : lines) {
            if (line.at(0).toString().startsWith(QStringLiteral("按键")))
                keyLines.append(line.at(0).toString());
        }
        const QString text = QStringLiteral("按键%1被按下，UUID是'%2' ， keyEvent = '%3'");
        // Exactly two lines in this order: the wording is the same for press and release, and only
        // the last number differs, 1 and then 0.
        QCOMPARE(keyLines, (QStringList{text.arg(NextKey).arg(PageNext).arg(1), text.arg(NextKey).arg(PageNext).arg(0)}));
    }

    void windowPressWakesTheDeck()
    {
        // wakeUpCurrentDevice takes no model, so the log watched below is the right one only if
        // this deck is the one shown.
        QCOMPARE(shown()->getDeviceUUID(), model);
        int from = deck->log().size();
        window->wakeUpCurrentDevice();
        QVERIFY(waitSince(*deck, from, "wake"));
        // Read without a further wait, so the timer command has to be logged no later than the
        // wake.
        const QList<QJsonObject> timers = since(*deck, from, "screenOffTimer");
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first().value("value").toInt(), -1);

        // A deck that follows the screen saver is left dark; the second press
        // after the value is gone fences the first.
        const QString key = QStringLiteral("ScreenOffTime/") + model;
        // The temporary QSettings writes its change to the file when it is destroyed at the end of
        // the statement, before the window is asked to wake the deck.
        QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).setValue(key, -10087);
        from = deck->log().size();
        window->wakeUpCurrentDevice();
        QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).remove(key);
        window->wakeUpCurrentDevice();
        QVERIFY(waitSince(*deck, from, "wake"));
        // Two presses but one wake and one timer command: the first press must have sent neither.
        QCOMPARE(since(*deck, from, "wake").size(), 1);
        QCOMPARE(since(*deck, from, "screenOffTimer").size(), 1);
    }

    void decksPluggedAndPulledWhileRunning()
    {
        const QString other = QStringLiteral("TessaBoard[428S]");
        const int connects = framesWith("deviceDidConnect");
        plugged = std::make_unique<VDeckProcess>(QStringLiteral("VDP1"));
        QVERIFY(plugged->start({"--model", other}));
        QVERIFY(plugged->waitFor("open"));
        // The window turns to the new model.
        QVERIFY(QTest::qWaitFor([&]() { return shown() && shown()->getDeviceUUID() == other; }, 10000));
        QVERIFY(QTest::qWaitFor([&]() { return framesWith("deviceDidConnect") > connects; }, 10000));
        QString deviceId;
        // The last match wins, so connect frames from the first deck are passed over and the
        // newest device id remains.
        for (const QJsonObject& f : frames()) {
            if (f.value("event") == "deviceDidConnect")
                deviceId = f.value("device").toString();
        }

        const int disconnects = framesWith("deviceDidDisconnect");
        // Limits the search below to frames that came after the unplug.
        const int framesBefore = frames().size();
        QVERIFY(plugged->control("unplug"));
        QVERIFY(QTest::qWaitFor([&]() { return debugText().contains("event Remove device: device : " + other); },
                                10000));
        QVERIFY(QTest::qWaitFor([&]() { return framesWith("deviceDidDisconnect") > disconnects; }, 10000));
        bool toldForIt = false;
        // The id is compared too, so a disconnect reported for another deck does not count.
        for (const QJsonObject& f : frames(framesBefore))
            toldForIt |= f.value("event") == "deviceDidDisconnect" && f.value("device").toString() == deviceId;
        QVERIFY(toldForIt);
        const QString title = TessaBoard::titlePrefix() + QStringLiteral(" - ")
                              + LanguageUtilities::instance()->translate("DeviceNotDetected", QStringLiteral("未检测到设备！"));
        QVERIFY(QTest::qWaitFor([&]() { return window->windowTitle() == title; }, 10000));

        QVERIFY(plugged->control("plug"));
        // Counts from the start of the process: the first open came from plugging it in, the
        // second from this replug.
        QVERIFY(plugged->waitFor("open", 2));

        // A deck no model has is only logged.
        VDeckProcess unknown(QStringLiteral("VDU1"));
        QVERIFY(unknown.start());
        QVERIFY(QTest::qWaitFor(
            [&]() {
                return debugText().contains("vid  : 4660  pid: 22136  seralNumber  VDU1   event Access device: device : UnknownDevice");
            },
            10000));
        // Checked only after the program has logged the device, so the missing open is not just a
        // matter of timing.
        QVERIFY(unknown.log("open").isEmpty());

        window->activateDeviceView(model);
    }

    void lockDarkensAndUnlockBringsBack()
    {
        // Each deck has its own log with its own length, so a starting position is kept per deck.
        QHash<VDeckProcess*, int> from;
        for (VDeckProcess* d : decks())
            from.insert(d, d->log().size());
        QVERIFY(deck->control("lock"));
        for (VDeckProcess* d : decks()) {
            QVERIFY(waitSince(*d, from[d], "disconnect"));
            QVERIFY(waitSince(*d, from[d], "screenOff"));
        }

        // A deck plugged in while locked waits for the unlock.
        VDeckProcess late(QStringLiteral("VDL1"));
        QVERIFY(late.start({"--model", "TessaBoard[421]"}));
        QVERIFY(QTest::qWaitFor(
            [&]() { return debugText().contains("seralNumber  VDL1   event Access device: device : TessaBoard[421]"); }, 10000));
        // The debugger line shows that the program has already seen the deck, so it was left
        // unopened because of the lock.
        QVERIFY(late.log("open").isEmpty());

        QVERIFY(deck->control("unlock"));
        QVERIFY(late.waitFor("open"));
        for (VDeckProcess* d : decks()) {
            QVERIFY(waitSince(*d, from[d], "wake"));
            // Locking disconnects the decks and darkens them but keeps them open, unlike sleep,
            // which closes them.
            QVERIFY(since(*d, from[d], "close").isEmpty());
        }
        QVERIFY(programLog().contains(QStringLiteral("电脑要锁屏了")));
        QVERIFY(programLog().contains(QStringLiteral("电脑要解锁了")));
        // Its deck goes with it; the window keeps the other two.
        late.terminate();
        QVERIFY(QTest::qWaitFor([&]() { return debugText().contains("seralNumber  VDL1   event Remove device:"); },
                                10000));
        window->activateDeviceView(model);
    }

    void sleepReleasesAndWakeBringsBack()
    {
        QHash<VDeckProcess*, int> from;
        for (VDeckProcess* d : decks())
            from.insert(d, d->log().size());
        const int wakeUps = framesWith("systemDidWakeUp");
        QVERIFY(deck->control("suspend"));
        for (VDeckProcess* d : decks()) {
            QVERIFY(waitSince(*d, from[d], "close"));
            // Not waited for: both entries must already be there when the close is logged.
            QVERIFY(!since(*d, from[d], "disconnect").isEmpty());
            QVERIFY(!since(*d, from[d], "screenOff").isEmpty());
        }
        QVERIFY(deck->control("resume"));
        QVERIFY(QTest::qWaitFor([&]() { return framesWith("systemDidWakeUp") > wakeUps; }, 10000));
        for (const QJsonObject& f : frames()) {
            // Compares the whole object, so the frame may carry no further field, such as a
            // device.
            if (f.value("event") == "systemDidWakeUp")
                QCOMPARE(f, (QJsonObject{{"event", "systemDidWakeUp"}}));
        }
        // The positions date from before the suspend, so an open found here can only be the one
        // after the resume.
        for (VDeckProcess* d : decks())
            QVERIFY(waitSince(*d, from[d], "open"));
        QVERIFY(programLog().contains(QStringLiteral("电脑进入睡眠状态")));
        QVERIFY(programLog().contains(QStringLiteral("电脑从休眠状态被唤醒")));
    }

    void keptLitThroughSleep()
    {
        QCheckBox* keepLit = TBSetting::instance()->screenShutDownStateCheckBox;
        keepLit->setChecked(true);
        const int suspends = programLog().count(QStringLiteral("电脑进入睡眠状态"));
        const int from = deck->log().size();
        QVERIFY(deck->control("suspend"));
        // Nothing on the deck signals that the suspend was handled, as it is meant to stay lit, so
        // the program log is awaited instead.
        QVERIFY(waitLogged(QStringLiteral("电脑进入睡眠状态"), suspends + 1));
        const int marker = wakeMarker(*deck, model);
        QVERIFY(marker >= 0);
        QVERIFY(since(*deck, from).mid(0, marker - from).size() > 0);
        // The wake marker fences the suspend: a close or screenOff sent because of it would be
        // logged before the marker.
        for (const QJsonObject& line : since(*deck, from).mid(0, marker - from))
            QVERIFY(line.value("cmd") != "close" && line.value("cmd") != "screenOff");
        // Cleared again because the next slot expects a suspend to close the deck.
        keepLit->setChecked(false);
        const int resumes = programLog().count(QStringLiteral("电脑从休眠状态被唤醒"));
        QVERIFY(deck->control("resume"));
        QVERIFY(waitLogged(QStringLiteral("电脑从休眠状态被唤醒"), resumes + 1));
    }

    void resumeWhileLockedWaitsForUnlock()
    {
        QVERIFY(reconnectTimer());
        // The resume of the previous slot may still have the timer running; a late reconnect would
        // upset the count of opens taken next.
        QVERIFY(QTest::qWaitFor([&]() { return !reconnectTimer()->isActive(); }, 10000));
        const int opens = deck->log("open").size();
        const int from = deck->log().size();
        QVERIFY(deck->control("suspend"));
        // Waits until the sleep has taken effect, so that the lock arrives while the deck is
        // already closed.
        QVERIFY(waitSince(*deck, from, "close"));
        const int locks = programLog().count(QStringLiteral("电脑要锁屏了"));
        QVERIFY(deck->control("lock"));
        QVERIFY(waitLogged(QStringLiteral("电脑要锁屏了"), locks + 1));
        const int resumes = programLog().count(QStringLiteral("电脑从休眠状态被唤醒"));
        QVERIFY(deck->control("resume"));
        QVERIFY(waitLogged(QStringLiteral("电脑从休眠状态被唤醒"), resumes + 1));
        // Once the resume is logged, an idle timer and an unchanged number of opens show that no
        // reconnect has begun while the screen is locked.
        QVERIFY(!reconnectTimer()->isActive());
        QCOMPARE(deck->log("open").size(), opens);
        QVERIFY(deck->control("unlock"));
        // The unlock alone brings the deck back, as one open more than before the suspend.
        QVERIFY(deck->waitFor("open", opens + 1));
    }
};

// Supplies main() with the application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestDeckEvents)
#include "tst_deckevents.moc"
