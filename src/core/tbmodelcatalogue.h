#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// One hardware key of a model at its logical cell: the canvas column and row the
// profile stores it under ("column,row").
struct TBKeyCell
{
    int key = -1;
    int column = -1;
    int row = -1;
};

// How a model's key image size is chosen (the size column gives the base size).
enum class TBKeyImageRule {
    Fixed,            // keyImageSize for every controller
    LargeIconMode,    // 126 x 126 with the "LargeIcon" setting, else keyImageSize
    WideKnob,         // 176 x 112 for "Knob" cells, else keyImageSize
    SmallInformation, // 80 x 80 for "Information" cells, else keyImageSize
    SmallCell,        // 80 x 80 when the cell is 44 x 44, else keyImageSize
    RevisionFlag      // keyImageSize when the model's revision flag is true or unknown, else 70 x 70
};

// How a still boot logo becomes the bytes of its packet: the encoder, the
// arguments after the source, the key location of the packet, and whether the
// encoded bytes must fit the deck's still-logo limit.
struct TBLogoEncoding
{
    enum Encoder { None, PixmapJpeg, ImageJpeg, RawBitmap };
    Encoder encoder = None;
    int rawFormat = 0;  // QImage::Format of a raw bitmap
    bool rotate = false;
    double angle = 0.0;
    bool mirrorHorizontally = false;  // image JPEG and raw bitmap only
    bool mirrorVertically = false;
    int keyLocation = 1;
    bool sizeLimited = false;
};

// The model groups by which the action list offers its built-in actions.
enum class TBActionListGroup { None, Keypad, Series421, Series5751D, Knob, SecondaryScreen };

// One deck model: every per-model fact lives in its row. Rows are written with
// chained setters so a new column is one member, one setter and a call on the
// rows that need something other than its default.
struct TBModelInfo
{
    explicit TBModelInfo(const QString& modelId) : modelId(modelId), displayName(modelId) {}

    TBModelInfo& usb(quint16 vid, quint16 pid)
    {
        vendorId = vid;
        productId = pid;
        return *this;
    }
    TBModelInfo& name(const QString& defaultDisplayName)
    {
        displayName = defaultDisplayName;
        return *this;
    }
    TBModelInfo& v25Firmware()
    {
        isV25Firmware = true;
        return *this;
    }

    bool hasUsbId() const { return vendorId != 0 || productId != 0; }

    QString modelId;      // compared exactly; a few ids end in a blank
    QString displayName;  // the name shown when the edition names the model no other way
    quint16 vendorId = 0;  // 0/0: the deck is not found by its USB id
    quint16 productId = 0;
    // Shares its USB id with the model of the older firmware; the top-level
    // setting "isV25Device" tells the two apart.
    bool isV25Firmware = false;

    // The columns below are filled from the tables of tbmodelcatalogue_columns.cpp.
    int layoutFamily = 0;   // the canvas block that builds the model's cells; 0: none
    int routingFamily = 0;  // how key events reach the cells; 0: none
    bool oneEventPerPress = false;  // reports one event per press, never a release
    int deviceType = 0;     // "type" of the device info plugins receive
    int gridColumns = 0;    // the logical grid that every key cell lies in
    int gridRows = 0;
    QVector<TBKeyCell> keys;  // every hardware key with its cell; empty: no key map
    QHash<int, int> cellKeys; // creation index -> key number, where it is not index + 1
    TBKeyImageRule keyImageRule = TBKeyImageRule::Fixed;
    QSize keyImageSize{96, 96};
    int revisedRotation = 0;  // degrees key images turn while the revision flag is true
    bool animatedImages = false;
    int titleFontSize = 8;  // font size of a key title whose state names none
    bool firmwareVersion = false;  // reports its firmware version
    bool adjustableBrightness = false;
    bool logoAfterUpload = false;

    // Opening and firmware.
    int deckInterface = -1;  // the interface a deck is opened on by number; -1: the device layer chooses
    // Another row has the same USB id and the other firmware generation: the
    // firmware version read at opening tells which of the two the deck is.
    bool firmwareTwin = false;
    // Reports a hardware revision that turns its key images (revisedRotation)
    // and moves its key events to another routing family.
    bool hardwareRevision = false;
    // Its firmware versions have three parts where the update document's have
    // four: "1.0.5" compares as "1.0.00.5".
    bool threePartFirmwareVersion = false;

