// Where a key's images come from. Animated key images on real virtual decks:
// what a deck that animates receives frame by frame, the still picture on one
// that does not, where the player's source comes from, and the temporary files
// of decoded animations. The reset of a key's images to its manifest's
// defaults across the pages of a profile, and application entries of paths.
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "TBStore/tbstore.h"
#include "testfiles.h"
#include "testgif.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QMovie>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// A built-in folder name: the program keeps only those of its own folder.
const QString plugin = QStringLiteral("com.velmora.tessaboard.quicktool.sdPlugin");
// Its manifest entry has no States, so a key of this action has no default picture: whatever plays
// must come from the image in the key's own data.
const QString animAction = QStringLiteral("com.test.anim.act");
// Its manifest default is a still PNG with an .mbg of the same base name beside it, so a key
// without an image of its own can still animate.
const QString logoAction = QStringLiteral("com.test.anim.logo");
// Two default images, given without a suffix. No files are written for them, as the reset test
// compares only the names stored in the states.
const QString resetAction = QStringLiteral("com.test.anim.reset");

// A virtual deck process and the device opened on it. A constructor cannot fail a test, so each
// test checks `opened` first.
struct Deck
{
    // Each step runs only if the one before it succeeded: an unknown model starts no process, and
    // a process that did not start is not opened. In either case `opened` stays false.
    Deck(const QString& model, const QString& serial) : process(serial), device(nullptr)
    {
        const TBModelInfo* info = TBModelCatalogue::find(model);
        device.setCurrentDeviceUUID(model);
        opened = info && process.start({"--model", model})
                 && device.openHidDevice(info->vendorId, info->productId, serial);
    }
    // Reads the process's log afresh on each call and keeps its order, so it can be polled while
    // frames still arrive and its list compared as a sequence.
    QList<QJsonObject> images(int key) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& o : process.log("image"))
            if (o.value("key").toInt() == key)
                out.append(o);
        return out;
    }

    // Declared before the device, so it is destroyed after it: the device closes while its deck
    // still runs.
    VDeckProcess process;
    TBDevice device;
    bool opened = false;
};

// QDir sorts entries by name by default, so two results can be compared whole. Tests compare
// against a list taken beforehand, which keeps files already in the cache folder from mattering.
QStringList animationFiles()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .entryList({"animation-*"}, QDir::Files);
}

// The players of the cell that still run.
QStringList playing(const TBActionCanvasLabel& c)
{
    // Only running movies count: one that was stopped but is still a child of the cell is left
    // out.
    QStringList out;
    for (QMovie* movie : c.findChildren<QMovie*>())
        if (movie->state() == QMovie::Running)
            out << movie->fileName();
    return out;
}

// Warnings of the test's thread, while a WarningCounter lives.
QStringList* s_warnings = nullptr;
// The handler that was active before, called for every message so that the test framework's own
// output goes on as usual.
QtMessageHandler s_previousHandler = nullptr;
void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (s_warnings && type == QtWarningMsg)
        s_warnings->append(message);
    s_previousHandler(type, context, message);
}
// Collects warnings for the length of a scope. Only one may live at a time: a nested one would
// take keepWarning as the previous handler, which would then call itself without end.
struct WarningCounter
{
    QStringList warnings;
    WarningCounter()
    {
        s_warnings = &warnings;
        s_previousHandler = qInstallMessageHandler(keepWarning);
    }
    ~WarningCounter()
    {
        // The handler goes back before the list is let go, the reverse of the order in the
        // constructor.
        qInstallMessageHandler(s_previousHandler);
        s_warnings = nullptr;
    }
};

} // namespace

// initTestCase writes a plugin and a profile that the tests then share; the reset test writes a
// profile of its own. Tests of what is sent use a Deck, the others a bare TBDevice that only knows
// its model, which is enough to decide whether a key animates.
class TestAnimation : public QObject
{
    Q_OBJECT

    QString profile;
    // The same GIF as the profile's files, but with no file behind it, so playing it needs a
    // temporary one.
    QString gifDataUrl;

