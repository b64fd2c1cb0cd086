/*
 * Runs QtSQLite against real database files: names and values with quotes in them, conversion of a
 * row to JSON, failing commands, and use from several threads. Commands and queries pass the path
 * of the database along with the SQL. A statement from getSQLStmt is read with stmtToJson and then
 * given back with releaseSQLStmt. The tests share one temporary folder but use separate files in
 * it.
 */
#include "qtsqlite.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

class TestQtSQLite : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row; a failure here keeps that test from running.
    void init() { QVERIFY(m_dir.isValid()); }

    void quotedNamesAndBoundValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Devices" << "TessaBoard";
        QTest::newRow("double quote in name") << "Tessa\"Board[429]" << "say \"hi\"";
        QTest::newRow("single quote in name") << "it's" << "it's";
        // Put into the SQL unescaped, this name would end the quoted identifier at its first
        // double quote and leave the rest to be read as commands.
        QTest::newRow("both quotes and sql") << "a\"b'c\"; DROP TABLE x; --"
                                             << "'); DELETE FROM t; --\"";
        QTest::newRow("non-ascii") << "设备" << "确定";
    }
    void quotedNamesAndBoundValuesRoundTrip()
    {
        QFETCH(QString, table);
        QFETCH(QString, value);
        const QString db = m_dir.filePath("cache.db");
        const QString quoted = QtSQLite::quoteIdentifier(table);

        QtSQLite sql;
        QVERIFY(sql.executeSqlCmdBySetup(
            db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1(Device TEXT);").arg(quoted).toUtf8()));
        // The table name has to be part of the SQL text, so it is quoted; the value is bound to
        // the placeholder and needs no escaping.
        QVERIFY(sql.executeSqlCmd(db, QStringLiteral("INSERT INTO %1 (Device) VALUES (?)").arg(quoted),
                                  {value}));
        QVERIFY(sql.executeSqlCmd(db, QStringLiteral("INSERT INTO %1 (Device) VALUES (?)").arg(quoted),
                                  {value + "2"}));

        // There is no ORDER BY: the check of row 0 relies on SQLite reading the table in insertion
        // order.
        const QJsonArray rows = sql.selectRows(db, QStringLiteral("SELECT Device FROM %1").arg(quoted));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value("Device").toString(), value);

        // The last row is the one stmtToJson reports.
        QtSQLite::SQLStmt stmt = sql.getSQLStmt(db.toUtf8(), QStringLiteral("SELECT * FROM %1").arg(quoted).toUtf8());
        QVERIFY(stmt);
        QCOMPARE(sql.stmtToJson(stmt), (QJsonObject{{"Device", value + "2"}}));
        sql.releaseSQLStmt(stmt);

        // The table name survived as it was given.
        const QJsonArray tables = sql.selectRows(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
        // sqlite_master holds the bare name, so the query binds table and not quoted; a name
        // changed by the quoting would give 0 rows.
        QCOMPARE(tables.size(), 1);
    }

    void stmtToJsonKeysByColumnAndIsEmptyForAnEmptyTable()
    {
        const QByteArray db = m_dir.filePath("obs.db").toUtf8();
        QtSQLite sql;
        QVERIFY(sql.executeSqlCmdBySetup(db, "CREATE TABLE IF NOT EXISTS OBSServerInfo(ServerHost TEXT, "
                                             "ServerPort INTEGER, ServerPassword TEXT, "
                                             "ConnectionAvailable INTEGER);"));
        QtSQLite::SQLStmt stmt = sql.getSQLStmt(db, "SELECT * FROM OBSServerInfo");
        QVERIFY(stmt);
        // The table has four columns but no row, and without a row there are no keys either.
        QCOMPARE(sql.stmtToJson(stmt), QJsonObject());
        sql.releaseSQLStmt(stmt);

        // SQLite takes a double-quoted token that matches no column as a string, which is why
        // these values work unbound.
        QVERIFY(sql.executeSqlCmdBySetup(db, "INSERT INTO OBSServerInfo (ServerHost,ServerPort,ServerPassword,"
                                             "ConnectionAvailable) VALUES (\"127.0.0.1\",4455,\"pw\",1)"));
        QVERIFY(sql.executeSqlCmdBySetup(db, "INSERT INTO OBSServerInfo (ServerHost,ServerPort,ServerPassword,"
                                             "ConnectionAvailable) VALUES (\"10.0.0.2\",4456,\"\",0)"));
        stmt = sql.getSQLStmt(db, "SELECT * FROM OBSServerInfo");
        const QJsonObject row = sql.stmtToJson(stmt);
        sql.releaseSQLStmt(stmt);
        QCOMPARE(row.value("ServerHost").toString(), QString("10.0.0.2"));
        QCOMPARE(row.value("ServerPort").toInt(), 4456);
        QCOMPARE(row.value("ServerPassword").toString(), QString());
        QCOMPARE(row.value("ConnectionAvailable").toInt(), 0);
        // A missing key would also convert to an empty string or to 0, so the two checks above
        // prove little alone; the count shows that the four columns are present.
        QCOMPARE(row.keys().size(), 4);
    }

    void failuresAreValues()
    {
        QtSQLite sql;
        const QString db = m_dir.filePath("f.db");
        // An expected message that does not arrive fails the test, so the warning is required as
        // well as the return value.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QtSQLite: cannot prepare"));
        QVERIFY(!sql.executeSqlCmdBySetup(db, "NOT SQL AT ALL"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QtSQLite: cannot prepare"));
        QCOMPARE(sql.getSQLStmt(db, "SELECT * FROM missing"), nullptr);
        QCOMPARE(sql.stmtToJson(nullptr), QJsonObject());
        sql.releaseSQLStmt(nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QtSQLite: cannot open"));
        // SQLite creates a missing file but not missing folders, so this fails on opening, before
        // the SQL matters.
        QVERIFY(!sql.executeSqlCmdBySetup(m_dir.filePath("no/such/folder/x.db"), "CREATE TABLE t(a)"));
    }

    void oneObjectFromSeveralThreads()
    {
        const QString db = m_dir.filePath("threads.db");
        QtSQLite sql;
        QVERIFY(sql.executeSqlCmdBySetup(db, "CREATE TABLE t(n INTEGER)"));
        QList<int> numbers;
        for (int i = 0; i < 16; ++i)
            numbers << i;
        // Each thread gets a connection of its own from the same object.
        QtConcurrent::blockingMap(numbers, [&sql, db](int n) {
            // Up to 50 tries with 20 ms between them, about a second of waiting. A thread that
            // runs out of tries says nothing here; the row count below then falls short of 16.
            for (int attempt = 0; attempt < 50; ++attempt) {
                if (sql.executeSqlCmd(db, "INSERT INTO t(n) VALUES (?)", {n}))
                    return;
                QThread::msleep(20); // the file is busy with another writer
            }
        });
        // Exactly 16 also rules out an insert that reported failure after storing its row, since
        // the retry would have added it twice.
        QCOMPARE(sql.selectRows(db, "SELECT n FROM t").size(), 16);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestQtSQLite)
#include "tst_qtsqlite.moc"
