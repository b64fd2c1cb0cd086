// Hotkeys and text: how a hotkey is stored, what each press mode sends, the
// deck's own keyboard report for the super hotkey, the hotkey switch, typed and
// pasted text, and the keys a cell holds down.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "hotkeykeyvaluehandler.h"
#include "simulatedkeyboardevent.h"
#include "tbdevice.h"
#include "winclipboard.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;

namespace {

// One repeat for the whole program: a mode-1 press of another key takes it over.
// The owner is guarded and every timeout connection has its cell as context,
// so a destroyed owner is never called.
QPointer<QTimer> repeatTimerInstance;
// stopRepeat leaves this set, so it names the owner of a running repeat only while
// isHotkeyRepeatActive is also true.
QPointer<TBActionCanvasLabel> repeatOwner;

// Makes the timer on first use and parents it to the application object. If the application
// deletes it, the QPointer reads null and the next call makes a new one.
QTimer* repeatTimer()
{
    if (!repeatTimerInstance)
        repeatTimerInstance = new QTimer(QCoreApplication::instance());
    return repeatTimerInstance;
}

// Also cuts every timeout connection, because each start connects a fresh lambda. Without that,
// the next start would fire the old cell's lambda along with the new one.
void stopRepeat()
{
    if (repeatTimerInstance && repeatTimerInstance->isActive()) {
        repeatTimerInstance->stop();
        QObject::disconnect(repeatTimerInstance, &QTimer::timeout, nullptr, nullptr);
    }
}

// Reads one field from either of two layouts. Without Coalesce the field lies at the top level and
// slot is ignored; with it the field lies in Hotkeys[slot]. A slot out of range gives a null
// value, which the typed readers turn into their defaults.
QJsonValue hotkeyField(const QJsonObject& settings, const QString& key, int slot)
{
    if (!settings.value(QStringLiteral("Coalesce")).toBool(false))
        return settings.value(key);
    const QJsonArray hotkeys = settings.value(QStringLiteral("Hotkeys")).toArray();
    if (slot < 0 || slot >= hotkeys.size())
        return QJsonValue();
    return hotkeys.at(slot).toObject().value(key);
}

QJsonObject emptyHotkey()
{
    return QJsonDocument::fromJson(B::EmptyHotkey).object();
}

void stroke(const QList<uchar>& codes)
{
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
}

}  // namespace

// (report byte, is a modifier) pairs of the codes; a modifier's byte is its own
// mask, or with cumulative the masks of every modifier up to it.
QList<QPair<uchar, bool>> KeyPressSteps::hardwareKeys(const QList<uchar>& codes, bool cumulative)
{
    HotkeyKeyValueHandler* keys = HotkeyKeyValueHandler::instance();
    QList<QPair<uchar, bool>> pairs;
    uchar mask = 0;
    for (uchar code : codes) {
        if (keys->isModifiers(code)) {
            // The mask grows with each modifier in either mode, but is used only when cumulative.
            // Two modifiers that map to 1 and 2 give the bytes 1 and 3 with cumulative, and 1 and
            // 2 without.
            mask |= keys->mapToHardwareModifiersKey(code);
            pairs.append({cumulative ? mask : keys->mapToHardwareModifiersKey(code), true});
        } else {
            pairs.append({keys->mapToHardwareKey(code), false});
        }
    }
    return pairs;
}

bool KeyPressSteps::hasFunctionKey(const QList<uchar>& codes)
{
    HotkeyKeyValueHandler* keys = HotkeyKeyValueHandler::instance();
    return std::any_of(codes.begin(), codes.end(), [keys](uchar code) { return keys->isFunctionsKey(code); });
}

// ---- Storage ------------------------------------------------------------------------

int TBActionCanvasLabel::hotkeyIntFromSettings(const QJsonObject& settings, const QString& key, int slot)
{
    // A missing slot, a missing key and a value that is no integer all read as -1, which the
    // callers take to mean that no key is set.
    return hotkeyField(settings, key, slot).toInt(-1);
}

bool TBActionCanvasLabel::hotkeyBoolFromSettings(const QJsonObject& settings, const QString& key, int slot)
{
    return hotkeyField(settings, key, slot).toBool(false);
}

int TBActionCanvasLabel::hotkeyCoalesce(const QString& key, int slot) const
{
    return hotkeyIntFromSettings(editedSettings(), key, slot);
}

bool TBActionCanvasLabel::hotkeyCoalesceAt(const QString& key, int slot) const
{
    return hotkeyBoolFromSettings(editedSettings(), key, slot);
}

