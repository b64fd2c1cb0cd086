/*
 * Checks the log that takes over Qt's messages: how a line is built, what is masked in it and how
 * its files behave on disk. formatLine() and redacted() are tried directly on fixed input; the
 * other tests install the log in a temporary folder, write through Qt's message functions and read
 * back the file at logFilePath(). The installed log is shared by the whole process, so cleanup()
 * uninstalls it before the next test or row installs its own.
 */
#include <QtTest>

#include "core/tblog.h"
#include "SingleApplication/singleapplication.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void formatLine_data();
    void formatLine();
    void redaction_data();
    void redaction();
    void secretsNeverReachTheLog_data();
    void secretsNeverReachTheLog();
    void installMakesTheFolderAndAppends();
    void linesFromManyThreadsStayWhole();
    void removedFileIsMadeAgain();
    void repeatedLinesAreThinnedWithACount();
    void filesRotateAtTheirCap();
};

void TestLog::cleanup()
{
    // By now the test's QTemporaryDir has been destroyed and its folder removed, so the log must
    // let go of its path before anything else is logged.
    TBLog::uninstall();
}

void TestLog::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // An empty line means that the message is dropped, as for debug messages.
    QTest::addColumn<QString>("line");
    // Belongs to the fixed time that formatLine() passes in, with every part padded to two digits.
    const QString t = "[2026-01-02 03:04:05] ";
    QTest::newRow("info") << int(QtInfoMsg) << "hello" << t + "Info: hello\r\n";
    QTest::newRow("warning") << int(QtWarningMsg) << "w" << t + "Warning: w\r\n";
    QTest::newRow("critical") << int(QtCriticalMsg) << "c" << t + "Critical: c\r\n";
    QTest::newRow("fatal") << int(QtFatalMsg) << "f" << t + "Fatal: f\r\n";
    QTest::newRow("debug") << int(QtDebugMsg) << "d" << "";
    QTest::newRow("chinese") << int(QtInfoMsg) << "已设置默认插件数据！"
                             << t + "Info: 已设置默认插件数据！\r\n";
    // One message must stay one line, or its text could pose as a separate entry. The pair \r\n
    // becomes a single blank, and a lone \n or \r becomes one blank each, so "b\nc\rd" ends as "b
    // c d".
    QTest::newRow("forged line") << int(QtInfoMsg) << "a\r\n[2026-01-02 03:04:05] Fatal: b\nc\rd"
                                 << t + "Info: a [2026-01-02 03:04:05] Fatal: b c d\r\n";
    // Dropped because of its text: other warnings are written, as the row "warning" shows.
    QTest::newRow("image library")
        << int(QtWarningMsg) << "libpng warning: iCCP: known incorrect sRGB profile" << "";
}

void TestLog::formatLine()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, line);
    // The time is an argument and not read from the clock, so the whole line can be compared
    // exactly.
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    QCOMPARE(TBLog::formatLine(QtMsgType(type), text, when), line);
}

