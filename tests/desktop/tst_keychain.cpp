/*
 * Writes and deletes plugin settings through TBController, reads them back through KeychainKit,
 * and searches the temporary folder to show that the secret text did not land in a file.
 * TB_KEYCHAIN_TEST selects what runs: the round trip skips itself without a session, the no-bus
 * test skips itself within one, and the never-stored key is checked in both modes. TBController is
 * a singleton, released at the end of the tests that use it.
 */
#include "keychainkit.h"
#include "tbcontroller.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

// Plugin global settings through the keychain. Registered twice: inside a
// private session bus with a real Secret Service (TB_KEYCHAIN_TEST=session),
// and with no bus at all (TB_KEYCHAIN_TEST=nobus), where reads fail cleanly.
class TestKeychain : public QObject
{
    Q_OBJECT

    using ReadResult = KeychainKit::ReadResult;
    static ReadResult read(const QString& key) { return KeychainKit::read(key); }

    // Searches the raw bytes of files at any depth, hidden ones included, and passes over those it
    // cannot open. It returns paths, so a failed comparison names the file that holds the secret.
    static QStringList filesContaining(const QByteArray& secret)
    {
        QStringList found;
        QDirIterator files(qEnvironmentVariable("TB_TEST_TMP"), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                found << file.fileName();
        }
        return found;
    }

    bool sessionMode() const { return qEnvironmentVariable("TB_KEYCHAIN_TEST") == QLatin1String("session"); }

private slots:
    void initTestCase()
    {
        if (!sessionMode()) {
            // Never reach the keychain of whoever runs the tests.
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            return;
        }
        // A missing bus address fails the run, while a service reported as unavailable only skips
        // it. QSKIP in initTestCase skips the tests that follow as well.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run through keychain-session.sh");
        const QString unavailable = qEnvironmentVariable("TB_KEYCHAIN_UNAVAILABLE");
        if (!unavailable.isEmpty())
            QSKIP(qPrintable("no Secret Service in this test session: " + unavailable));
    }

    void settingWrittenIsReadBackAndStaysOutOfFiles()
    {
        if (!sessionMode())
            QSKIP("needs the Secret Service session");
        const QString key = QStringLiteral("com.example.echo.plugin");
        // The non-ASCII name makes the round trip cover text encoding too.
        const QString settings = QStringLiteral("{\"token\":\"tb-secret-7f3a9c\",\"name\":\"Müller 设置\"}");
        TBController* controller = TBController::instance(nullptr, nullptr);
        QCOMPARE(TBController::instance(nullptr, nullptr), controller);
        controller->writeKey(key, settings);
        // Fire and forget: the read queued after the write sees it.
        ReadResult result = read(key);
        QVERIFY(result.finished);
        QCOMPARE(result.error, QKeychain::NoError);
        QCOMPARE(result.text, settings);

        // Writing to the same key replaces the value. Both secrets are searched for below, so the
        // replaced one must not linger in a file either.
        controller->writeKey(key, QStringLiteral("{\"token\":\"tb-secret-second\"}"));
        QCOMPARE(read(key).text, QStringLiteral("{\"token\":\"tb-secret-second\"}"));
        QCOMPARE(filesContaining("tb-secret-7f3a9c"), QStringList());
        QCOMPARE(filesContaining("tb-secret-second"), QStringList());

        // Nothing is returned here; the read that follows shows the result. A working service must
        // answer with exactly EntryNotFound, not just with some error.
        controller->deleteKey(key);
        result = read(key);
        QVERIFY(result.finished);
        QCOMPARE(result.error, QKeychain::EntryNotFound);
        QVERIFY(result.text.isEmpty());
        TBController::release();
    }

    // The kind of error differs between a service without the entry and no bus at all, so just a
    // finished read with some error and no text is required.
    void keyNeverStoredIsAReadError()
    {
        const ReadResult result = read(QStringLiteral("com.example.never.stored"));
        QVERIFY(result.finished);
        QVERIFY(result.error != QKeychain::NoError);
        QVERIFY(result.text.isEmpty());
    }

    void withoutBusWritesAreDroppedNotSpilled()
    {
        if (sessionMode())
            QSKIP("checked without a session bus");
        // The write reports no failure to its caller, so the failed read and the file search are
        // what show that the value was dropped.
        TBController::instance(nullptr, nullptr)->writeKey("com.example.echo.plugin", "{\"token\":\"tb-secret-nobus\"}");
        const ReadResult result = read(QStringLiteral("com.example.echo.plugin"));
        QVERIFY(result.finished);
        QVERIFY(result.error != QKeychain::NoError);
        QCOMPARE(filesContaining("tb-secret-nobus"), QStringList());
        TBController::release();
    }
};

QTEST_MAIN(TestKeychain)
#include "tst_keychain.moc"
