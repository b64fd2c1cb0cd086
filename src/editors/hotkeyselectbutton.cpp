/*
 * Offers keys in a menu and reports the chosen one, together with the ticked modifiers, as a list
 * of names. A constant table drives both the menu and keyNames(), and m_standard decides whether
 * the menu has the standard-only entries. On each left release the menu is rebuilt, run, and its
 * result read. The modifier boxes inside it write their ticks into m_modifierStates as they
 * change, and that map, not the boxes, is read once the menu has closed. A rebuild resets the map,
 * so ticks last for one opening.
 */
#include "editors/hotkeyselectbutton.h"

#include "editors/tbselectorstyle.h"
#include "languageutilities.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Where an entry stands: the top level between separators, or a submenu.
enum class Group { Letters, Arrows, Editing, NumPad, FKeys, Other, HotkeysOnlyModifiers };

// The one table of the key names the menu offers, in menu order. The names are
// the key table's own spellings, which the inspector looks the chosen key up
// by; standard-only entries are keys the super hotkey cannot send. An empty
// name is a separator.
struct KeyEntry
{
    Group group;
    const char* name;
    bool standardOnly;
};

// A row added here shows up in the menu and in keyNames() with no other change, as both walk this
// table.
constexpr KeyEntry kKeys[] = {
    {Group::Letters, "0", false}, {Group::Letters, "1", false}, {Group::Letters, "2", false},
    {Group::Letters, "3", false}, {Group::Letters, "4", false}, {Group::Letters, "5", false},
    {Group::Letters, "6", false}, {Group::Letters, "7", false}, {Group::Letters, "8", false},
    {Group::Letters, "9", false}, {Group::Letters, "A", false}, {Group::Letters, "B", false},
    {Group::Letters, "C", false}, {Group::Letters, "D", false}, {Group::Letters, "E", false},
    {Group::Letters, "F", false}, {Group::Letters, "G", false}, {Group::Letters, "H", false},
    {Group::Letters, "I", false}, {Group::Letters, "J", false}, {Group::Letters, "K", false},
    {Group::Letters, "L", false}, {Group::Letters, "M", false}, {Group::Letters, "N", false},
    {Group::Letters, "O", false}, {Group::Letters, "P", false}, {Group::Letters, "Q", false},
    {Group::Letters, "R", false}, {Group::Letters, "S", false}, {Group::Letters, "T", false},
    {Group::Letters, "U", false}, {Group::Letters, "V", false}, {Group::Letters, "W", false},
    {Group::Letters, "X", false}, {Group::Letters, "Y", false}, {Group::Letters, "Z", false},
    {Group::Arrows, "Left", false}, {Group::Arrows, "Up", false}, {Group::Arrows, "Right", false},
    {Group::Arrows, "Down", false},
    {Group::Editing, "Tab", false}, {Group::Editing, "Caps", false}, {Group::Editing, "Space", false},
    {Group::Editing, "Esc", false}, {Group::Editing, "Enter", false}, {Group::Editing, "Backspace", false},
    {Group::Editing, "Applications", false}, {Group::Editing, "Ins", false}, {Group::Editing, "Del", false},
    {Group::Editing, "Home", false}, {Group::Editing, "End", false}, {Group::Editing, "PgUp", false},
    {Group::Editing, "PgDown", false}, {Group::Editing, "Print", true}, {Group::Editing, "Print Screen", false},
    {Group::Editing, "Select", true}, {Group::Editing, "Pause Break", false}, {Group::Editing, "Help", false},
    {Group::Editing, "Execute", true},
    {Group::NumPad, "NumPad Lock", false}, {Group::NumPad, "NumPad 0", false}, {Group::NumPad, "NumPad 1", false},
    {Group::NumPad, "NumPad 2", false}, {Group::NumPad, "NumPad 3", false}, {Group::NumPad, "NumPad 4", false},
    {Group::NumPad, "NumPad 5", false}, {Group::NumPad, "NumPad 6", false}, {Group::NumPad, "NumPad 7", false},
    {Group::NumPad, "NumPad 8", false}, {Group::NumPad, "NumPad 9", false}, {Group::NumPad, "NumPad +", false},
    {Group::NumPad, "NumPad -", false}, {Group::NumPad, "NumPad *", false}, {Group::NumPad, "NumPad /", false},
    {Group::NumPad, "NumPad .", false}, {Group::NumPad, "NumPad Clear", false},
    {Group::NumPad, "NumPad Enter", false},
    {Group::FKeys, "F1", false}, {Group::FKeys, "F2", false}, {Group::FKeys, "F3", false},
    {Group::FKeys, "F4", false}, {Group::FKeys, "F5", false}, {Group::FKeys, "F6", false},
    {Group::FKeys, "F7", false}, {Group::FKeys, "F8", false}, {Group::FKeys, "F9", false},
    {Group::FKeys, "F10", false}, {Group::FKeys, "F11", false}, {Group::FKeys, "F12", false},
    {Group::FKeys, "F13", false}, {Group::FKeys, "F14", false}, {Group::FKeys, "F15", false},
    {Group::FKeys, "F16", false}, {Group::FKeys, "F17", false}, {Group::FKeys, "F18", false},
    {Group::FKeys, "F19", false}, {Group::FKeys, "F20", false}, {Group::FKeys, "F21", false},
    {Group::FKeys, "F22", false}, {Group::FKeys, "F23", false}, {Group::FKeys, "F24", false},
    {Group::Other, "`", false}, {Group::Other, "-", false}, {Group::Other, "=", false},
    {Group::Other, "[", false}, {Group::Other, "]", false}, {Group::Other, "\\", false},
    {Group::Other, ";", false}, {Group::Other, "'", false}, {Group::Other, ",", false},
    {Group::Other, ".", false}, {Group::Other, "/", false},
    {Group::Other, "Browser Back", true}, {Group::Other, "Browser Forward", true},
    {Group::Other, "Browser Refresh", true}, {Group::Other, "Browser Stop", true},
    {Group::Other, "Browser Search", true}, {Group::Other, "Browser Favorites", true},
    {Group::Other, "Browser Start and Home", true}, {Group::Other, "Volume Mute", true},
    {Group::Other, "Volume Down", true}, {Group::Other, "Volume Up", true},
    {Group::Other, "Play/Pause Media", true}, {Group::Other, "Next Track", true},
    {Group::Other, "Previous Track", true}, {Group::Other, "Stop Media", true},
    {Group::Other, "Start Mail", true}, {Group::Other, "Select Media", true},
    {Group::Other, "Start Application 1", true}, {Group::Other, "Start Application 2", true},
    {Group::Other, "Play", true}, {Group::Other, "Zoom", true}, {Group::Other, "Clear", true},
    {Group::HotkeysOnlyModifiers, "L-Win", false}, {Group::HotkeysOnlyModifiers, "L-Shift", false},
    {Group::HotkeysOnlyModifiers, "L-Ctrl", false}, {Group::HotkeysOnlyModifiers, "L-Alt", false},
    {Group::HotkeysOnlyModifiers, "", false},
    {Group::HotkeysOnlyModifiers, "R-Win", false}, {Group::HotkeysOnlyModifiers, "R-Shift", false},
    {Group::HotkeysOnlyModifiers, "R-Ctrl", false}, {Group::HotkeysOnlyModifiers, "R-Alt", false},
};

