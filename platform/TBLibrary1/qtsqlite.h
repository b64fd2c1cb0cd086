#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVariantList>

#include "textargument.h"

struct QtSQLiteStatement;

// Small access to the SQLite files of the program over QtSql's SQLite driver.
// One object per statement (or a few), no parent. Every call opens its own
// connection under a name unique to the object and the calling thread and
// closes it before returning, so objects may be used from any thread.
//
// Statements that carry outside text bind it (the calls with `values`, `?`
// placeholders) and put names in through quoteIdentifier.
class QtSQLite
{
public:
    using SQLStmt = QtSQLiteStatement*;

    QtSQLite();
    ~QtSQLite();
    QtSQLite(const QtSQLite&) = delete;
    QtSQLite& operator=(const QtSQLite&) = delete;

    // Runs one statement; false (and a warning) when it cannot be run.
    bool executeSqlCmdBySetup(const TextArgument& dbPath, const TextArgument& sql);
    // The same with the `?` placeholders of `sql` bound to `values` in order.
    bool executeSqlCmd(const TextArgument& dbPath, const TextArgument& sql,
                       const QVariantList& values);

    // Runs a query and keeps its result in a handle for stmtToJson; null when
    // the query fails. Every handle is given back through releaseSQLStmt (the
    // object frees the ones left over when it ends).
    SQLStmt getSQLStmt(const TextArgument& dbPath, const TextArgument& sql,
                       const QVariantList& values = {});
    // The values of the last row of the result keyed by column name; {} when
    // the result has no rows or the handle is null.
    QJsonObject stmtToJson(SQLStmt stmt) const;
    void releaseSQLStmt(SQLStmt stmt);

    // Every row of a (bound) query, each as an object keyed by column name.
    QJsonArray selectRows(const TextArgument& dbPath, const TextArgument& sql,
                          const QVariantList& values = {});

    // `name` as an SQL identifier: in double quotes, inner quotes doubled.
    static QString quoteIdentifier(const QString& name);

private:
    template <typename Fn>
    bool withQuery(const QString& dbPath, const QString& sql, const QVariantList& values, Fn&& fn);

    quint64 m_serial;
    QSet<SQLStmt> m_statements;
};
