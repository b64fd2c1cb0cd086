// What the device connection tells the settings window: the deck shown, and
// the refresh that fits the window's pages to its model.
#include "settings/tbsetting.h"

#include "TBStore/tbstore.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "profilepanel/tbprofileeditor.h"
#include "utilities.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

void TBSetting::setCurrentDevice(TBDevice* tmpDevice)
{
    currentDevice = tmpDevice;
}

void TBSetting::updateDeviceSettingsDisplay(const QString& device)
{
    loadBootUpStates();
    bootUpTree->show();
    const QString model = device.isEmpty() ? Utilities::getCurrentDevice() : device;
    const TBModelInfo& row = TBModelCatalogue::row(model);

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
}

void TBSetting::initEditProfileWidget(QString device)
{
    profileEditor->initProfileListWidget(device);
}
