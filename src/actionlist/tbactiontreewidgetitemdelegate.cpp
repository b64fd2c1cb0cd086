/*
 * Paints one row of the action tree per call and finishes check-box clicks while doing so. The
 * row's roles give its kind, name, icon and map key; the search bar's toggle decides whether
 * everything shifts right to make room for a box. Check marks live in the tree's actionStateMap,
 * which is both read and changed here. A click arrives as the tree's pressedRowName and
 * pressPoint, and the first painted row whose box holds the point clears the name, so rows painted
 * later ignore that press. Pictures come from the shared image cache, laid-out names from the
 * delegate's own.
 */
#include "actionlist/tbactiontreewidgetitemdelegate.h"

#include <QPainter>
#include <QStaticText>
#include <QTextOption>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "core/tbimagecache.h"

namespace {

// Used for the check box, where it also sets the clickable area, and for a category's arrow.
constexpr int checkSide = 16;

// A square of side centred in the strip [left, left + width) of the row.
QRect centred(const QRect& row, int left, int width, int side)
{
    // With left 0, width 28 and side 16 the square starts at x = 6; in a row 40 high it starts 12
    // below the top. An odd remainder is rounded down.
    return QRect(left + (width - side) / 2, row.top() + (row.height() - side) / 2, side, side);
}

// The left and top edges do not count, the last pixel on the right and bottom does: a box at x = 6
// with width 16 accepts 7 to 21.
bool strictlyInside(const QRect& box, const QPoint& point)
{
    return point.x() > box.left() && point.x() < box.left() + box.width() && point.y() > box.top()
           && point.y() < box.top() + box.height();
}

void drawPicture(QPainter* painter, const QRect& target, const QString& path)
{
    TBImageCache* cache = TBImageCache::instance();
    const QImage picture = cache->picture(path);
    // A picture that could not be had leaves the target as it was.
    if (!picture.isNull())
        painter->drawImage(target, cache->stretched(picture, target.size()));
}

void drawCheckBox(QPainter* painter, const QRect& box, int state)
{
    // State 0 shows the checkin picture and 1 the notcheckin one; any other value draws no box.
    if (state == 0)
        drawPicture(painter, box, QStringLiteral(":/images/checkin.png"));
    else if (state == 1)
        drawPicture(painter, box, QStringLiteral(":/images/notcheckin.png"));
}

} // namespace

// The parent must be the TBActionTreeWidget itself: paint() casts it back and draws nothing for
// another kind of parent.
TBActionTreeWidgetItemDelegate::TBActionTreeWidgetItemDelegate(QColor categoryColour, QColor rowColour,
                                                               QObject* parent, TBSearchWidget* searchBar)
    : QStyledItemDelegate(parent), searchBar(searchBar), categoryColour(categoryColour), rowColour(rowColour)
{
}

void TBActionTreeWidgetItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    // The rows carry no display role: name and icon come from the list's own
    // roles, and no selection or focus frame is drawn.
    auto* tree = qobject_cast<TBActionTreeWidget*>(parent());
    if (!tree)
        return;
    const bool pending = !tree->pressedRowName.isEmpty();
    const bool isCategory = index.data(TBActionTreeWidget::IsCategoryRole).toBool();
    const QString iconPath = index.data(TBActionTreeWidget::IconPathRole).toString();
    const QString name = index.data(TBActionTreeWidget::DisplayNameRole).toString();
    QString key = index.data(TBActionTreeWidget::PluginFolderRole).toString();
    // A category without a plugin folder is filed under its own name, so its entry is
    // map[name][name].
    if (isCategory && key.isEmpty())
        key = name;

    // Without a search bar there is no toggle, and rows are painted unshifted and without boxes.
    ImagebtnBox* toggle = searchBar ? searchBar->imagebtnBox : nullptr;
    const bool editing = toggle && toggle->isEditing;
    const int indent = editing ? 25 : 0;
    if (toggle)
        toggle->indent = indent;

    const QRect rect = option.rect;
    const int left = rect.left();
    // A reference, so the flips below change the tree's own map and last beyond this paint.
    auto& map = tree->actionStateMap;
    // Every painted row gets its entry, shown unless stored otherwise.
    map[key][name];
    // Pairs with the restore at the end, which keeps this row's font, pen and hints from reaching
    // the next one.
    painter->save();
    // The row's fill comes before the render hints: an antialiased fill of a
    // whole-pixel rectangle looks the same and costs several times as much.
    painter->fillRect(rect, isCategory ? categoryColour : rowColour);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QFont font = painter->font();
    int iconSide = 20;
    if (isCategory) {
        font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->setPen(QPen(rowColour, 2));
        // The rectangle reaches one pixel past both sides and sits one pixel lower. With a pen 2
        // wide, only its top line falls within the row; the other three lie just outside.
        painter->drawRect(rect.adjusted(-1, 1, 1, 1));
        painter->setPen(QPen(QColor(230, 230, 230), 1));

        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool expanded = index.data(TBActionTreeWidget::ExpandedRole).toBool();
        const QString arrow = expanded ? (hovered ? QStringLiteral(":/images/arrow_down_icon.png")
                                                  : QStringLiteral(":/images/arrow_down_icon_dark.png"))
                                       : (hovered ? QStringLiteral(":/images/arrow_right_icon.png")
                                                  : QStringLiteral(":/images/arrow_right_icon_dark.png"));
        if (editing) {
            const QRect box = centred(rect, left, 28, checkSide);
            if (pending && strictlyInside(box, tree->pressPoint)) {
                // Clearing the name uses up the press; otherwise the next repaint would flip the
                // box back.
                tree->pressedRowName.clear();
                // The category's new state goes to every action of the plugin
                // folders listed under it.
                const int state = map[key][name] == 1 ? 0 : 1;
                map[key][name] = state;
                // The keys are a copy, so the loop may add entries to the map while it runs. They
                // include the category's own name, entered above.
                const QStringList folders = map[key].keys();
                for (const QString& folder : folders) {
                    for (const QString& action : tree->pluginActionNames(folder))
                        map[folder][action] = state;
                }
            }
            drawCheckBox(painter, box, map[key][name]);
        }
        // The strip widens by twice the indent so that the centred arrow moves by exactly one: it
        // starts at 6 normally and at (78 - 16) / 2 = 31 while editing, clear of the box at 6 to
        // 21.
        drawPicture(painter, centred(rect, left, 2 * indent + 28, checkSide), arrow);
        iconSide = 24;
    } else {
        font.setWeight(QFont::Normal);
        painter->setFont(font);
        painter->setPen(QPen(QColor(150, 150, 150), 1));
    }

    const QRect iconBox = centred(rect, left + indent + 28, 28, iconSide);
    TBImageCache* cache = TBImageCache::instance();
    QImage icon = cache->picture(iconPath);
    // Only actions fall back to the stock picture; a category without an icon keeps the space
    // empty.
    if (icon.isNull() && !isCategory)
        icon = cache->picture(QStringLiteral(":/images/CategoryIcon/customplugin.png"));
    if (!icon.isNull())
        painter->drawImage(iconBox, cache->stretched(icon, iconBox.size()));

    // Laying out a wrapped name costs more than all the rest of a row, so
    // each name is laid out once per width and font.
    const int textLeft = left + indent + 66;
    // QRect::right() is the last pixel inside, hence the + 1: a row 300 wide at left 0 leaves 299
    // - 66 + 1 = 234, or 209 while editing.
    const int textWidth = rect.right() - textLeft + 1;
    // The font's key includes its weight, so a category and an action of the same name get
    // separate layouts.
    const QString layoutKey = name + QLatin1Char('\n') + QString::number(textWidth) + QLatin1Char('\n') + font.key();
    auto laidOut = names.find(layoutKey);
    if (laidOut == names.end()) {
        // Each new width makes new keys, so resizing would grow the hash without end; it is
        // emptied whole at the limit.
        if (names.size() >= 4096)
            names.clear();
        QStaticText text(name);
        // Keeps a name that contains markup characters from being read as rich text.
        text.setTextFormat(Qt::PlainText);
        text.setTextWidth(textWidth);
        QTextOption wrapping(Qt::AlignLeft);
        wrapping.setWrapMode(QTextOption::WordWrap);
        text.setTextOption(wrapping);
        // Comes after the format, width and wrapping are set, as changing those would discard the
        // prepared layout.
        text.prepare(QTransform(), font);
        laidOut = names.insert(layoutKey, text);
    }
    painter->drawStaticText(QPointF(textLeft, rect.top() + (rect.height() - laidOut->size().height()) / 2), *laidOut);

    if (!isCategory && editing) {
        // The strip is 53 wide here, so the box starts at (53 - 16) / 2 = 18, further in than a
        // category's at 6 and still left of the icon.
        const QRect box = centred(rect, left, indent + 28, checkSide);
        if (pending && strictlyInside(box, tree->pressPoint)) {
            tree->pressedRowName.clear();
            map[key][name] = map[key][name] == 1 ? 0 : 1;
        }
        // Drawn after the flip, so the same paint already shows the new state.
        drawCheckBox(painter, box, map[key][name]);
    }
    painter->restore();
}
