#include "utilities.h"

#include "core/tbcoreconfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// TBCoreConfiguration sits below Utilities and cannot call it: what it needs is
// handed over here, as the program (or a test) loads, before anything can ask.
// This file holds getConfigPath, which everything that asks links.
[[maybe_unused]] const bool coreConfigurationProvided = [] {
    TBCoreConfiguration::Providers providers;
    providers.configFolder = &Utilities::getConfigPath;
    providers.currentDevice = &Utilities::getCurrentDevice;
    providers.isV25Device = &Utilities::isV25Device;
    providers.updateCacheTable = &Utilities::updateCacheTable;
    providers.saveFile = &Utilities::saveFile;
    TBCoreConfiguration::setProviders(providers);
    return true;
}();

QString dataRootChild(const char* name)
{
    return QDir::toNativeSeparators(QDir::fromNativeSeparators(Utilities::getAppDataPath())
                                    + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

QString Utilities::getProgramPath()
{
    const QString overridden = qEnvironmentVariable("TB_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QCoreApplication::applicationDirPath();
}

QString Utilities::getDefaultDataPath()
{
    return QDir::toNativeSeparators(getProgramPath() + QStringLiteral("/defaultData"));
}

QString Utilities::getAppDataPath()
{
    // Built from the generic data location rather than AppDataLocation so that the
    // root does not depend on whether (or how) the application set its names: a
    // full reset deletes this folder, so it must never be anything but our own.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/VelMora/TessaBoard")));
}

QString Utilities::getAudioPath() { return dataRootChild("audio"); }
QString Utilities::getConfigPath() { return dataRootChild("config"); }
QString Utilities::getDataPath() { return dataRootChild("data"); }
QString Utilities::getDumpsPath() { return dataRootChild("dumps"); }
QString Utilities::getIconsPath() { return dataRootChild("icons"); }
QString Utilities::getImagesPath() { return dataRootChild("images"); }
QString Utilities::getLogsPath() { return dataRootChild("logs"); }
QString Utilities::getPluginsPath() { return dataRootChild("plugins"); }
QString Utilities::getProfilesPath() { return dataRootChild("profiles"); }
QString Utilities::getQuarantinePath() { return dataRootChild("quarantine"); }
QString Utilities::getSpacePath() { return dataRootChild("space"); }
QString Utilities::getStoreCachePath() { return dataRootChild("storecache"); }
QString Utilities::getUpdatePath() { return dataRootChild("update"); }

QString Utilities::getSettingsFilePath()
{
    return QDir::toNativeSeparators(getConfigPath() + QStringLiteral("/TessaBoardConfig.ini"));
}

QString Utilities::getDatabasePath()
{
    return QDir::toNativeSeparators(getConfigPath() + QStringLiteral("/DataCache.db"));
}
