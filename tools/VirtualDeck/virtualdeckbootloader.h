#pragma once

#include "virtualdeckconfig.h"

#include <QByteArray>
#include <QJsonObject>

// The deck's firmware boot loader as the updater meets it: 65-byte output
// reports (report id 0, then 64 bytes) for erase (0xD2), write (0xD1), verify
// (0xD3) and finish (0xAA), each but the finish answered with a 64-byte input
// report that echoes the command in byte 3. It keeps the image it was sent and
// computes the CRC over it itself, so a test sees what a device would hold.
class VirtualDeckBootLoader
{
public:
    explicit VirtualDeckBootLoader(const VirtualDeckConfig& config) : m_config(config) {}

    struct Reply
    {
        QJsonObject log;     // one log line describing the report
        QByteArray answer;   // the input report to send back; empty: none
        bool finished = false;
    };
    Reply handle(const QByteArray& report);

    // The image as erased and written, the erased length of it: what the
    // finish hands to the new firmware.
    QByteArray image() const { return m_image.left(m_erased); }

    // CRC-16/ARC (reflected 0x8005, initial 0, no final XOR).
    static quint16 crc16(const QByteArray& data);

private:
    const VirtualDeckConfig& m_config;
    QByteArray m_image;
    int m_erased = 0;
    int m_writes = 0;
    int m_answered = 0;
};
