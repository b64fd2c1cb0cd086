/*
 * Fetches over the network while the caller waits in a nested event loop. readyToDownload() sends
 * a HEAD request, checks size and free space, then picks one stream into a QSaveFile or several
 * DownloadTool workers writing part files. The workers report by signals; completeOnePart() counts
 * their ends, and the last one merges or cleans up and emits sigQuit, which releases the waiting
 * loop. The flags busy, singleRequest, cancelled and failed steer these steps and have no lock, so
 * the blocking calls refuse other threads.
 */
#include "download/downloader.h"

#include "download/downloadtool.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStorageInfo>
#include <QThread>

#include <limits>

namespace {

const char* const ProbeHost = "www.example.com";
// A silent server must not keep the busy flag set for ever.
constexpr int TransferTimeoutMs = 30000;
constexpr qint64 MaxDocumentBytes = qint64(4) << 20;
constexpr qint64 CopyPieceBytes = qint64(1) << 20;

// The progress signals carry int: 3 GiB (3221225472) is reported as 2147483647 instead of wrapping
// to a negative number.
int clampToInt(qint64 value)
{
    return int(qBound<qint64>(0, value, std::numeric_limits<int>::max()));
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

Downloader::Downloader(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
}

Downloader::~Downloader()
{
    // The workers are children of this object and still exist here; the QObject base deletes them
    // only after this body.
    cancelDownload();
}

bool Downloader::isAllowedAddress(const QUrl& url, QString* reason)
{
    // *reason is written on refusal only; an accepted address leaves the caller's text alone.
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!url.isValid())
        return refuse(QStringLiteral("Not a valid address: \"%1\"").arg(url.toString()));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return refuse(QStringLiteral("The address has no host"));
        return true;
    }
    if (scheme == QLatin1String("http")) {
        // Plain http can be changed on the way: only this computer is trusted with it.
        if (isLoopbackHost(url.host()))
            return true;
        return refuse(QStringLiteral("Plain http is only fetched from this computer, not from \"%1\"").arg(url.host()));
    }
    return refuse(QStringLiteral("The scheme \"%1\" is not fetched").arg(scheme));
}

void Downloader::prepareRequest(QNetworkRequest& request, bool followRedirects)
{
    // With the user-verified policy Qt holds each redirect until redirectAllowed is emitted, so a
    // request prepared this way also needs watchRedirects(), or a redirected reply would not go
    // on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         followRedirects ? QNetworkRequest::UserVerifiedRedirectPolicy
                                         : QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
}

void Downloader::watchRedirects(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        QString why;
        const bool downgrade = reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                               && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        if (downgrade)
            why = QStringLiteral("A redirect from https to \"%1\" is not followed").arg(target.scheme());
        if (!downgrade && isAllowedAddress(target, &why)) {
            emit reply->redirectAllowed();
            return;
        }
        qWarning().noquote() << "Redirect refused:" << target.toString() << why;
        // After abort() the reply itself reports just a cancelled operation. The real reason
        // travels as a property on the reply, which readyToDownload(), singleDownload() and
        // DownloadTool read once it has finished.
        reply->setProperty("tbRefusedRedirect", why);
        reply->abort();
    });
}

bool Downloader::onOwnThread(const char* what) const
{
    // Workers get this object as parent, and a QObject child must be made on its parent's thread.
    if (QThread::currentThread() == thread())
        return true;
    qWarning() << "Downloader:" << what << "called from another thread; refused";
    return false;
}

void Downloader::refuse(const QString& reason)
{
    qWarning().noquote() << "Download refused:" << reason;
    // Set before the signal, so a slot that asks lastOutcome() already sees Refused.
    outcome = Outcome::Refused;
    emit sigDownloadError(QNetworkReply::ProtocolUnknownError, reason);
}

bool Downloader::checkIsNetworkOnline()
{
    if (!onOwnThread("checkIsNetworkOnline"))
        return false;
    const QString host = qEnvironmentVariableIsSet("TB_ONLINE_PROBE_HOST")
                             ? qEnvironmentVariable("TB_ONLINE_PROBE_HOST")
                             : QString::fromLatin1(ProbeHost);
    QEventLoop loop;
    bool done = false;
    bool online = false;
    // The loop is the lookup's context object, so the lambda and its references to locals are not
    // used after the loop is gone.
    QHostInfo::lookupHost(host, &loop, [&](const QHostInfo& info) {
        done = true;
        online = info.error() == QHostInfo::NoError;
        if (!online)
            qCritical().noquote() << "Lookup host failed:" << info.errorString();
        loop.quit();
    });
    // quit() on a loop that is not running has no effect; done keeps an answer that came early
    // from leaving exec() waiting for ever.
    if (!done)
        loop.exec();
    return online;
}

