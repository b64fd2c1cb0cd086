#pragma once

#include <QString>

class QBoxLayout;
class QWidget;

// The rows the three painting forms share: each a label and its input, both
// directly in the form's vertical layout.
namespace AIFormRows {

void addTitle(QBoxLayout* layout, QWidget* form, const QString& title);
void addLineEdit(QBoxLayout* layout, QWidget* form, const QString& label, const QString& name,
                 const QString& text = QString());
void addSpinBox(QBoxLayout* layout, QWidget* form, const QString& label, const QString& name, int value,
                int minimum = 0, int maximum = 99);
void addDoubleSpinBox(QBoxLayout* layout, QWidget* form, const QString& label, const QString& name, double value);
void addCheckBox(QBoxLayout* layout, QWidget* form, const QString& text, const QString& name);

} // namespace AIFormRows
