#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class O0SettingsStore;

// What every OAuth client of the program shares: its registration (client id
// and secret), the local port the browser is sent back to, the tokens and
// whether they make the account linked. The tokens live in the store handed
// over with setStore; until its one read has reported, the account counts as
// not linked and whenStoreRead() keeps what waits for it.
class O0BaseAuth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId)
    Q_PROPERTY(QString clientSecret READ clientSecret WRITE setClientSecret)
    Q_PROPERTY(int localPort READ localPort WRITE setLocalPort)
    Q_PROPERTY(bool linked READ linked NOTIFY linkedChanged)
    Q_PROPERTY(QVariantMap extraTokens READ extraTokens)

public:
    explicit O0BaseAuth(QObject* parent = nullptr);

    QString clientId() const { return m_clientId; }
    void setClientId(const QString& value) { m_clientId = value; }
    QString clientSecret() const { return m_clientSecret; }
    void setClientSecret(const QString& value) { m_clientSecret = value; }
    int localPort() const { return m_localPort; }
    void setLocalPort(int value) { m_localPort = value; }

    bool linked() const { return m_linked; }
    QVariantMap extraTokens() const { return m_extraTokens; }

    // Takes the store (not its ownership) and starts its read.
    void setStore(O0SettingsStore* store);
    bool isStoreRead() const;
    // Runs f once the store's read has reported (at once when it has).
    void whenStoreRead(QObject* context, const std::function<void()>& f);

    QString token() const { return m_token; }
    QString refreshToken() const { return m_refreshToken; }
    // Seconds since the epoch at which the access token ends, 0 when unknown.
    qint64 expires() const { return m_expires; }

signals:
    void linkedChanged();
    void linkingFailed();
    void linkingSucceeded();
    void openBrowser(QUrl url);
    void closeBrowser();
    void storeRead();

protected:
    // The tokens of one answer; an empty refresh token keeps the stored one.
    void setTokens(const QString& token, const QString& refreshToken, qint64 expires, const QVariantMap& extraTokens);
    void clearTokens();
    void setLinked(bool linked);

private:
    void onStoreLoaded(const QVariantMap& values);
    void save();

    QString m_clientId;
    QString m_clientSecret;
    int m_localPort = 0;
    bool m_linked = false;
    QString m_token;
    QString m_refreshToken;
    qint64 m_expires = 0;
    QVariantMap m_extraTokens;
    O0SettingsStore* m_store = nullptr;
    // Tokens won before the read reported outrank what it brings.
    bool m_changedBeforeRead = false;
};
