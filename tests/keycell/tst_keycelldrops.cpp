// Drops onto key cells with their real neighbours: cells on a TBDevice opened
// on a VirtualDeck, page profiles of the real profile store in the test's data
// root, the echo test plugin behind the real plugin server. The drops are
// synthetic drag events carrying the drag data the real sources build: the
// action list's (made here as the list makes it), a cell's own, and file URLs.
// Questions are answered through the message-box seam and read from its log.

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"

#include <memory>

using namespace PluginHostKit;
using KeyCellKit::Deck;
using TestFiles::readJson;

namespace {

// The action UUID given to records that belong to the echo plugin. Tests bind it straight to a
// cell, framesSettled() uses it for its marker, and a stored "UUID" equal to it shows that the
// plugin's action is still in place.
const QString echoAction = QStringLiteral("com.test.echo.act");
// Ends in a dot, so a suffix can be appended directly: "system.text" becomes
// "com.velmora.tessaboard.system.text".
const QString prefix = QStringLiteral("com.velmora.tessaboard.");
// Five groups of 8, 4, 4, 4 and 12 characters, anchored at both ends. Every ASCII letter and digit
// is accepted, not just hexadecimal ones, so this checks the shape of a generated ActionID and not
// its value.
const QString idPattern = QStringLiteral("^[0-9A-Za-z]{8}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{12}$");

using KeyCellKit::Page;
using KeyCellKit::makeProfile;
using KeyCellKit::place;

// The drag data of one action-list row, as the list builds it.
std::unique_ptr<QMimeData> listDrag(const QJsonObject& manifestAction)
{
    auto data = std::make_unique<QMimeData>();
    // The payload travels in the object name and dynamic properties and not as a MIME format. That
    // works because the synthetic events hand the cell this very object; the names must match what
    // the cell reads, or the drag looks like a foreign one.
    data->setObjectName(QStringLiteral("tbAction"));
    data->setProperty("tbActionData", QVariant(manifestAction));
    data->setProperty("tbPluginData", QVariant(QJsonObject{{"Name", "Plugin"}}));
    data->setProperty("tbPluginDirPath", QString());
    data->setProperty("tbPluginName", QStringLiteral("Plugin"));
    return data;
}

// Makes the manifest entry of a built-in action. The settings stand for the manifest's own
// defaults, which some actions keep and others replace when dropped; the defaults() rows show
// both. The single state carries an image, so a test can see whether the drop changed it.
QJsonObject builtIn(const QString& suffix, const QJsonObject& settings = {}, const QJsonArray& controllers = {})
{
    QJsonObject action{{"UUID", prefix + suffix}, {"Name", suffix}, {"Settings", settings},
                       {"States", QJsonArray{QJsonObject{{"Image", "Images/icon"}}}}};
    // With no controllers given the key is left out altogether, so the cell meets an absent
    // "Controllers" and not an empty list.
    if (!controllers.isEmpty())
        action.insert("Controllers", controllers);
    return action;
}

// sendEvent() delivers synchronously, so the event already holds the cell's decision when it
// returns. The event starts out ignored, and a cell that does nothing therefore counts as
// refusing.
bool enter(TBActionCanvasLabel& cell, const QMimeData* data)
{
    QDragEnterEvent event(QPoint(2, 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &event);
    return event.isAccepted();
}

// Enters and drops; true when the drop was accepted.
bool dropOn(TBActionCanvasLabel& cell, const QMimeData* data)
{
    // Qt hands a drop to the widget that accepted the drag entering it, so the enter event has to
    // go first. A refusal there ends the attempt, as it would with a real mouse, and the drop
    // event is not sent.
    if (!enter(cell, data))
        return false;
    QDropEvent event(QPointF(2, 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &event);
    return event.isAccepted();
}

// Reads the whole log at each call. Callers remember size() before the drop and look at mid(size)
// afterwards, so questions of earlier tests don't count. Skipping empty parts keeps the newline at
// the end of the file from becoming an entry of its own.
QStringList msgboxLog()
{
    const QString text = QString::fromUtf8(TestFiles::readFile(qEnvironmentVariable("TB_MSGBOX_LOG")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Gives the expected wording from the application's own translator, so the comparisons hold in
// whichever language it is set to. The key is plain Latin-1, while the Chinese text must be read
// as UTF-8 to survive the conversion.
QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// Keeps one entry for each log line, in order; a line without "cmd" becomes an empty string.
QStringList commands(const QList<QJsonObject>& log)
{
    QStringList out;
    for (const QJsonObject& o : log)
        out.append(o.value("cmd").toString());
    return out;
}

// The record of an unused hotkey slot: no modifier flag set and -1 for the three key codes. Tests
// compare whole JSON objects against it, so a key missing from the stored slot, or one too many,
// fails them as surely as a wrong value.
QJsonObject emptyHotkey()
{
    return {{"KeyModifiers", 65536}, {"KeyCmd", false},    {"RKeyCmd", false},   {"KeyCtrl", false},
            {"RKeyCtrl", false},     {"KeyOption", false}, {"RKeyOption", false}, {"KeyShift", false},
            {"RKeyShift", false},    {"NativeCode", -1},   {"QTKeyCode", -1},     {"VKeyCode", -1}};
}

}  // namespace

// Exercises cells from the drag event through to every place a drop shows: the page manifest on
// disk, the frames the plugin receives, the commands the deck logs and the message-box log. The
// plugin server, the store and one open deck are shared by the whole run, while each test makes
// its own profile and cells. The logs only grow, so a test notes a position before its drop and
// reads from there. Tests that need just a model's rules use a TBDevice with the model's UUID set
// and no opened deck.
class TestKeyCellDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest runs this before every test function, and again before each data row, so rows start
    // from the same settings too.
    void init();

    void listDropOnEmptyKey();
    void replacedPluginActionSaysGoodbyeFirst();
    // QtTest calls a slot ending in _data to fill the table of its namesake, which then runs once
    // for each row. Columns are fetched by name and type, so the QFETCH lines must agree with the
    // addColumn calls.
    void acceptance_data();
    void acceptance();
    void replaceQuestion_data();
    void replaceQuestion();
    void realReplaceDialog_data();
    void realReplaceDialog();
    void defaults_data();
    void defaults();
    void pageKnobOnEveryPage_data();
    void pageKnobOnEveryPage();
    void installedApplications();
    void folders();
    void moveAndExchange();
    void greyedPlaceholderVanishesInExchange();
    void legacyImageMoves_data();
    void legacyImageMoves();
    void moveFromAnotherPage();
    void pageKnobMovesOnEveryPage();
    void fileDrops_data();
    void fileDrops();
    void fileDropOntoMultiActionAndFolder();

private:
    // Binds the stored form of action to the cell and stores it.
    void bindStored(TBActionCanvasLabel& cell, const Page& page, const QJsonObject& action);
    QStringList frames() const;
    // The frames the echo plugin received from `from` once everything sent has arrived.
    QStringList framesSettled(int from);
    // Waits until everything sent so far has arrived, then returns the number of frames. Called
    // before a drop, it gives the position from which the drop's own frames are read.
    int settledCount();

    // The manager and the server are singletons. These pointers don't own them; cleanupTestCase()
    // ends them through release().
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
    EchoLog log;
    // The UUID the plugin registered with, which picks its frames out of the log.
    QString echoUUID;
    std::unique_ptr<Deck> deck;  // "TessaBoard[428V4]"
    // Numbers the markers of framesSettled(). It is not reset between tests, so no marker text is
    // used twice in a run.
    int markers = 0;
};

void TestKeyCellDrops::initTestCase()
{
    qputenv("TB_AUDIOCAPTURE", "none");
    log = EchoLog(QStringLiteral("drops-echo.log"));
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();
    // The spy must exist before loadPlugin(), because a registration signalled earlier would go
    // unrecorded.
    QSignalSpy registered(server, &TBPluginServer::sigRegisterPlugin);
    manager->loadPlugin(installEcho());
    // wait() sees only signals that arrive while it waits. If the plugin registered during
    // loadPlugin(), wait() runs out and returns false, and the spy's list still proves the
    // registration.
    QVERIFY(registered.wait(10000) || !registered.isEmpty());
    echoUUID = registered.first().first().toString();

    deck = std::make_unique<Deck>(QStringLiteral("TessaBoard[428V4]"), QStringLiteral("DROP428"));
    QVERIFY(deck->opened);
}

void TestKeyCellDrops::cleanupTestCase()
{
    // The deck goes first, while the manager, the server and the profile store it may still use
    // exist. The store is released last.
    deck.reset();
    CustomMessageBox::clearTestAnswers();
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
}

void TestKeyCellDrops::init()
{
    CustomMessageBox::clearTestAnswers();
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    // Removing the key brings back the state in which the replace question is asked. A test that
    // switched the question off, or ticked the box in the real dialog, would otherwise silence it
    // for those that follow. The change is written out at the latest when the local QSettings is
    // destroyed.
    settings.remove(QStringLiteral("ShowQueryDialog/queryReplaceAction"));
}

void TestKeyCellDrops::bindStored(TBActionCanvasLabel& cell, const Page& page, const QJsonObject& action)
{
    cell.setActionData(ActionData(action));
    // Stores the cell's own record and not the action passed in, because the cell's record is what
    // carries its coordinates. A failed QVERIFY leaves just this helper: the test is marked as
    // failed, but the caller runs on.
    QVERIFY(TBProfileManager::instance()->onInsertAction(page.name, page.path, cell.actionData()));
}

QStringList TestKeyCellDrops::frames() const
{
    return KeyCellKit::frames(log, echoUUID);
}

QStringList TestKeyCellDrops::framesSettled(int from)
{
    // A marker goes straight to the same plugin socket: what came before it is
    // everything the cells sent.
    return KeyCellKit::framesUpToMarker(log, echoUUID, echoAction, QStringLiteral("TessaBoard[428V4]"),
                                        QStringLiteral("DROPMARK%1").arg(++markers), from);
}

int TestKeyCellDrops::settledCount()
{
    (void)framesSettled(0);
    return frames().size();
}

// ---- From the action list -------------------------------------------------------------------

void TestKeyCellDrops::listDropOnEmptyKey()
{
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 2, 1);
    QSignalSpy inspector(&cell, &TBActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    // The position is taken after place(), so whatever the deck had logged by then is left out of
    // the comparison.
    const int logFrom = deck->process.log().size();

    // The manifest offers an empty "Hotkeys" list. The stored settings below hold three empty
    // slots, so they come from the drop's defaults and not from the drag.
    const auto data = listDrag(builtIn(QStringLiteral("system.hotkey"), {{"Hotkeys", QJsonArray()}}));
    QVERIFY(dropOn(cell, data.get()));

    const QJsonObject stored = page.actions().value("2,1").toObject();
    QCOMPARE(stored.value("UUID").toString(), prefix + "system.hotkey");
    QVERIFY(QRegularExpression(idPattern).match(stored.value("ActionID").toString()).hasMatch());
    const QJsonObject settings{{"Coalesce", true},
                               {"Hotkeys", QJsonArray{emptyHotkey(), emptyHotkey(), emptyHotkey()}},
                               {"hotkeyRadioButtonIndex", -1}};
    QCOMPARE(stored.value("Settings").toObject(), settings);
    QVERIFY(cell.isSelected());
    QCOMPARE(inspector.size(), 1);
    QCOMPARE(inspector.first().first().value<TBActionCanvasLabel*>(), &cell);

    // The manifest is written by the time the drop returns, but the deck's commands reach its log
    // later, hence the wait. The image is the last command expected, and the list is read again
    // once it is there.
    QTRY_VERIFY_WITH_TIMEOUT(commands(deck->process.log().mid(logFrom)).contains("image"), 10000);
    const QList<QJsonObject> lines = deck->process.log().mid(logFrom);
    QStringList seen;
    // Other commands are passed over, so unrelated traffic to the deck doesn't disturb the count.
    // The timer entry keeps its value and the image its key number, because both are compared
    // below.
    for (const QJsonObject& line : lines) {
        const QString cmd = line.value("cmd").toString();
        if (cmd == "screenOffTimer")
            seen << QStringLiteral("screenOffTimer %1").arg(line.value("value").toInt());
        else if (cmd == "wake" || cmd == "image")
            seen << (cmd == "image" ? QStringLiteral("image %1").arg(line.value("key").toInt()) : cmd);
    }
    // The deck is woken (the wake packet goes ahead of the queue), then the key drawn.
    QCOMPARE(seen.size(), 3);
    // The order of these two is left open: either may stand at 0 and the other at 1. What matters
    // is that the image comes last, at 2, and goes to this cell's key.
    QVERIFY(seen.indexOf("screenOffTimer -1") < 2 && seen.indexOf("wake") < 2);
    QCOMPARE(seen.last(), QStringLiteral("image %1").arg(cell.actionLocation()));
}

void TestKeyCellDrops::replacedPluginActionSaysGoodbyeFirst()
{
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 0, 0);
    // A fixed ActionID makes the old context predictable: the frames carry the same ID with its
    // hyphens removed.
    bindStored(cell, page, {{"UUID", echoAction}, {"Name", "Echo"}, {"States", QJsonArray{QJsonObject()}},
                            {"ActionID", "11111111-2222-3333-4444-555555555555"}});
    // Binding may itself send frames to the plugin. Settling first counts them in, so that a
    // willAppear of the old action isn't taken for one caused by the drop.
    const int from = settledCount();
    CustomMessageBox::setTestAnswers({QMessageBox::Ok});
    const auto data = listDrag(echoManifest().value("Actions").toArray().first().toObject());
    QVERIFY(dropOn(cell, data.get()));

    QStringList events;
    for (const QString& frame : framesSettled(from)) {
        const QJsonObject o = QJsonDocument::fromJson(frame.toUtf8()).object();
        // Only the two lifecycle events are kept; the drop may send others, whose number and order
        // are not under test.
        if (o.value("event") == "willAppear" || o.value("event") == "willDisappear")
            events << o.value("event").toString() + " " + o.value("context").toString();
    }
    // The dropped action gets an ID of its own although it has the same UUID as the old one.
    // Goodbye and greeting therefore carry different contexts, and their order shows that the old
    // instance is closed before the new one opens.
    const QString fresh = cell.actionData().ActionID.remove('-');
    QCOMPARE(events, (QStringList{"willDisappear 11111111222233334444555555555555", "willAppear " + fresh}));
}

void TestKeyCellDrops::acceptance_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("drag");  // list:<suffix or echo>, knobcell, keycell, text:<t>, file:<path>, own
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("profiles");
    QTest::addColumn<bool>("accepted");

    const QString w6 = QStringLiteral("QVox-W6");
    const QString w7 = QStringLiteral("QVox-W7");
    QTest::newRow("echo on a key") << w6 << "Keypad" << "list:echo" << 1 << 1 << true;
    QTest::newRow("echo on a knob") << w6 << "Knob" << "list:echo" << 1 << 1 << false;
    QTest::newRow("echo on an information cell") << w6 << "Information" << "list:echo" << 1 << 1 << false;
    QTest::newRow("echo on a secondary screen") << w6 << "SecondaryScreen" << "list:echo" << 1 << 1 << false;
    // The same action meets three situations. On the W7 it needs a second page to go to, while the
    // W6 takes it with one page, so the rule depends on the model and not on the action alone.
    QTest::newRow("next page, W7, one page") << w7 << "Keypad" << "list:page.next" << 1 << 1 << false;
    QTest::newRow("next page, W7, two pages") << w7 << "Keypad" << "list:page.next" << 2 << 1 << true;
    QTest::newRow("next page, W6, one page") << w6 << "Keypad" << "list:page.next" << 1 << 1 << true;
    // The same idea with profiles: rotating is refused on the W7 while there is just one profile
    // to rotate through.
    QTest::newRow("rotate, W7, one profile") << w7 << "Keypad" << "list:profile.rotate" << 1 << 1 << false;
    QTest::newRow("rotate, W7, two profiles") << w7 << "Keypad" << "list:profile.rotate" << 1 << 2 << true;
    // A cell's own drag has to match the controller it lands on: knob onto key is refused, knob
    // onto knob is taken.
    QTest::newRow("knob cell on a key") << w6 << "Keypad" << "knobcell" << 1 << 1 << false;
    QTest::newRow("knob cell on a knob") << w6 << "Knob" << "knobcell" << 1 << 1 << true;
    QTest::newRow("text of another program") << w6 << "Keypad" << "text:hello" << 1 << 1 << false;
    QTest::newRow("empty text") << w6 << "Keypad" << "text:" << 1 << 1 << false;
    QTest::newRow("file on a knob") << w6 << "Knob" << "file:exists" << 1 << 1 << false;
    QTest::newRow("file on a key") << w6 << "Keypad" << "file:exists" << 1 << 1 << true;
    QTest::newRow("missing file") << w6 << "Keypad" << "file:missing" << 1 << 1 << false;
    // A cell refuses the drag that started from it, so letting go where one began is not treated
    // as a move.
    QTest::newRow("own drag") << w6 << "Keypad" << "own" << 1 << 1 << false;
}

void TestKeyCellDrops::acceptance()
{
    QFETCH(QString, model);
    QFETCH(QString, controller);
    QFETCH(QString, drag);
    QFETCH(int, pages);
    QFETCH(int, profiles);
    QFETCH(bool, accepted);

    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(model);
    if (pages == 2) {
        const ProfileData second = store->createPageProfile(model, page.name, {});
        QVERIFY(!second.profileName.isEmpty());
        QJsonObject pagesObject = store->getPages(page.name, page.path);
        // The page list is written out in full, the main profile first and the new page second, so
        // the store counts exactly two pages.
        pagesObject.insert("Pages", QJsonArray{page.name, second.profileName});
        store->updateProfilePages(pagesObject, page.name, page.path);
    }
    // The count is set directly, without creating further profiles. The store is shared by the
    // whole run, so both ways out of this function put it back to 0.
    store->profileCount = profiles;

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    TBActionCanvasLabel cell(&device);
    place(cell, page, 1, 0, controller);
    TBActionCanvasLabel other(&device);
    // The second cell serves as the drag's source. It takes the Knob controller just for the
    // "knobcell" rows, because the controller of the source is what the target judges there.
    place(other, page, 2, 0, drag == "knobcell" ? "Knob" : "Keypad");
    bindStored(other, page, {{"UUID", echoAction}, {"States", QJsonArray{QJsonObject()}}});

    std::unique_ptr<QMimeData> data;
    if (drag == "list:echo") {
        data = listDrag(echoManifest().value("Actions").toArray().first().toObject());
    } else if (drag.startsWith("list:")) {
        // All the prefixes with an argument are five characters long, so mid(5) leaves the rest:
        // "list:page.next" gives "page.next", and "text:" gives an empty string.
        data = listDrag(builtIn(drag.mid(5)));
    } else if (drag == "knobcell" || drag == "own") {
        // A cell's drag data belongs to the cell it comes from.
        QCOMPARE(enter(cell, (drag == "own" ? cell : other).createDragData()), accepted);
        store->profileCount = 0;
        return;
    } else if (drag.startsWith("text:")) {
        data = std::make_unique<QMimeData>();
        data->setText(drag.mid(5));
    } else {
        const QString path = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("accept-" + drag.mid(5));
        // For "file:exists" the file accept-exists is written first. For "file:missing" the URL
        // points to accept-missing, which this test does not create.
        if (drag.endsWith("exists"))
            TestFiles::writeFile(path, "x");
        data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(path)});
    }
    QCOMPARE(enter(cell, data.get()), accepted);
    store->profileCount = 0;
}

