/*
 * Builds the form section for the two weights and the picture index of an optional argument group,
 * and shows them according to a tick box. The constructor sets the defaults, lays the widgets out
 * in one column and runs the slot once before connecting it, so the section starts folded. The
 * page reads the inputs by object name, and takes the weights and index over only while the box is
 * ticked.
 */
#include "aiimage/stylereferenceargswidget.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

StyleReferenceArgsWidget::StyleReferenceArgsWidget(QWidget* parent)
    : QWidget(parent),
      checkBox(new QCheckBox(QStringLiteral("StyleReferenceArgs"), this)),
      idWeightLabel(new QLabel(QStringLiteral("id_weight:"), this)),
      idWeightInput(new QDoubleSpinBox(this)),
      styleWeightLabel(new QLabel(QStringLiteral("style_weight:"), this)),
      styleWeightInput(new QDoubleSpinBox(this)),
      indexLabel(new QLabel(QStringLiteral("binary_data_indexSR:"), this)),
      indexInput(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("styleReference参数"));
    checkBox->setObjectName(QStringLiteral("styleReferenceArgsCheckboxObj"));
    idWeightInput->setObjectName(QStringLiteral("id_weightInputObj"));
    // Fits the spin box's Qt defaults of two decimals and 0 to 99.99; the request body later
    // rounds the weight to one decimal, so 0.24 is sent as 0.2.
    idWeightInput->setValue(0.2);
    styleWeightInput->setObjectName(QStringLiteral("style_weightInputObj"));
    styleWeightInput->setValue(0);
    // Differs from the index input of the ControlNet section because both sit in the same form,
    // where a search by name has to tell them apart.
    indexInput->setObjectName(QStringLiteral("binary_data_indexSRInputObj"));
    indexInput->setValue(0);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : {static_cast<QWidget*>(checkBox), static_cast<QWidget*>(idWeightLabel),
                            static_cast<QWidget*>(idWeightInput), static_cast<QWidget*>(styleWeightLabel),
                            static_cast<QWidget*>(styleWeightInput), static_cast<QWidget*>(indexLabel),
                            static_cast<QWidget*>(indexInput)})
        layout->addWidget(widget);
    onCheckboxStateChanged(Qt::Unchecked);
    connect(checkBox, &QCheckBox::stateChanged, this, &StyleReferenceArgsWidget::onCheckboxStateChanged);
}

void StyleReferenceArgsWidget::onCheckboxStateChanged(int state)
{
    // A partly checked state has the value 1 and so counts as hidden.
    const bool shown = state == Qt::Checked;
    for (QWidget* widget : {static_cast<QWidget*>(idWeightLabel), static_cast<QWidget*>(idWeightInput),
                            static_cast<QWidget*>(styleWeightLabel), static_cast<QWidget*>(styleWeightInput),
                            static_cast<QWidget*>(indexLabel), static_cast<QWidget*>(indexInput)})
        widget->setVisible(shown);
}
