#pragma once

#include <QObject>
#include <QQueue>
#include <QString>

class QTimer;

namespace QKeychain {
class Job;
}

// Secrets of one service in the user's keychain, asked without waiting: every
// read, write and delete is reported by a signal, in the order of the calls
// (one keychain job at a time). The callers build their windows while the
// program starts, so nothing here runs a nested event loop. A keychain that
// does not answer within answerTimeoutMs counts as none; no secret is ever
// written anywhere else.
class TBKeychainStore : public QObject
{
    Q_OBJECT

public:
    enum Result { Done, NotFound, Unavailable };
    Q_ENUM(Result)

    static constexpr int answerTimeoutMs = 5000;

    explicit TBKeychainStore(const QString& service, QObject* parent = nullptr);
    ~TBKeychainStore() override;

    QString service() const { return m_service; }

    void read(const QString& key);
    void write(const QString& key, const QString& text);
    void remove(const QString& key);

signals:
    // text is empty unless result is Done.
    void sigReadFinished(QString key, TBKeychainStore::Result result, QString text);
    void sigWriteFinished(QString key, TBKeychainStore::Result result, QString errorText);
    void sigDeleteFinished(QString key, TBKeychainStore::Result result, QString errorText);

private:
    enum class Kind { Read, Write, Delete };
    struct Operation
    {
        Kind kind;
        QString key;
        QString text;
    };

    void startNext();
    void finish(QKeychain::Job* job);
    void report(const Operation& op, Result result, const QString& text);

    QString m_service;
    QQueue<Operation> m_queue;
    QKeychain::Job* m_running = nullptr;
    Operation m_current{Kind::Read, QString(), QString()};
    QTimer* m_timeout = nullptr;
};
