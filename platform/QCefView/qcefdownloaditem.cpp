/*
 * Wraps one engine download for the view's hooks. QCefViewPrivate::onDownloadRequested makes the
 * object through create, hands it to onNewDownloadItem and clears acceptable once that returns, so
 * start can succeed only during that call. The engine's item sits in a QPointer that turns null
 * when it is deleted; the getters then fall back to defaults, while the copied id stays valid.
 */
#include "qcefdownloaditem.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "qcefdownloaditem_p.h"

QCefDownloadItem::QCefDownloadItem()
    : d(std::make_unique<QCefDownloadItemPrivate>())
{
}

QCefDownloadItem::~QCefDownloadItem() = default;

QSharedPointer<QCefDownloadItem> QCefDownloadItemPrivate::create(QWebEngineDownloadItem* item)
{
    QSharedPointer<QCefDownloadItem> out(new QCefDownloadItem);
    out->d->item = item;
    out->m_id = item ? item->id() : 0;
    return out;
}

QUrl QCefDownloadItem::url() const { return d->item ? d->item->url() : QUrl(); }
QString QCefDownloadItem::suggestedFileName() const { return d->item ? d->item->suggestedFileName() : QString(); }
QString QCefDownloadItem::mimeType() const { return d->item ? d->item->mimeType() : QString(); }

QString QCefDownloadItem::fullPath() const
{
    // Before start, the engine's folder and name are not yet the ones chosen here.
    if (!d->item || !m_started)
        return {};
    return QDir(d->item->downloadDirectory()).filePath(d->item->downloadFileName());
}

qint64 QCefDownloadItem::receivedBytes() const { return d->item ? d->item->receivedBytes() : 0; }
qint64 QCefDownloadItem::totalBytes() const { return d->item ? d->item->totalBytes() : -1; }

int QCefDownloadItem::percentComplete() const
{
    const qint64 total = totalBytes();
    // Covers an unknown size (-1) and an empty file (0), which would divide by zero.
    if (total <= 0)
        return isComplete() ? 100 : -1;
    // Rounds down: 999 of 1000 bytes gives 99.
    return int(receivedBytes() * 100 / total);
}

bool QCefDownloadItem::isInProgress() const
{
    return d->item && d->item->state() == QWebEngineDownloadItem::DownloadInProgress;
}

bool QCefDownloadItem::isComplete() const
{
    return d->item && d->item->state() == QWebEngineDownloadItem::DownloadCompleted;
}

bool QCefDownloadItem::isCanceled() const
{
    return d->item && d->item->state() == QWebEngineDownloadItem::DownloadCancelled;
}

bool QCefDownloadItem::isInterrupted() const
{
    return d->item && d->item->state() == QWebEngineDownloadItem::DownloadInterrupted;
}

QString QCefDownloadItem::interruptReason() const
{
    return d->item ? d->item->interruptReasonString() : QString();
}

bool QCefDownloadItem::start(const QString& path)
{
    if (!d->item || !d->acceptable || m_started) {
        qWarning() << "QCefDownloadItem: cannot start download" << m_id << "now";
        return false;
    }
    // A path ending in a slash has no file name and is refused. Failing here leaves m_started
    // false, so the hook may try another path.
    const QFileInfo target(path);
    if (target.fileName().isEmpty() || !QDir().mkpath(target.absolutePath())) {
        qWarning() << "QCefDownloadItem: cannot download to" << path;
        return false;
    }
    // Folder and name must be set before accept, after which the engine ignores changes to them.
    d->item->setDownloadDirectory(target.absolutePath());
    d->item->setDownloadFileName(target.fileName());
    d->item->accept();
    m_started = true;
    return true;
}

void QCefDownloadItem::cancel()
{
    // m_started stays set, so a cancelled item cannot be started again.
    if (d->item && !d->item->isFinished())
        d->item->cancel();
}