void TestLog::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only the word after the option is masked; the port number that follows another option stays
    // readable.
    QTest::newRow("option") << "node p.js --token abc123 -port 1" << "node p.js --token *** -port 1";
    QTest::newRow("option, single dash") << "-password hunter2" << "-password ***";
    // The value after = ends at the blank, so x is masked and y is kept.
    QTest::newRow("option with =") << "run --token=abc --password=x y" << "run --token=*** --password=*** y";
    QTest::newRow("option names") << "--api-key K --auth A --passwd P --client-secret S"
                                  << "--api-key *** --auth *** --passwd *** --client-secret ***";
    // A word that begins with a dash is the next option and not a value, so nothing is masked
    // here.
    QTest::newRow("option without a value") << "--token --verbose" << "--token --verbose";
    // The dots, dashes, slash, plus and equals sign all belong to the token; stopping at one of
    // them would leave its tail in the log.
    QTest::newRow("bearer") << "Authorization: Bearer eyJ.a-b_c/d+e=" << "Authorization: Bearer ***";
    // The scheme is recognised in either case, and the comma ends the value.
    QTest::newRow("bearer, lower case") << "header bearer abc, next" << "header bearer ***, next";
    // Field names match in any case and the spacing around the colon is kept; only the text
    // between the quotes changes, and "name" is left alone.
    QTest::newRow("json fields")
        << R"({"token":"t1","apiKey": "k","Password" : "p","passwd":"q","auth":"a","code":"c","name":"n"})"
        << R"({"token":"***","apiKey": "***","Password" : "***","passwd":"***","auth":"***","code":"***","name":"n"})";
    // The value runs on past the escaped quote. Ending it there would leave the b behind.
    QTest::newRow("json, escaped quote") << R"({"secret":"a\"b","x":"y"})" << R"({"secret":"***","x":"y"})";
    // Only quoted values are masked: 42 stays, though a quoted "code" is masked two rows above.
    QTest::newRow("json, number left") << R"({"code":42})" << R"({"code":42})";
    // Field names count as a whole: "Author" begins like "auth" but is kept, while "authorization"
    // is masked.
    QTest::newRow("json author kept") << R"({"Author":"Ann","authorization":"z"})"
                                      << R"({"Author":"Ann","authorization":"***"})";
    // Parameters in the query and after the # are both covered, and each value ends at & or #, so
    // user=u survives between two masked ones.
    QTest::newRow("url query") << "open https://x.test/cb?apikey=K&user=u&auth_code=C#access_token=T"
                               << "open https://x.test/cb?apikey=***&user=u&auth_code=***#access_token=***";
    QTest::newRow("authorization, basic") << "Authorization: Basic dXNlcjpwdw==" << "Authorization: Basic ***";
    // With no scheme in front, the single word is itself the credential.
    QTest::newRow("authorization without a scheme") << "authorization: k1" << "authorization: ***";
    QTest::newRow("api key header") << "X-Api-Key: K, next" << "X-Api-Key: ***, next";
    QTest::newRow("token field") << "token: abc" << "token: ***";
    // User name and password go together, everything between // and @; the host stays.
    QTest::newRow("url user information") << "fetch https://ann:pw@x.test/a?b=1" << "fetch https://***@x.test/a?b=1";
    // Plain "code:" and "key:" are ordinary words in this program's messages, so unlike the JSON
    // field they must not trigger masking.
    QTest::newRow("codes and keys of a deck kept") << "exit code: 3, key: 5" << "exit code: 3, key: 5";
    QTest::newRow("nothing secret") << "Can't find the code path file /p/a b" << "Can't find the code path file /p/a b";
}

void TestLog::redaction()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TBLog::redacted(text), expected);
    // Every written line is redacted.
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    QCOMPARE(TBLog::formatLine(QtWarningMsg, text, when), "[2026-01-02 03:04:05] Warning: " + expected + "\r\n");
}

// Every form a secret reaches the log in, through the program's own paths:
// the program's arguments one line each, a second instance's message, text.
void TestLog::secretsNeverReachTheLog_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QStringList>("parts");
    // The test body compares with 0 and 1, so the order of these names must not change; Text takes
    // the remaining branch.
    enum { Arguments, Message, Text };
    // The test body searches the log for this same text, so both must change together.
    const QString x = "Zq7Secret";
    // The option and its value are separate arguments and end up on separate lines, where the
    // value alone gives no hint that it is secret. The list therefore has to be redacted as a
    // whole before it is split into lines.
    QTest::newRow("--token X") << int(Arguments) << QStringList{"p", "--token", x};
    QTest::newRow("-token X") << int(Arguments) << QStringList{"p", "-token", x, "-port", "1"};
    QTest::newRow("--client-secret X") << int(Arguments) << QStringList{"--client-secret", x};
    QTest::newRow("--password X") << int(Arguments) << QStringList{"--password", x};
    QTest::newRow("--api-key X") << int(Arguments) << QStringList{"--api-key", x};
    QTest::newRow("--token=X") << int(Arguments) << QStringList{"--token=" + x};
    // The parts are joined with semicolons, giving "/p;--token;" and the secret, so here a
    // semicolon and not a blank separates option and value.
    QTest::newRow("message ;--token;X") << int(Message) << QStringList{"/p", "--token", x};
    QTest::newRow("message ;-password;X") << int(Message) << QStringList{"/p", "--RunInBackground", "-password", x};
    QTest::newRow("message callback") << int(Message) << QStringList{"/p", "tessaboard://cb?token=" + x};
    QTest::newRow("message token=X") << int(Message) << QStringList{"/p", "token=" + x};
    QTest::newRow("-password X") << int(Text) << QStringList{"run -password " + x};
    QTest::newRow("Authorization: Basic") << int(Text) << QStringList{"Authorization: Basic " + x};
    QTest::newRow("Authorization: Bearer") << int(Text) << QStringList{"Authorization: Bearer " + x};
    // The secret comes in a later field, after a quoted user name, so masking just the first word
    // after the scheme would miss it.
    QTest::newRow("Authorization: Digest")
        << int(Text) << QStringList{"Authorization: Digest username=\"u\", response=\"" + x + "\""};
    QTest::newRow("Proxy-Authorization") << int(Text) << QStringList{"proxy-authorization: Basic " + x};
    QTest::newRow("token: X") << int(Text) << QStringList{"header token: " + x};
    QTest::newRow("X-Api-Key: X") << int(Text) << QStringList{"X-Api-Key: " + x};
    // No blank follows the colon here, unlike in the other header rows.
    QTest::newRow("X-Auth-Token: X") << int(Text) << QStringList{"X-Auth-Token:" + x};
    QTest::newRow("client_secret: X") << int(Text) << QStringList{"{client_secret: \"" + x + "\"}"};
    QTest::newRow("password: X") << int(Text) << QStringList{"password: " + x};
    QTest::newRow("user:pw@host") << int(Text) << QStringList{"GET https://ann:" + x + "@x.test/a"};
    QTest::newRow("token@host") << int(Text) << QStringList{"clone https://" + x + "@x.test/r.git"};
    QTest::newRow("JSON field") << int(Text) << QStringList{"{\"access_token\":\"" + x + "\"}"};
    QTest::newRow("OAuth code") << int(Text) << QStringList{"https://x.test/cb?code=" + x + "&state=s"};
}

