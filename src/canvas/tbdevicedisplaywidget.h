#pragma once

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "tbtypes.h"

class QBoxLayout;
class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QJsonObject;
class QMutex;
class ProfileData;
class QTcpSocket;
class TBActionCanvasLabel;
class TBDevice;
class TBMainWindowServices;
class TBPages;
class TBPropertyInspectorWidget;
class TBScreensaverUpdateWindow;
class TBGifDisplayUpdateWindow;
class TBUploadDialog;
struct TBKeyBlockGeometry;

// The on-screen picture of one deck model and the owner of that deck's device
// object. The canvas creates one per model, has buildLayout fill it with the
// model's key cells and a page bar, and opens the deck through it.
//
// Split by concern: tbdevicedisplaywidget.cpp (device object, open and close,
// selection, signals), tbdevicedisplaywidget_layout.cpp (the per-model picture),
// tbdevicedisplaywidget_knoblayout.cpp (the knob, strip, picture and keyboard
// pictures), tbdevicedisplaywidget_modes.cpp (the calculator's styles and the
// picture toggle), tbdevicedisplaywidget_modecontrols.cpp (the mode decks),
// tbdevicedisplaywidget_pages.cpp (what is shown per page),
// tbdevicedisplaywidget_upload.cpp (what is sent per page) and
// tbdevicedisplaywidget_navigation.cpp (the page slots that end in the page bar).
class TBDeviceDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    TBDeviceDisplayWidget(const QString& deviceUUID, const QString& serialNumber, QWidget* parent);
    ~TBDeviceDisplayWidget() override;

    // Turns the empty widget into the model's picture. Once per widget, before
    // a profile is shown.
    void buildLayout(const QString& deviceUUID, int mode);

    TBDevice* openDevice(int vid, int pid, const QString& serialNumber, int usagePage, int usage,
                         unsigned char interfaceByte);
    // True when the deck is closed afterwards (also when it was not open).
    bool closeDevice();

    QList<TBActionCanvasLabel*> getActionCanvasLabels() const { return actionCanvasLabels; }
    TBDevice* getDevice() const { return device; }
    QString getDeviceUUID() const { return deviceUUID; }
    QString getSerialNumber() const { return serialNumber; }
    QTcpSocket* getTcpClient() const { return tcpClient; }
    // A network deck's socket (owned by the server) takes this model's keys:
    // "passHello", then the whole page (tbdevicedisplaywidget_upload.cpp).
    void attachTcpClient(QTcpSocket* socket, const QString& vid, const QString& pid, const QString& deviceId);
    void detachTcpClient();
    // A plugin keeps the decks it was told of and drops the events of keys on
    // others, so the keys' appear, disappear and title events go out only
    // while the deck is open to plugins: from its "deviceDidConnect" (the
    // shown keys then appear, once) to its "deviceDidDisconnect" (they
    // disappear just before). No plugin hears of a network deck: its keys
    // are heard for as long as it is attached.
    bool isOpenForPlugins() const { return openForPlugins; }
    void setOpenForPlugins(bool open);
    bool keysHeardByPlugins() const { return openForPlugins || tcpClient; }
    void setDirectionWidgetHidden(bool hidden);
    TBPages* getPages() const { return pages; }
    int getMode() const { return mode; }
    bool isInKeystrokeMode() const { return keystrokeModeActive; }
    // False while a direction change is too recent for the next one.
    bool acceptsDirectionChange() const { return !directionGate.isActive(); }

    void clearSelection();
    void deselectCellsUnlessCtrlHeld();

    // Shows the deck's remembered profile and its current page
    // (tbdevicedisplaywidget_pages.cpp).
    void loadCurrentProfile();
    // Binds the profile's actions to the cells; refresh uploads the page at
    // once on the mode-switch models (others are refreshed by the caller).
    void updateActionData(const ProfileData& profile, bool refresh);
    void assignProfileToCells(const QString& pageName, const QString& pagePath,
                              const QString& mainProfileName, const QString& mainProfilePath);
    void sendWillDisappearForPrivatePluginActions();
    void sendWillAppearForPluginActions(const QStringList& actionUUIDs);
    void sendPropertyInspectorDidAppearFor(QString propertyInspectorUUID);
    void sendPropertyInspectorDidDisappearFor(QString propertyInspectorUUID);
    // Every cell composes its image again.
    void updateCellDisplays();
    // A display style the calculator deck reported: 170 its keys, 187 and 204
    // the style previews (tbdevicedisplaywidget_modes.cpp).
    void applyDeviceMode(int mode);
    void hideLayoutWidgets(QLayout* layout);
    void showLayoutWidgets(QLayout* layout);
    // The deck switched its mode itself (49, 50, 51): the widget follows
    // without sending the mode back.
    void syncModeButton(int keyValue);

    // Set by the canvas before buildLayout.
    QWidget* mainWindow = nullptr;
    TBPropertyInspectorWidget* propertyInspector = nullptr;
    // What the widget, its paste marks and its key cells need of the main
    // window (Ctrl held, change counters, the copy list, the paste marks); set
    // by the canvas before buildLayout. Without it they act as outside a main
    // window.
    void setMainWindowServices(TBMainWindowServices* services) { mainWindowServices = services; }
    TBMainWindowServices* getMainWindowServices() const { return mainWindowServices; }

