/*
 * Keeps a set of tokens in memory and mirrors it to an optional O0SettingsStore. setStore starts
 * the load, onStoreLoaded takes over the stored values, and storeRead then releases the callbacks
 * held by whenStoreRead. Tokens set or cleared while the load is still running win over what the
 * store held.
 */
#include "o0baseauth.h"

#include <QPointer>

#include "o0settingsstore.h"

namespace {
// save writes under these keys and onStoreLoaded reads them, so a renamed key would lose values
// already stored.
const QString kToken = QStringLiteral("access_token");
const QString kRefreshToken = QStringLiteral("refresh_token");
const QString kExpires = QStringLiteral("expires_at");
const QString kExtra = QStringLiteral("extra_tokens");
}  // namespace

O0BaseAuth::O0BaseAuth(QObject* parent) : QObject(parent) {}

void O0BaseAuth::setStore(O0SettingsStore* store)
{
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (!store)
        return;
    connect(store, &O0SettingsStore::loaded, this, &O0BaseAuth::onStoreLoaded);
    store->load();
}

bool O0BaseAuth::isStoreRead() const
{
    return !m_store || m_store->isLoaded();
}

void O0BaseAuth::whenStoreRead(QObject* context, const std::function<void()>& f)
{
    if (isStoreRead()) {
        f();
        return;
    }
    // The helper is the receiver, so deleting it ends the connection. A context destroyed
    // meanwhile makes the callback lapse.
    auto* once = new QObject(this);
    QPointer<QObject> guard(context);
    connect(this, &O0BaseAuth::storeRead, once, [once, guard, f] {
        once->deleteLater();
        once->disconnect();
        if (guard)
            f();
    });
}

void O0BaseAuth::onStoreLoaded(const QVariantMap& values)
{
    if (!m_changedBeforeRead) {
        m_token = values.value(kToken).toString();
        m_refreshToken = values.value(kRefreshToken).toString();
        m_expires = values.value(kExpires).toLongLong();
        m_extraTokens = values.value(kExtra).toMap();
        setLinked(!m_token.isEmpty() || !m_refreshToken.isEmpty());
    }
    emit storeRead();
}

void O0BaseAuth::setTokens(const QString& token, const QString& refreshToken, qint64 expires,
                           const QVariantMap& extraTokens)
{
    m_changedBeforeRead = m_changedBeforeRead || !isStoreRead();
    m_token = token;
    // An empty refresh token or extra map keeps the old one, since a refresh reply may omit them.
    // The linked state is not touched here.
    if (!refreshToken.isEmpty())
        m_refreshToken = refreshToken;
    m_expires = expires;
    if (!extraTokens.isEmpty())
        m_extraTokens = extraTokens;
    save();
}

void O0BaseAuth::clearTokens()
{
    m_changedBeforeRead = m_changedBeforeRead || !isStoreRead();
    m_token.clear();
    m_refreshToken.clear();
    m_expires = 0;
    m_extraTokens.clear();
    if (m_store)
        m_store->clear();
    setLinked(false);
}

void O0BaseAuth::setLinked(bool linked)
{
    if (m_linked == linked)
        return;
    m_linked = linked;
    emit linkedChanged();
}

void O0BaseAuth::save()
{
    if (!m_store)
        return;
    m_store->save({{kToken, m_token}, {kRefreshToken, m_refreshToken}, {kExpires, m_expires}, {kExtra, m_extraTokens}});
}
