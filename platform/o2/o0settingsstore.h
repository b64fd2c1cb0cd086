#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QVariantMap>

class QTimer;

namespace QKeychain {
class Job;
}

// Where an OAuth client keeps its tokens: one keychain entry of the service
// below, named after the group key, holding the token fields as JSON. The entry
// is read once, without waiting (a keychain that gives no answer within
// answerTimeoutMs counts as none), and written on every change. Without a
// keychain the tokens live in memory for the run: nothing goes to a plain file.
class O0SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString groupKey READ groupKey WRITE setGroupKey)

public:
    static constexpr int answerTimeoutMs = 5000;
    static QString serviceName() { return QStringLiteral("keychain.tessaboard.project.app.oauth"); }

    // The keychain encrypts its entries itself; the key names this client's
    // store and is never written anywhere.
    explicit O0SettingsStore(const QString& encryptionKey, QObject* parent = nullptr);
    ~O0SettingsStore() override;

    QString groupKey() const { return m_groupKey; }
    void setGroupKey(const QString& groupKey) { m_groupKey = groupKey; }

    // Starts the one read; loaded() reports it (an entry missing or no keychain:
    // an empty map).
    void load();
    bool isLoaded() const { return m_loaded; }
    bool isAvailable() const { return m_available; }

    void save(const QVariantMap& values);
    void clear();

signals:
    void loaded(QVariantMap values);

private:
    enum class Kind { Read, Write, Delete };
    struct Operation
    {
        Kind kind;
        QString text;
    };

    void enqueue(const Operation& op);
    void startNext();
    void finish(QKeychain::Job* job);
    void markUnavailable(const QString& why);
    void reportLoss();
    void reportRead(const QString& text);

    QString m_encryptionKey;
    QString m_groupKey;
    bool m_loaded = false;
    bool m_loadStarted = false;
    bool m_available = true;
    bool m_lossReported = false;
    QString m_unavailableReason;
    QQueue<Operation> m_queue;
    QKeychain::Job* m_running = nullptr;
    Operation m_current{Kind::Read, QString()};
    QTimer* m_timeout = nullptr;
};
