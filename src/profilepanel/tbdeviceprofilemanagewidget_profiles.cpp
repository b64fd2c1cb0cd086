// The profile buttons: building them in the user's order, adding, removing,
// renaming and moving them, and the click that selects one.
#include "profilepanel/tbdeviceprofilemanagewidget.h"

#include "canvas/tbradiobutton.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QLayoutItem>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// True for models whose profiles get no buttons here. The slots that add, delete and rename return
// early for them, while loadDeviceProfiles still keeps their saved order up to date.
bool listsNoProfiles(const QString& deviceUUID)
{
    return TBModelCatalogue::row(deviceUUID).noProfileButtons;
}

// Returns an empty list when there is no store or the store does not know the model. The result is
// a value, so callers can walk it even if the store changes meanwhile.
QList<ProfileInformation> storeList(const QString& deviceUUID)
{
    TBProfileManager* store = TBProfileManager::instance();
    return store ? store->getProfileInformationHash().value(deviceUUID) : QList<ProfileInformation>();
}

} // namespace

// Creates the button and records its profile in the hash, but leaves it out of the layout. The
// caller has to add it, because buttonsInOrder and everything that saves the order see only what
// the layout holds.
TBRadioButton* TBDeviceProfileManageWidget::makeProfileButton(const ProfileInformation& information)
{
    auto* button = new TBRadioButton(profileButtonContainer);
    button->setFixedHeight(36);
    button->setText(information.name);
    profileButtonHash.insert(button, information);
    connect(button, &TBRadioButton::clicked, this, [this, button](bool checked) {
        // A click on the button that is already current is dropped, so the same profile is not
        // loaded again.
        if (checked && button != currentProfileButton)
            selectButton(button);
    });
    return button;
}

// The current button is set before the signal goes out, so a receiver that calls back into the
// panel finds the new state. The button's checked mark is not touched here; callers not driven by
// a click set it themselves.
void TBDeviceProfileManageWidget::selectButton(TBRadioButton* button)
{
    currentProfileButton = button;
    emit sigSelectProfile(profileButtonHash.value(button));
}

// Gives null both for an index outside the layout and for an item that is not a profile button, so
// callers have a single check to make.
TBRadioButton* TBDeviceProfileManageWidget::buttonAt(int index) const
{
    QLayoutItem* item = profileButtonLayout->itemAt(index);
    return item ? qobject_cast<TBRadioButton*>(item->widget()) : nullptr;
}

// The hash has no order of its own, so the display order is always read from the layout.
QList<TBRadioButton*> TBDeviceProfileManageWidget::buttonsInOrder() const
{
    QList<TBRadioButton*> buttons;
    for (int i = 0; i < profileButtonLayout->count(); ++i) {
        if (TBRadioButton* button = buttonAt(i))
            buttons.append(button);
    }
    return buttons;
}

// Compares folder name and path but not the display name. That is why a record with a new display
// name still finds its button. Null means that the profile has no button at present.
TBRadioButton* TBDeviceProfileManageWidget::findButton(const ProfileInformation& information) const
{
    for (auto it = profileButtonHash.cbegin(); it != profileButtonHash.cend(); ++it) {
        if (it.value().profileName == information.profileName && it.value().profilePath == information.profilePath)
            return it.key();
    }
    return nullptr;
}

// The folder names in display order, in the form the saved order uses. It reflects the layout at
// the moment of the call, so call it after a button has been added, moved or taken out.
QStringList TBDeviceProfileManageWidget::buttonOrder() const
{
    QStringList names;
    for (TBRadioButton* button : buttonsInOrder())
        names.append(profileButtonHash.value(button).profileName);
    return names;
}

