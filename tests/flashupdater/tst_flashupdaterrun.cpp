// FlashUpdater as a whole program with the virtual decks: a whole update, an
// update from the running deck, the refusals and the missing boot loader.
// Boxes and dialogs are answered through their seams' script files.

#include "flashtestkit.h"

#include <QProcess>
#include <QtTest>

using namespace FlashTestKit;

// Runs the FlashUpdater program as a child process and judges it from outside: by its exit code,
// by the logs of its message boxes and dialogs, and by the commands and image files that a virtual
// deck leaves behind. init() gives each row fresh script files and no old logs, startFlash()
// passes their paths in the environment, and finished() collects the result. The deck is started
// before the program, except in noBootLoader(), where it comes up only after the first box is
// logged. A refusal exits with 0 like a success, so the box text and the deck's log tell them
// apart.
class tst_flashupdaterrun : public QObject
{
    Q_OBJECT

    QString m_boxScript, m_boxLog, m_dialogScript, m_dialogLog;
    // One process object serves every row in turn. A run has to be over before the next one
    // begins, because QProcess refuses start() while a program is still running.
    QProcess m_flash;

    void startFlash(const QStringList& args)
    {
        // Starts from the system environment so that the child inherits settings such as
        // XDG_RUNTIME_DIR. Changes reach the child only if they are set before start().
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TB_DEVICE_BACKEND", "virtual");
        env.insert("TB_MSGBOX_SCRIPT", m_boxScript);
        env.insert("TB_MSGBOX_LOG", m_boxLog);
        env.insert("TB_DIALOG_SCRIPT", m_dialogScript);
        env.insert("TB_DIALOG_LOG", m_dialogLog);
        m_flash.setProcessEnvironment(env);
        m_flash.setProcessChannelMode(QProcess::ForwardedChannels);
        m_flash.start(QDir(qEnvironmentVariable("TB_BIN_DIR")).filePath("FlashUpdater"), args);
    }
    // Waits for the end (a hang guard) and gives the exit code, -1 for none.
    int finished()
    {
        // waitForFinished() also returns false when the program could not be started, so a missing
        // binary gives -1 just as a hang does. The second wait, after kill(), lets the process end
        // and leaves m_flash free for the next row.
        if (!m_flash.waitForFinished(120000)) {
            m_flash.kill();
            m_flash.waitForFinished();
            return -1;
        }
        return m_flash.exitStatus() == QProcess::NormalExit ? m_flash.exitCode() : -1;
    }
    QString icon() const { return QDir(qEnvironmentVariable("TB_BIN_DIR")).filePath("images/icon.png"); }
    // Filters the deck's log down to the flashing commands, in log order. An empty list means that
    // the deck was never told to enter an upgrade, erase or write.
    QStringList blLines(const VDeckProcess& deck) const
    {
        QStringList out;
        for (const QJsonObject& o : deck.log())
            if (o.value("cmd").toString().startsWith("bl") || o.value("cmd") == "enterUpgrade")
                out << o.value("cmd").toString();
        return out;
    }

private slots:
    void init()
    {
        m_boxScript = tmpPath("run-box-script");
        m_boxLog = tmpPath("run-box.log");
        m_dialogScript = tmpPath("run-dialog-script");
        m_dialogLog = tmpPath("run-dialog.log");
        // QtTest calls init() before every data row and the file names repeat, so boxes logged by
        // an earlier row would otherwise be counted in this one.
        for (const QString& f : {m_boxScript, m_boxLog, m_dialogScript, m_dialogLog})
            QFile::remove(f);
        QVERIFY(writeFile(m_boxScript, ""));
        QVERIFY(writeFile(m_dialogScript, ""));
    }

