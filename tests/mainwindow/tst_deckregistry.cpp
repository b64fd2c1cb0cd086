// What a plugin that keeps a book of the decks it was told of (the deck-book
// test plugin, Node.js) hears through the main window, in-process, of a real
// virtual deck plugged in after it started: the deck before any of its keys,
// presses of its key, its keys gone before it goes and back after it is
// plugged again; and, started again while the deck is open, the deck in its
// registration info. No frame of the plugin names a deck it does not know,
// and no key appears twice without disappearing between.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tbdebugger.h"
#include "mainwindow/tessaboard.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QSet>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace PluginHostKit;

namespace {

const QString Model = QStringLiteral("TessaBoard[428V4]");
const QString BookFolder = QStringLiteral("com.test.deckbook.sdPlugin");
const QString BookAction = QStringLiteral("com.test.deckbook.act");
const QString KeyID = QStringLiteral("0e0c0000-0000-4000-8000-00000000deb0");
constexpr int BookKey = 3;

// The key's id without its hyphens: the frames' context is compared with this form, while the
// profile manifest in initTestCase stores KeyID as it stands.
const QString Context = QString(KeyID).remove('-');

// One frame as the plugin logged it.
struct Heard
{
    QString event;
    QString context;
    QString device;
    // Taken from the log entry around the frame, not from the frame itself: it is the plugin's own
    // verdict, which cleanup() and the press test rely on.
    bool ignored = false;
};

} // namespace

class TestDeckRegistry : public QObject
{
    Q_OBJECT

    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;
    EchoLog log;
    // Set by the sigRegisterPlugin handler of initTestCase. It is cleared before a restart, so
    // that a non-empty value then means that a new run has registered.
    QString book;  // the UUID of the plugin's current run

    // Keeps the order of the log, so positions in the list serve as points in time: the tests take
    // the size before a step as the start of their search after it.
    QList<Heard> heard(const QString& uuid) const
    {
        QList<Heard> out;
        for (const QJsonObject& entry : log.entries(QStringLiteral("frame"), uuid)) {
            // The entry holds the frame as JSON text within JSON, hence the second parse. A field
            // that a frame lacks, such as the context of a deck event, becomes an empty string.
            const QJsonObject frame = QJsonDocument::fromJson(entry.value("frame").toString().toUtf8()).object();
            out.append({frame.value("event").toString(), frame.value("context").toString(),
                        frame.value("device").toString(), entry.value("ignored").toBool()});
        }
        return out;
    }

    // The first frame of event (of the key's context unless it is a deck event)
    // at from or later; -1 when none came.
    static int indexOf(const QList<Heard>& frames, const QString& event, int from = 0)
    {
        // Deck events are told by their prefix and belong to no key, so their context is not
        // compared. Other events count only for the test's key.
        const bool deckEvent = event.startsWith(QLatin1String("device"));
        for (int i = from; i < frames.size(); ++i) {
            if (frames.at(i).event == event && (deckEvent || frames.at(i).context == Context))
                return i;
        }
        return -1;
    }

    // Reads the whole log again at each poll, for the run that book names at that moment, and
    // gives up after ten seconds. The tests then take their own snapshot with heard().
    bool waitFor(const QString& event, int from = 0)
    {
        return QTest::qWaitFor([&]() { return indexOf(heard(book), event, from) >= 0; }, 10000);
    }

    // Joins the device lists of the run's registrations. An empty result means either a
    // registration without devices or no registration at all, which is why initTestCase counts the
    // entries first.
    QStringList registeredWith(const QString& uuid) const
    {
        QStringList devices;
        for (const QJsonObject& entry : log.entries(QStringLiteral("registeredWith"), uuid)) {
            for (const QJsonValue& id : entry.value("registeredWith").toArray())
                devices.append(id.toString());
        }
        return devices;
    }

