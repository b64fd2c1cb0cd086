#pragma once

#include <QColor>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class TBSearchWidget;

// Draws the rows of the action list: categories with a border, an arrow, an
// icon and a bold name, actions with an icon and a name. While the hiding
// toggle of the search bar is on, every row moves right and shows a check box,
// and the delegate carries out the check-box clicks: the list only records
// where the user pressed, and the next paint of the row whose check box holds
// that point flips the row's entry in the list's state map.
class TBActionTreeWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TBActionTreeWidgetItemDelegate(QColor categoryColour, QColor rowColour, QObject* parent,
                                   TBSearchWidget* searchBar);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    TBSearchWidget* searchBar = nullptr;
    QColor categoryColour;
    QColor rowColour;

private:
    // Names laid out for painting, by text, width and font.
    mutable QHash<QString, QStaticText> names;
};
