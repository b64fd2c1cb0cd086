/*
 * Translates between key names, virtual-key codes, X keysyms, USB HID usages and Qt keys. The code
 * is the pivot: a name or a keysym is first turned into a code, and the code finds the row that
 * holds the rest. On first use the constant rows are indexed into three hashes, which do not
 * change afterwards and are read without a lock. The singleton carries no data of its own, so its
 * mutex covers only creating and deleting it.
 */
#include "hotkeykeyvaluehandler.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {

using Row = HotkeyKeyValueHandler::KeyRow;

// The one key table. Menu order; the rows without a name are codes that the
// program stores or sends but no menu offers (the side-less modifiers of the
// mouse actions). "reported" picks the code the hook gives when two rows
// share a keysym.
const Row kRows[] = {
    // Digits and letters: the code is the character.
    {"0", 48, XK_0, 0x27, Qt::Key_0, true},
    {"1", 49, XK_1, 0x1E, Qt::Key_1, true},
    {"2", 50, XK_2, 0x1F, Qt::Key_2, true},
    {"3", 51, XK_3, 0x20, Qt::Key_3, true},
    {"4", 52, XK_4, 0x21, Qt::Key_4, true},
    {"5", 53, XK_5, 0x22, Qt::Key_5, true},
    {"6", 54, XK_6, 0x23, Qt::Key_6, true},
    {"7", 55, XK_7, 0x24, Qt::Key_7, true},
    {"8", 56, XK_8, 0x25, Qt::Key_8, true},
    {"9", 57, XK_9, 0x26, Qt::Key_9, true},
    {"A", 65, XK_a, 0x04, Qt::Key_A, true},
    {"B", 66, XK_b, 0x05, Qt::Key_B, true},
    {"C", 67, XK_c, 0x06, Qt::Key_C, true},
    {"D", 68, XK_d, 0x07, Qt::Key_D, true},
    {"E", 69, XK_e, 0x08, Qt::Key_E, true},
    {"F", 70, XK_f, 0x09, Qt::Key_F, true},
    {"G", 71, XK_g, 0x0A, Qt::Key_G, true},
    {"H", 72, XK_h, 0x0B, Qt::Key_H, true},
    {"I", 73, XK_i, 0x0C, Qt::Key_I, true},
    {"J", 74, XK_j, 0x0D, Qt::Key_J, true},
    {"K", 75, XK_k, 0x0E, Qt::Key_K, true},
    {"L", 76, XK_l, 0x0F, Qt::Key_L, true},
    {"M", 77, XK_m, 0x10, Qt::Key_M, true},
    {"N", 78, XK_n, 0x11, Qt::Key_N, true},
    {"O", 79, XK_o, 0x12, Qt::Key_O, true},
    {"P", 80, XK_p, 0x13, Qt::Key_P, true},
    {"Q", 81, XK_q, 0x14, Qt::Key_Q, true},
    {"R", 82, XK_r, 0x15, Qt::Key_R, true},
    {"S", 83, XK_s, 0x16, Qt::Key_S, true},
    {"T", 84, XK_t, 0x17, Qt::Key_T, true},
    {"U", 85, XK_u, 0x18, Qt::Key_U, true},
    {"V", 86, XK_v, 0x19, Qt::Key_V, true},
    {"W", 87, XK_w, 0x1A, Qt::Key_W, true},
    {"X", 88, XK_x, 0x1B, Qt::Key_X, true},
    {"Y", 89, XK_y, 0x1C, Qt::Key_Y, true},
    {"Z", 90, XK_z, 0x1D, Qt::Key_Z, true},
    // Arrows.
    {"Left", 37, XK_Left, 0x50, Qt::Key_Left, true},
    {"Up", 38, XK_Up, 0x52, Qt::Key_Up, true},
    {"Right", 39, XK_Right, 0x4F, Qt::Key_Right, true},
    {"Down", 40, XK_Down, 0x51, Qt::Key_Down, true},
    // Editing keys.
    {"Tab", 9, XK_Tab, 0x2B, Qt::Key_Tab, true},
    {"Caps", 20, XK_Caps_Lock, 0x39, Qt::Key_CapsLock, true},
    {"Space", 32, XK_space, 0x2C, Qt::Key_Space, true},
    {"Esc", 27, XK_Escape, 0x29, Qt::Key_Escape, true},
    {"Enter", 13, XK_Return, 0x28, Qt::Key_Return, true},
    {"Backspace", 8, XK_BackSpace, 0x2A, Qt::Key_Backspace, true},
    {"Applications", 93, XK_Menu, 0x65, Qt::Key_Menu, true},
    {"Ins", 45, XK_Insert, 0x49, Qt::Key_Insert, true},
    {"Del", 46, XK_Delete, 0x4C, Qt::Key_Delete, true},
    {"Home", 36, XK_Home, 0x4A, Qt::Key_Home, true},
    {"End", 35, XK_End, 0x4D, Qt::Key_End, true},
    {"PgUp", 33, XK_Prior, 0x4B, Qt::Key_PageUp, true},
    {"PgDown", 34, XK_Next, 0x4E, Qt::Key_PageDown, true},
    {"Print", 42, XK_Print, 0x46, Qt::Key_Print, false},
    {"Print Screen", 44, XK_Print, 0x46, Qt::Key_Print, true},
    {"Select", 41, XK_Select, 0x77, Qt::Key_Select, true},
    {"Pause Break", 19, XK_Pause, 0x48, Qt::Key_Pause, true},
    {"Help", 47, XK_Help, 0x75, Qt::Key_Help, true},
    {"Execute", 43, XK_Execute, 0x74, Qt::Key_Execute, true},
    // Number pad. "NumPad Enter" has no code of its own on Windows (it is
    // Enter); 14, an unassigned code, keeps it apart so that it sends the
    // keypad key and reads back under its own name.
    {"NumPad Lock", 144, XK_Num_Lock, 0x53, Qt::Key_NumLock, true},
    {"NumPad 0", 96, XK_KP_0, 0x62, Qt::Key_0, true},
    {"NumPad 1", 97, XK_KP_1, 0x59, Qt::Key_1, true},
    {"NumPad 2", 98, XK_KP_2, 0x5A, Qt::Key_2, true},
    {"NumPad 3", 99, XK_KP_3, 0x5B, Qt::Key_3, true},
    {"NumPad 4", 100, XK_KP_4, 0x5C, Qt::Key_4, true},
    {"NumPad 5", 101, XK_KP_5, 0x5D, Qt::Key_5, true},
    {"NumPad 6", 102, XK_KP_6, 0x5E, Qt::Key_6, true},
    {"NumPad 7", 103, XK_KP_7, 0x5F, Qt::Key_7, true},
    {"NumPad 8", 104, XK_KP_8, 0x60, Qt::Key_8, true},
    {"NumPad 9", 105, XK_KP_9, 0x61, Qt::Key_9, true},
    {"NumPad +", 107, XK_KP_Add, 0x57, Qt::Key_Plus, true},
    {"NumPad -", 109, XK_KP_Subtract, 0x56, Qt::Key_Minus, true},
    {"NumPad *", 106, XK_KP_Multiply, 0x55, Qt::Key_Asterisk, true},
    {"NumPad /", 111, XK_KP_Divide, 0x54, Qt::Key_Slash, true},
    {"NumPad .", 110, XK_KP_Decimal, 0x63, Qt::Key_Period, true},
    {"NumPad Clear", 12, XK_KP_Begin, 0xD8, Qt::Key_Clear, true},
    {"NumPad Enter", 14, XK_KP_Enter, 0x58, Qt::Key_Enter, true},
    // Function keys.
    {"F1", 112, XK_F1, 0x3A, Qt::Key_F1, true},
    {"F2", 113, XK_F2, 0x3B, Qt::Key_F2, true},
    {"F3", 114, XK_F3, 0x3C, Qt::Key_F3, true},
    {"F4", 115, XK_F4, 0x3D, Qt::Key_F4, true},
    {"F5", 116, XK_F5, 0x3E, Qt::Key_F5, true},
    {"F6", 117, XK_F6, 0x3F, Qt::Key_F6, true},
    {"F7", 118, XK_F7, 0x40, Qt::Key_F7, true},
    {"F8", 119, XK_F8, 0x41, Qt::Key_F8, true},
    {"F9", 120, XK_F9, 0x42, Qt::Key_F9, true},
    {"F10", 121, XK_F10, 0x43, Qt::Key_F10, true},
    {"F11", 122, XK_F11, 0x44, Qt::Key_F11, true},
    {"F12", 123, XK_F12, 0x45, Qt::Key_F12, true},
    {"F13", 124, XK_F13, 0x68, Qt::Key_F13, true},
    {"F14", 125, XK_F14, 0x69, Qt::Key_F14, true},
    {"F15", 126, XK_F15, 0x6A, Qt::Key_F15, true},
    {"F16", 127, XK_F16, 0x6B, Qt::Key_F16, true},
    {"F17", 128, XK_F17, 0x6C, Qt::Key_F17, true},
    {"F18", 129, XK_F18, 0x6D, Qt::Key_F18, true},
    {"F19", 130, XK_F19, 0x6E, Qt::Key_F19, true},
    {"F20", 131, XK_F20, 0x6F, Qt::Key_F20, true},
    {"F21", 132, XK_F21, 0x70, Qt::Key_F21, true},
    {"F22", 133, XK_F22, 0x71, Qt::Key_F22, true},
    {"F23", 134, XK_F23, 0x72, Qt::Key_F23, true},
    {"F24", 135, XK_F24, 0x73, Qt::Key_F24, true},
    // Punctuation (US positions).
    {"`", 192, XK_grave, 0x35, Qt::Key_QuoteLeft, true},
    {"-", 189, XK_minus, 0x2D, Qt::Key_Minus, true},
    {"=", 187, XK_equal, 0x2E, Qt::Key_Equal, true},
    {"[", 219, XK_bracketleft, 0x2F, Qt::Key_BracketLeft, true},
    {"]", 221, XK_bracketright, 0x30, Qt::Key_BracketRight, true},
    {"\\", 220, XK_backslash, 0x31, Qt::Key_Backslash, true},
    {";", 186, XK_semicolon, 0x33, Qt::Key_Semicolon, true},
    {"'", 222, XK_apostrophe, 0x34, Qt::Key_Apostrophe, true},
    {",", 188, XK_comma, 0x36, Qt::Key_Comma, true},
    {".", 190, XK_period, 0x37, Qt::Key_Period, true},
    {"/", 191, XK_slash, 0x38, Qt::Key_Slash, true},
    // Browser, media and launch keys: not on the HID keyboard page.
    {"Browser Back", 166, XF86XK_Back, 0, Qt::Key_Back, true},
    {"Browser Forward", 167, XF86XK_Forward, 0, Qt::Key_Forward, true},
    {"Browser Refresh", 168, XF86XK_Refresh, 0, Qt::Key_Refresh, true},
    {"Browser Stop", 169, XF86XK_Stop, 0, Qt::Key_Stop, true},
    {"Browser Search", 170, XF86XK_Search, 0, Qt::Key_Search, true},
    {"Browser Favorites", 171, XF86XK_Favorites, 0, Qt::Key_Favorites, true},
    {"Browser Start and Home", 172, XF86XK_HomePage, 0, Qt::Key_HomePage, true},
    {"Volume Mute", 173, XF86XK_AudioMute, 0, Qt::Key_VolumeMute, true},
    {"Volume Down", 174, XF86XK_AudioLowerVolume, 0, Qt::Key_VolumeDown, true},
    {"Volume Up", 175, XF86XK_AudioRaiseVolume, 0, Qt::Key_VolumeUp, true},
    {"Play/Pause Media", 179, XF86XK_AudioPlay, 0, Qt::Key_MediaPlay, true},
    {"Next Track", 176, XF86XK_AudioNext, 0, Qt::Key_MediaNext, true},
    {"Previous Track", 177, XF86XK_AudioPrev, 0, Qt::Key_MediaPrevious, true},
    {"Stop Media", 178, XF86XK_AudioStop, 0, Qt::Key_MediaStop, true},
    {"Start Mail", 180, XF86XK_Mail, 0, Qt::Key_LaunchMail, true},
    {"Select Media", 181, XF86XK_AudioMedia, 0, Qt::Key_LaunchMedia, true},
    {"Start Application 1", 182, XF86XK_MyComputer, 0, Qt::Key_Launch0, true},
    {"Start Application 2", 183, XF86XK_Calculator, 0, Qt::Key_Calculator, true},
    {"Play", 250, XF86XK_AudioPlay, 0, Qt::Key_Play, false},
    {"Zoom", 251, XF86XK_ZoomIn, 0, Qt::Key_ZoomIn, true},
    {"Clear", 254, XK_Clear, 0x9C, Qt::Key_Clear, true},
    // Modifiers with their side.
    {"L-Win", 91, XK_Super_L, 0xE3, Qt::Key_Meta, true},
    {"L-Shift", 160, XK_Shift_L, 0xE1, Qt::Key_Shift, true},
    {"L-Ctrl", 162, XK_Control_L, 0xE0, Qt::Key_Control, true},
    {"L-Alt", 164, XK_Alt_L, 0xE2, Qt::Key_Alt, true},
    {"R-Win", 92, XK_Super_R, 0xE7, Qt::Key_Meta, true},
    {"R-Shift", 161, XK_Shift_R, 0xE5, Qt::Key_Shift, true},
    {"R-Ctrl", 163, XK_Control_R, 0xE4, Qt::Key_Control, true},
    {"R-Alt", 165, XK_Alt_R, 0xE6, Qt::Key_Alt, true},
    // Side-less modifiers (mouse actions hold these); they act as the left key.
    {nullptr, 16, XK_Shift_L, 0xE1, Qt::Key_Shift, false},
    {nullptr, 17, XK_Control_L, 0xE0, Qt::Key_Control, false},
    {nullptr, 18, XK_Alt_L, 0xE2, Qt::Key_Alt, false},
};

