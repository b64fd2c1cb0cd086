#include "qcefdownloaditem.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadItem>

QCefDownloadItem::QCefDownloadItem(QWebEngineDownloadItem* item)
    : m_item(item)
    , m_id(item ? item->id() : 0)
{
}

QUrl QCefDownloadItem::url() const { return m_item ? m_item->url() : QUrl(); }
QString QCefDownloadItem::suggestedFileName() const { return m_item ? m_item->suggestedFileName() : QString(); }
QString QCefDownloadItem::mimeType() const { return m_item ? m_item->mimeType() : QString(); }

QString QCefDownloadItem::fullPath() const
{
    if (!m_item || !m_started)
        return {};
    return QDir(m_item->downloadDirectory()).filePath(m_item->downloadFileName());
}

qint64 QCefDownloadItem::receivedBytes() const { return m_item ? m_item->receivedBytes() : 0; }
qint64 QCefDownloadItem::totalBytes() const { return m_item ? m_item->totalBytes() : -1; }

int QCefDownloadItem::percentComplete() const
{
    const qint64 total = totalBytes();
    if (total <= 0)
        return isComplete() ? 100 : -1;
    return int(receivedBytes() * 100 / total);
}

bool QCefDownloadItem::isInProgress() const
{
    return m_item && m_item->state() == QWebEngineDownloadItem::DownloadInProgress;
}

bool QCefDownloadItem::isComplete() const
{
    return m_item && m_item->state() == QWebEngineDownloadItem::DownloadCompleted;
}

bool QCefDownloadItem::isCanceled() const
{
    return m_item && m_item->state() == QWebEngineDownloadItem::DownloadCancelled;
}

bool QCefDownloadItem::isInterrupted() const
{
    return m_item && m_item->state() == QWebEngineDownloadItem::DownloadInterrupted;
}

QString QCefDownloadItem::interruptReason() const
{
    return m_item ? m_item->interruptReasonString() : QString();
}

bool QCefDownloadItem::start(const QString& path)
{
    if (!m_item || !m_acceptable || m_started) {
        qWarning() << "QCefDownloadItem: cannot start download" << m_id << "now";
        return false;
    }
    const QFileInfo target(path);
    if (target.fileName().isEmpty() || !QDir().mkpath(target.absolutePath())) {
        qWarning() << "QCefDownloadItem: cannot download to" << path;
        return false;
    }
    m_item->setDownloadDirectory(target.absolutePath());
    m_item->setDownloadFileName(target.fileName());
    m_item->accept();
    m_started = true;
    return true;
}

void QCefDownloadItem::cancel()
{
    if (m_item && !m_item->isFinished())
        m_item->cancel();
}
