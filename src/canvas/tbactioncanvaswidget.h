#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "tbtypes.h"

class FFmpegMediaPlayer;
class FTWidget;
class QNetworkAccessManager;
class QTcpSocket;
class QVBoxLayout;
class TBActionCanvasLabel;
class TBDevice;
class TBDeviceDisplayWidget;
class TBPropertyInspectorWidget;
class TessaBoard;

// The central device area of the main window: a registry of display widgets
// (one per deck model), exactly one of them shown. It opens and closes decks
// for the main window and relays the signals of the display widgets and their
// key cells.
//
// Split by concern: tbactioncanvaswidget.cpp (object, registry, connecting
// decks), tbactioncanvaswidget_settings.cpp (the settings upload),
// tbactioncanvaswidget_keys.cpp (key events and what plugins hear of the
// decks), tbactioncanvaswidget_knobs.cpp (knob, strip and display-style
// codes), tbactioncanvaswidget_sound.cpp (the soundboard),
// tbactioncanvaswidget_status.cpp (status faces), tbactioncanvaswidget_lamps.cpp
// (light-control devices), tbactioncanvaswidget_plugincommands.cpp (what
// plugins and their inspectors ask of the keys), tbactioncanvaswidget_network.cpp
// (network decks).
class TBActionCanvasWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBActionCanvasWidget(QWidget* parent);
    ~TBActionCanvasWidget() override;

    TBDeviceDisplayWidget* createDisplayWidget(const QString& deviceUUID, const QString& serialNumber);
    TBDevice* connectToDevice(int vid, int pid, const QString& serialNumber, int usagePage, int usage,
                              unsigned char interfaceByte);
    bool disconnectFromDevice(int vid, int pid, const QString& serialNumber);
    void setCurrentDevice(const QString& deviceUUID, const QString& serialNumber, bool reloadProfile);
    void reloadDeviceProfile(const QString& deviceUUID, const QString& serialNumber);
    void closeAllDevices();
    void clearSelection();
    void clearCurrentSelection();

    QList<TBActionCanvasLabel*> getAllActionCanvasLabels() const;
    QList<TBActionCanvasLabel*> getCurrentActionCanvasLabels() const;
    TBDeviceDisplayWidget* getCurrentDisplayWidget() const { return currentDisplayWidget; }
    TBDevice* getDevice(const QString& deviceUUID, const QString& serialNumber) const;
    QList<TBActionCanvasLabel*> getActionCanvasLabels(const QString& deviceUUID,
                                                      const QString& serialNumber) const;
    QList<TBDeviceDisplayWidget*> getDisplayWidgets() const { return displayWidgets; }

    // Which firmware revision a connected deck of a model has (see
    // Utilities::modelRevisionFlag); empty until such a deck connected.
    std::optional<bool> modelRevisionFlag(const QString& deviceUUID) const;

    // The keys of a plugin bound again after it was installed, updated,
    // reloaded or removed (name and path), or every key redrawn (neither).
    void refreshPluginActions(const QString& deviceUUID, const QString& pluginName, const QString& pluginPath);
    // The open light-control device of that identity, opened on demand; null
    // when it cannot be opened (tbactioncanvaswidget_lamps.cpp).
    TBDevice* openLampControlDevice(int vid, int pid, const QString& serialNumber);
    // True when such a device was open and has been closed.
    bool closeLampControlDevice(int vid, int pid, const QString& serialNumber);
    // The soundboard's players (tbactioncanvaswidget_sound.cpp): the main one,
    // those of overlapping sounds, and the records set aside by them.
    FTWidget* getSoundboardWidget() const { return soundboardWidget; }
    QList<FTWidget*> getSoundboardWidgets() const { return soundboardWidgets; }
    FFmpegMediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    QList<FFmpegMediaPlayer*> getDetachedPlayers() const { return detachedPlayers; }
    void sendScreenOffToAllDevices();
    void sendDisconnectToAllDevices();

    TBPropertyInspectorWidget* propertyInspector = nullptr;
    bool touchSlideEnabled = false;
    bool touchClickEnabled = false;

