// The plugin's HTML inspector through the main window, in-process, with the
// browser engine started as the program starts it, a virtual deck and the echo
// test plugin (Node.js) whose page reports what it was given through the
// plugin server's log and sends every message it receives back to the plugin.
#include "../browser/browsertestkit.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "core/tbcoreconfiguration.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "loggedlines.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "pluginhostkit.h"
#include "pluginprotocolkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "qcefview.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMetaMethod>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

using namespace PluginHostKit;
using MainWindowKit::place;

namespace {

// Most tests work on the echo key at 0,0. OtherAction declares no page, so selecting its key takes
// the shown page away. Tests use it as the resting place that makes the next selection of an echo
// key open a fresh page with a new identifier.
const QString EchoAction = QStringLiteral("com.test.echo.act");
const QString OtherAction = QStringLiteral("com.test.pinone.act");
// Every character a JavaScript string literal could trip over.
const QJsonObject AwkwardSettings{{"text", "it's \"quoted\" \\ back\nslash </script>"}};

// One row becomes one installed plugin with a single action and one key on the first page.
// initTestCase writes "Actions" into the changes after taking over the row's manifest, so an
// "Actions" entry in a row would be overwritten.
struct PagePlugin
{
    const char* folder;
    // Also the lookup key in the fixture's hash of key positions, so two rows must not share an
    // action.
    const char* action;
    QJsonObject manifest;      // keys replacing the echo manifest's
    const char* pagePath;      // the action entry's "PropertyInspectorPath"
};

// Copies of the echo plugin that differ in how they declare their page.
const QList<PagePlugin>& pagePlugins()
{
    // The first two rows differ only in the JSON type of APIVersion, string against number,
    // because the two lead to different connect functions. Each added row takes one more free
    // keypad cell, which initTestCase checks for.
    static const QList<PagePlugin> plugins{
        {"com.test.piapi1.sdPlugin", "com.test.piapi1.act", {{"APIVersion", "1"}}, "pi.html"},
        {"com.test.pinum.sdPlugin", "com.test.pinum.act", {{"APIVersion", 1}}, "pi.html"},
        {"com.test.pivmix.sdPlugin", "com.vmix.shortcuts.shortcut", {}, "pi.html"},
        {"com.test.pitop.sdPlugin", "com.test.pitop.act", {{"PropertyInspectorPath", "pi.html"}}, ""},
        {"com.test.pinone.sdPlugin", "com.test.pinone.act", {}, ""},
        {"com.test.picaps.sdPlugin", "com.test.picaps.act", {}, "PI.HTML"},
        {"com.test.pimissing.sdPlugin", "com.test.pimissing.act", {}, "missing.html"},
        // The page tries to leave its folder for a copy of itself outside it.
        {"com.test.piaway.sdPlugin", "com.test.piaway.act", {}, "away.html"},
    };
    return plugins;
}

// Ways the shown page of a key goes.
enum WayOut { OtherKey, Escape, PageSwitch, Drop, Delete };

// The drag data of the action list's hotkey row.
std::unique_ptr<QMimeData> hotkeyDrag()
{
    // The action travels in dynamic properties of the object, not in MIME formats. The caller owns
    // the object and must keep it alive through dropOn, since the drag events hold only the bare
    // pointer.
    auto data = std::make_unique<QMimeData>();
    data->setObjectName(QStringLiteral("tbAction"));
    data->setProperty("tbActionData",
                      QVariant(QJsonObject{{"UUID", "com.velmora.tessaboard.system.hotkey"},
                                           {"Name", "Hotkey"},
                                           {"Settings", QJsonObject()},
                                           {"States", QJsonArray{QJsonObject{{"Image", "Images/icon"}}}}}));
    data->setProperty("tbPluginData", QVariant(QJsonObject{{"Name", "Plugin"}}));
    data->setProperty("tbPluginDirPath", QString());
    data->setProperty("tbPluginName", QStringLiteral("Plugin"));
    return data;
}

// Enters and drops; true when the drop was accepted.
bool dropOn(TBActionCanvasLabel* cell, const QMimeData* data)
{
    // sendEvent delivers at once, so the accepted flag can be read on the next line. A cell that
    // refuses the enter event gets no drop, as in a real drag.
    QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(2, 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &drop);
    return drop.isAccepted();
}

} // namespace

