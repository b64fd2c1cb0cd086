/*
 * Checks which picture a key ends up with by giving the possible sources different flat colours,
 * so that the middle pixel of the resolved picture tells which source won. The folders are written
 * once, before the first row, and are shared by all rows; a row changes only the values handed to
 * TBKeyFace::resolve. The result is then compared by kind, colour, repaired states and sub-action
 * index. TB_TEST_TMP has to name a writable folder before the program starts, because the plugin
 * and the profile are both laid out under it.
 */
#include "keycell/tbkeyface.h"
#include "testfiles.h"

#include <QtTest>

// The face search order over one small plugin folder and a profile's Images
// folder: every row takes away what an earlier step would find, so the step
// under test is the first that finds a picture.
class TestKeyFace : public QObject
{
    Q_OBJECT

    QString plugin;
    // Ends with a slash, unlike plugin, so file names are appended to it directly.
    QString images;

    static QByteArray png(QColor color) { return TestFiles::pngOf(color, 24); }


    // One pixel is enough here, because the pictures written by this test are filled with a single
    // colour.
    static QColor centre(const QImage& image)
    {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

private slots:
    void initTestCase()
    {
        const QString root = qEnvironmentVariable("TB_TEST_TMP");
        plugin = root + "/com.example.faces.sdPlugin";
        images = root + "/faces.sdProfile/Images/";
        // A one-pixel blue GIF.
        const QByteArray gif =
            QByteArray::fromHex("474946383961010001008000000000ff0000002c00000000010001000002024401003b");
        // key.png exists in both folders, so red proves that the profile's copy was taken and not
        // the plugin's green one.
        TestFiles::writeFile(images + "key.png", png(Qt::red));
        TestFiles::writeFile(plugin + "/key.png", png(Qt::green));
        // anim.png and anim.mbg share a base name: blue on the key means the animation was played,
        // green means the still picture beside it was used.
        TestFiles::writeFile(plugin + "/anim.png", png(Qt::green));
        TestFiles::writeFile(plugin + "/anim.mbg", TestFiles::mbgOf(gif));
        TestFiles::writeFile(plugin + "/plugin.png", png(Qt::green));
        // Only the @2x file exists, so a state asking for Images/sharp finds it only if suffix and
        // extension are added to the name.
        TestFiles::writeFile(plugin + "/Images/sharp@2x.png", png(Qt::yellow));
        TestFiles::writeFile(plugin + "/Images/manifest.png", png(Qt::cyan));
        TestFiles::writeFile(plugin + "/Images/Sleep.png", png(Qt::darkGray));
    }

    void searchOrder_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("image");     // of the state
        QTest::addColumn<QString>("manifest");  // image of the manifest's state, "" for no states
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("pluginSetImage");
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<bool>("repaired");
        const QString own = "com.example.faces.key";
        const QString sleep = "com.velmora.tessaboard.device.devsleep";
        const QString animated = "QVox-W7E";
        const QString still = "TessaBoard[428]";
        // Read from the resource itself, so the default rows keep holding when that picture is
        // redrawn.
        const QColor byDefault = centre(QImage(":/images/defaultActionImage.png"));
        const QString dataUrl = "data:image/png;base64," + png(Qt::darkBlue).toBase64();

        // key.png alone would give red, so white shows that the bytes set by the plugin come
        // first.
        QTest::newRow("image the plugin set") << own << "key.png" << "" << animated << true << QColor(Qt::white) << false;
        QTest::newRow("built-in face") << sleep << "" << "" << animated << false << QColor(Qt::darkGray) << false;
        QTest::newRow("data URL") << own << dataUrl << "" << animated << false << QColor(Qt::darkBlue) << false;
        QTest::newRow("profile image") << own << "key.png" << "" << animated << false << QColor(Qt::red) << false;
        QTest::newRow("plugin animation") << own << "anim.png" << "" << animated << false << QColor(Qt::blue) << false;
        // Differs from the row before only in the model, which turns the blue animation into the
        // green still picture.
        QTest::newRow("no animation on a still model") << own << "anim.png" << "" << still << false << QColor(Qt::green) << false;
        QTest::newRow("plugin image") << own << "plugin.png" << "" << animated << false << QColor(Qt::green) << false;
        QTest::newRow("@2x") << own << "Images/sharp" << "" << animated << false << QColor(Qt::yellow) << false;
        QTest::newRow("manifest state") << own << "missing.png" << "Images/manifest" << animated << false << QColor(Qt::cyan) << true;
        QTest::newRow("no state image: the manifest's") << own << "" << "Images/manifest" << animated << false << QColor(Qt::cyan) << false;
        // Images/gone does not exist either, so the default picture is shown, yet the state is
        // still put back to the manifest's name.
        QTest::newRow("default") << own << "missing.png" << "Images/gone" << animated << false << byDefault << true;
        QTest::newRow("default without manifest states") << own << "missing.png" << "" << animated << false << byDefault << false;
    }
    void searchOrder()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, image);
        QFETCH(QString, manifest);
        QFETCH(QString, model);
        QFETCH(bool, pluginSetImage);
        QFETCH(QColor, shown);
        QFETCH(bool, repaired);

        TBKeyFace::Values values;
        values.record.UUID = uuid;
        values.record.States = QJsonArray{QJsonObject{{"Image", image}, {"Title", "T"}}};
        values.model = model;
        values.controller = "Keypad";
        values.pluginFolder = plugin;
        values.imagesFolder = images;
        if (!manifest.isEmpty())
            values.manifestStates = QJsonArray{QJsonObject{{"Image", manifest}}};
        if (pluginSetImage)
            values.pluginImageBytes = png(Qt::white);

        const TBKeyFace face = TBKeyFace::resolve(values);
        // Bytes set by the plugin come back still encoded, other faces as a finished picture; both
        // become a QImage here so that one colour check serves all rows.
        const QImage picture = face.kind == TBKeyFace::Kind::Data ? QImage::fromData(face.data) : face.picture;
        QCOMPARE(face.kind, pluginSetImage ? TBKeyFace::Kind::Data : TBKeyFace::Kind::Picture);
        // rgb() reduces both sides to 8-bit channels without alpha; QColor's own equality also
        // compares the colour spec and the 16-bit channels.
        QCOMPARE(centre(picture).rgb(), shown.rgb());

        // The state keeps its title; only the image is put back, and only for
        // a name that differs from the manifest's.
        QCOMPARE(!face.repairedStates.isEmpty(), repaired);
        if (repaired) {
            const QJsonObject state = face.repairedStates.at(0).toObject();
            QCOMPARE(state.value("Image").toString(), manifest);
            QCOMPARE(state.value("Title").toString(), QString("T"));
        }
        // The records hold only a UUID and States, and for these the index is -1 in every row.
        QCOMPARE(face.subActionIndex, -1);
    }
};

QTEST_MAIN(TestKeyFace)
#include "tst_keyface.moc"
