#include "tbstore.h"

TBStore::TBStore(QWidget* parent) : QWidget(parent)
{
}

void TBStore::releaseWebView()
{
}
