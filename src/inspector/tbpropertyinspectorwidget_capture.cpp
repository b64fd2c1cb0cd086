// Hotkey capture: a capture button listens to the user's real key presses
// through the global hooks, or a key (or combination) is chosen from the
// row's menu. Either way the bound cell's action keeps three hotkeys in its
// "Hotkeys" array; each row edits one of them.
#include "inspector/tbpropertyinspectorwidget.h"

#include "core/tbbuiltinactions.h"
#include "editors/hotkeyselectbutton.h"
#include "hook.h"
#include "hotkeykeyvaluehandler.h"
#include "inspector/listenhotkeyinputbutton.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "keycell/tbactioncanvaslabel.h"

#include <QJsonArray>

using namespace InspectorPageKit;

namespace {

// endListening compares a button's tooltip with this text to tell a row that is still waiting from
// one that shows keys, so the prompt must come from here in both places.
QString watchingText()
{
    return translated("WatchingForKeyInput", "正在观察按键输入...");
}

// Decides how rows map to entries: a knob edits entries 0 to 2 through the three hotkey rows,
// while other cells use the two switch rows, or hotkeyInputButtons[2] for entry 0.
bool isKnob(const TBActionCanvasLabel* cell)
{
    return cell->controller() == QLatin1String("Knob");
}

bool isSuperHotkey(const TBActionCanvasLabel* cell)
{
    return cell->actionUUID() == TBBuiltInActions::SuperHotkey;
}

// A complete entry with no key chosen: the three key codes are -1 and the modifier flags are
// false.
QJsonObject emptyHotkeyEntry()
{
    QJsonObject entry{{QStringLiteral("KeyModifiers"), 65536}, {QStringLiteral("Caps"), false},
                      {QStringLiteral("NativeCode"), -1},      {QStringLiteral("QTKeyCode"), -1},
                      {QStringLiteral("VKeyCode"), -1}};
    for (const char* flag : {"KeyCmd", "RKeyCmd", "KeyCtrl", "RKeyCtrl", "KeyOption", "RKeyOption", "KeyShift",
                             "RKeyShift"})
        entry.insert(QLatin1String(flag), false);
    return entry;
}

// The stored hotkeys (at most three) completed to three entries.
QJsonArray threeHotkeys(const QJsonObject& settings)
{
    // A missing or non-array value reads as an empty array, so new settings simply yield three
    // blank entries.
    const QJsonArray stored = settings.value(QStringLiteral("Hotkeys")).toArray();
    QJsonArray hotkeys;
    // With one stored hotkey, index 0 is kept and 1 and 2 become blank entries; a fourth stored
    // one would be dropped.
    for (int i = 0; i < 3; ++i)
        hotkeys.append(i < stored.size() ? stored.at(i) : QJsonValue(emptyHotkeyEntry()));
    return hotkeys;
}

// Settings with entry n replaced, in the "Hotkeys" form.
QJsonObject withHotkey(QJsonObject settings, int n, const QJsonObject& entry)
{
    // Completing the array first makes index n (0 to 2) exist for replace(), even when nothing was
    // stored yet. The settings come in by value, so the caller's object stays as it was.
    QJsonArray hotkeys = threeHotkeys(settings);
    hotkeys.replace(n, entry);
    settings.insert(QStringLiteral("Coalesce"), true);
    settings.insert(QStringLiteral("Hotkeys"), hotkeys);
    return settings;
}

// The flag a modifier key toggles; empty for a main key.
QString modifierFlag(uint value)
{
    // The left-hand flags for shift, control and option each answer to two codes: 16 and 160 both
    // give KeyShift, while 161 gives RKeyShift.
    switch (value) {
    case 16:
    case 160:
        return QStringLiteral("KeyShift");
    case 161:
        return QStringLiteral("RKeyShift");
    case 17:
    case 162:
        return QStringLiteral("KeyCtrl");
    case 163:
        return QStringLiteral("RKeyCtrl");
    case 18:
    case 164:
        return QStringLiteral("KeyOption");
    case 165:
        return QStringLiteral("RKeyOption");
    case 91:
        return QStringLiteral("KeyCmd");
    case 92:
        return QStringLiteral("RKeyCmd");
    // Where the key is not shown, the empty result makes getKeyDownValue store 20 as a main key in
    // VKeyCode.
    case 20:
        // Caps Lock is a modifier only in the editions whose decks show it.
        return TBCoreConfiguration::isCapsLockKeyShown() ? QStringLiteral("CapsLock") : QString();
    default:
        return {};
    }
}

// The flag a modifier name of a menu's key list sets; empty for other names.
QString menuFlag(const QString& name)
{
    // Both spellings of a key lead to the same flag: "L-Alt" and "L-Option" each set KeyOption, so
    // the stored entry does not depend on which one a menu uses.
    static const QHash<QString, QString> flags{
        {"L-Shift", "KeyShift"},    {"R-Shift", "RKeyShift"},   {"L-Alt", "KeyOption"},
        {"L-Option", "KeyOption"},  {"R-Alt", "RKeyOption"},    {"R-Option", "RKeyOption"},
        {"L-Ctrl", "KeyCtrl"},      {"L-Control", "KeyCtrl"},   {"R-Ctrl", "RKeyCtrl"},
        {"R-Control", "RKeyCtrl"},  {"L-Win", "KeyCmd"},        {"L-Command", "KeyCmd"},
        {"R-Win", "RKeyCmd"},       {"R-Command", "RKeyCmd"}};
    return flags.value(name);
}

} // namespace

