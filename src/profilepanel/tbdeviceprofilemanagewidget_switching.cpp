// Switching requests of keys, of the application in front and of the main
// window: by folder name (with or without a page), default, next, previous.
#include "profilepanel/tbdeviceprofilemanagewidget.h"

#include "canvas/tbradiobutton.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>

namespace {

// Used for models other than the current one: their profiles have no buttons here, so the store's
// list and its order take the place of the layout.
QList<ProfileInformation> storeList(const QString& deviceUUID)
{
    TBProfileManager* store = TBProfileManager::instance();
    return store ? store->getProfileInformationHash().value(deviceUUID) : QList<ProfileInformation>();
}

} // namespace

// The page of 0 is only a filler: with the last argument false it is never announced.
void TBDeviceProfileManageWidget::onSwitchProfile(QString deviceUUID, QString ProfileUUID)
{
    switchProfile(deviceUUID, ProfileUUID, 0, false);
}

void TBDeviceProfileManageWidget::onSwitchProfile(QString deviceUUID, QString ProfileUUID, int page)
{
    switchProfile(deviceUUID, ProfileUUID, page, true);
}

void TBDeviceProfileManageWidget::announce(const ProfileInformation& information, int page, bool withPage)
{
    if (withPage)
        emit sigSelectProfileAndUpdatePage(information, page);
    else
        emit sigSelectProfile(information);
}

// For the current model the buttons are searched in display order, for another model the store's
// list. If neither yields a profile, the request turns into a step to a neighbour.
void TBDeviceProfileManageWidget::switchProfile(const QString& deviceUUID, const QString& ProfileUUID, int page,
                                               bool withPage)
{
    // A receiver of the announcement may ask for another switch (a key of the
    // profile just loaded): it follows this one instead of running inside it.
    if (switchingProfile) {
        // The lambda copies the strings, because the references may be dead by the time the event
        // loop runs it. With this object as its context, the call is dropped if the panel is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [=] { switchProfile(deviceUUID, ProfileUUID, page, withPage); }, Qt::QueuedConnection);
        return;
    }
    switchingProfile = true;
    // Clears the flag on every way out, including the early returns below. If it stayed set, later
    // requests would be queued again and again without running.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{switchingProfile};

    if (!ProfileUUID.isEmpty()) {
        if (deviceUUID == Utilities::getCurrentDevice()) {
            for (TBRadioButton* button : buttonsInOrder()) {
                const ProfileInformation information = profileButtonHash.value(button);
                if (!information.profileName.startsWith(ProfileUUID))
                    continue;
                // A match that is already checked is not announced again, yet the search still
                // ends here; falling through would move on to the next profile.
                if (!button->isChecked()) {
                    currentProfileButton = button;
                    button->setChecked(true);
                    announce(information, page, withPage);
                }
                return;
            }
        } else {
            const QList<ProfileInformation> profiles = storeList(deviceUUID);
            // A model with a single profile has nothing to switch to. switchByStep below also
            // returns for it, so the request ends without effect.
            if (profiles.size() > 1) {
                for (const ProfileInformation& information : profiles) {
                    if (information.profileName.startsWith(ProfileUUID)) {
                        announce(information, page, withPage);
                        return;
                    }
                }
            }
        }
    }
    // This word is reached only if no folder name starts with it. An empty or unknown name steps
    // forward instead.
    if (ProfileUUID == QLatin1String("PreviousScene"))
        switchByStep(deviceUUID, -1);
    else
        switchByStep(deviceUUID, 1);
}

// Looks for the first profile bound to "*". For the current model it does nothing if that profile
// is already checked or none exists.
void TBDeviceProfileManageWidget::onSwitchToDefaultProfile(QString deviceUUID)
{
    if (deviceUUID == Utilities::getCurrentDevice()) {
        for (TBRadioButton* button : buttonsInOrder()) {
            const ProfileInformation information = profileButtonHash.value(button);
            if (information.appIdentifier != QLatin1String("*"))
                continue;
            if (!button->isChecked()) {
                currentProfileButton = button;
                button->setChecked(true);
                emit sigSelectProfile(information);
            }
            return;
        }
        return;
    }
    QString name;
    QString path;
    Utilities::getDeviceCurrentProfile(deviceUUID, name, path);
    // The recorded path and the profile's path may use different separators, so both are brought
    // to the native form before they are compared as text.
    path = QDir::toNativeSeparators(path);
    const QList<ProfileInformation> profiles = storeList(deviceUUID);
    if (profiles.size() <= 1)
        return;
    for (const ProfileInformation& information : profiles) {
        // The profile that is already current on that model is passed over, so it is not announced
        // a second time.
        if (information.appIdentifier == QLatin1String("*") && information.profileName != name
            && QDir::toNativeSeparators(information.profilePath) != path) {
            emit sigSelectProfile(information);
            return;
        }
    }
}

void TBDeviceProfileManageWidget::onSwitchToPreviousProfile(QString deviceUUID)
{
    switchByStep(deviceUUID, -1);
}

void TBDeviceProfileManageWidget::onSwitchToNextProfile(QString deviceUUID)
{
    switchByStep(deviceUUID, 1);
}

// Moves one place through the profiles and wraps around at both ends. Fewer than two profiles, or
// no known starting point, means no switch.
void TBDeviceProfileManageWidget::switchByStep(const QString& deviceUUID, int step)
{
    if (deviceUUID == Utilities::getCurrentDevice()) {
        const QList<TBRadioButton*> buttons = buttonsInOrder();
        if (buttons.size() <= 1)
            return;
        const auto checked = std::find_if(buttons.cbegin(), buttons.cend(),
                                          [](TBRadioButton* button) { return button->isChecked(); });
        if (checked == buttons.cend())
            return;
        const int count = buttons.size();
        // The added count keeps the left side from going negative, since % keeps the sign in C++.
        // With three buttons, stepping back from 0 gives (0 - 1 + 3) % 3 = 2, and stepping on from
        // 2 gives (2 + 1 + 3) % 3 = 0.
        TBRadioButton* target = buttons.at((int(checked - buttons.cbegin()) + step + count) % count);
        target->setChecked(true);
        selectButton(target);
        return;
    }
    QString name;
    QString path;
    // For another model the starting point is its recorded current profile. Only the announcement
    // is made; the buttons shown stay as they are.
    Utilities::getDeviceCurrentProfile(deviceUUID, name, path);
    const QList<ProfileInformation> profiles = storeList(deviceUUID);
    if (profiles.size() <= 1)
        return;
    for (int i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).profileName == name) {
            emit sigSelectProfile(profiles.at((i + step + profiles.size()) % profiles.size()));
            return;
        }
    }
}
