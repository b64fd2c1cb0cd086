#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class QCefDownloadItemPrivate;

// One download a page asked for. It is handed to the view's new-download hook,
// which must start it there (start) or it is dropped; later changes reach the
// view's download-update hook.
class QCefDownloadItem
{
public:
    ~QCefDownloadItem();

    quint32 id() const { return m_id; }
    QUrl url() const;
    QString suggestedFileName() const;
    QString mimeType() const;
    // Where the data goes, once started.
    QString fullPath() const;

    qint64 receivedBytes() const;
    qint64 totalBytes() const;   // -1 when the server did not say
    int percentComplete() const; // -1 when unknown

    bool isStarted() const { return m_started; }
    bool isInProgress() const;
    bool isComplete() const;
    bool isCanceled() const;
    // Failed (the network, the disk or the server); see interruptReason.
    bool isInterrupted() const;
    QString interruptReason() const;

    // Starts writing to path (folders are made as needed). Only possible inside the
    // new-download hook; false afterwards or when the item is gone.
    bool start(const QString& path);
    // Stops the download and drops what it wrote. Later calls do nothing.
    void cancel();

private:
    friend class QCefDownloadItemPrivate;
    QCefDownloadItem();

    std::unique_ptr<QCefDownloadItemPrivate> d;
    quint32 m_id = 0;
    bool m_started = false;
};
