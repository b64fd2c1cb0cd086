#pragma once

#include "tbdeviceframing.h"
#include "virtualdeckbootloader.h"
#include "virtualdeckconfig.h"

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;

// A deck in software: it listens on its socket in the runtime folder, speaks
// the device layer's framing, logs every command it receives as one JSON line,
// writes received images, and sends key events when told.
class VirtualDeck : public QObject
{
    Q_OBJECT
public:
    explicit VirtualDeck(const VirtualDeckConfig& config, QObject* parent = nullptr);
    ~VirtualDeck() override;

    const VirtualDeckConfig& config() const { return m_config; }

    // Creates the socket, the control FIFO and the descriptor. False with a
    // message on stderr when another live deck holds the serial.
    bool plug();
    void unplug();
    bool isPlugged() const { return m_server != nullptr; }

    // One control line (stdin or the .ctl FIFO). Returns false for an unknown one.
    bool handleControl(const QString& line);

    void sendEvent(int location, int code);

signals:
    void sigImage(int type, int key, QByteArray data);
    void sigClearAll();
    void sigClear(int key);
    void sigLamp(QString text);
    void sigPlugged(bool plugged);

private:
    struct Session
    {
        QLocalSocket* socket = nullptr;
        TBDeviceFraming::StreamReader reader;
        bool opened = false;
        int packets = 0;
        int heartbeats = 0;
    };

    void onNewConnection();
    void process(Session* s);
    void handleFrame(Session* s, const TBDeviceFraming::Frame& f);
    void send(Session* s, quint8 command, const QByteArray& payload);
    void dropSession(Session* s, bool abort);
    void log(QJsonObject line);
    void writeImage(const ImageStruct& p);
    void openControlFifo();
    void onControlReadable();
    void writeDescriptor();
    void handleRawReport(Session* s, const QByteArray& report);
    void enterBootLoader();
    void leaveBootLoader();
    void writeFirmwareImage(const QByteArray& image);

    VirtualDeckConfig m_config;
    QLocalServer* m_server = nullptr;
    QList<Session*> m_sessions;
    bool m_hold = false;
    QFile m_log;
    int m_ctlFd = -1;
    QSocketNotifier* m_ctl = nullptr;
    QByteArray m_ctlBuffer;
    // While it plays its boot loader; the deck's own identity to come back to.
    std::unique_ptr<VirtualDeckBootLoader> m_bootLoader;
    QString m_ownSerial;
    int m_ownVid = 0;
    int m_ownPid = 0;
};
