/*
 * Plays the device side of a firmware update, one report per handle() call: an erase sizes the
 * image, writes fill it, a verify returns its checksum and a finish ends the update. The image and
 * the counters carry over between calls. The fault settings spoil or withhold answers but leave
 * the image intact.
 */
#include "virtualdeckbootloader.h"

#include <QtEndian>

namespace {
quint32 le32(const QByteArray& r, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(r.constData()) + at);
}

// The largest image a boot loader of this family takes.
constexpr quint32 FlashSize = 524288;
}

quint16 VirtualDeckBootLoader::crc16(const QByteArray& data)
{
    // Bit by bit, unlike the updater's table, so each checks the other.
    quint16 crc = 0;
    for (char c : data) {
        crc ^= quint8(c);
        // Low bit first, starting from 0: the single byte 0x01 gives 0xC0C1, and empty data gives
        // 0.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

VirtualDeckBootLoader::Reply VirtualDeckBootLoader::handle(const QByteArray& report)
{
    Reply out;
    if (report.size() != 65) {
        out.log = {{"cmd", "blUnknown"}, {"len", report.size()}};
        return out;
    }
    const quint8 command = quint8(report.at(4));
    QByteArray answer(64, '\0');
    // The answer is laid out one byte lower than the report, so the command from byte 4 is echoed
    // in byte 3.
    answer[3] = char(command);
    switch (command) {
    case 0xD2: {
        const quint32 start = le32(report, 5);
        const quint32 length = le32(report, 9);
        out.log = {{"cmd", "blErase"}, {"start", qint64(start)}, {"length", qint64(length)}};
        m_erased = int(qMin(length, FlashSize));
        m_image = QByteArray(m_erased, char(0xFF));
        break;
    }
    case 0xD1: {
        // Three bytes, lowest first: 00 10 00 is offset 4096.
        const quint32 offset = quint32(quint8(report.at(1))) | quint32(quint8(report.at(2))) << 8
                               | quint32(quint8(report.at(3))) << 16;
        const QByteArray data = report.mid(5, 60);
        out.log = {{"cmd", "blWrite"}, {"offset", qint64(offset)},
                   {"data", QString::fromLatin1(data.toHex())}};
        ++m_writes;
        // The fill of a last block that runs past the flash's end is dropped.
        if (offset < FlashSize) {
            // At offset 524280 only 8 of the 60 bytes are kept.
            const int kept = int(qMin<quint32>(60, FlashSize - offset));
            if (m_image.size() < int(offset) + kept)
                m_image.append(QByteArray(int(offset) + kept - m_image.size(), char(0xFF)));
            m_image.replace(int(offset), kept, data.left(kept));
        }
        if (m_config.failBlBadEchoAlways || m_writes == m_config.failBlBadEchoAt)
            answer[3] = char(0x00);
        break;
    }
    case 0xD3: {
        const quint32 count = le32(report, 5);
        const quint32 crc = le32(report, 9);
        // The count is in words of four bytes, and it is capped before the multiplication so that
        // the product cannot overflow.
        const quint16 own = crc16(m_image.left(int(qMin<quint32>(count, FlashSize / 4) * 4)));
        out.log = {{"cmd", "blVerify"}, {"count", qint64(count)}, {"crc", qint64(crc)},
                   {"deviceCrc", int(own)}};
        const quint32 told = m_config.failBlBadCrc ? quint32(own ^ 0x5A5A) : quint32(own);
        qToLittleEndian<quint32>(told, reinterpret_cast<uchar*>(answer.data()) + 4);
        break;
    }
    case 0xAA:
        out.log = {{"cmd", "blFinish"}, {"code", int(quint8(report.at(5)))}};
        out.finished = true;
        return out;  // no answer
    default:
        out.log = {{"cmd", "blUnknown"}, {"command", int(command)}};
        return out;
    }
    // The command has already taken effect here. With a value of 2, two answers go out and later
    // ones are withheld.
    if (m_config.failBlSilentAfter >= 0 && m_answered >= m_config.failBlSilentAfter) {
        out.log.insert("silent", true);
        return out;
    }
    ++m_answered;
    out.answer = answer;
    return out;
}
