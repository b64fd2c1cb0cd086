/*
 * Paints only the radio indicator and leaves the text to a word-wrapping child label laid out
 * beside it.
 */
#include "canvas/tbradiobutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

TBRadioButton::TBRadioButton(QWidget* parent) : QRadioButton(parent)
{
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::RadioButton));
    label = new QLabel(this);
    label->setWordWrap(true);
    label->setMouseTracking(true);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The label starts where the style would put the button's own text, so it clears the
    // indicator.
    const int left = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this).left();
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(left + 2, 2, 2, 2);
    box->setSpacing(0);
    box->addWidget(label);
    setStyleSheet(QStringLiteral("TBRadioButton { color: rgb(255, 255, 255); border: none; }QLabel { color: rgb(255, "
                                 "255, 255); border: none; }"));
}

void TBRadioButton::setText(const QString& text)
{
    label->setText(text);
    // The base class keeps the text for text(); paintEvent draws none of it, so it doesn't show
    // twice.
    QRadioButton::setText(text);
}

QSize TBRadioButton::sizeHint() const
{
    return QSize();
}

void TBRadioButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // Centres on the full height: 60 high with a 16 high indicator gives 30 + 0 - 8 = 22.
    indicator.moveTop(height() / 2 + option.rect.top() - indicator.height() / 2);
    option.rect = indicator;
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool TBRadioButton::hitButton(const QPoint& pos) const
{
    // The base class would accept only the style's click area.
    return rect().contains(pos);
}
