// The device cache database: small single-column tables whose row order is the
// data (the user's profile order, the edition's cached devices). Table names come
// from model and edition ids, which hold brackets, blanks and dashes: they are
// always quoted, and every value is bound.
#include "utilities.h"

#include "qtsqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtDebug>

namespace {

// One process-wide lock: a reader that finds a table empty and seeds it must not
// interleave with another thread's rewrite of the same table.
QMutex& databaseMutex()
{
    static QMutex mutex;
    return mutex;
}

// SQLite creates a missing database file but not its directory, so the directory is made before
// the path is handed out.
QString databasePath()
{
    QDir().mkpath(Utilities::getConfigPath());
    return Utilities::getDatabasePath();
}

// Can be repeated before each access, as an existing table is left alone. Both names go through
// one two-argument arg call, so a "%2" inside the table name is not taken for a placeholder.
bool createTable(const QString& table, const QString& column)
{
    QtSQLite sqlite;
    return sqlite.executeSqlCmdBySetup(
        databasePath(), QStringLiteral("CREATE TABLE IF NOT EXISTS %1(%2 TEXT);")
                            .arg(QtSQLite::quoteIdentifier(table), QtSQLite::quoteIdentifier(column)));
}

// Creating the table first lets a read from a new database give an empty list instead of an SQL
// error. The rows are keyed by the plain column name, not the quoted one. The caller must hold
// databaseMutex.
QStringList readColumn(const QString& table, const QString& column)
{
    if (!createTable(table, column))
        return {};
    QtSQLite sqlite;
    const QJsonArray rows = sqlite.selectRows(
        databasePath(), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid;")
                            .arg(QtSQLite::quoteIdentifier(column), QtSQLite::quoteIdentifier(table)));
    QStringList values;
    for (const QJsonValue& row : rows)
        values << row.toObject().value(column).toString();
    return values;
}

// QtSQLite runs one statement per connection; a read-change-write of a table
// (delete every row, then insert the new ones) must be seen whole or not at all,
// also by another process, so it runs here on a connection of its own inside one
// immediate transaction.
QStringList updateColumn(const QString& table, const QString& column,
                         const std::function<QStringList(const QStringList&)>& change, bool* ok)
{
    // Cleared first, so the early return below already reports failure.
    if (ok)
        *ok = false;
    if (!createTable(table, column))
        return {};
    const QString quotedTable = QtSQLite::quoteIdentifier(table);
    const QString quotedColumn = QtSQLite::quoteIdentifier(column);
    // Qt's connection names are shared by the whole process, and a connection may only be used in
    // the thread that opened it, hence the thread id in the name.
    const QString name = QStringLiteral("Utilities-update-%1")
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    QStringList before;
    QStringList after;
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QSqlQuery query(db);
        // Taking the write lock before the read stops another process from changing the rows
        // between the SELECT and the rewrite. A lock held elsewhere is waited for up to the 5000
        // ms set above.
        if (!db.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE;"))) {
            qWarning() << "cannot open the device cache database" << db.lastError().text()
                       << query.lastError().text();
        } else {
            bool good = query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid;")
                                       .arg(quotedColumn, quotedTable));
            while (good && query.next())
                before << query.value(0).toString();
            // The callback runs with the transaction open and the mutex held. It must not call
            // back into the cache table functions, because the mutex is not recursive and the
            // thread would block itself.
            after = good ? change(before) : before;
            // The comparison includes order, so a mere reordering is written, while an unchanged
            // list costs no write.
            if (good && after != before) {
                // Inserting into the emptied table numbers the rows in list order, which is what
                // ORDER BY rowid reads back: changing A, B to B, A stores B as row 1 and A as row
                // 2.
                good = query.exec(QStringLiteral("DELETE FROM %1;").arg(quotedTable))
                       && query.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES (?);")
                                            .arg(quotedTable, quotedColumn));
                for (int i = 0; good && i < after.size(); ++i) {
                    query.addBindValue(after.at(i));
                    good = query.exec();
                }
            }
            if (!good)
                qWarning() << "cannot change a table of the device cache database"
                           << query.lastError().text();
            // Ends the active statement so that it holds no cursor when the transaction is
            // committed.
            query.finish();
            done = good && query.exec(QStringLiteral("COMMIT;"));
            // Also covers a COMMIT that failed, which can leave the transaction open.
            if (!done)
                query.exec(QStringLiteral("ROLLBACK;"));
            query.finish();
        }
        // Drops the query's hold on the connection before it is closed. Together with the end of
        // this block, which destroys db, it lets removeDatabase run without Qt warning that the
        // connection is still in use.
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (ok)
        *ok = done;
    // After a failure the caller gets the rows as read, not the list that was never stored; if the
    // database did not open, that is an empty list.
    return done ? after : before;
}

} // namespace

