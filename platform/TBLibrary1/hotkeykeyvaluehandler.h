#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Key names and key codes of the hotkey actions.
//
// Profiles store Windows virtual-key codes ("VKeyCode", the modifier flags'
// codes 91/92/160-165, generic 16/17/18 ...). They stay the stored form
// everywhere in the program; this table maps them to the platform at the edge:
// one row per key with its menu name, its code, the X keysym that sends it, the
// USB HID usage the deck's keyboard report uses, and the matching Qt::Key.
class HotkeyKeyValueHandler
{
public:
    struct KeyRow {
        const char* name;    // menu name; nullptr for a code without one
        quint8 vk;           // Windows virtual-key code (the stored form)
        quint32 keysym;      // X keysym sent for the key
        quint8 hidUsage;     // USB HID keyboard page usage; 0 = none
        int qtKey;           // Qt::Key the key produces
        bool reported;       // the code the hook reports for this keysym
    };

    static HotkeyKeyValueHandler* instance();
    static void release();

    // Key name to code; 0 (and one warning) for a name the table lacks.
    quint8 getValue(const QString& name) const;
    // Code to its display name; "" when the code has no name.
    QString getKey(quint8 vk) const;

    // Keys that cannot go through the deck's keyboard report: F1-F24 and the
    // browser, media and launch keys. Sending them in software is always right.
    bool isFunctionsKey(quint16 vk) const;
    bool isModifiers(quint16 vk) const;
    // The report's modifier bit: 0x01 LCtrl, 0x02 LShift, 0x04 LAlt, 0x08 LGUI,
    // 0x10 RCtrl, 0x20 RShift, 0x40 RAlt, 0x80 RGUI; 0 for a key that is none.
    uchar mapToHardwareModifiersKey(quint16 vk) const;
    // The report's key code (USB HID usage); 0 when the key has none.
    uchar mapToHardwareKey(quint16 vk) const;

    // The platform edge.
    quint32 keysymForVk(quint16 vk) const;   // 0 when unknown
    quint16 vkForKeysym(quint32 keysym) const; // 0 when unknown
    int qtKeyForVk(quint16 vk) const;        // 0 when unknown

    // The names of the table (each the display name of its code), and the
    // other spellings of the modifiers ("L-Option", "L-Control", "L-Command" ...).
    static QStringList allNames();
    static QStringList aliasNames();

private:
    HotkeyKeyValueHandler() = default;
    static const KeyRow* rowForVk(quint16 vk);
};
