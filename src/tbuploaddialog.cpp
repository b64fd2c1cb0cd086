/*
 * Stores the quitting flag that isQuitting() reports.
 */
#include "tbuploaddialog.h"

TBUploadDialog::TBUploadDialog(QWidget* parent) : QDialog(parent)
{
}

void TBUploadDialog::setQuitting(bool value)
{
    quitting = value;
}
