/*
 * Starts a helper program once per kind of fault and checks how it ended and which files it wrote.
 * The fault happens in a separate process, so the test outlives it. Each run gets its own
 * temporary folder, where the dump and log are expected and which is deleted with the test's
 * scope.
 */
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

// Runs the crash helper (a program with the log and crash handlers installed)
// into real faults and reads what it left behind.
class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void crashLeavesAReport_data();
    void crashLeavesAReport();
};

void TestCrash::crashLeavesAReport_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("null pointer") << "null" << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("stack overflow") << "overflow" << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("abort") << "abort" << int(SIGABRT) << "SIGABRT";
    QTest::newRow("fatal message") << "fatal" << int(SIGABRT) << "SIGABRT";
    QTest::newRow("breakpoint") << "breakpoint" << int(SIGTRAP) << "SIGTRAP";
}

void TestCrash::crashLeavesAReport()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    QTemporaryDir data;
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + "/crash_helper", {data.path(), mode});
    QVERIFY(helper.waitForFinished(10000));
    // The signal still ends the process as it would have without the handler.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    // On Unix, Qt gives the signal number as the exit code of a process that a signal ended.
    QCOMPARE(helper.exitCode(), signalNumber);

    const QStringList dumps = QDir(data.filePath("dumps")).entryList({"*.dmp"}, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    // The name holds a four-digit group and five two-digit ones, each of those after an
    // underscore.
    QVERIFY2(QRegularExpression("^error-\\d{4}(_\\d\\d){5}\\.dmp$").match(dumps.first()).hasMatch(),
             qPrintable(dumps.first()));
    QFile dump(data.filePath("dumps/" + dumps.first()));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(dump.readAll());
    QVERIFY2(report.contains(QString("Exception code: signal %1 (%2)").arg(signalNumber).arg(name)),
             qPrintable(report));
    QVERIFY(report.contains("\nBacktrace:\n"));
    // Only this mode has a known address; the stack overflow raises the same signal elsewhere.
    if (mode == "null")
        QVERIFY2(report.contains("Exception address: 0x0\n"), qPrintable(report));
    if (mode == "fatal") {
        QFile log(data.filePath("logs/log-crash.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The message has to reach the log before the abort. The file is opened without text mode,
        // so "\r\n" is compared as stored.
        QVERIFY(log.readAll().endsWith("] Fatal: boom 42\r\n"));
    }
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