QByteArray Downloader::downloadAppInformation(QString address, bool followRedirects)
{
    if (!onOwnThread("downloadAppInformation"))
        return {};
    const QUrl target(address);
    QString why;
    if (!isAllowedAddress(target, &why)) {
        refuse(why);
        return {};
    }
    // The old flags are put back at the end, so a fetch made from inside a running download's
    // event loop leaves that download marked busy.
    const bool wasBusy = busy;
    const bool wasSingle = singleRequest;
    busy = true;
    singleRequest = true;
    cancelled = false;
    receivedTotal = 0;

    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    prepareRequest(request, followRedirects);
    QNetworkReply* reply = manager.get(request);
    watchRedirects(reply);
    connect(this, &Downloader::sigCancelSingleDownload, reply, &QNetworkReply::abort);
    QByteArray body;
    bool tooLong = false;
    // The body is gathered as it arrives and not at the end, so an endless answer is cut off once
    // it passes MaxDocumentBytes.
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > MaxDocumentBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!tooLong)
        body += reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLong;
    if (!ok)
        qWarning().noquote() << "Document fetch failed:" << address
                             << (tooLong ? QStringLiteral("longer than 4 MiB") : reply->errorString());
    reply->disconnect(&loop);
    reply->deleteLater();
    busy = wasBusy;
    singleRequest = wasSingle;
    return ok ? body : QByteArray();
}

QByteArray Downloader::downloadAppInformation(QString url)
{
    return downloadAppInformation(url, true);
}

qulonglong Downloader::readyToDownload(QString url, QString fileName, int threadCount)
{
    return readyToDownload(url, fileName, threadCount, true);
}

qulonglong Downloader::readyToDownload(QString url, QString fileName)
{
    return readyToDownload(url, fileName, 1, true);
}