// ---- The replace question ----------------------------------------------------------------------

void TestKeyCellDrops::replaceQuestion_data()
{
    QTest::addColumn<QString>("setting");  // "", "false"
    QTest::addColumn<bool>("greyed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("asked, cancelled") << "" << false << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("asked, confirmed") << "" << false << int(QMessageBox::Ok) << true << true;
    // The scripted answer is Cancel although no question is expected. Were one asked after all,
    // the old action would stay and the row would fail on the stored UUID as well as on the log.
    QTest::newRow("greyed placeholder") << "" << true << int(QMessageBox::Cancel) << false << true;
    QTest::newRow("not to ask") << "false" << false << int(QMessageBox::Cancel) << false << true;
}

void TestKeyCellDrops::replaceQuestion()
{
    QFETCH(QString, setting);
    QFETCH(bool, greyed);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    // An empty setting means the key stays absent, as init() left it, which is the case where the
    // user has not chosen yet.
    if (!setting.isEmpty())
        Utilities::setShowReplaceActionQuery(false);

    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 0, 0);
    bindStored(cell, page, {{"UUID", echoAction}, {"States", QJsonArray{QJsonObject()}}});
    // Set after binding, so that nothing done while binding can change the value the row asks for.
    cell.greyedNoReplaceQuery = greyed;
    QSignalSpy tips(&cell, &TBActionCanvasLabel::sigShowSelectActionTipsWidget);
    CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
    const int logFrom = msgboxLog().size();

    const auto data = listDrag(builtIn(QStringLiteral("system.text")));
    // The drop counts as accepted even when the question is cancelled. Whether anything was
    // replaced can be seen only from the stored action and the signal below.
    QVERIFY(dropOn(cell, data.get()));

    const QStringList lines = msgboxLog().mid(logFrom);
    if (asked)
        QCOMPARE(lines, (QStringList{QStringLiteral("question|%1|%2|Ok,Cancel")
                                         .arg(TBCoreConfiguration::getSoftwareName(),
                                              translated("SureRelpaceOperation", "确定要替换当前操作？"))}));
    else
        QCOMPARE(lines, QStringList());
    const QString stored = page.actions().value("0,0").toObject().value("UUID").toString();
    QCOMPARE(stored, replaced ? prefix + "system.text" : echoAction);
    // The cell and the manifest must agree after either answer; a cell showing one action over a
    // record of another would write the wrong one later.
    QCOMPARE(cell.actionUUID(), stored);
    // After a cancel the key still holds its old action, and the tips signal is sent once. A
    // replacement sends none.
    QCOMPARE(tips.size(), replaced ? 0 : 1);
}

