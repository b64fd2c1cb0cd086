/*
 * Builds a one-line row of two millisecond spin boxes, each behind an icon with an explanatory
 * tooltip, and reports both numbers together when either one changes. The constructor gives the
 * boxes their starting values of 1 and 100 before connecting them, so building the row emits
 * nothing. From then on a user's edit and a setDelays call take the same path: valueChanged,
 * onDelayChanged, sigDelaysChanged.
 */
#include "editors/tbmultiactiondelaysconfigwidget.h"

#include "inspector/tbspinbox.h"
#include "languageutilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

TBSpinBox* delayBox(QWidget* parent, int value)
{
    auto* box = new TBSpinBox(parent);
    box->setObjectName(QStringLiteral("clickDelaySpinBox"));
    // Without keyboard tracking valueChanged waits until typing ends, so entering 250 reports 250
    // once instead of 2, 25 and 250.
    box->setKeyboardTracking(false);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setFixedHeight(24);
    // The range has to precede setValue: a QSpinBox starts with 0 to 99, which would cut the
    // second box's 100 down to 99.
    box->setRange(1, 5000);
    box->setSingleStep(1);
    box->setPrefix(QString());
    box->setSuffix(QStringLiteral(" ms"));
    box->setStyleSheet(QStringLiteral(
        "QSpinBox { color: rgb(255, 255, 255); background-color: rgb(85, 85, 85); border-radius: 3px; "
        "}QSpinBox::up-button { image: url(:/images/arrow_up_icon.png); background-color: rgb(85, 85, 85); "
        "border-width: 2px; }QSpinBox::up-button:hover { background-color: rgb(100, 100, 100); "
        "}QSpinBox::up-button:pressed { background-color: rgb(90, 90, 90); }QSpinBox::down-button { image: "
        "url(:/images/select_arrow_down_icon.png); background-color: rgb(85, 85, 85); border-width: 2px; "
        "}QSpinBox::down-button:hover { background-color: rgb(100, 100, 100); }QSpinBox::down-button:pressed { "
        "background-color: rgb(90, 90, 90); }"));
    box->setValue(value);
    return box;
}

QLabel* iconLabel(QWidget* parent, const QString& image, const QString& toolTip)
{
    auto* label = new QLabel(parent);
    label->setScaledContents(true);
    label->setFixedSize(50, 24);
    label->setPixmap(QPixmap(image));
    label->setToolTip(toolTip);
    return label;
}

}  // namespace

TBMultiActionDelaysConfigWidget::TBMultiActionDelaysConfigWidget(QWidget* parent) : QWidget(parent)
{
    LanguageUtilities* language = LanguageUtilities::instance();
    delay1SpinBox = delayBox(this, 1);
    delay2SpinBox = delayBox(this, 100);
    connect(delay1SpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TBMultiActionDelaysConfigWidget::onDelayChanged);
    connect(delay2SpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TBMultiActionDelaysConfigWidget::onDelayChanged);
    auto* row = new QHBoxLayout(this);
    row->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(iconLabel(this, QStringLiteral(":/images/keydownup.png"),
                             language->translate(QStringLiteral("MultiactionClickDelayToolTips"),
                                                 QStringLiteral("按键按下到按键释放的延迟"))));
    row->addWidget(delay1SpinBox);
    row->addSpacing(5);
    row->addWidget(iconLabel(this, QStringLiteral(":/images/keykey.png"),
                             language->translate(QStringLiteral("MultiactionKeykeyDelayToolTips"),
                                                 QStringLiteral("两个动作之间的延迟"))));
    row->addWidget(delay2SpinBox);
}

void TBMultiActionDelaysConfigWidget::setDelays(int delay1, int delay2)
{
    // Numbers outside the range land on the nearest limit: 0 shows as 1 and 6000 as 5000. A box
    // whose number differs emits as it does after a user's edit; one that already shows the number
    // stays silent.
    delay1SpinBox->setValue(qBound(delay1SpinBox->minimum(), delay1, delay1SpinBox->maximum()));
    delay2SpinBox->setValue(qBound(delay2SpinBox->minimum(), delay2, delay2SpinBox->maximum()));
}

int TBMultiActionDelaysConfigWidget::delay1() const
{
    return delay1SpinBox->value();
}

int TBMultiActionDelaysConfigWidget::delay2() const
{
    return delay2SpinBox->value();
}

void TBMultiActionDelaysConfigWidget::onDelayChanged(int value)
{
    // The value alone does not tell which box it came from, so both boxes are read instead. A
    // direct call outside a signal has no sender() and emits nothing.
    Q_UNUSED(value)
    if (sender())
        emit sigDelaysChanged(delay1SpinBox->value(), delay2SpinBox->value());
}
