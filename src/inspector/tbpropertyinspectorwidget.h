#pragma once

#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QWidget>

class AudioOutputDeviceSelectButton;
class AudioPlayTypeSelectButton;
class CustomSelectButton;
class MouseEventPluginWidget;
class OBSPropertyInspector;
class QAudioDeviceInfo;
class QScrollArea;
class QSlider;
class YouTubePluginWidget;
class vMixActionSelectButton;
class vMixPluginInstaller;
class FontStyleWidget;
class HotkeySelectButton;
class ListenHotKeyInputButton;
class MultimediaActionSelectButton;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;
class QVBoxLayout;
class QtCefViewWidget;
class TBActionCanvasLabel;
class TBActionPropertyInspectorLabel;
class TBBaseSelectButton;
class TBDropTextEdit;
class TBTextEdit;
class TBDeviceProfileManageWidget;
class TBMultiActionDelaysConfigWidget;

// The settings panel below the device canvas. It shows one of its faces (select
// a key, this key is empty, this action is greyed, or the selected action) and,
// for an action, the page that edits it: a native page of a built-in action or
// the HTML page a plugin declares, which talks to its plugin over the plugin
// server. Every page is built once by the constructor; selecting another key
// only fills, shows and hides them.
//
// Split by concern:
//   tbpropertyinspectorwidget.cpp         construction, frame, multi-action panels
//   tbpropertyinspectorwidget_host.cpp    faces, page table, settings flow
//   tbpropertyinspectorwidget_plugin.cpp  the plugin's HTML page
//   tbpropertyinspectorwidget_pages.cpp   the native pages of the built-in actions
//   tbpropertyinspectorwidget_pagefill.cpp  their fill steps of the page table
//   tbpropertyinspectorwidget_writers.cpp the writers of titles, fonts, texts, addresses and files
//   tbpropertyinspectorwidget_capture.cpp hotkey capture and the hotkey menus
//   tbpropertyinspectorwidget_settings.cpp the writers of the other pages, the scene and
//                                         page choices and the multi-action mode
class TBPropertyInspectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBPropertyInspectorWidget(QWidget* parent = nullptr);
    ~TBPropertyInspectorWidget() override;

    TBActionPropertyInspectorLabel* actionPropertyInspectorLabel() const { return iconBox; }
    void setDeviceProfileManageWidget(TBDeviceProfileManageWidget* widget) { deviceProfileManageWidget = widget; }
    // The device picture replaced its keys by a full picture: the board animation.
    void resetToSelectActionTips();
    // Items of an open multi-action editor: the cell addresses the item already.
    void showMultiActionItemPropertyInspector(int itemRow, QString actionUUID);
    void showMultiActionPropertyInspector();
    // The page-number select follows the profile store's page count (every 2 s).
    void refreshPageCount();
    // On the quit path: the vMix installer window goes when it was opened.
    void closeVMixPluginInstaller();

    // The carousel's step time; the main window shows them in the carousel editor.
    QLabel* stepTimeLabel = nullptr;
    QLineEdit* stepTimeLineEdit = nullptr;

