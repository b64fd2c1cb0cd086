#include "TBStore/tbiconlibrary.h"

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

void TBIconLibrary::loadIconPack(QString iconPackName, QString iconPackPath, bool select)
{
    Q_UNUSED(iconPackName)
    Q_UNUSED(iconPackPath)
    Q_UNUSED(select)
}

void TBIconLibrary::updateIconPack(QString iconPackName, QString iconPackPath)
{
    Q_UNUSED(iconPackName)
    Q_UNUSED(iconPackPath)
}

void TBIconLibrary::removeIconPack(QString iconPackName, QString iconPackPath)
{
    Q_UNUSED(iconPackName)
    Q_UNUSED(iconPackPath)
}
