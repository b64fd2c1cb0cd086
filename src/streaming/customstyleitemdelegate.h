#pragma once

#include <QStyledItemDelegate>

// Draws the items of the settings window's combo boxes as the styled delegate
// does, without the focus frame the dark pop-ups would show around the item
// under the keyboard.
class CustomStyleItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CustomStyleItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
