#pragma once

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPainterPath>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

#include "keycell/tbkeyface.h"
#include "keycell/tbmultiactionrunner.h"
#include "tbtypes.h"
#include "utilities.h"

class QMimeData;
class QMovie;
class QTemporaryFile;
class QThread;
class QTimer;
class TBDevice;
class TBKeyCellRunnerServices;
class TBMainWindowServices;

// One key, knob, touch area, information cell or secondary-screen area of a
// deck on the device canvas. The cell owns the action bound to its position,
// stores every change of it through the profile store at once, tells the
// action's plugin what happens to it, and hands everything it cannot do itself
// to the rest of the program through its signals.
//
// The cell is a GUI-thread object. While subActionIndex is -1 the accessors
// address the cell's own action; while it is n they address sub-action n of the
// action's "Actions" (an empty object past the end).
class TBActionCanvasLabel : public QLabel
{
    Q_OBJECT

public:
    // Key index of a cell that is not placed on a deck.
    static constexpr int UnplacedLocation = -1;
    // Key index of a hidden cell that only renders actions.
    static constexpr int DetachedLocation = -10086;

    // device is never null: construction, reset and binding ask it for the model.
    explicit TBActionCanvasLabel(TBDevice* device, QWidget* parent = nullptr);
    ~TBActionCanvasLabel() override;

    // ---- Binding (tbactioncanvaslabel.cpp) ---------------------------------

    // The empty action of the cell's position; stores, sends and uploads nothing.
    void resetAction();
    // Binds a stored or new action; neither stores it nor uploads the key.
    void setActionData(const ActionData& record);
    // Re-binds the action after its plugin was loaded, removed or changed.
    void reloadAction(bool unavailable, bool notify);

    // ---- A page about to be shown (tbactioncanvaslabel_prepare.cpp) ---------

    // What binding record would draw, worked out from values with nothing
    // shown, sent or stored. prepare resolves the face and makes its pictures
    // into the shared image cache; it touches no cell and may run on any thread.
    struct TitleLook
    {
        QSize size;
        QString text;
        QString family;
        int pointSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        QColor color;
        QString alignment;
        bool largeKey = false;
        QFont font() const;
    };
    struct Preparation
    {
        TBKeyFace::Values face;
        QSize target;
        TitleLook title;      // text empty: no title
        int cornerRadius = 0; // of the canvas picture
        void prepare(bool drawTitle) const;
    };
    Preparation preparationFor(const ActionData& record);

    // ---- Cell state ---------------------------------------------------------

    ActionData actionData() const;
    QString actionID() const;    // of the edited action
    QString actionUUID() const;  // of the edited action
    QString uuidOfOwnAction() const;
    bool hasAction() const;
    bool hasSubActions() const;
    bool canBeSubAction() const;
    bool isUserTitleEnabled() const;

    int actionLocation() const;
    void setActionLocation(int location);
    int column() const;
    int row() const;
    QString controller() const;
    void setController(const QString& controller);
    QString savedController() const;
    void setSavedController(const QString& controller);
    QString deviceUUID() const;

    QString profileKey() const;
    void setProfileKey(const QString& key);
    QString profilePath() const;
    void setProfilePath(const QString& path);
    void setCurrentProfileName(const QString& name);
    void setMainProfilePath(const QString& path);
    QString propertyInspectorUUID() const;
    void setPropertyInspectorUUID(const QString& uuid);
    QString pluginTitle() const;
    void setPluginTitle(const QString& title);
    void setPluginImageBytes(const QByteArray& bytes);
    void setPluginImageFlag(int flag);
    void setImageBytes(const QImage& image);
    void setPressedImageBytes(const QImage& image);
    bool isSelected() const;
    void select();
    void deselect();
    void setPressed(bool pressed);
    void setApplicationData(const ApplicationData& data);

    void setSubActions(const QJsonArray& actions);
    void setSubAction(const QJsonObject& action, int index);
    QJsonObject subAction(int index) const;
    QString customImageFilePath(const QString& fileName) const;

    // ---- Action fields (tbactioncanvaslabel_fields.cpp) --------------------

    QJsonObject settings() const;        // of the edited action
    QJsonObject settingsObject() const;  // of the own action
    int state() const;
    QJsonArray states() const;
    QJsonObject stateObject(int stateIndex) const;
    QJsonArray subActions() const;
    QJsonObject multiActionDelays(int index) const;
    QJsonObject subActionSettingsObject(int index) const;