    // Makes a key with one state showing the given image, which may be empty. The cell keeps a
    // pointer to the device, so callers declare the device first and it outlives the cell.
    std::unique_ptr<TBActionCanvasLabel> cell(TBDevice& device, const QString& uuid, const QString& image)
    {
        auto c = std::make_unique<TBActionCanvasLabel>(&device);
        c->resize(80, 80);
        // The key number that Deck::images(1) looks for.
        c->setActionLocation(1);
        c->setProfilePath(profile);
        ActionData a;
        a.UUID = uuid;
        a.ActionID = "6f1c2a3b-0000-4000-8000-0000000000a1";
        a.States = QJsonArray{QJsonObject{{"Image", image}}};
        // Set last, once device, place and profile are known: this is what loads the image and
        // starts an animation, so callers can look at the players as soon as the cell is returned.
        c->setActionData(a);
        return c;
    }

private slots:
    void initTestCase()
    {
        // The main window hands the store's device lists to the plugin manager; the
        // test has none.
        TBPluginManager::setPluginDevicesProvider(&TBStore::cachedPluginDevices);
        const QString root = qEnvironmentVariable("TB_TEST_TMP");
        const QString programDir = root + "/program";
        // Set before the plugin manager is first made below, so that it finds the plugin in the
        // test's folder.
        qputenv("TB_PROGRAM_DIR", programDir.toUtf8());
        const QString folder = programDir + "/plugins/" + plugin;
        TestFiles::writeJson(
            folder + "/manifest.json",
            {{"Name", "anim"},
             {"Actions", QJsonArray{QJsonObject{{"UUID", animAction}},
                                    QJsonObject{{"UUID", resetAction},
                                                {"States", QJsonArray{QJsonObject{{"Image", "Images/a"}},
                                                                      QJsonObject{{"Image", "Images/b"}}}}},
                                    QJsonObject{{"UUID", logoAction},
                                                {"States", QJsonArray{QJsonObject{{"Image", "Images/logo.png"}}}}}}}});
        // The store's device list for the plugin names both models, so a key that stays still on
        // the W8 does so because of the model and not because the action is unavailable there.
        TestFiles::writeJson(Utilities::getStoreCachePath() + "/StoreCache.json",
                             {{"plugins", QJsonArray{QJsonObject{{"fileName", plugin},
                                                                 {"device", QJsonArray{"QVox-W6", "QVox-W8"}}}}}});
        // Three frames, the period that framesArriveInTurn looks for.
        const QByteArray gif = TestGif::makeGif(8, 8, 3, 10);
        QDir().mkpath(folder + "/Images");
        QImage still(8, 8, QImage::Format_ARGB32);
        still.fill(Qt::white);
        QVERIFY(still.save(folder + "/Images/logo.png"));
        // The GIF in the plugin's own container. It cannot be played from where it lies, so the
        // player gets a decoded temporary file.
        TestFiles::writeFile(folder + "/Images/logo.mbg", TestFiles::mbgOf(gif));

        profile = root + "/anim.sdProfile";
        QDir().mkpath(profile + "/Images");
        for (const QString& name : {"three.gif", "spin.gif"})
            TestFiles::writeFile(profile + "/Images/" + name, gif);
        gifDataUrl = "data:image/gif;base64," + QString::fromLatin1(gif.toBase64());

        // The call with arguments creates the manager; the checks after it make a fixture that was
        // not read fail here rather than in some later test.
        QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
        QVERIFY(TBPluginManager::instance()->privatePluginManifests().contains(plugin));
        QVERIFY(!TBPluginManager::isActionUnavailable("QVox-W6", animAction));
    }

    void cleanupTestCase()
    {
        TBPluginManager::release();
        TBProfileManager::release();
    }

    void framesArriveInTurn()
    {
        Deck deck("QVox-W6", "ANW6");
        QVERIFY(deck.opened);
        auto c = cell(deck.device, animAction, "three.gif");
        // Seven images are two full rounds of three frames and the start of a third, so the
        // comparison below has four pairs at least.
        QVERIFY(QTest::qWaitFor([&]() { return deck.images(1).size() >= 7; }, 20000));
        c->stopAnimation();
        // Read again after the stop, as more frames may have come since the wait ended.
        const QList<QJsonObject> frames = deck.images(1);
        QStringList sums;
        for (const QJsonObject& o : frames) {
            QVERIFY(o.value("len").toInt() <= 3000);
            sums << o.value("sha1").toString();
        }
        // Exactly three different pictures, each equal to the one three places earlier: with seven
        // images, 3 to 6 are compared with 0 to 3. A frame skipped or sent twice would break the
        // period.
        QCOMPARE(QSet<QString>(sums.begin(), sums.end()).size(), 3);
        for (int i = 3; i < sums.size(); ++i)
            QCOMPARE(sums.at(i), sums.at(i - 3));
    }

