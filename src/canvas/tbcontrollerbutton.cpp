/*
 * Builds a tab whose text lives in a centred child label instead of the button's own text, so that
 * long names can wrap.
 */
#include "canvas/tbcontrollerbutton.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/tbcoreconfiguration.h"

TBControllerButton::TBControllerButton(QWidget* parent) : QPushButton(parent)
{
    textLabel = new QLabel(this);
    textLabel->setWordWrap(true);
    textLabel->hide();
    // Read once, when the tab is built; the selection row inserts it into the style of unselected
    // tabs.
    backgroundColor = TBCoreConfiguration::getControllerTabBackground();
    auto* layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(textLabel);
}

void TBControllerButton::setLabelText(const QString& text)
{
    textLabel->setText(text);
    textLabel->setToolTip(text);
    textLabel->setHidden(text.isEmpty());
}
