// Knob decks driven through real virtual decks: the deck's reports reach the
// canvas's router, and hotkey actions whose three slots hold A, B and C show
// through the input layer's record back end what each knob code and button
// did, the strip's swipes and taps, the calculator's and the mode decks' keys
// with their pressed pictures; the level knobs against the fake sound server.
//
// Each check ends with a marker report whose log line comes after every effect
// of the reports before it.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbactioncanvaswidget_p.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "inputrecord.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Serves twice: as the UUID stored with an action and as the UUID that keyLine() expects inside
// the router's log line, so both change together.
const QString hotkey = QStringLiteral("com.velmora.tessaboard.system.hotkey");
const QString microphone = QStringLiteral("com.velmora.tessaboard.quickcontrol.microphone");

// Slot 0 (turn left) "A", slot 1 (turn right) "B", slot 2 (press) "C".
QJsonObject abc()
{
    // The codes 65, 66 and 67 are also the character codes of A, B and C, which lets recorded()
    // turn a recorded key code straight into its letter.
    return {{"Coalesce", true},
            {"Hotkeys", QJsonArray{QJsonObject{{"VKeyCode", 65}}, QJsonObject{{"VKeyCode", 66}},
                                   QJsonObject{{"VKeyCode", 67}}}}};
}

using InputRecord::recordPath;

// The keys recorded so far: "A↓", "A↑"; other input by its event name.
QStringList recorded()
{
    // The whole record is read again on each call and keeps growing across rows, so callers note
    // its size first and compare the part behind it.
    QStringList out;
    for (const QJsonObject& o : InputRecord::recordedEvents()) {
        const QString event = o.value("event").toString();
        if (event == "key")
            out << QString(QChar(o.value("vk").toInt())) + (o.value("down").toBool() ? "↓" : "↑");
        else if (!event.isEmpty())
            out << event;
    }
    return out;
}

QStringList tokens(const QString& s)
{
    // An empty string gives an empty list, so "" in a test row means that no input at all may be
    // recorded.
    return s.split(' ', Qt::SkipEmptyParts);
}

// A cell named as "8" (key number), "#7" (list position) or "1,2" (column, row).
int locationOf(const QString& model, const QString& cell)
{
    // The number is an index into the cell list, not a key number: in the order the layout test
    // expects, "#7" on QVox-W8 is key 11. A throwaway widget is laid out to look it up. The
    // position must exist, since value() gives a null pointer past the end and the result is used
    // at once.
    if (cell.startsWith('#')) {
        TBDeviceDisplayWidget widget(model, QString(), nullptr);
        widget.buildLayout(model, 2);
        return widget.getActionCanvasLabels().value(cell.mid(1).toInt())->actionLocation();
    }
    // "btn:22" gives 22; the prefix matters to writeProfile(), which puts such keys into the other
    // profile.
    if (cell.startsWith("btn:"))
        return cell.mid(4).toInt();
    // For "1,2" the first section is column 1 and the rest is row 2, the same order in which
    // storeActions() writes its action keys.
    if (cell.contains(','))
        return Utilities::getKeyIndex(model, cell.section(',', 0, 0).toInt(), cell.section(',', 1).toInt());
    return cell.toInt();
}

// The deck's report code of a key number.
int codeOf(const QString& model, int location)
{
    // The lookup exists in one direction, from code to key, so the inverse tries each code from 1
    // to 255. If several codes lead to the same key, the lowest wins; -1 means that no code does.
    for (int code = 1; code < 256; ++code) {
        if (Utilities::getActionLocationByKeyValue(model, code) == location)
            return code;
    }
    return -1;
}

// One action at each of the key numbers, saved into the profile.
void storeActions(ProfileData profile, const QString& model, const QList<int>& keys, const QString& uuid,
                  const QJsonObject& settings)
{
    // Built from nothing, so the map saved below replaces the actions the profile held before
    // instead of adding to them.
    QJsonObject actions;
    int n = 0;
    for (int key : keys) {
        const QPoint p = Utilities::getKeyPosition(model, key);
        // Actions are filed under "column,row", so a key given twice would overwrite its first
        // entry. The counter fills the last twelve digits of the id with leading zeros: the first
        // key gets 000000000001, and ids differ within one call.
        actions.insert(QStringLiteral("%1,%2").arg(p.x()).arg(p.y()),
                       QJsonObject{{"UUID", uuid},
                                   {"ActionID", QStringLiteral("0e0c0000-0000-4000-8000-%1").arg(++n, 12, 10, QChar('0'))},
                                   {"Name", "Knob"},
                                   {"Settings", settings},
                                   {"State", 0},
                                   {"States", QJsonArray{QJsonObject()}}});
    }
    // Starting from the existing manifest keeps its other members. The object is a copy, so it has
    // to be put back into the profile before saving.
    QJsonObject manifest = profile.manifest.object();
    manifest.insert("Actions", actions);
    manifest.remove("Pages");
    profile.manifest = QJsonDocument(manifest);
    TBProfileManager::instance()->saveProfile(profile);
}

