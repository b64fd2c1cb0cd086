// The boot-loader upload in process, against a real VirtualDeck playing the
// boot loader: the image words and CRC, the reports the deck receives, the
// result and the progress bar, and the faults the protocol must survive.

#include "flashtestkit.h"
#include "flashupdater.h"

#include <QProgressBar>
#include <QtTest>

using namespace FlashTestKit;

// Calls FlashUpdater directly instead of running the program, which gives access to the image
// words, the CRC, the detailed result code and the progress bar. The word tests need only a file;
// each upload row starts its own virtual boot loader, optionally with a fault, runs
// Update_Firmware() and then compares the deck's command trace, the bar values and the message box
// with the table. The device backend is chosen in initTestCase(), before the first FlashUpdater
// exists.
class tst_flashupload : public QObject
{
    Q_OBJECT
    int m_decks = 0;

private slots:
    void initTestCase() { qputenv("TB_DEVICE_BACKEND", "virtual"); }
    // Every upload row expects exactly one box in the log, so the boxes of the row before must be
    // gone.
    void init() { QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG")); }

    void crcCheckValue()
    {
        // The published check value of CRC-16/ARC.
        QCOMPARE(FlashUpdater::crc16(reinterpret_cast<const unsigned char*>("123456789"), 9), quint16(0xBB3D));
    }

    // Words are little-endian and the last one is filled with 0xFF. For 34 bytes the count is 9
    // and the last word holds 0x20, 0x21 and two fill bytes, which reads as 0xFFFF2120.
    void wordsAndCrc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("lastWord");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("34 bytes: two bytes of fill") << counting(34) << 9 << 0xFFFF2120u << 0x9EB7u;
        // The expected CRC is taken over 12 bytes, fill included. The temporary array lives until
        // the end of the statement, so the pointer is still valid while crc16() reads it.
        QTest::newRow("10 bytes") << counting(10) << 3 << 0xFFFF0908u
                                  << quint32(FlashUpdater::crc16(reinterpret_cast<const unsigned char*>(
                                                 QByteArray(counting(10) + "\xFF\xFF").constData()), 12));
        QTest::newRow("whole words, no fill") << counting(32) << 8 << 0x1F1E1D1Cu
                                              << quint32(FlashUpdater::crc16(reinterpret_cast<const unsigned char*>(
                                                     counting(32).constData()), 32));
    }
    void wordsAndCrc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(quint32, lastWord);
        QFETCH(quint32, crc);
        const QString path = tmpPath(QStringLiteral("words.bin"));
        QVERIFY(writeFile(path, bytes));
        FlashUpdater w;
        w.Set_Firmware_File(path);
        // Loading accepts even 10 bytes (3 words), whereas the upload refuses 28 bytes (7 words),
        // so the lower size limit does not belong to this step.
        QCOMPARE(w.Load_Firmware_File(), 0);
        QCOMPARE(w.imageWordCount(), count);
        QCOMPARE(w.imageWord(0), 0x03020100u);
        QCOMPARE(w.imageWord(count - 1), lastWord);
        QCOMPARE(w.imageCrc(), crc);
    }

    // In a trace, E is an erase with start and length, W a write with its offset, V a verify with
    // its word count and F the finish with its code. 120 bytes are 30 words in two blocks of 60,
    // so the bar goes to 50 and then 100.
    void upload_data()
    {
        QTest::addColumn<QString>("failures");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<QString>("box");
        const QString ok = QStringLiteral("Updating successfully!!!Please click OK!");
        const QString failed = QStringLiteral("failed to update!Please try again later!");
        const QString twoBlocks = QStringLiteral("E0:120 W0 W60");
        QTest::newRow("30 words: 50 after the first block") << "" << 120 << 0 << twoBlocks + " V30 F2"
                                                            << QList<int>{50, 100} << ok;
        QTest::newRow("34 bytes: one partial block") << "" << 34 << 0 << "E0:36 W0 V9 F2" << QList<int>{100} << ok;
        // The second write gets the bad echo. The bar already stands at 50 when block 0 is written
        // again, so no new value is signalled and the list stays 50, 100.
        QTest::newRow("bad echo: erase again, rewrite from 0, bar never back")
            << "bl-bad-echo:2" << 120 << 0 << twoBlocks + " " + twoBlocks + " V30 F2" << QList<int>{50, 100} << ok;
        QString always;
        // 102 rounds are the first attempt and 101 restarts. Each one stops at the first block, so
        // the bar never moves.
        for (int i = 0; i < 102; ++i)
            always += QStringLiteral("E0:120 W0 ");
        QTest::newRow("bad echo always: 101 restarts") << "bl-bad-echo-always" << 120 << 4 << always.trimmed()
                                                       << QList<int>{} << failed;
        // The bar reaches 100 although the update fails, because it follows the written blocks and
        // not the verify.
        QTest::newRow("bad CRC: verified twice") << "bl-bad-crc" << 120 << 5 << twoBlocks + " V30 V30"
                                                 << QList<int>{50, 100} << failed;
        // The erase and the first write are answered, the second write is not. That leads to a new
        // erase, which is tried twice before the upload gives up with 3.
        QTest::newRow("silent boot loader: erase fails twice") << "bl-silent-after:2" << 120 << 3
                                                               << twoBlocks + " E0:120 E0:120" << QList<int>{50} << failed;
        // The limit is 524288 bytes, or 131072 words; one byte more must not even trigger an
        // erase.
        QTest::newRow("too large: refused before the erase") << "" << 524289 << 1 << "" << QList<int>{} << failed;
        QTest::newRow("largest that fits") << "" << 524288 << 0 << "" << QList<int>{} << ok;
        QTest::newRow("empty file") << "" << 0 << 1 << "" << QList<int>{} << failed;
        QTest::newRow("28 bytes: 7 words") << "" << 28 << 1 << "" << QList<int>{} << failed;
    }
    void upload()
    {
        QFETCH(QString, failures);
        QFETCH(int, size);
        QFETCH(int, result);
        QFETCH(QString, trace);
        QFETCH(QList<int>, bars);
        QFETCH(QString, box);
        // A new serial for each row keeps the image files of the decks apart.
        VDeckProcess deck(QStringLiteral("BL%1").arg(++m_decks));
        QVERIFY(startBootLoader(deck, failures));
        const QString path = tmpPath(QStringLiteral("fw.bin"));
        QVERIFY(writeFile(path, counting(size)));

        FlashUpdater w;
        QList<int> seen;
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        // Connected before the update starts, since valueChanged reports only changes made from
        // then on.
        connect(bar, &QProgressBar::valueChanged, this, [&seen](int v) { seen << v; });
        w.Set_Device_Id(0x1234, 0x5678);
        w.Set_Firmware_File(path);
        QElapsedTimer clock;
        clock.start();
        // The return value only tells success (0) from failure (2); lastUploadResult() names the
        // step that failed.
        QCOMPARE(w.Update_Firmware(), result == 0 ? 0 : 2);
        QVERIFY2(clock.elapsed() < 60000, "a hang guard, not a time window");
        QCOMPARE(w.lastUploadResult(), result);
        if (size == 524288) {
            // 8739 writes: only the ends are worth spelling out.
            QTRY_VERIFY_WITH_TIMEOUT(FlashTestKit::trace(deck).endsWith("W524280 V131072 F2"), 20000);
            QVERIFY(FlashTestKit::trace(deck).startsWith("E0:524288 W0 W60 "));
            QCOMPARE(FlashTestKit::trace(deck).count(QLatin1Char('W')), 8739);
        } else {
            // The deck's log can lag behind the return of Update_Firmware(), so the trace is
            // polled.
            QTRY_COMPARE_WITH_TIMEOUT(FlashTestKit::trace(deck), trace, 10000);
        }
        if (size != 524288)
            QCOMPARE(seen, bars);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen.at(i) > seen.at(i - 1), "the bar never goes back");
        const QStringList boxes = lines(qEnvironmentVariable("TB_MSGBOX_LOG"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(box), qPrintable(boxes.first()));
        if (result == 0) {
            const QByteArray image = readFile(QDir(tmpPath(deck.serial() + "-images")).filePath(deck.serial() + "-firmware.bin"));
            // The stored image may end in fill, as with 34 bytes stored as 36, so only the file's
            // own length is compared.
            QCOMPARE(image.left(size), counting(size));
        }
    }
};

QTEST_MAIN(tst_flashupload)
#include "tst_flashupload.moc"
