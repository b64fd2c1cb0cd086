#pragma once

#include <QByteArray>
#include <QRect>

// One packet for a deck's send queue. The nine transfer parameters keep their
// fixed defaults unless a caller has a reason to change them. flag marks the
// last packet of a transfer.
struct ImageStruct
{
    // What a packet carries (packetType).
    enum PacketType : int {
        StillPicture = 2,
        ScreensaverImage = 3,
        GifFrameBlock = 4,
        KeyImage = 5,
        // value1 = key index, value2 = layer, data = JPEG, bytes1 = the action's JSON
        SettingsPacket = 7,
        NetworkAddress = 10,  // JSON in bytes1
        // A style command (keyLocation = style number, data = "M_V" and one
        // byte), a keyboard report or a video header.
        CommandPacket = 15,
        VideoFile = 18,
        SecondaryScreenImage = 19,
        LogoFrames = 20,  // animated logo frames; the caller announces the maximum itself
    };

    // Key locations that some models draw apart: the third key row of the knob
    // decks, and the three keys after the fifteen-key grid.
    enum KeyLocation : int {
        ThirdRowFirstKey = 10,
        ThirdRowLastKey = 12,
        FirstExtraKey = 16,
        MiddleExtraKey = 17,
        LastExtraKey = 18,
    };

    // The command that announces a video file ("M_V" and 0xAA), queued alone
    // before the file's own packet.
    static ImageStruct videoHeader()
    {
        ImageStruct header;
        header.packetType = CommandPacket;
        header.flag = true;
        header.data = QByteArray("\x4D\x5F\x56\xAA", 4);
        return header;
    }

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