    QString targetProfileUUID() const;
    int actionIdxSetting() const;
    int stateIndexSetting() const;
    int amountOfWheelMovement() const;
    int mouseButtonIndex() const;
    int mouseEventIndex() const;
    int xCoordinate() const;
    int yCoordinate() const;
    int mouseRadioButtonIndex() const;
    QString networkIP() const;
    QString networkPacket() const;
    QString networkPort() const;
    QString appArguments() const;
    QString path() const;
    int pageIndex() const;
    QString outputType() const;
    int actionType() const;
    int volume() const;
    bool isSendingEnter() const;
    QString pastedText() const;
    bool useCopyAndPaste() const;
    bool openInBrowser() const;
    QString chatMessage() const;
    int cycleDelay() const;
    int enablingCycle() const;
    int cycleMode() const;
    int cycleNumber() const;
    int shortcutIdx() const;

    QString title(int stateIndex) const;
    bool isShowTitle(int stateIndex) const;
    QColor titleColor(int stateIndex) const;
    QString titleAlignment(int stateIndex) const;
    QString fontFamily(int stateIndex) const;
    int fontSize(int stateIndex) const;
    bool isBold(int stateIndex) const;
    bool isItalic(int stateIndex) const;
    bool isUnderline(int stateIndex) const;

    // Every setter stores the action at once; none redraws or uploads the key.
    void setSettings(const QJsonObject& settings);
    void setOwnSettings(const QJsonObject& settings);
    void setTargetProfileUUID(const QString& profileUUID);
    void setPageIndex(int pageIndex);
    void setSubActionSettings(const QJsonObject& settings, int index);
    void setMultiActionDelays(const QJsonObject& delays, int index);
    void setState(int state);
    void setStates(const QJsonArray& states);
    void setTitle(const QString& title);
    void setShowTitle(Qt::CheckState checkState);
    void setTitleAlignment(int qtAlignment);
    void setBold(bool bold);
    void setItalic(bool italic);
    void setUnderline(bool underline);
    void setTitleColor(const QColor& color);
    void setFontFamily(const QString& family);
    void setFontSize(int size);

    // ---- Plugin events (tbactioncanvaslabel_plugin.cpp) --------------------

    // The edited action's ActionID without dashes; the first call for an action
    // without one makes and stores a new id.
    QString context();
    void sendKeyDown();
    void sendKeyUp();
    void sendDialDown();
    void sendDialRotate(int ticks, bool pressed);
    void sendDialUp();
    void sendPropertyInspectorDidAppear();
    void sendPropertyInspectorDidDisappear();
    // Whether plugins may hear now of the action appearing or disappearing and
    // of its title, sub-actions included: the deck's display widget answers
    // (its deck is open to plugins or attached over the network); a cell
    // without one always may.
    void setHeardByPlugins(std::function<bool()> heard) { heardByPlugins = std::move(heard); }
    void sendWillAppear();
    void sendWillDisappear();
    void sendTitleParametersDidChange();
    void sendWillAppearToSubActions(const QStringList& actionUUIDs);
    void sendWillDisappearToSubActions(const QStringList& actionUUIDs);
    void sendTitleParametersDidChangeToSubActions(const QStringList& actionUUIDs);
    void sendToPlugin(const QString& message);
    void sendToPropertyInspector(const QString& message);
    void sendLampControlBytes(const QList<quint8>& bytes);
    void sendLampControlText(const QString& text);

    // ---- Key presses (tbactioncanvaslabel_press.cpp) -------------------------
    // Each finds the handler of the cell's action in TBKeyCommands.

    // A deck key pressed and released; GUI thread.
    void performActionKeyDown();
    void performActionKeyUp();
    // A whole press: of actionUUID when it is given, else of the own action.
    // With only releaseKey, just the plugin's keyUp.
    void performAction(bool pressKey, bool releaseKey, int releaseDelay, QString actionUUID);

    // ---- Hotkeys and text (tbactioncanvaslabel_hotkeys.cpp) -----------------

