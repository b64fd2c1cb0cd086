#pragma once

#include <QStyledItemDelegate>

// Paints a scene row (icon, name, one mark per bound application, "*" as the
// default mark) and edits its name in place; an empty name is never taken.
class TBProfileListWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TBProfileListWidgetItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
