#pragma once

#include "imagestruct.h"
#include "profileinformation.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class Downloader;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDir;
class QLabel;
class QProcess;
class QPushButton;
class QSlider;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBDevice;
class TBDeviceAddress;
class TBProfileConfigurator;
class TBProfileEditor;
class TessaBoard;
class Updater;

// The settings window: a row of tool buttons over six pages (General,
// screenshot options, Device, Scenes, Plugins, device address); which of them
// a deck model and the edition offer is set by every refresh.
class TBSetting : public QWidget
{
    Q_OBJECT

public:
    explicit TBSetting(QWidget* parent = nullptr);
    ~TBSetting() override;

    // The settings window, once constructed; null before.
    static TBSetting* instance();

    // The silent update check of the updater (type 2: the start-up check that
    // honours a skipped version).
    void autoCheckForUpdates(int type);
    // Releases the updater window's web view and closes it.
    void closeUpdater();
    Updater* updateWindow() const { return updater; }

    // The device page: the deck shown (may be null) and its model's settings
    // (tbsetting_devices.cpp).
    void setCurrentDevice(TBDevice* tmpDevice);
    void updateDeviceSettingsDisplay(const QString& device);
    // The screen-off entry of the time stored for the deck shown (else for the
    // current model).
    int screenOffTimeIndex();
    // The folders under `folder` whose manifest names the model.
    static QStringList profileFoldersOfDevice(const QString& folder, const QString& device);
    // The packets of an animated logo for V25 firmware: one JPEG per frame, all
    // within the animation's byte budget where a quality fits; *total their bytes.
    static QList<ImageStruct> logoFramePackets(const QList<QImage>& frames, int* total);
    // Before a firmware download: every file directly in the folder (not its
    // folders) moves into its "backup" subfolder, replacing one of that name.
    void backupFirmwareFiles(QDir folder);
    // Moves one file into a folder, made when missing; false (logged) on failure.
    bool CutFileToDirectory(const QString& filePath, const QString& dirPath);


    // Keep the decks lit while the computer sleeps or the screen is locked;
    // hidden until the settings window's device page shows it.
    QCheckBox* screenShutDownStateCheckBox = nullptr;
    // The touch strip's slide and click switches (ticked from the settings
    // file); the main window stores their changes. Nothing in the window shows them.
    QCheckBox* touchSlideCheckBox = nullptr;
    QCheckBox* touchClickCheckBox = nullptr;

    // The main window, whose restart the window calls after a reset of the
    // current device's data.
    TessaBoard* mainWindow = nullptr;

    // The screen capture options (unticked at start, not stored); rounded
    // corners and circular exclude each other. The icon box reads and sets
    // them; the page that shows them comes with the settings pages.
    QCheckBox* proportionalScalingCheckBox = nullptr;
    QCheckBox* roundedCornersCheckBox = nullptr;
    QCheckBox* circularScreenshotCheckBox = nullptr;

