#include "core/tbimagecache.h"
#include "testfiles.h"

#include <QMap>
#include <QPainter>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

// The shared cache of decoded key pictures on real files: what it hands out
// again, what it notices on disk, and what it lets go.
class TestImageCache : public QObject
{
    Q_OBJECT

    QString root;
    TBImageCache* cache = TBImageCache::instance();

    QString write(const QString& name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = root + "/" + name;
        if (!image.save(path, "PNG"))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    static QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

    // Pictures of the budget tests: a unit is Unit bytes of pixels.
    static constexpr int Unit = 80 * 80 * 4;
    static constexpr int Slack = 1024;  // a key, the file's bytes while recent, the bookkeeping

    static QSize sizeOf(const QString& units) { return units == "h" ? QSize(80, 40) : QSize(80, 80 * units.toInt()); }


private slots:
    void initTestCase() { root = qEnvironmentVariable("TB_TEST_TMP"); }

    void init()
    {
        cache->clear();
        cache->setLimit(TBImageCache::DefaultLimit);
    }

    void changedFileIsReadAgain_data()
    {
        QTest::addColumn<QSize>("newSize");
        QTest::addColumn<bool>("removed");
        // Written again at once: the times may not have moved, the bytes have.
        QTest::newRow("same size, new pixels") << QSize(40, 40) << false;
        QTest::newRow("new size") << QSize(64, 32) << false;
        QTest::newRow("removed") << QSize() << true;
    }
    void changedFileIsReadAgain()
    {
        QFETCH(QSize, newSize);
        QFETCH(bool, removed);
        const QString path = write(QStringLiteral("changing-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'),
                                   {40, 40}, Qt::red);
        const QImage first = cache->picture(path);
        QCOMPARE(centre(first), QColor(Qt::red));
        QCOMPARE(cache->picture(path).cacheKey(), first.cacheKey());

        if (removed) {
            QVERIFY(QFile::remove(path));
            QVERIFY(cache->picture(path).isNull());
            return;
        }
        write(QFileInfo(path).fileName(), newSize, Qt::blue);
        const QImage second = cache->picture(path);
        QCOMPARE(second.size(), newSize);
        QCOMPARE(centre(second), QColor(Qt::blue));
        QVERIFY(second.cacheKey() != first.cacheKey());
        // The scaled copies of the old picture went with it.
        QCOMPARE(centre(cache->fitted(second, {20, 20})), QColor(Qt::blue));
        QCOMPARE(cache->picture(path).cacheKey(), second.cacheKey());

        // Rewrites in quick succession mostly fall within one tick of the file
        // times: each is still seen.
        for (int i = 0; i < 10; ++i) {
            const QColor colour = i % 2 ? Qt::blue : Qt::green;
            write(QFileInfo(path).fileName(), newSize, colour);
            QCOMPARE(centre(cache->picture(path)), colour);
        }
    }

    void oldFileIsTrustedByItsTimes()
    {
        const QString path = write("old.png", {30, 30}, Qt::green);
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(past, QFileDevice::FileModificationTime));
        }
        const QImage first = cache->picture(path);
        QCOMPARE(cache->picture(path).cacheKey(), first.cacheKey());
        // A new modification time alone is a change.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(past.addSecs(1), QFileDevice::FileModificationTime));
        }
        QVERIFY(cache->picture(path).cacheKey() != first.cacheKey());
    }

    void nameWithoutSuffixFindsTheFileAsQImageDoes()
    {
        write("face.png", {20, 20}, Qt::red);
        QCOMPARE(centre(cache->picture(root + "/face")), QColor(Qt::red));
        QVERIFY(cache->picture(root + "/nothing").isNull());
        // Two candidates: the same one as QImage::load takes.
        write("two.png", {20, 20}, Qt::green);
        QImage blue(20, 20, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(root + "/two.bmp", "BMP"));
        QCOMPARE(centre(cache->picture(root + "/two")), centre(QImage(root + "/two")));
        QVERIFY(cache->picture(root + "/no/such/folder/face").isNull());

        // In a folder of old times the answer is kept: a file added there is still found.
        const QString faces = root + "/faces";
        QVERIFY(QDir().mkpath(faces));
        QImage red(20, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(faces + "/face.png", "PNG"));
        const auto ageFolder = [&faces]() {
            const timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            return ::utimensat(AT_FDCWD, QFile::encodeName(faces).constData(), past, 0) == 0;
        };
        QVERIFY(ageFolder());
        QCOMPARE(centre(cache->picture(faces + "/face")), QColor(Qt::red));
        QVERIFY(cache->picture(faces + "/ghost").isNull());
        QCOMPARE(centre(cache->picture(faces + "/face")), QColor(Qt::red));
        QVERIFY(blue.save(faces + "/face.bmp", "BMP"));  // bmp comes before png
        QVERIFY(red.save(faces + "/ghost.png", "PNG"));
        QCOMPARE(centre(cache->picture(faces + "/face")), centre(QImage(faces + "/face")));
        QCOMPARE(centre(cache->picture(faces + "/face")), QColor(Qt::blue));
        QCOMPARE(centre(cache->picture(faces + "/ghost")), QColor(Qt::red));
    }

    void scaledCopiesAreKeptBesideTheirPicture()
    {
        const QString path = write("wide.png", {80, 40}, Qt::red);
        const QImage picture = cache->picture(path);
        const QImage fitted = cache->fitted(picture, {72, 72});
        QCOMPARE(fitted.size(), QSize(72, 72));
        QCOMPARE(fitted.pixelColor(36, 36), QColor(Qt::red));
        QCOMPARE(fitted.pixelColor(36, 2).alpha(), 0);  // the aspect is kept: bars above and below
        QCOMPARE(cache->fitted(picture, {72, 72}).cacheKey(), fitted.cacheKey());
        QVERIFY(cache->fitted(picture, {96, 96}).cacheKey() != fitted.cacheKey());
        const QImage stretched = cache->stretched(picture, {72, 72});
        QCOMPARE(stretched.pixelColor(36, 2), QColor(Qt::red));
        QCOMPARE(cache->stretched(picture, {72, 72}).cacheKey(), stretched.cacheKey());

        // A picture the cache does not hold is scaled each time and nothing is kept.
        const int entries = cache->count();
        const qint64 used = cache->usedBytes();
        QImage own(80, 40, QImage::Format_ARGB32);
        own.fill(Qt::blue);
        QVERIFY(cache->fitted(own, {72, 72}).cacheKey() != cache->fitted(own, {72, 72}).cacheKey());
        QCOMPARE(cache->count(), entries);
        QCOMPARE(cache->usedBytes(), used);
    }

    void titlesAndEncodingsAreKeptBesideTheirPicture()
    {
        const QString path = write("titled.png", {40, 40}, Qt::red);
        QImage layer(40, 40, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter(&layer).fillRect(0, 0, 10, 10, Qt::white);
        cache->keepDrawn("layer", layer);
        const QImage kept = cache->drawn("layer");

        const QImage fitted = cache->fitted(cache->picture(path), {40, 40});
        const QImage titled = cache->overlaid(fitted, kept);
        QCOMPARE(titled.pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(titled.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(cache->overlaid(fitted, kept).cacheKey(), titled.cacheKey());
        // A layer the cache does not hold may never come again: not kept.
        QVERIFY(cache->overlaid(fitted, layer.copy()).cacheKey() != cache->overlaid(fitted, layer.copy()).cacheKey());

        int encodings = 0;
        auto encode = [&]() {
            ++encodings;
            return QByteArray("bytes");
        };
        QCOMPARE(cache->encoded(titled, "q1", encode), QByteArray("bytes"));
        cache->encoded(titled, "q1", encode);
        QCOMPARE(encodings, 1);
        cache->encoded(titled, "q2", encode);
        QCOMPARE(encodings, 2);
        QImage painted = titled;
        QPainter(&painted).fillRect(0, 0, 1, 1, Qt::black);
        cache->encoded(painted, "q1", encode);
        cache->encoded(painted, "q1", encode);
        QCOMPARE(encodings, 4);

        // A new file: everything made from the old picture goes with it.
        write("titled.png", {40, 40}, Qt::blue);
        const QImage again = cache->overlaid(cache->fitted(cache->picture(path), {40, 40}), kept);
        QCOMPARE(again.pixelColor(30, 30), QColor(Qt::blue));
        cache->encoded(again, "q1", encode);
        QCOMPARE(encodings, 5);
    }

    void paintingOnAServedPictureLeavesTheKeptOneAlone()
    {
        const QString path = write("painted.png", {40, 40}, Qt::red);
        QImage mine = cache->fitted(cache->picture(path), {40, 40});
        QPainter(&mine).fillRect(mine.rect(), Qt::white);
        QCOMPARE(centre(cache->fitted(cache->picture(path), {40, 40})), QColor(Qt::red));
        QImage decoded = cache->picture(path);
        QPainter(&decoded).fillRect(decoded.rect(), Qt::white);
        QCOMPARE(centre(cache->picture(path)), QColor(Qt::red));
    }

    void dataAndDrawnImagesAreKept()
    {
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::yellow);
            image.save(&buffer, "PNG");
        }
        const QImage decoded = cache->pictureFromData(png);
        QCOMPARE(centre(decoded), QColor(Qt::yellow));
        QCOMPARE(cache->pictureFromData(png).cacheKey(), decoded.cacheKey());
        QVERIFY(cache->pictureFromData("not an image").isNull());

        QVERIFY(cache->drawn("title|a").isNull());
        QImage layer(8, 8, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        cache->keepDrawn("title|a", layer);
        QCOMPARE(cache->drawn("title|a").cacheKey(), layer.cacheKey());
        QVERIFY(cache->drawn("title|b").isNull());
    }

    void theLimitBoundsWhatIsKept()
    {
        // Room for about four 50 x 50 pictures: the least recently used goes first.
        const qint64 one = 50 * 50 * 4 + 1024;
        cache->setLimit(4 * one + one / 2);
        QStringList paths;
        QList<qint64> keys;
        for (const char* name : {"a", "b", "c", "d"}) {
            paths.append(write(QString::fromLatin1(name) + QStringLiteral(".png"), {50, 50}, Qt::red));
            keys.append(cache->picture(paths.last()).cacheKey());
        }
        QCOMPARE(cache->count(), 4);
        QCOMPARE(cache->picture(paths.at(0)).cacheKey(), keys.at(0));  // a is now the most recent
        cache->picture(write("e.png", {50, 50}, Qt::green));
        QCOMPARE(cache->count(), 4);
        QVERIFY(cache->usedBytes() <= cache->limit());
        QCOMPARE(cache->picture(paths.at(0)).cacheKey(), keys.at(0));
        QCOMPARE(cache->picture(paths.at(2)).cacheKey(), keys.at(2));
        QVERIFY(cache->picture(paths.at(1)).cacheKey() != keys.at(1));  // b was the one let go

        // A picture too large for its share is handed out and not kept.
        const QString big = write("big.png", {100, 100}, Qt::red);
        QVERIFY(!cache->picture(big).isNull());
        QVERIFY(cache->picture(big).cacheKey() != cache->picture(big).cacheKey());
        QVERIFY(cache->usedBytes() <= cache->limit());

        cache->setLimit(0);
        QCOMPARE(cache->count(), 0);
        QCOMPARE(cache->usedBytes(), 0);
    }

    // Pictures of differing sizes stored, some used again: what the cache
    // keeps within its limit, the least recently used going first, and what it
    // counts against the limit, which is what it holds. A picture larger than
    // its share of the limit, or than the whole limit, is handed out and not
    // kept, and pushes nothing out. Each store is "<name><units>" (units of
    // Unit bytes of pixels, "h" half a unit), a use again "+<name>".
    void evictionOrderAndByteBudget_data()
    {
        QTest::addColumn<double>("limitUnits");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("kept");
        // The limits leave each row one outcome for any bookkeeping within the slack.
        QTest::newRow("all within the limit") << 10.0 << "a1 b1 ch d1" << "a b c d";
        QTest::newRow("least recent goes") << 4.5 << "a1 b1 c1 d1 e1" << "b c d e";
        QTest::newRow("use keeps it") << 4.5 << "a1 b1 c1 d1 +a e1" << "a c d e";
        QTest::newRow("halves go as they came") << 4.6 << "ah bh c1 d1 +a e1 f1" << "a c d e f";
        QTest::newRow("a larger one pushes out two") << 8.3 << "a1 b1 c1 d1 e1 f1 g1 h1 +a i2" << "a d e f g h i";
        QTest::newRow("larger than its share") << 4.5 << "a1 b1 c1 d1 e2" << "a b c d";
        QTest::newRow("larger than the limit") << 4.5 << "a1 b1 c1 d1 e6" << "a b c d";
        QTest::newRow("nothing at all") << 0.0 << "a1 bh" << "";
    }

    void evictionOrderAndByteBudget()
    {
        QFETCH(double, limitUnits);
        QFETCH(QString, steps);
        QFETCH(QString, kept);
        cache->setLimit(qint64(limitUnits * (Unit + Slack)));
        QMap<QString, QString> paths;
        QMap<QString, qint64> keys;
        QMap<QString, qint64> pixels;
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        for (const QString& step : steps.split(' ')) {
            if (step.startsWith('+')) {
                const QString name = step.mid(1);
                QCOMPARE(cache->picture(paths[name]).cacheKey(), keys[name]);
                continue;
            }
            const QString name = step.left(1);
            paths[name] = write(QStringLiteral("budget-%1-%2.png").arg(tag, name), sizeOf(step.mid(1)), Qt::red);
            const QImage picture = cache->picture(paths[name]);
            QVERIFY(!picture.isNull());
            keys[name] = picture.cacheKey();
            pixels[name] = picture.sizeInBytes();
            QVERIFY(cache->usedBytes() <= cache->limit());
        }
        const QStringList keptNames = kept.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(cache->count(), keptNames.size());
        qint64 held = 0;
        for (const QString& name : keptNames)
            held += pixels[name];
        // Counted: the pixels held, and for each picture no more than a slack of the rest.
        QVERIFY2(cache->usedBytes() >= held && cache->usedBytes() <= held + keptNames.size() * Slack,
                 qPrintable(QStringLiteral("%1 bytes counted for %2 of pixels").arg(cache->usedBytes()).arg(held)));
        for (const QString& name : keptNames)
            QVERIFY2(cache->picture(paths[name]).cacheKey() == keys[name], qPrintable(name + " was let go"));
        for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
            if (!keptNames.contains(it.key()))
                QVERIFY2(cache->picture(it.value()).cacheKey() != keys[it.key()], qPrintable(it.key() + " was kept"));
        }
    }

    // Titles live in a pool of their own within the limit: a key retitled
    // again and again lets go of titles, never of the pictures, and the titles
    // never hold more than their share.
    void titlesLeaveThePicturesAlone()
    {
        cache->setLimit(256 * (Unit + Slack));
        QStringList paths;
        QList<qint64> keys;
        for (int i = 0; i < 40; ++i) {
            paths.append(write(QStringLiteral("page-%1.png").arg(i), {40, 40}, Qt::blue));
            keys.append(cache->picture(paths.last()).cacheKey());
        }
        const QImage fitted = cache->fitted(cache->picture(paths.first()), {40, 40});
        QImage layer(40, 12, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::white);
        int encodings = 0;
        for (int title = 0; title < 400; ++title) {
            cache->keepDrawn(QStringLiteral("clock|%1").arg(title), layer.copy());
            const QImage kept = cache->drawn(QStringLiteral("clock|%1").arg(title));
            QVERIFY(!kept.isNull());
            const QImage titled = cache->overlaid(fitted, kept);
            QCOMPARE(cache->overlaid(fitted, kept).cacheKey(), titled.cacheKey());
            cache->rounded(titled, 4);
            cache->encoded(titled, "q", [&]() {
                ++encodings;
                return QByteArray(2000, 'j');
            });
            QVERIFY(cache->titleBytes() <= cache->limit() / TBImageCache::TitleShare);
            QVERIFY(cache->usedBytes() <= cache->limit());
        }
        QCOMPARE(encodings, 400);
        QVERIFY(cache->titleBytes() > 0);
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY2(cache->picture(paths.at(i)).cacheKey() == keys.at(i), qPrintable(paths.at(i)));
        // The latest title is kept, the first went long ago.
        QVERIFY(!cache->drawn("clock|399").isNull());
        QVERIFY(cache->drawn("clock|0").isNull());
    }

    void threadsShareOneCache()
    {
        cache->setLimit(4 * 64 * 64 * 4);  // fewer than the files: lookups and evictions interleave
        QStringList paths;
        QList<QColor> colours;
        for (int i = 0; i < 8; ++i) {
            colours.append(QColor::fromHsv(i * 40, 255, 255).toRgb());
            paths.append(write(QStringLiteral("t%1.png").arg(i), {64, 64}, colours.last()));
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    const int n = (i * 3 + t) % paths.size();
                    const QImage key = cache->fitted(cache->picture(paths.at(n)), {32, 32});
                    if (centre(key) != colours.at(n))
                        ++wrong;
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(cache->usedBytes() <= cache->limit());
    }

    // Pictures are decoded within bounds: the header's size is read first, and
    // a picture over its limit or of unknown size is refused with one warning
    // before anything is allocated for it.
    void picturesAreDecodedWithinBounds_data()
    {
        QTest::addColumn<QString>("source");  // file, data or picked (the icon box's limit)
        QTest::addColumn<QSize>("size");      // invalid: bytes that are no picture
        QTest::addColumn<bool>("taken");
        QTest::newRow("30000 x 30000 PNG file") << "file" << QSize(30000, 30000) << false;
        QTest::newRow("30000 x 30000 PNG data") << "data" << QSize(30000, 30000) << false;
        QTest::newRow("30000 x 30000 PNG picked") << "picked" << QSize(30000, 30000) << false;
        QTest::newRow("no size in the header") << "data" << QSize() << false;
        QTest::newRow("4097 x 4096 from a plugin") << "data" << QSize(4097, 4096) << false;
        QTest::newRow("4096 x 4096 from a plugin") << "file" << QSize(4096, 4096) << true;
        QTest::newRow("4000 x 3000 photo picked") << "picked" << QSize(4000, 3000) << true;
        QTest::newRow("7000 x 7000 picked") << "picked" << QSize(7000, 7000) << true;
    }

    void picturesAreDecodedWithinBounds()
    {
        QFETCH(QString, source);
        QFETCH(QSize, size);
        QFETCH(bool, taken);
        const QByteArray bytes =
            size.isValid() ? TestFiles::blackPng(size.width(), size.height()) : QByteArray(4096, 'x');
        const QString path = root + "/bounded.png";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(": refused a picture"));

        QVERIFY(TestFiles::resetPeakResident());
        const qint64 before = TestFiles::peakResident();
        QVERIFY(before > 0);
        bool read = false;
        if (source == "file") {
            const QImage image = cache->picture(path);
            read = !image.isNull();
            if (read)
                QCOMPARE(image.size(), size);
        } else if (source == "data") {
            read = !cache->pictureFromData(bytes).isNull();
        } else {
            read = TBImageCache::fitsPixelLimit(path, TBImageCache::PickedPixelLimit, path);
        }
        QCOMPARE(read, taken);
        const qint64 grown = TestFiles::peakResident() - before;
        QVERIFY2(grown < 50 * 1024 * 1024, qPrintable(QString::number(grown)));
    }
};

QTEST_GUILESS_MAIN(TestImageCache)
#include "tst_imagecache.moc"