// A second name for a code that has its own row. It works in one direction only: "L-Option" gives
// 164, but 164 reads back as "L-Alt".
struct Alias {
    const char* name;
    quint8 vk;
};

// Other spellings of the modifiers that key lists may carry.
const Alias kAliases[] = {
    {"L-Option", 164}, {"R-Option", 165}, {"L-Control", 162},
    {"R-Control", 163}, {"L-Command", 91}, {"R-Command", 92},
};

// Ties a code to its bit in the keyboard report's modifier byte. Codes that are not listed count
// as ordinary keys.
struct ModifierBit {
    quint8 vk;
    uchar bit;
};

// The bits follow the HID usages in kRows: bit = 1 << (usage - 0xE0). Code 165 has usage 0xE6, so
// 1 << 6 = 0x40. The side-less 16, 17 and 18 share the bits of the left keys. A change here has to
// agree with the usages there.
const ModifierBit kModifierBits[] = {
    {162, 0x01}, {17, 0x01}, {160, 0x02}, {16, 0x02}, {164, 0x04}, {18, 0x04},
    {91, 0x08},  {163, 0x10}, {161, 0x20}, {165, 0x40}, {92, 0x80},
};

// Indexes over kRows by name, code and keysym. Inserting a key that is already present replaces
// its value, so the order of the inserts decides which one counts.
struct Lookup {
    // Matched exactly, case included: "Caps" is found, "caps" is not.
    QHash<QString, quint8> byName;
    // Points into kRows, which lives as long as the program, so the rows are neither copied nor
    // freed.
    QHash<quint16, const Row*> byVk;
    // Several keysyms may lead to one code, as XK_Alt_L and XK_Meta_L both give 164, but a keysym
    // has just one code.
    QHash<quint32, quint16> byKeysym;

