/*
 * Runs keychain jobs one at a time: load, save and clear queue an operation, startNext turns the
 * head of the queue into a job, and finish takes its answer and starts the next. An error other
 * than a missing entry, or no answer in time, empties the queue and turns the store off for the
 * rest of the run. A read whose job has started is reported through loaded on each of these paths,
 * with an empty map on failure. The group key must be set before the first operation, since a job
 * takes it when it starts.
 */
#include "o0settingsstore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <qt5keychain/keychain.h>

O0SettingsStore::O0SettingsStore(const QString& encryptionKey, QObject* parent)
    : QObject(parent), m_encryptionKey(encryptionKey)
{
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(answerTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        // The job may still end; its answer is no longer wanted.
        m_running->disconnect(this);
        // The job deletes itself when it ends, so this pointer must not be kept past the
        // disconnect.
        m_running = nullptr;
        const Operation op = m_current;
        markUnavailable(QStringLiteral("the keychain did not answer"));
        if (op.kind == Kind::Read)
            reportRead(QString());
    });
}

O0SettingsStore::~O0SettingsStore()
{
    // A job still running is left to end and delete itself without calling back.
    if (m_running)
        m_running->disconnect(this);
}

void O0SettingsStore::load()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    enqueue({Kind::Read, QString()});
}

void O0SettingsStore::save(const QVariantMap& values)
{
    if (!m_available) {
        reportLoss();
        return;
    }
    enqueue({Kind::Write, QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact))});
}

void O0SettingsStore::clear()
{
    if (!m_available)
        return;
    enqueue({Kind::Delete, QString()});
}

void O0SettingsStore::enqueue(const Operation& op)
{
    m_queue.enqueue(op);
    startNext();
}

void O0SettingsStore::startNext()
{
    // One job at a time keeps the order: a delete queued after a write cannot overtake it.
    if (m_running || m_queue.isEmpty() || !m_available)
        return;
    m_current = m_queue.dequeue();
    QKeychain::Job* job = nullptr;
    switch (m_current.kind) {
    case Kind::Read:
        job = new QKeychain::ReadPasswordJob(serviceName());
        break;
    case Kind::Write: {
        auto* write = new QKeychain::WritePasswordJob(serviceName());
        write->setTextData(m_current.text);
        job = write;
        break;
    }
    case Kind::Delete:
        job = new QKeychain::DeletePasswordJob(serviceName());
        break;
    }
    // The tokens go to the keychain or nowhere: never into a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(m_groupKey);
    m_running = job;
    connect(job, &QKeychain::Job::finished, this, &O0SettingsStore::finish);
    // Timer, m_running and connection are all set before start, so even an answer given inside
    // start is handled and stops the timer.
    m_timeout->start();
    job->start();
}

void O0SettingsStore::finish(QKeychain::Job* job)
{
    if (job != m_running)
        return;
    m_running = nullptr;
    m_timeout->stop();
    // Copied because startNext below overwrites m_current.
    const Operation op = m_current;
    const QKeychain::Error error = job->error();
    // A missing entry is no failure: a first read ends as empty text, a delete has nothing left to
    // do.
    const bool missing = error == QKeychain::EntryNotFound;
    if (error != QKeychain::NoError && !missing) {
        markUnavailable(job->errorString());
        if (op.kind == Kind::Write)
            reportLoss();
        if (op.kind == Kind::Read)
            reportRead(QString());
        return;
    }
    QString text;
    if (op.kind == Kind::Read && !missing)
        text = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
    startNext();
    if (op.kind == Kind::Read)
        reportRead(text);
}

void O0SettingsStore::reportLoss()
{
    // Said when it matters: there are tokens now, and they will not last.
    if (m_lossReported)
        return;
    m_lossReported = true;
    qWarning().noquote() << "No keychain for the sign-in tokens; they are kept for this run only:"
                         << m_unavailableReason;
}

void O0SettingsStore::markUnavailable(const QString& why)
{
    if (!m_available)
        return;
    m_available = false;
    m_queue.clear();
    m_unavailableReason = why;
    // Nothing is lost yet: without tokens there is nothing to keep.
    qInfo().noquote() << "No keychain for the sign-in tokens:" << why;
}

void O0SettingsStore::reportRead(const QString& text)
{
    // Set before the signal, so a slot asking isLoaded() gets true. Text that is no JSON object
    // becomes an empty map.
    m_loaded = true;
    emit loaded(QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap());
}
