#pragma once

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class DownloadTool;
class QNetworkRequest;

// The program's HTTP client: small documents into memory, files in parallel
// byte ranges (one DownloadTool per range, merged in order) or as one stream,
// and the online probe. Every call blocks its caller in a local event loop
// while the thread goes on serving events; a busy flag keeps a second download
// out. Only https, and plain http to this computer, is ever fetched.
class Downloader : public QObject
{
    Q_OBJECT

public:
    // How the last readyToDownload (or document fetch) ended.
    enum class Outcome { None, Completed, CompletedSingleStream, Failed, Cancelled, Refused };

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // Looks up a stable public host name in a local event loop (other events,
    // user input included, are handled meanwhile): true when it resolves.
    // $TB_ONLINE_PROBE_HOST replaces the host, so tests answer on the loopback.
    bool checkIsNetworkOnline();
    // Ends a running multi-part download and deletes its part files; nothing
    // during a document fetch, the probe or a single stream.
    void cancelDownload();
    bool isBusy() const { return busy; }
    Outcome lastOutcome() const { return outcome; }
    // A larger announced file is refused before anything is fetched (2 GiB).
    void setMaximumSize(qint64 bytes) { maximumSize = bytes; }

    // https, or http to a loopback host; *reason names what is refused.
    static bool isAllowedAddress(const QUrl& url, QString* reason = nullptr);
    // Redirect handling, time limit and attributes every request shares.
    static void prepareRequest(QNetworkRequest& request, bool followRedirects);
    // Lets a redirect through only to an allowed address, never from https to http.
    static void watchRedirects(QNetworkReply* reply);
    // How much a file reply may hold unread: a fast server must not fill
    // memory while the file is written.
    static constexpr qint64 ReplyBufferBytes = qint64(256) << 10;

public slots:
    // The body, or an empty array on any failure (also above 4 MiB).
    QByteArray downloadAppInformation(QString url, bool followRedirects);
    QByteArray downloadAppInformation(QString url);
    // The length the server announced; 0 when busy or refused.
    qulonglong readyToDownload(QString url, QString fileName, int threadCount, bool followRedirects);
    qulonglong readyToDownload(QString url, QString fileName, int threadCount);
    qulonglong readyToDownload(QString url, QString fileName);
    void updateDownloadProgress(int progress);
    void completeOnePart();
    void getDownloadError(QNetworkReply::NetworkError error, QString errorString);

signals:
    void sigGetContentLength(qlonglong length);
    void sigUpdateDownloadProgress(int value);
    void sigUpdateDownloadProgressWithTotalSize(int value, int totalSize);
    void sigDownloadCompleted(QString fileName);
    void sigDownloadError(QNetworkReply::NetworkError error, QString errorString);
    void sigQuit();
    void sigCancelSingleDownload();

private:
    bool onOwnThread(const char* what) const;
    void refuse(const QString& reason);
    void singleDownload(const QString& url, qint64 length, const QString& fileName, bool followRedirects);
    void startMulitDownload(const QString& url, qint64 length, const QString& fileName, int threadCount,
                            bool followRedirects);
    void stopParts();
    void removePartFiles();
    bool mergeParts(QString* why);

    bool cancelled = false;
    bool busy = false;
    bool singleRequest = false;
    QUrl url;
    QString fileName;
    QStringList partFileNames;
    qint64 totalSize = 0;
    int finishedParts = 0;
    int partCount = 0;
    QList<QPointer<DownloadTool>> workers;
    qint64 receivedTotal = 0;

    bool failed = false;
    bool quitSeen = false;
    QList<qint64> partSizes;
    qint64 maximumSize = qint64(2) << 30;
    Outcome outcome = Outcome::None;
};
