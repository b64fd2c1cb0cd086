/*
 * Appends labelled inputs to a form's layout, creating each widget as a child of the form, which
 * then owns it. Nothing is returned: an input is known by the object name given here, so a caller
 * can find it again with findChild, and names should differ within a form.
 */
#include "aiimage/aiformrows.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

void AIFormRows::addTitle(QBoxLayout* layout, QWidget* form, const QString& title)
{
    auto* label = new QLabel(title, form);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void AIFormRows::addLineEdit(QBoxLayout* layout, QWidget* form, const QString& label, const QString& name,
                             const QString& text)
{
    layout->addWidget(new QLabel(label, form));
    auto* edit = new QLineEdit(text, form);
    edit->setObjectName(name);
    layout->addWidget(edit);
}

void AIFormRows::addSpinBox(QBoxLayout* layout, QWidget* form, const QString& label, const QString& name, int value,
                            int minimum, int maximum)
{
    layout->addWidget(new QLabel(label, form));
    auto* box = new QSpinBox(form);
    box->setObjectName(name);
    // The range precedes the value because a spin box clamps to the range in force: 512 set under
    // the default 0 to 99 would become 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    layout->addWidget(box);
}

void AIFormRows::addDoubleSpinBox(QBoxLayout* layout, QWidget* form, const QString& label, const QString& name,
                                  double value)
{
    layout->addWidget(new QLabel(label, form));
    auto* box = new QDoubleSpinBox(form);
    box->setObjectName(name);
    // Qt's default range and precision apply: 120 would become 99.99, and values are rounded to
    // two decimals.
    box->setValue(value);
    layout->addWidget(box);
}

void AIFormRows::addCheckBox(QBoxLayout* layout, QWidget* form, const QString& text, const QString& name)
{
    // The box carries its own text, so this row has no separate label.
    auto* box = new QCheckBox(text, form);
    box->setObjectName(name);
    layout->addWidget(box);
}