// The model's profile with the actions, as the deck's current one; the keys
// named "btn:N" go into the model's Scene Shift profile.
void writeProfile(const QString& model, const QStringList& cells, const QString& uuid, const QJsonObject& settings)
{
    // The two kinds of cell names are split first, because each list ends up in a profile of its
    // own.
    QList<int> keys;
    QList<int> btnKeys;
    for (const QString& cell : cells)
        (cell.startsWith("btn:") ? btnKeys : keys).append(locationOf(model, cell));
    TBProfileManager* store = TBProfileManager::instance();
    // A profile is made and set as current even when no cells are given; a row with an empty list
    // therefore runs against a deck without stored actions.
    const ProfileData profile = store->createProfile(model, QString());
    storeActions(profile, model, keys, uuid, settings);
    // Has to happen before open(), because the deck receives its first page from the current
    // profile.
    Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    if (!btnKeys.isEmpty())
        storeActions(store->createBtnProfile(model, QString()), model, btnKeys, uuid, settings);
}

QString keyLine(int location, int event)
{
    // The text must match the router's line character for character. It says "pressed" for a
    // release too, so keyLine(3, 1) and keyLine(3, 0) differ just in the closing keyEvent, '1' or
    // '0'.
    return QStringLiteral("按键%1被按下，UUID是'%2' ， keyEvent = '%3'").arg(location).arg(hotkey).arg(event);
}

// A press whose log line the family's router always writes: a knob's, or on
// the calculator and the mode decks a key's that holds no action.
std::pair<int, QString> markerOf(int routingFamily)
{
    // The key number doubles as the report code, so this suits keys that the deck reports under
    // their own number. The empty UUID in the line holds as long as the test stores no action
    // there.
    const auto emptyKey = [](int location) {
        return std::pair<int, QString>{location,
                                       QStringLiteral("按键%1被按下，UUID是'' ， keyEvent = '1'").arg(location)};
    };
    // Gives the report code and the exact line it leads to. A test must not send the marker's code
    // among its own reports: sendUpToMarker() cuts at the first matching line and would lose what
    // follows. The marker's cell must stay without an action too, or its key strokes would join
    // the recorded ones.
    switch (routingFamily) {
    case 5:
    case 6:
        return {0x37, QStringLiteral("1旋钮被按下")};
    case 8:
        return {0x32, QStringLiteral("J7旋钮被按下")};
    case 10:
        return emptyKey(1);
    case 11:
    case 12:
        return emptyKey(12);
    default:
        return {0x34, QStringLiteral("0x34旋钮被按下")};
    }
}

// One report of the deck, sent as "event code event". For event, 1 is a press and 0 a release;
// pressedPictures() also sends 2, a release that runs nothing.
struct Event
{
    int code;
    int event;
};

} // namespace

// Test table columns carry their values as metatypes, which addColumn and QFETCH need for this
// list. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Event>)

class TestKnobDecks : public QObject
{
    Q_OBJECT

    int serials = 0;
    // Path of the JSON file that stands for the sound server's state; initTestCase() sets it
    // before the first use.
    QString volumes;

    // The deck is declared before the canvas, so the canvas is destroyed first, while the deck's
    // process object still exists. The device and widget pointers are borrowed and must not be
    // deleted here. A null widget is the sign that open() did not get through.
    struct Opened
    {
        std::unique_ptr<VDeckProcess> deck;
        std::unique_ptr<TBActionCanvasWidget> canvas;
        TBDevice* device = nullptr;
        TBDeviceDisplayWidget* widget = nullptr;
        QStringList said;  // log lines and profile switches, in order
    };

