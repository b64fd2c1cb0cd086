/*
 * Translates between commands and the byte stream exchanged with a deck. Writer builds a payload
 * field by field and frame puts the header before it; in the other direction StreamReader cuts
 * incoming bytes into frames and FieldReader takes the fields out. Fields carry no names or tags,
 * so encodePacket and decodePacket must keep the same order and widths.
 */
#include "tbdeviceframing.h"

#include <QtEndian>

// The header is eight bytes: the magic, version, command and a little-endian length. A payload of
// 5 bytes gives a frame of 13, with length bytes 05 00 00 00.
QByteArray TBDeviceFraming::frame(quint8 command, const QByteArray& payload)
{
    QByteArray out;
    out.reserve(HeaderSize + payload.size());
    out.append('T');
    out.append('B');
    out.append(char(Version));
    out.append(char(command));
    char len[4];
    qToLittleEndian<quint32>(quint32(payload.size()), len);
    out.append(len, 4);
    out.append(payload);
    return out;
}

QByteArray TBDeviceFraming::encodePacket(const ImageStruct& p, bool sendFlag)
{
    Writer w;
    w.i32(p.packetType).u8(p.flag ? 1 : 0).u8(sendFlag ? 1 : 0);
    w.i32(p.param1).i32(p.param2).i32(p.param3).i32(p.param4).i32(p.param5)
     .i32(p.param6).i32(p.param7).i32(p.param8).i32(p.param9);
    w.i32(p.keyLocation);
    // The four numbers are written even for a null region, so the offsets of later fields do not
    // shift.
    w.u8(p.region.isNull() ? 0 : 1)
     .i32(p.region.x()).i32(p.region.y()).i32(p.region.width()).i32(p.region.height());
    w.i32(p.value1).i32(p.value2);
    w.bytes(p.data).bytes(p.bytes1).bytes(p.bytes2);
    return w.data();
}

bool TBDeviceFraming::decodePacket(const QByteArray& payload, ImageStruct& p, bool& sendFlag)
{
    FieldReader r(payload);
    p.packetType = r.i32();
    p.flag = r.u8() != 0;
    sendFlag = r.u8() != 0;
    p.param1 = r.i32(); p.param2 = r.i32(); p.param3 = r.i32();
    p.param4 = r.i32(); p.param5 = r.i32(); p.param6 = r.i32();
    p.param7 = r.i32(); p.param8 = r.i32(); p.param9 = r.i32();
    p.keyLocation = r.i32();
    const bool hasRegion = r.u8() != 0;
    // Separate declarations fix the reading order; as arguments of QRect the reads could run in
    // any order and swap the fields.
    const int x = r.i32(), y = r.i32(), w = r.i32(), h = r.i32();
    p.region = hasRegion ? QRect(x, y, w, h) : QRect();
    p.value1 = r.i32();
    p.value2 = r.i32();
    p.data = r.bytes();
    p.bytes1 = r.bytes();
    p.bytes2 = r.bytes();
    // After a short payload p is partly filled with zeros, so it is usable only when this returns
    // true.
    return r.ok();
}

void TBDeviceFraming::StreamReader::feed(const char* data, int size)
{
    // Consumed bytes are removed only once they make up half the buffer, which limits copying:
    // 1000 read of 1500 are removed, 300 are not yet.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, size);
}

bool TBDeviceFraming::StreamReader::next(Frame& out)
{
    if (m_failed)
        return false;
    // Skip padding up to the next magic.
    while (m_pos < m_buffer.size() && m_buffer.at(m_pos) != 'T')
        ++m_pos;
    // An incomplete header or payload leaves m_pos at the magic, so the next call tries again with
    // more data.
    if (m_buffer.size() - m_pos < HeaderSize)
        return false;
    const char* h = m_buffer.constData() + m_pos;
    if (h[1] != 'B' || quint8(h[2]) != Version) {
        // Failure is final for this reader: without a valid header the start of the next frame is
        // unknown.
        m_failed = true;
        return false;
    }
    const quint32 len = qFromLittleEndian<quint32>(h + 4);
    // Checked before the casts to int and before waiting for that many bytes.
    if (len > MaxPayload) {
        m_failed = true;
        return false;
    }
    if (quint32(m_buffer.size() - m_pos - HeaderSize) < len)
        return false;
    out.command = quint8(h[3]);
    out.payload = m_buffer.mid(m_pos + HeaderSize, int(len));
    m_pos += HeaderSize + int(len);
    return true;
}

TBDeviceFraming::Writer& TBDeviceFraming::Writer::u8(quint8 v)
{
    m_data.append(char(v));
    return *this;
}

TBDeviceFraming::Writer& TBDeviceFraming::Writer::u32(quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    m_data.append(b, 4);
    return *this;
}

TBDeviceFraming::Writer& TBDeviceFraming::Writer::i64(qint64 v)
{
    char b[8];
    qToLittleEndian<qint64>(v, b);
    m_data.append(b, 8);
    return *this;
}

TBDeviceFraming::Writer& TBDeviceFraming::Writer::bytes(const QByteArray& v)
{
    // The length prefix lets the reader find the end: 3 bytes take up 7.
    u32(quint32(v.size()));
    m_data.append(v);
    return *this;
}

bool TBDeviceFraming::FieldReader::need(int n)
{
    // One short read makes all later ones fail too, returning zero without moving, so a caller can
    // read every field and check ok once.
    if (!m_ok || m_data.size() - m_pos < n) {
        m_ok = false;
        return false;
    }
    return true;
}

quint8 TBDeviceFraming::FieldReader::u8()
{
    if (!need(1))
        return 0;
    return quint8(m_data.at(m_pos++));
}

quint32 TBDeviceFraming::FieldReader::u32()
{
    if (!need(4))
        return 0;
    const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
}

qint64 TBDeviceFraming::FieldReader::i64()
{
    if (!need(8))
        return 0;
    const qint64 v = qFromLittleEndian<qint64>(m_data.constData() + m_pos);
    m_pos += 8;
    return v;
}

QByteArray TBDeviceFraming::FieldReader::bytes()
{
    const quint32 n = u32();
    // Compared as unsigned, so a huge length is refused here before it could become a negative
    // int.
    if (!m_ok || n > quint32(m_data.size() - m_pos)) {
        m_ok = false;
        return QByteArray();
    }
    QByteArray v = m_data.mid(m_pos, int(n));
    m_pos += int(n);
    return v;
}
