// The per-model tables: key image sizes, key maps, predicates, device info, and
// the key image encoding.
#include "utilities.h"

#include "core/tbmodelcatalogue.h"
#include "dataformatconversion.h"
#include "testfiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <optional>

using namespace TestFiles;

namespace {

// The expected bytes are compared exactly, so they have to come from the program's own converter
// with fixed settings.
QByteArray jpeg(const QImage& picture, int quality)
{
    return DataFormatConversion::QImageToQByteArray(picture, "JPG", quality, false, 0);
}

// The quality the encoder chose when it searched from full quality each time:
// full quality when it fits, else the halving over 0, 4, ..., 96; -1 when none fits.
int searchFromFullQuality(const QImage& picture, int limit)
{
    // Full quality is tried on its own because the halving below reaches only 96.
    if (jpeg(picture, 100).size() <= limit)
        return 100;
    int best = -1;
    // Steps 0 to 24 stand for qualities 0 to 96, and the search relies on size growing with
    // quality. If 40 is the highest that fits, it tries 48 (too large), 20, 32 and 40 (fit) and 44
    // (too large), and returns 40.
    int low = 0;
    int high = 24;
    while (low <= high) {
        const int step = (low + high) / 2;
        if (jpeg(picture, 4 * step).size() <= limit) {
            // Remembers the best fit so far. It stays -1 when even quality 0 is too large.
            best = 4 * step;
            low = step + 1;
        } else {
            high = step - 1;
        }
    }
    return best;
}

// Random pixels about mid-grey, each channel within `spread` levels.
QImage noise(int side, quint32 seed, int spread = 256)
{
    QImage picture(side, side, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run, so the encoded sizes do not vary.
    QRandomGenerator random(seed);
    // A spread of 256 covers 0 to 255 and one of 64 covers 96 to 159; anything above 256 would
    // leave the range of a channel. A smaller spread makes a calmer picture, which compresses
    // better.
    const auto channel = [&]() { return 128 - spread / 2 + int(random.bounded(spread)); };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgb(channel(), channel(), channel()));
    return picture;
}

// The same picture with a small change, as a key redrawn with another title.
QImage marked(const QImage& picture)
{
    QImage copy = picture.copy();
    // The temporary painter is gone at the end of the statement, so painting is finished before
    // the copy is returned. The patch changes the bytes but hardly how busy the picture is.
    QPainter(&copy).fillRect(2, 2, 12, 6, Qt::white);
    return copy;
}

// A plain disc on white compresses so well that it fits the tests' limits at full quality. It is
// the counterpart to noise().
QImage flatIcon(int side, const QColor& colour)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(picture.rect().adjusted(8, 8, -8, -8));
    return picture;
}

} // namespace

