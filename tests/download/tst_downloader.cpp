// The downloader against a local HTTP server that misbehaves on request.
#include "download/downloader.h"

#include "fakehttpkit.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>

#include <thread>

// QVariant must know the enum before addColumn and QFETCH can carry it, as the outcome column of
// failuresAndRefusals does. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Downloader::Outcome)

namespace {

// Seeds the generator with the size itself, so a given size yields the same bytes in every run and
// a failure can be repeated. Irregular content also makes the hash change when parts are joined in
// the wrong order.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(size);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A file that cannot be opened gives an empty array, which equals no 32-byte digest, so a missing
// download fails the comparison by itself.
QByteArray fileSha256(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? sha256(f.readAll()) : QByteArray();
}

// Lists the plain files directly in the folder. Comparing the whole list shows both that the
// target is there and that no part file stayed beside it.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

// Each test makes its own Downloader and calls readyToDownload(), which returns when the transfer
// has ended, so spies, files and the server's log can be checked on the next line. All tests share
// one server and one target path; init() resets both before every test and data row. Log lookups
// go through token, so a test that uses ranges() must first set it, mostly by tokenUrl().
class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void multiPart_data();
    void multiPart();
    void resumesADroppedPart();
    void failuresAndRefusals_data();
    void failuresAndRefusals();
    void secondCallWhileBusy();
    void documents();
    void callsFromAnotherThreadAreRefused();
    void cancelEndsAMultiPartDownload();
    void cancelLeavesASingleStream();
    void addressRule_data();
    void addressRule();

private:
    // The address of path with a token of this test's own, which the log
    // lookups below filter on.
    QString tokenUrl(const QString& path)
    {
        // Overwrites the member, so ranges() sees just the requests of the latest address. The
        // first call gives "?t=1", the next "?t=2".
        token = QStringLiteral("?t=%1").arg(++serial);
        return http.url(path) + token;
    }
    QStringList ranges(const char* method = "GET") const { return http.ranges(QString::fromLatin1(method), token); }

    FakeHttp http;
    QString token;
    QTemporaryDir work;
    QString target;
    QByteArray big;
    int serial = 0;
};

void TestDownloader::initTestCase()
{
    // Points the online probe at this machine, so checkIsNetworkOnline() in documents() does not
    // depend on an outside network.
    qputenv("TB_ONLINE_PROBE_HOST", "localhost");
    QVERIFY(http.start());
    // The size is chosen not to divide by four: 1000003 / 4 is 250000 with 3 left over, which
    // shows where the remainder goes.
    big = randomBytes(1000003);
    http.putFile(QStringLiteral("f.bin"), big);
    http.putFile(QStringLiteral("ten.bin"), QByteArray("0123456789"));
    http.putFile(QStringLiteral("doc.json"), QByteArray("{\"a\": 1}"));
    // One byte above 4 MiB (4,194,305 bytes). The content is irrelevant, since documents() expects
    // the size alone to make the fetch come back empty.
    http.putFile(QStringLiteral("huge.json"), QByteArray((4 << 20) + 1, ' '));
}

void TestDownloader::init()
{
    http.clearLog();
    http.setSwitches({});
    // Files of the row before would otherwise count as leftovers, or pass for a target that this
    // row did not write. The folder is made again at once because the downloads write into it.
    QDir(work.filePath(QStringLiteral("d"))).removeRecursively();
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("d"))));
    target = work.filePath(QStringLiteral("d/f.bin"));
}

// Each part gets size / parts bytes and the last one takes the remainder too. For 10 bytes in 4
// that is 2, 2, 2 and 4, hence "bytes=6-9"; for 1000003 the last part holds 250003. Both ends of a
// range are inclusive.
void TestDownloader::multiPart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QStringList>("expectedRanges");
    QTest::newRow("1,000,003 bytes in 4") << "f.bin" << 4
                                          << QStringList{"bytes=0-249999", "bytes=250000-499999",
                                                         "bytes=500000-749999", "bytes=750000-1000002"};
    QTest::newRow("10 bytes in 4") << "ten.bin" << 4
                                   << QStringList{"bytes=0-1", "bytes=2-3", "bytes=4-5", "bytes=6-9"};
}

