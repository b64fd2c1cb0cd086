#pragma once

#include <QMenu>
#include <QString>

// What every drop-down selector button shares: one menu sheet whose item
// padding, label grey and label rule are what the buttons vary, the button
// sheet with its arrow, the mark of the current entry, and how the menu runs.
namespace TBSelectorStyle {

constexpr const char* SelectedIcon = ":/images/selected.png";

enum class LabelRule { Without, With };

// Items padded by itemPadding pixels; a label inside the menu (a heading) is
// drawn in the grey labelGrey where the rule is present.
inline QString menuStyleSheet(LabelRule label, int itemPadding = 3, int labelGrey = 150)
{
    QString sheet = QStringLiteral("QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
                                   "QMenu::separator { height: 2px; }"
                                   "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); "
                                   "padding: %1px %1px %1px %1px; }"
                                   "QMenu::item:selected { background-color: rgb(0, 120, 255); }")
                        .arg(itemPadding);
    if (label == LabelRule::With)
        sheet += QStringLiteral("QMenu::item QLabel { color: rgb(%1, %1, %1); background-color: rgb(71, 71, 71); }")
                     .arg(labelGrey);
    return sheet;
}

inline QString buttonStyleSheet()
{
    return QStringLiteral("QPushButton {    background-color: rgb(61, 61, 61);   "
                          "background-image: url(:/images/select_arrow_down_icon.png);   background-origin: content;   "
                          "background-position: right;   background-repeat: no-repeat;   "
                          "border: 1px solid rgb(122, 122, 122);   padding-right: 4px;   padding-left: 2px;   "
                          "text-align: left;   font-size: 12px;   color: rgb(255, 255, 255);}"
                          "QPushButton:hover { background-color: rgb(71, 71, 71); }");
}

// Runs the menu modally at the global point; the entry chosen, null when it
// was dismissed. The choice is taken from the menu's triggered signal, which
// also reports an entry triggered while the menu is open, not only one the
// menu activated itself.
inline QAction* runMenu(QMenu* menu, const QPoint& at)
{
    QAction* chosen = nullptr;
    const QMetaObject::Connection choice =
        QObject::connect(menu, &QMenu::triggered, menu, [&chosen](QAction* action) { chosen = action; });
    QAction* activated = menu->exec(at);
    QObject::disconnect(choice);
    return chosen ? chosen : activated;
}

}  // namespace TBSelectorStyle
