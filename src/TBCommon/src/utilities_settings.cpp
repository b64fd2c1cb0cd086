// The settings file: every accessor opens it afresh, so values written elsewhere
// (the settings window writes some keys directly) are always seen.
#include "utilities.h"

#include "tbcoreconfiguration.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

namespace {

QVariant readSetting(const QString& key, const QVariant& defaultValue = QVariant())
{
    const QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

void writeSetting(const QString& key, const QVariant& value)
{
    // The first start writes the language before the data folders exist.
    QDir().mkpath(Utilities::getConfigPath());
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << "cannot write the settings file" << settings.fileName() << "key" << key;
}

void removeSetting(const QString& key)
{
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
}

QString withTrailingSeparator(const QString& folder)
{
    QString native = QDir::toNativeSeparators(folder);
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

QString storedFolder(const QString& key, const QString& fallback)
{
    const QString stored = readSetting(key).toString();
    return withTrailingSeparator(stored.isEmpty() ? fallback : stored);
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// The edition's language list: codes in the order of the language combo, and
// the entry taken when the stored index lies outside the list.
struct EditionLanguages
{
    QStringList codes;
    int replacementIndex;
};

EditionLanguages editionLanguages(const QString& softwareUUID)
{
    return {TBCoreConfiguration::getLanguageCodes(softwareUUID),
            TBCoreConfiguration::getLanguageFallbackIndex(softwareUUID)};
}

// The system locale as one of our language codes: Traditional Chinese is zh_HK,
// any other Chinese zh_CN, everything else its language part ("C" is English).
QString systemLanguageCode()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese) {
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript
                                 || locale.country() == QLocale::Taiwan
                                 || locale.country() == QLocale::HongKong
                                 || locale.country() == QLocale::Macau;
        return traditional ? QStringLiteral("zh_HK") : QStringLiteral("zh_CN");
    }
    if (locale.language() == QLocale::C)
        return QStringLiteral("en");
    return locale.name().section(QLatin1Char('_'), 0, 0);
}

QString actionListStateKey(const QString& deviceUUID)
{
    return QStringLiteral("ActionListState/") + deviceUUID + QLatin1Char('_')
           + Utilities::getLanguageCode(TBCoreConfiguration::getSoftwareUUID());
}

} // namespace

QString Utilities::getCurrentDevice()
{
    return readSetting(QStringLiteral("TessaBoardCurrentDevice/Device"),
                       QStringLiteral("UnknownDevice")).toString();
}

void Utilities::setCurrentDevice(const QString& deviceUUID)
{
    writeSetting(QStringLiteral("TessaBoardCurrentDevice/Device"), deviceUUID);
}

int Utilities::getLanguageIndex(const QString& softwareUUID)
{
    bool ok = false;
    const int stored = readSetting(QStringLiteral("TessaBoardLanguage/language"), -1).toInt(&ok);
    if (ok && stored != -1)
        return stored;
    const EditionLanguages languages = editionLanguages(softwareUUID);
    int index = languages.codes.indexOf(systemLanguageCode());
    if (index < 0)
        index = languages.replacementIndex;
    setLanguageIndex(index);
    return index;
}

void Utilities::setLanguageIndex(int index)
{
    writeSetting(QStringLiteral("TessaBoardLanguage/language"), index);
}

QString Utilities::getLanguageCode(const QString& softwareUUID)
{
    const EditionLanguages languages = editionLanguages(softwareUUID);
    int index = getLanguageIndex(softwareUUID);
    if (index < 0 || index >= languages.codes.size())
        index = languages.replacementIndex;
    return languages.codes.value(index, QStringLiteral("en"));
}

QString Utilities::getLanguageCodeForSoftware(const QString& softwareUUID)
{
    return getLanguageCode(softwareUUID);
}

int Utilities::getLoadingState()
{
    return readSetting(QStringLiteral("TessaBoardLoadingState/LoadingState"), 0).toInt();
}

void Utilities::setLoadingState(int state)
{
    writeSetting(QStringLiteral("TessaBoardLoadingState/LoadingState"), state);
}

QString Utilities::getLoadingErrorInfo()
{
    return readSetting(QStringLiteral("TessaBoardLoadingErrorInfo/ErrorInfo"), QString()).toString();
}

void Utilities::setLoadingErrorInfo(const QString& info)
{
    writeSetting(QStringLiteral("TessaBoardLoadingErrorInfo/ErrorInfo"), info);
}

bool Utilities::isResetData()
{
    return readSetting(QStringLiteral("ResetDataState/resetData"), false).toBool();
}

void Utilities::setResetData(bool reset)
{
    writeSetting(QStringLiteral("ResetDataState/resetData"), reset);
}

bool Utilities::isResetCurrentData()
{
    return readSetting(QStringLiteral("ResetCurrentDataState/resetCurrentData"), false).toBool();
}

QStringList Utilities::getResetCurrentDataPluginNames()
{
    return readSetting(QStringLiteral("ResetCurrentDataState/pluginName")).toStringList();
}

void Utilities::clearResetCurrentData()
{
    removeSetting(QStringLiteral("ResetCurrentDataState"));
}

bool Utilities::isDefaultProfileCopied()
{
    return readSetting(QStringLiteral("DefaultProfileCopyState/copyState"), false).toBool();
}

void Utilities::setDefaultProfileCopied(bool copied)
{
    writeSetting(QStringLiteral("DefaultProfileCopyState/copyState"), copied);
}

bool Utilities::isDefaultW8ProfileCopied()
{
    return readSetting(QStringLiteral("DefaultW8ProfileCopyState/copyState"), false).toBool();
}

void Utilities::setDefaultW8ProfileCopied(bool copied)
{
    writeSetting(QStringLiteral("DefaultW8ProfileCopyState/copyState"), copied);
}

bool Utilities::isV25Device()
{
    return readSetting(QStringLiteral("isV25Device"), false).toBool();
}

void Utilities::setV25Device(bool older)
{
    writeSetting(QStringLiteral("isV25Device"), older);
}

bool Utilities::isDirectMediaKeys()
{
    return readSetting(QStringLiteral("MediaKeys")).toString() == QLatin1String("direct");
}

bool Utilities::isShowExitApplicationQuery()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryExitApplication"), true).toBool();
}

