#include "tbstore.h"

TBStore::TBStore(QWidget* parent) : QWidget(parent)
{
}

void TBStore::releaseWebView()
{
}

void TBStore::loadStore(QString defaultDisplay)
{
    section = defaultDisplay;
}
