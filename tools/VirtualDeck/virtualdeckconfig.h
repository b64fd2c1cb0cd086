#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// What one virtual deck plays: its identity, interfaces, key grid and the
// faults it was asked to show.
struct VirtualDeckConfig
{
    struct Knob
    {
        int press = 0;
        int minus = 0;
        int plus = 0;
    };
    struct Strip
    {
        int left = 0;
        int right = 0;
    };
    // One key of the window: the location it reports at a grid cell.
    struct Key
    {
        int location = 0;
        int column = 0;
        int row = 0;
    };

    QString model;
    QString serial = QStringLiteral("VD1");
    int vid = -1;
    int pid = -1;
    int columns = 0;
    int rows = 0;
    bool lamp = false;
    QList<Key> keys;         // from the catalogue's key map, else the grid row by row
    QList<Knob> knobs;
    QList<Strip> strips;
    QJsonArray interfaces;   // objects with "UsagePage", "Usage", "Interface"
    QString firmware = QStringLiteral("V1.0.0");
    QString hardware = QStringLiteral("V1.0");
    int brightness = 50;
    bool headless = false;
    QString logFile;
    QString imageDir;

    // TB_VDECK_FAIL
    bool failOpen = false;
    bool failUnsupported = false;
    bool failNoVersion = false;
    bool failUpload = false;
    QString failUploadText = QStringLiteral("upload failed");
    bool failSizeLimit = false;
    int failIoAfterPackets = -1;

    // The firmware boot loader: --bootloader plays one, --flashable makes a
    // normal deck restart into one when it is asked to.
    bool bootLoader = false;
    bool flashable = false;
    int bootLoaderVid = 0xEEEF;
    int bootLoaderPid = 0x2929;
    int failBlBadEchoAt = 0;      // bl-bad-echo:N, the N-th write's answer (1-based)
    bool failBlBadEchoAlways = false;
    bool failBlBadCrc = false;
    int failBlSilentAfter = -1;   // bl-silent-after:N, answered reports

    void applyFailures(const QString& list);
};