void TestKeyCellDrops::realReplaceDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("askAfterwards");
    // Both rows tick the box. The tick is remembered when the replacement is confirmed, and
    // dropped with everything else when the dialog is cancelled.
    QTest::newRow("replace, ticked") << "replaceButton" << true << false;
    QTest::newRow("cancel, ticked") << "cancelButton" << false << true;
}

void TestKeyCellDrops::realReplaceDialog()
{
    QFETCH(QString, button);
    QFETCH(bool, replaced);
    QFETCH(bool, askAfterwards);
    // The seam is switched off: the real dialog runs and is answered from a timer.
    const QByteArray script = qgetenv("TB_MSGBOX_SCRIPT");
    qunsetenv("TB_MSGBOX_SCRIPT");

    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 0, 0);
    bindStored(cell, page, {{"UUID", echoAction}, {"States", QJsonArray{QJsonObject()}}});

    QString title, text, box, confirm, cancel;
    Qt::WindowFlags flags;
    QTimer timer;
    // dropOn() blocks while the modal dialog runs its own event loop, and this timer fires inside
    // that loop. It looks every 20 ms until a modal window is active. Capturing by reference is
    // fine because the timer lives no longer than the variables.
    connect(&timer, &QTimer::timeout, &timer, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Stopped before anything else, so that the dialog is read and answered just once.
        timer.stop();
        // The texts and flags are copied out now and compared after the drop, because the dialog
        // may no longer exist by then.
        title = dialog->windowTitle();
        flags = dialog->windowFlags();
        text = dialog->findChild<QLabel*>()->text();
        auto* askNoMore = dialog->findChild<QCheckBox*>(QStringLiteral("askNoMore"));
        box = askNoMore->text();
        confirm = dialog->findChild<QPushButton*>(QStringLiteral("replaceButton"))->text();
        cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text();
        // Ticked before the click, since the click ends the dialog and its state is read at that
        // point.
        askNoMore->setChecked(true);
        dialog->findChild<QPushButton*>(button)->click();
    });
    timer.start(20);
    const auto data = listDrag(builtIn(QStringLiteral("system.text")));
    QVERIFY(dropOn(cell, data.get()));
    qputenv("TB_MSGBOX_SCRIPT", script);

    QCOMPARE(title, TBCoreConfiguration::getSoftwareName());
    QCOMPARE(text, translated("SureRelpaceOperation", "确定要替换当前操作？"));
    QCOMPARE(box, translated("AskNoMore", "不再询问"));
    QCOMPARE(confirm, translated("Replace", "替换"));
    QCOMPARE(cancel, translated("Cancel", "取消"));
    // Exactly these flags were set (Qt adds the window type and the hints they imply).
    QDialog reference;
    // Setting the same flags on a plain QDialog lets Qt add its implied ones to both sides, so the
    // comparison doesn't depend on which ones a platform adds.
    reference.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QCOMPARE(flags, reference.windowFlags());
    QCOMPARE(cell.actionUUID(), replaced ? prefix + "system.text" : echoAction);
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    // After a cancel the key must be absent, and not merely hold "true": cancelling writes
    // nothing.
    QCOMPARE(settings.contains(QStringLiteral("ShowQueryDialog/queryReplaceAction")), !askAfterwards);
    QCOMPARE(Utilities::isShowReplaceActionQuery(), askAfterwards);
}

