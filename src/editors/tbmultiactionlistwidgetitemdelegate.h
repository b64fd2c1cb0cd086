#pragma once

#include <QStyledItemDelegate>

// Paints a row of the multi-action list: its icon, caption and title on the
// left, the handle at the right, and the blue fill of the selected row; no
// focus frame and nothing of the standard item look.
class TBMultiActionListWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
