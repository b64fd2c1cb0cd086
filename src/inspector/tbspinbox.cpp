/*
 * Clears text selections as they are made while the guard is on.
 */
#include "inspector/tbspinbox.h"

#include <QLineEdit>

TBSpinBox::TBSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TBSpinBox::setSelectionGuard(bool on)
{
    // Removed first, so that calling this twice with true still leaves one connection.
    disconnect(lineEdit(), &QLineEdit::selectionChanged, this, &TBSpinBox::onSelectionChanged);
    if (on)
        connect(lineEdit(), &QLineEdit::selectionChanged, this, &TBSpinBox::onSelectionChanged);
}

void TBSpinBox::onSelectionChanged()
{
    lineEdit()->deselect();
}
