/*
 * Downloads one byte range of a file into its own part file, resuming after interruptions.
 * startDownload() opens the file and sendRequest() asks for the bytes still absent;
 * httpReadyRead() writes them once judgeReply() has accepted the reply's headers, and
 * finishedSlot() decides between done, failed and another try by the timer. received survives from
 * one attempt to the next and fixes both the file position and the next range. However the part
 * ends, through finishedSlot(), failWith() or stop(), finishedEmitted keeps downloadFinished to
 * one emission.
 */
#include "download/downloadtool.h"

#include "download/downloader.h"

#include <QDir>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtDebug>

namespace {

constexpr int RetryDelayMs = 1500;
// A part that keeps getting nothing is given up after this many attempts.
constexpr int MaxAttemptsWithoutData = 20;

} // namespace

DownloadTool::DownloadTool(QObject* parent) : QObject(parent)
{
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(RetryDelayMs);
    // The retry passes the stored values back in, so startDownload() sees the same address and
    // file and resumes.
    connect(&retryTimer, &QTimer::timeout, this, [this] {
        if (!finishedEmitted)
            startDownload(url, fileName, start, end, followRedirects);
    });
}

DownloadTool::~DownloadTool()
{
    retryTimer.stop();
    if (partFile.isOpen()) {
        partFile.flush();
        partFile.close();
    }
    if (QNetworkReply* r = reply.data()) {
        reply = nullptr;
        // abort() can emit finished at once; disconnecting first keeps finishedSlot() from running
        // on an object being destroyed.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void DownloadTool::startDownload(const QUrl& newUrl, const QString& newFileName, qint64 newStart, qint64 newEnd,
                                 bool newFollowRedirects)
{
    if (running || newUrl.isEmpty() || newFileName.isEmpty() || finishedEmitted)
        return;
    running = true;
    start = newStart;
    end = newEnd;
    followRedirects = newFollowRedirects;

    if (partFile.isOpen())
        partFile.close();
    // Resuming needs the same address, the same file and at least one byte already received;
    // otherwise the part starts again from an empty file.
    const bool resume = newUrl == url && QDir::toNativeSeparators(newFileName) == QDir::toNativeSeparators(fileName)
                        && received != 0;
    partFile.setFileName(newFileName);
    if (resume) {
        // The bytes already here stay; the request asks for the rest only.
        if (!partFile.open(QIODevice::WriteOnly | QIODevice::Append) || !partFile.seek(received)) {
            failWith(QNetworkReply::UnknownContentError, partFile.errorString());
            return;
        }
    } else {
        url = newUrl;
        received = 0;
        if (!partFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failWith(QNetworkReply::UnknownContentError, partFile.errorString());
            return;
        }
        partFile.flush();
    }
    fileName = newFileName;
    sendRequest();
}

void DownloadTool::sendRequest()
{
    QNetworkRequest request(url);
    Downloader::prepareRequest(request, followRedirects);
    // Both ends are inclusive: a part 1000-1999 with 400 bytes received asks for bytes=1400-1999.
    request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(start + received).arg(end).toLatin1());
    verdict = Verdict::Unknown;
    verdictReason.clear();
    receivedThisAttempt = 0;
    QNetworkReply* r = manager.get(request);
    r->setReadBufferSize(Downloader::ReplyBufferBytes);
    Downloader::watchRedirects(r);
    reply = r;
    connect(r, &QNetworkReply::finished, this, &DownloadTool::finishedSlot);
    connect(r, &QNetworkReply::readyRead, this, &DownloadTool::httpReadyRead);
}

// Only the range asked for may be written: a 206 whose Content-Range names
// exactly this part's rest. A refusal by the server or a whole-file answer ends
// the part; a busy or broken server is asked again.
DownloadTool::Verdict DownloadTool::judgeReply(QString* why) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 206) {
        static const QRegularExpression form(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
        const QString range = QString::fromLatin1(reply->rawHeader("Content-Range")).trimmed();
        const QRegularExpressionMatch m = form.match(range);
        // When the total is known, "*" as the total is refused too, since it does not equal the
        // number.
        const bool totalMatches = totalSize <= 0 || m.captured(3) == QString::number(totalSize);
        if (m.hasMatch() && m.captured(1).toLongLong() == start + received && m.captured(2).toLongLong() == end
            && totalMatches)
            return Verdict::Accept;
        *why = QStringLiteral("The server sent the range \"%1\" for bytes %2-%3").arg(range).arg(start + received).arg(end);
        return Verdict::Fail;
    }
    if (status == 200) {
        *why = QStringLiteral("The server ignored the requested byte range");
        return Verdict::Fail;
    }
    // 408 (timeout) and 429 (too many requests) are passing states, so they fall through to Retry
    // like the 5xx answers.
    if (status >= 400 && status < 500 && status != 408 && status != 429) {
        *why = QStringLiteral("The server refused the part (HTTP %1)").arg(status);
        return Verdict::Fail;
    }
    *why = status ? QStringLiteral("The server answered HTTP %1").arg(status) : QString();
    // Status 0 means no HTTP answer came; the empty reason lets finishedSlot() keep the network's
    // own error text.
    return Verdict::Retry;
}

