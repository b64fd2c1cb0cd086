#pragma once

#include <QString>

// The look every drop-down selector button shares: one menu sheet whose item
// padding, label grey and label rule are what the buttons vary, the button
// sheet with its arrow, and the mark of the current entry.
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
                          "background-image: url(:/images/arrow_down_icon.png);   background-origin: content;   "
                          "background-position: right;   background-repeat: no-repeat;   "
                          "border: 1px solid rgb(122, 122, 122);   padding-right: 4px;   padding-left: 2px;   "
                          "text-align: left;   font-size: 12px;   color: rgb(255, 255, 255);}"
                          "QPushButton:hover { background-color: rgb(71, 71, 71); }");
}

}  // namespace TBSelectorStyle