public slots:
    void showSelectActionTipsWidget();
    // The multi-action editor's item chosen, and its delays editor asked for.
    // The multi-action editor opened and left: the key's own delete and
    // folder buttons do not apply to an item of it.
    void onShowMultiActionConfigWidget();
    void onHideMultiActionConfigWidget();
    void onMultiActionCurrentItemChanged(int itemRow, QString actionUUID);
    void onShowMultiActionDelaysConfigWidget();
    void onHideMultiActionDelaysConfigWidget();
    void showAddActionTipsWidget();
    void showActionPropertyInspectorWidget(TBActionCanvasLabel* sigSender = nullptr);
    void updatePropertyInspectorActionCanvasLabelPixmap(TBActionCanvasLabel* sigSender);
    void showTitleStyleDialog();
    void showDirWidget();
    void deleteCurrentAction();
    void sendYouTubeChatMessage(QString message);
    void getYouTubeViewersCounts();
    // Hook reports; filled by the capture and mouse pages.
    void getKeyDownValue(uint vk);
    void getKeyUpValue(uint vk);
    void getMousePressValue(uint vk);
    void getCurrentMouseCoordinate(int x, int y);
    // A key or a combination chosen from a row's hotkey menu (the sender).
    void getHotKey(QString key);
    void getHotKeyList(QStringList keyList);

    // ---- Writers of the other pages (tbpropertyinspectorwidget_settings.cpp) ---
    void mouseEventEventChanged(int eventIndex);
    void mouseEventButtonChanged(int buttonIndex);
    void mouseButtonClicked(int radioButtonid);
    void mouseEventCoordinateChanged(int xCoordinate, int yCoordinate);
    void networkIPChanged(QString ip);
    void networkPortChanged(QString port);
    void networkPacketChanged();
    void openArgumentsLineEditContentChanged(QString text);
    void passwordLineEditContentChanged(QString text);
    void onDeviceBrightnessActionChanged(int index);
    void multimediaActionChanged(int index);
    void onMultiActionDelaysChanged(int delay1, int delay2);
    void onMultiActionsDelayValueChanged(QString delayValue);
    void onPageIndexChanged(int newPageIndex);
    void onSwitchProfileItemChanged(int newItemIndex);

    // ---- Writers (tbpropertyinspectorwidget_writers.cpp) ------------------------
    void titleChanged();
    void clickedNoShowTitle(Qt::CheckState state);
    void clickedFontPositionButton(int flag);
    void changedFontFamily(QString fontFamily);
    void changedFontSize(int value);
    void clickedBoldButton(bool isBlod);
    void clickedItalicButton(bool isItalic);
    void clickedUnderLineButton(bool isUnderLine);
    void changedFontColor(QColor color);
    void webUrlChanged(QString newUrl);
    void webCheckStateChanged(int checkState);
    // Which path edit changed comes from its connection.
    void filePathChanged(QTextEdit* pathEdit);
    void selectDir();
    void selectFile();
    void selectFileExe();
    void textEditContentChanged();
    void textCheckStateChanged(int checkState);
    void useCopyAndPasteStateChanged(int checkState);
    void amountOfWheelMovementChanged(int amountOfWheelMovement);
    void selectAudioFile();
    void audioPlayTypeChanged(int actionType);
    void volumeChanged(int volume);
    void audioOutputDeviceChanged(QAudioDeviceInfo device);
    void vMixShortcutChanged(int vMixShortcutIndex);
    void youtubeChatMessageChanged(QString message);
    // The open-apps page's reload: the installed applications become the key's settings.
    void reloadApplications();
    // The mouse page's knob handlers.
    void onKnobEventChanged(int eventIndex);
    void onKnobCoordinateChanged(int x, int y);
    void onModifierSettingChanged(QMap<QString, bool> modifiers);

    // ---- The plugin's HTML page (tbpropertyinspectorwidget_plugin.cpp) ---------
    // The page loads from url; nothing outside the plugin's folder loads in the view.
    void createPropertyInspectorWebView(const QString& url, const QString& pluginFolder);
    void onPropertyInspectorLoadEnd(int browserId, qint64 frameId, bool isMainFrame, int httpStatusCode);
    void destroyPropertyInspectorWebView();