// ---- Default settings and states ---------------------------------------------------------------

void TestKeyCellDrops::defaults_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QJsonObject>("action");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QJsonArray>("actions");
    QTest::addColumn<QJsonObject>("state");  // the stored state 0 holds these

    const QJsonArray hotkeys{emptyHotkey(), emptyHotkey(), emptyHotkey()};
    const QString k = QStringLiteral("TessaBoard[428V4]");
    // The manifest's {"x": 1} is gone from the expected settings, so for this action the defaults
    // replace the manifest's settings and are not merged into them.
    QTest::newRow("hotkey switch") << k << "Keypad" << builtIn("system.hotkeySwitch", {{"x", 1}})
                                   << QJsonObject{{"Coalesce", true}, {"Index", 0}, {"Hotkeys", hotkeys}}
                                   << QJsonArray() << QJsonObject();
    QTest::newRow("routine") << k << "Keypad" << builtIn("multiactions.routine")
                             << QJsonObject{{"enablingCycle", 0}, {"cycleNumber", 1}, {"cycleDelay", 100},
                                            {"cycleMode", 0}}
                             << QJsonArray() << QJsonObject();
    // The manifest's settings are kept as they are, and the record gains an "Actions" list of
    // three empty objects, one for each step the action can hold.
    QTest::newRow("action trigger") << k << "Keypad" << builtIn("multiactions.ActionTrigger", {{"keep", "me"}})
                                    << QJsonObject{{"keep", "me"}}
                                    << QJsonArray{QJsonObject(), QJsonObject(), QJsonObject()} << QJsonObject();
    QTest::newRow("carousel") << k << "Keypad" << builtIn("multiactions.LunBo", {{"StepTime", 900}})
                              << QJsonObject{{"StepTime", 900}} << QJsonArray() << QJsonObject();
    // The manifest's "old" text must not be carried over: the key starts with empty text and the
    // second setting filled in.
    QTest::newRow("text") << k << "Keypad" << builtIn("system.text", {{"pastedText", "old"}})
                          << QJsonObject{{"isSendingEnter", false}, {"pastedText", ""}} << QJsonArray()
                          << QJsonObject();
    QTest::newRow("brightness keeps its manifest's") << k << "Keypad"
                                                     << builtIn("device.brightness", {{"actionIdx", 3}})
                                                     << QJsonObject{{"actionIdx", 3}} << QJsonArray()
                                                     << QJsonObject();
    QJsonObject old = builtIn("system.website");
    // Older manifests use other names for the title keys. "FSize" becomes "FontSize" and its
    // string "12" the number 12, while "TitleShow" becomes "ShowTitle" and keeps its string
    // "true".
    old.insert("States", QJsonArray{QJsonObject{{"FSize", "12"}, {"TitleShow", "true"}}});
    QTest::newRow("old title keys") << k << "Keypad" << old
                                    << QJsonObject{{"openInBrowser", true}, {"path", ""}} << QJsonArray()
                                    << QJsonObject{{"FontSize", 12}, {"ShowTitle", "true"}};
    // On a W6 knob the dropped state gets a picture of its own. The "Images/icon" that builtIn()
    // put in the manifest is replaced, while the settings are those a key gets.
    QTest::newRow("hotkey on a W6 knob") << "QVox-W6" << "Knob"
                                         << builtIn("system.hotkey", {}, QJsonArray{"Keypad", "Knob"})
                                         << QJsonObject{{"Coalesce", true}, {"Hotkeys", hotkeys},
                                                        {"hotkeyRadioButtonIndex", -1}}
                                         << QJsonArray()
                                         << QJsonObject{{"Image", "Images/W6_btn_custom_trigger_hotkey"}};
}

