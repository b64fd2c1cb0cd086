#pragma once

// The engine's item behind a QCefDownloadItem, for the platform folder's own
// sources only.

#include <QPointer>
#include <QSharedPointer>
#include <QWebEngineDownloadItem>

#include "qcefdownloaditem.h"

class QCefDownloadItemPrivate
{
public:
    static QSharedPointer<QCefDownloadItem> create(QWebEngineDownloadItem* item);
    static QCefDownloadItemPrivate* get(const QCefDownloadItem& item) { return item.d.get(); }

    QPointer<QWebEngineDownloadItem> item;
    // The engine drops an item that was not accepted inside its download signal.
    bool acceptable = true;
};
