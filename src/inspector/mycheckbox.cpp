/*
 * Toggles on release without involving the base class's mouse handling.
 */
#include "inspector/mycheckbox.h"

#include <QMouseEvent>

MyCheckBox::MyCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
}

void MyCheckBox::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void MyCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    setChecked(!isChecked());
    // setChecked does not emit clicked, so it is sent here.
    emit clicked(isChecked());
}
