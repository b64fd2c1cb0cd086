#include "settings/tbsetting.h"

#include "utilities.h"

#include <QCheckBox>

TBSetting* TBSetting::self = nullptr;

TBSetting::TBSetting(QWidget* parent) : QWidget(parent)
{
    self = this;
    screenShutDownStateCheckBox = new QCheckBox(this);
    screenShutDownStateCheckBox->hide();
    connect(screenShutDownStateCheckBox, &QCheckBox::toggled, this,
            [](bool checked) { Utilities::setScreenDeviceState(Utilities::getCurrentDevice(), checked); });
    proportionalScalingCheckBox = new QCheckBox(this);
    roundedCornersCheckBox = new QCheckBox(this);
    circularScreenshotCheckBox = new QCheckBox(this);
    for (QCheckBox* box : {proportionalScalingCheckBox, roundedCornersCheckBox, circularScreenshotCheckBox})
        box->hide();
    connect(roundedCornersCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            circularScreenshotCheckBox->setChecked(false);
    });
    connect(circularScreenshotCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            roundedCornersCheckBox->setChecked(false);
    });
    touchSlideCheckBox = new QCheckBox(this);
    touchSlideCheckBox->setChecked(Utilities::isTouchSlideEnabled());
    touchSlideCheckBox->hide();
    touchClickCheckBox = new QCheckBox(this);
    touchClickCheckBox->setChecked(Utilities::isTouchClickEnabled());
    touchClickCheckBox->hide();
    buildScenesPage();
}

void TBSetting::openEditProfileWidget()
{
}

void TBSetting::onUpdateLanguageCombox()
{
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

void TBSetting::updateFirmwareVersionDisplay(QString version)
{
    Q_UNUSED(version)
}