    void stillOnAModelThatDoesNotAnimate()
    {
        Deck deck("QVox-W8", "ANW8");
        QVERIFY(deck.opened);
        // Taken before the cell exists, so a temporary file made for an animation that never plays
        // would show up as a difference.
        const QStringList files = animationFiles();
        auto c = cell(deck.device, animAction, gifDataUrl);
        c->loadActionImage();
        // No movie at all, not even a stopped one, which is why this does not go through
        // playing().
        QVERIFY(c->findChildren<QMovie*>().isEmpty());
        QCOMPARE(animationFiles(), files);
        // Swaps the data URL for an animation file of the profile. The second cell only supplies
        // the action data and is gone at the end of the statement.
        c->setActionData(cell(deck.device, animAction, "three.gif")->actionData());
        QVERIFY(c->findChildren<QMovie*>().isEmpty());
        c->refreshKeyOnDevice();
        QVERIFY(deck.process.waitFor("image"));
        const QJsonObject sent = deck.images(1).last();
        const QImage shown(deck.process.imagePath(sent.value("type").toInt(), 1, "jpg"));
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // Bounds instead of an exact red, since the picture has been through lossy JPEG.
        QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60, qPrintable(centre.name()));
    }

    void sourceOfThePlayer_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("source");  // ending of the file played; "temporary" for a decoded file
        // A name without a dot gets .gif added. Both GIFs of the profile hold the same bytes, so
        // only the file name tells which one plays.
        QTest::newRow("no dot plays .gif") << animAction << "spin" << "/Images/spin.gif";
        QTest::newRow("two .gif lose one") << animAction << "spin.gif.gif" << "/Images/spin.gif";
        // With no image in the key, the manifest's Images/logo.png is taken and the .mbg next to
        // it plays.
        QTest::newRow("a plugin's .mbg beside its still image") << logoAction << "" << "temporary";
        QTest::newRow("a still image does not play") << animAction << "logo.png" << "";
        // Unlike the row with logoAction, this action has no default in its manifest to fall back
        // on.
        QTest::newRow("no image of its own plays nothing") << animAction << "" << "";
        QTest::newRow("a missing animation plays nothing") << animAction << "gone.gif" << "";
    }
    void sourceOfThePlayer()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, image);
        QFETCH(QString, source);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        // Must exist before the cell, which already loads its image while it is being made.
        WarningCounter log;
        auto c = cell(device, uuid, image);
        const QStringList players = playing(*c);
        if (source.isEmpty()) {
            QCOMPARE(players, QStringList());
            // A key without an animation file is not a refused picture.
            QCOMPARE(log.warnings.filter(QStringLiteral("refused")), QStringList());
            return;
        }
        QCOMPARE(players.size(), 1);
        if (source == "temporary")
            QVERIFY(animationFiles().contains(QFileInfo(players.first()).fileName()));
        else
            QVERIFY2(QDir::fromNativeSeparators(players.first()).endsWith(source), qPrintable(players.first()));
    }

    // A decoded GIF data URL lives in one temporary file exactly as long as its animation.
    void temporaryFileLivesWithTheAnimation()
    {
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("QVox-W6");
        // The baseline for every check below: one file more while an animation lives, the very
        // same list once it has ended.
        const QStringList before = animationFiles();
        auto c = cell(device, animAction, gifDataUrl);
        QCOMPARE(animationFiles().size(), before.size() + 1);
        QCOMPARE(playing(*c).size(), 1);
        c->stopAnimation();
        QCOMPARE(animationFiles(), before);
        QCOMPARE(playing(*c), QStringList());

        c->loadActionImage();
        QCOMPARE(animationFiles().size(), before.size() + 1);
        // Loading again replaces the running animation, so its old file goes and the count stays
        // at one more.
        c->loadActionImage();
        QCOMPARE(animationFiles().size(), before.size() + 1);
        c.reset();
        QCOMPARE(animationFiles(), before);

        // The same through a plugin's setImage: gone after stopAnimation, after
        // the next state image and with the cell.
        c = cell(device, animAction, "still.png");
        c->setImageFromPlugin(gifDataUrl);
        QCOMPARE(animationFiles().size(), before.size() + 1);
        QCOMPARE(playing(*c).size(), 1);
        c->stopAnimation();
        QCOMPARE(animationFiles(), before);
        c->setImageFromPlugin(gifDataUrl);
        // A new state image ends the plugin's animation without a call to stopAnimation.
        c->setStateImage("other.png");
        QCOMPARE(animationFiles(), before);
        c->setImageFromPlugin(gifDataUrl);
        c.reset();
        QCOMPARE(animationFiles(), before);
        // A still image or a model that does not animate plays nothing.
        c = cell(device, animAction, "still.png");
        c->setImageFromPlugin("data:image/png;base64,AAAA");
        QCOMPARE(animationFiles(), before);
        // The model changes under a living cell: whether to animate is decided at each image, not
        // once when the cell is made.
        device.setCurrentDeviceUUID("QVox-W8");
        c->setImageFromPlugin(gifDataUrl);
        QCOMPARE(animationFiles(), before);
        QCOMPARE(playing(*c), QStringList());
    }

    // The key's own images become the manifest's; a greyed copy on another
    // page the greyed defaults in state 0, any other copy stays as it is.
    void resetImagesToDefault_data()
    {
        QTest::addColumn<QJsonArray>("copyStates");
        QTest::addColumn<int>("copyState");
        QTest::addColumn<QJsonArray>("afterStates");
        QTest::addColumn<int>("afterState");
        // Serves as both input and expected result, state included.
        const QJsonArray plain{QJsonObject{{"Image", "mine.png"}}, QJsonObject{{"Image", "other.png"}}};
        // Both states are replaced by the greyed default of the same index, titles stay, and the
        // current state goes from 1 to 0.
        QTest::newRow("a greyed name") << QJsonArray{QJsonObject{{"Image", "x_grey"}, {"Title", "t"}},
                                                     QJsonObject{{"Image", "y_grey"}}}
                                       << 1 << QJsonArray{QJsonObject{{"Image", "Images/a_grey"}, {"Title", "t"}},
                                                          QJsonObject{{"Image", "Images/b_grey"}}}
                                       << 0;
        // The copy has one state where the manifest has two: only that one is filled in, none is
        // added, and the flag stays.
        QTest::newRow("isGrey without a name") << QJsonArray{QJsonObject{{"Image", ""}, {"isGrey", true}}} << 0
                                               << QJsonArray{QJsonObject{{"Image", "Images/a_grey"}, {"isGrey", true}}}
                                               << 0;
        QTest::newRow("neither stays") << plain << 1 << plain << 1;
    }
    void resetImagesToDefault()
    {
        QFETCH(QJsonArray, copyStates);
        QFETCH(int, copyState);
        QFETCH(QJsonArray, afterStates);
        QFETCH(int, afterState);
        // A profile of three pages, the current one of the current model.
        const QString model = "QVox-W6";
        const QString main = "RESET0000-0000-0000-0000-000000000000.sdProfile";
        // The main page's manifest lies in this folder itself, the other pages' under
        // profiles/<page>.
        const QString mainPath = QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + main);
        const QStringList pages{main, "PAGE2", "PAGE3"};
        const auto page = [](const QString& name, const QJsonObject& actions) {
            return QJsonObject{{"Actions", actions}, {"DeviceUUID", "QVox-W6"}, {"Name", name}, {"Version", "1.0"}};
        };
        QJsonObject mainManifest = page("Main", {});
        mainManifest.insert("Pages", QJsonObject{{"Current", main}, {"Pages", QJsonArray::fromStringList(pages)}});
        TestFiles::writeJson(mainPath + "/manifest.json", mainManifest);
        TestFiles::writeJson(mainPath + "/profiles/PAGE2/manifest.json", page("2", {}));
        // Same action and same position as the key that is reset, but on the third page, with an
        // empty page between, so the search has to go through all pages.
        const QJsonObject copy{{"UUID", resetAction}, {"State", copyState}, {"States", copyStates}};
        TestFiles::writeJson(mainPath + "/profiles/PAGE3/manifest.json", page("3", {{"0,0", copy}}));
        Utilities::setCurrentDevice(model);
        Utilities::setDeviceCurrentProfile(model, main, mainPath);

        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(model);
        auto c = std::make_unique<TBActionCanvasLabel>(&device);
        // The index of position 0,0, which the cell turns back into coordinates; the check further
        // down makes sure the stored entry will be found under "0,0".
        c->setActionLocation(Utilities::getKeyIndex(model, 0, 0));
        c->setProfileKey(main);
        c->setProfilePath(mainPath);
        c->setCurrentProfileName(main);
        c->setMainProfilePath(mainPath);
        ActionData a;
        a.UUID = resetAction;
        a.ActionID = "6f1c2a3b-0000-4000-8000-0000000000b1";
        // One image of the user's own and one empty: both become defaults, while the title must
        // survive.
        a.States = QJsonArray{QJsonObject{{"Image", "mine.png"}, {"Title", "kept"}}, QJsonObject{{"Image", ""}}};
        c->setActionData(a);
        QCOMPARE(c->actionData().coordinates, QString("0,0"));
        // Attached after the action data is set, so only signals of the reset itself are counted.
        QSignalSpy updated(c.get(), &TBActionCanvasLabel::tryToUpdateChoosingLabelPixmap);
        c->resetImagesToDefault();
        QCOMPARE(updated.size(), 1);
        const QJsonArray own{QJsonObject{{"Image", "Images/a"}, {"Title", "kept"}}, QJsonObject{{"Image", "Images/b"}}};
        QCOMPARE(c->actionData().States, own);
        // The reset must reach the manifest on disk, not just the cell's memory.
        const QJsonObject storedOwn =
            TestFiles::readJson(mainPath + "/manifest.json").value("Actions").toObject().value("0,0").toObject();
        QCOMPARE(storedOwn.value("States").toArray(), own);

        const QJsonObject after = TestFiles::readJson(mainPath + "/profiles/PAGE3/manifest.json")
                                      .value("Actions").toObject().value("0,0").toObject();
        QCOMPARE(after.value("States").toArray(), afterStates);
        // With -1 as the default a missing State fails; read as 0 it would pass for the greyed
        // rows.
        QCOMPARE(after.value("State").toInt(-1), afterState);
        c.reset();
        // The next row writes the same profile paths again, so the manager is released between
        // rows.
        TBProfileManager::release();
    }

    void applicationEntries()
    {
        const QString folder = qEnvironmentVariable("TB_TEST_TMP") + "/apps";
        TestFiles::writeFile(folder + "/notes.txt", "text");
        TestFiles::writeFile(folder + "/bin/tool.sh", "#!/bin/sh\n");
        QFile::setPermissions(folder + "/bin/tool.sh", QFile::permissions(folder + "/bin/tool.sh") | QFile::ExeOwner);
        // Fails if the link already exists, so the test needs a fresh temporary folder.
        QVERIFY(QFile::link(folder + "/bin/tool.sh", folder + "/launcher"));

        const ApplicationData file = TBActionCanvasLabel::applicationEntryFromPath(folder + "/notes.txt");
        QCOMPARE(file.baseName, QString("notes"));
        QCOMPARE(file.fileName, QString("notes.txt"));
        QCOMPARE(file.path, folder + "/notes.txt");
        QCOMPARE(file.givenPath, folder + "/notes.txt");
        QCOMPARE(file.targetPath, folder + "/notes.txt");
        QCOMPARE(file.folderPath, folder);

        // For a link the entry is mixed: the base name, path and folder are the link's, the file
        // name and target path those of the file it points to.
        const ApplicationData link = TBActionCanvasLabel::applicationEntryFromPath(folder + "/launcher");
        QCOMPARE(link.baseName, QString("launcher"));
        QCOMPARE(link.path, folder + "/launcher");
        // Canonical, because the temporary folder may itself be reached through a link.
        QCOMPARE(link.targetPath, QFileInfo(folder + "/bin/tool.sh").canonicalFilePath());
        QCOMPARE(link.fileName, QString("tool.sh"));
        QCOMPARE(link.folderPath, folder);
    }
};

QTEST_MAIN(TestAnimation)
#include "tst_imagesources.moc"
