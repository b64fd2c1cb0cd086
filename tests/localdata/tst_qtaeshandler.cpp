/*
 * Tests AES-256-GCM sealing from three sides: fixed vectors pin the raw cipher, round trips pin
 * the length of the sealed form, and altered or short input has to be refused. encrypt packs
 * nonce, ciphertext and tag into one array and decrypt takes it apart again, so the cases below
 * can damage it by byte position. Refusal means an empty result, a cleared ok flag and a warning.
 */
#include "qtaeshandler.h"

#include <QtTest>

class TestQtAESHandler : public QObject
{
    Q_OBJECT

    const QByteArray key = QByteArray::fromHex(
        "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

private slots:
    void knownAnswer()
    {
        // Published AES-256-GCM vectors: zero key, zero nonce.
        const QByteArray zeroKey(32, '\0');
        const QByteArray zeroNonce(12, '\0');
        QByteArray tag;
        // No plaintext gives no ciphertext, so here the tag alone shows that key and nonce were
        // used.
        QCOMPARE(QtAESHandler::encryptGcm({}, zeroKey, zeroNonce, &tag), QByteArray());
        QCOMPARE(tag.toHex(), QByteArray("530f8afbc74536b9a963b4f1c4cb738b"));
        QCOMPARE(QtAESHandler::encryptGcm(QByteArray(16, '\0'), zeroKey, zeroNonce, &tag).toHex(),
                 QByteArray("cea7403d4d606b6e074ec5d3baf39d18"));
        QCOMPARE(tag.toHex(), QByteArray("d0d1c8a799996bf0265b98b5d48ab919"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("{\"Name\": \"确定\"}");
        QTest::newRow("1 MiB") << QByteArray(1 << 20, '\x5a');
    }
    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        const QByteArray sealed = QtAESHandler::encrypt(plain, key);
        QCOMPARE(sealed.size(), plain.size() + QtAESHandler::NonceSize + QtAESHandler::TagSize);
        // Starts as the opposite of the expected result, so a decrypt that leaves the flag
        // untouched fails here.
        bool ok = false;
        QCOMPARE(QtAESHandler::decrypt(sealed, key, &ok), plain);
        QVERIFY(ok);
        // A fresh nonce every time.
        QVERIFY(QtAESHandler::encrypt(plain, key).left(12) != sealed.left(12));
    }

    void changedDataFails_data()
    {
        QTest::addColumn<int>("flipAt"); // from the end; -1 changes nothing there
        QTest::addColumn<QByteArray>("useKey");
        QTest::addColumn<QByteArray>("aad");
        QTest::newRow("tag bit") << 1 << key << QByteArray();
        // The text has 36 bytes; with 12 of nonce and 16 of tag the sealed form has 64, so 20 from
        // the end is index 44, in the ciphertext at 12 to 47.
        QTest::newRow("ciphertext bit") << 20 << key << QByteArray();
        QTest::newRow("nonce bit") << 40 << key << QByteArray();
        QTest::newRow("wrong key") << -1 << QByteArray(32, 'k') << QByteArray();
        QTest::newRow("short key") << -1 << key.left(16) << QByteArray();
        QTest::newRow("other associated data") << -1 << key << QByteArray("v2");
    }
    void changedDataFails()
    {
        QFETCH(int, flipAt);
        QFETCH(QByteArray, useKey);
        QFETCH(QByteArray, aad);
        QByteArray sealed = QtAESHandler::encrypt("secret settings that must not change", key, "v1");
        if (flipAt > 0)
            sealed[sealed.size() - flipAt] = char(sealed[sealed.size() - flipAt] ^ 0x01);
        bool ok = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QtAESHandler: decryption"));
        // An empty aad column stands for the matching "v1"; the last row alone passes another
        // value.
        QCOMPARE(QtAESHandler::decrypt(sealed, useKey, &ok, aad.isEmpty() ? QByteArray("v1") : aad),
                 QByteArray());
        QVERIFY(!ok);
    }

    void truncatedInputFails()
    {
        bool ok = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too short"));
        // 27 bytes is one short of a 12-byte nonce plus a 16-byte tag, the size of a sealed empty
        // text.
        QCOMPARE(QtAESHandler::decrypt(QByteArray(27, 'x'), key, &ok), QByteArray());
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestQtAESHandler)
#include "tst_qtaeshandler.moc"