    // The model's deck opened and shown as the main window does, its first page received.
    std::unique_ptr<Opened> open(const QString& model, const QStringList& extra = {})
    {
        // Returned in every case, even after a failure, so callers may look into it but have to
        // check the widget before going on. It lives on the heap, which keeps the address of its
        // log list fixed for the lambdas below.
        auto o = std::make_unique<Opened>();
        // The counter gives each deck of the run its own serial, KD1, KD2 and so on, so one row's
        // deck is not mistaken for another's.
        o->deck = std::make_unique<VDeckProcess>(QStringLiteral("KD%1").arg(++serials));
        if (!o->deck->start(QStringList{"--model", model} + extra))
            return o;
        Utilities::setCurrentDevice(model);
        o->canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        TBActionCanvasWidget* canvas = o->canvas.get();
        QStringList* said = &o->said;
        connect(canvas, &TBActionCanvasWidget::sigPrintLog, [said](const QString& line) { said->append(line); });
        // Profile switches are put into the same list as the log lines, so a row can check their
        // order, such as the button's line followed by "default ZUL58".
        connect(canvas, &TBActionCanvasWidget::sigSwitchToPreviousProfile,
                [said](const QString& m) { said->append("previous " + m); });
        connect(canvas, &TBActionCanvasWidget::sigSwitchToDefaultProfile,
                [said](const QString& m) { said->append("default " + m); });
        connect(canvas, &TBActionCanvasWidget::sigSwitchToNextProfile,
                [said](const QString& m) { said->append("next " + m); });
        // The spy exists before the connection is started. Its wait() succeeds on a signal that
        // arrives while it runs, so this counts on the event loop announcing the deck after
        // connectToDevice() has returned.
        QSignalSpy connected(canvas, &TBActionCanvasWidget::sigDeviceConnected);
        // The result is used without a null check, so the model of each test row has to be in the
        // catalogue.
        const TBModelInfo* m = TBModelCatalogue::find(model);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
        o->device = canvas->connectToDevice(m->vendorId, m->productId, QString(), p.usagePage, p.usage,
                                            p.interfaceByte);
        // The order matters: without a device there is nothing to wait for, and the deck's
        // "finish" is awaited after the connection. Leaving here keeps the widget null, while the
        // device may already be set.
        if (!o->device || !connected.wait(10000) || !o->deck->waitFor("finish"))
            return o;
        // Makes this model's widget the current one, which the next line then fetches.
        canvas->setCurrentDevice(model, QString(), true);
        o->widget = canvas->getCurrentDisplayWidget();
        return o;
    }

    // What the router said for the reports: a marker first lets the first
    // page's drawing finish, a second one follows them. Upload notes are left out.
    static QStringList sendUpToMarker(Opened& o, const QList<Event>& events, int marker, const QString& markerLog)
    {
        const auto markedAfter = [&](const QList<Event>& sent) {
            // Cleared at the start of each round, so the marker line of the first round cannot
            // satisfy the wait of the second.
            o.said.clear();
            // The marker goes last: two reports give three commands. Numbers are sent in decimal,
            // so the marker 0x37 goes out as "event 55 1".
            for (const Event& e : sent + QList<Event>{{marker, 1}}) {
                if (!o.deck->control(QStringLiteral("event %1 %2").arg(e.code).arg(e.event)))
                    return false;
            }
            // Waiting this way keeps the event loop running, which the canvas needs to receive the
            // reports at all.
            return QTest::qWaitFor([&]() { return o.said.contains(markerLog); }, 10000);
        };
        // The first round sends just the marker and so waits out what opening the deck left
        // behind; the second sends the reports under test. The returned text matches no expected
        // line, so a lost marker shows up as a failed comparison.
        if (!markedAfter({}) || !markedAfter(events))
            return {"(no marker)"};
        QStringList out;
        // The wait above has found the marker line, so indexOf() cannot be -1 here. Whatever came
        // before it belongs to the reports.
        for (const QString& line : o.said.mid(0, o.said.indexOf(markerLog))) {
            if (!line.startsWith(QLatin1String("Send this image")))
                out.append(line);
        }
        return out;
    }

    void setVolumes(int level, bool muted)
    {
        // Writes the complete state each time. The speaker's values stay the same, so a test
        // varies just the microphone's level and mute.
        TestFiles::writeJson(volumes, {{"speakerVolume", 40}, {"speakerMute", false}, {"micVolume", level},
                                       {"micMute", muted}, {"available", true}});
    }

    // Read from the file on each call, so a test sees what the program has written since.
    QJsonObject fakeVolumes() const { return TestFiles::readJson(volumes); }