// All tests share one window, one profile, one echo plugin and logs that only grow. Counts are
// therefore compared with a count taken earlier in the same test, and pages are told apart by
// identifier. Qt Test runs the slots in the order they are declared, and a test that destroys a
// key's action has a key of its own.
class TestInspectorPage : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;
    EchoLog log;
    PluginProtocolKit::EchoCommands commands;  // what the echo plugin sends
    // Filled by initTestCase. frames() asks the log for this identifier, which keeps the page
    // plugins' copies of the echo plugin out of the results.
    QString echo;  // the echo plugin's UUID once it has registered
    QString echoFolder;
    ProfileData profile;
    // Holds one position per action, so EchoAction stands for 0,0 only. The other echo keys,
    // dropKey and deleteKey, are kept outside it.
    QHash<QString, QPoint> keys;  // by action
    QPoint routineKey;
    QPoint dropKey;    // an echo key that a drop replaces
    QPoint deleteKey;  // an echo key that is deleted
    // Never cleared during the run. Readers pick out their lines by page identifier instead of by
    // position.
    QStringList reports;  // what the plugin server logged
    // Counted up by the frame markers and the probes alike, so no text is used twice in a run, not
    // even across data rows.
    int markers = 0;
    QString outsidePage;  // the page the away plugin's page tries to go to

    TBPropertyInspectorWidget* inspector() const { return window->propertyInspector; }
    // Follows the page being shown, and cellAt() with it. After a switch to the second page the
    // same position names a different cell, so tests must return to the first page.
    TBDeviceDisplayWidget* shown() const { return window->actionCanvasWidget->getCurrentDisplayWidget(); }

    TBActionCanvasLabel* cellAt(const QPoint& key) const { return MainWindowKit::keypadCell(shown(), key); }

    static QJsonObject keyAction(const QString& uuid, int n, const QJsonObject& settings = {})
    {
        // The number is padded to twelve digits, so 1 ends the ActionID in 000000000001. Callers
        // pass a different number for each key and each routine item, which keeps the IDs distinct
        // and gives each one its own title, such as "Key 1".
        return {{"UUID", uuid},
                {"ActionID", QStringLiteral("0e0c0000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'))},
                {"Name", "Key"},
                {"Settings", settings},
                {"State", 0},
                {"States", QJsonArray{QJsonObject{{"Title", QStringLiteral("Key %1").arg(n)}}}}};
    }

    // A click on the key selects it, and the inspector shows it.
    void select(TBActionCanvasLabel* cell)
    {
        // Returns at once if the inspector already shows this cell, in which case its page is not
        // necessarily a new one. A failed check leaves only this helper; the calling test runs on
        // and fails at its own next check.
        QTest::mouseClick(cell, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&]() { return inspector()->actionPropertyInspectorLabel()->actionCanvasLabel == cell; }, 10000));
    }

    // The page's report of its connect call under this identifier; empty when none came.
    QJsonObject reportOf(const QString& uuid)
    {
        // Log lines that are not JSON parse to an empty object and are passed over. If several
        // reports carry the identifier, the last one wins. The result of the wait is ignored
        // because a timeout already shows as an empty object.
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&]() {
                for (const QString& text : reports) {
                    const QJsonObject report = QJsonDocument::fromJson(text.toUtf8()).object();
                    if (report.contains("piFunction") && report.value("uuid") == uuid)
                        found = report;
                }
                return !found.isEmpty();
            },
            30000);
        return found;
    }

    // Waits for the cell's page to connect: its identifier and its report.
    QJsonObject connectedPage(TBActionCanvasLabel* cell)
    {
        // Two waits in a row, up to 30 seconds each: first the cell must be given an identifier,
        // then a report under that identifier must come in. Matching on the identifier keeps
        // reports of earlier pages of the same key from being taken for this one.
        if (!QTest::qWaitFor([&]() { return !cell->propertyInspectorUUID().isEmpty(); }, 30000))
            return {};
        return reportOf(cell->propertyInspectorUUID());
    }

    // Waits for the page's own closing line in the log. The whole line must equal the compact JSON
    // text, that is {"piDone":"<identifier>"} without spaces or further keys, because the list is
    // searched for equal strings.
    bool pageDone(const QString& uuid)
    {
        return QTest::qWaitFor(
            [&]() {
                return reports.contains(QString::fromUtf8(
                    QJsonDocument(QJsonObject{{"piDone", uuid}}).toJson(QJsonDocument::Compact)));
            },
            30000);
    }

    // Asks the log afresh at each call, so it can be polled. Each entry carries the frame as a
    // string of JSON, which is parsed a second time here; order is kept, and framesUpToMarker()
    // depends on that.
    QList<QJsonObject> frames() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& entry : log.entries("frame", echo))
            out.append(QJsonDocument::fromJson(entry.value("frame").toString().toUtf8()).object());
        return out;
    }

    // A frame of its own through the plugin's socket: once the plugin has it,
    // it has every frame sent before. The frames up to it; empty when it never arrives.
    QList<QJsonObject> framesUpToMarker()
    {
        // The marker travels as a global settings value, for example "marker 3", and is found
        // again under payload, settings, marker. The result reaches back to the start of the run
        // and leaves the marker frame itself out, so callers take one list before and one after
        // the step they test.
        const QString marker = QStringLiteral("marker %1").arg(++markers);
        TBPluginServer::instance()->sendDidReceiveGlobalSettings(echo, {{"marker", marker}});
        QList<QJsonObject> upTo;
        (void)QTest::qWaitFor(
            [&]() {
                const QList<QJsonObject> all = frames();
                for (int i = 0; i < all.size(); ++i) {
                    if (all.at(i).value("payload").toObject().value("settings").toObject().value("marker") == marker)
                        upTo = all.mid(0, i);
                }
                return !upTo.isEmpty();
            },
            10000);
        return upTo;
    }

    // The probes of the plugin's "sendToPropertyInspector" messages that its page sent back.
    QStringList probesBack() const
    {
        // A probe makes a full round: the plugin sends it to the page, the page wraps the whole
        // message as "piReceived" in a "sendToPlugin" message, and the plugin logs that frame. A
        // probe listed here has thus really been in the page.
        QStringList probes;
        for (const QJsonObject& frame : frames()) {
            const QJsonObject back = frame.value("payload").toObject().value("piReceived").toObject();
            if (frame.value("event") == "sendToPlugin" && back.value("event") == "sendToPropertyInspector")
                probes.append(back.value("payload").toObject().value("probe").toString());
        }
        return probes;
    }

    QString deviceId() const
    {
        // The model name stands in for the identifier when the device information has no "id".
        const QString id = Utilities::getDeviceInfo(model).value("id").toString();
        return id.isEmpty() ? model : id;
    }

    static int eventCount(const QList<QJsonObject>& frames, const QString& event)
    {
        // The cast turns the iterator difference into an int, since QCOMPARE needs both sides to
        // be of the same type.
        return int(std::count_if(frames.begin(), frames.end(),
                                 [&](const QJsonObject& f) { return f.value("event") == event; }));
    }

    QJsonObject storedSettings(const QPoint& key) const
    {
        // Reads the profile's file and not the cell, so it shows what has been saved. A missing
        // file, key or entry ends as an empty object. Keys are stored by place, such as "0,0".
        QFile file(profile.profilePath + "/manifest.json");
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll())
            .object().value("Actions").toObject().value(place(key)).toObject().value("Settings").toObject();
    }

    // The view must be gone from the inspector's children, not merely hidden. One that is waiting
    // for deferred deletion still counts until the event loop has run.
    bool noView() const { return !inspector()->findChild<QWidget*>("PropertyInspectorWebView"); }

