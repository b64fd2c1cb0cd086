/*
 * Draws a clickable header row from three labels laid out over a push button, and keeps its arrow
 * in step with two flags. setExpanded and the hover events each change one flag and then call
 * refreshArrow, which chooses the picture from both flags, so these calls may come in any order.
 */
#include "TBStore/tbiconlibrarycategory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>

TBIconLibraryCategory::TBIconLibraryCategory(QWidget* parent)
    : QPushButton(parent), arrowLabel(new QLabel(this)), iconLabel(new QLabel(this)), textLabel(new QLabel(this))
{
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(arrowLabel);
    row->addWidget(iconLabel);
    row->addSpacing(5);
    row->addWidget(textLabel);
    row->addStretch();
    // The height is fixed, so a long name that wraps does not make the row taller.
    setFixedHeight(50);
    setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); }QPushButton {    background-color: rgb(45, 45, "
                                 "45); border-width: 1px;    border-top-width: 0px; border-style: solid; "
                                 "border-color: rgb(34, 34, 34);}"));
    refreshArrow();
}

void TBIconLibraryCategory::setHeaderText(const QString& text)
{
    textLabel->setText(text);
}

void TBIconLibraryCategory::setHeaderIcon(const QPixmap& pixmap)
{
    // A null pixmap clears an icon set earlier. Others are stretched without keeping their
    // proportions: a 48 x 24 picture is squeezed to half its width.
    iconLabel->setPixmap(pixmap.isNull() ? QPixmap()
                                         : pixmap.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TBIconLibraryCategory::setExpanded(bool on)
{
    expanded = on;
    refreshArrow();
}

void TBIconLibraryCategory::enterEvent(QEvent* event)
{
    hovered = true;
    refreshArrow();
    QPushButton::enterEvent(event);
}

void TBIconLibraryCategory::leaveEvent(QEvent* event)
{
    hovered = false;
    refreshArrow();
    QPushButton::leaveEvent(event);
}

void TBIconLibraryCategory::refreshArrow()
{
    static const char* const arrows[2][2] = {
        // [expanded][hovered]
        {":/images/arrow_right_icon_dark.png", ":/images/arrow_right_icon.png"},
        {":/images/arrow_down_icon_dark.png", ":/images/arrow_down_icon.png"},
    };
    // An open header without the mouse over it reads arrows[1][0], the dark down arrow.
    const QString name = QString::fromLatin1(arrows[expanded ? 1 : 0][hovered ? 1 : 0]);
    arrowLabel->setPixmap(QPixmap(name));
    // The picture's name, for the tests that read which arrow is shown.
    arrowLabel->setProperty("arrow", name);
}