// The boxes of the combinations panel, top to bottom.
constexpr const char* kCombinationModifiers[] = {"L-Win", "L-Shift", "L-Ctrl", "L-Alt",
                                                 "R-Win", "R-Shift", "R-Ctrl", "R-Alt"};

QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// Adds the group's entries to menu; the first gets the blank icon where a
// submenu must keep its icon column.
void addGroup(QMenu* menu, Group group, bool standard, const QIcon* firstIcon)
{
    bool first = true;
    // The whole table is scanned for each group, so a group's rows need not be adjacent, but their
    // relative order is the menu order.
    for (const KeyEntry& entry : kKeys) {
        // With standard false, Volume Up is skipped and Other shrinks to its 11 symbol keys.
        if (entry.group != group || (entry.standardOnly && !standard))
            continue;
        if (!*entry.name) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.name));
        if (first && firstIcon)
            action->setIcon(*firstIcon);
        // A separator skips this line, so the icon waits for the first real key.
        first = false;
    }
}

}  // namespace

HotkeySelectButton::HotkeySelectButton(QWidget* parent)
    : QPushButton(parent),
      m_menu(new QMenu(this)),
      m_dropDownIcon(QStringLiteral(":/images/select_arrow_down_icon.png")),
      m_blankIcon(QStringLiteral(":/images/default_icon.png")),
      m_checkIcon(QString::fromLatin1(TBSelectorStyle::SelectedIcon))
{
    m_menu->setStyleSheet(TBSelectorStyle::menuStyleSheet(TBSelectorStyle::LabelRule::With));
    m_menu->setMinimumWidth(160);
    m_menu->setMinimumHeight(height());
    setIcon(m_dropDownIcon);
    setToolTip(translated("SelectHotkey", "选择热键"));
    for (const char* name : kCombinationModifiers)
        m_modifierStates.insert(QString::fromLatin1(name), false);
}