void TestKeyCellDrops::defaults()
{
    QFETCH(QString, model);
    QFETCH(QString, controller);
    QFETCH(QJsonObject, action);
    QFETCH(QJsonObject, settings);
    QFETCH(QJsonArray, actions);
    QFETCH(QJsonObject, state);

    const Page page = makeProfile(model);
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    TBActionCanvasLabel cell(&device);
    place(cell, page, 1, 0, controller);
    const auto data = listDrag(action);
    QVERIFY(dropOn(cell, data.get()));

    // The record is looked up under the coordinates the cell reports, not a fixed "1,0", so the
    // check holds for the knob row as well as for the keys.
    const QJsonObject stored = page.actions().value(cell.actionData().coordinates).toObject();
    QCOMPARE(stored.value("UUID").toString(), action.value("UUID").toString());
    QCOMPARE(stored.value("Settings").toObject(), settings);
    QCOMPARE(stored.value("Actions").toArray(), actions);
    const QJsonObject stored0 = stored.value("States").toArray().first().toObject();
    // Only the keys named in the row are compared; the drop may add others to the state. An empty
    // object therefore checks nothing here.
    for (auto it = state.begin(); it != state.end(); ++it)
        QCOMPARE(stored0.value(it.key()), it.value());
    if (!state.isEmpty())
        QVERIFY(!stored0.contains("FSize") && !stored0.contains("TitleShow"));
    // A dropped carousel steps through its images at once.
    const bool carousel = action.value("UUID").toString().endsWith("LunBo");
    // The timer may not exist at all for other actions, so the pointer is tested before isActive()
    // is asked.
    QCOMPARE(cell.carouselTimer && cell.carouselTimer->isActive(), carousel);
}

void TestKeyCellDrops::pageKnobOnEveryPage_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<bool>("everyPage");
    // Just one of the three rows expects the action on both pages: the model and the controller
    // both have to fit, so the W6E knob and the W8 key change their own page alone.
    QTest::newRow("W8 knob") << "QVox-W8" << "Knob" << true;
    QTest::newRow("W6E knob") << "QVox-W6E" << "Knob" << false;
    QTest::newRow("W8 key") << "QVox-W8" << "Keypad" << false;
}

void TestKeyCellDrops::pageKnobOnEveryPage()
{
    QFETCH(QString, model);
    QFETCH(QString, controller);
    QFETCH(bool, everyPage);
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(model);
    const ProfileData second = store->createPageProfile(model, page.name, {});
    QJsonObject pages = store->getPages(page.name, page.path);
    pages.insert("Pages", QJsonArray{page.name, second.profileName});
    store->updateProfilePages(pages, page.name, page.path);
    // Makes sure the store really sees two pages. Without this, the rows that expect nothing on
    // the second page could pass because there was none.
    QCOMPARE(store->getAllPageProfilePaths().size(), 2);

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    TBActionCanvasLabel cell(&device);
    place(cell, page, 1, 0, controller);
    const auto data = listDrag(builtIn("page.change", {}, QJsonArray{"Keypad", "Knob"}));
    QVERIFY(dropOn(cell, data.get()));

    const QString at = cell.actionData().coordinates;
    QCOMPARE(page.actions().value(at).toObject().value("UUID").toString(), prefix + "page.change");
    const QJsonObject onSecond = Page{second.profileName, second.profilePath}.actions().value(at).toObject();
    // A page without the record yields an empty object and so an empty string, which is what the
    // rows without the copy expect.
    QCOMPARE(onSecond.value("UUID").toString(), everyPage ? prefix + "page.change" : QString());
}

void TestKeyCellDrops::installedApplications()
{
    const QString fixture = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("xdg");
    const QString empty = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("xdg-empty");
    QDir().mkpath(empty);
    QDir().mkpath(fixture + "/applications");
    const QImage red = [] { QImage i(16, 16, QImage::Format_ARGB32); i.fill(Qt::red); return i; }();
    red.save(fixture + "/red.png");
    QStringList paths;
    // Each application is a minimal desktop entry whose icon is given by its full path, so no icon
    // theme is needed to find it.
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        const QString path = fixture + "/applications/" + name.toLower() + ".desktop";
        TestFiles::writeFile(path, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nIcon=%2\n")
                                       .arg(name, fixture + "/red.png")
                                       .toUtf8());
        paths << path;
    }
    const QString folder = Utilities::getImagesPath() + "/appsImage/";
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 1, 1);
    // The second and third drops land on the key the first one filled. Without this, each would
    // ask the replace question.
    Utilities::setShowReplaceActionQuery(false);
    // Drops the action and returns the settings the cell ends up with. A refused drop returns an
    // empty object, which can't match any of the expectations below.
    const auto drop = [&]() {
        const auto data = listDrag(builtIn("system.openApps"));
        return dropOn(cell, data.get()) ? cell.settingsObject() : QJsonObject();
    };

    // Nothing installed: an empty list.
    qputenv("XDG_DATA_DIRS", empty.toUtf8());
    TBActionCanvasLabel::firstInstalledApplicationsDrop = false;
    QCOMPARE(drop(), (QJsonObject{{"appId", 0}, {"applications", QJsonArray()}}));

    qputenv("XDG_DATA_DIRS", fixture.toUtf8());
    // Set again so that the next drop counts as the first of the run, which is the one that also
    // writes the greyed icons.
    TBActionCanvasLabel::firstInstalledApplicationsDrop = true;
    const QJsonArray apps = drop().value("applications").toArray();
    QCOMPARE(apps.size(), 2);
    QStringList greyFiles;
    for (int i = 0; i < 2; ++i) {
        // The icon files are named after the MD5 of the desktop file's path: the digest with
        // ".jpg" for the icon and with "_grey.jpg" for the greyed copy. The path is the key and
        // not the application's name, so two entries with one name don't share a file.
        const QString digest = QCryptographicHash::hash(paths.at(i).toUtf8(), QCryptographicHash::Md5).toHex();
        const QJsonObject app = apps.at(i).toObject();
        QCOMPARE(app.value("name").toString(), QString(i == 0 ? "Alpha" : "Beta"));
        QCOMPARE(app.value("path").toString(), paths.at(i));
        QCOMPARE(app.value("image").toString(), folder + digest + ".jpg");
        QVERIFY(QFileInfo::exists(app.value("image").toString()));
        greyFiles << folder + digest + "_grey.jpg";
        QVERIFY(QFileInfo::exists(greyFiles.last()));
    }
    // The cell's settings name the coloured icons, while the list kept in the profile store holds
    // the same applications with the greyed ones.
    const QJsonArray greyList = TBProfileManager::instance()->applicationList.value("applications").toArray();
    QCOMPARE(greyList.size(), 2);
    QCOMPARE(greyList.at(0).toObject().value("image").toString(), greyFiles.at(0));

    // A second drop writes the icons again but not the greyed ones.
    for (const QString& grey : greyFiles)
        QVERIFY(QFile::remove(grey));
    // One coloured icon is deleted too. Its return after the next drop shows that the icons are
    // written afresh, and not merely found still in place.
    QFile::remove(apps.at(0).toObject().value("image").toString());
    QCOMPARE(drop().value("applications").toArray(), apps);
    QVERIFY(QFileInfo::exists(apps.at(0).toObject().value("image").toString()));
    for (const QString& grey : greyFiles)
        QVERIFY(!QFileInfo::exists(grey));
    // The environment and the setting outlive this function, so both are put back for the tests
    // that follow.
    qunsetenv("XDG_DATA_DIRS");
    Utilities::setShowReplaceActionQuery(true);
}

