#include "download/updater.h"

Updater::Updater(QWidget* parent) : QWidget(parent)
{
}

void Updater::checkForUpdates(bool silent, int type)
{
    checkSilent = silent;
    checkType = type;
    ++checks;
}

void Updater::releaseWebView()
{
}
