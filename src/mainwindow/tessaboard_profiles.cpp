// Where every change of a deck's current profile ends: stop the cycling
// multi-actions, let the plugins see the old keys go, clear the deck, remember
// and load the profile, redraw.
#include "mainwindow/tessaboard.h"

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "utilities.h"

void TessaBoard::onProfileChanged(ProfileInformation profileInformation, bool willDisappear)
{
    switchProfile(profileInformation, 0, willDisappear);
}

// Leaving out willDisappear means true, and leaving out the page means 0, for which switchProfile
// asks for no particular page.
void TessaBoard::onProfileChanged(ProfileInformation profileInformation)
{
    switchProfile(profileInformation, 0, true);
}

void TessaBoard::onProfileChanged(ProfileInformation profileInformation, int page, bool willDisappear)
{
    switchProfile(profileInformation, page, willDisappear);
}

void TessaBoard::onProfileChanged(ProfileInformation profileInformation, int page)
{
    switchProfile(profileInformation, page, true);
}

void TessaBoard::switchProfile(const ProfileInformation& profileInformation, int page, bool willDisappear)
{
    countChange(QStringLiteral("onProfileChanged"));
    const QString model = profileInformation.deviceUUID;
    // These are copies because an empty name or path may be replaced further down.
    QString name = profileInformation.profileName;
    QString path = profileInformation.profilePath;
    if (!actionCanvasWidget)
        return;

    // The loops are stopped while the cells still hold the old actions. Once the new profile is
    // drawn, actionUUID may name another action, and a running loop would no longer be found this
    // way.
    for (TBActionCanvasLabel* cell : actionCanvasWidget->getAllActionCanvasLabels()) {
        if (cell->actionUUID() == TBBuiltInActions::Routine
            && cell->enablingCycle() == 1)
            cell->stopRepeatLoops();
    }

    if (TBDeviceDisplayWidget* shown = actionCanvasWidget->getCurrentDisplayWidget()) {
        TBDevice* device = shown->getDevice();
        bool ofThisModel = false;
        // An attached deck of the profile's model is cleared, unless its catalogue row says it
        // keeps its data. Clearing is limited to this case because the deck on view may belong to
        // another model, whose keys are not changing.
        if (device && device->getCurrentDeviceUUID() == model) {
            ofThisModel = true;
            if (!TBModelCatalogue::row(model).keepsDataOnProfileSwitch)
                device->clearAllData();
        } else {
            // With no deck attached, or one of another model, the selected device decides. Plugins
            // thus hear of the old keys going even when the canvas shows a model that is not
            // plugged in.
            ofThisModel = Utilities::getCurrentDevice() == model;
        }
        if (willDisappear && ofThisModel)
            shown->sendWillDisappearForPrivatePluginActions();
    }

    TBProfileManager* store = TBProfileManager::instance();
    if (!store)
        return;
    // Name and path are replaced together, even if just one is missing, so that they belong to the
    // same profile. A call with name "A" and no path gets both values of the first registered
    // profile, not "A" with a foreign path. If none is registered, both stay as they came.
    if (name.isEmpty() || path.isEmpty()) {
        const QList<ProfileInformation> registered = store->getProfileInformationHash().value(model);
        if (!registered.isEmpty()) {
            name = registered.first().profileName;
            path = registered.first().profilePath;
        }
    }
    // This comes after the disappear events, which concern the old profile, and before the redraw,
    // which is handed the model but no profile.
    Utilities::setDeviceCurrentProfile(model, name, path);
    // Page 3 is asked for by number; 0 and negative values take the call without a page.
    if (page > 0)
        store->getOrCreateCurrentProfilePage(model, name, path, page);
    else
        store->getOrCreateCurrentProfile(model, name, path);

    // A profile of another model is reloaded in the background, leaving the device on view and the
    // inspector as they are.
    if (model == Utilities::getCurrentDevice()) {
        activateDeviceView(model);
        showActionCanvasWidget();
    } else {
        actionCanvasWidget->reloadDeviceProfile(model, QString());
        actionCanvasWidget->refreshPluginActions(model, QString(), QString());
    }
}

void TessaBoard::activateDeviceView(QString deviceUUID)
{
    // The fallback is also stored as the current device, so that later calls to getCurrentDevice
    // agree with what the canvas shows.
    if (!Utilities::isKnownDevice(deviceUUID)) {
        deviceUUID = TBCoreConfiguration::getDeviceUUIDByDeviceName(TBCoreConfiguration::getDefaultDevice());
        Utilities::setCurrentDevice(deviceUUID);
    }
    if (!actionCanvasWidget)
        return;
    actionCanvasWidget->propertyInspector = propertyInspector;
    actionCanvasWidget->setCurrentDevice(deviceUUID, QString(), true);
    actionCanvasWidget->refreshPluginActions(deviceUUID, QString(), QString());
    if (propertyInspector)
        propertyInspector->showSelectActionTipsWidget();
}

