/*
 * Runs single SQL statements against an SQLite file, each on a connection that lives for that one
 * call. Calls that run SQL go through withQuery, which opens, prepares, binds and executes, hands
 * the live query to a callable and then tears the connection down; its callers differ in what that
 * callable collects. Rows become JSON before the connection goes away, so a result does not depend
 * on an open database. Handles are heap objects tracked in m_statements, and that set decides
 * whether a handle may be read or freed.
 */
#include "qtsqlite.h"

#include <QAtomicInteger>
#include <QJsonValue>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtDebug>

struct QtSQLiteStatement
{
    QJsonArray rows;
};

namespace {

QAtomicInteger<quint64> nextSerial{1};

// Columns that share a name fall onto one key and the later one wins: SELECT 1 AS a, 2 AS a gives
// {"a":2}.
QJsonObject recordToJson(const QSqlRecord& record)
{
    QJsonObject row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), QJsonValue::fromVariant(record.value(i)));
    return row;
}

// Only the statement's first word goes into the log: the values may be secrets.
QString verb(const QString& sql)
{
    // Trimmed first, because a leading space would make the first section empty.
    return sql.trimmed().section(QLatin1Char(' '), 0, 0).left(16);
}

} // namespace

// Relaxed ordering is enough: the number only has to be unique and guards no other memory.
QtSQLite::QtSQLite() : m_serial(nextSerial.fetchAndAddRelaxed(1)) {}

QtSQLite::~QtSQLite()
{
    qDeleteAll(m_statements);
}

// fn runs only after a successful exec and while the query is still open, so on false the caller's
// output is untouched.
template <typename Fn>
bool QtSQLite::withQuery(const QString& dbPath, const QString& sql, const QVariantList& values,
                         Fn&& fn)
{
    if (dbPath.isEmpty()) {
        qWarning() << "QtSQLite: no database path for" << verb(sql);
        return false;
    }
    // Unique per object and thread: a connection may only be used by the
    // thread that made it, and one object may be used from several threads.
    const QString name = QStringLiteral("QtSQLite-%1-%2")
                             .arg(m_serial)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (!db.open()) {
            qWarning() << "QtSQLite: cannot open" << dbPath << db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.prepare(sql)) {
                qWarning() << "QtSQLite: cannot prepare" << verb(sql) << query.lastError().text();
            } else {
                for (const QVariant& v : values)
                    query.addBindValue(v);
                if (!query.exec()) {
                    qWarning() << "QtSQLite: cannot run" << verb(sql) << query.lastError().text();
                } else {
                    fn(query);
                    ok = true;
                }
            }
            query.finish();
            db.close();
        }
    }
    // db and query have left their scope by now. Removing a connection while objects still use it
    // makes Qt warn and leaves them without a working connection.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool QtSQLite::executeSqlCmdBySetup(const TextArgument& dbPath, const TextArgument& sql)
{
    return withQuery(dbPath.text(), sql.text(), {}, [](QSqlQuery&) {});
}

bool QtSQLite::executeSqlCmd(const TextArgument& dbPath, const TextArgument& sql,
                             const QVariantList& values)
{
    return withQuery(dbPath.text(), sql.text(), values, [](QSqlQuery&) {});
}

// A failed query and one without rows both give an empty array; getSQLStmt tells them apart by its
// null handle.
QJsonArray QtSQLite::selectRows(const TextArgument& dbPath, const TextArgument& sql,
                                const QVariantList& values)
{
    QJsonArray rows;
    withQuery(dbPath.text(), sql.text(), values, [&rows](QSqlQuery& query) {
        while (query.next())
            rows.append(recordToJson(query.record()));
    });
    return rows;
}

QtSQLite::SQLStmt QtSQLite::getSQLStmt(const TextArgument& dbPath, const TextArgument& sql,
                                       const QVariantList& values)
{
    auto* stmt = new QtSQLiteStatement;
    const bool ok = withQuery(dbPath.text(), sql.text(), values, [stmt](QSqlQuery& query) {
        while (query.next())
            stmt->rows.append(recordToJson(query.record()));
    });
    if (!ok) {
        delete stmt;
        return nullptr;
    }
    m_statements.insert(stmt);
    return stmt;
}

// The set lookup compares the pointer value and comes before the first dereference, so a handle
// that the set does not hold is not read.
QJsonObject QtSQLite::stmtToJson(SQLStmt stmt) const
{
    // Rows are appended in insertion order, so the last one carries the most
    // recent values.
    if (!stmt || !m_statements.contains(stmt) || stmt->rows.isEmpty())
        return {};
    return stmt->rows.last().toObject();
}

void QtSQLite::releaseSQLStmt(SQLStmt stmt)
{
    if (!stmt)
        return;
    // Removal from the set comes before the delete, so a second release of the same handle ends in
    // the warning.
    if (!m_statements.remove(stmt)) {
        qWarning() << "QtSQLite: release of a statement this object does not hold";
        return;
    }
    delete stmt;
}

// For example a"b becomes "a""b".
QString QtSQLite::quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
