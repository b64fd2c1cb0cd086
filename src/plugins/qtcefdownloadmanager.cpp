/*
 * Tracks downloads by item id in two maps that are filled and emptied together, one for the item
 * and one for its final path. Each update either leaves the entry alone, drops it with its partial
 * file, or renames the file to the target and announces it. Destruction cancels what is left and
 * removes the partial files.
 */
#include "plugins/qtcefdownloadmanager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

QtCefDownloadManager::QtCefDownloadManager()
    : QObject(nullptr)
{
}

QtCefDownloadManager::~QtCefDownloadManager()
{
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const QString partial = it.value()->fullPath();
        it.value()->cancel();
        if (!partial.isEmpty())
            QFile::remove(partial);
    }
    items.clear();
    targetPaths.clear();
}

void QtCefDownloadManager::addItem(const QSharedPointer<QCefDownloadItem>& item, const QString& targetPath)
{
    if (!item || targetPath.isEmpty())
        return;
    const int id = int(item->id());
    items.insert(id, item);
    targetPaths.insert(id, targetPath);
}

void QtCefDownloadManager::updateItem(const QSharedPointer<QCefDownloadItem>& item)
{
    if (!item)
        return;
    const int id = int(item->id());
    // Late updates for an id already finished or dropped end here, so a target is announced once.
    if (!items.contains(id))
        return;
    const QString partial = item->fullPath();
    if (item->isCanceled() || item->isInterrupted()) {
        if (item->isInterrupted())
            qWarning() << "Download failed:" << item->url().toString() << item->interruptReason();
        forget(id, partial);
        return;
    }
    // Plain progress changes nothing.
    if (!item->isComplete())
        return;

    const QString target = targetPaths.value(id);
    // rename(2) replaces a file at the target in one step; a folder there stays.
    if (QFileInfo(target).isDir()
        || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        qWarning() << "Download finished but cannot be stored as" << target;
        forget(id, partial);
        return;
    }
    // Both entries go before the signal, so a slot that asks for itemCount no longer counts this
    // download.
    items.remove(id);
    targetPaths.remove(id);
    emit sigItemDownloadComplete(target);
}

// Shared end of the failure paths: the entry and the partial file go, the target is left as it
// was.
void QtCefDownloadManager::forget(int id, const QString& partialPath)
{
    items.remove(id);
    targetPaths.remove(id);
    if (!partialPath.isEmpty())
        QFile::remove(partialPath);
}
