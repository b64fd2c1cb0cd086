#pragma once

#include <QByteArray>
#include <QRect>

// One packet for a deck's send queue. The nine transfer parameters keep their
// fixed defaults unless a caller has a reason to change them.
//
// Packet types in use: 5 and 19 key images; 7 settings packet (value1 = key
// index, value2 = layer, data = JPEG, bytes1 = the action's JSON); 10 network
// address (JSON in bytes1); 15 style command (keyLocation = style number, data =
// "M_V" and one byte) and keyboard report; 2 still picture, 3 screensaver image,
// 4 GIF frame block, 15 video header, 18 video file. flag marks the last packet
// of a transfer.
struct ImageStruct
{
    int packetType = 0;
    bool flag = false;
    int param1 = 3000;
    int param2 = 20000;
    int param3 = 300000;
    int param4 = 20000;
    int param5 = 0x500000;
    int param6 = 10000;
    int param7 = 30000;
    int param8 = 3000;
    int param9 = 5000;
    int keyLocation = 0;
    QByteArray data;
    QRect region;
    int value1 = 0;
    int value2 = 0;
    QByteArray bytes1;
    QByteArray bytes2;
};
