/*
 * Cuts the row rectangle the view passes in into a 40 pixel icon column, two stacked text lines
 * and a 40 pixel handle column, and fills them from the item's data roles.
 */
#include "editors/tbmultiactionlistwidgetitemdelegate.h"

#include "editors/tbmultiactionlistwidget.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The picture scaled into a square of side centred in area.
void drawIcon(QPainter* painter, const QString& path, const QRect& area, int side)
{
    const QPixmap pixmap(path);
    // A path that is empty or cannot be loaded leaves the area blank.
    if (pixmap.isNull())
        return;
    // The + 1 makes up for QRect::center rounding down: a 40 pixel area starting at 0 has its
    // centre at 19, so side 20 starts at 19 - 10 + 1 = 10, with 10 pixels free on both sides.
    const QRect square(area.center().x() - side / 2 + 1, area.center().y() - side / 2 + 1, side, side);
    painter->drawPixmap(square, pixmap.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

void TBMultiActionListWidgetItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    using L = TBMultiActionListWidget;
    const QRect r = option.rect;
    painter->save();
    painter->setPen(QColor(230, 230, 230));
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, QColor(0, 120, 255));
    // Both corners belong to a QRect, so left + 39 gives 40 pixels.
    drawIcon(painter, index.data(L::IconRole).toString(), QRect(r.topLeft(), QPoint(r.left() + 39, r.bottom())), 20);
    const QRect caption(QPoint(r.left() + 40, r.top()), QPoint(r.right(), r.top() + 19));
    const QRect title(QPoint(r.left() + 40, r.top() + 20), QPoint(r.right(), r.bottom()));
    painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, index.data(L::CaptionRole).toString());
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter, index.data(L::TitleRole).toString());
    drawIcon(painter, index.data(L::HandleRole).toString(), QRect(QPoint(r.right() - 39, r.top()), r.bottomRight()),
             24);
    painter->restore();
}
