/*
 * Runs keychain operations one after another as QtKeychain jobs and reports each outcome by a
 * signal. The public calls only queue an operation and poke startNext(), which does nothing while
 * a job is running. finish() or the timeout then frees the slot and moves the queue on. m_running
 * marks the slot as taken, and m_current is the operation that belongs to it.
 */
#include "tbkeychainstore.h"

#include <QTimer>

#include <qt5keychain/keychain.h>

TBKeychainStore::TBKeychainStore(const QString& service, QObject* parent) : QObject(parent), m_service(service)
{
    qRegisterMetaType<TBKeychainStore::Result>();
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(answerTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        // The job may still end; its answer is no longer wanted.
        m_running->disconnect(this);
        // Frees the slot for startNext(). The abandoned job is not deleted here, since it was set
        // to delete itself when it ends.
        m_running = nullptr;
        report(m_current, Unavailable, QStringLiteral("the keychain did not answer"));
        startNext();
    });
}

TBKeychainStore::~TBKeychainStore()
{
    // The job has no parent and may outlive the store. Operations still in the queue are dropped
    // without a signal.
    if (m_running)
        m_running->disconnect(this);
}

void TBKeychainStore::read(const QString& key)
{
    m_queue.enqueue({Kind::Read, key, QString()});
    startNext();
}

void TBKeychainStore::write(const QString& key, const QString& text)
{
    m_queue.enqueue({Kind::Write, key, text});
    startNext();
}

void TBKeychainStore::remove(const QString& key)
{
    m_queue.enqueue({Kind::Delete, key, QString()});
    startNext();
}

void TBKeychainStore::startNext()
{
    if (m_running || m_queue.isEmpty())
        return;
    m_current = m_queue.dequeue();
    QKeychain::Job* job = nullptr;
    switch (m_current.kind) {
    case Kind::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Kind::Write: {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(m_current.text);
        job = write;
        break;
    }
    case Kind::Delete:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // The secret goes to the keychain or nowhere: never into a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(m_current.key);
    m_running = job;
    connect(job, &QKeychain::Job::finished, this, &TBKeychainStore::finish);
    // Started before the job: if the job ended within start(), finish() would stop the timer first
    // and a later start would leave it running with nothing to watch.
    m_timeout->start();
    job->start();
}

void TBKeychainStore::finish(QKeychain::Job* job)
{
    if (job != m_running)
        return;
    m_running = nullptr;
    m_timeout->stop();
    // A missing entry is a normal answer and kept apart; every other error, such as refused
    // access, becomes Unavailable.
    const QKeychain::Error error = job->error();
    Result result = Done;
    if (error == QKeychain::EntryNotFound)
        result = NotFound;
    else if (error != QKeychain::NoError)
        result = Unavailable;
    QString text;
    // The cast holds because startNext() creates a ReadPasswordJob for Kind::Read.
    if (m_current.kind == Kind::Read && result == Done)
        text = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
    else if (result == Unavailable)
        text = job->errorString();
    // A copy, because startNext() overwrites m_current with the next operation before this one is
    // reported.
    const Operation op = m_current;
    // The next job starts before the report, so a slot that asks again queues
    // behind what was asked before it.
    startNext();
    report(op, result, text);
}

void TBKeychainStore::report(const Operation& op, Result result, const QString& text)
{
    switch (op.kind) {
    case Kind::Read:
        emit sigReadFinished(op.key, result, result == Done ? text : QString());
        break;
    case Kind::Write:
        emit sigWriteFinished(op.key, result, result == Unavailable ? text : QString());
        break;
    case Kind::Delete:
        emit sigDeleteFinished(op.key, result, result == Unavailable ? text : QString());
        break;
    }
}
