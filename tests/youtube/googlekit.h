/*
 * Runs a fake server process and steers it through two files in a temporary directory: the
 * scenario, which says how to answer, and the log, from which requests() reads back what arrived.
 * start() has to come first, since base() and the addresses configure() writes depend on the port,
 * and configure() has to run before a client is made. Browser closes the loop by catching the
 * addresses the program opens and carrying the redirect back to the program's own listener.
 */
#pragma once

// Google's sign-in and the YouTube API played by fake_google.py on a free
// loopback port, the "GoogleServices/…" settings pointed at it, and the user's
// browser played by a URL handler that follows the authorization redirect.
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "fakeprocess.h"
#include "utilities.h"

namespace GoogleKit {

inline const QString clientId() { return QStringLiteral("tb-test-client.apps.example"); }
inline const QString accessToken() { return QStringLiteral("tb-at-5f2c91"); }
inline const QString refreshToken() { return QStringLiteral("tb-rt-8d03e7"); }
inline const QString email() { return QStringLiteral("u@example.test"); }

// Nothing listens on the sign-in's redirect port.
inline bool redirectPortClosed()
{
    // Being able to listen proves the port is free. The probe is destroyed on return, which
    // releases the port again. Another process holding it also gives false.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 20919);
}

// The PKCE challenge for a verifier: its SHA-256 in URL-safe base64 without padding, so 32 bytes
// become 43 characters.
inline QString s256(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

class FakeGoogle
{
public:
    FakeGoogle() : scenarioFile(dir.filePath(QStringLiteral("scenario.json"))), logFile(dir.filePath(QStringLiteral("log.jsonl"))) {}
    ~FakeGoogle()
    {
        // Waiting after the kill lets the process end before the temporary directory is removed.
        server.kill();
        server.waitForFinished(10000);
    }

    bool start()
    {
        port = FakeProcess::startPrintingPort(server, QStringLiteral("tests/youtube/fake_google.py"),
                                              {scenarioFile, logFile});
        return port > 0;
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // The settings the client reads when it is made; overrides replace some.
    void configure(const QVariantMap& overrides = {}) const
    {
        QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        QVariantMap values{{QStringLiteral("clientId"), clientId()},
                           {QStringLiteral("clientSecret"), QStringLiteral("tb-test-secret")},
                           {QStringLiteral("authorizationUrl"), base() + QStringLiteral("/auth")},
                           {QStringLiteral("tokenUrl"), base() + QStringLiteral("/token")},
                           {QStringLiteral("apiHost"), base()},
                           {QStringLiteral("youtubeApiHost"), base()}};
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            values.insert(it.key(), it.value());
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(QStringLiteral("GoogleServices/") + it.key(), it.value());
        // Written out at once, so a client made next finds the values.
        settings.sync();
    }

    void setScenario(const QJsonObject& scenario) const
    {
        // Written aside and renamed, so a half-written scenario is never seen under the real name.
        // The old file goes first because QFile::rename() does not overwrite.
        QFile f(scenarioFile + QStringLiteral(".new"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        QFile::remove(scenarioFile);
        QVERIFY(QFile::rename(f.fileName(), scenarioFile));
    }

    // Every request logged, or those of one route ("token:refresh_token", "videos" ...).
    QList<QJsonObject> requests(const QString& route = QString()) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : FakeProcess::jsonLines(logFile)) {
            if (!r.isEmpty() && (route.isEmpty() || r.value(QLatin1String("route")).toString() == route))
                out.append(r);
        }
        return out;
    }
    bool waitForRequests(const QString& route, int count) const
    {
        // Counts from the last clearLog(), so waiting for a second request means asking for 2.
        return QTest::qWaitFor([&] { return requests(route).size() >= count; }, 10000);
    }
    void clearLog() const { QFile::remove(logFile); }

    int port = 0;

private:
    // Declared first because the two paths are built from it. The process, declared last, is
    // destroyed before the directory.
    QTemporaryDir dir;
    QString scenarioFile;
    QString logFile;
    QProcess server;
};

// The user's browser: every URL the program opens is kept; while following,
// the authorization address is fetched and its redirect taken to the program's
// listener, as a browser would.
class Browser : public QObject
{
    Q_OBJECT

public:
    // The handler is process-wide and covers http only, which suffices because base() is an http
    // address. It is called by name, so openUrl has to stay a slot.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl"); }
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    QList<QUrl> opened;
    QByteArray lastPage;
    bool follow = true;

    void reset()
    {
        opened.clear();
        lastPage.clear();
        follow = true;
    }
    QString openedQuery(int index, const QString& key) const
    {
        // value() gives an empty URL for an index out of range, and so an empty string here.
        return QUrlQuery(opened.value(index)).queryItemValue(key, QUrl::FullyDecoded);
    }

public slots:
    void openUrl(const QUrl& url)
    {
        opened.append(url);
        if (!follow)
            return;
        QNetworkRequest request(url);
        // Redirects are left unfollowed, so the Location header can be read and requested
        // separately.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = manager.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QUrl target = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
            // An answer without a redirect ends here and lastPage stays as it was.
            if (!target.isValid() || target.isEmpty())
                return;
            QNetworkReply* back = manager.get(QNetworkRequest(target));
            connect(back, &QNetworkReply::finished, this, [this, back] {
                back->deleteLater();
                lastPage = back->readAll();
            });
        });
    }

private:
    QNetworkAccessManager manager;
};

}  // namespace GoogleKit
