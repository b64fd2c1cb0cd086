#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// The edition configuration in force: product name, icon, addresses, the device
// models the edition offers and under which names. Every edition's JSON is
// embedded (":/editions/<id>.json"); the build's TB_EDITION picks the default and
// $TB_EDITION picks another at start, so any edition runs without a rebuild.
// All getters are static, safe from any thread, and answer "" (or an empty list)
// when the configuration cannot be read.
class TBCoreConfiguration
{
public:
    // What the configuration takes from the settings, files and cache database,
    // which are built on top of it and so cannot be called from here: Utilities
    // hands its own over as soon as its code is loaded. A function left empty
    // answers as if nothing were stored (no config folder, no current device, no
    // V25 deck, an empty cache table, nothing saved) and warns once.
    struct Providers
    {
        using CacheChange = std::function<QStringList(const QStringList& rows)>;
        std::function<QString()> configFolder;
        std::function<QString()> currentDevice;
        std::function<bool()> isV25Device;
        // Reads a single-column table, hands its rows to change and keeps what it
        // returns; answers the rows the table holds afterwards, ok tells whether
        // the write succeeded.
        std::function<QStringList(const QString& table, const QString& column, const CacheChange& change, bool* ok)>
            updateCacheTable;
        std::function<bool(const QString& path, const QByteArray& bytes, QString* error)> saveFile;
    };
    static void setProviders(const Providers& providers);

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
    // "VMixTemplateUrl": where the vMix installer fetches its template archive;
    // empty: nowhere until the settings name an address.
    static QString getVMixTemplateUrl();
    // The forum's address (the toolbar adds the language) and the partner page
    // some editions open instead; empty: the forum button opens nothing.
    static QString getForumUrl();
    // "TutorialUrl": the page the device page's tutorial button opens; empty:
    // the button opens nothing.
    static QString getTutorialUrl();
    static QString getPartnerPageUrl();
    // The toolbar buttons the edition hides: "forum", "tutorials", "store".
    static QStringList getToolbarHiddenButtons();
    static QString getStoreDiscoverCustomParameter();

    // What the splash program shows while the main window is built.
    static QString getSplashImage();
    static bool isSplashShowTexts();
    static QString getSplashCenterText();