// The functions under test keep state for the whole process: the revision provider, the large icon
// setting, the count of encodings and the remembered qualities. cleanup() resets the first two.
// The others carry over between tests, so the tests compare differences of the count and use
// picture sizes of their own.
class TestUtilitiesModels : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row, failed ones included, so no row inherits another's settings.
    void cleanup()
    {
        Utilities::setModelRevisionFlagProvider({});
        Utilities::setLargeIcon(false);
    }

    void keyImageSize_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<int>("flag"); // -1 no provider, 0 false, 1 true
        QTest::addColumn<bool>("largeIcon");
        QTest::addColumn<QSize>("size");
        // The cell used wherever the row is not about the cell's size.
        const QSize any(76, 76);
        QTest::newRow("428 normal") << "TessaBoard[428]" << "Keypad" << any << -1 << false << QSize(100, 100);
        QTest::newRow("428 large") << "TessaBoard[428]" << "Keypad" << any << -1 << true << QSize(126, 126);
        QTest::newRow("429 large") << "TessaBoard[429]" << "Keypad" << any << -1 << true << QSize(126, 126);
        // The controller matters as well as the model: a knob of this model gets a wide picture,
        // its keys a square one.
        QTest::newRow("W6 knob") << "QVox-W6" << "Knob" << any << -1 << false << QSize(176, 112);
        QTest::newRow("W6 key") << "QVox-W6" << "Keypad" << any << -1 << false << QSize(112, 112);
        QTest::newRow("428V49 knob") << "428V49" << "Knob" << any << -1 << false << QSize(176, 112);
        QTest::newRow("Y71V25") << "Y71V25" << "Keypad" << any << -1 << false << QSize(64, 64);
        QTest::newRow("EH_T755") << "EH_T755" << "Knob" << any << -1 << false << QSize(100, 100);
        // The large icon setting is on here, yet the size stays at 100, unlike for the 428 and 429
        // above.
        QTest::newRow("428V4") << "TessaBoard[428V4]" << "Keypad" << any << -1 << true << QSize(100, 100);
        QTest::newRow("PK718") << "PK718" << "Information" << any << -1 << false << QSize(100, 100);
        QTest::newRow("FY89") << "FY89" << "Keypad" << any << -1 << false << QSize(60, 60);
        QTest::newRow("428S info") << "TessaBoard[428S]" << "Information" << any << -1 << false << QSize(80, 80);
        QTest::newRow("428S key") << "TessaBoard[428S]" << "Keypad" << any << -1 << false << QSize(85, 85);
        QTest::newRow("G8954A key") << "G8954A" << "Keypad" << any << -1 << false << QSize(85, 85);
        QTest::newRow("tessaboard421 info") << "tessaboard421" << "Information" << any << -1 << false << QSize(80, 80);
        // For this group the cell decides: 44 pixels give 80, while 56 in the next row give 96.
        QTest::newRow("W7 small cell") << "QVox-W7" << "Keypad" << QSize(44, 44) << -1 << false << QSize(80, 80);
        QTest::newRow("W7 key") << "TB73W7V25" << "Keypad" << QSize(56, 56) << -1 << false << QSize(96, 96);
        QTest::newRow("W8") << "QVox-W8" << "Keypad" << any << -1 << false << QSize(60, 60);
        QTest::newRow("J-224") << "J-224" << "Keypad" << any << -1 << false << QSize(60, 60);
        // Blanks are part of the model id and must not be trimmed: QVox-W8 gives 60, one blank 64,
        // and two blanks fall through to the 96 of an unknown model.
        QTest::newRow("W8 trailing blank") << "QVox-W8 " << "Keypad" << any << -1 << false << QSize(64, 64);
        QTest::newRow("W8 two blanks") << "QVox-W8  " << "Keypad" << any << -1 << false << QSize(96, 96);
        QTest::newRow("Sculpt_Max") << "Sculpt_Max" << "Knob" << any << -1 << false << QSize(64, 64);
        QTest::newRow("FY37") << "FY37" << "Keypad" << any << -1 << false << QSize(70, 70);
        QTest::newRow("847D") << "TessaBoard[847D]" << "Keypad" << any << -1 << false << QSize(70, 70);
        QTest::newRow("U753") << "U753" << "Keypad" << any << -1 << false << QSize(80, 80);
        QTest::newRow("E8") << "E8" << "Keypad" << any << -1 << false << QSize(74, 74);
        // With no provider to ask, the model is treated as if the flag were true and gets 64. Only
        // an explicit false gives 70.
        QTest::newRow("5751D no window") << "TessaBoard[5751D]" << "Keypad" << any << -1 << false << QSize(64, 64);
        QTest::newRow("5751D flag true") << "TessaBoard[5751D]" << "Keypad" << any << 1 << false << QSize(64, 64);
        QTest::newRow("5751D flag false") << "TessaBoard[5751D]" << "Keypad" << any << 0 << false << QSize(70, 70);
        // 96 by 96 is the fallback, which an empty id receives too.
        QTest::newRow("unknown") << "UnknownDevice" << "Keypad" << any << -1 << false << QSize(96, 96);
        QTest::newRow("RUVOSAL") << "RUVOSAL" << "Keypad" << any << -1 << false << QSize(96, 96);
        QTest::newRow("empty") << "" << "Keypad" << any << -1 << false << QSize(96, 96);
    }

    void keyImageSize()
    {
        QFETCH(QString, model);
        QFETCH(QString, controller);
        QFETCH(QSize, cell);
        QFETCH(int, flag);
        QFETCH(bool, largeIcon);
        QFETCH(QSize, size);
        Utilities::setLargeIcon(largeIcon);
        // Below zero, no provider is installed, and cleanup() has removed the one of the previous
        // row. The flag is captured by value because the provider stays installed after this
        // function's variables are gone.
        if (flag >= 0)
            Utilities::setModelRevisionFlagProvider([flag](const QString& m) -> std::optional<bool> {
                if (m == "TessaBoard[5751D]")
                    return flag == 1;
                // No value means that the provider has no answer for the model, which is different
                // from false.
                return std::nullopt;
            });
        QCOMPARE(Utilities::getKeyImageSize(model, controller, cell), size);
    }

    // Every model's key map is one-to-one: key -> cell -> the same key, and back.
    void keyMapsAreInverse()
    {
        // Counts the models really checked, so an empty catalogue cannot pass by skipping the
        // loop.
        int withMaps = 0;
        for (const TBModelInfo& m : TBModelCatalogue::models()) {
            if (m.keys.isEmpty())
                continue;
            ++withMaps;
            // Equal cells fall together in a set, so its size matches the number of keys only if
            // no two keys share a cell.
            QSet<QPair<int, int>> cells;
            for (const TBKeyCell& k : m.keys) {
                const QPoint p = Utilities::getKeyPosition(m.modelId, k.key);
                QVERIFY2(p.x() >= 0 && p.y() >= 0, qPrintable(m.modelId));
                QCOMPARE(Utilities::getKeyIndex(m.modelId, p.x(), p.y()), k.key);
                QCOMPARE(Utilities::getKeyIndexByCoordinates(m.modelId, QString("%1,%2").arg(p.x()).arg(p.y())), k.key);
                cells.insert({p.x(), p.y()});
                QVERIFY(p.x() < m.gridColumns && p.y() < m.gridRows);
            }
            QCOMPARE(cells.size(), m.keys.size());
            // The loop above starts from the listed keys and would miss a cell that leads to some
            // other key. Going over the whole grid catches that; -1 marks a gap.
            for (int c = 0; c < m.gridColumns; ++c) {
                for (int r = 0; r < m.gridRows; ++r) {
                    const int key = Utilities::getKeyIndex(m.modelId, c, r);
                    if (key != -1)
                        QCOMPARE(Utilities::getKeyPosition(m.modelId, key), QPoint(c, r));
                }
            }
            // Every cell the canvas creates from the table finds its key in the map.
            QVERIFY2(Utilities::isKnownDevice(m.modelId), qPrintable(m.modelId));
        }
        // A lower bound, so that models can be added without changing the test.
        QVERIFY(withMaps >= 90);
        QCOMPARE(Utilities::getKeyIndex("UnknownDevice", 0, 0), -1);
        QCOMPARE(Utilities::getKeyPosition("UnknownDevice", 1), QPoint(-1, -1));
        // The highest key of this model is 12.
        QCOMPARE(Utilities::getKeyPosition("QVox-W8", 13), QPoint(-1, -1));
        // Text without a comma, or with parts that are not numbers, gives -1 like a cell without a
        // key.
        QCOMPARE(Utilities::getKeyIndexByCoordinates("QVox-W8", "3"), -1);
        QCOMPARE(Utilities::getKeyIndexByCoordinates("QVox-W8", "a,b"), -1);
        QVERIFY(!Utilities::isKnownDevice("UnknownDevice"));
        QVERIFY(!Utilities::isKnownDevice("QVox-W8  "));
    }

    // The knob-deck group's table, cell by cell.
    void knobDeckTable()
    {
        // All these ids, some with a trailing blank, must answer from one and the same table.
        const QStringList group{"QVox-W8", "W8-R", "J224", "RJ10", "Sculpt_Max", "QVox-W8 ", "TB74W8V25", "LP554",
                                "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E", "PK73W8", "PK73W8V25", "KQT-TWO",
                                "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25", "ZUL58EV25",
                                "ZUL58RV25", "RapidTapsProKB", "FY37"};
        // The numbers do not run row by row: the first three columns of the top two rows hold 1 to
        // 6, the cells to their right 7 to 9, and row 5 holds 10 to 12. Rows 2 to 4 are empty.
        QHash<QPair<int, int>, int> expected{{{0, 0}, 1}, {{1, 0}, 2}, {{2, 0}, 3}, {{3, 0}, 7},
                                             {{0, 1}, 4}, {{1, 1}, 5}, {{2, 1}, 6}, {{3, 1}, 8}, {{4, 1}, 9},
                                             {{0, 5}, 10}, {{1, 5}, 11}, {{2, 5}, 12}};
        for (const QString& model : group) {
            // The ranges start before the grid of 5 columns by 6 rows and end beyond it, so cells
            // off the grid must answer -1 as well.
            for (int c = -1; c <= 6; ++c) {
                for (int r = -1; r <= 7; ++r)
                    QCOMPARE(Utilities::getKeyIndex(model, c, r), expected.value({c, r}, -1));
            }
        }
        QCOMPARE(Utilities::getKeyIndex("QVox-W8", 3, 0), 7);
        // The canvas numbers: the picture deck's knobs keep 7-9, index 6 is unused.
        QCOMPARE(Utilities::getActionLocation("RJ10", 5), 6);
        QCOMPARE(Utilities::getActionLocation("RJ10", 7), 7);
        QCOMPARE(Utilities::getActionLocation("RJ10", 9), 9);
        // On this deck the location is the index plus one, 9 giving 10, and an unknown model is
        // treated the same way.
        QCOMPARE(Utilities::getActionLocation("QVox-W8", 9), 10);
        QCOMPARE(Utilities::getActionLocation("UnknownDevice", 4), 5);
        QCOMPARE(Utilities::getActionLocationByKeyValue("QVox-W6", 12), 12);
    }

    void predicates()
    {
        // Vendor and product must both match; the same vendor with product 2 is not a lamp.
        QVERIFY(Utilities::isLampControlDevice(0x6603, 0x0001));
        QVERIFY(!Utilities::isLampControlDevice(0x6603, 0x0002));
        QVERIFY(Utilities::isSupportAnimatedImage("428V8E"));
        QVERIFY(Utilities::isSupportAnimatedImage("QVox-W7E"));
        QVERIFY(!Utilities::isSupportAnimatedImage("TessaBoard[428]"));
        QVERIFY(!Utilities::isSupportAnimatedImage(""));
        QVERIFY(!Utilities::isSupportAnimatedImage("UnknownDevice"));
        // The exact count guards against entries lost or added by accident, so a deliberate change
        // to the list has to change this number too.
        QCOMPARE(Utilities::getDeviceVersionDevices().size(), 88);
        QVERIFY(Utilities::getDeviceVersionDevices().contains("QVox-W8E "));
        QVERIFY(Utilities::getAdjustBrightnessDevices().contains("QVox-W6"));
        QVERIFY(!Utilities::isSupportDisplayLogoAfterUpload("QVox-W6"));
    }

    // Eight threads ask for the same ids at the same time. Each model must answer with one id
    // throughout, and no two models may share one.
    void deviceInfoFromManyThreads()
    {
        const QStringList models = TBModelCatalogue::modelIds();
        // Guards only the test's own table. The ids are fetched before it is locked, so the calls
        // under test really overlap.
        QMutex mutex;
        QHash<QString, QSet<QString>> seen;
        QList<QThread*> threads;
        for (int t = 0; t < 8; ++t) {
            // The threads use the local variables by reference, so those must stay alive until
            // every thread has ended.
            threads << QThread::create([&] {
                for (int round = 0; round < 3; ++round) {
                    for (const QString& m : models) {
                        const QString id = Utilities::getDeviceInfo(m).value("id").toString();
                        QMutexLocker lock(&mutex);
                        seen[m].insert(id);
                    }
                }
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // Once all threads have been waited for, the collected ids can be read without the
            // lock.
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        const QRegularExpression form("^[A-Z0-9]{32}$");
        QSet<QString> all;
        for (const QString& m : models) {
            // A second id for a model would mean that two threads had each been given their own.
            QCOMPARE(seen.value(m).size(), 1);
            const QString id = *seen.value(m).begin();
            QVERIFY(form.match(id).hasMatch());
            all.insert(id);
            QCOMPARE(Utilities::getDeviceInfo(m).value("id").toString(), id);
        }
        QCOMPARE(all.size(), models.size());

        const QJsonObject w8 = Utilities::getDeviceInfo("QVox-W8");
        // Agrees with the key map, whose furthest cells are column 4 and row 5.
        QCOMPARE(w8["size"].toObject()["columns"].toInt(), 5);
        QCOMPARE(w8["size"].toObject()["rows"].toInt(), 6);
        QCOMPARE(w8["type"].toInt(), 7);
        QCOMPARE(Utilities::getDeviceInfo("TessaBoard[428]")["size"].toObject()["columns"].toInt(), 5);
        QCOMPARE(Utilities::getDeviceInfo("TessaBoard[428]")["size"].toObject()["rows"].toInt(), 3);

        const QJsonObject lamp = Utilities::getDeviceInfoByVidPid(0x6603, 0x0001, "SN1");
        // The name is made of both numbers in hexadecimal, padded to four digits.
        QCOMPARE(lamp["name"].toString(), QStringLiteral("6603:0001"));
        QCOMPARE(lamp["hardwareInfo"].toObject()["serialNumber"].toString(), QStringLiteral("SN1"));
        // The serial number is reported but does not enter the id, so two units of one product
        // share it.
        QCOMPARE(Utilities::getDeviceInfoByVidPid(0x6603, 0x0001, "SN2")["id"], lamp["id"]);
        QVERIFY(!all.contains(lamp["id"].toString()));
    }

    void imageToDeviceData()
    {
        // Random pixels compress badly, so the limits below really force a lower quality.
        QImage noise(120, 90, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate());
        // No picture fits in one byte, so this yields the smallest encoding there is, the
        // yardstick for the checks below.
        const QByteArray lowest = Utilities::imageToDeviceData("QVox-W6", noise, 1);
        // The two bytes that open every JPEG stream.
        QVERIFY(lowest.startsWith("\xFF\xD8"));
        for (int limit : {3000, 9000, 20000}) {
            const QByteArray bytes = Utilities::imageToDeviceData("QVox-W6", noise, limit);
            // Going over the limit is allowed only for that smallest encoding.
            QVERIFY2(bytes.size() <= limit || bytes == lowest, qPrintable(QString::number(limit)));
            QVERIFY(bytes.size() <= qMax(limit, lowest.size()));
        }
        QVERIFY(Utilities::imageToDeviceData("QVox-W6", QImage(), 9000).isEmpty());

        // The revised 5751D turns its key images; other models and the older revision do not.
        const auto decodedSize = [](const QByteArray& jpeg) { return QImage::fromData(jpeg, "JPG").size(); };
        QCOMPARE(decodedSize(Utilities::imageToDeviceData("TessaBoard[5751D]", noise, 0)), QSize(120, 90));
        // Answers true for every model, so the last check shows that the flag turns only the model
        // it concerns.
        Utilities::setModelRevisionFlagProvider([](const QString&) -> std::optional<bool> { return true; });
        QCOMPARE(decodedSize(Utilities::imageToDeviceData("TessaBoard[5751D]", noise, 0)), QSize(90, 120));
        QCOMPARE(decodedSize(Utilities::imageToDeviceData("QVox-W6", noise, 0)), QSize(120, 90));
    }

    // A picture is encoded first at the quality remembered for its size and
    // limit: one about as busy as the last is sent at it in one encoding, and
    // any other is searched for and ends where the search from full quality did.
    // The bytes stay within the limit in every row.
    void imageToDeviceDataQualitySearch_data()
    {
        // Each row encodes two pictures one after the other; the remaining columns say what the
        // first should leave behind and what the second may cost.
        QTest::addColumn<QImage>("first");
        QTest::addColumn<QImage>("second"); // encoded next, with the quality remembered
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("firstQuality"); // -1: none fits; -2: one between 0 and 100
        QTest::addColumn<bool>("remembered");  // the second is sent at the first's quality in one encoding
        QTest::addColumn<int>("warmEncodes");  // otherwise the most the second may take
        // Each row has a key size of its own, so no row warms another's estimate.
        QTest::newRow("flat icon") << flatIcon(72, Qt::darkBlue) << flatIcon(72, Qt::darkRed) << 9000 << 100 << true
                                   << 1;
        // Noise of the full spread, too large for the limit at quality 100, so its quality has to
        // be searched for.
        const QImage photo = noise(112, 1);
        QTest::newRow("photo-like") << photo << marked(photo) << 9000 << -2 << true << 1;
        // The remembered quality far off: a flat icon, a calmer picture that fits
        // higher, a busier one that does not fit at it.
        QTest::newRow("flat icon after a photo") << noise(100, 7) << flatIcon(100, Qt::darkGreen) << 9000 << -2
                                                 << false << 2;
        // Halving the 25 steps takes at most five encodings and full quality one more, so 6 is
        // what a search without an estimate may cost. The row after this one allows 7.
        QTest::newRow("calmer after a photo") << noise(80, 8) << noise(80, 9, 64) << 6000 << -2 << false << 6;
        // Far off below, it costs at most one encoding more than no estimate.
        QTest::newRow("busier after a calmer") << noise(88, 10, 96) << noise(88, 11) << 6000 << -2 << false << 7;
        // The limit lies halfway between the sizes at qualities 0 and 4. With 4000 and 5000 bytes
        // it would be 4500: quality 0 fits, 4 does not, and the search ends at 0.
        const QImage lowest = noise(96, 3);
        QTest::newRow("needs the lowest") << lowest << marked(lowest)
                                          << (jpeg(lowest, 0).size() + jpeg(lowest, 4).size()) / 2 << 0 << true << 1;
        // One byte below the smallest encoding, so nothing fits and the search ends at -1. That
        // outcome must be remembered too, or the second picture would be searched for in vain.
        const QImage tooLarge = noise(120, 5);
        QTest::newRow("fits at none") << tooLarge << marked(tooLarge) << jpeg(tooLarge, 0).size() - 1 << -1 << true
                                      << 1;
    }

    void imageToDeviceDataQualitySearch()
    {
        QFETCH(QImage, first);
        QFETCH(QImage, second);
        QFETCH(int, limit);
        QFETCH(int, firstQuality);
        QFETCH(bool, remembered);
        QFETCH(int, warmEncodes);
        const int quality = searchFromFullQuality(first, limit);
        // These rows only need a quality that had to be searched for; the exact number is left
        // open.
        if (firstQuality == -2)
            QVERIFY2(quality > 0 && quality < 100, qPrintable(QString::number(quality)));
        else
            QCOMPARE(quality, firstQuality);
        int encodes = 0;
        // The order matters: the first picture leaves the estimate that the second is encoded
        // with. After the loop, encodes holds the count of the second.
        for (const QImage& picture : {first, second}) {
            // The counter only grows over the whole run, so the cost of one call is a difference.
            const int before = Utilities::keyImageEncodeCount();
            const QByteArray bytes = Utilities::imageToDeviceData("QVox-W6", picture, limit);
            encodes = Utilities::keyImageEncodeCount() - before;
            // A remembered picture is expected at the first one's quality even where a fresh
            // search for it might end a step away.
            const int expected = remembered && picture == second ? quality : searchFromFullQuality(picture, limit);
            // When nothing fits the device is sent the smallest there is, as always.
            QCOMPARE(bytes, jpeg(picture, qMax(expected, 0)));
            QVERIFY(bytes.size() <= limit || expected == -1);
        }
        QVERIFY2(encodes <= (remembered ? 1 : warmEncodes), qPrintable(QString::number(encodes)));
        // More than one encoding shows that the estimate was tried or passed over and a search
        // took place.
        if (!remembered)
            QVERIFY2(encodes > 1, "the second is searched for");
    }

    // Each key keeps where its own search ended: on a page of a photo-like and
    // a flat key of one size, taking turns, each is sent in one encoding once
    // it has been searched for (the photo-like one without trying full
    // quality first), at the quality a search from full quality finds.
    void eachKeyKeepsItsOwnEstimate()
    {
        const int side = 104;  // a size of no other row
        const int limit = 9000;
        const QImage photo = noise(side, 12);
        const QImage flat = flatIcon(side, Qt::darkCyan);
        const int photoQuality = searchFromFullQuality(photo, limit);
        // The two keys must end at different qualities; otherwise an estimate shared by mistake
        // would go unnoticed.
        QVERIFY2(photoQuality > 0 && photoQuality < 100, qPrintable(QString::number(photoQuality)));
        QCOMPARE(searchFromFullQuality(flat, limit), 100);
        // The caller owns one estimate per key and passes it to each call. With a single shared
        // one, the flat key's 100 and the photo's lower quality would replace each other on every
        // turn.
        Utilities::JpegEstimate photoKey, flatKey;
        for (int round = 0; round < 5; ++round) {
            for (const bool isPhoto : {true, false}) {
                // Another picture each time, as a new title makes: none is kept.
                const QImage picture = isPhoto ? marked(photo) : marked(flat);
                const int before = Utilities::keyImageEncodeCount();
                const QByteArray bytes = Utilities::imageToDeviceData("QVox-W6", picture, QImage(), limit,
                                                                      isPhoto ? &photoKey : &flatKey);
                const int encodes = Utilities::keyImageEncodeCount() - before;
                QCOMPARE(bytes, jpeg(picture, isPhoto ? searchFromFullQuality(picture, limit) : 100));
                // Round 0 may search, as both estimates are still blank. From then on each key
                // must get by with a single encoding.
                if (round > 0)
                    QVERIFY2(encodes == 1, qPrintable(QStringLiteral("round %1, %2: %3 encodings")
                                                          .arg(round)
                                                          .arg(isPhoto ? "photo-like" : "flat")
                                                          .arg(encodes)));
            }
        }
        // Another size or limit is searched for afresh.
        const QImage larger = noise(side + 8, 13);
        QCOMPARE(Utilities::imageToDeviceData("QVox-W6", larger, QImage(), limit, &photoKey),
                 jpeg(larger, searchFromFullQuality(larger, limit)));
    }

    void animationFiles()
    {
        const QString dir = Utilities::getImagesPath();
        QImage gif(8, 8, QImage::Format_RGB32);
        gif.fill(Qt::red);
        // A signature and filler, 206 bytes in all, are enough because the content is compared as
        // bytes and not decoded.
        QByteArray gifBytes("GIF89a");
        gifBytes += QByteArray(200, 'x');
        const QByteArray mbg = TestFiles::mbgOf(gifBytes);
        writeFile(dir + "/a.mbg", mbg);
        // Cut short, so the reader has to notice that the content is incomplete.
        writeFile(dir + "/short.mbg", mbg.left(670));
        // Of a similar length but without the wrapping, so length alone must not make a file
        // acceptable.
        writeFile(dir + "/plain.mbg", QByteArray(700, 'G'));
        QCOMPARE(Utilities::readMbgFile(dir + "/a.mbg"), gifBytes);
        // A null array means failure, which isNull tells apart from content that is merely empty.
        QVERIFY(Utilities::readMbgFile(dir + "/short.mbg").isNull());
        QVERIFY(Utilities::readMbgFile(dir + "/plain.mbg").isNull());
        QVERIFY(Utilities::readMbgFile(dir + "/missing.mbg").isNull());

        writeFile(dir + "/a.png", "png");
        writeFile(dir + "/b.png", "png");
        writeFile(dir + "/b.gif", "gif");
        // The animation is looked for beside the picture under the same base name: a.png has an
        // .mbg file, b.png only a .gif. With neither, the given path comes back, even though c.png
        // does not exist.
        QCOMPARE(Utilities::findAnimationFile(dir + "/a.png"), dir + "/a.mbg");
        QCOMPARE(Utilities::findAnimationFile(dir + "/b.png"), dir + "/b.gif");
        QCOMPARE(Utilities::findAnimationFile(dir + "/c.png"), dir + "/c.png");
        // Only the last suffix is removed.
        QCOMPARE(Utilities::readFileCompleteBaseName("/x/y/archive.tar.gz"), QStringLiteral("archive.tar"));
    }

    void labelWordWrap()
    {
        QLabel label;
        // A missing label is refused with false and not dereferenced.
        QVERIFY(!Utilities::setLabelWordWrap(nullptr));
        QVERIFY(Utilities::setLabelWordWrap(&label));
        QVERIFY(label.wordWrap());
        // Wrapped text grows taller as the label gets narrower, and a layout takes that into
        // account only with this flag. The horizontal policy must keep its default.
        QVERIFY(label.sizePolicy().hasHeightForWidth());
        QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    }
};

// Creates a full application, which the QLabel test needs because widgets cannot exist without
// one.
QTEST_MAIN(TestUtilitiesModels)
#include "tst_utilities_models.moc"
