#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// The store window. Other parts of the program read the store cache
// (StoreCache.json in the data root's storecache folder) through its static
// functions, without a window.
class TBStore : public QWidget
{
    Q_OBJECT

public:
    // The "device" list of the first "plugins" entry whose "fileName" equals the
    // name; empty when there is none or the file cannot be read.
    static QStringList cachedPluginDevices(const QString& pluginFileName);
};
