/*
 * Tests key cells in two ways: cells on an unopened TBDevice are asked for their composed picture,
 * names or style sheet, while cells on a device opened against a VDeckProcess send packets whose
 * log and stored pictures are read back. initTestCase must run first, because it writes the plugin
 * manifests and the profile pictures the later tests name. Picture, title and overlay get clearly
 * different colours, so most checks count or sample pixels instead of comparing files. The image
 * cache, the plugin manager and the large-icon switch are shared by the whole process, so a test
 * that changes one has to reset it.
 */
#include "core/tbimagecache.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QColor>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

#include <algorithm>

#include <memory>

// Key cells created directly on a TBDevice opened on a real virtual deck: what
// the deck receives and what the composed pictures look like.
class TestKeyImage : public QObject
{
    Q_OBJECT

    static constexpr const char* Hotkey = "com.velmora.tessaboard.system.hotkey";
    static constexpr const char* DevSleep = "com.velmora.tessaboard.device.devsleep";

    QString root;
    // Handed to each cell that cell() makes, so it has to be set before the first such call.
    QString profile;

    // A built-in plugin folder of the test's program folder declaring the actions.
    static void writePlugin(const QString& programDir, const QString& name, const QJsonArray& actions)
    {
        TestFiles::writeJson(programDir + "/plugins/" + name + "/manifest.json",
                             QJsonObject{{"Name", name}, {"PrivateAPI", true}, {"Actions", actions}});
    }

    static void writeImage(const QString& path, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        // A failing QVERIFY leaves only this helper: the test is marked as failed, but the caller
        // carries on.
        QVERIFY(image.save(path));
    }

    // Builds a record with a single state. The extra keys are inserted last, so they can replace
    // the defaults, such as the empty Title, as well as add new ones.
    static ActionData action(const QString& uuid, const QString& image, const QJsonObject& stateExtra = {})
    {
        ActionData a;
        a.UUID = uuid;
        a.ActionID = "6f1c2a3b-0000-4000-8000-000000000001";
        QJsonObject state{{"Image", image}, {"Title", ""}, {"ShowTitle", true}};
        for (auto it = stateExtra.begin(); it != stateExtra.end(); ++it)
            state.insert(it.key(), it.value());
        a.States = QJsonArray{state};
        return a;
    }

    // Owns the virtual deck and the device that talks to it. Members are destroyed in reverse
    // order, so the device goes first, while its deck process object still exists.
    struct Deck
    {
        std::unique_ptr<VDeckProcess> process;
        std::unique_ptr<TBDevice> device;
    };

    // When the process does not start or the device does not open, the returned device is null;
    // callers therefore check deck.device before they make a cell on it.
    static Deck openDeck(const QString& serial, const QString& model)
    {
        Deck deck;
        deck.process = std::make_unique<VDeckProcess>(serial);
        if (!deck.process->start())
            return deck;
        deck.device = std::make_unique<TBDevice>(nullptr);
        deck.device->setScreenOffAction(TBDevice::NotifyOnly);
        deck.device->setCurrentDeviceUUID(model);
        if (!deck.device->openHidDevice(0x1234, 0x5678, "", 0xFFA0, 1, 0))
            deck.device.reset();
        return deck;
    }

    // The cell is built on the raw device pointer, so a test declares the device first and the
    // cell after it: locals are destroyed in reverse order, and the cell is gone before its
    // device.
    std::unique_ptr<TBActionCanvasLabel> cell(TBDevice* device, int location, const QString& controller = "Keypad")
    {
        auto c = std::make_unique<TBActionCanvasLabel>(device);
        c->setActionLocation(location);
        c->setController(controller);
        c->setProfilePath(profile);
        return c;
    }