    // Pages on the deck.
    bool finishesEveryPage = false;   // sends the finish command after every page, images or not
    bool modeSwitch = false;          // shows key images, a screensaver or a GIF animation
    bool gifWithKeys = false;         // a mode-switch deck whose GIF stays shown beside its keys
    bool waitsBeforeUpload = false;   // waits a moment before the first packet of a page
    bool sixKeyUpload = false;        // shows only its first six cells' images
    bool keepsDataOnProfileSwitch = false;  // unsent data stays when the profile changes
    // Takes the current profile into its own storage; it is also the one deck
    // whose network address the settings window edits.
    bool storesProfiles = false;
    // The profile panel lists no profiles for it; while it is shown, no deck
    // falls back to its default profile.
    bool noProfileButtons = false;
    // Its secondary-screen cell sends the secondary-screen packet rather than a
    // key image; the knob feedback image does so only where the second column says.
    bool secondaryScreenPacket = false;
    bool knobFeedbackSecondaryScreenPacket = false;
    bool privatePluginActions = false;  // plugins of the private interface offer their actions to it
    bool sharedKnobPageFace = false;    // a knob's page-change face is the same on every page

    // Key cells and the window.
    bool largeKey = false;          // the key at column 3, row 0 is a large key
    bool knobBrightness = false;    // knob cells show the brightness face
    bool profileKnob = false;       // the knob has a profile-switch face of its own
    bool thinKeyFrame = false;      // key cells framed by a 1-pixel border
    bool sceneKeys = false;         // the keys after the grid select the previous, default, next scene
    // A knob deck whose three function buttons are keys of their own: a third
    // key row in place of the Scene Shift pictures.
    bool functionButtonKeys = false;
    QVector<int> roundKeys;         // key locations drawn round
    QVector<int> smallKeys;         // key locations whose picture is fitted into 80 x 80
    bool tallWindow = false;        // the window takes the taller size for its style rows
    bool directionPanel = false;        // the display has a direction panel
    bool directionPanelHidden = false;  // a direction panel this model has no use for
    int layoutMode = -1;            // the layout mode the canvas builds the display in; -1: no display
    // Editing: a page-change knob dropped from the action list is stored on
    // every page of the profile; a moved or exchanged one where the second says.
    bool pageKnobOnEveryPage = false;
    bool pageKnobMovesOnEveryPage = false;
    // A picture chosen for a page-change knob goes into every page folder's Images.
    bool pageKnobImageOnEveryPage = false;
    bool noNestedFolders = false;  // a folder action may be added only on the top-level profile

    // The action list's controller tabs: the ones the model shows and the one
    // chosen when it appears, following its action-list group (below). A model
    // without a tab controller leaves the tabs as they are.
    bool keypadTab = false;
    bool informationTab = false;
    bool secondaryScreenTab = false;
    bool knobTab = false;
    QString tabController;

    // Knob steps.
    bool acceleratedMediaKnob = false;       // a media knob's steps repeat faster the quicker it turns
    bool acceleratedGroupMediaKnob = false;  // so do the steps of a multimedia-group knob
    bool mediaKnobTrackFeedback = false;     // an accelerated media knob's track step shows the knob feedback
    // A knob's volume action turns the volume (elsewhere it does nothing), and a
    // track step of a multimedia-group knob shows the knob feedback.
    bool knobVolume = false;

