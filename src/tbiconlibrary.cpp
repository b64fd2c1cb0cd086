/*
 * An application-modal window that emits sigReleaseIconLibrary once the base class has handled its
 * close event.
 */
#include "tbiconlibrary.h"

#include <QCloseEvent>

TBIconLibrary::TBIconLibrary(QWidget* parent) : QWidget(parent)
{
    setWindowModality(Qt::ApplicationModal);
}

void TBIconLibrary::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit sigReleaseIconLibrary();
}