void TBDeviceProfileManageWidget::loadDeviceProfiles(const QString& deviceUUID)
{
    // A model that lists no profiles shows no buttons, not those of the model
    // shown before it.
    profileScrollArea->show();
    // Deleting a layout item does not delete its widget, so the widget goes first. The hash and
    // the current pointer are cleared right afterwards because they still refer to the deleted
    // buttons.
    while (QLayoutItem* item = profileButtonLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    profileButtonHash.clear();
    currentProfileButton = nullptr;

    const QList<ProfileInformation> profiles = storeList(deviceUUID);
    TBProfileManager* store = TBProfileManager::instance();
    const QString current = store ? store->getCurrentProfileName() : QString();
    QStringList names;
    for (const ProfileInformation& information : profiles)
        names.append(information.profileName);
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    QStringList order = Utilities::getProfileSortList(edition, deviceUUID, names);
    // Profiles the saved order does not know are put at its end. With a saved order of B, X, A and
    // a store holding A, B, C, the order becomes B, X, A, C.
    for (const QString& name : qAsConst(names)) {
        if (!order.contains(name))
            order.append(name);
    }
    const bool withButtons = !listsNoProfiles(deviceUUID);
    QStringList kept;
    for (const QString& name : qAsConst(order)) {
        auto found = std::find_if(profiles.cbegin(), profiles.cend(),
                                  [&name](const ProfileInformation& information) { return information.profileName == name; });
        // A saved name without a profile in the store is skipped and so drops out of the order
        // written back. In the example above X disappears and B, A, C is saved.
        if (found == profiles.cend())
            continue;
        kept.append(name);
        // Comes after the name is kept, so a model without buttons still gets its order tidied and
        // saved.
        if (!withButtons)
            continue;
        TBRadioButton* button = makeProfileButton(*found);
        profileButtonLayout->addWidget(button);
        // Marks the store's current profile without going through selectButton, so loading itself
        // announces no selection. If no name matches, there is no current button.
        if (found->profileName == current) {
            button->setChecked(true);
            currentProfileButton = button;
        }
    }
    Utilities::setProfileSortList(edition, deviceUUID, kept);
    loadedDeviceUUID = deviceUUID;
}

QList<ProfileInformation> TBDeviceProfileManageWidget::profileInformationList() const
{
    QList<ProfileInformation> list;
    for (TBRadioButton* button : buttonsInOrder()) {
        const ProfileInformation information = profileButtonHash.value(button);
        // Records without a folder name are left out, so the list can be shorter than the row of
        // buttons.
        if (!information.profileName.isEmpty())
            list.append(information);
    }
    return list;
}

// Has the same effect as a click on the button, for callers that already hold it; null and the
// current button are ignored.
void TBDeviceProfileManageWidget::onClickProfileItem(TBRadioButton* tmpProfielItem)
{
    if (tmpProfielItem && tmpProfielItem != currentProfileButton)
        selectButton(tmpProfielItem);
}

void TBDeviceProfileManageWidget::onAddProfile(ProfileInformation profileInformation)
{
    const QString deviceUUID = profileInformation.deviceUUID;
    if (listsNoProfiles(deviceUUID))
        return;
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    if (deviceUUID != loadedDeviceUUID) {
        // The buttons are another model's: only that model's order learns of it.
        QStringList names;
        for (const ProfileInformation& information : storeList(deviceUUID))
            names.append(information.profileName);
        QStringList order = Utilities::getProfileSortList(edition, deviceUUID, names);
        // The order is written only when the name is new to it, so a repeated announcement adds no
        // duplicate.
        if (!order.contains(profileInformation.profileName)) {
            order.append(profileInformation.profileName);
            Utilities::setProfileSortList(edition, deviceUUID, order);
        }
        return;
    }
    TBRadioButton* button = makeProfileButton(profileInformation);
    // The new profile becomes the checked and current one, but sigSelectProfile is not sent from
    // here.
    button->setChecked(true);
    currentProfileButton = button;
    if (TBProfileManager* store = TBProfileManager::instance())
        store->profileCount = profileButtonHash.size();
    profileButtonLayout->addWidget(button);
    // Must follow addWidget: the order is read from the layout, and the new profile would be
    // missing from it otherwise.
    Utilities::setProfileSortList(edition, deviceUUID, buttonOrder());
}

// Takes the button out of the hash and the layout before any signal is sent, so receivers and
// buttonAt(0) see only the remaining profiles. The button itself is deleted last.
void TBDeviceProfileManageWidget::onDeleteProfile(ProfileInformation profileInformation)
{
    if (listsNoProfiles(profileInformation.deviceUUID))
        return;
    if (TBRadioButton* button = findButton(profileInformation)) {
        profileButtonHash.remove(button);
        profileButtonLayout->removeWidget(button);
        // The button's own mark decides whether a successor is needed. currentProfileButton cannot
        // tell, because onClickRemoveProfile clears it before it asks for the removal.
        const bool wasChecked = button->isChecked();
        if (currentProfileButton == button)
            currentProfileButton = nullptr;
        // With the last profile gone a new one is requested. Otherwise the first button takes
        // over, but only if the removed one was checked; removing another profile leaves the
        // selection as it is.
        if (profileButtonHash.isEmpty() || profileButtonLayout->count() == 0) {
            emit sigCreateProfile();
        } else if (wasChecked) {
            if (TBRadioButton* first = buttonAt(0)) {
                first->setChecked(true);
                selectButton(first);
            }
        }
        delete button;
    }
    Utilities::setProfileSortList(TBCoreConfiguration::getSoftwareUUID(), Utilities::getCurrentDevice(), buttonOrder());
}

void TBDeviceProfileManageWidget::onRenameProfile(ProfileInformation newProfileInformation)
{
    if (listsNoProfiles(newProfileInformation.deviceUUID))
        return;
    if (TBRadioButton* button = findButton(newProfileInformation)) {
        // Inserting under an existing key replaces the record. The folder name stays the same, so
        // the saved order needs no update.
        profileButtonHash.insert(button, newProfileInformation);
        button->setText(newProfileInformation.name);
    }
}

// Only the stored record changes, as the button does not show the program.
// onSwitchToDefaultProfile and profileInformationList read the record and would otherwise work
// with the old binding.
void TBDeviceProfileManageWidget::onProfileAppIdentifierChanged(ProfileInformation newProfileInformation)
{
    if (newProfileInformation.deviceUUID != Utilities::getCurrentDevice())
        return;
    if (TBRadioButton* button = findButton(newProfileInformation))
        profileButtonHash.insert(button, newProfileInformation);
}

void TBDeviceProfileManageWidget::onProfileItemPositionChanged(int oldIndex, int newIndex)
{
    const int count = profileButtonLayout->count();
    // newIndex may equal the count, which stands for the end; any other value outside the layout
    // is ignored.
    if (oldIndex == newIndex || oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count)
        return;
    // Taking the item out first makes newIndex count without it. With A, B, C, D and a move from 0
    // to 2, B, C, D remain and A goes in at 2, giving B, C, A, D. The layout item is deleted,
    // while the button lives on and is added again.
    QLayoutItem* item = profileButtonLayout->takeAt(oldIndex);
    QWidget* button = item->widget();
    delete item;
    if (newIndex >= profileButtonLayout->count())
        profileButtonLayout->addWidget(button);
    else
        profileButtonLayout->insertWidget(newIndex, button);
    // Read after the button is back in place, so the store and the saved order receive the same
    // complete list.
    const QStringList names = buttonOrder();
    const QString device = Utilities::getCurrentDevice();
    if (TBProfileManager* store = TBProfileManager::instance())
        store->setProfileInformationList(device, names);
    Utilities::setProfileSortList(TBCoreConfiguration::getSoftwareUUID(), device, names);
}

void TBDeviceProfileManageWidget::onClickRemoveProfile()
{
    if (listsNoProfiles(Utilities::getCurrentDevice())) {
        // Such a model has no button to take a record from, so the request goes out with an empty
        // one.
        emit sigRemoveProfile(ProfileInformation());
        return;
    }
    if (!currentProfileButton)
        return;
    // The record is copied before the pointer is cleared. After that another press does nothing
    // until a button becomes current again, so one selection leads to one removal request.
    const ProfileInformation information = profileButtonHash.value(currentProfileButton);
    currentProfileButton = nullptr;
    emit sigRemoveProfile(information);
}
