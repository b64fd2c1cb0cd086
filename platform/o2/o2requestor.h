#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QTimer;
class O2;

// Authorized requests of a linked O2 client. Each get or post returns an id
// (unique in the program) and ends with exactly one finished signal carrying
// it, never before the call has returned. An access token about to end is
// renewed first; when that fails the request ends as a refused one
// (AuthenticationRequiredError), as an HTTP 401 answer does. A request still
// open after its timeout ends with TimeoutError.
class O2Requestor : public QObject
{
    Q_OBJECT

public:
    O2Requestor(QNetworkAccessManager* manager, O2* authenticator, QObject* parent = nullptr);
    ~O2Requestor() override;

    // The Authorization header's value, "%1" standing for the access token.
    void setAuthorizationHeaderFormat(const QString& format) { m_headerFormat = format; }
    // The error text of the answer to request id ("" while it runs).
    QString errorString(int id) const { return m_errorStrings.value(id); }

public slots:
    int get(const QNetworkRequest& request, int timeoutMs);
    int post(const QNetworkRequest& request, const QByteArray& data, int timeoutMs);

signals:
    void finished(int id, QNetworkReply::NetworkError error, QByteArray data);

private:
    struct Pending
    {
        QNetworkRequest request;
        QByteArray data;
        bool post = false;
        bool waitsForToken = false;
        bool timedOut = false;
        QPointer<QNetworkReply> reply;
        QTimer* timer = nullptr;
    };

    int start(const QNetworkRequest& request, const QByteArray& data, bool post, int timeoutMs);
    void send(int id);
    void onTokenRenewed(bool ok);
    void onTimeout(int id);
    void finish(int id, QNetworkReply::NetworkError error, const QByteArray& data, const QString& errorString);

    QNetworkAccessManager* m_manager;
    QPointer<O2> m_o2;
    QString m_headerFormat = QStringLiteral("Bearer %1");
    QHash<int, Pending> m_pending;
    QHash<int, QString> m_errorStrings;
};