void TestLog::secretsNeverReachTheLog()
{
    QFETCH(int, path);
    QFETCH(QStringList, parts);
    QTemporaryDir root;
    // Stops the row if no log could be opened, since a missing secret would then prove nothing.
    QVERIFY(TBLog::install(root.filePath("logs"), "secrets"));
    if (path == 0) {
        // As the program logs its arguments: one line each.
        for (const QString& argument : TBLog::redacted(parts))
            qInfo().noquote() << argument;
    } else if (path == 1) {
        qInfo().noquote() << "Second instance message:" << SingleApplication::redactedMessage(parts.join(';'));
    } else {
        // Without noquote() QDebug would put the text in quotes and escape those inside it, and
        // the log would no longer get the form this row is about.
        qWarning().noquote() << parts.join(' ');
    }
    // A harmless last line: finding it in the file shows that logging worked.
    qInfo() << "end";
    QFile file(TBLog::logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    QVERIFY(log.contains("end"));
    QVERIFY2(!log.contains("Zq7Secret"), log.constData());
    // The user name of the row "user:pw@host", which must vanish along with the password; in the
    // other rows this check simply holds.
    QVERIFY2(!log.contains("ann"), log.constData());
    // Shows that the message was masked and not dropped altogether.
    QVERIFY(log.contains("***"));
}

void TestLog::installMakesTheFolderAndAppends()
{
    QTemporaryDir root;
    // Neither data nor logs exists yet, so install() has to create both levels.
    const QString logs = root.filePath("data/logs");
    QVERIFY(TBLog::install(logs, "2026-01-02-03-04-05"));
    QVERIFY(QDir(logs).exists());
    QCOMPARE(TBLog::logFilePath(), logs + "/log-2026-01-02-03-04-05.txt");
    qInfo() << "first";
    qDebug() << "never written";
    qWarning() << "second";
    QFile file(TBLog::logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without the Text flag, so splitting at LF leaves the CR at the end of
    // each piece, where the checks below expect it.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);  // two lines and what follows the last LF
    QVERIFY(lines.at(0).endsWith(" Info: first\r"));
    QVERIFY(lines.at(1).endsWith(" Warning: second\r"));
    QVERIFY(lines.at(2).isEmpty());
}

void TestLog::linesFromManyThreadsStayWhole()
{
    QTemporaryDir root;
    QVERIFY(TBLog::install(root.filePath("logs"), "threads"));
    QList<QThread*> threads;
    for (int i = 0; i < 8; ++i) {
        threads.append(QThread::create([i] {
            // Thread and line number make each message different, so none is thinned as a repeat
            // and the count below can be exact.
            for (int n = 0; n < 200; ++n)
                qInfo("thread %d line %d %s", i, n, QByteArray(100, 'x').constData());
        }));
        threads.last()->start();
    }
    for (QThread* t : threads) {
        // A finished thread has made all its log calls, so the file can be read after this loop.
        QVERIFY(t->wait(10000));
        delete t;
    }
    QFile file(TBLog::logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 1600 lines and the empty piece after the last LF, 1601 in all.
    QCOMPARE(lines.size(), 8 * 200 + 1);
    // Anchored at both ends and with exactly 100 x, so two lines mixed into each other fail even
    // if the number of lines is still right.
    const QRegularExpression shape(
        "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Info: thread \\d line \\d+ x{100}\\r$");
    for (int i = 0; i < lines.size() - 1; ++i)
        QVERIFY2(shape.match(QString::fromUtf8(lines.at(i))).hasMatch(), lines.at(i).constData());
}

void TestLog::removedFileIsMadeAgain()
{
    // A data reset deletes the logs folder under the running program.
    QTemporaryDir root;
    const QString logs = root.filePath("logs");
    QVERIFY(TBLog::install(logs, "reset"));
    qInfo() << "before";
    // The log stays installed and is not told, so it has to notice by itself that its file is
    // gone.
    QVERIFY(QDir(logs).removeRecursively());
    qInfo() << "lost";  // no folder: nowhere to write
    // Brings back only the folder; the file has to be made by the next message.
    QVERIFY(QDir().mkpath(logs));
    qInfo() << "after";
    QFile file(TBLog::logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.endsWith(" Info: after\r\n"));
    QVERIFY(!text.contains("before"));
    // A single line: "lost" was not held back and written later.
    QCOMPARE(text.count('\n'), 1);
}

void TestLog::repeatedLinesAreThinnedWithACount()
{
    QTemporaryDir root;
    QVERIFY(TBLog::install(root.filePath("logs"), "repeats"));
    // Far more than the ten a second that may be written, so thinning has to set in.
    const int total = 20000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < total; ++i)
        qWarning() << "same";
    // Rounded down, and the loop may start in the middle of a second, hence the + 2 below. A loop
    // of 1.2 s gives 1 but can touch three clock seconds, which allows 30 lines.
    const qint64 seconds = clock.elapsed() / 1000;
    qInfo() << "different";
    QFile file(TBLog::logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // Each written repeat or count says how many "same" lines it stands for.
    const QRegularExpression count("Info: \\(the line before was repeated (\\d+) more times\\)$");
    int written = 0;
    qint64 counted = 0;
    for (const QString& line : lines) {
        if (line.endsWith("Warning: same"))
            ++written;
        else if (const QRegularExpressionMatch m = count.match(line); m.hasMatch())
            counted += m.captured(1).toLongLong();
    }
    // Nothing may vanish uncounted: with ten lines written, for example, the counts have to add up
    // to 19990.
    QCOMPARE(written + counted, qint64(total));
    // At most ten a second, in every second the loop touched.
    QVERIFY2(written <= 10 * (seconds + 2), qPrintable(QString("%1 lines in %2 s").arg(written).arg(seconds)));
    QVERIFY(written >= 1);
    // The count comes before the next different line, which is written.
    QVERIFY2(lines.size() >= 2 && count.match(lines.at(lines.size() - 2)).hasMatch(), qPrintable(lines.join('\n')));
    QVERIFY(lines.last().endsWith("Info: different"));
}

void TestLog::filesRotateAtTheirCap()
{
    QTemporaryDir root;
    const QString logs = root.filePath("logs");
    QVERIFY(TBLog::install(logs, "rotate"));
    // Distinct lines, so none is thinned: enough for every file and more.
    const QByteArray padding(1000, 'x');
    // One file's worth more than is kept, so the oldest lines have to be discarded. The time, the
    // number and the line end come on top of the 1000 bytes of padding, so the estimate is on the
    // high side.
    const qint64 lines = (TBLog::kFileCount + 1) * TBLog::kFileLimit / 1000;
    for (qint64 n = 0; n < lines; ++n)
        qInfo("line %lld %s", n, padding.constData());
    qInfo() << "last";

    const QStringList files = QDir(logs).entryList(QDir::Files, QDir::Name);
    // The current file has no number and the older ones count from 1 to kFileCount - 1, which
    // makes kFileCount files together.
    QStringList expected{"log-rotate.txt"};
    for (int n = 1; n < TBLog::kFileCount; ++n)
        expected.append(QStringLiteral("log-rotate.%1.txt").arg(n));
    // The folder is listed by name, where "log-rotate.1.txt" comes before "log-rotate.txt".
    expected.sort();
    QCOMPARE(files, expected);
    for (const QString& name : files) {
        QFile file(QDir(logs).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The cap includes the line that is being added, so a new file has to be started before a
        // line would cross it.
        QVERIFY2(file.size() <= TBLog::kFileLimit, qPrintable(name));
        // Every file begins with a whole line.
        QVERIFY2(file.readLine().startsWith("["), qPrintable(name));
    }
    // The newest lines are in the file at the log's path, the one before in .1.
    QFile current(TBLog::logFilePath());
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(current.readAll().endsWith(" Info: last\r\n"));
    QFile previous(QDir(logs).filePath("log-rotate.1.txt"));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    // A line is only a little longer than 1000 bytes, so the last 2000 hold the start of at least
    // one.
    const QByteArray tail = previous.readAll().right(2000);
    QVERIFY(tail.contains(" Info: line "));
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