// Builds the codes in press order: modifiers, then Caps Lock, then the main key. Callers depend on
// this: they release backwards and repeat only the last code. KeyCtrl, KeyShift and a VKeyCode of
// 67 give left Ctrl, left Shift, 67.
QList<uchar> TBActionCanvasLabel::hotkeyKeyCodesFromSettings(const QJsonObject& settings, int slot)
{
    static const char* const modifiers[][2] = {{"KeyCmd", "L-Win"},     {"RKeyCmd", "R-Win"},
                                               {"KeyCtrl", "L-Ctrl"},   {"RKeyCtrl", "R-Ctrl"},
                                               {"KeyShift", "L-Shift"}, {"RKeyShift", "R-Shift"},
                                               {"KeyOption", "L-Alt"},  {"RKeyOption", "R-Alt"}};
    HotkeyKeyValueHandler* keys = HotkeyKeyValueHandler::instance();
    QList<uchar> codes;
    for (const auto& modifier : modifiers) {
        if (hotkeyBoolFromSettings(settings, QLatin1String(modifier[0]), slot))
            codes.append(keys->getValue(QLatin1String(modifier[1])));
    }
    // 20 is the Windows virtual key code of Caps Lock.
    if (hotkeyBoolFromSettings(settings, QStringLiteral("CapsLock"), slot))
        codes.append(20);
    const int main = hotkeyIntFromSettings(settings, QStringLiteral("VKeyCode"), slot);
    // The test has to come before the cast: -1 as a uchar would be 255 and would go out as a key.
    if (main != -1)
        codes.append(uchar(main));
    return codes;
}

QList<uchar> TBActionCanvasLabel::hotkeyKeyCodes(int slot) const
{
    return hotkeyKeyCodesFromSettings(editedSettings(), slot);
}

