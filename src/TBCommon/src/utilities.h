#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Stateless helpers of the program: settings, data folders, files, device models.
//
// Every settings accessor opens the settings file afresh (QSettings in INI format
// on getSettingsFilePath()), so a value written by one part of the program, or by
// another process, is seen by the next read. Every path is returned with native
// separators and no trailing separator unless said otherwise; no path function
// creates its folder.
class Utilities
{
public:
    // ---- Program folder and data root -------------------------------------

    // The program folder: the executable's folder, or $TB_PROGRAM_DIR when set
    // (tests supply their own program-folder content that way).
    static QString getProgramPath();
    // <program folder>/defaultData: the default plugins and their store entries.
    static QString getDefaultDataPath();

    // The per-user data root, <XDG data home>/VelMora/TessaBoard. Never empty and
    // always ending in VelMora/TessaBoard, whatever names the application set.
    static QString getAppDataPath();
    static QString getAudioPath();
    static QString getConfigPath();
    static QString getDataPath();
    static QString getDumpsPath();
    static QString getIconsPath();
    static QString getImagesPath();
    static QString getLogsPath();
    static QString getPluginsPath();
    static QString getProfilesPath();
    static QString getSpacePath();
    static QString getStoreCachePath();
    static QString getUpdatePath();
    // <config>/TessaBoardConfig.ini
    static QString getSettingsFilePath();
    // <config>/DataCache.db
    static QString getDatabasePath();

    // ---- Settings file ------------------------------------------------------

    // TessaBoardCurrentDevice/Device: the model id of the deck shown ("UnknownDevice").
    static QString getCurrentDevice();
    static void setCurrentDevice(const QString& deviceUUID);

    // TessaBoardLanguage/language: the position in the edition's language list.
    // Nothing stored (or -1): derived from the system locale, stored and returned.
    static int getLanguageIndex(const QString& softwareUUID);
    static void setLanguageIndex(int index);
    // The language code ("en", "zh_CN", ...) of the stored index in the edition's
    // own list; an index outside the list takes the edition's replacement entry.
    static QString getLanguageCode(const QString& softwareUUID);
    static QString getLanguageCodeForSoftware(const QString& softwareUUID);

    // TessaBoardLoadingState/LoadingState (0) and TessaBoardLoadingErrorInfo/ErrorInfo ("").
    static int getLoadingState();
    static void setLoadingState(int state);
    static QString getLoadingErrorInfo();
    static void setLoadingErrorInfo(const QString& info);

    // ResetDataState/resetData, ResetCurrentDataState/resetCurrentData and
    // ResetCurrentDataState/pluginName (the paths a partial reset deletes).
    static bool isResetData();
    static void setResetData(bool reset);
    static bool isResetCurrentData();
    static QStringList getResetCurrentDataPluginNames();
    // DefaultProfileCopyState/copyState
    static bool isDefaultProfileCopied();

    // ShowQueryDialog/queryExitApplication, queryDeleteAction, queryReplaceAction (true).
    static bool isShowExitApplicationQuery();
    static void setShowExitApplicationQuery(bool show);
    static bool isShowDeleteActionQuery();
    static void setShowDeleteActionQuery(bool show);
    static bool isShowReplaceActionQuery();
    static void setShowReplaceActionQuery(bool show);

    // <model>DeviceConfig/tbProfileName and /tbProfilePath; always true.
    static bool getDeviceCurrentProfile(const QString& deviceUUID, QString& profileName,
                                        QString& profilePath);
    static void setDeviceCurrentProfile(const QString& deviceUUID, const QString& profileName,
                                        const QString& profilePath);

    // ScreenOffTime/<key> (-1), falling back to ScreenOffTime/time (0); milliseconds,
    // 0 never, -10087 follow the system.
    static qint64 getScreenOffTime(const QString& deviceKey);
    // DeviceBrightness/<key>: 50 for the edition "DRAXU_ru", 25 otherwise.
    static int getDeviceBrightness(const QString& softwareUUID, const QString& deviceKey);

    // RotationAngle/angle (0)
    static int getRotationAngle();
    static void setRotationAngle(int angle);
    // TessaBoardIconMode/LargeIcon (false)
    static bool isLargeIcon();
    static void setLargeIcon(bool large);
    // QVoxW6/enableTouchSlide and QVoxW6/enableTouchClick (true)
    static bool isTouchSlideEnabled();
    static void setTouchSlideEnabled(bool enabled);
    static bool isTouchClickEnabled();
    static void setTouchClickEnabled(bool enabled);
    // ScreenDeviceState/ScreenDeviceState; the key is accepted and not used.
    static void setScreenDeviceState(const QString& deviceKey, bool state);

    // Remembered dialog folders, returned with a trailing separator: OpenFilePath/filePath
    // and SaveFilePath/filePath (the Desktop), SelectAudioFilePath/filePath (<data root>/audio).
    static QString getOpenFilePath();
    static void setOpenFilePath(const QString& folder);
    static QString getSaveFilePath();
    static void setSaveFilePath(const QString& folder);
    static QString getSelectAudioFilePath();
    static void setSelectAudioFilePath(const QString& folder);

    // TessaBoardSkipVersionInfo/SkipVersion while .../isSkipThisVersion is true, else "".
    static QString getSkipVersion();
    static void setSkipVersion(const QString& version);
};