public slots:
    void gotoPage(int page);
    void gotoNextPage();
    void gotoPreviousPage();
    void onTurnOffTheScreen();
    // The shown page to the deck: clear, one image per key, finish.
    void refreshDisplay();
    void onPageChanged(QString PageID);
    void displayChildWidget(ActionData tmpActionData);
    void displayParentWidget(ActionData tmpActionData);
    void onSetImage(QString actionID, int actionLocation, int column, int row, QByteArray base64ImageData);
    void onPictureToggled();
    // A mode button toggled (tbdevicedisplaywidget_modecontrols.cpp).
    void onModeChanged(bool clicked);
    // Lines to an attached network deck; nothing without one.
    void clearAllDisplay();
    void onRefrushDisplay();

signals:
    void sigPrintLog(QString text);
    void sigSoftwareNotification(TBDevice* notifier, QString noticeContent);
    void sigWriteThreadHasStarted(TBDevice* tmpDevice);
    void sigHandleKeyEvents(TBDevice* tmpDevice, int actionLocation, int keyEvent);
    void sigUpdateActionStatus(TBActionCanvasLabel* actionCanvasLabel);
    void sigClosedHidDeviceConnection(TBDevice* tmpDevice);
    void sigStopAudioPlay();
    void sigShowActionCanvasWidget();
    // The calculator's upload dialog shows this deck's upload.
    void sigShowUploadProgressDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts making the pictures the actions will show on these cells into the
    // image cache, on worker threads; each cell's work is done when its future is.
    QHash<TBActionCanvasLabel*, QFuture<void>> prepareKeyPictures(const QList<TBActionCanvasLabel*>& cells,
                                                                  const QList<ActionData>& actions);

    // Layout (tbdevicedisplaywidget_layout.cpp)
    TBActionCanvasLabel* createCell(QWidget* parent, int size, const QString& controller, int location);
    void buildKeyBlock(const TBKeyBlockGeometry& g);
    QWidget* buildInfoPanel(const TBKeyBlockGeometry& g);
    // The knob, strip, picture and keyboard families
    // (tbdevicedisplaywidget_knoblayout.cpp); false for another family.
    bool buildKnobFamily(int family);
    TBActionCanvasLabel* createKnobInRing(QWidget* parent, int ringSize, int knobSize, int location,
                                          QBoxLayout* ringLayout);
    void buildKnobDeck();
    void buildStripDeck(int family);
    void buildPictureDeck();
    void buildSixKnobDeck();
    void buildCalculatorDeck();
    void buildKeyboardDeck();
    void buildStyleControls(QBoxLayout* outer);
    QLayout* wrapWithPictureToggle(QLayout* outer);
    void onStyleChosen(int index);
    void onStyleApplied();
    void onShowUploadProgressDialog();
    // The mode decks (tbdevicedisplaywidget_modecontrols.cpp).
    void buildModeDeck(bool withDirectionAndGif);
    QWidget* buildModeKeys(int rows, int columns);
    QWidget* buildModeButtons(bool withGif);
    void onDirectionClicked(bool left);
    void onEditScreensaver();
    void onEditGif();
    void closeEditorWindows();
    void switchMode(QObject* button);
    void wireCells();
    void buildPageBar();
    void renewPasteOverlay();

    // Page upload (tbdevicedisplaywidget_upload.cpp)
    static QMutex& deviceSendMutex();
    // Page display (tbdevicedisplaywidget_pages.cpp)
    void scheduleDeckRefresh();
    // The shown keys appear to, or disappear from, the plugins.
    void sendKeysAppear();
    void sendKeysDisappear();
    // The page bar and the cells take profile as the page shown.
    void setPageProfile(const ProfileData& profile);

    TBMainWindowServices* mainWindowServices = nullptr;
    // Open while a direction change is too recent for the next one.
    QTimer directionGate;
    TBScreensaverUpdateWindow* screensaverUpdateWindow = nullptr;
    TBGifDisplayUpdateWindow* gifUpdateWindow = nullptr;
    bool switchingMode = false;
    QWidget* directionWidget = nullptr;
    QWidget* keysWidget = nullptr;
    QWidget* modeWidget = nullptr;
    QAbstractButton* screensaverModeButton = nullptr;
    QAbstractButton* keystrokeModeButton = nullptr;
    QAbstractButton* gifDisplayModeButton = nullptr;
    int displayMode = 0;
    bool sendModeCommand = true;
    QWidget* screensaverWidget = nullptr;
    QWidget* gifWidget = nullptr;
    // Read by the plugin image routing; a deck starts out showing its keys
    // only once a mode switch or a page upload says so.
    bool keystrokeModeActive = false;
    QHBoxLayout* mainLayout = nullptr;
    bool rebuildPageBar = true;
    int styleMode = 0;
    int mode = 2;
    // One compact JSON line to the attached network deck.
    void sendTcpLine(const QJsonObject& line);
    QTcpSocket* tcpClient = nullptr;
    bool openForPlugins = false;
    QString tcpVid;
    QString tcpPid;
    QString tcpDeviceId;
    QColor knobColor{45, 45, 45};
    TBDevice* device = nullptr;
    QString deviceUUID;
    QString serialNumber;
    QList<TBActionCanvasLabel*> actionCanvasLabels;
    TBPages* pages = nullptr;
    // The six-knob deck's Scene Shift cells take their actions from this profile.
    QString btnProfileName;
    // The device picture and the keys over it.
    QLabel* devicePictureLabel = nullptr;
    QWidget* devicePictureOverlay = nullptr;
    QPushButton* pictureToggleButton = nullptr;
    // The calculator's screen styles.
    QLabel* stylePreviewLabel = nullptr;
    QComboBox* styleComboBox = nullptr;
    QPushButton* styleApplyButton = nullptr;
    // A child, so it goes with the widget; as a dialog it keeps a window of its own.
    TBUploadDialog* uploadDialog = nullptr;
};
