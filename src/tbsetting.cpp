/*
 * Holds the picture options as three hidden check boxes and makes the settings object reachable
 * through instance(), which is null while no such object is registered.
 */
#include "tbsetting.h"

#include <QCheckBox>

TBSetting* TBSetting::self = nullptr;

TBSetting::TBSetting(QWidget* parent) : QWidget(parent)
{
    self = this;
    proportionalScalingCheckBox = new QCheckBox(this);
    roundedCornersCheckBox = new QCheckBox(this);
    circularScreenshotCheckBox = new QCheckBox(this);
    for (QCheckBox* box : {proportionalScalingCheckBox, roundedCornersCheckBox, circularScreenshotCheckBox})
        box->hide();
    // Rounded corners and circular screenshot exclude each other, though both may be off.
    // Unchecking the other box fires its toggled(false), which the test on "on" ignores, so the
    // two handlers do not chase each other.
    connect(roundedCornersCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            circularScreenshotCheckBox->setChecked(false);
    });
    connect(circularScreenshotCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            roundedCornersCheckBox->setChecked(false);
    });
}

TBSetting::~TBSetting()
{
    // Only the registered object clears the pointer, so destroying an older one leaves a newer one
    // reachable.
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