    // Fields of hotkey slot `slot` of the edited action: -1 or false when absent.
    int hotkeyCoalesce(const QString& key, int slot) const;
    bool hotkeyCoalesceAt(const QString& key, int slot) const;
    // Display names and the codes to send (modifiers first, the main key last).
    QStringList hotkeyKeyList(int slot) const;
    QList<uchar> hotkeyKeyCodes(int slot) const;
    static int hotkeyIntFromSettings(const QJsonObject& settings, const QString& key, int slot);
    static bool hotkeyBoolFromSettings(const QJsonObject& settings, const QString& key, int slot);
    static QList<uchar> hotkeyKeyCodesFromSettings(const QJsonObject& settings, int slot);
    // Empties a slot of the edited action (before the inspector captures one) and stores it.
    void storeHotkey(int slot);
    // Whether the one hotkey repeat of the program is running.
    static bool isHotkeyRepeatActive();

    // ---- Multi-actions and repeat loops (tbactioncanvaslabel_loops.cpp): the
    // cell's TBMultiActionRunner runs them ------------------------------------

    // A run of the multi-action on a worker thread: index -1 the whole list
    // (a toggle: its next step), else only that sub-action.
    void startPerformMultiAction(int index);
    // Both keep-running flags of every run of this key fall and the key forgets them.
    void stopRepeatLoops();
    // Worker threads of the cell (runs and repeat loops) that have not ended.
    int runningWorkerCount() const;

    // ---- Look and composition (tbactioncanvaslabel_image.cpp) --------------

    void updateStyle(bool selected);
    // Composes for the screen, rounds the corners and shows the picture; the
    // cells linked to a trigger are told to show theirs.
    void updateDisplay();
    // One redraw of the key as a plugin's change makes it: the canvas picture
    // and, when toDevice, the deck's packet, from one check of the picture
    // files (an edited picture shows at the next redraw).
    void redraw(bool toDevice);
    void loadActionImage();
    // The cell's picture; null when it has nothing to show. GUI thread only:
    // it may set subActionIndex (to the step a knob group or toggle shows).
    QImage composeKeyImage(bool forDevice);
    QString stateImage(int stateIndex, bool followToggle) const;
    bool hasCustomStateImage() const;
    bool isGreyed() const;
    // An image of the profile's Images folder (made when missing).
    QString imageFilePath(const QString& name);
    QString brightnessImageName(int which) const;
    QString multimediaImageName(int index) const;
    QString switchProfileImageName() const;
    // Aspect kept, centred on a transparent canvas of exactly that size.
    void fitImageIntoSize(QImage& image, const QSize& size) const;
    void drawLevelOverlay(QPaintDevice* target, const TBKeyFace::Levels& levels);
    QImage carouselFrameImage(int index);

    // ---- Image sources (tbactioncanvaslabel_sources.cpp) --------------------

    // Makes image the image of the current state and stores the action; the
    // old state image file goes, and so does a plugin's image.
    void setStateImage(const QString& image);
    // An image a plugin's setImage animates (a GIF data URL, a ".gif" or
    // ".webp" file) plays on a model that animates; the running animation
    // stops first (tbactioncanvaslabel_animation.cpp).
    void setImageFromPlugin(QString image);
    // Deletes the file of the current state's image from the profile's Images folder.
    void deleteStateImageFile();

    // ---- Titles (tbactioncanvaslabel_title.cpp) ----------------------------

    QPainterPath titlePath(const QRect& rect, QFont font, QString title, QString alignment) const;
    static QPainterPath titlePathFor(const QRect& rect, QFont font, const QString& text, const QString& alignment,
                                     bool largeKey);
    // The outlined title of look on a picture of its size: a layer of the part
    // it covers, to be drawn at the layer's offset; null when it covers none.
    static QImage titleLayerFor(const TitleLook& look);
    void drawTitleOnImage(QImage& image);
    void drawTitleOnPixmap(QPixmap& pixmap);
    QImage imageFromDataWithTitle(const QByteArray& data);
    QPixmap pixmapFromDataWithTitle(const QByteArray& data);
    static void roundCorners(QPixmap& pixmap, double xRadius, double yRadius);

    // ---- Animation (tbactioncanvaslabel_animation.cpp, also loadActionImage
    // above) --------------------------------------------------------------------

    // Stops the player, removes its temporary file and clears the frame.
    void stopAnimation();