    QString debugText() const { return window->debuggerWindow()->view()->toPlainText(); }
    QString deckId() const { return Utilities::getDeviceInfo(Model).value("id").toString(); }

private slots:
    void initTestCase()
    {
        qputenv("TB_AUDIOCAPTURE", "none");
        log = EchoLog(QStringLiteral("deck-registry.log"));
        // Copied after the EchoLog is made and before the window starts the plugin, since a child
        // process gets its environment when it starts. What the plugin writes there is what log
        // reads.
        qputenv("TB_DECKBOOK_LOG", qgetenv("TB_ECHO_LOG"));
        installFixture(BookFolder, BookFolder);
        // Lets a TBDevice pointer travel as a signal argument through queued connections.
        qRegisterMetaType<TBDevice*>();
        // Connected before the window exists, so that the first registration cannot be missed. The
        // name is compared because the signal brings no more than a UUID, and other plugins may
        // register too.
        connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, this, [this](const QString& uuid) {
            if (TBPluginManager::instance()->pluginRecord(uuid).pluginName == BookFolder)
                book = uuid;
        });

        // The window starts its plugins with no deck plugged in.
        Utilities::setCurrentDevice(Model);
        window = std::make_unique<TessaBoard>();
        window->connectToDevices();
        window->activateDeviceView(Model);
        QVERIFY(window->actionCanvasWidget->getCurrentDisplayWidget());
        window->showDebuggerWindow();