QStringList TBActionCanvasLabel::hotkeyKeyList(int slot) const
{
    // Alt is named before Shift, unlike the order the codes are sent in.
    static const char* const modifiers[][2] = {{"KeyCmd", "L-Win"},      {"RKeyCmd", "R-Win"},
                                               {"KeyCtrl", "L-Ctrl"},    {"RKeyCtrl", "R-Ctrl"},
                                               {"KeyOption", "L-Alt"},   {"RKeyOption", "R-Alt"},
                                               {"KeyShift", "L-Shift"},  {"RKeyShift", "R-Shift"}};
    QStringList names;
    for (const auto& modifier : modifiers) {
        if (hotkeyCoalesceAt(QLatin1String(modifier[0]), slot))
            names.append(QLatin1String(modifier[1]));
    }
    // The setting hides only the name; hotkeyKeyCodesFromSettings still adds the Caps Lock code.
    if (hotkeyCoalesceAt(QStringLiteral("CapsLock"), slot) && TBCoreConfiguration::isCapsLockKeyShown())
        names.append(QStringLiteral("Caps"));
    const int main = hotkeyCoalesce(QStringLiteral("VKeyCode"), slot);
    if (main != -1) {
        const QString name = HotkeyKeyValueHandler::instance()->getKey(quint8(main));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// Moves the settings to the Coalesce layout with exactly three hotkeys and blanks the one at slot.
// For a knob holding A, B, C, slot 1 leaves A, empty, C. Other cells get three empty hotkeys,
// whatever the slot.
void TBActionCanvasLabel::storeHotkey(int slot)
{
    QJsonObject settings = editedSettings();
    settings.insert(QStringLiteral("Coalesce"), true);
    QJsonArray hotkeys{emptyHotkey(), emptyHotkey(), emptyHotkey()};
    // Only knobs and the hotkey switch keep more than one hotkey.
    if (m_controller == QLatin1String("Knob") || m_actionData.UUID == B::HotkeySwitch) {
        const QJsonArray old = settings.value(QStringLiteral("Hotkeys")).toArray();
        // Fewer than three stored hotkeys leave the empty ones in the remaining places; those past
        // the third are dropped.
        for (int i = 0; i < std::min(3, int(old.size())); ++i)
            hotkeys.replace(i, old.at(i));
        if (slot >= 0 && slot < 3)
            hotkeys.replace(slot, emptyHotkey());
    }
    settings.insert(QStringLiteral("Hotkeys"), hotkeys);
    setSettings(settings);
}

bool TBActionCanvasLabel::isHotkeyRepeatActive()
{
    // Tells whether a repeat runs for any cell of the program, so a caller has to compare
    // repeatOwner to know whether it is its own.
    return repeatTimerInstance && repeatTimerInstance->isActive();
}

// ---- Held keys ------------------------------------------------------------------------

void TBActionCanvasLabel::pressHeldKey(uchar code)
{
    // The key is sent outside the lock, which guards only the list. A code pressed twice is listed
    // twice.
    SimulatedKeyboardEvent().sendKeyDown(code);
    QMutexLocker locker(&heldKeysMutex);
    heldKeys.append(code);
}

void TBActionCanvasLabel::releaseHeldKey(uchar code)
{
    // The key-up goes out even if the code is not listed. At most one entry is removed, the
    // latest, so a code pressed twice needs two releases to leave the list.
    SimulatedKeyboardEvent().sendKeyUp(code);
    QMutexLocker locker(&heldKeysMutex);
    const int at = heldKeys.lastIndexOf(code);
    if (at >= 0)
        heldKeys.removeAt(at);
}

// Lets go of everything this cell holds, whatever its settings say by now, since it works from
// heldKeys and not from the stored hotkey.
void TBActionCanvasLabel::releaseHeldKeys()
{
    // A repeat that another cell has taken over keeps running.
    if (repeatOwner == this)
        stopRepeat();
    hotkeyHeld = false;
    QList<uchar> held;
    {
        // The list is emptied in one step under the lock and sent afterwards, so no key is sent
        // while the mutex is held.
        QMutexLocker locker(&heldKeysMutex);
        held.swap(heldKeys);
    }
    if (held.isEmpty())
        return;
    SimulatedKeyboardEvent keyboard;
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        keyboard.sendKeyUp(*it);
}

// ---- Press modes ----------------------------------------------------------------------

void TBActionCanvasLabel::hotkeyKeyDown()
{
    const QJsonObject settings = editedSettings();
    const QList<uchar> codes = hotkeyKeyCodesFromSettings(settings, 0);
    // Win+L locks on key-up only.
    if (codes.isEmpty() || SimulatedKeyboardEvent::isWinL(codes))
        return;
    // Mode 0 taps the keys at once, mode 1 holds them and repeats the last one, and any other
    // value, including a missing one, just holds them until hotkeyKeyUp.
    const int mode = intOf(settings, QStringLiteral("hotkeyRadioButtonIndex"), -1);
    if (mode == 0) {
        stroke(codes);
        return;
    }
    if (mode == 1) {
        // A press that finds its own repeat running ends it.
        if (isHotkeyRepeatActive()) {
            // Another cell's repeat is stopped here as well, but then the press goes on and starts
            // this cell's own.
            stopRepeat();
            if (repeatOwner == this) {
                repeatOwner = nullptr;
                return;
            }
        }
        for (uchar code : codes)
            pressHeldKey(code);
        QTimer* timer = repeatTimer();
        // The first timeout comes after 400 ms and shortens the interval, so key-downs of the last
        // key go out at 0, 400, 440, 480 ms and so on, like a held key on a keyboard.
        connect(timer, &QTimer::timeout, this, [this, timer]() {
            timer->setInterval(40);
            // The settings are read anew on each tick. Only the last code is repeated, as the
            // modifiers are still down from the press, and it bypasses pressHeldKey so that
            // heldKeys does not grow.
            const QList<uchar> now = hotkeyKeyCodes(0);
            if (!now.isEmpty())
                SimulatedKeyboardEvent().sendKeyDown(now.last());
        });
        timer->start(400);
        repeatOwner = this;
        return;
    }
    for (uchar code : codes)
        pressHeldKey(code);
}

void TBActionCanvasLabel::hotkeyKeyUp()
{
    stopRepeat();
    const QJsonObject settings = editedSettings();
    const QList<uchar> codes = hotkeyKeyCodesFromSettings(settings, 0);
    // A tap left nothing down.
    if (intOf(settings, QStringLiteral("hotkeyRadioButtonIndex"), -1) != 0) {
        // Runs backwards so that the main key comes up before its modifiers.
        for (auto it = codes.crbegin(); it != codes.crend(); ++it)
            releaseHeldKey(*it);
    }
    // hotkeyKeyDown returned early for Win+L, so the whole combination is sent here, in every
    // mode.
    if (SimulatedKeyboardEvent::isWinL(codes))
        stroke(codes);
}

// Handles a press that comes as one event. In mode 1 it works as a switch: one call presses the
// keys and starts the repeat, the next releases them. In the other modes it is a single stroke.
void TBActionCanvasLabel::hotkeyFullPress()
{
    const QJsonObject settings = editedSettings();
    const QList<uchar> codes = hotkeyKeyCodesFromSettings(settings, 0);
    if (codes.isEmpty())
        return;
    if (intOf(settings, QStringLiteral("hotkeyRadioButtonIndex"), -1) != 1) {
        stroke(codes);
        return;
    }
    stopRepeat();
    // hotkeyHeld carries the switch position between calls; releaseHeldKeys resets it too, so that
    // the next press starts with pressing.
    if (hotkeyHeld) {
        for (auto it = codes.crbegin(); it != codes.crend(); ++it)
            releaseHeldKey(*it);
        hotkeyHeld = false;
        return;
    }
    for (uchar code : codes)
        pressHeldKey(code);
    hotkeyHeld = true;
    QTimer* timer = repeatTimer();
    connect(timer, &QTimer::timeout, this, [this]() {
        const QList<uchar> now = hotkeyKeyCodes(0);
        if (!now.isEmpty())
            SimulatedKeyboardEvent().sendKeyDown(now.last());
    });
    // Unlike hotkeyKeyDown there is no 400 ms wait: the repeat runs at 40 ms from the start.
    timer->start(40);
    repeatOwner = this;
}

void TBActionCanvasLabel::superHotkey(SuperPhase phase, int slot)
{
    const QList<uchar> codes = hotkeyKeyCodes(slot);
    // Function keys cannot go through the deck's keyboard report.
    if (hasFunctionKey(codes)) {
        stroke(codes);
        return;
    }
    // The empty test for KeyUp protects pairs.last() below, which needs at least one pair.
    if (!device->isHidDeviceOpen() || (phase == SuperPhase::KeyUp && codes.isEmpty()))
        return;
    // Key-down sends each modifier's own mask, the other phases the cumulative one. For a hotkey
    // of modifiers alone, the last pair then carries the mask of all of them, and that single pair
    // is what the key-up command gets.
    const QList<QPair<uchar, bool>> pairs = hardwareKeys(codes, phase != SuperPhase::KeyDown);
    if (phase == SuperPhase::KeyUp) {
        device->addKeyboardUpCommand({pairs.last()});
        return;
    }
    sendHardwareKeyReport(pairs);
    if (phase == SuperPhase::FullPress && !pairs.isEmpty()) {
        // Copied out because the timer runs 65 ms later, when pairs no longer exists.
        const QPair<uchar, bool> last = pairs.last();
        QTimer::singleShot(65, this, [this, last]() { device->addKeyboardUpCommand({last}); });
    }
}

// Sends the hotkey of the current slot first and moves on afterwards, so the stored Index names
// the hotkey that the next press will send.
void TBActionCanvasLabel::hotkeySwitch()
{
    const int slot = intOf(editedSettings(), QStringLiteral("Index"), 0);
    const QList<uchar> codes = hotkeyKeyCodes(slot);
    if (!codes.isEmpty())
        stroke(codes);
    // Without states there is no next one; the slot still alternates.
    const int count = states().size();
    if (count > 0)
        setState((state() + 1) % count);
    // Only slots 0 and 1 take turns: 0 goes to 1, and any other value goes back to 0.
    const int next = slot == 0 ? 1 : 0;
    QJsonObject settings = editedSettings();
    settings.insert(QStringLiteral("Index"), next);
    setSettings(settings);
    emit sigHotkeySwitchRadio(this, next);
    loadActionImage();
    updateDisplay();
    refreshKeyOnDevice();
}

// ---- Text -----------------------------------------------------------------------------

void TBActionCanvasLabel::pasteText(const QString& text, bool sendEnterKey, bool restoreClipboard)
{
    // Has to be read before the copy below replaces it. Only text is kept.
    const QString before = restoreClipboard ? QGuiApplication::clipboard()->text() : QString();
    WinClipboard::copy(text);
    SimulatedKeyboardEvent keyboard;
    keyboard.implementSimulateKeyboardInput(WinClipboard::getPasteCommand(), true, SimulateBySendInput);
    if (sendEnterKey)
        keyboard.sendKey(13, true);
    // The application pastes when it handles the keys, later: a password leaves
    // the clipboard a second afterwards.
    if (restoreClipboard) {
        QTimer::singleShot(1000, this, [before]() {
            // An empty string means there was no text to put back, so the pasted text is wiped
            // instead.
            if (before.isEmpty())
                WinClipboard::clearClipboard();
            else
                WinClipboard::copy(before);
        });
    }
}

void TBActionCanvasLabel::onCopyPasteTextData(QString text, bool sendEnterKey)
{
    // Only password actions get the old clipboard text back; any other pasted text stays in the
    // clipboard.
    pasteText(text, sendEnterKey, B::isPassword(m_actionData.UUID));
}

void TBActionCanvasLabel::onSendString(QString text, bool sendEnterKey)
{
    // Types the text through keyboard events and leaves the clipboard alone, unlike pasteText.
    SimulatedKeyboardEvent keyboard;
    keyboard.sendString(text);
    if (sendEnterKey)
        keyboard.sendKey(13, true);
}