qulonglong Downloader::readyToDownload(QString address, QString targetName, int threadCount, bool followRedirects)
{
    // While one call waits in its event loop, a slot or user action can arrive here again; the
    // busy flag turns it away with 0 and leaves the running download's state untouched.
    if (!onOwnThread("readyToDownload") || busy)
        return 0;
    QString why;
    if (!isAllowedAddress(QUrl(address), &why)) {
        refuse(why);
        return 0;
    }
    receivedTotal = 0;
    cancelled = false;
    failed = false;
    busy = true;
    // Until the workers start, the job counts as a single request, which cancelDownload() leaves
    // alone.
    singleRequest = true;
    outcome = Outcome::None;

    // The probe: the length and whether byte ranges are offered.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    prepareRequest(request, followRedirects);
    QNetworkReply* head = manager.head(request);
    watchRedirects(head);
    connect(this, &Downloader::sigCancelSingleDownload, head, &QNetworkReply::abort);
    {
        QEventLoop loop;
        connect(head, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!head->isFinished())
            loop.exec();
    }
    // Everything needed from the probe is copied out before the reply is handed to deleteLater().
    // The url is the one after redirects, so the parts go straight to the final address.
    const QString refusedRedirect = head->property("tbRefusedRedirect").toString();
    const QString finalUrl = head->url().toString();
    // A missing or unreadable length becomes 0: it passes the size and space checks, and the
    // download goes as one stream, where the limit is applied to the bytes as they arrive.
    const qint64 length = qMax<qint64>(0, head->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    const bool ranges = head->rawHeader("Accept-Ranges") == "bytes";
    head->deleteLater();
    if (!refusedRedirect.isEmpty()) {
        // The flags are cleared before refuse() emits, so a slot on sigDownloadError finds the
        // downloader free.
        busy = false;
        singleRequest = false;
        refuse(refusedRedirect);
        return 0;
    }
    if (length > maximumSize) {
        busy = false;
        singleRequest = false;
        refuse(QStringLiteral("The file is %1 bytes, more than the %2 allowed").arg(length).arg(maximumSize));
        return 0;
    }
    const QString folder = QFileInfo(targetName).absolutePath();
    const QStorageInfo storage(folder);
    // The parts and the merged file stand side by side until the merge ends.
    if (length > 0 && storage.isValid() && storage.bytesAvailable() < 2 * length) {
        busy = false;
        singleRequest = false;
        refuse(QStringLiteral("Not enough free space for %1 bytes in %2").arg(length).arg(folder));
        return 0;
    }
    emit sigGetContentLength(length);

    // Each part needs at least one byte: 3 bytes over 4 threads would make the chunk 0 and the
    // first range end at -1. Such a file goes as one stream.
    if (ranges && threadCount > 1 && length >= threadCount) {
        singleRequest = false;
        // All parts can end inside startMulitDownload(), for instance when their files cannot be
        // opened; sigQuit is then gone before exec(), and quitSeen keeps the loop from being
        // entered.
        quitSeen = false;
        QEventLoop loop;
        connect(this, &Downloader::sigQuit, &loop, &QEventLoop::quit);
        startMulitDownload(finalUrl, length, targetName, threadCount, true);
        if (!quitSeen)
            loop.exec();
    } else {
        singleDownload(finalUrl, length, targetName, true);
        singleRequest = false;
    }
    busy = false;
    return qulonglong(length);
}

void Downloader::singleDownload(const QString& address, qint64 length, const QString& target, bool followRedirects)
{
    // An older file of this name goes first. QSaveFile collects the new bytes in a temporary file
    // and gives it the target's name at commit().
    QFile::remove(target);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Download target cannot be opened:" << file.errorString();
        outcome = Outcome::Failed;
        return;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    prepareRequest(request, followRedirects);
    QNetworkReply* reply = manager.get(request);
    reply->setReadBufferSize(ReplyBufferBytes);
    watchRedirects(reply);
    connect(this, &Downloader::sigCancelSingleDownload, reply, &QNetworkReply::abort);
    QString problem;
    qint64 written = 0;
    // The body streams into the file: a length-less stream is held to the limit.
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // The bytes are taken even after a problem, then dropped, so nothing further reaches the
        // file.
        const QByteArray bytes = reply->readAll();
        if (!problem.isEmpty())
            return;
        if (written + bytes.size() > maximumSize) {
            problem = QStringLiteral("The download passed the %1 bytes allowed").arg(maximumSize);
            reply->abort();
            return;
        }
        if (file.write(bytes) != bytes.size()) {
            problem = file.errorString();
            reply->abort();
            return;
        }
        written += bytes.size();
    });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // Bytes that came together with the end of the reply may not have been announced by readyRead,
    // so the remainder is written here.
    if (problem.isEmpty()) {
        const QByteArray rest = reply->readAll();
        if (file.write(rest) != rest.size())
            problem = file.errorString();
        written += rest.size();
    }
    QNetworkReply::NetworkError error = reply->error();
    // The checks run from the most direct cause to the least, and the first one found is kept:
    // limit or write error, network error or refused redirect, HTTP status, then length.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (problem.isEmpty() && error != QNetworkReply::NoError)
        problem = reply->property("tbRefusedRedirect").toString().isEmpty()
                      ? reply->errorString()
                      : reply->property("tbRefusedRedirect").toString();
    if (problem.isEmpty() && status != 200)
        problem = QStringLiteral("The server answered HTTP %1").arg(status);
    // A length of 0 means the server gave none, so there is nothing to compare with.
    if (problem.isEmpty() && length > 0 && written != length)
        problem = QStringLiteral("%1 of %2 bytes arrived").arg(written).arg(length);
    reply->disconnect(&loop);
    reply->deleteLater();
    if (!problem.isEmpty()) {
        file.cancelWriting();
        outcome = Outcome::Failed;
        // A wrong status or a short body can come with NoError; the signal then carries
        // UnknownContentError, so it never reports an error as NoError.
        emit sigDownloadError(error == QNetworkReply::NoError ? QNetworkReply::UnknownContentError : error, problem);
        return;
    }
    if (!file.commit()) {
        outcome = Outcome::Failed;
        emit sigDownloadError(QNetworkReply::UnknownContentError, file.errorString());
        return;
    }
    outcome = Outcome::CompletedSingleStream;
}

void Downloader::startMulitDownload(const QString& address, qint64 length, const QString& target, int threadCount,
                                    bool followRedirects)
{
    url = QUrl(address);
    fileName = target;
    totalSize = length;
    QFile::remove(target);
    finishedParts = 0;
    partCount = threadCount;
    // 10 bytes in 3 parts give a chunk of 3 and the ranges 0-2, 3-5 and 6-9: both ends are
    // included, and the last part takes the remainder.
    const qint64 chunk = totalSize / partCount;
    qInfo().noquote() << "Start download file from:" << address;

    workers.clear();
    partFileNames.clear();
    partSizes.clear();
    for (int k = 1; k <= partCount; ++k) {
        const qint64 start = chunk * (k - 1);
        const qint64 end = k == partCount ? totalSize - 1 : chunk * k - 1;
        auto* worker = new DownloadTool(this);
        workers.append(worker);
        connect(worker, &DownloadTool::getDownloadErrorFromDownloadTool, this, &Downloader::getDownloadError);
        connect(worker, &DownloadTool::updateProgress, this, &Downloader::updateDownloadProgress);
        // downloadFinished both counts the part and schedules the worker's deletion; deleteLater()
        // waits for the event loop, so the worker survives its own signal.
        connect(worker, &DownloadTool::downloadFinished, this, &Downloader::completeOnePart);
        connect(worker, &DownloadTool::downloadFinished, worker, &QObject::deleteLater);
        const QString partName = target + QStringLiteral("_Part_") + QString::number(k);
        // A part left over from an earlier run must not be mistaken for this one's.
        QFile::remove(partName);
        partFileNames.append(partName);
        partSizes.append(end - start + 1);
        worker->setTotalSize(totalSize);
        worker->startDownload(url, partName, start, end, followRedirects);
    }
    // A part that could not even open its file failed while the others were
    // being made: those stop too.
    if (failed)
        stopParts();
}

