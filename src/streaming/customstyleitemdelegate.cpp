/*
 * Clears the focus flag in a copy of the const option and leaves the painting to
 * QStyledItemDelegate, so selection and hover look unchanged.
 */
#include "streaming/customstyleitemdelegate.h"

CustomStyleItemDelegate::CustomStyleItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

void CustomStyleItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem unfocused(option);
    unfocused.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, unfocused, index);
}