        // The shown page holds the plugin's key.
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(Model, QString());
        QVERIFY(!profile.isEmpty());
        // The manifest files its actions under "x,y", so the key number has to be turned into a
        // position first.
        const QPoint at = Utilities::getKeyPosition(Model, BookKey);
        QJsonObject manifest = profile.manifest.object();
        // Replaces whatever actions the new profile came with, leaving this key as the one action
        // in the manifest.
        manifest.insert("Actions", QJsonObject{{QStringLiteral("%1,%2").arg(at.x()).arg(at.y()),
                                                QJsonObject{{"UUID", BookAction},
                                                            {"ActionID", KeyID},
                                                            {"Settings", QJsonObject()},
                                                            {"State", 0},
                                                            {"States", QJsonArray{QJsonObject{{"Title", "B"}}}}}}});
        profile.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(profile));
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = Model;
        window->onSelectProfile(information);
        // Proves that the page really shows the key. Without this check a profile that was not
        // applied would surface later as a mere timeout while waiting for willAppear.
        bool bound = false;
        for (TBActionCanvasLabel* cell : window->actionCanvasWidget->getCurrentActionCanvasLabels())
            bound |= cell->actionData().ActionID == KeyID;
        QVERIFY(bound);

        QVERIFY(QTest::qWaitFor([this]() { return !book.isEmpty(); }, 10000));
        // Exactly one registration, with an empty list of devices: this is the starting point that
        // makes the later deviceDidConnect frames meaningful.
        QVERIFY(log.count(QStringLiteral("registeredWith"), book) == 1);
        QCOMPARE(registeredWith(book), QStringList());
    }

    void cleanupTestCase()
    {
        // The window goes first, while the deck process it may be talking to still runs.
        window.reset();
        deck.reset();
    }

    // After every step, over every run of the plugin so far.
    void cleanup()
    {
        // A restart gives the plugin a new UUID, so the runs are gathered from the registrations
        // and earlier ones are checked again after each step.
        QSet<QString> runs;
        for (const QJsonObject& entry : log.entries(QStringLiteral("registeredWith")))
            runs.insert(entry.value("uuid").toString());
        for (const QString& run : qAsConst(runs)) {
            // Starts empty for each run, because a restarted plugin is told of its keys afresh.
            // Within a run, appear, disappear, appear passes, while appear, appear fails at the
            // second frame.
            QSet<QString> shown;
            const QList<Heard> frames = heard(run);
            for (int i = 0; i < frames.size(); ++i) {
                const Heard& f = frames.at(i);
                QVERIFY2(!f.ignored, qPrintable(QStringLiteral("%1 of unknown device %2 (frame %3)")
                                                    .arg(f.event, f.device).arg(i)));
                if (f.event == QLatin1String("willAppear")) {
                    QVERIFY2(!shown.contains(f.context), qPrintable(QStringLiteral("willAppear again for %1 (frame %2)")
                                                                         .arg(f.context).arg(i)));
                    shown.insert(f.context);
                } else if (f.event == QLatin1String("willDisappear")) {
                    shown.remove(f.context);
                }
            }
        }
    }

    void deckIsHeardOfBeforeItsKey()
    {
        // Kept in the member because the following steps use the same deck. Qt Test runs the slots
        // in the order of their declaration, so this one has to stay ahead of them.
        deck = std::make_unique<VDeckProcess>(QStringLiteral("VDR1"));
        QVERIFY(deck->start({"--model", Model}));
        QVERIFY(deck->waitFor("open"));
        QVERIFY(waitFor("willAppear"));
        // Both key frames must have arrived before the snapshot: indexOf gives -1 for a missing
        // one, and the comparisons with connected would fail for want of a frame rather than for a
        // wrong order.
        QVERIFY(waitFor("titleParametersDidChange"));
        const QList<Heard> frames = heard(book);
        const int connected = indexOf(frames, "deviceDidConnect");
        QVERIFY(connected >= 0);
        QCOMPARE(frames.at(connected).device, deckId());
        QVERIFY(connected < indexOf(frames, "willAppear"));
        QVERIFY(connected < indexOf(frames, "titleParametersDidChange"));
    }

    void pressOfTheKeyIsAccepted()
    {
        // The number of frames so far is the index of the next one, so earlier key frames do not
        // count.
        const int from = heard(book).size();
        QVERIFY(deck->control(QStringLiteral("event %1 1").arg(BookKey)));
        QVERIFY(deck->control(QStringLiteral("event %1 0").arg(BookKey)));
        // Waiting for the release suffices, as the press was sent before it and is looked up in
        // the same snapshot.
        QVERIFY(waitFor("keyUp", from));
        const QList<Heard> frames = heard(book);
        const int down = indexOf(frames, "keyDown", from);
        QVERIFY(down >= 0);
        QVERIFY(!frames.at(down).ignored);
        QVERIFY(!frames.at(indexOf(frames, "keyUp", from)).ignored);
    }

    void unpluggedKeyGoesFirstAndComesBack()
    {
        const int from = heard(book).size();
        QVERIFY(deck->control("unplug"));
        QVERIFY(waitFor("deviceDidDisconnect", from));
        // The program has seen the deck go before it comes back.
        QVERIFY(QTest::qWaitFor([&]() { return debugText().contains("event Remove device: device : " + Model); },
                                10000));
        QList<Heard> frames = heard(book);
        // Also the starting point of the second half: searching from here skips the connect and
        // willAppear frames of the first plugging.
        const int disconnected = indexOf(frames, "deviceDidDisconnect", from);
        const int gone = indexOf(frames, "willDisappear", from);
        QVERIFY(gone >= 0);
        QVERIFY(gone < disconnected);

        QVERIFY(deck->control("plug"));
        // The second open, since the first was logged when the deck was started.
        QVERIFY(deck->waitFor("open", 2));
        QVERIFY(waitFor("willAppear", disconnected));
        frames = heard(book);
        const int connected = indexOf(frames, "deviceDidConnect", disconnected);
        QVERIFY(connected >= 0);
        QVERIFY(connected < indexOf(frames, "willAppear", disconnected));
    }

    void startedWhileTheDeckIsOpen()
    {
        // The old UUID is kept for the restart call and to tell the new registration from the old
        // one once book is filled again.
        const QString before = book;
        book.clear();
        TBPluginManager::instance()->restartPlugin(before);
        QVERIFY(QTest::qWaitFor([&]() { return !book.isEmpty() && book != before; }, 10000));
        QVERIFY(waitFor("willAppear"));
        QCOMPARE(registeredWith(book), QStringList{deckId()});
        const QList<Heard> frames = heard(book);
        // A deck named in the registration info is still announced by an event of its own, and
        // that event too has to precede the key.
        const int connected = indexOf(frames, "deviceDidConnect");
        QVERIFY(connected >= 0);
        QVERIFY(connected < indexOf(frames, "willAppear"));
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TestDeckRegistry)
#include "tst_deckregistry.moc"