private slots:
    void initTestCase()
    {
        // The environment, the plugin folders and the log connection are all set up before the
        // window is opened, because child processes take over the environment as it is when they
        // start.
        qputenv("TB_AUDIOCAPTURE", "none");
        log = EchoLog(QStringLiteral("inspector-page.log"));
        commands = PluginProtocolKit::EchoCommands(QStringLiteral("inspector-page.cmd"));
        commands.select();
        // The page plugins run copies of the echo plugin: the echo plugin alone takes the commands.
        qputenv("TB_ECHO_CMD_FOLDER", "com.test.echo.sdPlugin");
        installProgramLog();
        echoFolder = installEcho();
        QVERIFY(QFile::copy(echoFixture() + "/pi.html", echoFolder + "/pi.html"));
        for (const PagePlugin& p : pagePlugins()) {
            // The path is written into the action entry even when it is empty. For
            // com.test.pitop.act that leaves only the path at the top of the manifest;
            // com.test.pinone.act has none in either place.
            QJsonObject changes = p.manifest;
            changes.insert("Actions", QJsonArray{QJsonObject{{"UUID", p.action},
                                                             {"Name", "Page"},
                                                             {"PropertyInspectorPath", p.pagePath},
                                                             {"States", QJsonArray{QJsonObject()}}}});
            const QString folder = installEcho(p.folder, changes);
            QVERIFY(QFile::copy(echoFixture() + "/pi.html", folder + "/pi.html"));
            // Both spellings exist in each folder, so a page declared as "PI.HTML" cannot fail for
            // want of a file. This needs a file system that tells upper from lower case:
            // QFile::copy does not overwrite, and the second copy would otherwise return false.
            QVERIFY(QFile::copy(echoFixture() + "/pi.html", folder + "/PI.HTML"));
        }
        const QString outside = Utilities::getPluginsPath() + "/../outside-pi.html";
        QVERIFY(QFile::copy(echoFixture() + "/pi.html", outside));
        // The canonical path removes the ".." and exists only once the file does, hence the copy
        // first. pageStaysInItsFolder searches the log for exactly this text.
        outsidePage = QUrl::fromLocalFile(QFileInfo(outside).canonicalFilePath()).toString();
        const QString awayPath = Utilities::getPluginsPath() + "/com.test.piaway.sdPlugin/away.html";
        QVERIFY(QFile::copy(echoFixture() + "/pi.html", awayPath));
        QFile away(awayPath);
        QVERIFY(away.open(QIODevice::Append));
        // Appended behind the complete copy of the page, so the page's own markup and scripts come
        // before the attempt to leave.
        away.write(("<script>location.href = '" + outsidePage + "';</script>\n").toUtf8());
        away.close();

        // Connected before the window opens, so that no early report is lost.
        connect(TBPluginServer::instance(), &TBPluginServer::sigPrintLog, this,
                [this](const QString& message) { reports.append(message); });
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VIP1"), deck, window);
        // A failed check inside openWindowOnDeck returns only from that function. Without this
        // test the code below would go on with a window that may not exist.
        if (QTest::currentTestFailed())
            return;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The echo plugin's own identifier, for the frames it receives.
        QVERIFY(QTest::qWaitFor(
            [this]() {
                // Connected pages have records here too, under the name of their plugin, so they
                // are skipped. The check after the loop looks in the same snapshot, so an
                // identifier remembered from an earlier round whose record has since gone does not
                // end the wait.
                const auto records = TBPluginManager::instance()->pluginRecords();
                for (auto it = records.begin(); it != records.end(); ++it) {
                    if (!it->isPropertyInspector && it->pluginName == QLatin1String("com.test.echo.sdPlugin"))
                        echo = it.key();
                }
                return !echo.isEmpty() && records.value(echo).pluginName == QLatin1String("com.test.echo.sdPlugin");
            },
            30000));

        // The echo key at 0,0, a second one, one key per page plugin, a routine
        // and two more echo keys, one to replace and one to delete.
        QList<QPoint> free;
        for (TBActionCanvasLabel* cell : shown()->getActionCanvasLabels()) {
            const QPoint key(cell->column(), cell->row());
            // Only keypad cells are taken, each position once, and 0,0 stays reserved for the main
            // echo key.
            if (cell->controller() == QLatin1String("Keypad") && key != QPoint(0, 0) && !free.contains(key))
                free.append(key);
        }
        // takeFirst() must not be called on an empty list, so the supply is checked beforehand.
        // With eight page plugins this asks for 12 cells; the pages, the routine, dropKey and
        // deleteKey take 11 of them.
        QVERIFY(free.size() >= pagePlugins().size() + 4);
        TBProfileManager* store = TBProfileManager::instance();
        profile = store->createProfile(model, QString());
        QVERIFY(!profile.isEmpty());
        // Starts from the manifest the store created and replaces only "Actions", so the other
        // entries of the new profile stay as they are.
        QJsonObject manifest = profile.manifest.object();
        QJsonObject actions;
        keys.insert(EchoAction, QPoint(0, 0));
        actions.insert("0,0", keyAction(EchoAction, 1, AwkwardSettings));
        // The echo key is 1, the eight page plugins are 2 to 9, the routine is 10, its two items
        // 11 and 12, dropKey 13 and deleteKey 14. Items in braces are evaluated from left to
        // right, so the numbering is fixed.
        int n = 1;
        for (const PagePlugin& p : pagePlugins()) {
            keys.insert(p.action, free.takeFirst());
            actions.insert(place(keys.value(p.action)), keyAction(p.action, ++n));
        }
        routineKey = free.takeFirst();
        QJsonObject routine = keyAction(QStringLiteral("com.velmora.tessaboard.multiactions.routine"), ++n);
        // Item 0 has no page and item 1 is an echo action with settings of its own.
        // multiActionItemGetsItsKeysPlace opens index 1 and can tell by {"item": 1} that it got
        // the right one.
        routine.insert("Actions", QJsonArray{keyAction(QStringLiteral("com.test.pinone.act"), ++n),
                                             keyAction(EchoAction, ++n, {{"item", 1}})});
        actions.insert(place(routineKey), routine);
        dropKey = free.takeFirst();
        actions.insert(place(dropKey), keyAction(EchoAction, ++n));
        deleteKey = free.takeFirst();
        actions.insert(place(deleteKey), keyAction(EchoAction, ++n));
        manifest.insert("Actions", actions);
        profile.manifest = QJsonDocument(manifest);
        // Must come before onSelectProfile, which is handed only the name, the path and the
        // device, not the manifest built here.
        QVERIFY(store->saveProfile(profile));
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = profile.deviceUUID;
        window->onSelectProfile(information);
        // A second page, empty, added as the page bar's "+" adds it; then back to the first.
        shown()->getPages()->addButton->click();
        QCOMPARE(shown()->getPages()->pageCount, 2);
        // Page numbers start at 1. The keys of this profile lie on the first page, and cellAt()
        // sees only the page being shown.
        shown()->getPages()->clickPage(1);
        QVERIFY(cellAt({0, 0}));
        QCOMPARE(cellAt({0, 0})->actionUUID(), EchoAction);
    }

    void cleanupTestCase()
    {
        // The window goes first, while the deck it is connected to still exists.
        window.reset();
        deck.reset();
    }

    void inspectorLiesBelowTheCanvas()
    {
        TBPropertyInspectorWidget* panel = inspector();
        QVERIFY(panel);
        QCOMPARE(window->actionCanvasWidget->propertyInspector, panel);
        QCOMPARE(panel->height(), 288);
        QVERIFY(panel->width() >= 540);
        const QRect canvas = window->actionCanvasWidget->geometry();
        // QRect::bottom() is the last row inside the rectangle: a canvas from 0 with a height of
        // 400 ends at 399, and a panel starting at 400 passes. Both geometries are relative to the
        // parent widget, so the comparison means something only while the two share one.
        QVERIFY(panel->geometry().top() > canvas.bottom());
        QVERIFY(panel->geometry().left() < canvas.right() && panel->geometry().right() > canvas.left());
    }

    void pageConnectsWithWhatItIsGiven()
    {
        TBActionCanvasLabel* cell = cellAt({0, 0});
        select(cell);
        const QJsonObject report = connectedPage(cell);
        QVERIFY2(!report.isEmpty(), qPrintable(reports.join('\n')));
        const QString identifier = cell->propertyInspectorUUID();
        QCOMPARE(identifier.size(), 32);
        QCOMPARE(report.value("piFunction").toString(), QStringLiteral("connectElgatoStreamDeckSocket"));
        QCOMPARE(report.value("port").toString(), QString::number(TBPluginServer::instance()->port()));
        QCOMPARE(report.value("registerEvent").toString(), QStringLiteral("registerPropertyInspector"));
        // The report carries "info" and "actionInfo" as JSON strings. They are parsed before
        // comparing, so the order of keys does not matter, but a missing or additional key fails
        // the test.
        QCOMPARE(QJsonDocument::fromJson(report.value("info").toString().toUtf8()).object(),
                 Utilities::getPluginInfoFromFolder(TBCoreConfiguration::getSoftwareUUID(), echoFolder));
        const QString deviceId = Utilities::getDeviceInfo(model).value("id").toString();
        const QJsonObject expected{
            {"action", EchoAction},
            {"context", cell->context()},
            {"device", deviceId.isEmpty() ? model : deviceId},
            {"payload", QJsonObject{{"controller", "Keypad"},
                                    {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}},
                                    {"isInMultiAction", false},
                                    {"settings", AwkwardSettings},
                                    {"state", 0}}}};
        // AwkwardSettings must come back unchanged here, which proves the quoting on the way into
        // the page's script: a lost backslash or an early end of the script would alter the object
        // or keep the report from coming.
        QCOMPARE(QJsonDocument::fromJson(report.value("actionInfo").toString().toUtf8()).object(), expected);
        const QString connected = QStringLiteral("Property inspector %1  is now connected")
                                      .arg(TBPluginManager::shortUUID(identifier));
        // The text must match the program's message to the letter, including the two spaces after
        // the identifier.
        QVERIFY(QTest::qWaitFor([&]() { return programLog().contains(connected); }, 10000));
        QVERIFY(inspector()->findChild<QWidget*>("pluginPageWidget")->isVisible());
    }

    void pluginHearsThePageAppear()
    {
        TBActionCanvasLabel* cell = cellAt({0, 0});
        // The test before leaves the echo key selected, and clicking it again would not have to
        // open a new page. Moving to a key without a page first makes the next selection a real
        // appearance.
        select(cellAt(keys.value("com.test.pinone.act")));
        const int before = eventCount(framesUpToMarker(), "propertyInspectorDidAppear");
        select(cell);
        QVERIFY(!connectedPage(cell).isEmpty());
        QVERIFY(pageDone(cell->propertyInspectorUUID()));
        // The marker is sent only after the page has finished, so the appearance is already in
        // front of it. Comparing with the earlier count shows that it was announced exactly once.
        const QList<QJsonObject> received = framesUpToMarker();
        QCOMPARE(eventCount(received, "propertyInspectorDidAppear"), before + 1);
        const QString deviceId = Utilities::getDeviceInfo(model).value("id").toString();
        const QJsonObject appeared{{"action", EchoAction},
                                   {"context", cell->context()},
                                   {"device", deviceId.isEmpty() ? model : deviceId},
                                   {"event", "propertyInspectorDidAppear"}};
        QVERIFY(received.contains(appeared));
    }

    void pluginMessagesReachThePage_data()
    {
        QTest::addColumn<QString>("action");  // empty: the message names none
        QTest::addColumn<bool>("reaches");
        QTest::newRow("naming the key's action") << EchoAction << true;
        QTest::newRow("naming no action") << QString() << true;
        QTest::newRow("naming another action") << OtherAction << false;
    }

    void pluginMessagesReachThePage()
    {
        QFETCH(QString, action);
        QFETCH(bool, reaches);
        TBActionCanvasLabel* cell = cellAt({0, 0});
        select(cell);
        QVERIFY(!connectedPage(cell).isEmpty());
        QVERIFY(pageDone(cell->propertyInspectorUUID()));
        // Leaves "action" out altogether when none is named, which is a different case from
        // sending an empty string.
        const auto message = [&](const QString& probe, const QString& named) {
            QJsonObject frame{{"event", "sendToPropertyInspector"},
                              {"context", cell->context()},
                              {"payload", QJsonObject{{"probe", probe}}}};
            if (!named.isEmpty())
                frame.insert("action", named);
            return PluginProtocolKit::compact(frame);
        };
        const QString probe = QStringLiteral("probe %1").arg(++markers);
        QVERIFY(commands.send(message(probe, action)));
        // One that reaches the page for sure, after it: once it is back, so
        // would the first one be.
        const QString later = probe + QStringLiteral(" later");
        QVERIFY(commands.send(message(later, EchoAction)));
        QVERIFY2(QTest::qWaitFor([&]() { return probesBack().contains(later); }, 10000),
                 qPrintable(probesBack().join('\n')));
        // The list is searched for whole strings, so "probe 7 later" does not count as "probe 7".
        // For the row naming another action, the later probe is back while the first one is
        // absent, which shows that it was held back and not merely slow.
        QCOMPARE(probesBack().contains(probe), reaches);
    }

    // However the shown page goes, its plugin hears it once, for the action and
    // context it appeared for, and nothing more when the page's socket closes.
    void pageGoesOnceEachWay_data()
    {
        // The way travels as an int, which QFETCH can read without the enum being registered as a
        // meta type; the switch turns it back.
        QTest::addColumn<int>("way");
        QTest::newRow("another key selected") << int(OtherKey);
        QTest::newRow("Escape") << int(Escape);
        QTest::newRow("a page switch") << int(PageSwitch);
        QTest::newRow("the action replaced by a drop") << int(Drop);
        QTest::newRow("the key deleted") << int(Delete);
    }

    void pageGoesOnceEachWay()
    {
        QFETCH(int, way);
        // The drop and the deletion use up the echo action of their key, so each has its own. The
        // other ways leave the action in place and can share 0,0.
        const QPoint key = way == Drop ? dropKey : way == Delete ? deleteKey : QPoint(0, 0);
        TBActionCanvasLabel* cell = cellAt(key);
        QVERIFY(cell);
        QCOMPARE(cell->actionUUID(), EchoAction);
        select(cellAt(keys.value(OtherAction)));
        select(cell);
        QVERIFY(!connectedPage(cell).isEmpty());
        const QString identifier = cell->propertyInspectorUUID();
        QVERIFY(pageDone(identifier));
        // Context and identifier are noted while the page is up. Afterwards the cell has given up
        // its identifier, and after a drop or a deletion it no longer holds the echo action.
        const QString context = cell->context();
        const int before = eventCount(framesUpToMarker(), "propertyInspectorDidDisappear");
        // The spy records only what is emitted after its creation, so it must stand before the
        // page is sent away.
        QSignalSpy closed(TBPluginServer::instance(), &TBPluginServer::sigPropertyInspectorDidDisappear);
        // Back to the first page, also when a check fails, for the tests after this one.
        const auto firstPage = qScopeGuard([&]() {
            if (way == PageSwitch)
                shown()->getPages()->clickPage(1);
        });

        switch (WayOut(way)) {
        case OtherKey:
            select(cellAt(keys.value(OtherAction)));
            break;
        case Escape:
            QTest::keyClick(window.get(), Qt::Key_Escape);
            break;
        case PageSwitch:
            shown()->getPages()->clickPage(2);
            break;
        // The braces are needed because a later case label may not jump over an initialised
        // variable. They also keep the drag data alive until dropOn has returned.
        case Drop: {
            Utilities::setShowReplaceActionQuery(false);
            const std::unique_ptr<QMimeData> data = hotkeyDrag();
            QVERIFY(dropOn(cell, data.get()));
            QCOMPARE(cell->actionUUID(), QStringLiteral("com.velmora.tessaboard.system.hotkey"));
            break;
        }
        case Delete:
            Utilities::setShowDeleteActionQuery(false);
            cell->requestDeleteAction();
            QVERIFY(cell->actionData().UUID.isEmpty());
            break;
        }
        QVERIFY(QTest::qWaitFor([&]() { return noView(); }, 10000));
        QVERIFY(cell->propertyInspectorUUID().isEmpty());
        // The canvas has handled the socket's close once the server has announced it.
        QVERIFY(QTest::qWaitFor(
            [&]() {
                // Looked up by identifier, since the closing of another page's socket could be
                // announced in the same span of time.
                return std::any_of(closed.begin(), closed.end(),
                                   [&](const QList<QVariant>& args) { return args.value(0) == identifier; });
            },
            30000));
        QVERIFY(!TBPluginManager::instance()->pluginRecords().contains(identifier));
        // Taken only after the socket's close has been announced. A second message caused by the
        // close would therefore be in the list and make the count before + 2.
        const QList<QJsonObject> received = framesUpToMarker();
        QCOMPARE(eventCount(received, "propertyInspectorDidDisappear"), before + 1);
        // The action must still be the echo action and the context the old one, although after a
        // drop the key holds the hotkey and after a deletion nothing.
        const QJsonObject gone{{"action", EchoAction},
                               {"context", context},
                               {"device", deviceId()},
                               {"event", "propertyInspectorDidDisappear"}};
        QVERIFY(received.contains(gone));
    }

    void settingsFromThePage_data()
    {
        QTest::addColumn<bool>("ownContext");
        QTest::newRow("its own identifier") << true;
        QTest::newRow("another key's context") << false;
    }

    void settingsFromThePage()
    {
        QFETCH(bool, ownContext);
        TBActionCanvasLabel* cell = cellAt({0, 0});
        TBActionCanvasLabel* other = cellAt(keys.value("com.test.pinone.act"));
        const QJsonObject wanted{{"fromPage", ownContext ? "own" : "other"}};
        // The order reaches the page inside the key's own settings, under "piSetSettings". With a
        // "context" the page is told to write to the other key; without one it uses its own
        // identifier.
        QJsonObject order{{"settings", wanted}};
        if (!ownContext)
            order.insert("context", other->context());
        QJsonObject settings = AwkwardSettings;
        settings.insert("piSetSettings", order);
        select(cell);
        // Settings of its own tell the page what to send the next time it connects.
        cell->setSettings(settings);
        // The page already open has connected with the old settings. Leaving the key and coming
        // back opens a new one that receives the order.
        select(cellAt(keys.value("com.test.pinone.act")));
        const QJsonObject otherBefore = storedSettings(keys.value("com.test.pinone.act"));
        select(cell);
        QVERIFY(!connectedPage(cell).isEmpty());
        QVERIFY(pageDone(cell->propertyInspectorUUID()));
        if (ownContext) {
            // Equality with the wanted object means the settings were replaced, not merged: both
            // "text" and "piSetSettings" must be gone from the file.
            QVERIFY(QTest::qWaitFor([&]() { return storedSettings({0, 0}) == wanted; }, 10000));
        } else {
            // A message under a foreign context must change neither key: the sender keeps the
            // settings that hold the order, and the other key keeps what was stored before.
            QCOMPARE(storedSettings({0, 0}), settings);
            QCOMPARE(storedSettings(keys.value("com.test.pinone.act")), otherBefore);
        }
        // Takes the order out again, so that later pages of this key do not repeat it, and gives
        // back the settings the fixture started with.
        cell->setSettings(AwkwardSettings);
    }

    void whichConnectFunctionWhichPage_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("function");  // empty: no page
        QTest::newRow("APIVersion absent") << EchoAction << QStringLiteral("connectElgatoStreamDeckSocket");
        QTest::newRow("APIVersion \"1\"") << QStringLiteral("com.test.piapi1.act")
                                          << QStringLiteral("connectQuorVexTBSocket");
        QTest::newRow("APIVersion 1") << QStringLiteral("com.test.pinum.act")
                                      << QStringLiteral("connectElgatoStreamDeckSocket");
        // This plugin's manifest brings no changes of its own beyond the action entry. Its folder
        // and its action's UUID are what set it apart from the echo plugin.
        QTest::newRow("vMix shortcut") << QStringLiteral("com.vmix.shortcuts.shortcut")
                                       << QStringLiteral("connectSocket");
        QTest::newRow("plugin-level path") << QStringLiteral("com.test.pitop.act")
                                           << QStringLiteral("connectElgatoStreamDeckSocket");
        QTest::newRow("no path") << QStringLiteral("com.test.pinone.act") << QString();
        QTest::newRow("PI.HTML") << QStringLiteral("com.test.picaps.act") << QString();
        QTest::newRow("missing file") << QStringLiteral("com.test.pimissing.act") << QString();
    }

    void whichConnectFunctionWhichPage()
    {
        QFETCH(QString, action);
        QFETCH(QString, function);
        TBActionCanvasLabel* cell = cellAt(keys.value(action));
        QVERIFY(cell);
        select(cell);
        if (function.isEmpty()) {
            // Checked without waiting: once the inspector points at this cell, the page of the row
            // before must already be gone. The ordinary panel has to stay usable, with the
            // action's name and the key's title.
            QVERIFY(noView());
            QVERIFY(inspector()->findChild<QWidget*>("mainWidget")->isVisible());
            QCOMPARE(inspector()->findChild<QLabel*>("actionNameLabel")->text(), QStringLiteral("Key"));
            QVERIFY(inspector()->findChild<QTextEdit*>("titleEdit")->isVisible());
            QVERIFY(!inspector()->findChild<QTextEdit*>("titleEdit")->toPlainText().isEmpty());
            return;
        }
        const QJsonObject report = connectedPage(cell);
        QVERIFY(!report.isEmpty());
        QCOMPARE(report.value("piFunction").toString(), function);
    }

    // The page asks to go to a page outside its plugin's folder: it stays,
    // and it is the page that connects.
    void pageStaysInItsFolder()
    {
        TBActionCanvasLabel* cell = cellAt(keys.value(QStringLiteral("com.test.piaway.act")));
        QVERIFY(cell);
        // Must exist before the key is selected, because the page tries to leave as soon as it
        // loads.
        const LoggedLines logged;
        select(cell);
        QVERIFY(!connectedPage(cell).isEmpty());
        auto* view = inspector()->findChild<QCefView*>("PropertyInspectorWebView");
        QVERIFY(view);
        QVERIFY(view->showsKeptPage());
        // One line naming the outside address shows that the attempt was really made and was made
        // once. Without it the test would also pass if the script had never run.
        QCOMPARE(logged.all().filter(outsidePage).size(), 1);
    }

    void multiActionItemGetsItsKeysPlace()
    {
        TBActionCanvasLabel* cell = cellAt(routineKey);
        QVERIFY(cell);
        select(cell);
        QCOMPARE(inspector()->actionPropertyInspectorLabel()->actionCanvasLabel.data(), cell);
        // Set before the item's page is shown, as the index of the item within the routine. It
        // must agree with the index passed on the next line.
        cell->subActionIndex = 1;
        inspector()->showMultiActionItemPropertyInspector(1, EchoAction);
        const QJsonObject report = connectedPage(cell);
        QVERIFY(!report.isEmpty());
        const QJsonObject info = QJsonDocument::fromJson(report.value("actionInfo").toString().toUtf8()).object();
        QCOMPARE(info.value("action").toString(), EchoAction);
        const QJsonObject payload = info.value("payload").toObject();
        QCOMPARE(payload.value("isInMultiAction").toBool(), true);
        // An item has no place of its own, so it reports the column and row of the routine's key.
        // The settings, by contrast, are the item's and not the routine's, which are empty.
        QCOMPARE(payload.value("coordinates").toObject(),
                 (QJsonObject{{"column", routineKey.x()}, {"row", routineKey.y()}}));
        QCOMPARE(payload.value("settings").toObject(), (QJsonObject{{"item", 1}}));
        // Puts the shared cell and the inspector back, so that no item page stays open behind this
        // test.
        cell->subActionIndex = -1;
        inspector()->showSelectActionTipsWidget();
        QVERIFY(noView());
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated .moc file has to be
// included after it.
TB_BROWSER_TEST_MAIN(TestInspectorPage)
#include "tst_inspectorpage.moc"