public slots:
    // The current profile into the storage of a deck that stores profiles
    // (tbactioncanvaswidget_settings.cpp).
    void sendSettingsToDevice();
    void onUsbDeviceConnected(TBDevice* tmpDevice = nullptr);
    void onUsbDeviceDisconnected(TBDevice* tmpDevice = nullptr);
    // Every deck event: the model's routing family decides what the key cell
    // runs (tbactioncanvaswidget_keys.cpp).
    void handleKeyEvents(TBDevice* tmpDevice, int actionLocation, int keyEvent);
    // Key and knob events of a network deck, by its socket; a socket no
    // display widget holds reaches nothing.
    void handleTcpClientKeyEvents(QTcpSocket* tmpTcpClient, int actionLocation, int keyEvent);
    void handleTcpClientDialEvents(QTcpSocket* tmpTcpClient, int actionLocation, KnobActionType type,
                                   bool pressed = false);
    // A network deck that said hello is admitted (the test-device list, then
    // the user's consent once) and attached; one that went is detached
    // (tbactioncanvaswidget_network.cpp).
    void onTcpClientConnected(QTcpSocket* socket, const QString& vid, const QString& pid, const QString& deviceId);
    void onTcpClientDisconnected(QTcpSocket* socket);
    // Navigation of the deck's own display widget; a device no widget has: nothing.
    void gotoPage(TBDevice* tmpDevice, int page);
    void gotoNextPage(TBDevice* tmpDevice);
    void gotoPreviousPage(TBDevice* tmpDevice);
    void displayChildWidget(TBDevice* tmpDevice, ActionData tmpActionData);
    void displayParentWidget(TBDevice* tmpDevice, ActionData tmpActionData);
    // The deck's page drawn again (a new display angle).
    void refreshDisplay(TBDevice* tmpDevice);
    void updatecurrentDisplayWidget();

    // Commands of plugins and their inspectors, as the plugin server emits
    // them for a context the sender may address
    // (tbactioncanvaswidget_plugincommands.cpp).
    void onPluginLoaded(QString tbPluginName, QString tbPluginPath);
    void onRegisterPlugin(QString context);
    void onRegisterPropertyInspector(QString context);
    void onPropertyInspectorDidDisappear(QString context);
    void onSetTitle(QString context, QString title, int target, int state);
    void onSetImage(QString context, QString image, int target, int state);
    void onShowAlert(QString context);
    void onShowOk(QString context);
    void onGetSettings(QString context);
    void onSetSettings(QString context, QJsonObject payload);
    void onSetPrivatePluginActionSettings(QString context, QJsonObject settings);
    void onGetGlobalSettings(QString context);
    void onSetGlobalSettings(QString context, QJsonObject settings);
    void onSetState(QString context, int state);
    void onSwitchToProfile(QString context, QString action, QString device, QString profile);
    void onSendToPropertyInspector(QString context, QString message, QString action);
    void onSendToPlugin(QString context, QString message, QString action, QJsonObject payload);
    // (tbactioncanvaswidget_lamps.cpp)
    void onSendToDevice(QString context, QString action, QJsonObject payload);
    void privatePluginActionWillAppear();

    // The soundboard (tbactioncanvaswidget_sound.cpp).
    void startAudioPlay(TBActionCanvasLabel* actionCanvasLabel, int index);
    void adjustAudioPlayVolume(TBActionCanvasLabel* actionCanvasLabel, QString actionID, double volume);
    void stopAudioPlay(QString actionID = QString());
    void startPlaying(QString actionID);
    void stopPlaying(QString actionID);

    void updateSomeActionStatus(TBActionCanvasLabel* actionCanvasLabel);
    void updateDeviceBrightnessDisplay(TBDevice* tmpDevice);
    // The brightness title of the shown deck's knobs (the settings window changed it).
    void updateCurrentDeviceBrightnessDisplay();
    void updateActionProgressDisplay(TBDevice* tmpDevice);
    void updateKnobPressedDisplay(TBDevice* tmpDevice);
    void updateActionMicrophoneDisplay(TBDevice* tmpDevice);

signals:
    void sigPrintLog(QString logText);
    void sigDeviceDisconnectNotification(TBDevice* notifier, QString noticeContent);
    void sigDeviceConnected(TBDevice* tmpDevice);
    void sigDeviceDisconnected(TBDevice* tmpDevice);
    void sigSendImageData(QString actionID, int column, int row, QByteArray base64ImageData);
    void sigConnectActionCanvasLabelSignal(QList<TBActionCanvasLabel*> actionCanvasLabelList);
    void sigShowActionCanvasWidget();
    void sigShowUploadProgressDialog(TBDevice* tmpDevice, int packetCount);
    void sigSwitchProfile(QString deviceUUID, QString ProfileUUID);
    void sigSwitchProfile(QString deviceUUID, QString ProfileUUID, int page);
    void sigSwitchToDefaultProfile(QString deviceUUID);
    void sigSwitchToPreviousProfile(QString deviceUUID);
    void sigSwitchToNextProfile(QString deviceUUID);
    // A knob code reached a knob cell: the kind (KnobActionType) handed to it.
    void sigKnobEventRouted(TBActionCanvasLabel* cell, int type);
    void sigControllerChanged(QString controller);
    void sigHandleKeyEvents(TBDevice* tmpDevice, int actionLocation, int keyEvent);
    void sigAddMultiActionItem(TBActionCanvasLabel* sigSender, PluginData& inPluginData, ActionData& inActionData,
                               QPoint eventPos);