void Utilities::setShowExitApplicationQuery(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryExitApplication"), show);
}

bool Utilities::isShowDeleteActionQuery()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryDeleteAction"), true).toBool();
}

void Utilities::setShowDeleteActionQuery(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryDeleteAction"), show);
}

bool Utilities::isShowReplaceActionQuery()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryReplaceAction"), true).toBool();
}

void Utilities::setShowReplaceActionQuery(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryReplaceAction"), show);
}

bool Utilities::getDeviceCurrentProfile(const QString& deviceUUID, QString& profileName,
                                        QString& profilePath)
{
    const QSettings settings(getSettingsFilePath(), QSettings::IniFormat);
    const QString group = deviceUUID + QStringLiteral("DeviceConfig/");
    profileName = settings.value(group + QStringLiteral("tbProfileName")).toString();
    profilePath = settings.value(group + QStringLiteral("tbProfilePath")).toString();
    return true;
}

void Utilities::setDeviceCurrentProfile(const QString& deviceUUID, const QString& profileName,
                                        const QString& profilePath)
{
    QDir().mkpath(getConfigPath());
    QSettings settings(getSettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(deviceUUID + QStringLiteral("DeviceConfig"));
    settings.setValue(QStringLiteral("tbProfileName"), profileName);
    settings.setValue(QStringLiteral("tbProfilePath"), profilePath);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << "cannot write the settings file" << settings.fileName();
}

qint64 Utilities::getScreenOffTime(const QString& deviceKey)
{
    const QSettings settings(getSettingsFilePath(), QSettings::IniFormat);
    const qint64 own = settings.value(QStringLiteral("ScreenOffTime/") + deviceKey, -1).toLongLong();
    if (own != -1)
        return own;
    return settings.value(QStringLiteral("ScreenOffTime/time"), 0).toLongLong();
}

int Utilities::getDeviceBrightness(const QString& softwareUUID, const QString& deviceKey)
{
    return readSetting(QStringLiteral("DeviceBrightness/") + deviceKey,
                       TBCoreConfiguration::getDefaultKeyBrightness(softwareUUID)).toInt();
}

int Utilities::getRotationAngle()
{
    return readSetting(QStringLiteral("RotationAngle/angle"), 0).toInt();
}

void Utilities::setRotationAngle(int angle)
{
    writeSetting(QStringLiteral("RotationAngle/angle"), angle);
}

bool Utilities::isLargeIcon()
{
    return readSetting(QStringLiteral("TessaBoardIconMode/LargeIcon"), false).toBool();
}

void Utilities::setLargeIcon(bool large)
{
    writeSetting(QStringLiteral("TessaBoardIconMode/LargeIcon"), large);
}

bool Utilities::isTouchSlideEnabled()
{
    return readSetting(QStringLiteral("QVoxW6/enableTouchSlide"), true).toBool();
}

void Utilities::setTouchSlideEnabled(bool enabled)
{
    writeSetting(QStringLiteral("QVoxW6/enableTouchSlide"), enabled);
}

bool Utilities::isTouchClickEnabled()
{
    return readSetting(QStringLiteral("QVoxW6/enableTouchClick"), true).toBool();
}

void Utilities::setTouchClickEnabled(bool enabled)
{
    writeSetting(QStringLiteral("QVoxW6/enableTouchClick"), enabled);
}

void Utilities::setScreenDeviceState(const QString& deviceKey, bool state)
{
    Q_UNUSED(deviceKey)
    writeSetting(QStringLiteral("ScreenDeviceState/ScreenDeviceState"), state);
}

QString Utilities::getOpenFilePath()
{
    return storedFolder(QStringLiteral("OpenFilePath/filePath"), desktopFolder());
}

void Utilities::setOpenFilePath(const QString& folder)
{
    if (folder.isEmpty())
        return;
    writeSetting(QStringLiteral("OpenFilePath/filePath"), folder);
}

QString Utilities::getSaveFilePath()
{
    return storedFolder(QStringLiteral("SaveFilePath/filePath"), desktopFolder());
}

void Utilities::setSaveFilePath(const QString& folder)
{
    writeSetting(QStringLiteral("SaveFilePath/filePath"), folder);
}

QString Utilities::getSelectAudioFilePath()
{
    return storedFolder(QStringLiteral("SelectAudioFilePath/filePath"), getAudioPath());
}

void Utilities::setSelectAudioFilePath(const QString& folder)
{
    writeSetting(QStringLiteral("SelectAudioFilePath/filePath"), folder);
}

QString Utilities::getSkipVersion()
{
    const QSettings settings(getSettingsFilePath(), QSettings::IniFormat);
    if (!settings.value(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion"), false).toBool())
        return QString();
    return settings.value(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion")).toString();
}

void Utilities::setSkipVersion(const QString& version)
{
    if (version.isEmpty()) {
        writeSetting(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion"), false);
        removeSetting(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion"));
        return;
    }
    QDir().mkpath(getConfigPath());
    QSettings settings(getSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion"), true);
    settings.setValue(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion"), version);
}

QMap<QString, QMap<QString, int>> Utilities::getActionListState(const QString& deviceUUID)
{
    QMap<QString, QMap<QString, int>> states;
    const QJsonObject plugins =
        QJsonDocument::fromJson(readSetting(actionListStateKey(deviceUUID)).toString().toUtf8()).object();
    for (auto plugin = plugins.constBegin(); plugin != plugins.constEnd(); ++plugin) {
        const QJsonObject entries = plugin.value().toObject();
        QMap<QString, int>& target = states[plugin.key()];
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry)
            target.insert(entry.key(), entry.value().toInt());
    }
    return states;
}

void Utilities::setActionListState(const QString& deviceUUID,
                                   const QMap<QString, QMap<QString, int>>& states)
{
    QJsonObject plugins;
    for (auto plugin = states.constBegin(); plugin != states.constEnd(); ++plugin) {
        QJsonObject entries;
        for (auto entry = plugin.value().constBegin(); entry != plugin.value().constEnd(); ++entry)
            entries.insert(entry.key(), entry.value());
        plugins.insert(plugin.key(), entries);
    }
    writeSetting(actionListStateKey(deviceUUID),
                 QString::fromUtf8(QJsonDocument(plugins).toJson(QJsonDocument::Compact)));
}