// Deleting the menu here takes it out of the button's children, so the button's own cleanup
// doesn't delete it again. The submenus are the menu's children and go with it.
HotkeySelectButton::~HotkeySelectButton()
{
    m_menu->clear();
    delete m_menu;
}

// Names follow table order, with separators left out. False drops Print but keeps Print Screen;
// the modifier names are included either way.
QStringList HotkeySelectButton::keyNames(bool standard)
{
    QStringList names;
    for (const KeyEntry& entry : kKeys) {
        if (*entry.name && (standard || !entry.standardOnly))
            names.append(QString::fromLatin1(entry.name));
    }
    return names;
}

void HotkeySelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Has to come before the menu runs: it fills the menu and clears the ticks of the opening
        // before.
        rebuildMenu();
        QAction* chosen = TBSelectorStyle::runMenu(m_menu, mapToGlobal(QPoint(0, 0)) + QPoint(width(), 0));
        // A menu closed without a choice sends nothing, even if boxes were ticked.
        if (chosen) {
            QStringList keys;
            for (auto it = m_modifierStates.cbegin(); it != m_modifierStates.cend(); ++it) {
                if (it.value())
                    keys.append(it.key());
            }
            // The chosen key goes last, after the ticked modifiers: L-Ctrl ticked and A chosen
            // give L-Ctrl, A. With no ticks the list holds the key alone.
            keys.append(chosen->text());
            emit selectHotKeyList(keys);
        }
    }
    // Runs for any mouse button and, after a left release, once the menu has closed, so a
    // clicked() signal comes after selectHotKeyList().
    QPushButton::mouseReleaseEvent(event);
}

