#include "tbsetting.h"

TBSetting* TBSetting::self = nullptr;

TBSetting::TBSetting(QWidget* parent) : QWidget(parent)
{
    self = this;
}

TBSetting::~TBSetting()
{
    if (self == this)
        self = nullptr;
}

TBSetting* TBSetting::instance()
{
    return self;
}

void TBSetting::autoCheckForUpdates(int type)
{
    updateCheckType = type;
}

void TBSetting::closeUpdater()
{
}
