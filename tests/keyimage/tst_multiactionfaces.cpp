// The pictures of sub-actions and the faces of action wheels and triggers,
// drawn from a test plugin whose actions have solid-colour state images.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbunavailableimage.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"

#include <QtTest>

#include <memory>

namespace {

// A built-in folder name: the program keeps only those of its own folder.
const QString plugin = QStringLiteral("com.velmora.tessaboard.system.KnobOperatingGroup.sdPlugin");
// Each name serves as a Qt colour name, an image file name and the end of an action UUID. The
// second is lime because Qt's lime is the pure 0,255,0 that the pixel checks expect, while its
// green is darker.
const QStringList colours{"red", "lime", "blue", "yellow"};

QString colourAction(const QString& colour)
{
    return "com.test.faces." + colour;
}

// Only a null image name takes the colour's own picture. An empty but non-null name is stored as
// given, so a caller can build a state without an image.
QJsonObject sub(const QString& colour, const QString& image = QString())
{
    const QString name = image.isNull() ? "Images/" + colour + ".png" : image;
    return {{"UUID", colourAction(colour)}, {"State", 0}, {"States", QJsonArray{QJsonObject{{"Image", name}}}}};
}

QJsonArray subs(const QStringList& names)
{
    QJsonArray out;
    for (const QString& n : names)
        out.append(sub(n));
    return out;
}

// QImage counts two images of different formats as unequal, so both sides of an image comparison
// go through here. The format is also not premultiplied, so a half-transparent pixel keeps its
// full colour values beside its alpha.
QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Opacities are checked as 8-bit alpha, where blending and rounding can shift a value slightly:
// 0.8 of 255 is 204 and 0.6 is 153, each accepted within 2.
bool near(int a, int b)
{
    return qAbs(a - b) <= 2;
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, and calls a slot ending in _data once
// to fill the rows for the slot of the same name. The plugin folder, the plugin manager and the
// device are shared by the tests; the cells are built anew inside each test.
class TestMultiActionFaces : public QObject
{
    Q_OBJECT

    std::unique_ptr<TBDevice> device;

    // Builds a cell holding one multi-action with the given entries. It needs the device, which
    // stays null until the end of initTestCase. The 80 by 80 size matters to the tests that
    // compare a picture's size with the cell's.
    std::unique_ptr<TBActionCanvasLabel> cell(const QString& uuid, const QJsonArray& actions,
                                              const QJsonObject& settings = {})
    {
        auto c = std::make_unique<TBActionCanvasLabel>(device.get());
        c->resize(80, 80);
        c->setActionLocation(1);
        ActionData a;
        a.UUID = uuid;
        a.ActionID = "6f1c2a3b-0000-4000-8000-00000000000f";
        a.States = QJsonArray{QJsonObject{{"Image", ""}}};
        a.Actions = actions;
        a.Settings = settings;
        c->setActionData(a);
        return c;
    }

    // The expected picture for an action that cannot be shown. It is compared pixel for pixel, so
    // the stretch to the size and the smooth scaling must give the same result as the label's own
    // drawing.
    static QImage unavailable(QSize size)
    {
        const QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray(tbUnavailableImageBase64)), "PNG");
        return argb(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

private slots:
    void initTestCase()
    {
        const QString programDir = qEnvironmentVariable("TB_TEST_TMP") + "/program";
        // The variable, the manifest, the pictures and the store cache are all in place before the
        // plugin manager is created further down.
        qputenv("TB_PROGRAM_DIR", programDir.toUtf8());
        const QString folder = programDir + "/plugins/" + plugin;
        QJsonArray actions;
        for (const QString& colour : colours)
            actions.append(QJsonObject{{"UUID", colourAction(colour)},
                                       {"States", QJsonArray{QJsonObject{{"Image", "Images/" + colour + ".png"}}}}});
        const QString multi = "com.velmora.tessaboard.multiactions.";
        // These container actions are listed without state images; the colours that the tests look
        // for come from their sub-actions.
        for (const QString& id : {multi + "ActionWheel", multi + "ActionTrigger", multi + "LunBo", multi + "toggle",
                                  multi + "routine",
                                  QString("com.velmora.tessaboard.system.KnobOperatingGroup")})
            actions.append(QJsonObject{{"UUID", id}});
        TestFiles::writeJson(folder + "/manifest.json",
                             QJsonObject{{"Name", "faces"}, {"PrivateAPI", true}, {"Actions", actions}});
        // QImage::save does not create missing folders, so the Images folder has to exist before
        // the loop.
        QDir().mkpath(folder + "/Images");
        for (const QString& colour : colours) {
            QImage image(64, 64, QImage::Format_ARGB32);
            // A solid fill keeps its colour when scaled, so a test may sample a pixel well inside
            // a picture whatever size it is drawn at.
            image.fill(QColor(colour));
            QVERIFY(image.save(folder + "/Images/" + colour + ".png"));
        }
        // The store lists the plugin for the model, so its actions are available there.
        TestFiles::writeJson(Utilities::getStoreCachePath() + "/StoreCache.json",
                             QJsonObject{{"plugins", QJsonArray{QJsonObject{{"fileName", plugin},
                                                                            {"device", QJsonArray{"QVox-W6"}}}}}});
        QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
        // These two checks test the setup itself. If the manifest or the store entry were not
        // picked up, initTestCase would fail and Qt Test would run none of the picture tests.
        QVERIFY(TBPluginManager::instance()->privatePluginManifests().contains(plugin));
        QVERIFY(!TBPluginManager::isActionUnavailable("QVox-W6", colourAction("red")));
        device = std::make_unique<TBDevice>(nullptr);
        // The model must be the one named in the store cache above, since availability is asked
        // per model.
        device->setCurrentDeviceUUID("QVox-W6");
    }

    void cleanupTestCase()
    {
        // The device is a member and outlives this call; it goes with the test object after the
        // run.
        TBPluginManager::release();
    }

    void triggerFace()
    {
        auto c = cell("com.velmora.tessaboard.multiactions.ActionTrigger", subs({"red", "lime", "blue"}));
        // A known value, set so that the check after drawing can tell whether the index was put
        // back.
        c->subActionIndex = -1;
        const QImage face = argb(c->actionTriggerFace());
        QCOMPARE(face.size(), QSize(176, 112));
        // QColor comparison includes alpha, so this also demands that the first entry in the
        // middle is fully opaque. The second and third entries stand left and right of it at 0.8
        // opacity, sampled 25 pixels from either edge of the 176.
        QCOMPARE(face.pixelColor(88, 55), QColor(255, 0, 0));
        const QColor left = face.pixelColor(25, 55);
        const QColor right = face.pixelColor(151, 55);
        QVERIFY2(left.green() > 250 && left.red() < 5 && near(left.alpha(), 204), qPrintable(left.name(QColor::HexArgb)));
        QVERIFY2(right.blue() > 250 && right.red() < 5 && near(right.alpha(), 204),
                 qPrintable(right.name(QColor::HexArgb)));
        QCOMPARE(face.pixelColor(88, 5).alpha(), 0);
        // The controller and the sub-action index are back.
        QCOMPARE(c->subActionIndex, -1);
        QCOMPARE(c->controller(), QString("Keypad"));
        // On the deck the composition is this face; a trigger without entries has none.
        QCOMPARE(c->composeKeyImage(true).size(), QSize(176, 112));
        QVERIFY(cell("com.velmora.tessaboard.multiactions.ActionTrigger", {})->actionTriggerFace().isNull());
    }

    void wheelFace_data()
    {
        // Dot positions follow the formula in wheelFace. Two entries give 1 * 176 / 3 = 58. Twelve
        // entries share nine dots: index 3 is the fourth, 4 * 176 / 10 = 70, index 10 the eighth
        // at 140, and index 11 the ninth at 158. The ninth is small in the rows for 3 and 10.
        // Index 5 of three entries is out of range, so no dot is red and the middle stays empty.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("redX");       // -1: no dot is red
        QTest::addColumn<int>("smallDotX");  // -1: none
        QTest::addColumn<bool>("middleEmpty");
        QTest::newRow("two at 0") << 2 << 0 << 58 << -1 << false;
        QTest::newRow("twelve at 10") << 12 << 10 << 140 << 158 << false;
        QTest::newRow("twelve at 11") << 12 << 11 << 158 << -1 << false;
        QTest::newRow("twelve at 3") << 12 << 3 << 70 << 158 << false;
        QTest::newRow("three at 5") << 3 << 5 << -1 << -1 << true;
    }
    void wheelFace()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(int, redX);
        QFETCH(int, smallDotX);
        QFETCH(bool, middleEmpty);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << colours.at(i % 3);
        auto c = cell("com.velmora.tessaboard.multiactions.ActionWheel", subs(names), {{"Index", index}});
        const QImage face = argb(c->actionWheelFace());
        QCOMPARE(face.size(), QSize(176, 112));
        // Counts strongly red pixels along the line through the dot centres. White dots fail on
        // green, and a side picture at opacity 0.6 would fail on alpha, so a count of zero means
        // that no dot is marked.
        int reds = 0;
        for (int x = 0; x < 176; ++x) {
            const QColor p = face.pixelColor(x, 97);
            reds += p.red() > 200 && p.green() < 60 && p.alpha() > 200 ? 1 : 0;
        }
        if (redX < 0) {
            QCOMPARE(reds, 0);
        } else {
            QCOMPARE(face.pixelColor(redX, 97), QColor(255, 0, 0));
        }
        const int m = qMin(count, 9);
        for (int i = 0; i < m; ++i) {
            // Multiplying before the integer division keeps the rounding loss below one pixel: for
            // two entries the dots are at 58 and 117.
            const int x = ((i + 1) * 176) / (m + 1);
            if (x != redX)
                QCOMPARE(face.pixelColor(x, 97), QColor(Qt::white));
            // Five pixels above the centre lies inside a dot of radius 5 only.
            QCOMPARE(face.pixelColor(x, 92).alpha() > 0, x != smallDotX);
        }
        // Checked for every row: the middle is transparent exactly when the index points at no
        // entry.
        QCOMPARE(face.pixelColor(88, 50).alpha() == 0, middleEmpty);
        if (middleEmpty) {
            // Sub-action 1 (lime) on the left, 0 (red) on the right, at opacity 0.6.
            QVERIFY(face.pixelColor(30, 50).green() > 250 && near(face.pixelColor(30, 50).alpha(), 153));
            QVERIFY(face.pixelColor(146, 50).red() > 250 && near(face.pixelColor(146, 50).alpha(), 153));
        }
    }

    void pictureVariants()
    {
        // Entry 0 is installed and entry 1 is not, so -1 and 2 are the nearest indexes outside the
        // list on either side. For those subActionImage gives a null image, while
        // routineStepImage(-1) gives the unavailable picture at cell size.
        auto c = cell("com.velmora.tessaboard.system.KnobOperatingGroup",
                      QJsonArray{sub("red"), QJsonObject{{"UUID", "com.test.notinstalled.act"}}});
        QVERIFY(c->subActionImage(-1).isNull());
        QVERIFY(c->subActionImage(2).isNull());
        QCOMPARE(argb(c->routineStepImage(-1)), unavailable(c->size()));

        const QImage red = c->subActionImage(0);
        QVERIFY(!red.isNull());
        QCOMPARE(argb(red).pixelColor(10, 10), QColor(255, 0, 0));
        QCOMPARE(c->carouselFrameImage(0).size(), c->size());

        // A plugin that is not installed: the question mark in every variant.
        const QSize keySize = c->subActionImage(1).size();
        QCOMPARE(argb(c->subActionImage(1)), unavailable(keySize));
        QCOMPARE(argb(c->routineStepImage(1)), unavailable(c->size()));
        QCOMPARE(argb(c->carouselFrameImage(1)), unavailable(c->size()));
        const QPixmap pixmap = c->subActionPixmap(1);
        QCOMPARE(pixmap.size(), c->size());
        // Rounded corners: the corner pixel is transparent.
        QCOMPARE(pixmap.toImage().pixelColor(0, 0).alpha(), 0);
    }

    // On the deck a knob group shows its selected sub-action, a toggle the
    // step it runs next, a routine in step mode its step.
    void deckComposition_data()
    {
        // The toggle's Index 3 is one past the last of three entries and is expected to show entry
        // 2, blue. The routine shows entry 1 from Step although its Index is 4, and leaves the
        // sub-action index at -1.
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QColor>("centre");
        QTest::addColumn<int>("addressed");
        const QString multi = "com.velmora.tessaboard.multiactions.";
        QTest::newRow("knob group") << "com.velmora.tessaboard.system.KnobOperatingGroup" << QJsonObject{{"Index", 1}}
                                    << QColor(0, 255, 0) << 1;
        QTest::newRow("toggle") << multi + "toggle" << QJsonObject{{"Index", 3}} << QColor(0, 0, 255) << 2;
        QTest::newRow("routine step") << multi + "routine" << QJsonObject{{"Step", 1}, {"Index", 4}}
                                      << QColor(0, 255, 0) << -1;
    }
    void deckComposition()
    {
        QFETCH(QString, uuid);
        QFETCH(QJsonObject, settings);
        QFETCH(QColor, centre);
        QFETCH(int, addressed);
        auto c = cell(uuid, subs({"red", "lime", "blue"}), settings);
        const QImage composed = argb(c->composeKeyImage(true));
        QCOMPARE(composed.pixelColor(composed.width() / 2, composed.height() / 2), centre);
        // Composing has a lasting effect here: for the knob group and the toggle the cell goes on
        // addressing the entry it has just drawn, unlike actionTriggerFace, which restores the
        // index.
        QCOMPARE(c->subActionIndex, addressed);
    }

    // A state image that is not found gives the manifest's picture, and every
    // variant but the carousel frame stores that name.
    void manifestDefaultStandsIn_data()
    {
        // The number picks the drawing call in the switch of manifestDefaultStandsIn, so the two
        // must be changed together; anything but 0 to 2 ends at the carousel frame.
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("stores");
        QTest::addColumn<QString>("image");
        QTest::newRow("key, no state image") << 0 << true << "";
        QTest::newRow("key") << 0 << true << "Images/gone.png";
        QTest::newRow("routine step") << 1 << true << "Images/gone.png";
        QTest::newRow("inspector") << 2 << true << "Images/gone.png";
        QTest::newRow("carousel frame") << 3 << false << "Images/gone.png";
    }
    void manifestDefaultStandsIn()
    {
        QFETCH(int, variant);
        QFETCH(bool, stores);
        QFETCH(QString, image);
        auto c = cell("com.velmora.tessaboard.multiactions.LunBo", QJsonArray{sub("blue", image)});
        QImage picture;
        switch (variant) {
        case 0: picture = c->subActionImage(0); break;
        case 1: picture = c->routineStepImage(0); break;
        case 2: picture = c->subActionPixmap(0).toImage(); break;
        default: picture = c->carouselFrameImage(0); break;
        }
        QVERIFY(!picture.isNull());
        const QColor centre = argb(picture).pixelColor(picture.width() / 2, picture.height() / 2);
        QCOMPARE(centre, QColor(0, 0, 255));
        const QString after = c->actionData().Actions.at(0).toObject().value("States").toArray().at(0).toObject()
                                  .value("Image").toString();
        QCOMPARE(after, stores ? QString("Images/blue.png") : image);
        QCOMPARE(c->subActionIndex, -1);
    }
};

// The macro creates the application object before the test object, which QPixmap needs.
QTEST_MAIN(TestMultiActionFaces)
#include "tst_multiactionfaces.moc"
