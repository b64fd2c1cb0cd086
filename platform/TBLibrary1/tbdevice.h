#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

#include "imagestruct.h"

class LanguageUtilities;
class QTimer;

// One deck (or light-control device). Made and living on the GUI thread, it
// does no I/O before openHidDevice. Every member may be called from any thread;
// output calls only queue, and a send thread of the device's own writes the
// queue in order. Every signal is emitted on the GUI thread, later than the
// call that caused it, because callers hold their own locks across these calls.
class TBDevice : public QObject
{
    Q_OBJECT
public:
    enum ScreenOffAction { NotifyOnly = 0 };

    // Special values of resetScreenOffTimer.
    static constexpr qint64 ScreenOffNever = 0;
    static constexpr qint64 ScreenOffStoredTime = -1;
    static constexpr qint64 ScreenOffFollowSystem = -10087;

    explicit TBDevice(LanguageUtilities* language, QObject* parent = nullptr);
    ~TBDevice() override;

    // Set-up; any order, before or after opening.
    void setScreenOffAction(ScreenOffAction action);
    void setSoftwareUUID(const QString& editionId);
    void setCurrentDeviceUUID(const QString& modelId);
    QString getCurrentDeviceUUID() const;
    void setSupportAdjustBrightness(bool support);
    void setSupportDisplayLogoAfterUpload(bool support, int ms);
    void setSupportGetDeviceVersion(bool support);
    void setIsLampControlDevice(bool lamp);
    void setHeartbeatEnable(bool enable);

    // Open and close.
    bool openHidDevice(int vid, int pid, QString serial, int usagePage, int usage,
                       unsigned char interfaceByte);
    bool openHidDevice(int vid, int pid, QString serial);
    bool isHidDeviceOpen() const;
    bool isUnsupportedDevice() const;
    void closeHidDevice();
    void sendDisconnectCommand();
    void sendScreenOffPack();
    void sendWakeUpScreenPack();

    // Queries.
    QString getFirmwareVersion() const;
    QString getHardwareFirmwareVersion() const;
    int getVid() const;
    int getPid() const;
    QString getSerialNumber() const;
    int getCurrentBrightness() const;
    bool isDeviceSleeping() const;

    // Output queue.
    void addModeChangedCommand(uchar mode);
    void addClearAllCommand();
    void addClearCommand(uchar keyIndex);
    int appendSendData(const ImageStruct& packet, bool flag);
    int appendSendData(const QList<ImageStruct>& packets, bool flag);
    ImageStruct getFinishCommand() const;
    void addFinishCommand();
    void addLampControlCommand(const QString& text, bool flag);
    void addLampControlCommand(const QList<quint8>& bytes, bool flag);
    void addKeyboardUpCommand(const QList<QPair<uchar, bool>>& keys);
    void addScreenOffPack();
    void sendChangeDirectionCommand(int a, int b);
    void insertSettings(const QList<ImageStruct>& packets);
    ImageStruct getUploadFinishedCommand() const;
    void clearAllData();
    void cancelUpload();

    // Brightness, screen-off timer, logo state.
    void increaseBrightness(uint step);
    void decreaseBrightness(uint step);
    void addAdjustBrightnessPack(int value, bool flag);
    void resetScreenOffTimer(qint64 ms);
    void updateUploadLogoState(bool inProgress, bool restoreAfterwards);

    static QList<QJsonObject> getAllConnectedDevices();
    static void debugHidDeviceInformation(int vid, int pid);
    static bool findDevice(int vid, int pid);

    // The unsent payload above which new packets are refused.
    static constexpr qint64 MaxQueuedBytes = 32 * 1024 * 1024;

signals:
    void sigHandleKeyEvents(int actionLocation, int keyEvent);
    void sigRefreshDisplay();
    void sigTurnOffTheScreen();
    void sigWriteThreadHasStarted();
    void sigClosedHidDeviceConnection(QString devicePath);
    void sigClosedHidDeviceConnectionOnError(QString devicePath, QString error);
    void sigSoftwareNotification(TBDevice* device, QString text);
    void sigPrintLog(QString line);
    void sigTooMuchDataWaitingToBeSent();
    void sigErrorIOPending();
    void sigSetUploadProgressMaxSize(int max);
    void sigUpdateLogoUploadProgress(int done);
    void sigLogoUploaded();
    void sigLogoUploadError(QString reason);
    void sigExceededLogoSizeLimit();

private slots:
    void onSystemIdleChanged(bool active);

private:
    struct Private;
    friend struct Private;
    std::unique_ptr<Private> d;

    // The open and its steps, in their order.
    struct Opening;
    bool openInterface(int vid, int pid, const QString& serial, int usagePage, int usage,
                       int interfaceNumber, bool firstOfIdentity);
    bool findInterface(Opening& o);
    bool openTransport(Opening& o);
    bool sendHandshake(Opening& o);
    void readHandshakeReply(Opening& o);
    bool acceptHandshakeReply(const Opening& o);
    void adoptOpenDevice(Opening& o);
    void startThreads(const Opening& o);
    void enqueue(quint8 command, const QByteArray& payload, const char* what);
    void enqueuePriority(quint8 command, const QByteArray& payload, const char* what);
    void enqueueFrame(quint8 command, const QByteArray& payload, const char* what, bool priority);
    int enqueuePackets(const QList<ImageStruct>& packets, bool flag, bool settings);
    void recordSetup(const QString& name, const QString& value);
    void sendBrightness(int kind, int step);
    void stopThreads(bool sendPending);
    void sendLoop();
    void readLoop();
    void handleFrame(quint8 command, const QByteArray& payload);
    void onTransportLost(const QString& error);
    void post(std::function<void()> fn);
    void restartScreenOffTimer();
    void followSystemIdle();
    bool endLogoState();
    void warn(const QString& text);
};