void DownloadTool::httpReadyRead()
{
    if (!running || !reply)
        return;
    if (verdict == Verdict::Unknown)
        verdict = judgeReply(&verdictReason);
    // Read even when the reply is not accepted: the read buffer is limited, and an error body left
    // in it could keep the reply from finishing.
    const QByteArray bytes = reply->readAll();
    if (verdict != Verdict::Accept) {
        if (verdict == Verdict::Fail)
            reply->abort();
        return;
    }
    if (bytes.isEmpty())
        return;
    // For the range 100-199 with 90 bytes received, 10 more fit and 11 end the part; nothing of
    // the excess block is written.
    if (received + bytes.size() > end - start + 1) {
        // Verdict and reason are set before abort(), which can run finishedSlot() at once; that
        // slot reads them and clears reply, so nothing may use reply afterwards.
        verdict = Verdict::Fail;
        verdictReason = QStringLiteral("The server sent more than the requested byte range");
        reply->abort();
        return;
    }
    if (partFile.isOpen() && partFile.write(bytes) != bytes.size()) {
        verdict = Verdict::Fail;
        verdictReason = partFile.errorString();
        reply->abort();
        return;
    }
    received += bytes.size();
    receivedThisAttempt += bytes.size();
    emit updateProgress(bytes.size());
}

void DownloadTool::finishedSlot()
{
    if (!running)
        return;
    // The file is closed before any signal goes out, because the last downloadFinished starts the
    // merge, which reads it from disk.
    running = false;
    partFile.flush();
    partFile.close();

    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    if (QNetworkReply* r = reply.data()) {
        // A reply without a body never reached httpReadyRead(), so it is judged here, while reply
        // is still set.
        if (verdict == Verdict::Unknown)
            verdict = judgeReply(&verdictReason);
        const QString refusedRedirect = r->property("tbRefusedRedirect").toString();
        if (!refusedRedirect.isEmpty()) {
            verdict = Verdict::Fail;
            verdictReason = refusedRedirect;
        }
        reply = nullptr;
        error = r->error();
        errorString = r->errorString();
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    // A complete range counts as done even if the connection reported an error after the last
    // byte.
    if (received == end - start + 1 && verdict != Verdict::Fail) {
        finishedEmitted = true;
        emit downloadFinished();
        return;
    }
    if (verdict == Verdict::Fail) {
        // OperationCanceledError is merely the trace of this class's own abort(), so a protocol
        // failure is reported in its place.
        failWith(error == QNetworkReply::NoError || error == QNetworkReply::OperationCanceledError
                     ? QNetworkReply::ProtocolFailure
                     : error,
                 verdictReason.isEmpty() ? errorString : verdictReason);
        return;
    }
    // Only attempts in a row without data count; a single received byte sets the count back to 0,
    // so a slow but moving part is not given up.
    attemptsWithoutData = receivedThisAttempt > 0 ? 0 : attemptsWithoutData + 1;
    if (attemptsWithoutData >= MaxAttemptsWithoutData) {
        failWith(error, QStringLiteral("No data after %1 attempts: %2").arg(attemptsWithoutData).arg(errorString));
        return;
    }
    if (!verdictReason.isEmpty() && error == QNetworkReply::NoError)
        errorString = verdictReason;
    emit getDownloadErrorFromDownloadTool(error, errorString);
    // A slot on the error signal may have called stop(), which marks the part as ended; it must
    // not start again then.
    if (!finishedEmitted)
        retryTimer.start();
}

void DownloadTool::failWith(QNetworkReply::NetworkError error, const QString& why)
{
    running = false;
    if (partFile.isOpen())
        partFile.close();
    // Set before the error signal, since the downloader asks hasFailed() inside it to tell a final
    // failure from one that is retried.
    failed = true;
    // Marked before the error goes out: the downloader stops every other part
    // from inside that signal, and this one reports its own end below.
    finishedEmitted = true;
    emit getDownloadErrorFromDownloadTool(error, why);
    emit downloadFinished();
}

void DownloadTool::stop()
{
    retryTimer.stop();
    running = false;
    if (partFile.isOpen()) {
        partFile.flush();
        partFile.close();
    }
    if (QNetworkReply* r = reply.data()) {
        reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    // A part that has already reported its end must not be counted a second time by
    // completeOnePart().
    if (finishedEmitted)
        return;
    finishedEmitted = true;
    emit downloadFinished();
}