    // Traces 34 bytes to the end: filled with 0xFF to whole words they become 36 bytes, which is
    // the erase length, and 36 / 4 gives the 9 words of the verify command.
    void wholeUpdate()
    {
        VDeckProcess deck("RUN1");
        QVERIFY(startBootLoader(deck));
        const QString fw = tmpPath("fw34.bin");
        QVERIFY(writeFile(fw, counting(34)));
        startFlash({"61167", "10537", fw, icon()});
        QCOMPARE(finished(), 0);

        QVERIFY(deck.waitFor("blFinish"));
        const QList<QJsonObject> erase = deck.log("blErase");
        QCOMPARE(erase.size(), 1);
        QCOMPARE(erase.first().value("start").toInt(), 0);
        QCOMPARE(erase.first().value("length").toInt(), 36);
        const QList<QJsonObject> writes = deck.log("blWrite");
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().value("offset").toInt(), 0);
        // A write carries a full 60-byte block even when less is left: 34 bytes of firmware and 26
        // bytes of 0xFF.
        QCOMPARE(writes.first().value("data").toString(),
                 QString::fromLatin1((counting(34) + QByteArray(26, char(0xFF))).toHex()));
        const QList<QJsonObject> verify = deck.log("blVerify");
        QCOMPARE(verify.size(), 1);
        QCOMPARE(verify.first().value("count").toInt(), 9);
        // The CRC covers the 36 filled bytes, not the 34 of the file or the 60 of the block.
        QCOMPARE(verify.first().value("crc").toInt(), 0x9EB7);
        QCOMPARE(verify.first().value("deviceCrc").toInt(), 0x9EB7);
        QCOMPARE(deck.log("blFinish").first().value("code").toInt(), 2);
        // The stored image ends at the erased length: 36 of the 60 bytes sent, so two bytes of
        // fill remain.
        QCOMPARE(readFile(QDir(tmpPath("RUN1-images")).filePath("RUN1-firmware.bin")),
                 counting(34) + QByteArray("\xFF\xFF"));
        const QStringList boxes = lines(m_boxLog);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().contains("Updating successfully!!!Please click OK!"));
    }

    // Here the deck runs its normal firmware, so the program has to send enterUpgrade first and
    // then find the boot loader, which shows up under another serial. 1000 bytes are 250 whole
    // words, so the stored image equals the file with no fill.
    void fromTheRunningDeck()
    {
        VDeckProcess deck("W6RUN");
        QVERIFY(deck.start({"--model", "QVox-W6", "--flashable"}));
        const QString fw = tmpPath("fw-w6.bin");
        QVERIFY(writeFile(fw, counting(1000)));
        startFlash({"26114", "4097", fw, icon()});
        QCOMPARE(finished(), 0);

        const QList<QJsonObject> enter = deck.log("enterUpgrade");
        QCOMPARE(enter.size(), 1);
        QCOMPARE(enter.first().value("head").toString(), QStringLiteral("00435254000041505" "04e4557"));
        QCOMPARE(enter.first().value("len").toInt(), 513);
        QVERIFY(enter.first().value("restZero").toBool());
        QCOMPARE(enter.first().value("serial").toString(), QStringLiteral("W6RUN"));
        QVERIFY(deck.waitFor("blFinish"));
        // This loop would also pass with no writes at all; the image compare after it is what
        // proves that the data arrived.
        for (const QJsonObject& o : deck.log("blWrite"))
            QCOMPARE(o.value("serial").toString(), QStringLiteral("W6RUN-BL"));
        QCOMPARE(readFile(QDir(tmpPath("W6RUN-images")).filePath("W6RUN-firmware.bin")), counting(1000));
        // The new firmware runs: the deck is listed under its own serial again.
        const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tessaboard-vdeck/";
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "W6RUN.json"), 10000);
        QVERIFY(!QFile::exists(folder + "W6RUN-BL.json"));
    }

    // The ids are the first two program arguments and must be numbers from 1 to 65535; 65536 is
    // the first value that no longer fits 16 bits.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("firmwarePresent");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("dialogs");
        const QString failed = QStringLiteral("failed to update!Please try again later!");
        QTest::newRow("vendor id not a number") << QStringList{"abc", "10537"} << true << failed << 0;
        QTest::newRow("vendor id 0") << QStringList{"0", "10537"} << true << failed << 0;
        QTest::newRow("product id above 65535") << QStringList{"61167", "65536"} << true << failed << 0;
        QTest::newRow("firmware missing, dialog cancelled")
            << QStringList{"61167", "10537"} << false << QStringLiteral("Find Updating File Failed!") << 1;
    }
    void refusals()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, firmwarePresent);
        QFETCH(QString, box);
        QFETCH(int, dialogs);
        VDeckProcess deck("RUN2");
        QVERIFY(startBootLoader(deck));
        const QString fw = tmpPath("refused.bin");
        // All rows share this path, so the file written by an earlier row must go before the row
        // that needs it missing.
        QFile::remove(fw);
        if (firmwarePresent)
            QVERIFY(writeFile(fw, counting(64)));
        startFlash(ids + QStringList{fw, icon()});
        QCOMPARE(finished(), 0);
        const QStringList boxes = lines(m_boxLog);
        QVERIFY(!boxes.isEmpty());
        QVERIFY2(boxes.first().contains(box), qPrintable(boxes.first()));
        QVERIFY(lines(m_dialogLog).size() >= dialogs);
        if (dialogs)
            QVERIFY(lines(m_dialogLog).first().startsWith("open|Select upgrade file|"));
        // A refusal has to come before any flashing command, so that the deck keeps the firmware
        // it has.
        QCOMPARE(blLines(deck), QStringList());
    }

    void noBootLoader_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Cancel ends the program") << "Cancel";
        QTest::newRow("Ok polls again and finds a deck started meanwhile") << "Ok";
    }
    void noBootLoader()
    {
        QFETCH(QString, answer);
        // Replaces the empty script from init() with a single answer, which is meant for the first
        // box.
        QVERIFY(writeFile(m_boxScript, answer.toUtf8() + "\n"));
        const QString fw = tmpPath("fw-late.bin");
        QVERIFY(writeFile(fw, counting(100)));
        startFlash({"61167", "10537", fw, icon()});
        QTRY_VERIFY_WITH_TIMEOUT(!lines(m_boxLog).isEmpty(), 60000);
        const QString first = lines(m_boxLog).first();
        // The box log holds one box per line, with line breaks in the text written as a backslash
        // and an n; hence the doubled backslashes here.
        QVERIFY2(first.contains("failed to get device!\\nClick Ok to try again!\\n"
                                "Otherwise please retry after unplugging and plugging device!"),
                 qPrintable(first));
        QVERIFY(first.endsWith("|Ok,Cancel"));
        // Started only after the box is in the log, which guarantees that the program's first
        // search found no deck.
        VDeckProcess deck("RUN3");
        if (answer == "Ok")
            QVERIFY(startBootLoader(deck));
        QCOMPARE(finished(), 0);
        if (answer == "Ok") {
            QVERIFY(deck.waitFor("blFinish"));
            QVERIFY(lines(m_boxLog).last().contains("Updating successfully!!!Please click OK!"));
        } else {
            // Cancel must end the program without a second box, such as a failure message.
            QCOMPARE(lines(m_boxLog).size(), 1);
        }
    }
};

QTEST_MAIN(tst_flashupdaterrun)
#include "tst_flashupdaterrun.moc"
