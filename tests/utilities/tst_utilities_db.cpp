// The device cache database, checked from outside with the sqlite3 tool.
#include "utilities.h"

#include "core/tbcoreconfiguration.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the SQL in a separate process and returns one string per output line. A timeout or an error
// exit comes back as a single "<sqlite3 failed" entry, so a comparison fails with the tool's own
// message in it; callers that drop the result do not notice a failure.
QStringList sqlite3(const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {Utilities::getDatabasePath(), sql});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()))};
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Only the last newline goes, so blank values between rows survive. Splitting an empty string
    // would give a list with one empty entry, hence the separate empty case below.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

} // namespace

// Values go in through the program's own functions and are then read with the tool, so the checks
// see what really reached the file and not something held in memory.
class TestUtilitiesDb : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each starts without a database. The folder
    // must exist because some tests let the sqlite3 tool create the file first, and SQLite makes
    // no folders.
    void init()
    {
        QFile::remove(Utilities::getDatabasePath());
        QDir().mkpath(Utilities::getConfigPath());
    }

    // The table column is the name the order is expected under: the model id unchanged, blanks and
    // quotes included, except where it equals the edition.
    void sortListRoundTrip_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("table");
        QTest::newRow("bracketed model") << "Velmora" << "TessaBoard[428]" << "TessaBoard[428]";
        QTest::newRow("trailing blank") << "Velmora" << "QVox-W8 " << "QVox-W8 ";
        // The edition's own name is already the table of its device list, so a model of the same
        // name gets "Device" added: RUVOSAL is stored under RUVOSALDevice.
        QTest::newRow("model is the edition") << "RUVOSAL" << "RUVOSAL" << "RUVOSALDevice";
        QTest::newRow("quote in the id") << "Velmora" << "a\"b'c" << "a\"b'c";
    }

    void sortListRoundTrip()
    {
        QFETCH(QString, edition);
        QFETCH(QString, model);
        QFETCH(QString, table);
        // Inside a double-quoted SQL identifier a double quote is written twice, while an
        // apostrophe stays single: a"b'c becomes "a""b'c".
        const QString quoted = "\"" + QString(table).replace("\"", "\"\"") + "\"";
        // Another table whose rows must not change.
        sqlite3("CREATE TABLE \"Velmora\"(Device TEXT); INSERT INTO \"Velmora\" VALUES ('QVox-W6'),('K1');");

        // One name occurs twice, two carry quotes, and the last would end the statement and drop
        // the neighbouring table if names were pasted into the SQL text.
        const QStringList names{"B.sdProfile", "A.sdProfile", "B.sdProfile", "it's", "say \"hi\"", "x'); DROP TABLE \"Velmora\";--"};
        Utilities::setProfileSortList(edition, model, names);
        QCOMPARE(sqlite3("SELECT Profile FROM " + quoted + " ORDER BY rowid;"), names);
        QCOMPARE(sqlite3("SELECT Device FROM \"Velmora\" ORDER BY rowid;"), (QStringList{"QVox-W6", "K1"}));
        // Only the neighbour and the model's own table may exist. sqlite_master lists indexes too,
        // so a stray index would also raise the count.
        QCOMPARE(sqlite3("SELECT count(*) FROM sqlite_master;"), QStringList{"2"});

        // Read back in order, the repeated name once.
        QCOMPARE(Utilities::getProfileSortList(edition, model, {"ignored"}),
                 (QStringList{"B.sdProfile", "A.sdProfile", "it's", "say \"hi\"", "x'); DROP TABLE \"Velmora\";--"}));

        // A rewrite replaces everything; an empty table is seeded from the caller's list.
        Utilities::setProfileSortList(edition, model, {"C"});
        QCOMPARE(sqlite3("SELECT Profile FROM " + quoted + " ORDER BY rowid;"), QStringList{"C"});
        // Storing an empty list leaves no rows, which makes the next read take the caller's list.
        Utilities::setProfileSortList(edition, model, {});
        QCOMPARE(Utilities::getProfileSortList(edition, model, {"D", "E"}), (QStringList{"D", "E"}));
        // The raw query shows that the read also wrote the seeded list to the table and did not
        // merely return it.
        QCOMPARE(sqlite3("SELECT Profile FROM " + quoted + " ORDER BY rowid;"), (QStringList{"D", "E"}));
    }

    // The first id is a prefix of the second, so a lookup that matched loosely would mix the two
    // orders.
    void otherModelsKeepTheirOrder()
    {
        Utilities::setProfileSortList("Velmora", "QVox-W6", {"1", "2"});
        Utilities::setProfileSortList("Velmora", "QVox-W6E", {"3"});
        QCOMPARE(Utilities::getProfileSortList("Velmora", "QVox-W6", {}), (QStringList{"1", "2"}));
        QCOMPARE(Utilities::getProfileSortList("Velmora", "QVox-W6E", {}), QStringList{"3"});
        // A locked database leaves the stored order as it was.
        QProcess holder;
        holder.start("sqlite3", {Utilities::getDatabasePath()});
        QVERIFY(holder.waitForStarted(10000));
        // Statements run in order, so the printed word arrives after the lock has been requested
        // and taken. Without waiting for it, the update below could run before the lock is held.
        holder.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
        QVERIFY(holder.waitForReadyRead(10000));
        // Starts as true so that the false checked afterwards must have been set by the call.
        bool ok = true;
        Utilities::updateCacheTable("QVox-W6", "Profile", [](const QStringList&) { return QStringList{"9"}; }, &ok);
        QVERIFY(!ok);
        // The lock has to be gone before the order is read again, so the holder commits, quits and
        // is waited for.
        holder.write("COMMIT;\n.quit\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(Utilities::getProfileSortList("Velmora", "QVox-W6", {}), (QStringList{"1", "2"}));
    }

    void corruptDatabaseIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("not a database") << "noise" << true;
        QTest::newRow("cut") << "cut" << true;
        QTest::newRow("healthy") << "healthy" << false;
        QTest::newRow("empty file") << "empty" << false;
        QTest::newRow("locked by another process") << "locked" << false;
    }

    // A corrupt database goes aside whole and a new one takes the tables; a
    // healthy, empty or busy one is never touched.
    void corruptDatabaseIsSetAside()
    {
        QFETCH(QString, kind);
        QFETCH(bool, corrupt);
        const QString path = Utilities::getDatabasePath();
        // The stored order exists before any damage is done, so the healthy and locked rows have
        // something that could be lost.
        Utilities::setProfileSortList("Velmora", "QVox-W6", {"1", "2"});
        // Enough rows for several pages, so that a cut file lacks some.
        sqlite3("CREATE TABLE big(x TEXT); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                "WHERE i < 2000) INSERT INTO big SELECT printf('%0100d', i) FROM c;");
        using TestFiles::readFile;
        using TestFiles::writeFile;
        if (kind == "noise") {
            // A fixed formula gives the same bytes on each run. The first is 0xA5, so the file
            // does not begin with the "SQLite format 3" header.
            QByteArray noise;
            for (int i = 0; i < 4096; ++i)
                noise.append(char((i * 37) ^ 0xA5));
            writeFile(path, noise);
        } else if (kind == "cut") {
            const QByteArray whole = readFile(path);
            // The 2000 rows hold 200,000 digits, far above these 32,768 bytes. Half of a file this
            // large lacks at least four pages of 4096 bytes, so the cut reaches into real content.
            QVERIFY(whole.size() > 8 * 4096);
            writeFile(path, whole.left(whole.size() / 2));
        } else if (kind == "empty") {
            // SQLite takes a file of zero length for a new, empty database, which is why this row
            // expects no corruption.
            writeFile(path, QByteArray());
        }
        // Taken after the damage and before the call: the same bytes must later be found either at
        // the old path or in the file set aside.
        const QByteArray before = readFile(path);
        QProcess holder;
        if (kind == "locked") {
            holder.start("sqlite3", {path});
            QVERIFY(holder.waitForStarted(10000));
            holder.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
            QVERIFY(holder.waitForReadyRead(10000));
        }

        // In the locked row the other process still holds its exclusive lock here, so failing to
        // get into the database must not be read as corruption.
        QCOMPARE(Utilities::setAsideCorruptCacheDatabase(), corrupt);
        if (kind == "locked") {
            // The holder leaves before the checks below, since its lock would keep the stored
            // order from being read.
            holder.write("COMMIT;\n.quit\n");
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
        }
        const QStringList aside = QDir(Utilities::getConfigPath()).entryList({"DataCache.db.corrupt-*"}, QDir::Files);
        if (!corrupt) {
            QVERIFY2(aside.isEmpty(), qPrintable(aside.join(' ')));
            QCOMPARE(readFile(path), before);
            // The emptied file has no tables left, so there is no order to compare.
            if (kind != "empty")
                QCOMPARE(Utilities::getProfileSortList("Velmora", "QVox-W6", {}), (QStringList{"1", "2"}));
            return;
        }
        QCOMPARE(aside.size(), 1);
        const QString kept = Utilities::getConfigPath() + "/" + aside.first();
        QCOMPARE(readFile(kept), before);
        // The damaged file was moved and not copied, which leaves the path free for a new
        // database.
        QVERIFY(!QFileInfo::exists(path));
        // The next use makes a new database.
        Utilities::setProfileSortList("Velmora", "QVox-W6", {"A"});
        QCOMPARE(Utilities::getProfileSortList("Velmora", "QVox-W6", {}), QStringList{"A"});
        QCOMPARE(sqlite3("PRAGMA integrity_check;"), QStringList{"ok"});
        // init() removes only the database itself. A file left here would make the next corrupt
        // row find two set aside and fail its count of one.
        QVERIFY(QFile::remove(kept));
    }

    // The edition's device list: seeded from the supported names, unsupported rows
    // dropped, the current device appended; additions go to the end once.
    void cachedDeviceList()
    {
        // The configuration lives in a temporary folder, and the edition's id, which contains both
        // kinds of quote, is also the name of its device table.
        QTemporaryDir dir;
        const QString edition = dir.filePath("edition.json");
        QFile f(edition);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString id = QStringLiteral("Test'Ed\"");
        // DeviceNames ties model ids to display names. Hidden [1] is not among the supported
        // names, so it can enter the list only through the current device, QVox-W7.
        const QJsonObject entry{
            {"SupportDevice", QJsonArray{"Deck Six", "Deck Eight"}},
            {"HideDevice", QJsonArray{"Hidden [1]"}},
            {"DeviceNames", QJsonObject{{"QVox-W6", QJsonArray{"Deck Six"}},
                                        {"QVox-W8", QJsonArray{"Deck Eight"}},
                                        {"QVox-W7", QJsonArray{"Hidden [1]"}}}}};
        f.write(QJsonDocument(QJsonObject{{"SoftwareUUID", id}, {"Software", QJsonObject{{id, entry}}}}).toJson());
        // Closing flushes the buffered text; otherwise the configuration could be read while still
        // incomplete.
        f.close();
        TBCoreConfiguration::setConfigurationPath(edition);
        QCOMPARE(TBCoreConfiguration::getSoftwareUUID(), QStringLiteral("Test'Ed\""));
        const QString table = "\"Test'Ed\"\"\"";

        // Chosen before the first read: the table is then seeded with Deck Six and Deck Eight, and
        // Hidden [1] follows as the name of this model.
        Utilities::setCurrentDevice("QVox-W7");
        QCOMPARE(TBCoreConfiguration::getCacheDeviceList(), (QStringList{"Deck Six", "Deck Eight", "Hidden [1]"}));
        QCOMPARE(sqlite3("SELECT Device FROM " + table + " ORDER BY rowid;"),
                 (QStringList{"Deck Six", "Deck Eight", "Hidden [1]"}));

        // A name already listed and an empty name are both refused, and neither adds a row.
        QVERIFY(!TBCoreConfiguration::addCacheDevice("Deck Six"));
        QVERIFY(!TBCoreConfiguration::addCacheDevice(""));
        // Written behind the program's back. The addition that follows must keep this row and
        // append after it, because names are filtered on reading and not on adding.
        sqlite3("INSERT INTO " + table + " VALUES ('Gone');");
        QVERIFY(TBCoreConfiguration::addCacheDevice("Other"));
        QCOMPARE(sqlite3("SELECT Device FROM " + table + " ORDER BY rowid;"),
                 (QStringList{"Deck Six", "Deck Eight", "Hidden [1]", "Gone", "Other"}));
        // Reading drops the names the edition does not accept, keeping the order.
        QCOMPARE(TBCoreConfiguration::getCacheDeviceList(), (QStringList{"Deck Six", "Deck Eight", "Hidden [1]"}));
        // The configured path outlives this function but the temporary folder does not, so the
        // path is cleared.
        TBCoreConfiguration::setConfigurationPath(QString());
    }
};

// Creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestUtilitiesDb)
#include "tst_utilities_db.moc"
