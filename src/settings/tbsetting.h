#pragma once

#include "profileinformation.h"

#include <QWidget>

class QCheckBox;
class TBDevice;
class TBProfileEditor;

// The settings window. For now only what the main window calls and connects:
// the window's pages, the updater and the device settings come with their own
// work.
class TBSetting : public QWidget
{
    Q_OBJECT

public:
    explicit TBSetting(QWidget* parent = nullptr);
    ~TBSetting() override;

    // The settings window, once constructed; null before.
    static TBSetting* instance();

    // The silent update check of the updater (type 2: the start-up check that
    // honours a skipped version). Nothing until the updater exists.
    void autoCheckForUpdates(int type);
    // Releases the updater window's web view and closes it, when there is one.
    void closeUpdater();

    // The device page: the deck shown (may be null) and its model's settings
    // (tbsetting_devices.cpp).
    void setCurrentDevice(TBDevice* tmpDevice);
    void updateDeviceSettingsDisplay(const QString& device);

    int lastUpdateCheckType() const { return updateCheckType; }

    // Keep the decks lit while the computer sleeps or the screen is locked;
    // hidden until the settings window's device page shows it.
    QCheckBox* screenShutDownStateCheckBox = nullptr;
    // The touch strip's slide and click switches (checked from the settings
    // file); hidden until the device page shows them.
    QCheckBox* touchSlideCheckBox = nullptr;
    QCheckBox* touchClickCheckBox = nullptr;

    // The main window, whose restart the window calls after a reset of the
    // current device's data.
    QWidget* mainWindow = nullptr;

    // The screen capture options (unticked at start, not stored); rounded
    // corners and circular exclude each other. The icon box reads and sets
    // them; the page that shows them comes with the settings pages.
    QCheckBox* proportionalScalingCheckBox = nullptr;
    QCheckBox* roundedCornersCheckBox = nullptr;
    QCheckBox* circularScreenshotCheckBox = nullptr;

    // The scene page and its scene list; the page's layout and the
    // configurator beside the list come with the settings pages.
    QWidget* scenesPage = nullptr;
    TBProfileEditor* profileEditor = nullptr;

public slots:
    // The scene list for a model (tbsetting_devices.cpp).
    void initEditProfileWidget(QString device);
    // The scene list adds the profile, or asks and removes it (tbsetting_profiles.cpp).
    void updateProfileEditWidgetDisplay(ProfileInformation profileInformation, bool isRemove);
    // A rename made outside the scene list.
    void renameProfile(ProfileInformation newProfileInformation);
    // The firmware version read again from the deck; nothing until the
    // window shows one.
    void updateFirmwareVersionDisplay(QString version);
    // The profile editor page and the language box; nothing until the window
    // shows them.
    void openEditProfileWidget();
    void onUpdateLanguageCombox();

signals:
    void sigRestartApplication();
    void sigResetApplicationData();
    void sigStartInstallNewVersion();
    void sigShowDebuggerWindow();
    void sigPrintLog(QString logText);
    void sigCreateProfile();
    void sigRemoveProfile(ProfileInformation profileInformation, bool isLastProfile);
    void sigRenameProfile(ProfileInformation newProfileInformation);
    void sigProfileAppIdentifierChanged(ProfileInformation newProfileInformation);
    void sigDisplayAngleChanged(TBDevice* tmpDevice);
    // A plugin switched on or off in the settings.
    void sigUpdateActionList(QString pluginName, QString pluginPath, bool isEnable);
    void sigShowUploadProgressDialog(QString deviceUUID, QString deviceSerialNumber);
    void sigCloseUploadProgressDialog();
    void sigProfileItemPositionChanged(int oldIndex, int newIndex);
    void sigLoadPlugin(QString pluginName, QString pluginPath);
    void sigUpdateDeviceBrightnessDisplay();

private:
    void buildScenesPage();

    int updateCheckType = -1;
    static TBSetting* self;
};
