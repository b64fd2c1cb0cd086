/*
 * Draws each row straight from the list's custom roles and edits the name under NameRole,
 * bypassing the display and edit roles of Qt's base delegate. The view creates the line edit,
 * places and fills it through the overrides here, and on commit setModelData writes the model
 * before telling the list. That last step needs the list itself as the delegate's parent.
 */
#include "profilepanel/tbprofilelistwidgetitemdelegate.h"

#include "profilepanel/tbprofilelistwidget.h"
#include "utilities.h"

#include <QLineEdit>
#include <QPainter>

TBProfileListWidgetItemDelegate::TBProfileListWidgetItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

void TBProfileListWidgetItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const QString icon = index.data(TBProfileListWidget::IconRole).toString();
    const QString name = index.data(TBProfileListWidget::NameRole).toString();
    QStringList applications;
    for (int i = 0; i < 3; ++i)
        applications << index.data(TBProfileListWidget::FirstAppRole + i).toString();

    // The view uses one painter for all rows, so pen and hints are restored at the end.
    painter->save();
    painter->setPen(QColor(230, 230, 230));
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRect row = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, QColor(0, 120, 255));

    // Centres a 28 pixel square in a cell of the given width: in a 40 by 40 cell it starts 6
    // pixels in and 6 down.
    const auto square = [&row](int left, int width) {
        return QRect(left + (width - 28) / 2, row.top() + (row.height() - 28) / 2, 28, 28);
    };
    painter->drawPixmap(square(row.left(), 40), QPixmap(icon));
    // The 108 pixels kept free on the right are the three mark cells of 36 each. In a row 300 wide
    // starting at 0, the text ends at 191 and the marks begin at 192.
    painter->drawText(QRect(QPoint(row.left() + 40, row.top()), QPoint(row.right() - 108, row.bottom())),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
    // Slots run from the right edge leftwards, the first application being outermost. An empty
    // slot or a missing icon leaves its cell blank and does not shift the others.
    for (int slot = 0; slot < 3; ++slot) {
        const QString application = applications.at(slot);
        if (application.isEmpty())
            continue;
        const QPixmap mark = application == QLatin1String("*") ? QPixmap(QStringLiteral(":/images/default.png"))
                                                                 : Utilities::getApplicationIcon(application);
        if (mark.isNull())
            continue;
        const QRect place = square(row.right() + 1 - 36 * (slot + 1), 36);
        painter->drawPixmap(place, mark.scaled(28, 28, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter->restore();
}

QWidget* TBProfileListWidgetItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto* editor = new QLineEdit(parent);
    editor->setStyleSheet(QStringLiteral("QLineEdit { color:rgb(230, 230, 230); background-color: rgb(45, 45, 45); "
                                         "border: 1px solid rgb(230, 230, 230); }"));
    return editor;
}

void TBProfileListWidgetItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    const QString name = index.data(TBProfileListWidget::NameRole).toString();
    // Setting the text moves the cursor, so an equal text is left alone when the view refreshes an
    // open editor.
    if (name.isEmpty() || line->text() != name)
        line->setText(name);
}

void TBProfileListWidgetItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                   const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Leaving early on an empty text keeps the old name and emits nothing.
    if (!line || line->text().isEmpty())
        return;
    model->setData(index, line->text(), TBProfileListWidget::NameRole);
    // The signal goes out even when the text equals the old name.
    if (auto* list = qobject_cast<TBProfileListWidget*>(parent()))
        list->emitProfileNameChanged(list->item(index.row()), line->text());
}

void TBProfileListWidgetItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                           const QModelIndex& index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect.adjusted(39, 0, -41, 0));
}