// Wires both sets of rows the same way. The number handed to a row is its index in the "Hotkeys"
// array, so the first hotkey row and the first switch row both edit entry 0.
void TBPropertyInspectorWidget::connectCapture()
{
    const auto connectRow = [this](ListenHotKeyInputButton* button, HotkeySelectButton* menu, int number) {
        connect(button, &QPushButton::clicked, this, [this, button, number] { startListening(button, number); });
        connect(button, &ListenHotKeyInputButton::listenHotKeyFocusOut, this,
                [this, button] { endListening(button); });
        // The two menu slots find their row through sender(), so they have to be run by the menu's
        // signal; a plain call would match no row in menuRow.
        connect(menu, &HotkeySelectButton::selectHotKey, this, &TBPropertyInspectorWidget::getHotKey);
        connect(menu, &HotkeySelectButton::selectHotKeyList, this, &TBPropertyInspectorWidget::getHotKeyList);
    };
    for (int i = 0; i < 3; ++i)
        connectRow(hotkeyInputButtons[i], hotkeySelectButtons[i], i);
    for (int i = 0; i < 2; ++i)
        connectRow(switchInputButtons[i], switchSelectButtons[i], i);
}

void TBPropertyInspectorWidget::startListening(ListenHotKeyInputButton* button, int number)
{
    // Set before the focus moves: if the previously listening button reports its focus loss during
    // the move, endListening sees that it is no longer current and leaves the hook on.
    currentCaptureButton = button;
    button->setFocus(Qt::OtherFocusReason);
    setElidedButtonText(button, watchingText());
    Hook* hook = Hook::instance();
    // A click during a running capture keeps the keyboard hook as it is instead of enabling it a
    // second time.
    if (hook && !hook->isKeyboardHookEnabled())
        hook->enableKeyboardHook();
    if (TBActionCanvasLabel* cell = boundCell())
        cell->storeHotkey(number);
}

void TBPropertyInspectorWidget::endListening(ListenHotKeyInputButton* button)
{
    // The prompt is replaced only if no key was captured; otherwise the button goes on showing its
    // keys.
    if (button->toolTip() == watchingText())
        setElidedButtonText(button, translated("GetHotkeyToolTips", "点击通过键盘输入进行分配"));
    // Another button has taken over the capture, and the hook now serves that one.
    if (button != currentCaptureButton)
        return;
    currentCaptureButton = nullptr;
    Hook* hook = Hook::instance();
    // A main key has already switched the hook off in getKeyDownValue, so it may be off by the
    // time the focus leaves.
    if (hook && hook->isKeyboardHookEnabled())
        hook->disableHook();
}

// Entry index for the button being captured. On a knob, a button outside the three hotkey rows
// falls back to 0.
int TBPropertyInspectorWidget::captureNumber(const TBActionCanvasLabel* cell) const
{
    if (isKnob(cell)) {
        for (int i = 0; i < 3; ++i) {
            if (currentCaptureButton == hotkeyInputButtons[i])
                return i;
        }
        return 0;
    }
    // Only the second switch button means entry 1. The first one gives 0, and so does
    // hotkeyInputButtons[2], which menuRow also pairs with entry 0.
    return currentCaptureButton == switchInputButtons[1] ? 1 : 0;
}

// Builds the hotkey press by press: a modifier changes its flag and the capture goes on, while a
// main key fills VKeyCode and switches the hook off.
void TBPropertyInspectorWidget::getKeyDownValue(uint vk)
{
    // A report queued before the capture ended belongs to no capture: storing
    // it would be an edit the user did not make.
    if (!currentCaptureButton || vk == 179)
        return;
    TBActionCanvasLabel* cell = boundCell();
    if (!cell) {
        setElidedButtonText(currentCaptureButton, watchingText());
        return;
    }
    const bool superHotkey = isSuperHotkey(cell);
    // A refused key returns before the entry, the button text or the hook is touched, so the user
    // can go straight on to another key.
    if (superHotkey && HotkeyKeyValueHandler::instance()->isFunctionsKey(quint16(vk)))
        return;
    const int n = captureNumber(cell);
    // Starts from the stored entry, not a blank one, so successive presses add up: 17 sets
    // KeyCtrl, then 65 sets VKeyCode to 65 with KeyCtrl still on.
    QJsonObject entry = threeHotkeys(cell->settings()).at(n).toObject();
    const QString flag = modifierFlag(vk);
    // A main key overwrites the earlier one, but a modifier flag is inverted, so pressing the same
    // modifier again takes it out.
    if (flag.isEmpty())
        entry.insert(QStringLiteral("VKeyCode"), int(vk));
    else
        entry.insert(flag, !cell->hotkeyCoalesceAt(flag, n));
    // Must come before hotkeyKeyList below, which asks the cell for the keys to show on the
    // button.
    cell->setSettings(withHotkey(cell->settings(), n, entry));

    Hook* hook = Hook::instance();
    const QStringList keys = cell->hotkeyKeyList(n);
    // The list can become empty again when the last modifier is toggled off; the row then returns
    // to its waiting prompt.
    if (keys.isEmpty()) {
        setElidedButtonText(currentCaptureButton, watchingText());
        if (hook)
            hook->disableMouseHook();
    } else {
        setElidedButtonText(currentCaptureButton, keys.join(QLatin1Char('+')));
        // With modifiers held a mouse button may be the main key.
        if (hook && !superHotkey)
            hook->enableMouseHook();
    }
    // A main key completes the hotkey. The button stays the current one until it loses the focus,
    // but with the keyboard hook off getMousePressValue ignores further clicks.
    if (flag.isEmpty() && hook)
        hook->disableHook();
}