    Lookup()
    {
        for (const Row& row : kRows) {
            // The side-less modifiers have no name and would otherwise all be filed under the
            // empty string.
            if (row.name)
                byName.insert(QString::fromLatin1(row.name), row.vk);
            // Codes have to be unique in kRows: a later row with the same code would hide the
            // earlier one from every lookup by code.
            byVk.insert(row.vk, &row);
            // XK_Print stands in the rows 42 and 44, and only 44 is marked, so the hook reports
            // 44. In the same way XK_Shift_L gives 160 and not 16, and XF86XK_AudioPlay gives 179
            // and not 250. If two rows of a keysym were marked, the later would win.
            if (row.reported)
                byKeysym.insert(row.keysym, row.vk);
        }
        // Entered by name only, so the aliases can be looked up but show up neither in getKey nor
        // in allNames.
        for (const Alias& alias : kAliases)
            byName.insert(QString::fromLatin1(alias.name), alias.vk);
        // Keys that other layouts or keyboards give for the same thing.
        byKeysym.insert(XK_ISO_Level3_Shift, 165);
        // Meta counts as the Alt key of its side here, although Qt::Key_Meta in the rows belongs
        // to the Win keys 91 and 92.
        byKeysym.insert(XK_Meta_L, 164);
        byKeysym.insert(XK_Meta_R, 165);
        // The keysym that Tab commonly gives together with Shift; it is still the Tab key, code 9.
        byKeysym.insert(XK_ISO_Left_Tab, 9);
        // Number pads of some layouts have a separator in place of the decimal point; both are
        // reported as 110, "NumPad .".
        byKeysym.insert(XK_KP_Separator, 110);
        // Sys_Req and Break are second meanings of the Print Screen and Pause keys, so they give
        // the codes of those keys, 44 and 19.
        byKeysym.insert(XK_Sys_Req, 44);
        byKeysym.insert(XK_Break, 19);
    }
};

