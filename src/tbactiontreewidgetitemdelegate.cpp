/*
 * Paints a row of the action list by hand: background, then icon, then name, with category rows
 * bold, lighter and with a larger icon. The stored search bar plays no part in the painting.
 */
#include "tbactiontreewidgetitemdelegate.h"

#include <QPainter>
#include <QPixmap>

#include "tbactiontreewidget.h"

TBActionTreeWidgetItemDelegate::TBActionTreeWidgetItemDelegate(QColor categoryColour, QColor rowColour,
                                                               QObject* parent, TBSearchWidget* searchBar)
    : QStyledItemDelegate(parent), searchBar(searchBar), categoryColour(categoryColour), rowColour(rowColour)
{
}

void TBActionTreeWidgetItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    // The rows carry no display role: name and icon come from the list's own
    // roles, so the base class's painting would show nothing.
    const bool isCategory = index.data(TBActionTreeWidget::IsCategoryRole).toBool();
    const QRect rect = option.rect;
    // Paired with restore() at the end, so the font, pen and render hints set here do not leak
    // into whatever the view paints next.
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->fillRect(rect, isCategory ? categoryColour : rowColour);
    QFont font = painter->font();
    font.setWeight(isCategory ? QFont::Bold : QFont::Normal);
    painter->setFont(font);
    painter->setPen(isCategory ? QColor(230, 230, 230) : QColor(150, 150, 150));

    // Both icon sizes share a 28 pixel column that starts at 28. A 24 pixel icon begins at 30 and
    // a 20 pixel one at 32, so both are centred on 42.
    const int side = isCategory ? 24 : 20;
    QPixmap icon(index.data(TBActionTreeWidget::IconPathRole).toString());
    // Only action rows fall back to the general plugin icon. A category whose icon fails to load
    // is drawn without one, and its text still starts at 66.
    if (icon.isNull() && !isCategory)
        icon.load(QStringLiteral(":/images/CategoryIcon/customplugin.png"));
    if (!icon.isNull())
        painter->drawPixmap(QRect(rect.left() + 28 + (28 - side) / 2, rect.top() + (rect.height() - side) / 2, side, side),
                            icon);
    painter->drawText(QRect(rect.left() + 66, rect.top(), rect.width() - 66, rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                      index.data(TBActionTreeWidget::DisplayNameRole).toString());
    painter->restore();
}
