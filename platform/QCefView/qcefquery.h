#pragma once

#include <QMetaType>
#include <QString>

// One request that page JavaScript sent through the bridge
// (window.CallBridge.query({request, onSuccess, onFailure})). The program answers
// it later with QCefView::responseQuery; the page's onSuccess or onFailure runs then.
class QCefQuery
{
public:
    QCefQuery() = default;
    QCefQuery(const QString& request, qint64 id) : m_request(request), m_id(id) {}

    QString request() const { return m_request; }
    qint64 id() const { return m_id; }

    // success: onSuccess(response); otherwise onFailure(error, response).
    void setResponseResult(bool success, const QString& response, int error = 0)
    {
        m_success = success;
        m_response = response;
        m_error = error;
    }
    bool result() const { return m_success; }
    QString response() const { return m_response; }
    int error() const { return m_error; }

private:
    QString m_request;
    qint64 m_id = -1;
    bool m_success = false;
    QString m_response;
    int m_error = 0;
};

Q_DECLARE_METATYPE(QCefQuery)
