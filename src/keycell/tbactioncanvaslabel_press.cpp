// What a deck key does when it is pressed and released: each event finds the
// row of the cell's action in the command table, whose handlers run the
// built-in actions, hand the integrations their actions by signal, and let
// every other action's plugin hear keyDown and keyUp.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

#include <QJsonArray>

#include "keycell/tbkeycommands.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"

using Commands = TBKeyCommands;
using KeyPressSteps::stringOf;

void TBActionCanvasLabel::performActionKeyDown()
{
    const Commands::Found found = Commands::find(Commands::KeyDown, m_actionData.UUID, isActionAvailable());
    if (found.handler)
        found.handler({*this, m_actionData.UUID, editedSettings(), settingsObject()});
}

void TBActionCanvasLabel::performActionKeyUp()
{
    const Commands::Found found = Commands::find(Commands::KeyUp, m_actionData.UUID, isActionAvailable());
    if (found.handler)
        found.handler({*this, m_actionData.UUID, editedSettings(), settingsObject()});
}

void TBActionCanvasLabel::performAction(bool pressKey, bool releaseKey, int releaseDelay, QString actionUUID)
{
    // The availability is the own action's, also for an id given by the caller.
    const QString id = actionUUID.isEmpty() ? m_actionData.UUID : actionUUID;
    const bool available = !TBPluginManager::isActionUnavailable(deviceModel(), m_actionData.UUID);
    const Commands::Found found = Commands::find(Commands::FullPress, id, available);
    if (!found.handler)
        return;
    if (!pressKey && releaseKey) {
        sendKeyUp();
        return;
    }
    found.handler({*this, id, editedSettings(), settingsObject(), releaseKey, releaseDelay});
}

// The target is the profile on show: only its page may change. compareShownPage:
// the key is only re-sent when that page is on show already.
void TBActionCanvasLabel::rotateProfile(const QJsonObject& settings, int page, bool compareShownPage)
{
    const QString target = stringOf(settings, QStringLiteral("ProfileUUID"));
    const QString model = deviceModel();
    if (target.isEmpty() || target == QLatin1String("PreviousScene")) {
        emit sigSwitchProfile(model, target);
        return;
    }
    QString shown = currentProfileName;
    shown.remove(QStringLiteral(".sdProfile"));
    if (shown != target) {
        emit sigSwitchProfile(model, target, page);
        return;
    }
    if (compareShownPage) {
        const ProfileData profile = TBProfileManager::instance()->getProfileData(currentProfileName, mainProfilePath);
        const QJsonObject pages = profile.manifest.object().value(QStringLiteral("Pages")).toObject();
        const QString current = pages.value(QStringLiteral("Current")).toString();
        if (!current.isEmpty() && pages.value(QStringLiteral("Pages")).toArray().at(page - 1).toString() == current) {
            refreshKeyOnDevice();
            return;
        }
    }
    emit sigGotoPage(page);
}