void TestKeyCellDrops::folders()
{
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 3, 0);
    auto data = listDrag(builtIn("profile.openchild"));
    QVERIFY(dropOn(cell, data.get()));
    const QString child = page.actions().value("3,0").toObject().value("Settings").toObject().value("ProfileUUID").toString();
    QVERIFY(!child.isEmpty());
    // The child profile lies below the page that holds the folder, in "profiles" under the UUID
    // stored in the folder's settings.
    const QString childPath = page.path + "/profiles/" + child;
    const QJsonObject childActions = readJson(childPath + "/manifest.json").value("Actions").toObject();
    // A new child is not empty: it starts with exactly one action, the way back to its parent.
    QCOMPARE(childActions.size(), 1);
    QCOMPARE(childActions.begin().value().toObject().value("UUID").toString(), prefix + "profile.backtoparent");

    // Replacing the folder takes its child profile with it.
    CustomMessageBox::setTestAnswers({QMessageBox::Ok});
    data = listDrag(builtIn("system.text"));
    QVERIFY(dropOn(cell, data.get()));
    QVERIFY(!QFileInfo::exists(childPath));

    // On this model a folder goes only onto the top-level profile.
    const Page top = makeProfile(QStringLiteral("TessaBoard[429]"));
    const ProfileData pageBelow = store->createPageProfile(QStringLiteral("TessaBoard[429]"), top.name, {});
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(QStringLiteral("TessaBoard[429]"));
    TBActionCanvasLabel below(&device);
    place(below, Page{pageBelow.profileName, pageBelow.profilePath}, 1, 0);
    // place() put the cell on the lower page. These two calls tell it which profile is the main
    // one, so the cell can see that it is not on the top level.
    below.setCurrentProfileName(top.name);
    below.setMainProfilePath(top.path);
    const int logFrom = msgboxLog().size();
    // The manifest is kept as raw bytes, so even a rewrite with the same content in another form
    // would count as a change.
    const QByteArray before = TestFiles::readFile(pageBelow.profilePath + "/manifest.json");
    data = listDrag(builtIn("profile.openchild"));
    QVERIFY(!dropOn(below, data.get()));
    QCOMPARE(msgboxLog().mid(logFrom),
             (QStringList{QStringLiteral("error|%1|%2|Ok")
                              .arg(translated("Error", "错误"),
                                   translated("CanNotAddDir", "无法在当前位置添加文件夹操作！"))}));
    QCOMPARE(TestFiles::readFile(pageBelow.profilePath + "/manifest.json"), before);
    QVERIFY(!below.hasAction());
}

// ---- Cell onto cell ----------------------------------------------------------------------------

void TestKeyCellDrops::moveAndExchange()
{
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(source, page, 0, 0);
    place(target, page, 1, 0);
    bindStored(source, page, {{"UUID", echoAction}, {"States", QJsonArray{QJsonObject()}},
                              {"ActionID", "AAAAAAAA-2222-3333-4444-555555555555"}});
    // The plugin's title is kept on the cell apart from the action record, so the move has to
    // carry it over explicitly. The checks below want it on the target and gone from the source.
    source.setPluginTitle(QStringLiteral("from the plugin"));
    const int from = settledCount();
    const int logFrom = deck->process.log().size();

    QVERIFY(dropOn(target, source.createDragData()));
    QVERIFY(page.actions().contains("1,0"));
    QVERIFY(!page.actions().contains("0,0"));
    QCOMPARE(target.pluginTitle(), QStringLiteral("from the plugin"));
    QVERIFY(source.pluginTitle().isEmpty());
    QVERIFY(!source.hasAction());

    QStringList events;
    for (const QString& frame : framesSettled(from)) {
        const QJsonObject o = QJsonDocument::fromJson(frame.toUtf8()).object();
        if (o.value("event") == "willAppear" || o.value("event") == "willDisappear")
            events << QStringLiteral("%1 %2 %3")
                          .arg(o.value("event").toString(), o.value("context").toString())
                          .arg(o.value("payload").toObject().value("coordinates").toObject().value("column").toInt());
    }
    // A move keeps the ActionID, so both events carry the same context and differ in the column, 0
    // and then 1. The plugin sees one instance leave its old place before it appears at the new
    // one.
    QCOMPARE(events, (QStringList{"willDisappear AAAAAAAA222233334444555555555555 0",
                                  "willAppear AAAAAAAA222233334444555555555555 1"}));
    QTRY_VERIFY_WITH_TIMEOUT(commands(deck->process.log().mid(logFrom)).contains("clear"), 10000);
    QStringList keys;
    for (const QJsonObject& line : deck->process.log().mid(logFrom)) {
        if (line.value("cmd") == "image" || line.value("cmd") == "clear")
            keys << QStringLiteral("%1 %2").arg(line.value("cmd").toString()).arg(line.value("key").toInt());
    }
    // The target is drawn before the source is cleared. The wait above is for "clear", the later
    // of the two, so both are in the log by now.
    QCOMPARE(keys, (QStringList{QStringLiteral("image %1").arg(target.actionLocation()),
                                QStringLiteral("clear %1").arg(source.actionLocation())}));

    // An exchange: both stored, both images in one queue with one finish.
    bindStored(source, page, {{"UUID", prefix + "system.text"}, {"States", QJsonArray{QJsonObject()}}});
    const int exchangeFrom = deck->process.log().size();
    QVERIFY(dropOn(target, source.createDragData()));
    QCOMPARE(page.actions().value("1,0").toObject().value("UUID").toString(), prefix + "system.text");
    QCOMPARE(page.actions().value("0,0").toObject().value("UUID").toString(), echoAction);
    QTRY_VERIFY_WITH_TIMEOUT(commands(deck->process.log().mid(exchangeFrom)).contains("finish"), 10000);
    QStringList queue;
    for (const QJsonObject& line : deck->process.log().mid(exchangeFrom)) {
        const QString cmd = line.value("cmd").toString();
        if (cmd == "image")
            queue << QStringLiteral("image %1").arg(line.value("key").toInt());
        else if (cmd != "screenOffTimer" && cmd != "wake")
            queue << cmd;
    }
    // Everything but the wake commands is compared, so a second "finish" between the images would
    // show up. The target's image comes first, then the source's, then the one "finish" for both.
    QCOMPARE(queue, (QStringList{QStringLiteral("image %1").arg(target.actionLocation()),
                                 QStringLiteral("image %1").arg(source.actionLocation()), "finish"}));
}