void TestDownloader::multiPart()
{
    QFETCH(QString, file);
    QFETCH(int, parts);
    QFETCH(QStringList, expectedRanges);
    // Reads the body from the server's own folder, so a new row needs just a file name and its
    // ranges.
    QFile source(http.filePath(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    Downloader downloader;
    QStringList order;
    // Both handlers append to one list, which records the order of the two signals; two separate
    // spies would give their counts alone.
    connect(&downloader, &Downloader::sigDownloadCompleted, this, [&](const QString& name) {
        order << QStringLiteral("completed ") + name;
    });
    connect(&downloader, &Downloader::sigQuit, this, [&] { order << QStringLiteral("quit"); });
    QSignalSpy progress(&downloader, &Downloader::sigUpdateDownloadProgress);
    QSignalSpy lengths(&downloader, &Downloader::sigGetContentLength);

    // The return value is the full length of the file, not the length of a part.
    QCOMPARE(downloader.readyToDownload(tokenUrl(file), target, parts), qulonglong(bytes.size()));
    QCOMPARE(downloader.lastOutcome(), Downloader::Outcome::Completed);
    QCOMPARE(ranges("HEAD").size(), 1);
    // The parts are fetched side by side and may reach the server in any order, so both lists are
    // sorted before they are compared.
    QStringList asked = ranges();
    asked.sort();
    expectedRanges.sort();
    QCOMPARE(asked, expectedRanges);
    QCOMPARE(fileSha256(target), sha256(bytes));
    QCOMPARE(leftovers(work.filePath(QStringLiteral("d"))), QStringList{QStringLiteral("f.bin")});
    QCOMPARE(lengths.size(), 1);
    QCOMPARE(lengths.first().first().toLongLong(), qlonglong(bytes.size()));
    QVERIFY(!progress.isEmpty());
    // Progress must rise strictly from above zero: a repeated or falling value fails, so the parts
    // have to report one common sum. The last value must be the full size.
    int last = 0;
    for (const QList<QVariant>& args : progress) {
        QVERIFY(args.first().toInt() > last);
        last = args.first().toInt();
    }
    QCOMPARE(last, bytes.size());
    // The completed signal carries the target path and comes before quit; each is sent once.
    QCOMPARE(order, (QStringList{QStringLiteral("completed ") + target, QStringLiteral("quit")}));
    QVERIFY(!downloader.isBusy());
}

void TestDownloader::resumesADroppedPart()
{
    // The server cuts the part that starts at 250000 after 100 bytes, one time. The retry must
    // keep what arrived and ask from 250000 + 100 = 250100 up to the unchanged end 499999.
    http.setSwitches({{"/f.bin", QJsonObject{{"dropOnce", QJsonObject{{"start", 250000}, {"after", 100}}}}}});
    Downloader downloader;
    QSignalSpy errors(&downloader, &Downloader::sigDownloadError);
    QCOMPARE(downloader.readyToDownload(tokenUrl(QStringLiteral("f.bin")), target, 4), qulonglong(big.size()));
    QCOMPARE(downloader.lastOutcome(), Downloader::Outcome::Completed);
    // The drop is still reported as an error, though the download goes on and completes. An error
    // signal therefore does not mean that the download has failed.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(ranges().count(QStringLiteral("bytes=250000-499999")), 1);
    QCOMPARE(ranges().count(QStringLiteral("bytes=250100-499999")), 1);
    QCOMPARE(fileSha256(target), sha256(big));
    QCOMPARE(leftovers(work.filePath(QStringLiteral("d"))), QStringList{QStringLiteral("f.bin")});
}

void TestDownloader::failuresAndRefusals_data()
{
    QTest::addColumn<QString>("url"); // "%1" is the fake's port
    QTest::addColumn<QJsonObject>("switches");
    QTest::addColumn<int>("parts");
    QTest::addColumn<qint64>("maximumSize");
    QTest::addColumn<Downloader::Outcome>("outcome");
    QTest::addColumn<QStringList>("gets"); // the GETs' Range headers; "*" any
    using O = Downloader::Outcome;
    const QString f = QStringLiteral("http://127.0.0.1:%1/f.bin");
    // The cast comes before the shift because 2 << 30 does not fit a 32-bit int. The value,
    // 2147483648, is far above the size of f.bin, so it does not affect the rows that use it.
    const qint64 dflt = qint64(2) << 30;
    // One entry that is an empty string stands for one GET without a Range header.
    const QStringList single{QString()};
    QTest::newRow("no Accept-Ranges") << f << QJsonObject{{"/f.bin", QJsonObject{{"acceptRanges", QJsonValue()}}}} << 4
                                      << dflt << O::CompletedSingleStream << single;
    QTest::newRow("Accept-Ranges: Bytes") << f << QJsonObject{{"/f.bin", QJsonObject{{"acceptRanges", "Bytes"}}}} << 4
                                          << dflt << O::CompletedSingleStream << single;
    QTest::newRow("one part") << f << QJsonObject{} << 1 << dflt << O::CompletedSingleStream << single;
    // How many parts have asked before the failure stops them depends on timing, so "*" demands at
    // least one GET and no exact number.
    QTest::newRow("range ignored") << f << QJsonObject{{"/f.bin", QJsonObject{{"ignoreRange", true}}}} << 4 << dflt
                                   << O::Failed << QStringList{"*"};
    // The key in statusAt is the start of a part: 500000 is the third of four. That range must be
    // asked for exactly once, so a 404 is not retried, unlike a dropped connection. The test looks
    // at the first entry of the list and does not read the "*" after it.
    QTest::newRow("404 on one part") << f
                                     << QJsonObject{{"/f.bin", QJsonObject{{"statusAt", QJsonObject{{"500000", 404}}}}}}
                                     << 4 << dflt << O::Failed << QStringList{"bytes=500000-749999", "*"};
    QTest::newRow("bytes past the range") << f << QJsonObject{{"/f.bin", QJsonObject{{"extraBytes", 10}}}} << 4 << dflt
                                          << O::Failed << QStringList{"*"};
    QTest::newRow("file: address") << QStringLiteral("file:///etc/hostname") << QJsonObject{} << 4 << dflt
                                   << O::Refused << QStringList{};
    QTest::newRow("http to 0.0.0.0") << QStringLiteral("http://0.0.0.0:%1/f.bin") << QJsonObject{} << 4 << dflt
                                     << O::Refused << QStringList{};
    // The first address is allowed and its target is not, so the rule has to be applied to
    // redirects as well. The "%1" inside the switches is filled in by the test, since its
    // replacement in url does not reach there.
    QTest::newRow("HEAD redirected to 0.0.0.0")
        << QStringLiteral("http://127.0.0.1:%1/away.bin")
        << QJsonObject{{"/away.bin", QJsonObject{{"redirect", QStringLiteral("http://0.0.0.0:%1/f.bin")}}}} << 4 << dflt
        << O::Refused << QStringList{};
    // The length of 1000003 is over the limit of 1000, and the refusal has to come before the
    // first GET.
    QTest::newRow("larger than the maximum") << f << QJsonObject{} << 4 << qint64(1000) << O::Refused << QStringList{};
}

void TestDownloader::failuresAndRefusals()
{
    QFETCH(QString, url);
    QFETCH(QJsonObject, switches);
    QFETCH(int, parts);
    QFETCH(qint64, maximumSize);
    QFETCH(Downloader::Outcome, outcome);
    QFETCH(QStringList, gets);
    const QString port = QString::number(http.port);
    // replace() leaves an address without "%1", such as the file: row, as it is.
    url.replace(QLatin1String("%1"), port);
    // A stopped part of an earlier row may reach the server late: each row's
    // requests carry a token of their own.
    token = QStringLiteral("?t=%1").arg(++serial);
    url += token;
    if (switches.contains(QLatin1String("/away.bin"))) {
        // toObject() returns a copy, so the changed object has to be put back into switches below.
        QJsonObject away = switches.value(QLatin1String("/away.bin")).toObject();
        away.insert(QStringLiteral("redirect"), away.value(QLatin1String("redirect")).toString().arg(port));
        switches.insert(QStringLiteral("/away.bin"), away);
    }
    http.setSwitches(switches);

    Downloader downloader;
    downloader.setMaximumSize(maximumSize);
    QSignalSpy errors(&downloader, &Downloader::sigDownloadError);
    QSignalSpy completed(&downloader, &Downloader::sigDownloadCompleted);
    QSignalSpy progress(&downloader, &Downloader::sigUpdateDownloadProgress);
    const qulonglong length = downloader.readyToDownload(url, target, parts);
    QCOMPARE(downloader.lastOutcome(), outcome);
    // Holds for the single-stream rows too: they succeed without the completed signal, so a caller
    // learns of their end from the return and lastOutcome().
    QCOMPARE(completed.size(), 0);
    QVERIFY(!downloader.isBusy());

    const QStringList asked = ranges();
    if (outcome == Downloader::Outcome::CompletedSingleStream) {
        QCOMPARE(length, qulonglong(big.size()));
        QCOMPARE(asked, gets);
        QCOMPARE(fileSha256(target), sha256(big));
        QCOMPARE(progress.size(), 0);
        QCOMPARE(errors.size(), 0);
    } else {
        // The target must not exist after a failure, so a file at that path is not a partial one.
        QVERIFY(!QFile::exists(target));
        QCOMPARE(errors.size(), 1);
        if (outcome == Downloader::Outcome::Refused) {
            // A refusal returns 0 and reports ProtocolUnknownError. For Failed rows the returned
            // length is left unchecked.
            QCOMPARE(length, qulonglong(0));
            QCOMPARE(errors.first().first().value<QNetworkReply::NetworkError>(), QNetworkReply::ProtocolUnknownError);
        }
        // An empty list means that no GET may have been sent, a leading "*" means at least one,
        // and a range means exactly one GET for it.
        if (gets.isEmpty())
            QCOMPARE(asked, QStringList{});
        else if (!gets.first().startsWith(QLatin1Char('*')))
            QCOMPARE(asked.count(gets.first()), 1);
        else
            QVERIFY(!asked.isEmpty());
    }
    // Checked for every outcome, since part files must not outlive a failed download either.
    QCOMPARE(leftovers(work.filePath(QStringLiteral("d"))).filter(QStringLiteral("_Part_")), QStringList{});
    // A faulty build reaches this machine, never the outside.
    for (const QJsonObject& request : http.requests())
        QVERIFY2(!request.value(QLatin1String("host")).toString().startsWith(QLatin1String("0.0.0.0")),
                 qPrintable(request.value(QLatin1String("path")).toString()));
}

void TestDownloader::secondCallWhileBusy()
{
    Downloader downloader;
    // Starts at 99, so a handler that did not run cannot pass for a refused call, which returns 0.
    qulonglong second = 99;
    QSignalSpy lengths(&downloader, &Downloader::sigGetContentLength);
    // The handler runs while the first readyToDownload() is still on the stack, so its call is
    // nested in the first. If the inner call were accepted it would announce a length as well and
    // enter this handler again.
    connect(&downloader, &Downloader::sigGetContentLength, this, [&] {
        second = downloader.readyToDownload(http.url(QStringLiteral("ten.bin?second")), target + QStringLiteral("2"), 4);
    });
    QCOMPARE(downloader.readyToDownload(tokenUrl(QStringLiteral("f.bin")), target, 4), qulonglong(big.size()));
    QCOMPARE(second, qulonglong(0));
    QCOMPARE(lengths.size(), 1);
    QCOMPARE(ranges("HEAD").size(), 1);
    // The second address has a query of its own instead of the token, so its requests can be told
    // apart. There must be none, not even a HEAD.
    QCOMPARE(http.ranges(QStringLiteral("HEAD"), QStringLiteral("?second")), QStringList{});
}

void TestDownloader::documents()
{
    Downloader downloader;
    QCOMPARE(downloader.downloadAppInformation(http.url(QStringLiteral("doc.json"))), QByteArray("{\"a\": 1}"));
    // A missing file, a body above the limit and a refused scheme all end in an empty array; the
    // caller cannot tell them apart by the result.
    QCOMPARE(downloader.downloadAppInformation(http.url(QStringLiteral("missing.json"))), QByteArray());
    QCOMPARE(downloader.downloadAppInformation(http.url(QStringLiteral("huge.json"))), QByteArray());
    QCOMPARE(downloader.downloadAppInformation(QStringLiteral("file:///etc/hostname")), QByteArray());
    QVERIFY(downloader.checkIsNetworkOnline());
}

// The object belongs to the test's thread, so both calls from another one must be turned down
// before any request is sent. The presets 99 and "unset" differ from the expected results, so each
// call has to have returned its refusal.
void TestDownloader::callsFromAnotherThreadAreRefused()
{
    Downloader downloader;
    qulonglong length = 99;
    QByteArray document = "unset";
    std::thread other([&] {
        length = downloader.readyToDownload(tokenUrl(QStringLiteral("f.bin")), target, 4);
        document = downloader.downloadAppInformation(http.url(QStringLiteral("doc.json") + token));
    });
    // The locals have no lock; join() makes the other thread's writes visible before they are
    // compared.
    other.join();
    QCOMPARE(length, qulonglong(0));
    QCOMPARE(document, QByteArray());
    QCOMPARE(http.requests().size(), 0);
    QVERIFY(!QFile::exists(target));
}

void TestDownloader::cancelEndsAMultiPartDownload()
{
    // The third part stalls, so the download cannot finish by itself and has to be ended by the
    // cancel.
    http.setSwitches({{"/f.bin", QJsonObject{{"stallAt", 500000}}}});
    Downloader downloader;
    QSignalSpy completed(&downloader, &Downloader::sigDownloadCompleted);
    QSignalSpy quits(&downloader, &Downloader::sigQuit);
    bool guardFired = false;
    QTimer poll;
    // The timer can fire because readyToDownload() processes events while it waits. Cancelling
    // once the stalled part has been asked for puts the cancel in the middle of the transfer. A
    // later tick may cancel again, yet quit must come just once.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (ranges().contains(QStringLiteral("bytes=500000-749999")))
            downloader.cancelDownload();
    });
    poll.start(20);
    QTimer::singleShot(10000, this, [&] {
        guardFired = true;
        downloader.cancelDownload();
    });
    // The length is known before the parts start, so a cancelled download returns it too;
    // lastOutcome() is what tells the two apart.
    QCOMPARE(downloader.readyToDownload(tokenUrl(QStringLiteral("f.bin")), target, 4), qulonglong(big.size()));
    QVERIFY(!guardFired);
    QCOMPARE(downloader.lastOutcome(), Downloader::Outcome::Cancelled);
    QCOMPARE(completed.size(), 0);
    QCOMPARE(quits.size(), 1);
    QCOMPARE(leftovers(work.filePath(QStringLiteral("d"))), QStringList{});
}

