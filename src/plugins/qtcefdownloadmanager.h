#pragma once

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "qcefdownloaditem.h"

// The downloads of one browser view. Each runs into a temporary file beside its
// target and replaces the target only once it is complete, so a cancelled or
// failed download never leaves a half file under the real name, nor destroys the
// file that was there.
class QtCefDownloadManager : public QObject
{
    Q_OBJECT
public:
    QtCefDownloadManager();
    // Cancels every download still running.
    ~QtCefDownloadManager() override;

    // Holds a started item that writes to a temporary file for targetPath.
    void addItem(const QSharedPointer<QCefDownloadItem>& item, const QString& targetPath);
    // Progress or end of a held item.
    void updateItem(const QSharedPointer<QCefDownloadItem>& item);

    int itemCount() const { return items.size(); }

signals:
    // A download finished; itemFilePath is where it now lies.
    void sigItemDownloadComplete(QString itemFilePath);

private:
    void forget(int id, const QString& partialPath);

    QMap<int, QSharedPointer<QCefDownloadItem>> items;
    QMap<int, QString> targetPaths;
};