signals:
    // Forwarded from every key cell for the built-in plugins' own panels.
    void sigKeyDownForPrivatePluginAction(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void sigKeyUpForPrivatePluginAction(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void sigWillAppearForPrivatePluginAction(QString actionUUID, QString context, QJsonObject settings);
    void sigWillDisappearForPrivatePluginAction(QString actionUUID, QString context);
    void viewersCountsChanged(QString viewersCounts);
    void sigSetSettings(QString context, QJsonObject settings);
    void sigSetState(QString context, int state);
    void sigPrintLog(QString message);
    void sigMultiActionItemTitleChanged(QString itemTitle, int itemIndex);
    void sigDeleteMultiActionItemData();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Delete or Backspace removes the multi-action item being edited.
    void keyPressEvent(QKeyEvent* event) override;
    // The password page's eye: the password is readable while the pointer is on it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a row of the page table shows besides the title row.
    enum class Page { None, MultiAction, Plugin };
    struct PageRow;
    // Fills the shown page from the bound cell's action (or its item).
    using Fill = void (TBPropertyInspectorWidget::*)(TBActionCanvasLabel* cell);
    static const PageRow* pageRow(const QString& actionUUID, bool forItem);

    // ---- Construction (tbpropertyinspectorwidget.cpp) --------------------------
    void applyEditionStyleSheet();
    void connectHook();
    void buildFrame();
    QWidget* buildLoopPanel();
    QWidget* buildMultiActionPanel();
    QWidget* buildDelayPage();
    void onLoopSelectChanged(int index);

    // ---- Native pages (tbpropertyinspectorwidget_pages.cpp) ---------------------
    // Builds every native page (kept in nativePages); returns them in the page
    // stack's order, the delay page among them.
    QList<QWidget*> buildNativePages(QWidget* column);
    QWidget* buildScenePage(QWidget* column);
    QWidget* buildPageNumberPage(QWidget* column);
    QWidget* buildBrightnessPage(QWidget* column);
    QWidget* buildMicrophonePage(QWidget* column);
    QWidget* buildWebPage(QWidget* column);
    QWidget* buildHotkeyPage(QWidget* column);
    QWidget* buildHotkeySwitchPage(QWidget* column);
    QWidget* buildOpenPage(QWidget* column);
    QWidget* buildClosePage(QWidget* column);
    QWidget* buildTextPage(QWidget* column);
    QWidget* buildPasswordPage(QWidget* column);
    QWidget* buildMediaPage(QWidget* column);
    QWidget* buildOpenAppsPage(QWidget* column);
    QWidget* buildMousePage(QWidget* column);
    QWidget* buildSoundPage(QWidget* column);
    QWidget* buildObsPanel(QWidget* column);
    QWidget* buildVMixPage(QWidget* column);
    QWidget* buildYouTubePanel(QWidget* column);
    QWidget* buildNetworkPage(QWidget* column);
    void connectTitleWriters();

    // ---- Fill steps of the native pages (tbpropertyinspectorwidget_pagefill.cpp)
    void fillScene(TBActionCanvasLabel* cell);
    void fillPageNumber(TBActionCanvasLabel* cell);
    void fillBrightness(TBActionCanvasLabel* cell);
    void fillBrightnessItem(TBActionCanvasLabel* cell);
    void fillMicrophone(TBActionCanvasLabel* cell);
    void fillWeb(TBActionCanvasLabel* cell);
    void fillHotkey(TBActionCanvasLabel* cell);
    void fillHotkeyItem(TBActionCanvasLabel* cell);
    void fillHotkeySwitch(TBActionCanvasLabel* cell);
    void fillHotkeySwitchItem(TBActionCanvasLabel* cell);
    void fillOpen(TBActionCanvasLabel* cell);
    void fillClose(TBActionCanvasLabel* cell);
    void fillText(TBActionCanvasLabel* cell);
    void fillPassword(TBActionCanvasLabel* cell);
    void fillMedia(TBActionCanvasLabel* cell);
    void fillMediaItem(TBActionCanvasLabel* cell);
    void fillNetwork(TBActionCanvasLabel* cell);
    void fillOpenApps(TBActionCanvasLabel* cell);
    void fillMouse(TBActionCanvasLabel* cell);
    void fillSound(TBActionCanvasLabel* cell);
    void fillObs(TBActionCanvasLabel* cell);
    void fillVMix(TBActionCanvasLabel* cell);
    void fillYouTubeChat(TBActionCanvasLabel* cell);
    void fillYouTubeViewers(TBActionCanvasLabel* cell);
    void showHotkeyRows(TBActionCanvasLabel* cell, bool withRemarks);
    void setTextCounter(int length);

    // ---- Writers (tbpropertyinspectorwidget_writers.cpp) ------------------------
    // The settings flow for one key: false when nothing was stored (no cell or
    // the same value); remember replaces the last-edit memory.
    bool writeSetting(const QString& key, const QJsonValue& value, bool remember = true);
    // The chosen application's entry and key image; the folder is remembered unless told not to.
    void takeApplicationEntry(TBActionCanvasLabel* cell, const QString& path, bool withImage, bool rememberFolder);
    QString chooseFile(const QStringList& filters, const QString& startFolder);

    // ---- Hotkey capture (tbpropertyinspectorwidget_capture.cpp) ----------------
    void connectCapture();
    // number: the hotkey the row's click empties.
    void startListening(ListenHotKeyInputButton* button, int number);
    void endListening(ListenHotKeyInputButton* button);
    // The hotkey a captured key goes to.
    int captureNumber(const TBActionCanvasLabel* cell) const;
    // The hotkey and capture button of the menu that sent the choice.
    void menuRow(const TBActionCanvasLabel* cell, int* number, ListenHotKeyInputButton** button) const;
    void storeChosenHotkey(TBActionCanvasLabel* cell, const QStringList& keys, const QString& text);
    ListenHotKeyInputButton* currentCaptureButton = nullptr;

    // ---- Other writers (tbpropertyinspectorwidget_settings.cpp) -----------------
    void connectPageWriters();
    // The values into the edited action's Settings; with remember also into
    // the profile store's pending edit.
    void putSettings(const QJsonObject& values, bool remember);
    // Redraw and upload the key, the icon box following (after a title, font or value edit).
    void refreshBoundCell(TBActionCanvasLabel* cell);
    void onStepTimeEdited(const QString& text);
    void onStepTimeTimeout();
    void onHotkeySwitchRadio(int index);
    void showVMixInstaller();
    // While the main window's multi-action editor is open.
    bool multiActionMode = false;
    // The multi-action item being edited; -1 for none.
    int subActionRow = -1;
    vMixPluginInstaller* vMixInstaller = nullptr;

    // ---- Host (tbpropertyinspectorwidget_host.cpp) -----------------------------
    TBActionCanvasLabel* boundCell() const;
    // Clears the bound cell's inspector identifier, then destroys the plugin view.
    void leaveCurrentPage();
    void hideAllPages();
    static bool isGreyAction(const TBActionCanvasLabel* cell);
    // Category and action name of the header; false when the action is
    // unavailable on the cell's deck (the header then says so).
    bool fillHeader(TBActionCanvasLabel* cell, const QString& actionUUID, QString name);
    void showPage(const PageRow* row, TBActionCanvasLabel* cell);
    void setActionCount(int count);
    // The settings flow every writer uses: store into the cell and remember as
    // the last edit.
    void storeSettings(const QJsonObject& settings);
    // Defaults written back: into the cell only, the last-edit memory untouched.
    void storeDefault(TBActionCanvasLabel* cell, const QString& key, int value);
    void fillHideDeleteButton(TBActionCanvasLabel* cell);
    void fillFolderCount(TBActionCanvasLabel* cell);
    void fillRoutine(TBActionCanvasLabel* cell);
    void fillRoutineItem(TBActionCanvasLabel* cell);
    void fillCarousel(TBActionCanvasLabel* cell);
    void fillToggle(TBActionCanvasLabel* cell);
    void fillKnobGroup(TBActionCanvasLabel* cell);
    void fillDelay(TBActionCanvasLabel* cell);
    void fillPluginPage(TBActionCanvasLabel* cell);
    void fillLoopValues(TBActionCanvasLabel* cell);
    void showTitleOf(const QJsonArray& states, bool enabled);

    // ---- The plugin's HTML page (tbpropertyinspectorwidget_plugin.cpp) ---------
    // The page a plugin declares for the action; empty when it has none.
    static QString pluginPagePath(const QString& pluginFolder, const QString& actionUUID);
    QJsonObject actionInformation(TBActionCanvasLabel* cell) const;

    TBDeviceProfileManageWidget* deviceProfileManageWidget = nullptr;
    QMutex webViewMutex;
    QtCefViewWidget* propertyInspectorWebView = nullptr;

    QLabel* boardAnimationLabel = nullptr;
    QLabel* greyActionTipsLabel = nullptr;
    QLabel* selectActionTipsLabel = nullptr;
    QLabel* addActionTipsLabel = nullptr;
    QWidget* mainWidget = nullptr;
    QLabel* categoryLabel = nullptr;
    QLabel* actionNameLabel = nullptr;
    TBMultiActionDelaysConfigWidget* multiActionDelaysConfigWidget = nullptr;
    QPushButton* deleteActionButton = nullptr;
    TBActionPropertyInspectorLabel* iconBox = nullptr;
    QLabel* knobGroupTipLabel = nullptr;
    QWidget* hotkeySwitchRadioBox = nullptr;
    QRadioButton* firstStateRadio = nullptr;
    QRadioButton* secondStateRadio = nullptr;
    QTextEdit* titleEdit = nullptr;
    QPushButton* titleStyleButton = nullptr;
    FontStyleWidget* fontStyleWidget = nullptr;

    QWidget* loopWidget = nullptr;
    QLabel* loopCaption = nullptr;
    CustomSelectButton* loopSelectButton = nullptr;
    QLabel* stepCaption = nullptr;
    QCheckBox* stepCheckBox = nullptr;
    QLabel* currentStepLabel = nullptr;
    QWidget* loopDetailsWidget = nullptr;
    QLineEdit* cycleNumberLineEdit = nullptr;
    QLineEdit* cycleDelayLineEdit = nullptr;
    QRadioButton* cycleMode1Radio = nullptr;
    QRadioButton* cycleMode2Radio = nullptr;

    QWidget* multiActionWidget = nullptr;
    QLabel* actionCountLabel = nullptr;
    QPushButton* dirButton = nullptr;
    QTimer* stepTimeTimer = nullptr;

    QWidget* delayWidget = nullptr;
    QLineEdit* delayLineEdit = nullptr;

    QWidget* pluginPageWidget = nullptr;
    QVBoxLayout* pluginPageLayout = nullptr;

    // ---- Native pages ---------------------------------------------------------
    static constexpr int textLengthLimit = 500;
    static constexpr int packetLengthLimit = 256;
    QList<QWidget*> nativePages;  // hidden together by the hide-all step

    QWidget* scenePage = nullptr;
    QLabel* sceneCaption = nullptr;
    TBBaseSelectButton* profileSelectButton = nullptr;
    QLabel* sceneInfoLabel = nullptr;
    QWidget* pageNumberPage = nullptr;
    TBBaseSelectButton* pageSelectButton = nullptr;
    QTimer* pageCountTimer = nullptr;
    QWidget* brightnessPage = nullptr;
    TBBaseSelectButton* brightnessSelectButton = nullptr;
    QWidget* microphonePage = nullptr;
    QWidget* microphoneRotateRow = nullptr;
    QWidget* webPage = nullptr;
    QLineEdit* webUrlLineEdit = nullptr;
    QCheckBox* executeGETRequestCheckBox = nullptr;

    // The hotkey page's rows: turn left, turn right, press.
    QWidget* hotkeyPage = nullptr;
    QWidget* hotkeyRows[3] = {};
    QLabel* hotkeyCaptions[3] = {};
    ListenHotKeyInputButton* hotkeyInputButtons[3] = {};
    HotkeySelectButton* hotkeySelectButtons[3] = {};
    QLineEdit* remarkEdits[3] = {};
    QWidget* hotkeySwitchPage = nullptr;
    ListenHotKeyInputButton* switchInputButtons[2] = {};
    HotkeySelectButton* switchSelectButtons[2] = {};

    QWidget* openPage = nullptr;
    TBDropTextEdit* openPathEdit = nullptr;
    QLineEdit* openArgumentsLineEdit = nullptr;
    QCheckBox* openShowStateCheckBox = nullptr;
    QWidget* closePage = nullptr;
    TBDropTextEdit* closePathEdit = nullptr;
    QCheckBox* forceOutCheckBox = nullptr;

    QWidget* textPage = nullptr;
    QTextEdit* pastedTextEdit = nullptr;
    QLabel* textCounterLabel = nullptr;
    QCheckBox* textEnterCheckBox = nullptr;
    QCheckBox* textCopyCheckBox = nullptr;
    QWidget* passwordPage = nullptr;
    QLineEdit* passwordLineEdit = nullptr;
    QLabel* passwordEyeLabel = nullptr;
    QCheckBox* passwordEnterCheckBox = nullptr;
    QCheckBox* passwordCopyCheckBox = nullptr;

    QWidget* mediaPage = nullptr;
    MultimediaActionSelectButton* multimediaSelectButton = nullptr;
    QWidget* networkPage = nullptr;
    QLineEdit* networkIPLineEdit = nullptr;
    QLineEdit* networkPortLineEdit = nullptr;
    TBTextEdit* networkPacketEdit = nullptr;
    QLabel* packetCounterLabel = nullptr;

    QWidget* openAppsPage = nullptr;
    QComboBox* appComboBox = nullptr;
    // The application names every open-apps key offers, kept for the program's life.
    static QStringList sharedApplicationNames;
    QScrollArea* mouseScrollArea = nullptr;
    MouseEventPluginWidget* mouseEventWidget = nullptr;
    QWidget* soundPage = nullptr;
    TBDropTextEdit* audioPathEdit = nullptr;
    AudioPlayTypeSelectButton* audioPlayTypeSelectButton = nullptr;
    QSlider* volumeSlider = nullptr;
    AudioOutputDeviceSelectButton* audioOutputDeviceSelectButton = nullptr;
    OBSPropertyInspector* obsPanel = nullptr;
    QWidget* vMixPage = nullptr;
    vMixActionSelectButton* vMixShortcutSelectButton = nullptr;
    YouTubePluginWidget* youTubePanel = nullptr;
};