void TestDownloader::cancelLeavesASingleStream()
{
    http.setSwitches({{"/f.bin", QJsonObject{{"acceptRanges", QJsonValue()}}}});
    Downloader downloader;
    // Cancels at the earliest point, before the body is written. A single stream takes no notice
    // and must still deliver the whole file, so callers cannot rely on cancelDownload() here.
    connect(&downloader, &Downloader::sigGetContentLength, this, [&] { downloader.cancelDownload(); });
    QCOMPARE(downloader.readyToDownload(http.url(QStringLiteral("f.bin")), target, 4), qulonglong(big.size()));
    QCOMPARE(downloader.lastOutcome(), Downloader::Outcome::CompletedSingleStream);
    QCOMPARE(fileSha256(target), sha256(big));
}

void TestDownloader::addressRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://example.org/a" << true;
    QTest::newRow("http localhost") << "http://localhost:8080/a" << true;
    QTest::newRow("http 127.0.0.9") << "http://127.0.0.9/a" << true;
    QTest::newRow("http ::1") << "http://[::1]:80/a" << true;
    QTest::newRow("http 0.0.0.0") << "http://0.0.0.0/a" << false;
    QTest::newRow("http elsewhere") << "http://example.org/a" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("qrc") << "qrc:/a" << false;
    QTest::newRow("data") << "data:text/plain,a" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/a" << false;
}

void TestDownloader::addressRule()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QString reason;
    QCOMPARE(Downloader::isAllowedAddress(QUrl(url), &reason), allowed);
    // A reason is given exactly when the address is refused, so callers may show it without a
    // further test.
    QCOMPARE(reason.isEmpty(), allowed);
}

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