protected:
    // A press on the empty canvas area deselects the selected key.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The registered widget of exactly this model and serial number.
    TBDeviceDisplayWidget* findDisplayWidget(const QString& deviceUUID, const QString& serialNumber) const;
    // The display widget owning device; none for a device of no widget.
    TBDeviceDisplayWidget* displayWidgetOf(const TBDevice* device) const;
    void wireDisplayWidget(TBDeviceDisplayWidget* widget);
    void wireCells(const QList<TBActionCanvasLabel*>& cells);
    // Drops a display widget from the registry (unsupported deck, firmware retry).
    void discardDisplayWidget(TBDeviceDisplayWidget* widget);
    // The firmware of a deck shows it belongs to the other model of its pair:
    // the settings key that picks the model is rewritten and true returned.
    bool switchFirmwareVariant(const QString& deviceUUID, TBDevice* device);
    void applyHardwareRevision(int vid, int pid, TBDevice* device);
    void updateConnectedDevices();
    void announceDeviceToPlugins(const QString& deviceUUID, const QString& name, bool connected);
    // Plugin commands (tbactioncanvaswidget_plugincommands.cpp): the first
    // cell with an action, over every deck in registry order, that meets the
    // test; null when none does.
    TBActionCanvasLabel* findCell(const std::function<bool(TBActionCanvasLabel*)>& meets) const;
    // A key changed by a plugin drawn in the window and, where the shown deck
    // takes it, uploaded.
    void redrawKeyForPlugin(TBActionCanvasLabel* cell);
    void showOverlay(const QString& context, bool alert);
    void sendGlobalSettingsFromKeychain(const QString& context, const QString& key);
    // Key events (tbactioncanvaswidget_keys.cpp).
    void routeKeyEvent(TBDevice* tmpDevice, int actionLocation, int keyEvent);
    // Press and release of one key cell; refreshFirst uploads the pressed
    // picture before the key-down runs (the knob and strip decks) rather than after.
    void runKeyProtocol(TBActionCanvasLabel* cell, int keyEvent, bool refreshFirst);
    void logKeyEvent(int location, TBActionCanvasLabel* cell, int keyEvent);
    // The knob, strip, function-button and display-style codes of their
    // families (tbactioncanvaswidget_knobs.cpp); false for another family.
    bool routeKnobEvent(int family, TBDevice* tmpDevice, const QList<TBActionCanvasLabel*>& cells,
                        int actionLocation, int keyEvent);
    void routeThreeKnobEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model, int code,
                             int keyEvent, bool pressRelease);
    void routeFourKnobEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model, bool strip,
                            int code, int keyEvent);
    void routeSixKnobEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model, int code, int keyEvent);
    void routeCalculatorEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model, int code,
                              int keyEvent);
    void routeModeDeckEvent(TBDevice* tmpDevice, const QList<TBActionCanvasLabel*>& cells, bool pressRelease,
                            int actionLocation, int keyEvent);
    TBDeviceDisplayWidget* displayWidgetOf(TBDevice* tmpDevice) const;
    // Knob status faces (tbactioncanvaswidget_status.cpp).
    QList<TBActionCanvasLabel*> knobCellsOf(TBDevice* tmpDevice) const;
    int shownDeviceBrightness() const;
    void showBrightness(const QList<TBActionCanvasLabel*>& cells);
    // The soundboard (tbactioncanvaswidget_sound.cpp).
    void createSoundboard();
    void destroySoundboard();
    FFmpegMediaPlayer* createMediaPlayer();
    FTWidget* createPlayer();
    void stopSoundboardWidgets();
    void showSoundState(const QString& actionID, int state);
    TBActionCanvasLabel* tcpClientCell(QTcpSocket* tmpTcpClient, int actionLocation) const;
    // Network decks (tbactioncanvaswidget_network.cpp).
    struct NetworkDeck
    {
        QPointer<QTcpSocket> socket;
        QString vid;
        QString pid;
        QString deviceId;
        QString triple() const { return vid + QLatin1Char(':') + pid + QLatin1Char(':') + deviceId; }
    };
    void admitNetworkDeck(const NetworkDeck& deck, const QByteArray& list);
    void attachNetworkDeck(const NetworkDeck& deck);
    QNetworkAccessManager* networkDeckList = nullptr;
    int networkDecksWaiting = 0;
    bool askingForNetworkDeck = false;
    QSet<QString> refusedNetworkDecks;

    TessaBoard* mainWindow = nullptr;
    FFmpegMediaPlayer* mediaPlayer = nullptr;
    QList<FFmpegMediaPlayer*> detachedPlayers;
    FTWidget* soundboardWidget = nullptr;
    QList<FTWidget*> soundboardWidgets;
    QVBoxLayout* deviceLayout = nullptr;
    TBDeviceDisplayWidget* currentDisplayWidget = nullptr;
    QList<TBDeviceDisplayWidget*> displayWidgets;
    QList<TBDevice*> lampDevices;
    int pendingDeviceMode = -1;
    // setCurrentDevice runs nested event loops through the cells it loads; a
    // second call meanwhile is queued rather than run inside the first.
    bool switchingDevice = false;
    // An action may run a nested event loop (a message box, a download); a deck
    // event arriving meanwhile waits here and the outer call handles it after
    // its own, in arrival order.
    struct PendingKeyEvent
    {
        QPointer<TBDevice> device;
        int actionLocation;
        int keyEvent;
    };
    QList<PendingKeyEvent> pendingKeyEvents;
    bool handlingKeyEvent = false;
    // vid:pid of the decks whose firmware-variant retry ran in this plug-in.
    QSet<quint32> firmwareRetried;

    // Read by the key image sizes from any thread.
    mutable QMutex revisionFlagsMutex;
    QMap<QString, bool> revisionFlags;
};