void Downloader::updateDownloadProgress(int progress)
{
    // progress is the number of new bytes from one worker, not a running total; the sum over the
    // parts is kept here.
    receivedTotal += progress;
    emit sigUpdateDownloadProgress(clampToInt(receivedTotal));
    emit sigUpdateDownloadProgressWithTotalSize(clampToInt(receivedTotal), clampToInt(totalSize));
}

void Downloader::getDownloadError(QNetworkReply::NetworkError error, QString errorString)
{
    // Once the download has failed or been cancelled, later errors are only its echo and are not
    // passed on.
    if (failed || cancelled)
        return;
    // sender() names the worker only because its signal calls this slot directly.
    auto* worker = qobject_cast<DownloadTool*>(sender());
    if (worker && worker->hasFailed()) {
        // One report for the whole download; the other parts stop at once.
        failed = true;
        emit sigDownloadError(error, errorString);
        stopParts();
        return;
    }
    // This worker will try again by itself: the error is passed on, but the download continues and
    // its outcome stays open.
    emit sigDownloadError(error, errorString);
}

void Downloader::stopParts()
{
    // stop() emits downloadFinished, and the last one makes completeOnePart() clear workers in the
    // middle of this loop, so a copy is walked. Workers already deleted show as null.
    const QList<QPointer<DownloadTool>> running = workers;
    for (const QPointer<DownloadTool>& worker : running) {
        if (worker)
            worker->stop();
    }
}

void Downloader::completeOnePart()
{
    // Each worker reports its end once, whether it succeeded, failed or was stopped, so the count
    // reaches partCount in every case; with 4 parts the first three calls return here.
    if (++finishedParts < partCount)
        return;
    workers.clear();
    // A failure has already sent its sigDownloadError, so nothing is emitted here; when both flags
    // are set, the outcome is Cancelled.
    if (cancelled || failed) {
        removePartFiles();
        outcome = cancelled ? Outcome::Cancelled : Outcome::Failed;
    } else {
        QString why;
        if (mergeParts(&why)) {
            outcome = Outcome::Completed;
            emit sigDownloadCompleted(fileName);
        } else {
            outcome = Outcome::Failed;
            emit sigDownloadError(QNetworkReply::UnknownContentError, why);
        }
        removePartFiles();
    }
    // Set last, after merging and cleaning up: readyToDownload() returns soon after, and its
    // caller may then use the target and lastOutcome().
    quitSeen = true;
    emit sigQuit();
}

void Downloader::removePartFiles()
{
    const QStringList names = partFileNames;
    partFileNames.clear();
    for (const QString& name : names)
        QFile::remove(name);
}

// Every part must be exactly its range; the target appears only once whole.
bool Downloader::mergeParts(QString* why)
{
    if (fileName.isEmpty() || partFileNames.isEmpty()) {
        *why = QStringLiteral("Nothing to merge");
        return false;
    }
    // The parts are joined in a temporary file; each early return leaves the target name without a
    // half-merged file.
    QSaveFile target(fileName);
    if (!target.open(QIODevice::WriteOnly)) {
        *why = target.errorString();
        return false;
    }
    for (int i = 0; i < partFileNames.size(); ++i) {
        QFile part(partFileNames.at(i));
        // The size is compared before any byte is copied: a part of the range 6-9 must have
        // exactly 4 bytes. value(i) gives 0 if no size was recorded.
        if (part.size() != partSizes.value(i) || !part.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("The part %1 is incomplete").arg(i + 1);
            target.cancelWriting();
            return false;
        }
        while (!part.atEnd()) {
            // Copying in pieces keeps memory use at CopyPieceBytes, however large the part is.
            const QByteArray piece = part.read(CopyPieceBytes);
            if (piece.isEmpty() || target.write(piece) != piece.size()) {
                *why = target.errorString();
                target.cancelWriting();
                return false;
            }
        }
    }
    if (target.size() != totalSize || !target.commit()) {
        *why = QStringLiteral("The merged file could not be written");
        return false;
    }
    return true;
}

void Downloader::cancelDownload()
{
    // Only the multi-part phase can be stopped here. cancelled is set before stopParts(), because
    // the last stopped part calls completeOnePart() at once and that reads the flag.
    if (!busy || singleRequest)
        return;
    cancelled = true;
    stopParts();
}