void TestKeyCellDrops::greyedPlaceholderVanishesInExchange()
{
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(source, page, 0, 0);
    place(target, page, 1, 0);
    bindStored(source, page, {{"UUID", echoAction}, {"States", QJsonArray{QJsonObject()}}});
    // No flag is set on the cell here. What sets this action apart from an ordinary one is the
    // stored image, "Images/text_grey".
    bindStored(target, page, {{"UUID", prefix + "system.text"},
                              {"States", QJsonArray{QJsonObject{{"Image", "Images/text_grey"}}}}});
    const int logFrom = deck->process.log().size();
    QVERIFY(dropOn(target, source.createDragData()));

    // The placeholder went to the source's place and left the page there.
    QCOMPARE(page.actions().value("1,0").toObject().value("UUID").toString(), echoAction);
    QVERIFY(!page.actions().contains("0,0"));
    QVERIFY(!source.hasAction());
    QTRY_VERIFY_WITH_TIMEOUT(commands(deck->process.log().mid(logFrom)).contains("clear"), 10000);
    // Any clear of the source's key will do; clears of other keys and further commands are passed
    // over.
    bool cleared = false;
    for (const QJsonObject& line : deck->process.log().mid(logFrom))
        cleared |= line.value("cmd") == "clear" && line.value("key").toInt() == source.actionLocation();
    QVERIFY(cleared);
}

void TestKeyCellDrops::legacyImageMoves_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::newRow("carried") << false;
    QTest::newRow("Images is a file") << true;
}

void TestKeyCellDrops::legacyImageMoves()
{
    QFETCH(bool, blocked);
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    // In the old layout an image lies in a folder named after the key's coordinates, here "1,0",
    // so moving the action to another key would leave it behind.
    const QString legacy = page.path + "/1,0/CustomImages/state0.png";
    QDir().mkpath(QFileInfo(legacy).absolutePath());
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(legacy));
    // The folder is removed in both rows. In the first the move has to create it again; in the
    // second a plain file takes its place, and no image can be stored under it.
    QDir(page.path + "/Images").removeRecursively();
    if (blocked)
        TestFiles::writeFile(page.path + "/Images", "not a folder");

    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(source, page, 1, 0);
    place(target, page, 3, 0);
    // Binding carries the image of the current state at once; the second
    // state's waits for the move.
    bindStored(source, page, {{"UUID", echoAction},
                              {"States", QJsonArray{QJsonObject(), QJsonObject{{"Image", "state0.png"}}}}});
    QVERIFY(QFileInfo::exists(legacy));

    QVERIFY(dropOn(target, source.createDragData()));
    const QString image =
        page.actions().value("3,0").toObject().value("States").toArray().at(1).toObject().value("Image").toString();
    if (blocked) {
        // When the image can't be copied, the record keeps its old name and the old file stays, so
        // nothing is lost.
        QCOMPARE(image, QStringLiteral("state0.png"));
        QVERIFY(QFileInfo::exists(legacy));
    } else {
        // A carried image gets a new name of 27 characters, lies in the page's "Images" folder and
        // is gone from the old place. The three checks together tell a move from a copy.
        QVERIFY2(QRegularExpression("^[0-9A-Z]{27}\\.png$").match(image).hasMatch(), qPrintable(image));
        QVERIFY(QFileInfo::exists(page.path + "/Images/" + image));
        QVERIFY(!QFileInfo::exists(legacy));
    }
}

void TestKeyCellDrops::moveFromAnotherPage()
{
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(QStringLiteral("TessaBoard[428V4]"));
    const ProfileData second = store->createPageProfile(QStringLiteral("TessaBoard[428V4]"), page.name, {});
    const Page other{second.profileName, second.profilePath};

    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(source, other, 0, 0);
    place(target, page, 2, 0);
    // Source and bystander both sit at "0,0", but on different pages. The removal has to go by the
    // source's page as well as its coordinates, or it would take the bystander's record.
    bindStored(source, other, {{"UUID", echoAction}, {"States", QJsonArray{QJsonObject()}}});
    bindStored(target, page, {{"UUID", prefix + "system.text"}, {"States", QJsonArray{QJsonObject()}}});
    // The target's page has its own key at the source's place.
    TBActionCanvasLabel bystander(&deck->device);
    place(bystander, page, 0, 0);
    bindStored(bystander, page, {{"UUID", prefix + "system.website"}, {"States", QJsonArray{QJsonObject()}}});
    // The target is emptied again, first in the cell and then in the store, so the drop is a move
    // and not an exchange. The snapshot below is taken after that and holds the bystander's
    // record.
    target.resetAction();
    store->onRemoveAction(page.name, page.path, 2, 0);
    const QJsonObject before = page.actions();

    QVERIFY(dropOn(target, source.createDragData()));
    QVERIFY(!other.actions().contains("0,0"));
    QJsonObject expected = before;
    // The new record is taken from the result itself, because its ID and other details aren't
    // known beforehand. The comparison then proves that nothing else on the page changed; the
    // record's UUID is checked separately.
    expected.insert("2,0", page.actions().value("2,0"));
    QCOMPARE(page.actions().value("2,0").toObject().value("UUID").toString(), echoAction);
    QCOMPARE(page.actions(), expected);
}

