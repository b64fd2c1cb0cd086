/*
 * Paints a small checkable button and switches the action list between its normal and its editing
 * view. A toggle reaches onToggled, which finds the tree through the button's grandparent and runs
 * showForEditing or applyStates on it. Both go by the tree's actionStateMap and pass over
 * categories whose entry is empty. They change only the hidden flags of rows, so an action taken
 * away can be brought back. Leaving the editing view also stores the map for the current device.
 */
#include "actionlist/imagebtnbox.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include "actionlist/tbactiontreewidget.h"
#include "core/tbbuiltinactions.h"
#include "utilities.h"

ImagebtnBox::ImagebtnBox(QWidget* parent) : QPushButton(parent)
{
    // Without this a click would not emit toggled, on which the switching of the list depends.
    setCheckable(true);
    setFixedSize(20, 20);
    connect(this, &QPushButton::toggled, this, &ImagebtnBox::onToggled);
}

namespace {

using StateMap = QMap<QString, QMap<QString, int>>;

// Leaving the editing view: the unchecked actions go, and so does a category
// whose every action went. Rows left checked keep what the rebuild gave them.
void applyStates(TBActionTreeWidget* tree)
{
    StateMap& map = tree->actionStateMap;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree->topLevelItem(i);
        // operator[] adds an empty entry for a name the map lacks, so the lookup itself can
        // enlarge the map that is stored below.
        if (map[category->data(0, TBActionTreeWidget::DisplayNameRole).toString()].isEmpty())
            continue;
        // Counts the rows marked 1. In a category of three rows, three marks hide the category
        // too, while two leave it standing. A row without an entry reads as 0 and counts as shown.
        int hidden = 0;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem* row = category->child(j);
            if (map[row->data(0, TBActionTreeWidget::PluginFolderRole).toString()]
                   [row->data(0, TBActionTreeWidget::DisplayNameRole).toString()]
                == 1) {
                row->setHidden(true);
                ++hidden;
            }
        }
        if (hidden == category->childCount())
            category->setHidden(true);
    }
    Utilities::setActionListState(Utilities::getCurrentDevice(), map);
}

// The editing view: every action offered for the model and controller shown,
// whatever its manifest says about the list, so that it can be checked again.
void showForEditing(TBActionTreeWidget* tree)
{
    const QString device = Utilities::getCurrentDevice();
    StateMap& map = tree->actionStateMap;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree->topLevelItem(i);
        if (map[category->data(0, TBActionTreeWidget::DisplayNameRole).toString()].isEmpty())
            continue;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem* row = category->child(j);
            const QJsonObject action = row->data(0, TBActionTreeWidget::ActionJsonRole).toJsonObject();
            // A row not offered for this model is hidden whatever its controllers are, and does
            // not bring its category back.
            if (!row->data(0, TBActionTreeWidget::DeviceModelsRole).toStringList().contains(device)) {
                row->setHidden(true);
                continue;
            }
            // An action that lists no controllers is taken as one for "Keypad" and fails for any
            // other controller.
            const QJsonArray controllers = action.value(QStringLiteral("Controllers")).toArray();
            const bool passes = controllers.contains(tree->currentController)
                                || (controllers.isEmpty() && tree->currentController == QLatin1String("Keypad"));
            row->setHidden(!passes);
            // One passing row is enough to bring back a category that applyStates had hidden.
            if (passes)
                category->setHidden(false);
            // Has to follow setHidden(!passes), which would otherwise show the Delay row again.
            if (action.value(QStringLiteral("UUID")).toString() == TBBuiltInActions::Delay)
                row->setHidden(true);
        }
    }
}

} // namespace

// isEditing is set before the tree is looked up, so the button's own state changes even when no
// list is found.
void ImagebtnBox::onToggled(bool checked)
{
    isEditing = checked;
    update();
    // The list is the one of the window the search bar sits in.
    QWidget* bar = parentWidget();
    QWidget* window = bar ? bar->parentWidget() : nullptr;
    if (!window)
        return;
    // Only a direct child of the window is accepted, so a list nested deeper is not picked up.
    auto* tree = window->findChild<TBActionTreeWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tree)
        return;
    if (checked)
        showForEditing(tree);
    else
        applyStates(tree);
    // Makes the list repaint its viewport, since its painting depends on isEditing.
    emit tree->sigUpdateMyself();
}

void ImagebtnBox::enterEvent(QEvent* event)
{
    isHovered = true;
    update();
    QPushButton::enterEvent(event);
}

void ImagebtnBox::leaveEvent(QEvent* event)
{
    isHovered = false;
    update();
    QPushButton::leaveEvent(event);
}

// Draws the whole button without the base class, so no standard button frame appears. The hover
// image matters only while unchecked; a checked button shows "OK".
void ImagebtnBox::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    if (isChecked()) {
        QFont font(QStringLiteral("Arial"), 10);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(QColor(0, 120, 255));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("OK"));
        return;
    }
    painter.fillRect(rect(), Qt::transparent);
    painter.drawPixmap(rect(), QPixmap(isHovered ? QStringLiteral(":/images/treestatenofc.png")
                                                 : QStringLiteral(":/images/treestatefc.png")));
}