    static QList<QJsonObject> imagesOf(const VDeckProcess& deck, int key, int from)
    {
        // The start position counts the images of all keys in the log, not those of this key;
        // callers take it from the size of the whole image log before they send.
        QList<QJsonObject> out;
        for (const QJsonObject& line : deck.log("image").mid(from)) {
            if (line.value("key").toInt() == key)
                out.append(line);
        }
        return out;
    }

    static TBActionCanvasLabel* cellAt(TBDeviceDisplayWidget* widget, int key)
    {
        return TBCanvasKeys::cellAt(widget->getActionCanvasLabels(), key);
    }

private slots:
    void initTestCase()
    {
        // Signal spies and queued connections can carry a device pointer only once its type is
        // registered.
        qRegisterMetaType<TBDevice*>();
        // Stops here if there is no record to read, because the rows that expect no keys would
        // pass without proving anything.
        QVERIFY(!recordPath().isEmpty());
        // A key's action runs only while a loaded plugin declares it.
        TBPluginManager* manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
        QVERIFY(manager);
        manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
        // Both action kinds used below have to be declared, the hotkey for the key checks and the
        // microphone for the level knobs.
        const QJsonArray declared{QJsonObject{{"UUID", hotkey}, {"States", QJsonArray{QJsonObject()}}},
                                  QJsonObject{{"UUID", microphone}, {"States", QJsonArray{QJsonObject()}}}};
        QVERIFY(!KeyCellKit::startEcho(manager, "com.test.builtins.sdPlugin", {{"Actions", declared}}).isEmpty());
        volumes = qEnvironmentVariable("TB_TEST_TMP") + "/knob-volumes.json";
        // The file is written before the backend is pointed at it, so it exists from the first
        // read on. Both happen before a test opens a deck.
        setVolumes(35, false);
        qputenv("TB_VOLUME_BACKEND", ("fake:" + volumes).toUtf8());
    }

    void cleanupTestCase()
    {
        // Released here, while the application object still exists, rather than during the static
        // clean-up after it.
        TBPluginManager::release();
        TBPluginServer::release();
    }

    void knobCodes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QList<Event>>("events");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("said");