// Returns true only when damage was found and the files were moved. A missing file, a sound one
// and one that could not be checked all give false.
bool Utilities::setAsideCorruptCacheDatabase()
{
    QMutexLocker lock(&databaseMutex());
    const QString path = Utilities::getDatabasePath();
    if (!QFileInfo::exists(path))
        return false;
    // Only SQLite's own verdict counts: a busy or unreadable file is not corrupt.
    QString problem;
    // A fixed name is enough, since the mutex allows one check at a time.
    const QString name = QStringLiteral("Utilities-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QSqlQuery query(db);
        if (db.open()) {
            if (!query.exec(QStringLiteral("PRAGMA quick_check;"))) {
                // Other error codes leave the problem text empty, and with it the file in place.
                static const QStringList corruptCodes{QStringLiteral("11"), QStringLiteral("26")};
                if (corruptCodes.contains(query.lastError().nativeErrorCode()))
                    problem = query.lastError().text();
            } else if (query.next() && query.value(0).toString() != QLatin1String("ok")) {
                // The check can run without an SQL error and still report damage in its rows; the
                // first row serves as the description.
                problem = query.value(0).toString();
            }
            query.finish();
        }
        query = QSqlQuery();
        db.close();
    }
    // The connection has to be gone before the renames below, as some systems refuse to rename an
    // open file.
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty())
        return false;
    // Built once, so the database and its companions carry the same time stamp and can be matched
    // later.
    const QString suffix =
        QStringLiteral(".corrupt-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // A journal left beside it belongs to the old file: a new database must not
    // roll it back into itself.
    for (const QString& companion : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                     QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + companion) && !QFile::rename(path + companion, path + companion + suffix)) {
            qWarning().noquote() << "the device cache database is corrupt (" + problem
                                        + ") and cannot be moved aside";
            return false;
        }
    }
    qWarning().noquote() << "the device cache database was corrupt (" + problem + "): moved aside as"
                         << path + suffix << "and started anew";
    return true;
}

// When both ids are equal, say "abc", the table is "abcDevice"; otherwise it is the device id
// alone.
QString Utilities::profileSortTableName(const QString& softwareUUID, const QString& deviceUUID)
{
    return deviceUUID == softwareUUID ? deviceUUID + QStringLiteral("Device") : deviceUUID;
}

// Creates the table if it is missing. An empty list can mean no rows or a failed read.
QStringList Utilities::readCacheTable(const QString& table, const QString& column)
{
    QMutexLocker lock(&databaseMutex());
    return readColumn(table, column);
}

// Takes the lock that updateColumn relies on. The result is the list now stored, or the earlier
// rows on failure; pass ok to tell the two apart.
QStringList Utilities::updateCacheTable(const QString& table, const QString& column,
                                        const std::function<QStringList(const QStringList&)>& change,
                                        bool* ok)
{
    QMutexLocker lock(&databaseMutex());
    return updateColumn(table, column, change, ok);
}

QStringList Utilities::getProfileSortList(const QString& softwareUUID, const QString& deviceUUID,
                                          const QStringList& profiles)
{
    if (deviceUUID.isEmpty())
        return profiles;
    // Seeds an empty table and reads a filled one in a single transaction. Once rows exist they
    // win over the passed profiles, and returning them unchanged avoids a write.
    const QStringList stored = updateCacheTable(
        profileSortTableName(softwareUUID, deviceUUID), QStringLiteral("Profile"),
        [&profiles](const QStringList& rows) { return rows.isEmpty() ? profiles : rows; });
    // Reached when the database failed or there was nothing to seed; the caller's own order then
    // stands.
    if (stored.isEmpty())
        return profiles;
    // Keeps the first place of a repeated name, so A, B, A becomes A, B. Only the returned list is
    // cleaned, not the table.
    QStringList unique;
    for (const QString& name : stored) {
        if (!unique.contains(name))
            unique << name;
    }
    return unique;
}

void Utilities::setProfileSortList(const QString& softwareUUID, const QString& deviceUUID,
                                   const QStringList& profiles)
{
    if (deviceUUID.isEmpty())
        return;
    // Ignores the old rows and replaces them all. An empty list clears the table, so the next
    // getProfileSortList seeds it again from its own argument.
    updateCacheTable(profileSortTableName(softwareUUID, deviceUUID), QStringLiteral("Profile"),
                     [&profiles](const QStringList&) { return profiles; });
}