void TestKeyCellDrops::pageKnobMovesOnEveryPage()
{
    const QString model = QStringLiteral("QVox-W6E");
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(model);
    const ProfileData second = store->createPageProfile(model, page.name, {});
    const Page other{second.profileName, second.profilePath};
    QJsonObject pages = store->getPages(page.name, page.path);
    pages.insert("Pages", QJsonArray{page.name, second.profileName});
    store->updateProfilePages(pages, page.name, page.path);

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    TBActionCanvasLabel source(&device);
    TBActionCanvasLabel target(&device);
    place(source, page, 0, 0, QStringLiteral("Knob"));
    place(target, page, 1, 0, QStringLiteral("Knob"));
    const QJsonObject knob{{"UUID", prefix + "page.change"}, {"States", QJsonArray{QJsonObject()}}};
    bindStored(source, page, knob);
    // On this model a drop from the list does not reach the second page, as pageKnobOnEveryPage()
    // shows, so the knob's record is stored there by hand.
    QVERIFY(store->onInsertAction(other.name, other.path, source.actionData()));
    // The second page holds a key of its own where the knob goes.
    ActionData own(QJsonObject{{"UUID", prefix + "system.text"}, {"States", QJsonArray{QJsonObject()}}});
    own.coordinates = target.actionData().coordinates;
    QVERIFY(store->onInsertAction(other.name, other.path, own));

    QVERIFY(dropOn(target, source.createDragData()));
    // The coordinates belong to the cells and not to the actions, so they can be read after the
    // drop and still name the old and the new place.
    const QString from = source.actionData().coordinates;
    const QString to = target.actionData().coordinates;
    QCOMPARE(page.actions().value(to).toObject().value("UUID").toString(), prefix + "page.change");
    QVERIFY(!page.actions().contains(from));
    // On the other page the knob swapped places with what stood there.
    QCOMPARE(other.actions().value(to).toObject().value("UUID").toString(), prefix + "page.change");
    QCOMPARE(other.actions().value(from).toObject().value("UUID").toString(), prefix + "system.text");
}

// ---- Files from the desktop --------------------------------------------------------------------

void TestKeyCellDrops::fileDrops_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");  // as written in the URL
    QTest::addColumn<QString>("kind");  // text, urls, link
    QTest::addColumn<QString>("path");  // the stored path, below td/
    QTest::addColumn<int>("fontSize");
    QTest::newRow("URL text with #") << "QVox-W6" << "a%23b.sh" << "text" << "a#b.sh" << 13;
    QTest::newRow("URL list with #") << "QVox-W6" << "a%23b.sh" << "urls" << "a#b.sh" << 13;
    // The name must be decoded exactly once: "%2523" becomes "%23" and stops there. Decoding twice
    // would give "a#b.sh", which is another file.
    QTest::newRow("escaped percent") << "QVox-W6" << "a%2523b.sh" << "text" << "a%23b.sh" << 13;
    // The title's font size depends on the model: 8 here against 13 on the W6.
    QTest::newRow("other model") << "TessaBoard[428V4]" << "a%23b.sh" << "text" << "a#b.sh" << 8;
    QTest::newRow("dangling link") << "QVox-W6" << "gone.lnk" << "link" << "gone.lnk" << 13;
}

void TestKeyCellDrops::fileDrops()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(int, fontSize);
    const QString folder = qEnvironmentVariable("TB_TEST_TMP") + "/td";
    QDir().mkpath(folder);
    const QString file = folder + "/" + path;
    if (kind == "link") {
        // QFile::link() fails when the name is taken, so a link left by an earlier run is removed
        // first. Its target "nothing-here" is not created, which leaves the link dangling.
        QFile::remove(file);
        QVERIFY(QFile::link(folder + "/nothing-here", file));
    } else {
        TestFiles::writeFile(file, "#!/bin/sh\n");
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const Page page = makeProfile(model);
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    TBActionCanvasLabel cell(&device);
    place(cell, page, 1, 0);
    QMimeData data;
    // Put together as a string so that the escapes reach the cell exactly as the row writes them.
    // Building it from the local path would escape the name by Qt's own rules.
    const QString url = "file://" + folder + "/" + name;
    if (kind == "urls")
        data.setUrls({QUrl(url)});
    else
        data.setText(url);
    QVERIFY(dropOn(cell, &data));

    const QJsonObject stored = page.actions().value(cell.actionData().coordinates).toObject();
    QCOMPARE(stored.value("UUID").toString(), prefix + "system.open");
    QCOMPARE(stored.value("Name").toString(), QStringLiteral("Open"));
    QCOMPARE(cell.actionData().Tooltip, QStringLiteral("Open an app, file or folder"));
    const QJsonObject settings = stored.value("Settings").toObject();
    QCOMPARE(settings.value("path").toString(), file);
    // The flag is expected for the dangling link alone. The ordinary files leave it false or
    // absent, and toBool(false) treats the two alike.
    QCOMPARE(settings.value("isCmd").toBool(false), kind == "link");
    const QJsonObject state = stored.value("States").toArray().first().toObject();
    // baseName() ends at the first dot, so "a#b.sh" gives the title "a#b".
    QCOMPARE(state.value("Title").toString(), QFileInfo(file).baseName());
    QCOMPARE(state.value("FontSize").toInt(), fontSize);
    const QString image = state.value("Image").toString();
    // No image is required for the link, since there is nothing behind it to take an icon from.
    // For the files the stored image must also load, not just have the right form of name.
    if (kind != "link") {
        QVERIFY2(QRegularExpression("^[0-9A-Z]{27}\\.png$").match(image).hasMatch(), qPrintable(image));
        QVERIFY(!QImage(page.path + "/Images/" + image).isNull());
    }
}

void TestKeyCellDrops::fileDropOntoMultiActionAndFolder()
{
    const QString file = qEnvironmentVariable("TB_TEST_TMP") + "/td-plain.txt";
    TestFiles::writeFile(file, "text");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    const Page page = makeProfile(QStringLiteral("QVox-W6"));
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
    // Answers for the replace questions of this test, given once at the start, as both a
    // multi-action and a folder are replaced below.
    CustomMessageBox::setTestAnswers({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});

    TBActionCanvasLabel multi(&device);
    place(multi, page, 1, 0);
    const QJsonArray steps{QJsonObject{{"UUID", prefix + "system.text"}}};
    bindStored(multi, page, {{"UUID", prefix + "multiactions.routine"}, {"Actions", steps},
                             {"States", QJsonArray{QJsonObject()}}});
    QVERIFY(dropOn(multi, &data));
    const QJsonObject stored = page.actions().value(multi.actionData().coordinates).toObject();
    QCOMPARE(stored.value("UUID").toString(), prefix + "system.open");
    // The record keeps the steps (the store writes "Actions" for multi-actions only).
    QCOMPARE(multi.actionData().Actions, steps);

    TBActionCanvasLabel folder(&device);
    place(folder, page, 2, 0);
    const auto list = listDrag(builtIn("profile.openchild"));
    QVERIFY(dropOn(folder, list.get()));
    const QString child = folder.settingsObject().value("ProfileUUID").toString();
    QVERIFY(!child.isEmpty());
    // Checked before the second drop, so that the folder's absence at the end means it was deleted
    // and not that it was never made.
    QVERIFY(QFileInfo::exists(page.path + "/profiles/" + child));
    QVERIFY(dropOn(folder, &data));
    QCOMPARE(folder.actionUUID(), prefix + "system.open");
    // A file replacing a folder has to remove the child profile just as an action from the list
    // does in folders().
    QVERIFY(!QFileInfo::exists(page.path + "/profiles/" + child));
}

// Makes a QApplication, which the cells need as widgets, and runs the private slots in the order
// of their declaration. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestKeyCellDrops)
#include "tst_keycelldrops.moc"