    // The scene page: the scene list and, beside it, the selected scene's
    // program binding.
    QWidget* scenesPage = nullptr;
    TBProfileEditor* profileEditor = nullptr;
    TBProfileConfigurator* profileConfigurator = nullptr;

public slots:
    // The scene list for a model (tbsetting_devices.cpp).
    void initEditProfileWidget(QString device);
    // The scene list adds the profile, or asks and removes it (tbsetting_profiles.cpp).
    void updateProfileEditWidgetDisplay(ProfileInformation profileInformation, bool isRemove);
    // A rename made outside the scene list.
    void renameProfile(ProfileInformation newProfileInformation);
    // The firmware row for the deck shown: its version (the deck's hardware
    // version, "" to read it again), kept for the update (tbsetting_firmware.cpp).
    void updateFirmwareVersionDisplay(QString version);
    // Shows the window on its scene page.
    void openEditProfileWidget();
    // Editions whose languages follow the model build the language list again
    // for the model picked, take its first entry and restart.
    void onUpdateLanguageCombox();
    void onToolButtonClicked();
    void checkForUpdates();
    void switchLanguage(int index = 1);
    void bootUpItemClicked(QTreeWidgetItem* item, int column);
    void openCacheFolder();
    void resetApplicationData();
    void clickEnableOBSPluginCheckBox(bool checked);
    // The device page (tbsetting_devicepage.cpp).
    void updateSerialNumberDisplay(QString serialNumber);
    void updateDeviceBrightnessDisplay(int deviceBrightness);
    void onRotateAngleChanged(int angleIndex);
    void onScreenOffTimeChanged(qlonglong time);
    void clickLargeIconCheckBox(bool checked);
    void ResetCurrentDev();
    // One whole firmware update: the check, the download and FlashUpdater;
    // returns when it has ended (tbsetting_firmware.cpp).
    void updateFirmware();
    // The boot logo (tbsetting_bootlogo.cpp).
    void changedLogo();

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* newPage(const char* objectName);
    void buildGeneralPage();
    void buildScreenshotPage();
    void buildScenesPage();
    void buildPluginsPage();
    void fillLanguageCombo();
    void showPageOf(QToolButton* button);
    void loadBootUpStates();
    void buildDevicePage();
    void onScreenOffIndexChanged(int index);
    void onBrightnessChanged(int value);
    void openTutorial();
    // The key the deck's brightness and screen-off time are stored under.
    QString deviceSettingsKey() const;
    void changeAnimatedLogo(const QString& path, const QSize& resolution, bool v25);
    void changeStillLogo(const QString& path, const QSize& resolution);
    // The firmware update (tbsetting_firmware.cpp).
    void runFirmwareUpdate(Downloader& downloader);
    void flashFirmware(const QString& firmwareFile);
    bool flasherStillRunning(const char* step);

    // Held weakly: a deck pulled out during an update's wait may delete its object.
    QPointer<TBDevice> currentDevice;
    QString comboBoxStyleSheet;
    QString scrollAreaStyleSheet;
    QString sliderStyleSheet;
    Updater* updater = nullptr;

    QToolButton* generalButton = nullptr;
    QToolButton* screenshotButton = nullptr;
    QToolButton* deviceButton = nullptr;
    QToolButton* scenesButton = nullptr;
    QToolButton* pluginsButton = nullptr;
    QToolButton* addressButton = nullptr;
    QButtonGroup* buttonGroup = nullptr;
    QWidget* generalPage = nullptr;
    QWidget* screenshotPage = nullptr;
    QWidget* devicePage = nullptr;
    QWidget* pluginsPage = nullptr;
    QWidget* addressPage = nullptr;

    QLabel* versionText = nullptr;
    QComboBox* languageCombo = nullptr;
    int languageIndex = -1;
    QTreeWidget* bootUpTree = nullptr;
    QTreeWidgetItem* powerOnItem = nullptr;
    QTreeWidgetItem* minimizeItem = nullptr;
    QPushButton* resetCurrentDevButton = nullptr;

    QLabel* serialNumberText = nullptr;
    QLabel* firmwareVersionCaption = nullptr;
    QLabel* firmwareVersionText = nullptr;
    QPushButton* updateFirmwareButton = nullptr;
    QPushButton* tutorialButton = nullptr;
    // The version of the deck shown as the firmware row last established it.
    QString storedFirmwareVersion;
    bool firmwareUpdating = false;
    // A FlashUpdater that outlived the wait: it is left to finish, and no
    // other update starts meanwhile.
    QPointer<QProcess> runningFlasher;
    QLabel* rotateCaption = nullptr;
    QComboBox* rotateCombo = nullptr;
    QLabel* screenOffCaption = nullptr;
    QComboBox* screenOffCombo = nullptr;
    QLabel* brightnessCaption = nullptr;
    QSlider* brightnessSlider = nullptr;
    QCheckBox* largeIconCheckBox = nullptr;
    QPushButton* bootLogoButton = nullptr;

    // Nothing sets it: the plugins page takes no drops.
    bool acceptsPluginDrops = false;
    QLabel* pluginsTips = nullptr;
    QCheckBox* obsPluginCheckBox = nullptr;
    TBDeviceAddress* deviceAddress = nullptr;

    static TBSetting* self;
};
