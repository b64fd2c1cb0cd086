#include "imagebtnbox.h"

#include <QPainter>

#include "tbactiontreewidget.h"
#include "utilities.h"

ImagebtnBox::ImagebtnBox(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
    setFixedSize(20, 20);
    connect(this, &QPushButton::toggled, this, &ImagebtnBox::onToggled);
}

void ImagebtnBox::onToggled(bool checked)
{
    isEditing = checked;
    update();
    // The list is the one of the window the search bar sits in.
    QWidget* bar = parentWidget();
    QWidget* window = bar ? bar->parentWidget() : nullptr;
    if (!window)
        return;
    auto* tree = window->findChild<TBActionTreeWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tree)
        return;
    // The list has no rows to show or hide yet; leaving the editing view keeps
    // the choices for the model shown.
    if (!checked)
        Utilities::setActionListState(Utilities::getCurrentDevice(), tree->actionStateMap);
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