    // ---- Default images and application entries
    // (tbactioncanvaslabel_resetimages.cpp, tbactioncanvaslabel_application.cpp)

    // The action's images become its manifest's defaults (a knob group edited
    // in a sub-action gets its trigger face), and its greyed copies on the
    // profile's other pages the greyed defaults.
    void resetImagesToDefault();
    // The entry of an application or file path; uses no cell state.
    static ApplicationData applicationEntryFromPath(const QString& path);

    // ---- Knob events (tbactioncanvaslabel_knob.cpp) ---------------------------

    // One event of the cell's knob; pressed travels with a network deck's turn.
    void performDialAction(KnobActionType type, bool pressed);
    // The knob operation group: a press selects the next sub-action, a turn performs it.
    void performKnobAction(KnobActionType type);

    // ---- Carousel (tbactioncanvaslabel_carousel.cpp) ---------------------------

    // A new step timer of the carousel's StepTime (1500 ms without), not yet
    // started; it replaces carouselTimer without touching an older one.
    void createCarouselTimer();
    // Shows and uploads the next sub-action; nothing without sub-actions.
    void showNextCarouselFrame();

    // ---- Multi-action faces (tbactioncanvaslabel_faces.cpp, also
    // carouselFrameImage above) ------------------------------------------------

    // Sub-action index's picture: at the key image size with its title; at
    // the widget size without (a routine step; a carousel frame, which never
    // stores a repaired image name); rounded for the inspector's lists.
    QImage subActionImage(int index);
    QImage routineStepImage(int index);
    QPixmap subActionPixmap(int index);
    // The 176 by 112 faces drawn from the sub-actions; null without any.
    QImage actionWheelFace();
    QImage actionTriggerFace();

    // ---- Upload to the deck (tbactioncanvaslabel_upload.cpp) ---------------

    // From any thread: a worker's call is carried out on the GUI thread.
    void refreshKeyOnDevice();
    void refreshKeyOnDeviceWithImage(const QImage& image);
    void showKnobFeedback(int knobActionType);
    void clearKeyOnDevice();
    // (hardware key code, is a modifier) pairs; one type 15 report.
    void sendHardwareKeyReport(const QList<QPair<uchar, bool>>& keys);
    ImageStruct keyImagePacket();
    ImageStruct pressedKeyImagePacket();
    ImageStruct overlayImagePacket(bool alert, bool shrunk);
    ImageStruct keyImagePacketFromImage(const QImage& image);
    QPixmap storedProfileKeyPixmap();
    // Also taken by drops that move key images between cells.
    static QMutex& keyImageUploadMutex();

    // ---- Image files (tbactioncanvaslabel_imagefiles.cpp) --------------------

    // Removes the action's image files from the profile's folders: only files
    // inside them (through deleteImageFileInside).
    void deleteActionImageFiles();

    // ---- Drags and drops (tbactioncanvaslabel_dragdrop.cpp) ----------------

    // The question before the cell's action is replaced; true for Replace.
    bool confirmReplace();
    // A greyed placeholder, copied onto another page: the current state's image
    // names a greyed picture, or, without an image, the state says so. In an
    // exchange an installed-applications action is judged by the image of its
    // current application (applicationImage).
    static bool isGreyedState(const ActionData& record, bool applicationImage = false);

    // ---- Copy, paste and deletion (tbactioncanvaslabel_clipboard.cpp,
    // tbactioncanvaslabel_delete.cpp) -----------------------------------------

    // Appends a copy of the action to list, which owns it from then on.
    void createCopyMimeData(QList<QMimeData*>& list);
    // True when the copy was pasted onto the cell as a new action.
    bool pasteFromMimeData(QObject* copy, bool showInspector);
    // The slot cells of the trigger editor copy through the system clipboard.
    void copyToClipboard();
    void pasteFromClipboard();
    // The question before the action is deleted; true for Delete.
    bool confirmDelete();

    // ---- Mouse (tbactioncanvaslabel_mouse.cpp) -----------------------------

    // Whether a mouse move to position may start dragging the cell away.
    bool mayStartDrag(const QPoint& position) const;
    // The data of a drag of the cell; its parent is the cell.
    QMimeData* createDragData();

    // ---- Members other classes assign directly ------------------------------

