// A deck's page on a real virtual deck: the packets of a page upload in order,
// the page bar's edits written to the profile's manifest, page switches.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbdevicegeometry.h"
#include "canvas/tbpages.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// Each test prepares a profile on disk with makeProfile, starts a deck process and opens the
// model's widget on it, mostly through open, then drives the page bar or the canvas. Results are
// read from outside: the deck's packet log, the manifest.json files and the message box log. The
// plugin and profile singletons set up in initTestCase, the current device and the serial counter
// are shared by the tests, so a test picks its own model and profile before it opens anything. The
// profile has to be saved first, because opening the widget loads it and starts an upload.
class TestPages : public QObject
{
    Q_OBJECT

    static constexpr const char* Hotkey = "com.velmora.tessaboard.system.hotkey";
    // Temporary folder taken from the environment in initTestCase; the program folder with its
    // plugin and the special configuration file are put below it.
    QString root;
    // Raised before each use, so the decks started by one run get different names: VP1, VP2 from
    // open and, from the same count, VS3 in a settings test.
    int serialCounter = 0;

    // The file is closed when f goes out of scope, so the JSON is complete on disk when this
    // returns. A failed open marks the test as failed but leaves only this helper; the caller runs
    // on.
    static void writeJson(const QString& path, const QJsonObject& object)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(object).toJson());
    }

    // A new profile of the model, remembered as the model's current one, with
    // one hotkey action (red picture) at each of the given coordinates.
    static ProfileData makeProfile(const QString& model, const QStringList& coordinates)
    {
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(model, QString());
        QDir().mkpath(profile.profilePath + "/Images");
        QImage image(72, 72, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(profile.profilePath + "/Images/red.png");
        // Keys are "column,row" strings. The counter n gives each action its own ActionID by
        // filling the last group to 12 decimal digits: the first ends in 000000000001, the second
        // in 000000000002.
        QJsonObject actions;
        int n = 1;
        for (const QString& c : coordinates) {
            actions.insert(c, QJsonObject{
                                  {"UUID", Hotkey},
                                  {"ActionID", QStringLiteral("6f1c2a3b-0000-4000-8000-%1").arg(n++, 12, 10, QChar('0'))},
                                  {"Name", "Hotkey"},
                                  {"Settings", QJsonObject()},
                                  {"State", 0},
                                  {"States", QJsonArray{QJsonObject{{"Image", "Images/red.png"}, {"Title", ""}}}},
                              });
        }
        // QJsonDocument hands out a copy of its object, so the edited manifest has to be wrapped
        // in a new document and put back before saving. "Pages" is removed so that the page list
        // found later was written by opening the profile.
        QJsonObject manifest = profile.manifest.object();
        manifest.insert("Actions", actions);
        manifest.remove("Pages");
        profile.manifest = QJsonDocument(manifest);
        store->saveProfile(profile);
        Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
        return profile;
    }

    // Reads the saved file and not the store's memory, so a test sees what really reached the
    // disk. A file that cannot be opened gives an empty object, and lookups in it then yield empty
    // values that fail the comparisons.
    static QJsonObject manifestOf(const QString& folder)
    {
        QFile f(folder + "/manifest.json");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Owns what one test opened. Members are destroyed in reverse order, so both widget holders go
    // before the deck process they talk to. The two raw pointers own nothing, and a null widget is
    // how open reports failure.
    struct Setup
    {
        std::unique_ptr<VDeckProcess> deck;
        std::unique_ptr<TBActionCanvasWidget> canvas;
        std::unique_ptr<TBDeviceDisplayWidget> own;
        TBDevice* device = nullptr;
        TBDeviceDisplayWidget* widget = nullptr;
    };

    // The model's deck opened through the canvas as the main window does, with
    // its first uploads received.
    Setup open(const QString& model)
    {
        Setup s;
        // An unknown model returns with every pointer null, which the callers catch with their
        // check of s.widget.
        const TBModelInfo* m = TBModelCatalogue::find(model);
        if (!m)
            return s;
        // One non-zero id is enough to count as a USB model; only when both are zero does the
        // name-only path below apply.
        const bool hasUsbId = m->vendorId != 0 || m->productId != 0;
        s.deck = std::make_unique<VDeckProcess>(QStringLiteral("VP%1").arg(++serialCounter));
        QStringList args{"--model", model};
        // The decimal forms of 0x1234 and 0x5678, the ids openDevice is given further down. The
        // two places must stay equal for the widget to find this deck.
        if (!hasUsbId)
            args << "--vid" << "4660" << "--pid" << "22136";
        // The deck must be running before anything connects. On failure the widget is still null,
        // so the caller stops at its own check.
        if (!s.deck->start(args))
            return s;
        Utilities::setCurrentDevice(model);
        if (!hasUsbId) {
            // Reached by name only: the widget is built and opened as the canvas would.
            s.own = std::make_unique<TBDeviceDisplayWidget>(model, QString(), nullptr);
            s.own->buildLayout(model, TBDeviceGeometry::layoutMode(model));
            s.device = s.own->openDevice(0x1234, 0x5678, QString(), 0xFFA0, 1, 0);
            if (!s.device)
                return s;
            // This path has no canvas to load the profile after the connection, so it is loaded by
            // hand; widget is set only once that is done.
            s.own->loadCurrentProfile();
            s.widget = s.own.get();
            return s;
        }
        s.canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        // The spy is created before the connection is asked for, so the signal cannot slip by
        // unseen. Its wait counts only signals that arrive after it starts, and gives up after 10
        // seconds.
        QSignalSpy connected(s.canvas.get(), &TBActionCanvasWidget::sigDeviceConnected);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
        s.device = s.canvas->connectToDevice(m->vendorId, m->productId, QString(), p.usagePage, p.usage,
                                              p.interfaceByte);
        // A timeout leaves device set but widget null, which is why the tests check the widget and
        // not the device.
        if (!s.device || !connected.wait(10000))
            return s;
        // value(0) gives null when there is no display widget, where an index access would be
        // invalid.
        s.widget = s.canvas->getDisplayWidgets().value(0);
        return s;
    }

    // The commands that count as page traffic. refreshedPage drops any other log entry, so a new
    // packet kind must be added here before a test can see it.
    static QStringList packetCommands()
    {
        return {"clearAll", "image", "finish", "clear", "mode", "clearAllData", "uploadFinished", "settings"};
    }

    // Reduces packets to their command names in the order received, so that a whole upload can be
    // compared with one list.
    static QStringList commands(const QList<QJsonObject>& packets)
    {
        QStringList out;
        for (const QJsonObject& o : packets)
            out.append(o.value("cmd").toString());
        return out;
    }

    // The packets of one whole page: the deferred work of the connection (a
    // queued profile load and its page refresh) runs first, so nothing drops
    // the test's own packets; then two more refreshes, and what lies between
    // their two clear-alls. False when the second clear-all never came.
    static bool refreshedPage(Setup& s, QList<QJsonObject>& page)
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // Counted after the deferred work has run, so that clear-alls from the connection are not
        // taken for those of the two refreshes.
        const int before = s.deck->log("clearAll").size();
        s.widget->refreshDisplay();
        s.widget->refreshDisplay();
        if (!s.deck->waitFor("clearAll", before + 2))
            return false;
        // With before = 2, the refreshes give clear-alls 3 and 4. The third raises seen to 3 and
        // is itself kept as the first packet; the fourth raises it to 4 and ends the loop. The &&
        // counts clear-alls only.
        int seen = 0;
        for (const QJsonObject& o : s.deck->log()) {
            const QString cmd = o.value("cmd").toString();
            if (cmd == "clearAll" && ++seen == before + 2)
                break;
            if (seen == before + 1 && packetCommands().contains(cmd))
                page.append(o);
        }
        return true;
    }


    // Runs a context-menu entry of the page bar for a page button, as a click
    // on the entry does (0 delete, 2 copy, 3 paste: the separator is entry 1).
    static bool triggerMenuEntryOn(TBPages* bar, DraggableButton* button, int entry)
    {
        // The entry number is checked against the menu's real size, so a menu with fewer entries
        // gives false and not an invalid access.
        QMenu* menu = bar->findChild<QMenu*>();
        if (!menu || entry >= menu->actions().size())
            return false;
        // The bar remembers the button the menu was opened for.
        QTimer::singleShot(0, menu, [menu, entry] {
            menu->actions().at(entry)->trigger();
            // trigger() runs the action but does not close the menu, so it is closed here; a menu
            // waiting in its own event loop would otherwise not return.
            menu->close();
        });
        // Emitted after the timer is set, because a menu that runs its own event loop holds this
        // call until it closes. True only says the request was made; the tests check the effect
        // themselves.
        emit button->customContextMenuRequested(QPoint(1, 1));
        return true;
    }
    static bool triggerMenuEntry(TBPages* bar, int entry)
    {
        return triggerMenuEntryOn(bar, bar->pageButtons().first(), entry);
    }

private slots:
    void initTestCase()
    {
        // Lets TBDevice pointers be carried as arguments by queued signals and signal spies.
        qRegisterMetaType<TBDevice*>();
        root = qEnvironmentVariable("TB_TEST_TMP");
        const QString programDir = root + "/program";
        // Set before the plugin manager is first asked for, as are the folder and manifest below,
        // so that they are already in place when the singleton is created.
        qputenv("TB_PROGRAM_DIR", programDir.toUtf8());
        const QString plugin = programDir + "/plugins/com.velmora.tessaboard.system.hotkey.sdPlugin";
        QDir().mkpath(plugin);
        // Describes the same UUID that makeProfile gives its actions, so the test profiles use an
        // action this plugin declares.
        writeJson(plugin + "/manifest.json",
                  {{"Name", "Hotkey"},
                   {"PrivateAPI", true},
                   {"Actions", QJsonArray{QJsonObject{{"UUID", Hotkey},
                                                      {"States", QJsonArray{QJsonObject{{"Image", "Images/hotkey"}}}}}}}});
        QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
        QVERIFY(TBProfileManager::instance());
    }

    // Runs before each test and each data row, so prepared message box answers left by one cannot
    // be used by the next.
    void init() { CustomMessageBox::clearTestAnswers(); }

    void pageUploadOrder_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("coordinates");
        QTest::addColumn<bool>("finish");
        // Cell order, not manifest order: the deck gets the keys as the cells run.
        QTest::newRow("three keys") << "TessaBoard[428V4]" << QStringList{"2,2", "4,0", "0,0"} << true;
        // Here the expected upload is the clear-all alone; the next row, also without keys,
        // expects clear-all and finish.
        QTest::newRow("empty, no finish") << "TessaBoard[428]" << QStringList{} << false;
        QTest::newRow("empty, always finished") << "TessaBoard[428V4]" << QStringList{} << true;
        QTest::newRow("empty J-224") << "J-224" << QStringList{} << true;
    }

    // Builds the expected packets by walking the widget's cells and compares them with one
    // captured refresh. The first row gives clearAll, three images and finish.
    void pageUploadOrder()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, coordinates);
        QFETCH(bool, finish);
        makeProfile(model, coordinates);
        Setup s = open(model);
        QVERIFY(s.widget);
        // Lets the connection's own upload begin before refreshedPage starts counting.
        QVERIFY(s.deck->waitFor("clearAll"));

        QList<QJsonObject> page;
        QVERIFY(refreshedPage(s, page));
        QStringList expected{"clearAll"};
        QList<int> keys;
        // The cells set the order: a filled coordinate adds an image when its cell comes up,
        // whatever its place in the coordinates list.
        for (TBActionCanvasLabel* cell : s.widget->getActionCanvasLabels()) {
            const QString c = QStringLiteral("%1,%2").arg(cell->column()).arg(cell->row());
            if (coordinates.contains(c)) {
                expected.append("image");
                // The deck is addressed by key number, so the coordinate is translated with the
                // model's own mapping.
                keys.append(Utilities::getKeyIndexByCoordinates(model, c));
            }
        }
        if (finish)
            expected.append("finish");
        QCOMPARE(commands(page), expected);
        QList<int> sentKeys;
        for (const QJsonObject& o : page) {
            if (o.value("cmd") == "image") {
                QCOMPARE(o.value("type").toInt(), 5);
                sentKeys.append(o.value("key").toInt());
            }
        }
        // Compares order as well as content: the right keys sent in another order fail.
        QCOMPARE(sentKeys, keys);
        // A coordinate without a cell would be absent from both lists and pass unnoticed; this
        // count catches it.
        QCOMPARE(keys.size(), coordinates.size());
    }
    // The round-key knob deck shows only its first six cells' images.
    void sixImagesOfNineFilledKeys()
    {
        const QString model = QStringLiteral("QVox-W8");
        // Three columns in rows 0, 1 and 5: nine filled keys, three more than the deck may be
        // sent.
        makeProfile(model, {"0,0", "1,0", "2,0", "0,1", "1,1", "2,1", "0,5", "1,5", "2,5"});
        Setup s = open(model);
        QVERIFY(s.widget);
        QVERIFY(s.deck->waitFor("finish"));
        QList<QJsonObject> page;
        QVERIFY(refreshedPage(s, page));
        const int images = commands(page).count("image");
        // Only the limit is checked, not which keys were sent. The next line keeps a page without
        // images from passing.
        QVERIFY(images <= 6);
        QVERIFY(images > 0);
    }

    void aProfileWithoutPagesGetsThem()
    {
        const ProfileData profile = makeProfile("TessaBoard[428V4]", {"0,0"});
        Setup s = open("TessaBoard[428V4]");
        QVERIFY(s.widget);
        // makeProfile removed "Pages", so this entry was written while opening. The profile itself
        // is page 1, listed under its own name.
        const QJsonObject pages = manifestOf(profile.profilePath).value("Pages").toObject();
        QCOMPARE(pages.value("Current").toString(), profile.profileName);
        QCOMPARE(pages.value("Pages").toArray(), QJsonArray{profile.profileName});
        QCOMPARE(s.widget->getPages()->pageCount, 1);
    }

    void addingAPageShowsIt()
    {
        const ProfileData profile = makeProfile("TessaBoard[428V4]", {"0,0", "1,0"});
        Setup s = open("TessaBoard[428V4]");
        QVERIFY(s.widget);
        TBPages* bar = s.widget->getPages();
        QSignalSpy changed(bar, &TBPages::sigPageChanged);
        // The connection's own upload first, so the count below is the new page's.
        QVERIFY(s.deck->waitFor("finish"));
        const int clears = s.deck->log("clearAll").size();
        // The click is handled before it returns, so the signal and the manifest are checked
        // without waiting. Only the deck's packets, which come from another process, need waitFor.
        bar->addButton->click();

        QCOMPARE(changed.size(), 1);
        const QJsonObject pages = manifestOf(profile.profilePath).value("Pages").toObject();
        const QJsonArray ids = pages.value("Pages").toArray();
        QCOMPARE(ids.size(), 2);
        // A new page goes to the end of the list, so with two pages it is at index 1; index 0 is
        // still the profile.
        const QString added = ids.at(1).toString();
        QCOMPARE(pages.value("Current").toString(), added);
        QCOMPARE(changed.at(0).at(0).toString(), added);
        QVERIFY(QFileInfo::exists(profile.profilePath + "/profiles/" + added + "/manifest.json"));
        QCOMPARE(bar->pageProfileName(), added);
        // The new page is empty: the deck is cleared and finished without images.
        QVERIFY(s.deck->waitFor("clearAll", clears + 1));
        QVERIFY(s.deck->waitFor("finish", s.deck->log("finish").size()));
        QVERIFY(s.deck->waitFor("clearAllData"));

        // Page 1 again: "Current" goes back to the profile, and its two keys return.
        const int images = s.deck->log("image").size();
        // clickPage counts from 1, unlike the indexes of the id list.
        bar->clickPage(1);
        QCOMPARE(manifestOf(profile.profilePath).value("Pages").toObject().value("Current").toString(),
                 profile.profileName);
        QVERIFY(s.deck->waitFor("image", images + 2));
        // A click on the current page changes nothing.
        bar->clickPage(1);
        // One change from adding the page and one from the first click on page 1; the second click
        // adds none.
        QCOMPARE(changed.size(), 2);
    }

    void pageLimitsAreRefused()
    {
        makeProfile("TessaBoard[428V4]", {});
        Setup s = open("TessaBoard[428V4]");
        QVERIFY(s.widget);
        TBPages* bar = s.widget->getPages();
        const QString boxLog = qEnvironmentVariable("TB_MSGBOX_LOG");
        // Starts the log afresh, so that the lines read below come from this test alone.
        QFile::remove(boxLog);

        // The only page cannot go.
        QVERIFY(triggerMenuEntry(bar, 0));
        QCOMPARE(bar->pageCount, 1);

        // One page exists already, so nine clicks reach the limit of 10. The click after the loop
        // is the one refused.
        for (int i = 0; i < 9; ++i)
            bar->addButton->click();
        QCOMPARE(bar->pageCount, 10);
        bar->addButton->click();
        QCOMPARE(bar->pageCount, 10);
        QCOMPARE(bar->pageButtons().size(), 10);

        QFile f(boxLog);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each box leaves one line of kind, title, text and answer, separated by bars.
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // Exactly two lines, in this order: the refused delete, then the refused eleventh page.
        // The nine permitted additions therefore showed no box.
        QCOMPARE(lines, (QStringList{"critical|删除失败|至少留存一个|Ok", "critical|添加失败|目前只能添加10个|Ok"}));

        // Deleting the current (last) page makes page 1 current and renumbers nothing else.
        QVERIFY(triggerMenuEntryOn(bar, bar->pageButtons().last(), 0));
        QCOMPARE(bar->pageCount, 9);
        // The page added last was on show, so deleting it forces a new current page; the first
        // button's id tells which one was chosen.
        QCOMPARE(bar->currentPage(), bar->pageButtons().first()->property("PageID").toString());
    }

    void settingsUploadOfTheStorageDeck()
    {
        const QString model = "TessaBoard[429]";
        const ProfileData profile = makeProfile(model, {"0,0", "2,1"});
        // Started by hand, as this test needs the canvas to make the widget with setCurrentDevice
        // and then opens the device on that widget. The ids match those given to openDevice.
        auto deck = std::make_unique<VDeckProcess>(QStringLiteral("VS%1").arg(++serialCounter));
        QVERIFY(deck->start({"--model", model, "--vid", "4660", "--pid", "22136"}));
        Utilities::setCurrentDevice(model);
        TBActionCanvasWidget canvas(nullptr);
        canvas.setCurrentDevice(model, QString(), false);
        TBDeviceDisplayWidget* widget = canvas.getCurrentDisplayWidget();
        QVERIFY(widget);
        QVERIFY(widget->openDevice(0x1234, 0x5678, QString(), 0xFFA0, 1, 0));
        QSignalSpy progress(&canvas, &TBActionCanvasWidget::sigShowUploadProgressDialog);

        // Two actions and the upload-finished command.
        canvas.sendSettingsToDevice();
        QCOMPARE(progress.size(), 1);
        // The signal's second argument is the number of packets to send: 2 actions + 1 finish = 3.
        // The deck must report the same count below.
        QCOMPARE(progress.at(0).at(1).toInt(), 3);
        QVERIFY(deck->waitFor("settings"));
        QCOMPARE(deck->log("settings").last().value("count").toInt(), 3);

        // With a saved address, its packet goes before the finish.
        writeJson(Utilities::getConfigPath() + "/TessaBoardDeviceAddress.json", {{"ip", "192.168.1.20"}});
        canvas.sendSettingsToDevice();
        // The second upload announces 2 actions + 1 address + 1 finish = 4.
        QCOMPARE(progress.at(1).at(1).toInt(), 4);
        QVERIFY(deck->waitFor("settings", 2));
        // Removed so that later uploads do not count an address packet left over from here.
        QFile::remove(Utilities::getConfigPath() + "/TessaBoardDeviceAddress.json");
        Q_UNUSED(profile)
    }

    // A half-typed address could make the deck unreachable: the upload leaves
    // it out and says why, one packet less than with the whole address.
    void addressGoesOnlyWhenWellFormed_data()
    {
        QTest::addColumn<QJsonObject>("address");
        QTest::addColumn<bool>("sent");
        const QJsonObject whole{{"MAC", "AA:BB:CC:DD:EE:FF"}, {"IP Address", "192.168.1.10"},
                                {"Mask", "255.255.255.0"}, {"Gateway", "192.168.1.1"}};
        // A copy with its own value: changing it leaves whole as it was, so each bad row differs
        // from the good one in a single field.
        QJsonObject halfTyped = whole;
        halfTyped.insert("IP Address", "192.168.1");
        QJsonObject emptyGateway = whole;
        emptyGateway.insert("Gateway", "");
        QTest::newRow("whole") << whole << true;
        QTest::newRow("half-typed IP") << halfTyped << false;
        QTest::newRow("empty gateway") << emptyGateway << false;
    }

    void addressGoesOnlyWhenWellFormed()
    {
        QFETCH(QJsonObject, address);
        QFETCH(bool, sent);
        const QString model = "TessaBoard[429]";
        makeProfile(model, {"0,0", "2,1"});
        auto deck = std::make_unique<VDeckProcess>(QStringLiteral("VS%1").arg(++serialCounter));
        QVERIFY(deck->start({"--model", model, "--vid", "4660", "--pid", "22136"}));
        Utilities::setCurrentDevice(model);
        TBActionCanvasWidget canvas(nullptr);
        canvas.setCurrentDevice(model, QString(), false);
        TBDeviceDisplayWidget* widget = canvas.getCurrentDisplayWidget();
        QVERIFY(widget);
        QVERIFY(widget->openDevice(0x1234, 0x5678, QString(), 0xFFA0, 1, 0));
        const QString file = Utilities::getConfigPath() + "/TessaBoardDeviceAddress.json";
        writeJson(file, address);
        // Must be registered before the upload. Qt Test fails the test if an expected message does
        // not come, so this also proves that the reason is given.
        if (!sent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The device address is not sent"));
        canvas.sendSettingsToDevice();
        QVERIFY(deck->waitFor("settings"));
        // Two actions, the finish command and, when well-formed, the address.
        QCOMPARE(deck->log("settings").last().value("count").toInt(), sent ? 4 : 3);
        QFile::remove(file);
    }

    // Covers two early exits: another model is passed over silently, while the storage deck
    // without a device gets a message.
    void settingsUploadIsOnlyForTheStorageDeck()
    {
        const QString boxLog = qEnvironmentVariable("TB_MSGBOX_LOG");
        QFile::remove(boxLog);
        Utilities::setCurrentDevice("TessaBoard[428V4]");
        TBActionCanvasWidget canvas(nullptr);
        QSignalSpy progress(&canvas, &TBActionCanvasWidget::sigShowUploadProgressDialog);
        canvas.sendSettingsToDevice();
        QCOMPARE(progress.size(), 0);
        // The log was deleted above and a box would create it again, so a missing file proves that
        // none was shown.
        QVERIFY(!QFileInfo::exists(boxLog));

        // The storage deck without a widget is told to connect one.
        Utilities::setCurrentDevice("TessaBoard[429]");
        canvas.sendSettingsToDevice();
        QFile f(boxLog);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("information|提示|请确保已连接设备！|Ok"));
    }
    void sixPagesInTheFixedEdition()
    {
        const QString config = root + "/uvra.json";
        writeJson(config, {{"SoftwareUUID", "UVRA"}, {"Software", QJsonObject{{"UVRA", QJsonObject{{"SoftwareName", "UVRA"}}}}}});
        // Set before the profile is made and opened, since the number of pages is settled on
        // opening.
        TBCoreConfiguration::setConfigurationPath(config);
        const ProfileData profile = makeProfile("TessaBoard[428V4]", {});
        Setup s = open("TessaBoard[428V4]");
        // Put back before the first check, because a failing check leaves the test at once and
        // would keep this configuration for the tests after it.
        TBCoreConfiguration::setConfigurationPath(QString());
        QVERIFY(s.widget);
        const QJsonArray ids = manifestOf(profile.profilePath).value("Pages").toObject().value("Pages").toArray();
        QCOMPARE(ids.size(), 6);
        QCOMPARE(ids.at(0).toString(), profile.profileName);
        // Starts at 1: page 1 is the profile's own folder, and only the further pages have a
        // folder under "profiles".
        for (int i = 1; i < 6; ++i)
            QVERIFY(QFileInfo::exists(profile.profilePath + "/profiles/" + ids.at(i).toString() + "/manifest.json"));
        // isHidden() asks whether the button itself was hidden. isVisible() would be false anyway,
        // as the window is not shown.
        QVERIFY(s.widget->getPages()->addButton->isHidden());
    }

    void navigationWrapsAndMovesKeepTheCurrentPage()
    {
        const ProfileData profile = makeProfile("TessaBoard[428V4]", {});
        Setup s = open("TessaBoard[428V4]");
        QVERIFY(s.widget);
        TBPages* bar = s.widget->getPages();
        bar->addButton->click();
        bar->addButton->click();
        // The order before any move; the checks below refer to pages by their place in this list.
        const QJsonArray ids = manifestOf(profile.profilePath).value("Pages").toObject().value("Pages").toArray();
        QCOMPARE(ids.size(), 3);
        QCOMPARE(bar->currentPage(), ids.at(2).toString());

        // From the third and last page, next wraps to the first, and previous then wraps back to
        // the third.
        bar->nextPage();
        QCOMPARE(bar->currentPage(), ids.at(0).toString());
        bar->previousPage();
        QCOMPARE(bar->currentPage(), ids.at(2).toString());

        // Moving pages reorders "Pages", renumbers, keeps the current page, announces nothing.
        QSignalSpy changed(bar, &TBPages::sigPageChanged);
        // Indexes count from 0, and the two pages change places: A, B, C becomes C, B, A. Taking A
        // out and putting it at the end would give B, C, A.
        bar->movePage(0, 2);
        const QJsonArray moved = manifestOf(profile.profilePath).value("Pages").toObject().value("Pages").toArray();
        QCOMPARE(moved, (QJsonArray{ids.at(2), ids.at(1), ids.at(0)}));
        QCOMPARE(bar->currentPage(), ids.at(2).toString());
        // The button text follows the position while the PageID property follows the page, so the
        // first button reads 1 but now carries the former third page's id.
        QCOMPARE(bar->pageButtons().first()->text(), QStringLiteral("1"));
        QCOMPARE(bar->pageButtons().first()->property("PageID").toString(), ids.at(2).toString());
        QCOMPARE(changed.size(), 0);
    }

    // Carousel timers live from one page change to the next: the carousel
    // keys of the page on show run theirs, the other keys have none.
    void carouselTimersFollowThePage()
    {
        const QString model = "TessaBoard[428V4]";
        const ProfileData profile = makeProfile(model, {"0,0"});
        TBProfileManager* store = TBProfileManager::instance();
        // The first character of the coordinates ends the ActionID, so "0,0" gives one ending in
        // c0 and "1,0" one ending in c1.
        const auto carousel = [](const QString& coordinates) {
            return ActionData(QJsonObject{{"UUID", "com.velmora.tessaboard.multiactions.LunBo"},
                                          {"ActionID", "6f1c2a3b-0000-4000-8000-0000000000c" + coordinates.left(1)},
                                          {"Settings", QJsonObject{{"StepTime", 300}}},
                                          {"States", QJsonArray{QJsonObject()}}});
        };
        ActionData first = carousel("0,0");
        first.coordinates = "0,0";
        // Stored before the widget opens, so the key is already in the profile when page 1 is
        // first loaded.
        store->onInsertAction(profile.profileName, profile.profilePath, first);
        Setup s = open(model);
        QVERIFY(s.widget);
        TBPages* bar = s.widget->getPages();
        bar->addButton->click();
        const QString second = bar->currentPage();
        ActionData other = carousel("1,0");
        other.coordinates = "1,0";
        // Written to page 2's folder while that page is on show, so the test leaves the page and
        // comes back to have it loaded with the new key.
        store->onInsertAction(second, TBPages::pageFolder(profile.profilePath, second), other);

        // Lists the cells whose timer is active. A cell may have no timer at all, so the pointer
        // is checked first.
        const auto running = [&]() {
            QStringList out;
            for (TBActionCanvasLabel* cell : s.widget->getActionCanvasLabels()) {
                if (cell->carouselTimer && cell->carouselTimer->isActive())
                    out << QStringLiteral("%1,%2").arg(cell->column()).arg(cell->row());
            }
            return out;
        };
        bar->previousPage();
        // An exact list, so it fails both when the page's own key stands still and when a key of
        // the other page still runs.
        QCOMPARE(running(), QStringList{"0,0"});
        bar->nextPage();
        QCOMPARE(bar->currentPage(), second);
        QCOMPARE(running(), QStringList{"1,0"});
    }

    void pastedPageTakesThePlaceOfTheClickedOne()
    {
        const ProfileData profile = makeProfile("TessaBoard[428V4]", {"1,1"});
        Setup s = open("TessaBoard[428V4]");
        QVERIFY(s.widget);
        TBPages* bar = s.widget->getPages();
        bar->addButton->click();
        QMenu* menu = bar->findChild<QMenu*>();
        QVERIFY(menu);
        // Entry 3 of the menu, the index triggerMenuEntryOn uses for paste. It stays disabled
        // until a page has been copied.
        QAction* paste = menu->actions().at(3);
        QVERIFY(!paste->isEnabled());

        // Copy page 1 (the profile with its key), paste on page 2.
        QVERIFY(triggerMenuEntryOn(bar, bar->pageButtons().at(0), 2));
        QVERIFY(paste->isEnabled());
        // The page just added, number 2, is on show. Its id is kept because its position changes
        // with the paste.
        const QString currentBefore = bar->currentPage();
        QVERIFY(triggerMenuEntryOn(bar, bar->pageButtons().at(1), 3));
        const QJsonObject pages = manifestOf(profile.profilePath).value("Pages").toObject();
        const QJsonArray ids = pages.value("Pages").toArray();
        // Pasting inserts and does not overwrite: the list becomes the profile, the pasted page,
        // then the old page 2, which is still the current one.
        QCOMPARE(ids.size(), 3);
        QCOMPARE(ids.at(2).toString(), currentBefore);
        QCOMPARE(pages.value("Current").toString(), currentBefore);
        const QString pasted = ids.at(1).toString();
        const QString folder = profile.profilePath + "/profiles/" + pasted;
        // The copy must be complete in its own folder: the action at "1,1" and the picture file
        // its relative path points to.
        QVERIFY(manifestOf(folder).value("Actions").toObject().contains("1,1"));
        QVERIFY(QFileInfo::exists(folder + "/Images/red.png"));
    }
};

// Supplies main() with an application object that widgets can run under. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