// The table is built by the first call. C++ initialises a local static once even when threads
// arrive together, which matters because the recording thread comes here through vkForKeysym.
const Lookup& lookup()
{
    static const Lookup table;
    return table;
}

// Guards the pointer below, not the lookup table.
QMutex instanceMutex;
// Null before the first instance() and again after release().
HotkeyKeyValueHandler* theInstance = nullptr;

} // namespace

// Creates the object on demand, so the result is not null, even after a release(). A pointer kept
// from before a release() is dangling, though, so callers should ask anew.
HotkeyKeyValueHandler* HotkeyKeyValueHandler::instance()
{
    QMutexLocker lock(&instanceMutex);
    if (!theInstance)
        theInstance = new HotkeyKeyValueHandler;
    return theInstance;
}

// May be called without an instance or twice, since deleting null does nothing. The lookup table
// is a static and stays.
void HotkeyKeyValueHandler::release()
{
    QMutexLocker lock(&instanceMutex);
    delete theInstance;
    theInstance = nullptr;
}

// Null for a code without a row, such as 1, the hook's code for the left mouse button. The methods
// that use it turn that into 0 or an empty string.
const HotkeyKeyValueHandler::KeyRow* HotkeyKeyValueHandler::rowForVk(quint16 vk)
{
    return lookup().byVk.value(vk, nullptr);
}

