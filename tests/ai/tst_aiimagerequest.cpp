// The image service's body text and signature from fixed values: the
// service's published form, which a one-character change of the body breaks.
#include "aiimage/volcengineimagerequest.h"

#include <QtTest>

namespace {

// The uneven spacing, such as no blank after "seed": or "ddim_steps":, belongs to the hashed
// bytes. Tidying this literal changes the hash and fails the first row of signature_data().
const QByteArray CatBody = "{\"req_key\": \"high_aes_general_v20_L\", \"prompt\": \"cat\", \"req_schedule_conf\": "
                           "\"general_v20_9B_rephraser\", \"seed\":-1,\"ddim_steps\":16,\"scale\":3.5,\"return_url\": false}";

// Returns a fresh copy on each call, so emptyKeysAndBody() can clear the keys without touching
// what the other tests use.
VolcengineImageRequest::Signing testSigning()
{
    VolcengineImageRequest::Signing signing;
    signing.accessKeyId = QStringLiteral("AKTEST");
    signing.secretAccessKey = QStringLiteral("SKTEST");
    signing.actionName = QStringLiteral("CVProcess");
    signing.host = QStringLiteral("127.0.0.1:18181");
    return signing;
}

} // namespace

class TestAIImageRequest : public QObject
{
    Q_OBJECT

private slots:
    // An empty bodyHash in a row makes signature() compare against CatBody instead of against
    // fixed values.
    void signature_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("bodyHash");
        QTest::addColumn<QString>("signature");
        // Both expected values hold only for this exact body; the signature also depends on the
        // values from testSigning() and the fixed xDate in signature().
        QTest::newRow("text to image, cat") << CatBody
            << "234d7ecb35874737123fd18ddf8b3bbbe6136676d8d97a56d8606479d194a14d"
            << "eb934ca9d7a73702db83d4d7d28085813b27ceb434925ee5aa08e64a30f8792d";
        QByteArray changed = CatBody;
        // The quotes in the search text limit the match to the prompt value. The length stays the
        // same and a single byte differs.
        changed.replace("\"cat\"", "\"cap\"");
        QTest::newRow("one character changed") << changed << "" << "";
    }

    void signature()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, bodyHash);
        QFETCH(QString, signature);
        const QString xDate = QStringLiteral("20250101T000000Z");
        const QString hash = VolcengineImageRequest::hexHash(body);
        const QString authorization = VolcengineImageRequest::authorization(testSigning(), xDate, hash);
        const QString prefix = QStringLiteral("HMAC-SHA256 Credential=AKTEST/20250101/cn-north-1/cv/request, "
                                              "SignedHeaders=content-type;host;x-content-sha256;x-date, Signature=");
        // Checking the whole prefix first means that whatever follows it can only be the
        // signature. The date in the credential, 20250101, is the first eight characters of xDate.
        QVERIFY2(authorization.startsWith(prefix), qPrintable(authorization));
        if (!bodyHash.isEmpty()) {
            QCOMPARE(hash, bodyHash);
            QCOMPARE(authorization, prefix + signature);
        } else {
            // Both the hash and the signature move with the body.
            QVERIFY(hash != VolcengineImageRequest::hexHash(CatBody));
            QVERIFY(authorization != VolcengineImageRequest::authorization(testSigning(), xDate,
                                                                          VolcengineImageRequest::hexHash(CatBody)));
            // An HMAC-SHA256 result has 32 bytes, written as 64 hex digits.
            QCOMPARE(authorization.size(), prefix.size() + 64);
        }
        // The same values give the same signature.
        QCOMPARE(VolcengineImageRequest::authorization(testSigning(), xDate, hash), authorization);
    }

    void dates()
    {
        // The time lies one hour ahead of UTC, so 07:05:04 must come out as 060504. The
        // single-digit month, day, hour, minute and second also prove the zero padding.
        const QDateTime time(QDate(2025, 3, 9), QTime(7, 5, 4), Qt::OffsetFromUTC, 3600);
        const QString xDate = VolcengineImageRequest::xDate(time);
        QCOMPARE(xDate, QStringLiteral("20250309T060504Z"));
        QCOMPARE(VolcengineImageRequest::shortDate(xDate), QStringLiteral("20250309"));
    }

    // Empty keys still give a request, which the service then refuses.
    void emptyKeysAndBody()
    {
        VolcengineImageRequest::Signing signing = testSigning();
        signing.accessKeyId.clear();
        signing.secretAccessKey.clear();
        // An empty body hashes to an empty string, not to the SHA-256 of zero bytes.
        QCOMPARE(VolcengineImageRequest::hexHash(QByteArray()), QString());
        const QString authorization = VolcengineImageRequest::authorization(
            signing, QStringLiteral("20250101T000000Z"), VolcengineImageRequest::hexHash(CatBody));
        QVERIFY2(authorization.startsWith(QStringLiteral("HMAC-SHA256 Credential=/20250101/")), qPrintable(authorization));
        // With both keys cleared, nothing stands between "Credential=" and the slash, and nothing
        // follows "Signature=".
        QVERIFY2(authorization.endsWith(QStringLiteral("Signature=")), qPrintable(authorization));
    }
};

QTEST_GUILESS_MAIN(TestAIImageRequest)
#include "tst_aiimagerequest.moc"