    bool greyedNoDrag = false;
    bool greyedNoMenu = false;
    bool greyedNoReplaceQuery = false;
    QVector<QString> greyedCoordinates;
    int carouselCounter = 0;
    QTimer* carouselTimer = nullptr;
    int subActionIndex = -1;
    // The sub-action a web-site icon on its way belongs to; -1: none.
    int webIconSubActionIndex = -1;
    // -1 on the canvas; 1, 0 or 2 for the three slot cells of the trigger editor.
    int triggerSlotIndex = -1;
    // The alert and OK overlay the canvas shows on the deck (GUI thread); the
    // key image packets read the flags on whichever thread uploads.
    QElapsedTimer overlayTimer;
    std::atomic<bool> overlayJobRunning{false};
    std::atomic<bool> showingAlert{false};
    std::atomic<bool> showingOk{false};
    QList<QPointer<TBActionCanvasLabel>> linkedTriggerCells;
    // The first drop of an installed-applications action in this run also makes
    // the greyed icons and the store's application list.
    static bool firstInstalledApplicationsDrop;

signals:
    void sigGotoFirstPage(QString page);
    void sigDeleteThisAction();
    void sigStartAudioPlay(TBActionCanvasLabel* actionCanvasLabel, int index = -1);
    void sigAdjustAudioPlayVolume(TBActionCanvasLabel* actionCanvasLabel, QString actionID, double volume);
    void sigStopAudioPlay(QString actionID = QString());
    void sigSendYouTubeChatMessage(QString message);
    void sigGetYouTubeViewersCounts();
    void sigShowSelectActionTipsWidget();
    void sigShowAddActionTipsWidget();
    void sigShowActionPropertyInspectorWidget(TBActionCanvasLabel* sigSender = nullptr);
    void sigControllerChanged(QString controller);
    void doubleClickedFolderAction(ActionData tmpActionData);
    void doubleClickedReturnAction(ActionData tmpActionData);
    void sigSwitchProfile(QString deviceUUID, QString ProfileUUID);
    void sigSwitchProfile(QString deviceUUID, QString ProfileUUID, int page);
    void sigSwitchToDefaultProfile(QString deviceUUID);
    void sigSwitchToPreviousProfile(QString deviceUUID);
    void sigSwitchToNextProfile(QString deviceUUID);
    void sigPreviousPage();
    void sigNextPage();
    void sigGotoPage(int page);
    void doubleClickedMultiAction(TBActionCanvasLabel* sigSender);
    void doubleClickedKnobOperatingGroupAction(TBActionCanvasLabel* sigSender);
    void sigDoubleClickedMultiActionLunBo(TBActionCanvasLabel* sigSender);
    void sigDoubleClickedMultiActionToggle(TBActionCanvasLabel* sigSender);
    void sigDoubleClickedMultiActionWheel(TBActionCanvasLabel* sigSender);
    void sigDoubleClickedMultiActionTrigger(TBActionCanvasLabel* sigSender);
    void tryToUpdateChoosingLabelPixmap(TBActionCanvasLabel* sigSender);
    void sigUpdateDeviceBrightnessDisplay(TBDevice* tmpDevice);
    void sigUpdateActionProgressDisplay(TBDevice* tmpDevice);
    void sigUpdateActionMicrophoneDisplay(TBDevice* tmpDevice);
    void sigUpdateKnobPressedDisplay(TBDevice* tmpDevice);
    void sigPrintLog(QString logText);
    void sigWillAppearForPrivatePluginAction(QString actionUUID, QString context, QJsonObject settings);
    void sigWillDisappearForPrivatePluginAction(QString actionUUID, QString context);
    void sigKeyDownForPrivatePluginAction(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void sigKeyUpForPrivatePluginAction(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void sigUpdatePropertyInspectorPixmap(TBActionCanvasLabel* tbActionCanvasLabel, QPixmap pixmap);
    void sigUpdatePropertyInspectorStep(int StepIndex);
    void sigHotkeySwitchRadio(TBActionCanvasLabel* tbActionCanvasLabel, int index);
    void sigSendImageData(QString actionID, int actionLocation, int column, int row, QByteArray base64ImageData);
    void sigAddMultiActionItem(TBActionCanvasLabel* sigSender, PluginData& inPluginData,
                               ActionData& inActionData, QPoint eventPos);
    void sigUpdateMultiActionThisSendImage();
    void sigActionTrigger(ActionData actionData);
    void sigActionTriggerImage();

public slots:
    void showMenu();
    void copyAction();
    void pasteAction();
    void requestDeleteAction();
    void deleteAction();
    void onCopyPasteTextData(QString text, bool sendEnterKey);
    void onSendString(QString text, bool sendEnterKey);
    void onViewersCountsChanged(QString viewersCounts);
    void onUpdateMultiActionThisSendImage();

protected:
    // ---- Mouse input (tbactioncanvaslabel_mouse.cpp) ------------------------
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // ---- Keyboard input (tbactioncanvaslabel_clipboard.cpp) -----------------
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // ---- Drops (tbactioncanvaslabel_dragdrop.cpp) ---------------------------
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The built-in actions' handlers and the runner's services are key cell code.
    friend class TBKeyCommands;
    friend class TBKeyCellRunnerServices;
    using RunFlags = TBMultiActionRunner::RunFlags;

    // The action addressed by the accessors: the own one or sub-action
    // subActionIndex (an empty object past the end).
    bool editsSubAction() const { return subActionIndex >= 0; }
    QJsonObject editedSubAction() const;
    // The own Settings or those of the edited sub-action.
    QJsonObject editedSettings() const;
    QJsonObject ownState(int stateIndex) const;
    // Writes one key into every state of the own action.
    void writeToAllStates(const QString& key, const QJsonValue& value);
    void writeFontStyle(bool bold, bool italic);
    void storeAction();
    int defaultFontSize() const;
    // Position from the key map, coordinates of the own action.
    void derivePosition();
    // The folder of the plugin declaring the action, and the four flags its
    // manifest gives for the action on record when it is there.
    static QString findPlugin(ActionData& record);
    // The record as binding makes it (position, manifest flags) and its plugin folder.
    ActionData boundRecord(const ActionData& record, QString& pluginFolder) const;
    void adoptRecord(const ActionData& record);
    // What the face is found without but binding stores: a state index past
    // the end, an image of the older per-key folders, and (from the face) the
    // manifest's image for a state image that cannot be found.
    void repairStates();
    bool isActionAvailable() const;
    void emitAndSendWillAppear();
    QString deviceModel() const;
    // Action, context and title values of one sub-action entry.
    void sendSubActionEvents(const QStringList& actionUUIDs, int kind);
    bool pluginsHearMe() const { return !heardByPlugins || heardByPlugins(); }
    std::function<bool()> heardByPlugins;

    // The three drops and what they share (tbactioncanvaslabel_dragdrop.cpp).
    // Each returns false when it refused or was declined and the common exit
    // is not to run.
    bool isOwnDrag(const QDropEvent* event) const;
    bool dropActionFromList(QDropEvent* event);
    bool dropCell(QDropEvent* event);
    bool dropFile(QDropEvent* event);
    // Tells the action's plugin goodbye and forgets what it last set.
    void releaseOldAction();
    void sayGoodbye();
    QJsonObject defaultSettings(ActionData& action);
    QJsonArray installedApplicationEntries();
    QJsonObject rewrittenState(const QJsonObject& state, const QString& uuid) const;
    void stopCarousel();
    void storePageKnobOnEveryPage(TBActionCanvasLabel* source);
    void uploadTwoKeys(TBActionCanvasLabel* source);
    void carryLegacyImages(ActionData& action, const TBActionCanvasLabel* from, const QString& toProfile) const;

    // Copy and paste (tbactioncanvaslabel_clipboard.cpp). The main window that
    // keeps the copy list, reached through the device's display widget; null
    // without either.
    TBMainWindowServices* copyListOwner() const;
    QMimeData* newCopy();
    QString copiedImagePath(int stateIndex);
    // The refusals of a paste and the release of the old action; false when refused.
    bool acceptCopy(const QObject* copy, ActionData& action);
    QString copyImageIn(const QString& source);
    // Copies the image files by state index into the profile and names them in action.
    void takeInImages(ActionData& action, const QMap<int, QString>& sources);
    void bindPasted(ActionData action);
    bool isPasteAvailable() const;

    // Keep-running flags of the worker loops, by key index in decimal.
    QMutex runningFlagsMutex;
    QMap<QString, QList<RunFlags>> runningFlags;
    // Held by a run from its start to its end, so that runs of one cell take turns.
    QMutex runnerMutex;
    // The timed waits of the runs, on a mutex of their own: a wait must not let
    // the next run in.
    QMutex runnerWaitMutex;
    QWaitCondition runnerWait;

    // Key presses (tbactioncanvaslabel_press.cpp, _hotkeys.cpp; their handlers
    // are the rows of TBKeyCommands).
    void rotateProfile(const QJsonObject& settings, int page, bool compareShownPage);
    void hotkeyKeyDown();
    void hotkeyKeyUp();
    void hotkeyFullPress();
    enum class SuperPhase { KeyDown, KeyUp, FullPress };
    // Slot 0 on keys; a knob's slot by its direction.
    void superHotkey(SuperPhase phase, int slot = 0);
    void hotkeySwitch();
    // Knob steps (tbactioncanvaslabel_knob.cpp); kind is a KnobActionType.
    void brightnessStep(int kind);
    void microphoneStep(int kind);
    // quick: the chord repeats while the knob turns fast.
    void knobHotkey(int kind, int slot, bool quick);
    void mediaStep(int kind);
    void volumeStep(int kind);
    void actionWheelStep(int kind);
    void actionTriggerStep(int kind);
    void knobMouseEvent(int kind);
    // A turn of a knob group's selected sub-action, whose settings are given.
    void groupTurn(int kind, const QJsonObject& sub);
    void groupHotkey(int kind, const QJsonObject& settings);
    void groupMediaStep(int kind, int operation);
    void groupVolumeStep(int kind);
    void groupWheelStep(int kind, const QJsonObject& settings);
    // Pastes through the clipboard; a password's earlier clipboard text comes back afterwards.
    void pasteText(const QString& text, bool sendEnterKey, bool restoreClipboard);
    // Codes pressed by this cell and not yet released; any thread.
    void pressHeldKey(uchar code);
    void releaseHeldKey(uchar code);
    // Releases them in reverse and stops a repeat the cell owns: the deck that
    // would release them went away, or the key now does something else.
    void releaseHeldKeys();
    QMutex heldKeysMutex;
    QList<uchar> heldKeys;

    std::unique_ptr<QImage> alertImage;
    std::unique_ptr<QImage> okImage;
    std::atomic<bool> repeatRunning{false};
    QTemporaryFile* animationFile = nullptr;
    bool hotkeyHeld = false;

    TBDevice* device = nullptr;
    QString m_profileKey;
    QString m_profilePath;
    QString m_imagesFolder;  // the Images folder of m_profilePath, once it is known to exist
    QString currentProfileName;
    QString mainProfilePath;
    QString m_controller = QStringLiteral("Keypad");
    QString m_savedController;
    QMutex imageMutex;
    QString m_propertyInspectorUUID;
    // The action and context the plugin was told had their inspector appear;
    // empty once it has heard the inspector disappear.
    QString m_shownInspectorAction;
    QString m_shownInspectorContext;
    QString pluginPath;
    // -1 until placed, so that nothing reads an unset position.
    int m_actionLocation = UnplacedLocation;
    int m_column = -1;
    int m_row = -1;
    ActionData m_actionData;
    QMimeData* dragMimeData = nullptr;
    bool dragAccepted = false;
    QPoint pressPos;
    bool leftPressed = false;
    bool rightPressed = false;
    bool doubleClicked = false;
    bool selected = false;
    bool pressed = false;
    ApplicationData applicationData;
    QString m_pluginTitle;
    QByteArray imageBytes;
    QByteArray alternateImageBytes;
    QByteArray pluginImageBytes;
    QImage animationFrame;
    int pluginImageFlag = 0;
    QMovie* movie = nullptr;
    bool dragIsSymlink = false;

    static QJsonArray blankStates();
    // The one way the cell deletes an image file: folder/name when it lies
    // inside folder once links are resolved. Image names come from imported
    // manifests and from plugins; ".." or an absolute name deletes nothing.
    static bool deleteImageFileInside(const QString& folder, const QString& name);
    // Multi-action faces (tbactioncanvaslabel_faces.cpp).
    enum class SubActionVariant { Key, RoutineStep, CarouselFrame, Inspector };
    QImage subActionPicture(int index, SubActionVariant variant);
    QList<QImage> keySubActionImages(const QList<int>& indexes);
    QImage multiActionFace();
    // Animation (tbactioncanvaslabel_animation.cpp).
    QString writeAnimationFile(const QByteArray& bytes);
    QString animationSourceFile(const QString& name);
    // loop: the player starts again whenever it finishes.
    void startPlayer(const QString& source, bool loop);
    void showAnimationFrame(QMovie* player, int frame);
    // Key image work (tbactioncanvaslabel_image, _title, _upload).
    QSize keyImageSize() const;
    bool isLargeKey() const;
    bool isGreyed(const ActionData& record) const;
    // The position of the cell's page in its profile, from 1 (0: not listed).
    int pagePosition() const;
    // The values the face of record is resolved from; the sound levels are
    // asked of the sound server only withLevels.
    TBKeyFace::Values faceValues(const ActionData& record, const QString& pluginFolder, bool forDevice,
                                 bool withLevels) const;
    TBKeyFace::Levels shownLevels(const ActionData& record) const;
    QImage finishedFace(const TBKeyFace& face, const TBKeyFace::Levels& levels);
    // A composed key kept in two parts for the deck: its picture and the title
    // layer laid over it (null: the picture is all), so that a new title is laid
    // straight into the encoder's buffer (see Utilities::imageToDeviceData).
    struct KeyPicture
    {
        QImage base;
        QImage title;
        QImage image() const;  // the title laid on, as the canvas shows it
    };
    KeyPicture finishedFaceParts(const TBKeyFace& face, const TBKeyFace::Levels& levels);
    KeyPicture composeKeyParts(bool forDevice);
    // The title layer for image (a one-bit or indexed picture made ARGB first);
    // null without a title.
    QImage titleLayerOver(QImage& image);
    KeyPicture imageFromDataWithTitleParts(const QByteArray& data);
    // Shows the face on the canvas (see updateDisplay).
    void display(const TBKeyFace& face, const TBKeyFace::Levels& levels);
    QString titleText(bool joinPluginTitle) const;
    QString titleText(const ActionData& record, int subAction, const QString& pluginTitle, int pluginTarget,
                      bool joinPluginTitle) const;
    void paintTitle(QPaintDevice* target, const QSize& size, const QString& text);
    QImage titleLayer(const QSize& size, const QString& text);
    // The title style of state 0 of record.
    TitleLook titleLook(const ActionData& record, const QSize& size, const QString& text) const;
    static QJsonObject ownState(const ActionData& record, int stateIndex);
    static bool showsTitle(const QJsonObject& state);
    QString imagesFolder() const;
    // The legacy per-key image of the position column,row of fromProfile, moved
    // into the Images folder of toProfile: the fresh name, or "" when the copy
    // failed (then the old file stays, the only copy).
    static QString carryLegacyImage(const QString& fromProfile, int column, int row, const QString& toProfile);
    QSize pictureTargetSize() const;
    int canvasCornerRadius(int w) const;
    QImage devicePicture(bool selectShownSubAction);
    KeyPicture devicePictureParts(bool selectShownSubAction);
    void fillKeyImagePacket(ImageStruct& packet, const QImage& image, bool knobFeedback,
                            const QImage& title = QImage());
    // Where the quality search of this key's packets ended (upload mutex).
    Utilities::JpegEstimate jpegEstimate;
    // The files the redraw under way has checked (see redraw); null outside one.
    TBKeyFace::Checked* redrawChecked = nullptr;
    bool handOverToGuiThread(std::function<void()> call);
    void queueKeyImage(const ImageStruct& packet);
    void uploadPacket(const ImageStruct& packet);
    void logText(const QString& text);
    void emitPendingSignals();
    // The picture of a key as network decks receive it.
    static QByteArray dataUrlPayload(const QByteArray& jpeg);
    // Signals of an upload wait until the upload mutex is released, so that a
    // receiver may upload again.
    bool uploading = false;
    QStringList pendingLogLines;
    QByteArray pendingImagePayload;
    bool pendingImageSignal = false;

    // Last, so that they go first: the runner stops its workers, which use the
    // run state above and the services, before either goes.
    std::unique_ptr<TBKeyCellRunnerServices> runnerServices;
    std::unique_ptr<TBMultiActionRunner> runner;
};
