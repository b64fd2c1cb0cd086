/*
 * Sends requests with the client's access token and ends them through finish, which removes the
 * entry from m_pending; a timer, reply or queued call that comes later for that id finds no entry
 * and does nothing. start files the entry and then refuses it, lets it wait for a renewal or
 * queues its sending, while one timer covers the whole time, waiting included.
 */
#include "o2requestor.h"

#include <QAtomicInt>
#include <QNetworkAccessManager>
#include <QTimer>

#include "o2.h"

namespace {
QAtomicInt lastId;
}

O2Requestor::O2Requestor(QNetworkAccessManager* manager, O2* authenticator, QObject* parent)
    : QObject(parent), m_manager(manager), m_o2(authenticator)
{
    if (m_o2)
        connect(m_o2, &O2::refreshFinished, this, &O2Requestor::onTokenRenewed);
}

O2Requestor::~O2Requestor()
{
    // Disconnected before abort, which emits finished at once: the handler would otherwise erase
    // entries while this loop walks them.
    for (Pending& p : m_pending) {
        if (p.reply) {
            p.reply->disconnect(this);
            p.reply->abort();
            p.reply->deleteLater();
        }
    }
}

int O2Requestor::get(const QNetworkRequest& request, int timeoutMs)
{
    return start(request, QByteArray(), false, timeoutMs);
}

int O2Requestor::post(const QNetworkRequest& request, const QByteArray& data, int timeoutMs)
{
    return start(request, data, true, timeoutMs);
}

int O2Requestor::start(const QNetworkRequest& request, const QByteArray& data, bool post, int timeoutMs)
{
    const int id = ++lastId;
    // This reference holds only until m_pending changes, so it is not used after renewToken.
    Pending& p = m_pending[id];
    p.request = request;
    p.data = data;
    p.post = post;
    p.timer = new QTimer(this);
    p.timer->setSingleShot(true);
    connect(p.timer, &QTimer::timeout, this, [this, id] { onTimeout(id); });
    p.timer->start(qMax(0, timeoutMs));

    if (!m_o2 || !m_o2->linked()) {
        QMetaObject::invokeMethod(this, [this, id] {
            finish(id, QNetworkReply::AuthenticationRequiredError, QByteArray(), QStringLiteral("Not signed in"));
        }, Qt::QueuedConnection);
        return id;
    }
    if (m_o2->expiresSoon()) {
        // Marked before the call, since renewToken can report before it returns and onTokenRenewed
        // takes only marked entries.
        p.waitsForToken = true;
        m_o2->renewToken();
        return id;
    }
    QMetaObject::invokeMethod(this, [this, id] { send(id); }, Qt::QueuedConnection);
    return id;
}

void O2Requestor::send(int id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end() || it->reply)
        return;
    // Checked again because the account may have been unlinked since start.
    if (!m_o2 || !m_o2->linked()) {
        finish(id, QNetworkReply::AuthenticationRequiredError, QByteArray(), QStringLiteral("Not signed in"));
        return;
    }
    QNetworkRequest request = it->request;
    // The token is read now, not in start, so a request that waited carries the renewed one.
    request.setRawHeader("Authorization", m_headerFormat.arg(m_o2->token()).toUtf8());
    QNetworkReply* reply = it->post ? m_manager->post(request, it->data) : m_manager->get(request);
    it->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, id, reply] {
        auto p = m_pending.find(id);
        if (p == m_pending.end() || p->reply != reply)
            return;
        reply->deleteLater();
        // An aborted reply reports a cancelled operation; timedOut turns that into the timeout the
        // caller expects.
        const QNetworkReply::NetworkError error = p->timedOut ? QNetworkReply::TimeoutError : reply->error();
        const QString errorText = p->timedOut ? QStringLiteral("The request timed out") : reply->errorString();
        // An aborted reply has nothing left to read.
        const QByteArray data = p->timedOut ? QByteArray() : reply->readAll();
        finish(id, error, data, error == QNetworkReply::NoError ? QString() : errorText);
    });
}

void O2Requestor::onTokenRenewed(bool ok)
{
    // Collected first: finish erases entries and its slots may add new ones, either of which would
    // upset the iteration.
    QList<int> waiting;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->waitsForToken) {
            it->waitsForToken = false;
            waiting.append(it.key());
        }
    }
    for (int id : waiting) {
        if (ok)
            send(id);
        else
            finish(id, QNetworkReply::AuthenticationRequiredError, QByteArray(),
                   QStringLiteral("The access token could not be renewed"));
    }
}

void O2Requestor::onTimeout(int id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // abort emits finished, and that handler ends the request. Without a reply, it is ended
    // directly below.
    if (it->reply) {
        it->timedOut = true;
        it->reply->abort();
        return;
    }
    finish(id, QNetworkReply::TimeoutError, QByteArray(), QStringLiteral("The request timed out"));
}

void O2Requestor::finish(int id, QNetworkReply::NetworkError error, const QByteArray& data, const QString& errorString)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // Not deleted outright, as this may run inside the timer's own timeout signal.
    if (it->timer)
        it->timer->deleteLater();
    // Entry gone and error text stored before the signal: a slot can read errorString(id) and
    // start new requests.
    m_pending.erase(it);
    m_errorStrings.insert(id, errorString);
    emit finished(id, error, data);
}