    // What differs between editions beyond names. Each is a field of the edition's
    // entry; a field absent is the default named here. A configuration file of
    // one's own takes the fields it leaves out from the embedded file of its
    // SoftwareUUID, so it behaves as that edition.
    // "WindowMinimumSize" [width, height] of the main window, else 980 x 800.
    static QSize getWindowMinimumSize();
    // "WindowTitleSuffix": follows the product name in the window title, else "";
    // a "%1" in it stands for the program version (TB_VERSION).
    static QString getWindowTitleSuffix();
    // "VersionPrefix": written before every version the program shows (its
    // own and the deck's firmware), else "".
    static QString getVersionPrefix();
    // The program version as the user reads it: getVersionPrefix and TB_VERSION.
    static QString getShownVersion();
    // "LanguageSwitchAsks": a new language is confirmed with Ok or Cancel
    // before it is stored, else false (stored at once, then the restart notice).
    static bool isLanguageSwitchConfirmed();
    // "ResetCurrentDeviceOffered": the settings window offers to reset the
    // current deck's data, else true.
    static bool isResetCurrentDeviceOffered();
    // "FullBrightnessOnly": the edition offers no brightness on the device page
    // and every refresh sets the deck to 100, else false.
    static bool isFullBrightnessOnly();
    // "DefaultFontFile": a font resource registered last and taken as the default
    // font, else "" (the default row of the bundled fonts).
    static QString getDefaultFontFile();
    // "CanvasStyleSheet": the key canvas's style sheet resource, else
    // ":/qss/ActionCanvasWidget.qss".
    static QString getCanvasStyleSheet();
    // The text of the style sheet resource :/qss/<baseName>.qss, or of its
    // "_<edition>" variant in the two editions that have their own look; empty
    // when it cannot be read.
    static QString getEditionStyleSheet(const QString& baseName);
    // The look those style sheets follow, for widgets whose arrangement goes
    // with it: Common, or the look of one of the two editions with their own.
    enum class EditionLook { Common, Tromval, Glimmerwave };
    static EditionLook getEditionLook();
    // "ProfilePackageSuffix": the suffix (without its dot) of the scene packages
    // the program writes, else "TBProfile"; "ProfileImportSuffixes": those its
    // import dialog offers, else "tessaBoardProfile" and "TBProfile".
    static QString getProfilePackageSuffix();
    static QStringList getProfileImportSuffixes();
    // "ActionListStyleSheet": the action list's style sheet resource, else
    // ":/qss/ActionTreeWidget.qss"; "ActionListCategoryColor" and
    // "ActionListRowColor" paint its category and action rows, else #2D2D2D and
    // #232323.
    static QString getActionListStyleSheet();
    static QColor getActionListCategoryColor();
    static QColor getActionListRowColor();
    // "ActionListWithoutFolders": built-in plugin folders the action list does
    // not list, else none.
    static QStringList getActionListWithoutFolders();
    // "PluginsWithoutMenu": installed plugin folders whose action rows offer no
    // context menu (no uninstall from the list), else none.
    static QStringList getPluginsWithoutMenu();
    // "ActionModelsAdded" {action id: model ids}: models a built-in action is
    // offered on besides its own list, else none.
    static QStringList getActionModelsAdded(const QString& actionUUID);
    // "SearchFailureNoticeShown": a search of the action list that finds
    // nothing says so, else true.
    static bool isSearchFailureNoticeShown();
    // "ActionSearchStyleSheet": the search bar's style sheet resource, else
    // ":/qss/ActionSearchWidget.qss"; "ControllerTabBackground" of the
    // unselected controller tabs, else "#2D2D2D".
    static QString getActionSearchStyleSheet();
    static QString getControllerTabBackground();
    // "SearchTogglePosition" [x, y]: the hiding toggle sits there in the search
    // bar instead of beside the field, else (0, 0) (beside the field).
    static QPoint getSearchTogglePosition();
    // "CanvasShowsLogo": the program folder's CoreConfiguration/LogoImage.png
    // above the deck, else false.
    static bool isCanvasLogoShown();
    // "BrowserBackgroundColor" of the web views, else "#2D2D2D".
    static QString getBrowserBackgroundColor();
    // "FixedPageCount": every profile shows that many pages, which cannot be
    // added or reordered, else 0 (pages follow the profile).
    static int getFixedPageCount();
    // "ExitWarnsKeysStop": the exit question is a warning that the keys stop
    // working, else false (a plain question).
    static bool isExitWarningShown();
    // "SkipComparesThreeParts": the start-up update check announces a version
    // above the skipped one in its first three parts, whatever the running
    // version; else false (above both in the first two parts).
    static bool isSkippedVersionComparedInThreeParts();
    // "NetworkDecks": decks may connect over the network, else false.
    static bool hasNetworkDecks();
    // "InstallsDefaultPluginsAtFirstStart": the program folder's default plugins
    // are copied in at the first start, else false.
    static bool isDefaultPluginsInstalledAtFirstStart();
    // "ShowsCapsLockKey": hotkeys name Caps Lock among their keys, else false
    // (it is sent in every edition).
    static bool isCapsLockKeyShown();
    // "PlayOverlapOffered": the sound play types offer playing over the sound
    // still playing, else true.
    static bool isPlayOverlapOffered();
    // "SoundPlayModeShifted": a stored sound play type above 0 means the next
    // one (1 replays, 2 loops, 3 does nothing), else false.
    static bool isSoundPlayModeShifted();
    // "IconMenuCaptureOptions": the icon box's menu offers the screen capture
    // options, else true.
    static bool isIconMenuCaptureOptionsShown();
    // "CanvasRowHoldsLeftColumn": the left column (profiles and device) stands
    // beside the key canvas instead of first in the window, else false.
    static bool isLeftColumnInCanvasRow();
    // What the action inspector offers. "InspectorJapaneseTurnCaptions" names the
    // knob's turn captions in Japanese: "SidePrefix" puts the side before the
    // rotate caption, "SideWords" takes the captions that name the side, else ""
    // (the rotate caption and the direction, as in every other language).
    static QString getInspectorJapaneseTurnCaptions();
    // "InspectorHotkeyRemarks": the knob's hotkey rows take remarks, else true.
    static bool isInspectorHotkeyRemarksShown();
    // "InspectorOpenShowOption": the open page offers "open or show", else true.
    static bool isInspectorOpenShowOptionShown();
    // "InspectorPasswordCopyOption": the password page offers typing by copy and
    // paste, else true.
    static bool isInspectorPasswordCopyOptionShown();
    // "InspectorCompactLoopRow": the multi action's loop caption in a small font
    // and its "YES" without the tip, else false.
    static bool isInspectorLoopRowCompact();
    // "ObsCaptionWidth": the width of the captions of the OBS Studio connection
    // window, else 80.
    static int getObsCaptionWidth();
    // "GoogleClientId" and "GoogleClientSecret": the program's registration with
    // Google for the YouTube sign-in, else "" (no sign-in until a
    // GoogleServices setting names one).
    static QString getGoogleClientId();
    static QString getGoogleClientSecret();
    // "AIImageEndpoint": the base address ("https://host[:port]") of the online
    // image service of the AI key icons, else "" (nothing is sent until a
    // setting names one: no edition ships an address).
    static QString getAIImageEndpoint();
    // "ForumFirstLanguageCode" of the edition with that SoftwareUUID: the forum's
    // language for the first entry of the language selection, else "zh".
    // "ForumOpensPartnerPage": the forum button opens getPartnerPageUrl instead
    // of the forum, else false. Asked like getDefaultKeyBrightness.
    static QString getForumFirstLanguageCode(const QString& softwareUUID);
    static bool isForumPartnerPage(const QString& softwareUUID);
    // "DefaultKeyBrightness" of the edition with that SoftwareUUID (the
    // configuration in force when it is that edition's, else the embedded file):
    // a deck's brightness before one is set, else 25.
    static int getDefaultKeyBrightness(const QString& softwareUUID);
    // "Languages": the codes the language selection offers, in its order, else
    // zh_CN, en, pt, es, it, de, fr, ja; "DeviceLanguages" {model id: codes}
    // replaces them while that model is the current device. Asked like
    // getDefaultKeyBrightness.
    static QStringList getLanguageCodes(const QString& softwareUUID);
    // "LanguageFallbackIndex": the entry of getLanguageCodes taken when the
    // system's language or the stored index is not in it, else 1.
    static int getLanguageFallbackIndex(const QString& softwareUUID);
    // Whether the edition in force lists "DeviceLanguages": its language list
    // is built again whenever another model is picked.
    static bool hasDeviceLanguages();
    // The name of a language code in its own language ("de": "Deutsch"); the
    // code itself for one the table does not know.
    static QString getLanguageNativeName(const QString& code);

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

private:
    // The handed-over functions, or their stand-ins when none was handed over.
    static QString providedCurrentDevice();
    static QStringList providedCacheUpdate(const QString& table, const QString& column,
                                           const Providers::CacheChange& change, bool* ok = nullptr);
};
