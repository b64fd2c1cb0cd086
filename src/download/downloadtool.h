#pragma once

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

// One byte range of a multi-part download, fetched into its own part file. A
// dropped connection is taken up again from where it stopped; a reply that is
// not the asked range is never written.
class DownloadTool : public QObject
{
    Q_OBJECT

public:
    explicit DownloadTool(QObject* parent = nullptr);
    ~DownloadTool() override;

    // start and end are inclusive offsets in the whole file of totalSize bytes.
    void startDownload(const QUrl& url, const QString& fileName, qint64 start, qint64 end, bool followRedirects);
    // The whole file's length the server's Content-Range must name (0: not checked).
    void setTotalSize(qint64 bytes) { totalSize = bytes; }
    // Ends the request or the pause before a retry; downloadFinished follows
    // unless it was already emitted.
    void stop();

    // The part cannot be fetched at all: retrying would not help.
    bool hasFailed() const { return failed; }
    qint64 receivedBytes() const { return received; }

signals:
    void updateProgress(int progress);
    void downloadFinished();
    void getDownloadErrorFromDownloadTool(QNetworkReply::NetworkError error, QString errorString);

private slots:
    void finishedSlot();
    void httpReadyRead();

private:
    enum class Verdict { Unknown, Accept, Retry, Fail };
    Verdict judgeReply(QString* why) const;
    void sendRequest();
    void failWith(QNetworkReply::NetworkError error, const QString& why);

    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply;
    QFile partFile;
    QUrl url;
    QString fileName;
    qint64 start = 0;
    qint64 end = -1;
    bool followRedirects = true;
    qint64 received = 0;
    bool running = false;

    qint64 totalSize = 0;
    Verdict verdict = Verdict::Unknown;
    QString verdictReason;
    qint64 receivedThisAttempt = 0;
    int attemptsWithoutData = 0;
    bool failed = false;
    bool finishedEmitted = false;
    QTimer retryTimer;
};
