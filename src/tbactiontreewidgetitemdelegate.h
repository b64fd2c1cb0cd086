#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class TBSearchWidget;

// Draws the rows of the action list: each row's icon and name on the
// category or row colour.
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
};