    // The property inspector and the display.
    // Its knob's volume and media menus are the ones the inspector offers for
    // the media items of every knob deck.
    bool knobMediaMenus = false;
    // Its knob's media selector offers one entry: the combined playback entry
    // for the media action, the volume alone for the volume action.
    bool knobMediaSelector = false;
    // Its knob picture box widens only for a shown cell; a controller change
    // alone keeps it square.
    bool squareKnobBoxByController = false;
    bool styledSceneShift = false;  // its Scene Shift pictures are styled labels, not buttons
    // The settings window: no device page for it (the page stays gone once
    // such a deck was shown), and the switch of the built-in OBS Studio plugin.
    bool noDeviceSettingsPage = false;
    bool obsPluginSwitch = false;
    // The device page: the rotation choice, the large-icons box, and the boot
    // logo's button worded as "ReplaceBtnBootLogo".
    bool rotationOption = false;
    bool largeIconOption = false;
    bool replaceButtonWording = false;
    // The boot logo: its size (invalid: the model takes none, and the device
    // page offers no button), how a still logo is encoded, and whether the deck
    // takes one converted animation without V25 firmware.
    QSize logoResolution;
    TBLogoEncoding stillLogo;
    bool convertedLogoAnimation = false;
    // Device uploads: the size a GIF animation and a screensaver picture must
    // have on the decks that take them as 16-bit frame data (invalid: none);
    // whether the deck takes its animation as a whole video file once its
    // revision flag is set; whether the canvas gives it the picture panel of
    // screensaver slots; whether its upload dialog has no close-button hint.
    QSize animationFrameSize;
    bool videoAnimationUpload = false;
    bool screensaverSlots = false;
    bool uploadDialogWithoutCloseHint = false;
    // The front of the deck the profile panel shows below the model's name; empty: none.
    QString devicePicture;
    // The language the store page is told for this model whatever the program
    // speaks; empty: the edition's language.
    QString storeLanguage;

    // The boot loader the firmware updater writes through, which the deck
    // turns into while it is updated; 0/0: none.
    quint16 bootLoaderVendorId = 0;
    quint16 bootLoaderProductId = 0;
    // The firmware version the settings window shows while that boot loader is
    // attached and the deck itself is not open.
    QString bootLoaderVersionText;

    // The action list: the group its built-in actions are offered by, the
    // actions it has no use for, and those offered to it beyond its group.
    TBActionListGroup actionListGroup = TBActionListGroup::None;
    bool noSoundboardActions = false;
    bool noObsActions = false;
    bool noVmixAction = false;
    bool noYouTubeActions = false;
    bool noQuickControlActions = false;  // nor quick tool actions
    bool superHotkeyAction = false;
    bool networkAction = false;
    bool volumeAction = false;

    // The layout families that code beyond the canvas blocks names.
    static constexpr int W6Family = 9;
    static constexpr int PictureFamily = 10;
    static constexpr int W7Family = 14;
    static constexpr int ModeButtonFamily = 15;
    static constexpr int ModeScreenFamily = 16;
    // The routing family of the decks with information keys.
    static constexpr int InformationKeysRouting = 2;
    // The boot loader every other firmware-updatable deck waits in while its
    // firmware is written.
    static constexpr quint16 FirmwareLoaderVendorId = 0xEEEF;
    static constexpr quint16 FirmwareLoaderProductId = 0x2929;
};

// The table of deck models. Read-only after its first use, so any thread may
// read it.
class TBModelCatalogue
{
public:
    static constexpr const char* UnknownDevice = "UnknownDevice";

    static const QVector<TBModelInfo>& models();
    static const TBModelInfo* find(const QString& modelId);
    // The row of a model; for an unknown id a row with every column at its default.
    static const TBModelInfo& row(const QString& modelId);
    static bool contains(const QString& modelId) { return find(modelId) != nullptr; }
    static QStringList modelIds();

    // The models answering to one USB id, in table order.
    static QStringList modelIdsForUsbId(int vid, int pid);

    // The model of a USB id: UnknownDevice when no row has it. Where two rows
    // share the id, the one of the firmware generation isV25Device names wins if
    // the pair differs by generation; otherwise the first the edition supports
    // (isSupported), else the first listed.
    static QString modelIdForUsbId(int vid, int pid, bool isV25Device,
                                   const std::function<bool(const QString&)>& isSupported = {});

    // Fills the per-model columns of the table (called once, when it is built).
    static void fillModelColumns(QVector<TBModelInfo>& models);
    // The models of an action-list group in the order the list names them (one
    // model is named twice), and those of an action-list column in the order
    // the list offers them.
    static QStringList actionListGroupModels(TBActionListGroup group);
    static QStringList actionListModels(bool TBModelInfo::*column);
    // The models of one layout family, in table order.
    static QStringList layoutFamilyModels(int family);
    // Every model id the column tables name, so a test can tell each is a row.
    static QStringList columnModelIds();

    // The model whose default display name this is; "" for none.
    static QString modelIdForDisplayName(const QString& displayName);
};