// Releases change nothing: the entry is built from presses alone, so a modifier stays set after it
// is let go.
void TBPropertyInspectorWidget::getKeyUpValue(uint vk)
{
    Q_UNUSED(vk)
}

void TBPropertyInspectorWidget::getMousePressValue(uint vk)
{
    Hook* hook = Hook::instance();
    // A mouse button is handled as a key press, but only while the keyboard hook is on; after a
    // main key has ended the listening, a click must not replace it.
    if (hook && hook->isKeyboardHookEnabled())
        getKeyDownValue(vk);
}

// ---- Menu choices ----------------------------------------------------------------------

void TBPropertyInspectorWidget::menuRow(const TBActionCanvasLabel* cell, int* number,
                                        ListenHotKeyInputButton** button) const
{
    // The emitting menu identifies the row. On a knob an unknown sender leaves number 0 and a null
    // button, which storeChosenHotkey has to check; other cells start from hotkeyInputButtons[2]
    // and entry 0.
    const QObject* menu = sender();
    *number = 0;
    *button = nullptr;
    if (isKnob(cell)) {
        for (int i = 0; i < 3; ++i) {
            if (menu == hotkeySelectButtons[i]) {
                *number = i;
                *button = hotkeyInputButtons[i];
            }
        }
    } else {
        *button = hotkeyInputButtons[2];
        for (int i = 0; i < 2; ++i) {
            if (menu == switchSelectButtons[i]) {
                *number = i;
                *button = switchInputButtons[i];
            }
        }
    }
}

void TBPropertyInspectorWidget::getHotKey(QString key)
{
    TBActionCanvasLabel* cell = boundCell();
    if (key.isEmpty() || !cell)
        return;
    storeChosenHotkey(cell, {key}, key);
}

void TBPropertyInspectorWidget::getHotKeyList(QStringList keyList)
{
    TBActionCanvasLabel* cell = boundCell();
    // An empty list joins to an empty text, so the check below also guarantees that
    // storeChosenHotkey can take keys.last().
    const QString text = keyList.join(QLatin1Char('+'));
    if (text.isEmpty() || !cell)
        return;
    storeChosenHotkey(cell, keyList, text);
}

// Shared end of both menu slots. Unlike a key capture it replaces the row's whole entry in one go
// and also makes the chosen text the title.
void TBPropertyInspectorWidget::storeChosenHotkey(TBActionCanvasLabel* cell, const QStringList& keys,
                                                  const QString& text)
{
    HotkeyKeyValueHandler* handler = HotkeyKeyValueHandler::instance();
    // The main key is the last name, so the order of the list matters: for {"L-Ctrl", "C"} the
    // code is that of "C".
    const int code = handler->getValue(keys.last());
    // Checked before the row's button is touched, so a refused choice leaves its text as it was.
    if (isSuperHotkey(cell) && handler->isFunctionsKey(quint16(code)))
        return;
    int n = 0;
    ListenHotKeyInputButton* button = nullptr;
    menuRow(cell, &n, &button);
    if (button)
        setElidedButtonText(button, text);
    if (code == cell->hotkeyCoalesce(QStringLiteral("VKeyCode"), n))
        return;
    // A blank start keeps the modifiers of the row's former hotkey out of the new one.
    QJsonObject entry = emptyHotkeyEntry();
    // A single name is the main key, even a modifier's.
    if (keys.size() >= 2) {
        // For {"L-Ctrl", "C"} the first name sets KeyCtrl and the second has no flag, so it counts
        // only through VKeyCode.
        for (const QString& name : keys) {
            const QString flag = menuFlag(name);
            if (!flag.isEmpty())
                entry.insert(flag, true);
        }
    }
    entry.insert(QStringLiteral("VKeyCode"), code);
    storeSettings(withHotkey(cell->settings(), n, entry));
    cell->setTitle(text);
    // For an item inside a multi-action the new title is announced with its row; otherwise the
    // cell itself is redrawn and its key on the device refreshed.
    if (multiActionMode && subActionRow != -1) {
        emit sigMultiActionItemTitleChanged(text, subActionRow);
    } else {
        cell->updateDisplay();
        cell->refreshKeyOnDevice();
    }
}