void HotkeySelectButton::rebuildMenu()
{
    // The submenus of the opening before the last go now. Those of the last
    // opening stay one more: deleting the submenu a choice was just made in
    // makes the next opening close as soon as it shows.
    m_menu->clear();
    // clear() drops the actions but not the submenus, which are child widgets of the menu, so they
    // are deleted by hand. The list still holds the dead pointers until the next line replaces it.
    qDeleteAll(m_olderSubmenus);
    // Taken before new submenus are made, or those would be listed too. At the third opening the
    // six of the first are deleted above and the six of the second are recorded here, to go at the
    // fourth.
    m_olderSubmenus = m_menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);

    // The heading belongs to m_menu, so the next clear() deletes it along with its label. Being
    // disabled, it can't be chosen.
    auto* heading = new QWidgetAction(m_menu);
    heading->setDefaultWidget(new QLabel(translated("SelectHotkeyManually", "手动选择热键")));
    heading->setEnabled(false);
    m_menu->addAction(heading);
    m_menu->addSeparator();

    // Having m_menu as parent is what lets findChildren() list these at the next rebuild.
    const auto submenu = [this](const QString& title, int minimumWidth) {
        auto* sub = new QMenu(title, m_menu);
        sub->setMinimumSize(minimumWidth, 10);
        return sub;
    };

    QMenu* letters = submenu(translated("LettersAndNumbers", "字母和数字"), 60);
    addGroup(letters, Group::Letters, m_standard, &m_blankIcon);
    m_menu->addMenu(letters);
    m_menu->addSeparator();

    addGroup(m_menu, Group::Arrows, m_standard, nullptr);
    m_menu->addSeparator();
    addGroup(m_menu, Group::Editing, m_standard, nullptr);
    m_menu->addSeparator();

    // The numeric keypad's title is the same in every language.
    QMenu* numPad = submenu(QStringLiteral("NumPad"), 140);
    addGroup(numPad, Group::NumPad, m_standard, &m_blankIcon);
    m_menu->addMenu(numPad);
    QMenu* fKeys = submenu(translated("FKey", "功能键"), 70);
    addGroup(fKeys, Group::FKeys, m_standard, &m_blankIcon);
    m_menu->addMenu(fKeys);
    m_menu->addSeparator();

    // Long names such as Browser Start and Home are standard-only, hence a width of 200 with them
    // and 60 for the symbols alone.
    QMenu* other = submenu(translated("Other", "其他"), m_standard ? 200 : 60);
    addGroup(other, Group::Other, m_standard, &m_blankIcon);
    m_menu->addMenu(other);
    m_menu->addSeparator();

    // Here a modifier is the chosen key itself: picking L-Ctrl closes the menu and puts it last in
    // the list. In the combinations panel it is ticked and goes along with another key.
    QMenu* hotkeysOnly = submenu(translated("ModifierKeys_HotkeysOnly", "修饰键_仅热键"), 90);
    addGroup(hotkeysOnly, Group::HotkeysOnlyModifiers, m_standard, &m_blankIcon);
    m_menu->addMenu(hotkeysOnly);

    // The new boxes start unticked and send nothing until clicked, so without this reset a tick
    // from the last opening would be sent with the next key.
    for (auto it = m_modifierStates.begin(); it != m_modifierStates.end(); ++it)
        it.value() = false;

    QMenu* combinations = submenu(translated("ModifierKeys_Combinations", "修饰键_组合"), 90);
    // The panel has no parent at first; setDefaultWidget() hands it to panelAction, which belongs
    // to the submenu and dies with it.
    auto* panel = new QWidget;
    panel->setStyleSheet(QStringLiteral("QWidget {  background-color: #474747;  }"
                                        "QCheckBox {    background-color: #474747;}"));
    auto* boxes = new QVBoxLayout(panel);
    for (const char* name : kCombinationModifiers) {
        // The box's text is also its key in m_modifierStates, so the label has to stay the
        // untranslated name.
        auto* box = new QCheckBox(QString::fromLatin1(name), panel);
        connect(box, &QCheckBox::stateChanged, this, &HotkeySelectButton::onModifierStateChanged);
        boxes->addWidget(box);
    }
    // A widget action hosts the panel, so clicks land on the boxes and the menu stays open while
    // several are ticked.
    auto* panelAction = new QWidgetAction(combinations);
    panelAction->setDefaultWidget(panel);
    combinations->addAction(panelAction);
    m_menu->addMenu(combinations);

}

void HotkeySelectButton::onModifierStateChanged(int state)
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    // stateChanged passes an int, 0 for Unchecked and 2 for Checked, so a tick stores true. The
    // constructor has entered all eight names, so this changes an existing entry.
    m_modifierStates[box->text()] = state != Qt::Unchecked;
}
