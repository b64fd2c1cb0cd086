// What the device connection tells the settings window: the deck shown, and
// the refresh that fits the window's pages to its model.
#include "settings/tbsetting.h"

#include "TBStore/tbstore.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbkeyimagemodels.h"
#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "profilepanel/tbprofileeditor.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

} // namespace

void TBSetting::updateDeviceSettingsDisplay(const QString& device)
{
    loadBootUpStates();
    bootUpTree->show();
    rotateCaption->hide();
    rotateCombo->hide();
    largeIconCheckBox->hide();
    bootLogoButton->hide();
    const QString model = device.isEmpty() ? Utilities::getCurrentDevice() : device;
    const TBModelInfo& row = TBModelCatalogue::row(model);

    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    if (row.adjustableBrightness && !TBCoreConfiguration::isFullBrightnessOnly()) {
        brightnessCaption->show();
        brightnessSlider->show();
        brightnessSlider->setValue(Utilities::getDeviceBrightness(edition, model));
    } else if (TBCoreConfiguration::isFullBrightnessOnly()) {
        brightnessSlider->setValue(100);
        brightnessCaption->hide();
        brightnessSlider->hide();
        if (currentDevice)
            currentDevice->addAdjustBrightnessPack(100, false);
    } else {
        brightnessCaption->hide();
        brightnessSlider->hide();
    }

    // The logo's size is also the size the button names: a model without one
    // is offered no button.
    if (row.logoResolution.isValid()) {
        if (row.rotationOption) {
            rotateCaption->show();
            rotateCombo->show();
        }
        largeIconCheckBox->setVisible(row.largeIconOption);
        bootLogoButton->show();
        const QString wording = row.replaceButtonWording ? translated("ReplaceBtnBootLogo", "更换开机Logo")
                                                         : translated("ReplaceBootLogo", "更换开机Logo");
        bootLogoButton->setText(wording
                                + translated("Resolution", "(分辨率%1*%2)")
                                      .arg(row.logoResolution.width())
                                      .arg(row.logoResolution.height()));
    }

    // Hidden for good: nothing shows the device page again.
    if (row.noDeviceSettingsPage)
        deviceButton->hide();

    if (row.obsPluginSwitch) {
        pluginsButton->show();
        pluginsTips->hide();
        obsPluginCheckBox->show();
        obsPluginCheckBox->setChecked(TBStore::isPluginCachedForCurrentDevice(
            QStringLiteral("OBS Studio"), QString(TBBuiltInActions::ObsStudioFolder)));
    } else {
        pluginsButton->hide();
        obsPluginCheckBox->hide();
    }

    // Only the deck that joins the network has an address; once hidden, the
    // page stays hidden.
    if (!row.storesProfiles) {
        if (addressButton->isChecked())
            showPageOf(generalButton);
        addressButton->hide();
        addressPage->hide();
    }

    QString serialNumber = translated("DeviceNotDetected", "未检测到设备！");
    QString firmwareVersion;
    if (currentDevice && currentDevice->isHidDeviceOpen()) {
        serialNumber = currentDevice->getSerialNumber();
        firmwareVersion = currentDevice->getHardwareFirmwareVersion();
    }
    updateSerialNumberDisplay(serialNumber);
    updateFirmwareVersionDisplay(firmwareVersion);

    // Nothing in the window shows the touch options.
    if (!TBKeyImageModels::isW6(model)) {
        touchSlideCheckBox->hide();
        touchClickCheckBox->hide();
    }
}

void TBSetting::initEditProfileWidget(QString device)
{
    profileEditor->initProfileListWidget(device);
}