        // The same cell is used by this row and the two turns after it, so the letter alone tells
        // which slot ran: C for the press, A for left, B for right.
        QTest::newRow("W8 knob press") << "QVox-W8" << QStringList{"8"} << QList<Event>{{0x33, 1}} << "C↓ C↑"
                                       << QStringList{"0x33旋钮被按下"};
        QTest::newRow("W8 knob left") << "QVox-W8" << QStringList{"8"} << QList<Event>{{0x90, 1}} << "A↓ A↑"
                                      << QStringList{"0x90旋钮逆时针旋转"};
        QTest::newRow("W8 knob right") << "QVox-W8" << QStringList{"8"} << QList<Event>{{0x91, 1}} << "B↓ B↑"
                                       << QStringList{"0x91旋钮顺时针旋转"};
        // With an action in the button's cell the report runs it; the ZUL58 row sends the same
        // code without a stored action and gets the default profile instead.
        QTest::newRow("W8 second button") << "QVox-W8" << QStringList{"#7"} << QList<Event>{{0x30, 1}}
                                          << "A↓ A↑" << QStringList{"第二个按键被按下"};
        QTest::newRow("ZUL58 second button") << "ZUL58" << QStringList{} << QList<Event>{{0x30, 1}} << ""
                                             << QStringList{"第二个按键被按下", "default ZUL58"};
        // LP554 switches on the release, so this press must leave neither a line nor a switch; the
        // next row sends the release alone.
        QTest::newRow("LP554 first button pressed") << "LP554" << QStringList{} << QList<Event>{{0x25, 1}} << ""
                                                    << QStringList{};
        QTest::newRow("LP554 first button released") << "LP554" << QStringList{} << QList<Event>{{0x25, 0}} << ""
                                                     << QStringList{"previous LP554"};
        // A single press gives a lone "A↓". Together with the next row this shows that the key
        // stays held until the release is reported.
        QTest::newRow("TB74W8V25 first button pressed")
            << "TB74W8V25" << QStringList{"#6"} << QList<Event>{{0x25, 1}} << "A↓" << QStringList{"第一个按键被按下"};
        QTest::newRow("TB74W8V25 first button released")
            << "TB74W8V25" << QStringList{"#6"} << QList<Event>{{0x25, 1}, {0x25, 0}} << "A↓ A↑"
            << QStringList{"第一个按键被按下", "第1个按键被抬起"};
        // The code 0x35 is logged as knob 2 here, but by its bare code on QVox-W8 further down:
        // the wording depends on the deck's family.
        QTest::newRow("W6 knob 2") << "QVox-W6" << QStringList{"1,2"} << QList<Event>{{0x35, 1}} << "C↓ C↑"
                                   << QStringList{"2旋钮被按下"};
        QTest::newRow("EH_T755 knob 2") << "EH_T755" << QStringList{"3,2"} << QList<Event>{{0x35, 1}} << "C↓ C↑"
                                        << QStringList{"2旋钮被按下"};
        // These two keys' codes are looked up, since a report code need not equal the key number.
        // Both values are worked out once, while the table is built.
        const int w3Shift = codeOf("QVox-W3", 22);
        const int w3Key = codeOf("QVox-W3", 3);
        // The Scene Shift keys act on every report, the others follow the key protocol.
        QTest::newRow("W3 Scene Shift key") << "QVox-W3" << QStringList{"btn:22"}
                                            << QList<Event>{{w3Shift, 1}, {w3Shift, 0}} << "A↓ A↑ A↓ A↑"
                                            << QStringList{keyLine(22, 1), keyLine(22, 0)};
        // Key 3 holds its letter until the release, unlike the Scene Shift key above, which gives
        // a full "A↓ A↑" for the press and again for the release.
        QTest::newRow("W3 key pressed") << "QVox-W3" << QStringList{"3"} << QList<Event>{{w3Key, 1}} << "A↓"
                                        << QStringList{keyLine(3, 1)};
        QTest::newRow("W3 key released") << "QVox-W3" << QStringList{"3"} << QList<Event>{{w3Key, 1}, {w3Key, 0}}
                                         << "A↓ A↑" << QStringList{keyLine(3, 1), keyLine(3, 0)};
        // The router still logs a knob that has no stored action, but no key may be recorded.
        QTest::newRow("knob without a cell") << "QVox-W8" << QStringList{} << QList<Event>{{0x35, 1}} << ""
                                             << QStringList{"0x35旋钮被按下"};
        // The calculator reports its key 16 as 30; its keys follow the key protocol.
        QTest::newRow("W7 moved key") << "QVox-W7" << QStringList{"16"} << QList<Event>{{30, 1}, {30, 0}}
                                      << "A↓ A↑" << QStringList{keyLine(16, 1), keyLine(16, 0)};
        // The first revision of the mode deck runs a key on every report.
        QTest::newRow("first mode deck revision") << "TessaBoard[5751D]" << QStringList{"5"}
                                                  << QList<Event>{{5, 1}, {5, 0}} << "A↓ A↑ A↓ A↑"
                                                  << QStringList{keyLine(5, 1), keyLine(5, 0)};
    }

    void knobCodes()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, cells);
        QFETCH(QList<Event>, events);
        QFETCH(QString, keys);
        QFETCH(QStringList, said);
        // The profile has to be complete before the deck is opened, or the first page would come
        // up without the actions.
        writeProfile(model, cells, hotkey, abc());
        std::unique_ptr<Opened> o = open(model);
        QVERIFY(o->widget);
        // Taken after opening, so keys recorded by earlier rows or during the start are left out.
        const int from = recorded().size();
        const TBModelInfo& info = TBModelCatalogue::row(model);
        const auto [marker, markerLog] = markerOf(info.routingFamily);
        // Runs before the keys are compared: once the marker's line is in, the effects of the
        // reports are in the record as well.
        QCOMPARE(sendUpToMarker(*o, events, marker, markerLog), said);
        QCOMPARE(recorded().mid(from), tokens(keys));
    }

    // The decks that report a release: a press only shows the pressed picture,
    // a release reported as 2 only restores the picture, one reported as 0
    // runs the action once.
    void pressedPictures_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("code");     // what the deck reports for it
        QTest::addColumn<QString>("ran");  // what the action records
        // Key 18 is reported as 35. It is a knob, so its press runs slot 2 and gives C, while the
        // plain keys in the other rows run slot 0 and give A.
        QTest::newRow("calculator knob") << "QVox-W7" << QStringList{} << 18 << 35 << "C↓ C↑";
        // The same model as in the last row of knobCodes(), which runs the action on every report;
        // the hardware version given here makes it wait for the release.
        QTest::newRow("revised mode deck") << "TessaBoard[5751D]" << QStringList{"--hardware-version", "V25.1"} << 5
                                           << 5 << "A↓ A↑";
        QTest::newRow("mode deck with a screen slot") << "U753" << QStringList{} << 5 << 5 << "A↓ A↑";
    }

    void pressedPictures()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, extra);
        QFETCH(int, key);
        QFETCH(int, code);
        QFETCH(QString, ran);
        writeProfile(model, {QString::number(key)}, hotkey, abc());
        std::unique_ptr<Opened> o = open(model, extra);
        QVERIFY(o->widget);
        // The last picture uploaded for the key while the deck opened is its released look, the
        // reference for every step below.
        const QList<QJsonObject> shown = imagesOf(*o->deck, key, 0);
        QVERIFY(!shown.isEmpty());
        const QString released = shown.last().value("sha1").toString();
        const auto [marker, markerLog] = markerOf(TBModelCatalogue::row(model).routingFamily);
        // What the reports recorded, once the key's last picture is the one wanted.
        // Structured bindings are captured by name: clang, unlike GCC, takes no
        // binding in a default capture before C++20.
        const auto send = [&, marker = marker, markerLog = markerLog](const QList<Event>& events,
                                                                 bool pressed) -> QStringList {
            // Both positions are taken before sending, so neither keys nor pictures of an earlier
            // step can satisfy this one.
            const int keys = recorded().size();
            const int from = o->deck->log("image").size();
            if (sendUpToMarker(*o, events, marker, markerLog).contains("(no marker)"))
                return QStringList{"(no marker)"};
            const bool shows = QTest::qWaitFor(
                [&]() {
                    const QList<QJsonObject> sent = imagesOf(*o->deck, key, from);
                    // Reads as "differs from the released picture" when pressed is true and as
                    // "equals it" when false. A new upload is needed either way, so an unchanged
                    // key does not pass.
                    return !sent.isEmpty() && (sent.last().value("sha1").toString() == released) != pressed;
                },
                10000);
            return shows ? recorded().mid(keys) : QStringList{"(no picture)"};
        };
        // Press, release as 2, press again, release as 0: the pictures alternate between pressed
        // and released, and just the final step may record keys.
        QCOMPARE(send({{code, 1}}, true), QStringList());
        QCOMPARE(send({{code, 2}}, false), QStringList());
        QCOMPARE(send({{code, 1}}, true), QStringList());
        QCOMPARE(send({{code, 0}}, false), tokens(ran));
    }

    // The strip's swipes switch profiles and its taps press the knob below,
    // each only while the user's setting allows it.
    void stripSwipesAndTaps_data()
    {
        // One flag drives both settings, slides and taps. The rows that are off expect not even a
        // log line.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("swipe right") << true << 0x39 << "" << QStringList{"触摸屏右划", "next QVox-W6"};
        QTest::newRow("swipe left") << true << 0x38 << "" << QStringList{"触摸屏左划", "previous QVox-W6"};
        // The tap on the second segment has the effect of pressing knob 2, hence slot 2 and its
        // letter C.
        QTest::newRow("tap on knob 2") << true << 0x41 << "C↓ C↑" << QStringList{"2旋钮对应触摸屏按下"};
        QTest::newRow("swipe right, off") << false << 0x39 << "" << QStringList{};
        QTest::newRow("swipe left, off") << false << 0x38 << "" << QStringList{};
        QTest::newRow("tap, off") << false << 0x41 << "" << QStringList{};
    }

    void stripSwipesAndTaps()
    {
        QFETCH(bool, enabled);
        QFETCH(int, code);
        QFETCH(QString, keys);
        QFETCH(QStringList, said);
        const QString model = QStringLiteral("QVox-W6");
        Utilities::setTouchSlideEnabled(enabled);
        Utilities::setTouchClickEnabled(enabled);
        writeProfile(model, {"1,2"}, hotkey, abc());
        std::unique_ptr<Opened> o = open(model);
        // Restored before the first check, because a failing check leaves the function and would
        // pass the switched-off settings on to later tests. The reports go out after this point,
        // so the rows that are off rely on the value having been taken up while the deck was
        // opened.
        Utilities::setTouchSlideEnabled(true);
        Utilities::setTouchClickEnabled(true);
        QVERIFY(o->widget);
        const int from = recorded().size();
        QCOMPARE(sendUpToMarker(*o, {{code, 1}}, 0x37, "1旋钮被按下"), said);
        QCOMPARE(recorded().mid(from), tokens(keys));
    }

    void levelKnobTurned_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("plus");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        // One report to the right raises the level from 35 to 37, so the cell's title reads "37%".
        // The strip deck expects the same level but an empty title.
        QTest::newRow("titled") << "QVox-W8" << "8" << 0x91 << "0x91旋钮顺时针旋转" << "37%";
        QTest::newRow("strip deck draws its own") << "QVox-W6" << "1,2" << 0x51 << "2旋钮加" << "";
    }

    void levelKnobTurned()
    {
        QFETCH(QString, model);
        QFETCH(QString, knob);
        QFETCH(int, plus);
        QFETCH(QString, line);
        QFETCH(QString, title);
        // Turned into a plain key number once, as the profile, the cell and the picture log all
        // need the same key.
        const int key = locationOf(model, knob);
        setVolumes(35, false);
        writeProfile(model, {QString::number(key)}, microphone, {});
        std::unique_ptr<Opened> o = open(model);
        QVERIFY(o->widget);
        TBActionCanvasLabel* cell = cellAt(o->widget, key);
        QVERIFY(cell);
        // Counted before the turn, so the upload awaited at the end has to be a new one.
        const int from = o->deck->log("image").size();
        const auto [marker, markerLog] = markerOf(TBModelCatalogue::row(model).routingFamily);
        QCOMPARE(sendUpToMarker(*o, {{plus, 1}}, marker, markerLog), QStringList{line});
        // Checks the level in the sound server's file, not just the title that the canvas shows.
        QCOMPARE(fakeVolumes().value("micVolume").toInt(), 37);
        QCOMPARE(cell->pluginTitle(), title);
        QTRY_VERIFY_WITH_TIMEOUT(!imagesOf(*o->deck, key, from).isEmpty(), 10000);
    }

    // A press mutes, the next unmutes; the knob goes up with the picture of each.
    void levelKnobPressedTwice()
    {
        const QString model = QStringLiteral("QVox-W6");
        const int key = locationOf(model, "1,2");
        setVolumes(35, false);
        writeProfile(model, {QString::number(key)}, microphone, {});
        std::unique_ptr<Opened> o = open(model);
        QVERIFY(o->widget);
        const QList<QJsonObject> shown = imagesOf(*o->deck, key, 0);
        QVERIFY(!shown.isEmpty());
        // Hash of the picture before any press; the first press has to move away from it and the
        // second has to return to it.
        const QString unmuted = shown.last().value("sha1").toString();
        // The pictures the knob was uploaded with after a press, once one of them is wanted.
        const auto press = [&](const std::function<bool(const QString&)>& wanted) {
            const int from = o->deck->log("image").size();
            QStringList sent;
            // An unexpected log line ends the step with an empty list, which the checks below
            // report as a failure.
            if (sendUpToMarker(*o, {{0x35, 1}}, 0x37, "1旋钮被按下") != QStringList{"2旋钮被按下"})
                return sent;
            (void)QTest::qWaitFor(
                [&]() {
                    // The list is collected anew on each poll, otherwise the same uploads would be
                    // added repeatedly. Pictures in between are tolerated; the last one decides.
                    sent.clear();
                    for (const QJsonObject& line : imagesOf(*o->deck, key, from))
                        sent.append(line.value("sha1").toString());
                    return !sent.isEmpty() && wanted(sent.last());
                },
                10000);
            // Returned after a timeout too, so the caller has to test the last picture itself.
            return sent;
        };
        const QStringList muted = press([&](const QString& sha1) { return sha1 != unmuted; });
        // Read after the picture has changed, so the mute had time to reach the file.
        QVERIFY(fakeVolumes().value("micMute").toBool());
        QVERIFY(!muted.isEmpty());
        QVERIFY(muted.last() != unmuted);
        const QStringList again = press([&](const QString& sha1) { return sha1 == unmuted; });
        QVERIFY(!again.isEmpty());
        // The second press must bring back exactly the first picture, which shows that the mute
        // leaves nothing behind in the drawing.
        QCOMPARE(again.last(), unmuted);
        QVERIFY(!fakeVolumes().value("micMute").toBool());
    }
};

QTEST_MAIN(TestKnobDecks)
#include "tst_knobdecks.moc"