// Takes menu names and aliases alike: "L-Ctrl" and "L-Control" both give 162.
quint8 HotkeyKeyValueHandler::getValue(const QString& name) const
{
    const auto it = lookup().byName.constFind(name);
    if (it == lookup().byName.constEnd()) {
        qWarning() << "HotkeyKeyValueHandler: no key named" << name;
        // Can stand for "no such key" because no row uses code 0.
        return 0;
    }
    return it.value();
}

// Empty in two cases: the code has no row, or its row has no name, as with 16, 17 and 18. For a
// named row the result leads back to the same code through getValue: 14 gives "NumPad Enter", and
// that gives 14.
QString HotkeyKeyValueHandler::getKey(quint8 vk) const
{
    const Row* row = rowForVk(vk);
    return row && row->name ? QString::fromLatin1(row->name) : QString();
}

// Both ranges include their ends: 112 to 135 is F1 to F24, and 166 to 183 runs from "Browser Back"
// to "Start Application 2" with the volume and media keys in between.
bool HotkeyKeyValueHandler::isFunctionsKey(quint16 vk) const
{
    return (vk >= 112 && vk <= 135) || (vk >= 166 && vk <= 183);
}

// Rests on kModifierBits alone, so a new modifier has to be listed there to be seen as one. 17 has
// the bit 0x01 and counts; Caps, code 20, is not listed and does not.
bool HotkeyKeyValueHandler::isModifiers(quint16 vk) const
{
    return mapToHardwareModifiersKey(vk) != 0;
}

