#pragma once

#include <QByteArray>
#include <QString>
#include <QList>

#include "imagestruct.h"

// The one wire format between the program and a deck, for both transports
// (hidraw reports and the virtual deck's local socket). A frame is an 8-byte
// header and a payload:
//   'T' 'B' | version (1) | command (1) | payload length (uint32, little endian)
// Payload fields are little endian; texts and byte arrays carry a uint32 length
// first. platform/TBLibrary1/README.md describes every command.
class TBDeviceFraming
{
public:
    static constexpr quint8 Version = 1;
    static constexpr int HeaderSize = 8;
    static constexpr quint32 MaxPayload = 64u * 1024u * 1024u;

    // Host to deck.
    enum Command : quint8 {
        Open = 0x01,
        Setup = 0x02,
        Heartbeat = 0x03,
        HeartbeatState = 0x04,
        ClearAll = 0x10,
        Clear = 0x11,
        Packet = 0x12,
        Mode = 0x13,
        Direction = 0x14,
        LampText = 0x15,
        LampBytes = 0x16,
        KeyboardUp = 0x17,
        ScreenOffQueued = 0x18,
        ScreenOff = 0x19,
        Disconnect = 0x1A,
        Wake = 0x1B,
        Brightness = 0x1C,
        ScreenOffTimer = 0x1D,
        LogoState = 0x1E,
        Settings = 0x1F,
        ClearAllData = 0x20,
        CancelUpload = 0x21,
        Close = 0x22,
        TransferEnd = 0x23,
        // A whole HID output report as a program that speaks the deck's raw
        // reports (the firmware updater) writes it, report id first.
        RawOutputReport = 0x24,
        // Deck to host.
        OpenReply = 0x81,
        Event = 0x82,
        Refresh = 0x83,
        Notify = 0x84,
        TransferResult = 0x85,
        SystemIdle = 0x87,
        // A whole HID input report as the device returns it (no report id).
        RawInputReport = 0x88,
    };

    enum OpenStatus : quint8 { OpenOk = 0, OpenRefused = 1, OpenUnsupported = 2 };
    enum TransferStatus : quint8 { TransferOk = 0, TransferFailed = 1, TransferTooLarge = 2 };
    enum BrightnessKind : quint8 { BrightnessSet = 0, BrightnessUp = 1, BrightnessDown = 2 };

    // Packet types of our own that end a key upload and a storage upload.
    static constexpr int FinishPacketType = 100;
    static constexpr int UploadFinishedPacketType = 101;

    struct Frame
    {
        quint8 command = 0;
        QByteArray payload;
    };

    static QByteArray frame(quint8 command, const QByteArray& payload = QByteArray());

    static QByteArray encodePacket(const ImageStruct& packet, bool sendFlag);
    static bool decodePacket(const QByteArray& payload, ImageStruct& packet, bool& sendFlag);

    // Reassembles frames from a byte stream that may arrive in chunks of any size.
    // Bytes before a header (the zero padding of HID reports) are skipped.
    class StreamReader
    {
    public:
        void feed(const char* data, int size);
        void feed(const QByteArray& data) { feed(data.constData(), data.size()); }
        bool next(Frame& out);
        bool failed() const { return m_failed; }

    private:
        QByteArray m_buffer;
        int m_pos = 0;
        bool m_failed = false;
    };

    // Little-endian payload writer and reader for the frames above.
    class Writer
    {
    public:
        Writer& u8(quint8 v);
        Writer& u32(quint32 v);
        Writer& i32(qint32 v) { return u32(quint32(v)); }
        Writer& i64(qint64 v);
        Writer& bytes(const QByteArray& v);
        Writer& text(const QString& v) { return bytes(v.toUtf8()); }
        const QByteArray& data() const { return m_data; }

    private:
        QByteArray m_data;
    };

    class FieldReader
    {
    public:
        explicit FieldReader(const QByteArray& data) : m_data(data) {}
        quint8 u8();
        quint32 u32();
        qint32 i32() { return qint32(u32()); }
        qint64 i64();
        QByteArray bytes();
        QString text() { return QString::fromUtf8(bytes()); }
        // False once a read ran past the end; every later read gives 0 or empty.
        bool ok() const { return m_ok; }
        bool atEnd() const { return m_pos >= m_data.size(); }

    private:
        bool need(int n);
        const QByteArray m_data;
        int m_pos = 0;
        bool m_ok = true;
    };
};
