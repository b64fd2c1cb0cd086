#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ActionData;
namespace TBBuiltInActions {
enum class Category;
}
class QHostAddress;
class QLabel;
class QMimeData;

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
    // Where the start-up recovery moves what it takes out of use: nothing the
    // user made is deleted by it.
    static QString getQuarantinePath();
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
    // The breadcrumb of the last start that crashed, kept by the start after it
    // and cleared once a start finishes loading: an item goes to the quarantine
    // only when two starts in a row crashed on it.
    // TessaBoardLastCrash/LoadingState (0) and TessaBoardLastCrash/ErrorInfo ("").
    static int getLastCrashState();
    static QString getLastCrashInfo();
    static void setLastCrash(int state, const QString& info);

    // ResetDataState/resetData, ResetCurrentDataState/resetCurrentData and
    // ResetCurrentDataState/pluginName (the paths a partial reset deletes).
    static bool isResetData();
    static void setResetData(bool reset);
    static bool isResetCurrentData();
    static QStringList getResetCurrentDataPluginNames();
    // Removes the ResetCurrentDataState group once the partial reset is done.
    static void clearResetCurrentData();
    // Asks for the partial reset at the next start: both ResetCurrentDataState keys.
    static void setResetCurrentData(bool reset, const QStringList& pluginNames);
    // DefaultProfileCopyState/copyState and DefaultW8ProfileCopyState/copyState
    // (false): the default profiles, and those of the W8 models, were installed.
    static bool isDefaultProfileCopied();
    static void setDefaultProfileCopied(bool copied);
    static bool isDefaultW8ProfileCopied();
    static void setDefaultW8ProfileCopied(bool copied);
    // isV25Device (top level, false): written when a deck's firmware tells which
    // generation of a model sharing its USB id it is; read when the id is mapped.
    static bool isV25Device();
    static void setV25Device(bool older);

    // MediaKeys (top level): "direct" sends media keys to the sound output and
    // the media player instead of as keys; anything else, or none, sends keys.
    static bool isDirectMediaKeys();

    // Network decks. NetworkDeck/listenAddress (127.0.0.1: this computer only;
    // an address that does not parse gives a warning and 127.0.0.1);
    // NetworkDeck/port (18619), overridden by $TB_TCPSERVER_PORT (0: any free
    // port); NetworkDeck/testDeviceListHost (scheme, host and optional port of
    // the test-device list, empty: none); NetworkDeck/approvedDevices, the
    // "VID:PID:DeviceID" texts the user admitted once.
    static QHostAddress getNetworkDeckListenAddress();
    static quint16 getNetworkDeckPort();
    static QString getNetworkDeckListHost();
    static QStringList getApprovedNetworkDecks();
    static void addApprovedNetworkDeck(const QString& deck);
    // Updater/informationUrl: when set, the update information is fetched from
    // there instead of the edition's address.
    static QString getUpdateInformationUrl();
    // vMix/templateUrl: when set, the vMix template archive is fetched from
    // there instead of the edition's address.
    static QString getVMixTemplateUrl();
    // Google sign-in and the YouTube Data API, group GoogleServices: clientId
    // and clientSecret (the edition's GoogleClientId and GoogleClientSecret),
    // authorizationUrl, tokenUrl, apiHost (user information, broadcasts,
    // videos) and youtubeApiHost (live chat), each Google's published address
    // unless set.
    static QString getGoogleClientId();
    static QString getGoogleClientSecret();
    static QString getGoogleAuthorizationUrl();
    static QString getGoogleTokenUrl();
    static QString getGoogleApiHost();
    static QString getYouTubeApiHost();
    // AIImage/endpoint: when set, the image service's base address in place of
    // the edition's AIImageEndpoint.
    static QString getAIImageEndpoint();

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
    // DeviceBrightness/<key>, else the edition's default key brightness.
    static int getDeviceBrightness(const QString& softwareUUID, const QString& deviceKey);
    // What the device page last sent, read back by the two above.
    static void setScreenOffTime(const QString& deviceKey, qint64 ms);
    static void setDeviceBrightness(const QString& deviceKey, int value);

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

    // The action list's per-plugin entry states for a model and the current language
    // (ActionListState/<model>_<language code>, compact JSON); empty when none.
    static QMap<QString, QMap<QString, int>> getActionListState(const QString& deviceUUID);
    static void setActionListState(const QString& deviceUUID,
                                   const QMap<QString, QMap<QString, int>>& states);

    // The deck picture's mode controls (top level keys). ttcomboBox (0): the
    // position of the style last chosen in the style list. Direction: 0 after
    // the left direction button, 1 after the right one; only written.
    static int getModeStyleIndex();
    static void setModeStyleIndex(int index);
    static void setModeDirection(int direction);

    // ---- Files --------------------------------------------------------------

    // The one way a file is saved: bytes replace path whole, through QSaveFile,
    // once open, write (all bytes) and commit have succeeded; a crash or a full
    // disk leaves the old file as it was. False with the reason in *error; the
    // caller logs it. $TB_FAIL_WRITES=<path fragment> makes every save of a path
    // holding the fragment fail as a full disk would (tests run as root, where a
    // read-only folder does not refuse a write).
    static bool saveFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Copies one file. Equal paths are true without a copy; a missing source is
    // false; an existing target is false unless overwrite, when it is replaced only
    // once the new copy is complete.
    static bool copyFile(const QString& from, const QString& to, bool overwrite);
    // Copies a folder recursively, creating the target folders. False when the
    // source is missing, a folder cannot be created or any file copy fails (the
    // other files are still copied). Linked folders are not followed.
    static bool copyDirectory(const QString& from, const QString& to, bool overwrite);
    // Removes everything below path and then the folder itself, never its parents;
    // "" does nothing. Refused like deletePath.
    static void clearDirectory(const QString& path);
    // Removes a file, a link (never what it points to) or a folder with its content;
    // false when something stays. Refused (false, nothing removed): "", a relative
    // path, a file-system root, the home folder and every folder that holds the data
    // root.
    static bool deletePath(const QString& path);
    // Removes a plain file; false for "" and anything else.
    static bool deleteFile(const QString& path);

    // The one check for every path built from a stored or outside name (profile and
    // page ids, plugin and icon-pack folder names, language codes): root + name when
    // name is a single path component (no separator, not "." or "..", no control
    // character) that stays inside root once links are resolved; "" otherwise.
    static QString safeChild(const QString& root, const QString& name);
    // The canonical path of the existing file root/path (path may be absolute),
    // links resolved, when it lies strictly inside the canonical root; "" otherwise.
    static QString canonicalFileInside(const QString& root, const QString& path);
    // The local file a drag carries: its first local-file URL (what file
    // managers send), else its text when that is a file URL (QUrl keeps the
    // leading "/" that cutting "file:///" would lose); "" for neither.
    static QString localFileOfDrag(const QMimeData* data);
    // deletePath for a path that must lie strictly inside root, which itself must be
    // the data root or inside it; false (nothing removed) otherwise.
    static bool deleteInside(const QString& root, const QString& path);
    // deleteInside that keeps what it takes: path goes into the quarantine folder
    // as <time>-<file name> (unique, its new path in entry). True when path is no
    // longer there (also when nothing was); false (one warning) when it may not or
    // cannot be moved.
    static bool moveToQuarantine(const QString& root, const QString& path,
                                 QString* entry = nullptr);

    // ---- JSON -----------------------------------------------------------------

    // The top-level object of a JSON file; {} on any miss.
    static QJsonObject readJsonFile(const QString& file);
    // The string value of a top-level key of a JSON file; "" on any miss.
    static QString readJsonFileValue(const QString& file, const QString& key);
    // The string value of key inside the top-level object objectKey; "" on any miss.
    static QString readJsonFileSubValue(const QString& file, const QString& objectKey,
                                        const QString& key);
    // True when other is newer than current (dot-separated parts compared as
    // numbers, missing parts 0); false when equal, older, or either is empty.
    static bool compareVersion(const QString& current, const QString& other);

    // ---- Plugins --------------------------------------------------------------

    // A plugin's language file for the edition's current language,
    // <pluginsPath>/<folderName>/<code>.json, or that folder's en.json when the
    // language has none; "" for a folder name that is not a single safe component.
    static QString getPluginLanguageFilePath(const QString& softwareUUID, const QString& pluginsPath,
                                             const QString& pluginFolderName);
    static QString getPluginLanguageFile(const QString& softwareUUID, const QString& pluginFolder);
    // The category shown for a plugin folder: the built-in groups have fixed names,
    // any other folder the "Category" of its language file, else of its manifest,
    // else the translated "Custom".
    static QString getPluginCategory(const QString& pluginFolderName, const QString& pluginsPath,
                                     const QString& defaultCategory, const QString& softwareUUID);
    // The name of a built-in category in the current language; the edition's
    // category is defaultCategory.
    static QString getBuiltInCategoryName(TBBuiltInActions::Category category, const QString& defaultCategory);
    // The same for one action, by the group of its identifier; plugin actions take
    // the category of their plugin folder.
    static QString getActionCategory(const QString& actionUUID, const QString& pluginFolder,
                                     const QString& defaultCategory, const QString& softwareUUID);

    // The manifest of a plugin folder: "manifest.loadingPackage" when present (the
    // stored, encrypted form; a damaged one gives {}), else "manifest.json".
    static QJsonObject readPluginManifest(const QString& folder);
    // The index of an icon pack: "icons.loadingPackage" when present, else "icons.json".
    static QJsonArray readIconPackIndex(const QString& folder);
    // The plain bytes of a ".loadingPackage" file; empty when it is missing, too
    // large, not of our format, or fails its authentication.
    static QByteArray readLoadingPackage(const QString& path);

    // The models of the decks now connected, whose device info goes to starting
    // plugins; the device canvas keeps it current.
    static void setConnectedDevices(const QStringList& deviceUUIDs);
    static QStringList connectedDevices();
    // The info handed to a starting plugin: "application", "colors",
    // "devicePixelRatio", "devices" and "plugin".
    static QJsonObject getPluginInfo(const QString& softwareUUID, const QString& pluginFolderName,
                                     const QJsonObject& manifest);
    // The same from a plugin folder's own manifest; {} when the folder is missing.
    static QJsonObject getPluginInfoFromFolder(const QString& softwareUUID, const QString& pluginFolder);
    // The JavaScript call function(arguments...) with every argument written as a
    // JSON string literal, so that the page receives exactly these texts, whatever
    // quotes, backslashes or line breaks they hold.
    static QString javaScriptCall(const QString& function, const QStringList& arguments);

    // ---- Identifiers and data URLs ------------------------------------------------

    // count characters from the digits plus A-Z (upperCase) plus a-z (lowerCase).
    static QString getRandomId(int count, bool upperCase, bool lowerCase);
    // A port from 1024 to 65535, drawn as random 4- or 5-digit decimal numbers.
    static quint16 getRandomPort();
    static quint16 getRandomNumberString();
    // The bytes an image data URL carries ("data:image/png;base64,..."); empty for "".
    static QByteArray dataUrlToImageData(const QString& dataUrl);

    // ---- Device models (the model table, tbmodelcatalogue) -----------------------

    // The pixel size of a key image for a model and a controller ("Keypad", "Knob",
    // "Information", "SecondaryScreen"); cellSize matters to the models with small
    // cells only. Any model without a rule gets 96 x 96.
    static QSize getKeyImageSize(const QString& deviceUUID, const QString& controller,
                                 const QSize& cellSize);
    // The hardware key number (from 1) of a logical cell; -1 when the model has none there.
    static int getKeyIndex(const QString& deviceUUID, int column, int row);
    // The inverse: the cell of a key as (column, row); (-1, -1) when there is none.
    static QPoint getKeyPosition(const QString& deviceUUID, int keyIndex);
    // getKeyIndex of "column,row"; -1 when the text is not that or the cell is empty.
    static int getKeyIndexByCoordinates(const QString& deviceUUID, const QString& coordinates);
    // The key number of the cell the canvas creates as number cellIndex (from 0).
    static int getActionLocation(const QString& deviceUUID, int cellIndex);
    // The cell location a key value reported by a deck stands for (the value itself
    // where the model translates nothing).
    static int getActionLocationByKeyValue(const QString& deviceUUID, int keyValue);

    static bool isKnownDevice(const QString& deviceUUID);
    static bool isLampControlDevice(int vid, int pid);
    static bool isSupportAnimatedImage(const QString& deviceUUID);
    static QStringList getAdjustBrightnessDevices();
    static QStringList getDeviceVersionDevices();
    static bool isSupportDisplayLogoAfterUpload(const QString& deviceUUID);

    // Some models changed with a firmware revision; the canvas learns which revision
    // a connected deck has and answers here per model id (no answer: not known yet).
    using RevisionFlagProvider = std::function<std::optional<bool>(const QString& deviceUUID)>;
    static void setModelRevisionFlagProvider(const RevisionFlagProvider& provider);
    static std::optional<bool> modelRevisionFlag(const QString& deviceUUID);

    // The description of a deck model that plugins receive: "id" (32 of [A-Z0-9],
    // made once per model and kept for the run, never equal to another), "name",
    // "size" {"columns", "rows"}, "type". Safe from any thread.
    static QJsonObject getDeviceInfo(const QString& deviceUUID);
    // The same for a light-control device: "name" is "vvvv:pppp" in lower-case hex,
    // size 1 x 1, type 0, and "hardwareInfo" {"vid", "pid", "serialNumber"}; the
    // id is kept per vendor and product id.
    static QJsonObject getDeviceInfoByVidPid(int vid, int pid, const QString& serialNumber);

    // ---- Key images -------------------------------------------------------------

    // The JPEG of a key image for a model, turned as the model needs, within
    // maxBytes: at the best quality (in steps of 4) that does, or at the quality
    // found for the last picture of the same size and limit when this one is
    // about as busy; the lowest quality when none fits. Empty for a null image.
    static QByteArray imageToDeviceData(const QString& deviceUUID, const QImage& image, int maxBytes);
    // Where the quality search for one key's pictures ended: a page mixes
    // photo-like and flat keys, and each key's next picture is mostly like its
    // last, so a key keeps its own estimate (made anew when its size or limit
    // changes). The holder serialises the calls that share one.
    struct JpegEstimate
    {
        quint64 sizeAndLimit = 0; // what it was made for
        bool lastFull = true;     // the last picture fitted at full quality
        int step = -1;            // the step found for the last picture that did not; -1 none yet
        int bytes = 0;            // that picture's size at the step
    };
    // As above with the key's own estimate, and the title layer laid over image
    // at the layer's offset first (null: none). The titled picture is laid
    // together in a buffer of the thread from image's RGB form and encoded from
    // there; its bytes are kept beside the layer when the image cache holds it.
    static QByteArray imageToDeviceData(const QString& deviceUUID, const QImage& image, const QImage& title,
                                        int maxBytes, JpegEstimate* estimate);
    // How many JPEG encodings the key images have taken in this run: a picture
    // is encoded first at the quality remembered for its key (or, without one,
    // for its size and limit).
    static int keyImageEncodeCount();
    // The GIF held in a ".mbg" file (our scrambled store of animated key images);
    // null when it cannot be read, is shorter than 671 bytes or is not of our format.
    static QByteArray readMbgFile(const QString& path);
    // The first plain file beside imagePath named <complete base name>.mbg or .gif
    // (listing order); imagePath itself when there is none.
    static QString findAnimationFile(const QString& imagePath);
    // The file name without its last suffix.
    static QString readFileCompleteBaseName(const QString& path);
    // Preferred/Preferred with height-for-width and word wrap; false for null.
    static bool setLabelWordWrap(QLabel* label);

    // ---- Profile actions -------------------------------------------------------------

    // The stored form of an action: "ActionID", "Name", "Settings", "State", "States",
    // "Controller", "UUID", and "Actions" for the kinds that have sub-actions.
    static QJsonObject actionDataToJson(const ActionData& action);
    // The empty record (coordinates "-1,-1") with those keys read from a stored action.
    static ActionData actionDataFromJson(const QJsonObject& object);

    // ---- Desktop ------------------------------------------------------------------
    // The hand-overs run no shell: programs are started with an argument list and
    // documents go to the desktop's default handler. Opening runs on a short-lived
    // worker thread; failures are logged, never reported back.

    // The family of the application's default font.
    static QString getApplicationFontFamily();
    // The style name of a title font: "Bold Italic", "Bold", "Italic", or
    // plainName for neither.
    static QString fontStyleName(bool bold, bool italic, const QString& plainName = QString());
    // The trimmed address in the default browser.
    static void openWebUrl(const QString& url);
    // A local file or folder with the desktop's default handler.
    static void openFileUrl(const QString& path);
    // One request with Content-Type application/json: method 1 POST, 3 PUT (empty
    // bodies), 4 DELETE, else GET; http and https only, 30 s at most.
    static void sendHttpReqult(const QString& url, int method);
    // An installed application: a desktop entry (its file or its id) or a program.
    static void OpenApp(const QString& path);
    // useShellStart: whatever the path names, as the desktop would open it; else an
    // existing program (".exe", ".lnk" or executable) is started (or, with
    // activateRunning, left running when it already runs) and any other path opened.
    static void openFile(const QString& path, bool useShellStart, const QStringList& arguments,
                         bool activateRunning);
    static void showApplicationWindow(const QString& path);
    static void openExecutableFile(const QString& path, const QStringList& arguments);
    // Ends every process whose executable is that file (SIGTERM; with force, SIGKILL
    // for those still running a moment later). Never process 1 or this program.
    static void killProcessByPath(const QString& exePath, bool force);

    // The installed applications, refilled from the desktop entries of the XDG data
    // folders: names, entry paths and 128 x 128 icons, index i describing one
    // application, sorted by name. Returns the count.
    static int loadInstalledApplications();
    struct InstalledApplications
    {
        QStringList names;
        QStringList paths;
        QList<QImage> icons;
    };
    // A copy of the lists of the last loadInstalledApplications.
    static InstalledApplications installedApplications();
    // The entries {"name", "path", "image"} of the installed applications, each
    // icon written to images/appsImage/<lower-case hex MD5 of its path>.jpg
    // (installedApplicationImagePath); the lists are loaded first when reload
    // is set or none are loaded yet.
    static QJsonArray installedApplicationEntries(bool reload);
    static QString installedApplicationImagePath(const QString& applicationPath);
    // The icon of a file, folder, link or desktop entry: the jumbo size when it uses
    // more than 128 x 128 pixels (links take the extra-large one), else extra-large;
    // null for a path that does not exist.
    static QPixmap getApplicationIcon(const QString& path);

    // ---- Device cache database (<config>/DataCache.db) -------------------------

    // The table of a model's profile order: the model id, or the model id followed
    // by "Device" when it equals the edition id (the edition's own table has that name).
    static QString profileSortTableName(const QString& softwareUUID, const QString& deviceUUID);
    // The saved order of a model's profile folder names, duplicates dropped (first
    // kept). An empty table is rewritten with profiles, which are returned.
    static QStringList getProfileSortList(const QString& softwareUUID, const QString& deviceUUID,
                                          const QStringList& profiles);
    // Replaces the saved order with profiles, in one transaction.
    static void setProfileSortList(const QString& softwareUUID, const QString& deviceUUID,
                                   const QStringList& profiles);
    // Every value of one single-column table of the cache database, in row order
    // (the table is created when missing).
    static QStringList readCacheTable(const QString& table, const QString& column);
    // Reads such a table, hands its values to change and, when the result differs,
    // writes it back in place of every row, all in one transaction; returns the
    // values the table holds afterwards (unchanged ones when the write fails, and
    // ok, when given, tells which).
    static QStringList updateCacheTable(const QString& table, const QString& column,
                                        const std::function<QStringList(const QStringList&)>& change,
                                        bool* ok = nullptr);
    // A cache database that SQLite finds corrupt, or no database at all, is moved
    // aside as <name>.corrupt-<time> (its journal files with it), so that the next
    // statement starts an empty one and the tables fill again from their defaults.
    // True when it was moved.
    static bool setAsideCorruptCacheDatabase();
};

// The icon the desktop shows for a path: size index 0 small (16 px), 1 large
// (32), 2 extra-large (48), 3 and 4 jumbo (256). Null when there is none.
QPixmap getWinApplicationIcon(const QString& path, int sizeIndex);