    // Keeps the order of the log and drops every other command, so tests can check the number and
    // sequence of picture packets whatever else the device sends.
    static QList<QJsonObject> packets(const VDeckProcess& deck)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& o : deck.log()) {
            const QString cmd = o.value("cmd").toString();
            if (cmd == "image" || cmd == "finish" || cmd == "clear")
                out.append(o);
        }
        return out;
    }

    static int countPixels(const QImage& image, QRect area, const std::function<bool(QColor)>& test)
    {
        int n = 0;
        // Clipping keeps pixelColor inside the picture; an area lying wholly outside becomes empty
        // and counts 0.
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    // Uses thresholds rather than equality because it is also applied to pictures decoded from the
    // deck's JPEG files, where a pure red does not come back exactly.
    static bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

private slots:
    void initTestCase()
    {
        root = qEnvironmentVariable("TB_TEST_TMP");
        const QString programDir = root + "/program";
        // The variable and the folders below come before TBPluginManager::instance(), because the
        // manifests are expected to be loaded right after that call.
        qputenv("TB_PROGRAM_DIR", programDir.toUtf8());
        writePlugin(programDir, "com.velmora.tessaboard.system.hotkey.sdPlugin",
                    {QJsonObject{{"UUID", Hotkey}, {"States", QJsonArray{QJsonObject{{"Image", "Images/hotkey"}}}}}});
        // Declared without States; the page tests name the picture in their own records instead.
        writePlugin(programDir, "com.velmora.tessaboard.page.sdPlugin",
                    {QJsonObject{{"UUID", "com.velmora.tessaboard.page.goto"}},
                     QJsonObject{{"UUID", "com.velmora.tessaboard.page.indicator"}}});
        // The device group's folder with the sleep face as the program ships it.
        const QString device = "com.velmora.tessaboard.device.brightness.sdPlugin";
        writePlugin(programDir, device, {QJsonObject{{"UUID", DevSleep}}});
        QDir().mkpath(programDir + "/plugins/" + device + "/Images");
        // QFile::copy does not overwrite an existing file, so this step needs a fresh TB_TEST_TMP
        // for each run. TB_SOURCE_DIR has to point at the source tree.
        QVERIFY(QFile::copy(qEnvironmentVariable("TB_SOURCE_DIR") + "/src/resources/programfolder/plugins/" + device
                                + "/Images/Sleep.png",
                            programDir + "/plugins/" + device + "/Images/Sleep.png"));
        TBPluginManager* manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
        QVERIFY(manager);
        QVERIFY(manager->privatePluginManifests().size() >= 2);
        // Guards the tests that follow: if the hotkey action counted as unavailable, its cells
        // would compose the placeholder checked in unavailableAndUnloadableImages instead of their
        // own picture.
        QVERIFY(!TBPluginManager::isActionUnavailable("QVox-W6", Hotkey));

        profile = root + "/profile.sdProfile";
        QDir().mkpath(profile + "/Images");
        // Twice as wide as high, so fitting it into a square key has to leave bands above and
        // below.
        writeImage(profile + "/Images/red.png", {200, 100}, Qt::red);
        // Has the size of a QVox-W6 key and so fills it to the corners, which the pressed and
        // alert checks near the edges rely on.
        writeImage(profile + "/Images/blue.png", {112, 112}, Qt::blue);
    }

    void styleSheetByModelAndController_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<int>("location");
        QTest::addColumn<bool>("selected");
        // Fragments that must each occur somewhere in the style sheet; the rest of the sheet is
        // left open.
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("key") << "TestDeck" << "Keypad" << 1 << false
                             << QStringList{"border-width: 3px", "rgb(71, 71, 71)", "border-radius: 20px"};
        QTest::newRow("key selected") << "TestDeck" << "Keypad" << 1 << true
                                      << QStringList{"rgb(0, 120, 255)", "rgb(35, 35, 35)"};
        QTest::newRow("W7 key") << "QVox-W7" << "Keypad" << 1 << false << QStringList{"border-radius: 10px"};
        // The closing brace is part of the fragment: the rule must end right after the background,
        // with no radius or frame following it.
        QTest::newRow("W7 key 16 is flat") << "QVox-W7" << "Keypad" << 16 << false
                                          << QStringList{"border: none; background-color: rgb(20, 20, 20); }"};
        QTest::newRow("RJ10 thin frame") << "RJ10" << "Keypad" << 1 << false
                                         << QStringList{"border-width: 1px", "border-radius: 20px"};
        QTest::newRow("information selected") << "TestDeck" << "Information" << 1 << true
                                              << QStringList{"background-color: rgb(0, 0, 0); }"};
        // This row and the next differ only in the model, which decides between the 10px and the
        // 40px radius.
        QTest::newRow("W6 knob") << "QVox-W6" << "Knob" << 1 << false << QStringList{"border-radius: 10px"};
        QTest::newRow("other knob") << "TestDeck" << "Knob" << 1 << false << QStringList{"border-radius: 40px"};
        // The trailing blank is part of the model name and must not be trimmed: with one blank the
        // key gets the round style, and with two, as in the next row, it falls back to the
        // ordinary 3px frame.
        QTest::newRow("W8 blank round key") << "QVox-W8 " << "Keypad" << 11 << false
                                            << QStringList{"rgb(20, 20, 20);border-radius: 40px"};
        QTest::newRow("two blanks are not W8") << "QVox-W8  " << "Keypad" << 11 << false
                                               << QStringList{"border-width: 3px"};
        QTest::newRow("scene button") << "Y71V25" << "Keypad" << 17 << true
                                      << QStringList{"url( :/images/defaultScene.jpg)"};
    }
    void styleSheetByModelAndController()
    {
        QFETCH(QString, model);
        QFETCH(QString, controller);
        QFETCH(int, location);
        QFETCH(bool, selected);
        QFETCH(QStringList, parts);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(model);
        auto c = cell(&device, location, controller);
        // At 80 x 80 the 40px radius expected by the round rows is half the side, which makes a
        // full circle.
        c->resize(80, 80);
        c->updateStyle(selected);
        for (const QString& part : parts)
            QVERIFY2(c->styleSheet().contains(part), qPrintable(c->styleSheet()));
        // A style sheet naming a missing picture would still contain the expected text, so the
        // resource itself is looked for as well.
        QVERIFY(QFile::exists(":/images/defaultScene.jpg"));
    }

    void faceNames()
    {
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        auto key = cell(&device, 1);
        // Indexes without a picture must give an empty name, not some default; this includes the
        // negative one.
        for (int index : {19, 21, 23, -1})
            QCOMPARE(key->multimediaImageName(index), QString());
        // Index 22 shares the picture of index 1, although its neighbours 21 and 23 have none.
        QCOMPARE(key->multimediaImageName(22), key->multimediaImageName(1));
        QCOMPARE(key->multimediaImageName(0), QString("Images/btn_media_prev_track"));
        // Same device and location as the key above; only the controller differs, and it switches
        // the names to the W6_ variants.
        auto knob = cell(&device, 1, "Knob");
        // Of the three knob names checked here only this one carries its extension, so code that
        // uses these names must cope with both forms.
        QCOMPARE(knob->multimediaImageName(0), QString("Images/W6_btn_media_volume.png"));
        QCOMPARE(knob->brightnessImageName(0), QString("Images/W6_btn_keybrightness_increase"));
        QCOMPARE(knob->switchProfileImageName(), QString("Images/W6_btn_switchProfile_knob"));
        QCOMPARE(knob->brightnessImageName(2), QString());
    }

    // A key image of the older per-key layout moves into Images under a fresh
    // name; when it cannot be copied it stays, and so does the reference.
    void legacyStateImageMovesOnlyAfterACopy()
    {
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        const QString path = root + "/legacy.sdProfile";
        // The older folder is named by column and row: 2,1 belongs to the key that getKeyIndex
        // finds for 2 and 1, and column() must give the 2 back.
        QDir().mkpath(path + "/2,1/CustomImages");
        writeImage(path + "/2,1/CustomImages/state0.png", {10, 10}, Qt::green);
        // Made by hand because cell() would give it the shared profile path instead of this test's
        // own folder.
        auto c = std::make_unique<TBActionCanvasLabel>(&device);
        c->setActionLocation(Utilities::getKeyIndex("QVox-W6", 2, 1));
        c->setProfilePath(path);
        // The state starts out naming red.png, so finding the moved file's name in stateImage
        // afterwards proves that the move also rewrote the reference.
        c->setActionData(action(Hotkey, "red.png"));
        QCOMPARE(c->column(), 2);
        // This call has side effects: the file found in the per-key folder is moved and the state
        // is changed. It runs once and its result is kept, because a second call no longer finds
        // the old file.
        const QString moved = c->imageFilePath("state0.png");
        QVERIFY(moved.startsWith(QDir::toNativeSeparators(path + "/Images/")));
        QVERIFY(moved.endsWith(".png") && !moved.endsWith("/state0.png"));
        QVERIFY(QFile::exists(moved));
        QVERIFY(!QFile::exists(path + "/2,1/CustomImages/state0.png"));
        QCOMPARE(c->stateImage(0, false), QFileInfo(moved).fileName());

        // Nothing to copy: the old name stands.
        QCOMPARE(c->imageFilePath("state0.png"), QDir::toNativeSeparators(path + "/Images/state0.png"));
    }

    void roundCornersMakesACircle()
    {
        QPixmap pixmap(64, 64);
        pixmap.fill(Qt::white);
        // The radii are half of 64, so only the inscribed circle stays. (1, 1) is about 44 pixels
        // from the centre, well beyond 32, and must turn transparent. The fill was opaque, so that
        // transparency can only come from this call.
        TBActionCanvasLabel::roundCorners(pixmap, 32, 32);
        const QImage image = pixmap.toImage();
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(32, 32).alpha(), 255);
    }

    void stateImageArrivesAsOneJpegPacketWithTheFinishCommand()
    {
        Deck deck = openDeck("KIRED", "QVox-W6");
        QVERIFY(deck.device);
        auto c = cell(deck.device.get(), 3);
        c->setActionData(action(Hotkey, "red.png"));
        // The spies are attached after setActionData, so they record only what the refresh emits;
        // the count of one signal below depends on that.
        QSignalSpy logs(c.get(), &TBActionCanvasLabel::sigPrintLog);
        QSignalSpy images(c.get(), &TBActionCanvasLabel::sigSendImageData);

        c->refreshKeyOnDevice();
        // The deck runs as a process of its own, so its log fills with a delay. Waiting for the
        // last command of the sequence means that the image packet before it has arrived too.
        QVERIFY(deck.process->waitFor("finish"));
        const QList<QJsonObject> sent = packets(*deck.process);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].value("cmd").toString(), QString("image"));
        QCOMPARE(sent[0].value("type").toInt(), 5);
        QCOMPARE(sent[0].value("key").toInt(), 3);
        QVERIFY(sent[0].value("len").toInt() <= 9000);
        QCOMPARE(sent[1].value("cmd").toString(), QString("finish"));

        const QImage decoded(deck.process->imagePath(5, 3, "jpg"));
        QCOMPARE(decoded.size(), QSize(112, 112));
        QVERIFY(isRed(decoded.pixelColor(56, 56)));
        // 200 x 100 fitted into 112 x 112: 56 rows of picture, dark bands above and below.
        for (int y : {5, 106}) {
            // The picture covers rows 28 to 83, since (112 - 56) / 2 = 28, so rows 5 and 106 lie
            // well inside the bands. The limit of 60 leaves room for JPEG noise.
            const QColor band = decoded.pixelColor(56, y);
            QVERIFY2(band.red() < 60, qPrintable(QString("row %1 red %2").arg(y).arg(band.red())));
        }
        QVERIFY(logs.contains(QVariantList{"Send this image to device, image size(112, 112)"}));
        QCOMPARE(images.size(), 1);
        // The fifth argument carries the picture as a data URL; clearing a key emits the same
        // signal with this argument empty, as emptyCellClearAndSecondaryScreens checks.
        QVERIFY(images[0][4].toByteArray().startsWith("data:image/jpg;base64,"));
    }

    // A redraw (a plugin's new title) makes the canvas picture and the deck's
    // packet from one check of the picture file: a picture edited on disk
    // shows at the next redraw in both, however quickly it was rewritten.
    void editedPictureShowsAtTheNextRedraw()
    {
        Deck deck = openDeck("KIEDIT", "QVox-W6");
        QVERIFY(deck.device);
        auto c = cell(deck.device.get(), 4);
        const QString file = profile + "/Images/edited.png";
        // Written before the cell gets its action, so the name already leads to a picture when the
        // cell first looks for it.
        writeImage(file, {112, 112}, Qt::red);
        c->setActionData(action(Hotkey, "edited.png"));
        // Beside the title, away from the rounded corners of the canvas picture.
        const auto near = [](const QImage& image, const QColor& colour) {
            const QColor shown = image.pixelColor(6, image.height() / 2);
            // A tolerance of 16 per channel absorbs the JPEG loss in the deck's copy, yet is far
            // too small to confuse red, blue and green.
            return qAbs(shown.red() - colour.red()) <= 16 && qAbs(shown.green() - colour.green()) <= 16
                   && qAbs(shown.blue() - colour.blue()) <= 16;
        };
        // Counts the finish commands logged so far. A rise above the earlier count tells that this
        // round's picture has arrived, where simply waiting for a finish would be satisfied by the
        // previous round.
        const auto finishes = [&]() {
            const QList<QJsonObject> log = deck.process->log();
            return std::count_if(log.cbegin(), log.cend(), [](const QJsonObject& o) { return o.value("cmd") == "finish"; });
        };
        int round = 0;
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)}) {
            // Name and dimensions stay the same and the rounds follow each other quickly, so a
            // picture kept by name or by a coarse file time alone would still show the previous
            // colour.
            writeImage(file, {112, 112}, colour);
            // Taken before the title and the redraw, so no finish command caused by either is
            // missed.
            const auto before = finishes();
            c->setPluginTitle(QString::number(++round));
            c->redraw(true);
            QVERIFY(QTest::qWaitFor([&]() { return finishes() > before; }, 10000));
            QVERIFY2(near(QImage(deck.process->imagePath(5, 4, "jpg")), colour), qPrintable(colour.name()));
            QVERIFY(c->pixmap());
            QVERIFY2(near(c->pixmap()->toImage(), colour), qPrintable(colour.name()));
        }
    }

    void keyImageSizeByModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<int>("location");
        QTest::addColumn<bool>("largeIcon");
        QTest::addColumn<QSize>("size");
        QTest::newRow("W6 knob") << "QVox-W6" << "Knob" << 1 << false << QSize(176, 112);
        QTest::newRow("428 key") << "TessaBoard[428]" << "Keypad" << 1 << false << QSize(100, 100);
        // The same key as in the row before; the large-icon switch alone raises it from 100 to
        // 126.
        QTest::newRow("428 large icons") << "TessaBoard[428]" << "Keypad" << 1 << true << QSize(126, 126);
        QTest::newRow("W8 large key") << "QVox-W8" << "Keypad" << 7 << false << QSize(140, 140);
        QTest::newRow("W8 with blank, large key") << "QVox-W8 " << "Keypad" << 7 << false << QSize(140, 140);
        // The same location as in the W8 rows, yet 64: the large size of key 7 depends on the
        // model and not on the location alone.
        QTest::newRow("Sculpt_Max key 7") << "Sculpt_Max" << "Keypad" << 7 << false << QSize(64, 64);
        QTest::newRow("W7 key 16") << "QVox-W7" << "Keypad" << 16 << false << QSize(80, 80);
        QTest::newRow("W7 key 18") << "QVox-W7" << "Keypad" << 18 << false << QSize(80, 80);
    }
    void keyImageSizeByModel()
    {
        QFETCH(QString, model);
        QFETCH(QString, controller);
        QFETCH(int, location);
        QFETCH(bool, largeIcon);
        QFETCH(QSize, size);
        Utilities::setLargeIcon(largeIcon);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(model);
        auto c = cell(&device, location, controller);
        c->setActionData(action(Hotkey, "red.png"));
        const QImage image = c->composeKeyImage(true);
        // The switch is process-wide and is put back before the comparison, because a failing
        // QCOMPARE returns at once and would leave it on for later tests.
        Utilities::setLargeIcon(false);
        // red.png is 200 x 100, so none of the expected sizes can come from the picture itself.
        QCOMPARE(image.size(), size);
    }

    void titleColourAndAlignment_data()
    {
        QTest::addColumn<QString>("alignment");
        // Goes to setPluginImageFlag: the rows expect 0 and 1 to leave the title on the key, and 2
        // or a negative value to hide it.
        QTest::addColumn<int>("pluginTarget");
        QTest::addColumn<int>("third");  // -1: no title
        QTest::newRow("top") << "top" << 0 << 0;
        QTest::newRow("middle") << "middle" << 1 << 1;
        QTest::newRow("bottom") << "bottom" << 0 << 2;
        QTest::newRow("plugin target 2 hides it") << "top" << 2 << -1;
        QTest::newRow("negative target hides it") << "bottom" << -1 << -1;
    }
    void titleColourAndAlignment()
    {
        QFETCH(QString, alignment);
        QFETCH(int, pluginTarget);
        QFETCH(int, third);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        auto c = cell(&device, 2);
        // A red title on a plain blue picture: any red pixel found below belongs to the title.
        c->setActionData(action(Hotkey, "blue.png",
                                {{"Title", "AB"}, {"TitleColor", "#ff0000"}, {"TitleAlignment", alignment},
                                 {"FontSize", 16}}));
        c->setPluginImageFlag(pluginTarget);
        const QImage image = c->composeKeyImage(true);
        QCOMPARE(image.size(), QSize(112, 112));
        // Integer division gives 112 / 3 = 37, so the thirds cover rows 0 to 110 and the last row
        // is not looked at.
        const int h = image.height() / 3;
        for (int t = 0; t < 3; ++t) {
            const int red = countPixels(image, QRect(0, t * h, image.width(), h), isRed);
            if (t == third)
                QVERIFY2(red > 5, qPrintable(QString("third %1: %2 red").arg(t).arg(red)));
            else
                QVERIFY2(red == 0, qPrintable(QString("third %1: %2 red").arg(t).arg(red)));
        }
        if (third >= 0) {
            // Cyan is the inverse of the title colour #ff0000. Neither the blue picture nor the
            // red letters contain green, so these pixels must come from a second colour drawn
            // along with the title.
            const int cyan = countPixels(image, QRect(0, third * h, image.width(), h), [](QColor c) {
                return c.red() < 80 && c.green() > 180 && c.blue() > 180;
            });
            QVERIFY(cyan > 0);
        }
    }

    // A cell keeps its last title layer; whatever the title is drawn from changes,
    // the next title must equal one that a fresh cell draws.
    void keptTitleEqualsAFreshOne_data()
    {
        QTest::addColumn<QJsonObject>("changed");
        QTest::addColumn<int>("side");
        // Must stay equal to the base in the test function below; if the two drift apart, a row no
        // longer changes just the one thing its name says.
        const QJsonObject base{{"Title", "Key\nTitle"}, {"TitleColor", "#ff0000"}, {"FontSize", 12}};
        auto with = [&](const char* key, const QJsonValue& value) {
            QJsonObject o = base;
            o.insert(key, value);
            return o;
        };
        QTest::newRow("nothing") << base << 112;
        QTest::newRow("text") << with("Title", "Other") << 112;
        QTest::newRow("colour") << with("TitleColor", "#00ff00") << 112;
        QTest::newRow("font size") << with("FontSize", 16) << 112;
        QTest::newRow("alignment") << with("TitleAlignment", "top") << 112;
        QTest::newRow("bold") << with("FontStyle", "Bold") << 112;
        QTest::newRow("italic") << with("FontStyle", "Italic") << 112;
        QTest::newRow("underline") << with("FontUnderline", true) << 112;
        // The state stays the same and only the side drops from 112 to 96, so a layer kept for the
        // old size must not be used again.
        QTest::newRow("picture size") << base << 96;
    }
    void keptTitleEqualsAFreshOne()
    {
        QFETCH(QJsonObject, changed);
        QFETCH(int, side);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        // Draws the title on a fixed flat background, so two results are equal exactly when their
        // titles are.
        auto draw = [](TBActionCanvasLabel& c, int s) {
            QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(20, 40, 60));
            c.drawTitleOnImage(image);
            return image;
        };
        const QJsonObject base{{"Title", "Key\nTitle"}, {"TitleColor", "#ff0000"}, {"FontSize", 12}};
        auto kept = cell(&device, 2);
        kept->setActionData(action(Hotkey, "blue.png", base));
        const QImage first = draw(*kept, 112);
        // The second draw may come from the kept layer and must not differ by a single pixel.
        QCOMPARE(draw(*kept, 112), first);

        kept->setActionData(action(Hotkey, "blue.png", changed));
        const QImage again = draw(*kept, side);
        auto fresh = cell(&device, 2);
        fresh->setActionData(action(Hotkey, "blue.png", changed));
        QCOMPARE(again, draw(*fresh, side));
        // Makes sure that the change is visible at all; otherwise a stale layer would equal the
        // fresh one and the row would prove nothing. The size row passes because pictures of
        // different size are never equal.
        if (QTest::currentDataTag() != QLatin1String("nothing"))
            QVERIFY(again != first);
    }

    // A page about to be shown has its pictures and titles made on a worker
    // thread; binding must then find them all and show the very pixels it
    // would have made itself.
    void preparedKeyEqualsOneComposedUnprepared_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QJsonObject>("state");
        QTest::newRow("wide picture, title at the bottom")
            << "red.png" << QJsonObject{{"Title", "Key"}, {"TitleColor", "#00ff00"}, {"FontSize", 12}};
        QTest::newRow("two lines at the top, bold")
            << "blue.png"
            << QJsonObject{{"Title", "Two\nLines"}, {"TitleAlignment", "top"}, {"FontStyle", "Bold"}, {"FontSize", 16}};
        QTest::newRow("no title") << "blue.png" << QJsonObject{};
    }
    void preparedKeyEqualsOneComposedUnprepared()
    {
        QFETCH(QString, image);
        QFETCH(QJsonObject, state);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        const ActionData record = action(Hotkey, image, state);
        TBImageCache* cache = TBImageCache::instance();

        // The cache is shared by the process, so it is emptied before each of the two runs;
        // otherwise the second would find what the first one left.
        cache->clear();
        auto plain = cell(&device, 2);
        plain->setActionData(record);
        const QImage expected = plain->composeKeyImage(true);
        const qint64 keptUnprepared = cache->usedBytes();

        cache->clear();
        auto prepared = cell(&device, 2);
        // The preparation is taken from the cell on this thread, before it has its action; only
        // prepare() runs on the worker.
        const TBActionCanvasLabel::Preparation preparation = prepared->preparationFor(record);
        // The lambda holds the preparation by reference, which works only because waitForFinished
        // blocks until the worker is done with it.
        QtConcurrent::run([&preparation]() { preparation.prepare(true); }).waitForFinished();
        // Counted between preparing and binding, so any entry that binding adds shows up as a
        // difference below.
        const int made = cache->count();
        prepared->setActionData(record);
        QCOMPARE(prepared->composeKeyImage(true), expected);
        // Nothing new was decoded or drawn: binding used what was prepared,
        // and nothing was prepared that binding did not use (the bytes may
        // differ by a few digits of the sources' serials naming derived copies).
        QVERIFY(made > 0);
        QCOMPARE(cache->count(), made);
        QVERIFY2(qAbs(cache->usedBytes() - keptUnprepared) < 256,
                 qPrintable(QString("%1 bytes kept, %2 unprepared").arg(cache->usedBytes()).arg(keptUnprepared)));
    }

    void pageJumpDrawsItsNumberDespiteThePluginTarget()
    {
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        auto c = cell(&device, 2);
        ActionData a = action("com.velmora.tessaboard.page.goto", "blue.png",
                              {{"TitleColor", "#ff0000"}, {"TitleAlignment", "middle"}, {"FontSize", 20}});
        a.Settings = QJsonObject{{"PageIndex", 3}};
        c->setActionData(a);
        // Target 2 hides an ordinary title, as titleColourAndAlignment shows. The record's Title
        // is empty, so the red pixels can only be the page number.
        c->setPluginImageFlag(2);
        const QImage image = c->composeKeyImage(true);
        QVERIFY(countPixels(image, image.rect(), isRed) > 5);
    }

    void pageIndicatorShowsTheCurrentPage_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("number");  // 0: no number
        QTest::newRow("third of three") << "P3" << 3;
        // An empty current page counts as the first one, whereas a name missing from the list, as
        // in the next row, must give no number at all.
        QTest::newRow("no current page") << "" << 1;
        QTest::newRow("current page not listed") << "PX" << 0;
    }
    void pageIndicatorShowsTheCurrentPage()
    {
        QFETCH(QString, current);
        QFETCH(int, number);
        // The function runs once per row; the counter gives each run its own folder, KIPAGES1 to
        // KIPAGES3, so nothing remembered about one profile can answer for the next.
        static int profiles = 0;
        const QString name = QString("KIPAGES%1-0000-0000-0000-000000000000.sdProfile").arg(++profiles);
        const QString path = QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + name);
        TestFiles::writeJson(path + "/manifest.json",
                             QJsonObject{{"Actions", QJsonObject()}, {"DeviceUUID", "QVox-W6"}, {"Name", "Pages"},
                                         {"Version", "1.0"},
                                         {"Pages", QJsonObject{{"Current", current},
                                                               {"Pages", QJsonArray{"P1", "P2", "P3"}}}}});
        // A check that fails inside a helper does not leave this function, so a manifest that
        // could not be written is caught here.
        if (QTest::currentTestFailed())
            return;

        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        const QJsonObject style{{"TitleColor", "#ff0000"}, {"TitleAlignment", "middle"}, {"FontSize", 20}};
        auto indicator = cell(&device, 2);
        indicator->setCurrentProfileName(name);
        indicator->setMainProfilePath(path);
        indicator->setActionData(action("com.velmora.tessaboard.page.indicator", "blue.png", style));
        indicator->setPluginImageFlag(2);
        const QImage shown = indicator->composeKeyImage(true);
        if (number == 0) {
            QCOMPARE(countPixels(shown, shown.rect(), isRed), 0);
            return;
        }
        // The same number drawn by a page jump to that page.
        auto jump = cell(&device, 2);
        // Uses the same style, picture and location as the indicator, so equal pictures mean an
        // equal number: for P3, third in the list, the indicator has to look like a jump with
        // PageIndex 3.
        ActionData a = action("com.velmora.tessaboard.page.goto", "blue.png", style);
        a.Settings = QJsonObject{{"PageIndex", number}};
        jump->setActionData(a);
        QCOMPARE(shown, jump->composeKeyImage(true));
    }

    void pressedLookAndAlertOverlay()
    {
        Deck deck = openDeck("KIPRESS", "QVox-W6");
        QVERIFY(deck.device);
        auto c = cell(deck.device.get(), 4);
        c->setActionData(action(Hotkey, "blue.png"));
        c->setPressed(true);
        c->refreshKeyOnDevice();
        QVERIFY(deck.process->waitFor("finish"));
        QImage pressed(deck.process->imagePath(5, 4, "jpg"));
        // A tenth of 112 is about 11 pixels. The three points probed below lie at most 4 pixels
        // from an edge and so within the band, while (56, 56) is the centre.
        QCOMPARE(pressed.size(), QSize(112, 112));
        // Outer 10 % band black, the centre keeps the picture.
        for (QPoint p : {QPoint(3, 3), QPoint(56, 4), QPoint(108, 56)})
            QVERIFY(pressed.pixelColor(p).lightness() < 30);
        QVERIFY(pressed.pixelColor(56, 56).blue() > 200);

        c->setPressed(false);
        c->showingAlert = true;
        c->refreshKeyOnDevice();
        // The log still holds the finish command of the pressed picture, so the second one has to
        // be awaited; otherwise the old file would be read.
        QVERIFY(deck.process->waitFor("finish", 2));
        QImage alert(deck.process->imagePath(5, 4, "jpg"));
        c->showingAlert = false;
        // The amber warning sign lies over the blue picture.
        QVERIFY(countPixels(alert, alert.rect(), [](QColor c) {
                    return c.red() > 180 && c.green() > 100 && c.blue() < 90;
                }) > 200);
        // A blue corner shows both that the pressed band is gone and that the sign does not cover
        // the whole key.
        QVERIFY(alert.pixelColor(3, 3).blue() > 200);
    }

    void knobFeedbackOverlayAndItsRestore()
    {
        Deck deck = openDeck("KIKNOB", "QVox-W6");
        QVERIFY(deck.device);
        auto c = cell(deck.device.get(), 1, "Knob");
        c->setActionData(action(Hotkey, "blue.png"));
        c->showKnobFeedback(1);
        QVERIFY(deck.process->waitFor("finish"));
        // Has to be read right away: the restored picture arrives under the same path some 400 ms
        // later.
        QImage feedback(deck.process->imagePath(5, 1, "jpg"));
        QCOMPARE(feedback.size(), QSize(176, 112));
        // Loaded only to check that the resource exists, so a missing file is reported as such and
        // not as a lack of white pixels.
        const QImage overlay(":/images/knob_dextro2.png");
        QVERIFY(!overlay.isNull());
        // Pure blue has a lightness of 127, so values above 200 can only come from the overlay.
        const int white = countPixels(feedback, feedback.rect(), [](QColor c) { return c.lightness() > 200; });
        QVERIFY(white > 50);
        // The plain picture follows once the 400 ms restore fires.
        QVERIFY(deck.process->waitFor("finish", 2));
        QImage restored(deck.process->imagePath(5, 1, "jpg"));
        QCOMPARE(countPixels(restored, restored.rect(), [](QColor c) { return c.lightness() > 200; }), 0);
    }

    void emptyCellClearAndSecondaryScreens_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("screenType");
        // The type of a picture packet depends on the model: the same secondary screen is expected
        // to send 19 here and 5 in the next row.
        QTest::newRow("VUNE") << "VUNE" << 19;
        QTest::newRow("W6") << "QVox-W6" << 5;
    }
    void emptyCellClearAndSecondaryScreens()
    {
        QFETCH(QString, model);
        QFETCH(int, screenType);
        Deck deck = openDeck("KISCREEN", model);
        QVERIFY(deck.device);
        auto empty = cell(deck.device.get(), 5);
        QSignalSpy images(empty.get(), &TBActionCanvasLabel::sigSendImageData);
        // This cell never got an action, so a refresh must neither emit a picture nor send a
        // packet.
        empty->refreshKeyOnDevice();
        QCOMPARE(images.size(), 0);

        auto screen = cell(deck.device.get(), 6, "SecondaryScreen");
        screen->setActionData(action(Hotkey, "blue.png"));
        screen->refreshKeyOnDevice();
        // Queued after the screen's packet: once it is there, a finish command
        // of the screen would have been too.
        empty->clearKeyOnDevice();
        QVERIFY(deck.process->waitFor("clear"));
        // The refresh emitted nothing, so this single signal belongs to the clearing, and its
        // empty data stands for no picture.
        QCOMPARE(images.size(), 1);
        QVERIFY(images[0][4].toByteArray().isEmpty());

        const QList<QJsonObject> sent = packets(*deck.process);
        // Just the screen's picture and the clearing: unlike the keys above, a secondary screen
        // sends no finish command of its own.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].value("cmd").toString(), QString("image"));
        QCOMPARE(sent[0].value("type").toInt(), screenType);
        QCOMPARE(sent[0].value("key").toInt(), 6);
        QCOMPARE(sent[1].value("cmd").toString(), QString("clear"));
        QCOMPARE(sent[1].value("key").toInt(), 5);
    }

    void unavailableAndUnloadableImages()
    {
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        auto c = cell(&device, 2);
        // No manifest written by initTestCase declares this UUID, so blue.png must not appear
        // although the file exists.
        c->setActionData(action("com.example.not.declared", "blue.png"));
        QImage question = c->composeKeyImage(true);
        QCOMPARE(question.size(), QSize(112, 112));
        QVERIFY(countPixels(question, question.rect(), [](QColor c) { return c.alpha() > 200 && c.lightness() > 230; }) > 100);
        // A transparent corner shows that the sign stands alone, without the blue picture beneath
        // it.
        QCOMPARE(question.pixelColor(2, 2).alpha(), 0);

        // The hotkey manifest names Images/hotkey, but no such picture was written to its folder,
        // so the search runs through to the default.
        c->setActionData(action(Hotkey, "missing.png"));
        // Neither the profile nor the plugin has the file: the manifest's image is
        // tried, then the magenta default.
        QImage fallback = c->composeKeyImage(true);
        const QColor centre = fallback.pixelColor(56, 56);
        QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() > 200, qPrintable(centre.name()));
    }

    void sleepActionShowsTheShippedSleepFace()
    {
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        auto c = cell(&device, 2);
        // The state names no image, so the face can only be found through the action's UUID.
        c->setActionData(action(DevSleep, ""));
        const QImage composed = c->composeKeyImage(true);
        QImage expected(qEnvironmentVariable("TB_TEST_TMP")
                        + "/program/plugins/com.velmora.tessaboard.device.brightness.sdPlugin/Images/Sleep.png");
        QVERIFY(!expected.isNull());
        // The expected picture is scaled by the cell's own method, which allows an exact
        // comparison instead of one with a tolerance.
        c->fitImageIntoSize(expected, QSize(112, 112));
        // Both sides are brought to one format, because QImage treats pictures of different
        // formats as unequal even when they look alike.
        QCOMPARE(composed.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }

    void hardwareKeyboardReport()
    {
        Deck deck = openDeck("KIREPORT", "QVox-W6");
        QVERIFY(deck.device);
        auto c = cell(deck.device.get(), 1);
        c->sendHardwareKeyReport({{0x01, true}, {0x02, true}, {0x04, false}});
        // The report is logged as an image command, so that is the command to wait for here, not
        // finish.
        QVERIFY(deck.process->waitFor("image"));
        const QList<QJsonObject> sent = deck.process->log("image");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].value("type").toInt(), 15);
        // The cell sits at location 1, yet the report is found under type 15 and key 0: it does
        // not go out under the cell's own location.
        QFile bin(deck.process->imagePath(15, 0, "bin"));
        QVERIFY(bin.open(QIODevice::ReadOnly));
        // The comparison fixes the length as well as the content: 16 bytes, with nothing after
        // them.
        QCOMPARE(bin.readAll().toHex(' '), QByteArray("43 52 54 00 00 4b 45 59 00 00 03 00 04 00 00 00"));
    }
};

QTEST_MAIN(TestKeyImage)
#include "tst_keyimage.moc"