// Each code gives a single bit, so the results for several held keys can be OR-ed: 162 and 161
// make 0x01 | 0x20 = 0x21. The way back is not unique, because 162 and 17 both give 0x01.
uchar HotkeyKeyValueHandler::mapToHardwareModifiersKey(quint16 vk) const
{
    for (const ModifierBit& m : kModifierBits) {
        if (m.vk == vk)
            return m.bit;
    }
    return 0;
}

// 65 gives 0x04, while 173 gives 0 because its row has no usage; a code without a row gives 0 as
// well. Modifiers have a usage too, 0xE0 for 162, besides their bit from
// mapToHardwareModifiersKey.
uchar HotkeyKeyValueHandler::mapToHardwareKey(quint16 vk) const
{
    const Row* row = rowForVk(vk);
    return row ? row->hidUsage : 0;
}

// Not always undone by vkForKeysym: 42 gives XK_Print, which comes back as 44, and 16 gives
// XK_Shift_L, which comes back as 160.
quint32 HotkeyKeyValueHandler::keysymForVk(quint16 vk) const
{
    const Row* row = rowForVk(vk);
    return row ? row->keysym : 0;
}

// The rows hold the lower-case keysyms, so capitals are shifted down first: XK_A is 0x41, plus
// 0x20 is 0x61, XK_a, which gives code 65. Other shifted characters are not folded; XK_exclam, for
// one, gives 0 and not the code of the 1 key.
quint16 HotkeyKeyValueHandler::vkForKeysym(quint32 keysym) const
{
    // Letters count alike in either case.
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    return lookup().byKeysym.value(keysym, 0);
}

// Qt::Key does not tell sides or the number pad apart: 16, 160 and 161 all give Key_Shift, and 48
// and 96 both give Key_0. The code can therefore not be recovered from the result.
int HotkeyKeyValueHandler::qtKeyForVk(quint16 vk) const
{
    const Row* row = rowForVk(vk);
    return row ? row->qtKey : 0;
}

// Walks the rows and not byName, because a QHash has no fixed order and that one holds the aliases
// too. The result keeps the menu order.
QStringList HotkeyKeyValueHandler::allNames()
{
    QStringList names;
    for (const Row& row : kRows) {
        if (row.name)
            names << QString::fromLatin1(row.name);
    }
    return names;
}

// Kept apart from allNames, whose entries are what getKey returns; getValue accepts both lists.
QStringList HotkeyKeyValueHandler::aliasNames()
{
    QStringList names;
    for (const Alias& alias : kAliases)
        names << QString::fromLatin1(alias.name);
    return names;
}