void TessaBoard::onSelectProfile(ProfileInformation profileInformation)
{
    onProfileChanged(profileInformation, true);
    // This has to follow the switch, since the states are read for the device that is current by
    // then.
    loadActionStatesForCurrentDevice(actionTree, searchWidget);
}

bool TessaBoard::loadActionStatesForCurrentDevice(TBActionTreeWidget* tree, TBSearchWidget* searchBar)
{
    if (!tree || !searchBar)
        return false;
    // The map starts with the actions collected now, and saved values are laid over it. Collected
    // {P: {a:1, b:1}} and saved {P: {a:0}, Q: {c:1}} give {P: {a:0, b:1}, Q: {c:1}}. New actions
    // keep their fresh value, and a saved plugin that was not collected keeps its states.
    tree->actionStateMap = collectPluginActions(tree);
    const QMap<QString, QMap<QString, int>> saved = Utilities::getActionListState(Utilities::getCurrentDevice());
    // Nothing stored, nothing applied: applying would store the fresh map.
    if (saved.isEmpty())
        return true;
    for (auto plugin = saved.cbegin(); plugin != saved.cend(); ++plugin) {
        auto fresh = tree->actionStateMap.find(plugin.key());
        if (fresh == tree->actionStateMap.end()) {
            tree->actionStateMap.insert(plugin.key(), plugin.value());
            continue;
        }
        for (auto entry = plugin->cbegin(); entry != plugin->cend(); ++entry)
            fresh->insert(entry.key(), entry.value());
    }
    // The slot is called directly with the state the button already has: setting an unchanged
    // state would emit no signal, and the new map would not be applied.
    if (searchBar->imagebtnBox)
        searchBar->imagebtnBox->onToggled(searchBar->imagebtnBox->isChecked());
    return true;
}

void TessaBoard::onSelectProfileAndUpdatePage(ProfileInformation profileInformation, int page)
{
    onProfileChanged(profileInformation, page, true);
}

void TessaBoard::onCreateProfile()
{
    TBProfileManager* store = TBProfileManager::instance();
    if (!store)
        return;
    const ProfileData created = store->createProfile(Utilities::getCurrentDevice(), QString());
    ProfileInformation information;
    information.profileName = created.profileName;
    information.profilePath = created.profilePath;
    information.deviceUUID = created.deviceUUID;
    information.name = created.name;
    onProfileChanged(information, true);
    loadActionStatesForCurrentDevice(actionTree, searchWidget);
    if (profileManageWidget)
        profileManageWidget->onAddProfile(information);
    if (settingWindow)
        settingWindow->updateProfileEditWidgetDisplay(information, false);
}

void TessaBoard::onImportProfile(QString deviceUUID, ProfileInformation profileInformation)
{
    // The switch goes by the device inside the profile information; the separate deviceUUID
    // reaches only the settings window.
    onProfileChanged(profileInformation, true);
    if (profileManageWidget)
        profileManageWidget->onAddProfile(profileInformation);
    if (settingWindow)
        settingWindow->initEditProfileWidget(deviceUUID);
}

void TessaBoard::onRemoveProfile(ProfileInformation profileInformation)
{
    if (profileManageWidget)
        profileManageWidget->onDeleteProfile(profileInformation);
    if (TBProfileManager* store = TBProfileManager::instance()) {
        // The registration goes before the profile itself, so that the fallback in switchProfile,
        // which takes the first registered profile, does not pick one that is gone.
        store->removeProfileInformation(profileInformation);
        store->removeProfile(profileInformation.profileName);
    }
}

void TessaBoard::onRenameProfile(ProfileInformation newProfileInformation)
{
    if (profileManageWidget)
        profileManageWidget->onRenameProfile(newProfileInformation);
    if (TBProfileManager* store = TBProfileManager::instance())
        store->renameProfile(newProfileInformation);
}

void TessaBoard::onProfileAppIdentifierChanged(ProfileInformation newProfileInformation)
{
    // Only the panel is told here; unlike a rename, this does not pass the change to the profile
    // store.
    if (profileManageWidget)
        profileManageWidget->onProfileAppIdentifierChanged(newProfileInformation);
}
