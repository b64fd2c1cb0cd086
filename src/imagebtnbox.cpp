#include "imagebtnbox.h"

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
