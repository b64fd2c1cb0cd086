/*
 * Checks the environment that a test process starts in: the home and XDG folders lie under
 * TB_TEST_TMP, Qt runs on the offscreen platform with no DISPLAY, and Utilities::getProgramPath()
 * follows TB_PROGRAM_DIR. These variables have to be set before the process starts, as the tests
 * only read them or put one back.
 */
#include "utilities.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

// The kit's promises that every other suite relies on.
class TestKit : public QObject
{
    Q_OBJECT

private slots:
    void homeIsFreshAndPrivate()
    {
        const QString home = QDir::homePath();
        const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
        QVERIFY(!tmp.isEmpty());
        QVERIFY(home.startsWith(tmp));
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            QVERIFY2(qEnvironmentVariable(var).startsWith(tmp), var);
        QCoreApplication::setOrganizationName("VelMora");
        QCoreApplication::setApplicationName("TessaBoard");
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(tmp));
    }

    void unitTestsHaveNoDisplay()
    {
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QVERIFY(qEnvironmentVariable("DISPLAY").isEmpty());
    }

    void programFolderComesFromTheEnvironment()
    {
        const QString dir = qEnvironmentVariable("TB_PROGRAM_DIR");
        QVERIFY(!dir.isEmpty());
        QCOMPARE(Utilities::getProgramPath(), QDir::cleanPath(dir));
        // Unsetting the variable between two calls shows that the path is looked up afresh and
        // falls back to the executable's folder.
        qunsetenv("TB_PROGRAM_DIR");
        QCOMPARE(Utilities::getProgramPath(), QCoreApplication::applicationDirPath());
        qputenv("TB_PROGRAM_DIR", dir.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestKit)
#include "tst_testkit.moc"
