#pragma once

#include <QString>
#include <QStringList>

// The edition configuration in force: product name, icon, addresses, the device
// models the edition offers and under which names. Every edition's JSON is
// embedded (":/editions/<id>.json"); the build's TB_EDITION picks the default and
// $TB_EDITION picks another at start, so any edition runs without a rebuild.
// All getters are static, safe from any thread, and answer "" (or an empty list)
// when the configuration cannot be read.
class TBCoreConfiguration
{
public:
    // The edition id whose file is read ($TB_EDITION, else the build's edition).
    static QString editionId();
    // The file read by every getter; tests point it at a file of their own.
    // An empty path returns to the embedded file of editionId().
    static void setConfigurationPath(const QString& path);
    static QString configurationPath();

    static QString getSoftwareUUID();
    static QString getSoftwareName();
    static QString getSoftwareIcon();
    static QString getCategory();
    static QString getFirmwareInformationUrl();
    static QString getUpdateInformationUrl();
    static QString getStoreDiscoverCustomParameter();

    // What the splash program shows while the main window is built.
    static QString getSplashImage();
    static bool isSplashShowTexts();
    static QString getSplashCenterText();

    // Display names the edition offers, in order. An edition that lists none
    // offers every model of the catalogue under its default name.
    static QStringList getSupportDevice();
    // Display names accepted but never offered.
    static QStringList getHideDevice();
    // True for a supported or hidden display name, or for a model id one of
    // whose names is. A miss writes the lists into "TessaBoardSupportDevice.txt"
    // in the config folder (once per argument per run: callers ask per key).
    static bool isSupportThisDevice(const QString& deviceName);
    static QString getDefaultDevice();

    static QString getDeviceNameByDeviceUUID(const QString& deviceUUID);
    static QString getDeviceUUIDByDeviceName(const QString& deviceName);
    static QString getDeviceUUIDByVidPid(int vid, int pid);

    // The edition's device list in the device cache database
    // (tbcoreconfiguration_cache.cpp, beside the database code).
    static QStringList getCacheDeviceList();
    static bool addCacheDevice(const QString& deviceName);
};
