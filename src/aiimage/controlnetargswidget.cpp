/*
 * Builds the form section for one optional argument group and shows its fields according to a tick
 * box. The constructor fills the widgets with defaults, stacks them in one column and hides the
 * six fields through the same slot that later follows the tick box. No value is handed out by a
 * getter: the page finds the inputs by object name when Generate is pressed.
 */
#include "aiimage/controlnetargswidget.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

ControlnetArgsWidget::ControlnetArgsWidget(QWidget* parent)
    : QWidget(parent),
      checkBox(new QCheckBox(QStringLiteral("ControlnetArgs"), this)),
      typeLabel(new QLabel(QStringLiteral("type:"), this)),
      typeInput(new QLineEdit(QStringLiteral("depth"), this)),
      strengthLabel(new QLabel(QStringLiteral("strength:"), this)),
      strengthInput(new QDoubleSpinBox(this)),
      indexLabel(new QLabel(QStringLiteral("binary_data_index:"), this)),
      indexInput(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("Controlnet参数"));
    checkBox->setObjectName(QStringLiteral("controlnetArgsCheckboxObj"));
    // These object names are lookup keys of the page's readForm; a name changed on one side alone
    // makes the page read an empty text or 0 instead.
    typeInput->setObjectName(QStringLiteral("typeLabelInputObj"));
    strengthInput->setObjectName(QStringLiteral("strengthLabelInputObj"));
    strengthInput->setValue(0.4);
    indexInput->setObjectName(QStringLiteral("binary_data_indexInputObj"));
    indexInput->setValue(0);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : {static_cast<QWidget*>(checkBox), static_cast<QWidget*>(typeLabel),
                            static_cast<QWidget*>(typeInput), static_cast<QWidget*>(strengthLabel),
                            static_cast<QWidget*>(strengthInput), static_cast<QWidget*>(indexLabel),
                            static_cast<QWidget*>(indexInput)})
        layout->addWidget(widget);
    // A new tick box is already unchecked and would send no signal, so the starting state is
    // applied by hand.
    onCheckboxStateChanged(Qt::Unchecked);
    connect(checkBox, &QCheckBox::stateChanged, this, &ControlnetArgsWidget::onCheckboxStateChanged);
}

void ControlnetArgsWidget::onCheckboxStateChanged(int state)
{
    const bool shown = state == Qt::Checked;
    // Hiding leaves the values alone, so ticking again brings back what was typed.
    for (QWidget* widget : {static_cast<QWidget*>(typeLabel), static_cast<QWidget*>(typeInput),
                            static_cast<QWidget*>(strengthLabel), static_cast<QWidget*>(strengthInput),
                            static_cast<QWidget*>(indexLabel), static_cast<QWidget*>(indexInput)})
        widget->setVisible(shown);
}
