#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QWidget>

class CustomSelectButton;
class FontStyleWidget;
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

    // ---- The plugin's HTML page (tbpropertyinspectorwidget_plugin.cpp) ---------
    void createPropertyInspectorWebView(QString url);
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
};
