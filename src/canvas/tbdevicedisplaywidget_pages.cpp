// Which profile and page the widget shows, switching pages and folder levels,
// and binding a page's actions to the key cells.
#include "canvas/tbdevicedisplaywidget.h"

#include "canvas/tbpages.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbpagemodels.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tbmainwindowservices.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"
#include "volumecontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QtConcurrent>
#include <QtDebug>

namespace {

// A folder counts as a profile when either manifest file is in it. The empty check comes first
// because a QDir with an empty path means the working directory, where a stray manifest would
// otherwise count.
bool holdsProfile(const QString& folder)
{
    return !folder.isEmpty()
           && (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("manifest.json")))
               || QFileInfo::exists(QDir(folder).filePath(QStringLiteral("manifest.loadingPackage"))));
}

// The action of the page bound to cell, or none.
const ActionData* actionOfCell(const QList<ActionData>& actions, const TBActionCanvasLabel* cell)
{
    // Column comes first: the cell at column 2, row 1 looks for "2,1".
    const QString coordinates = QStringLiteral("%1,%2").arg(cell->column()).arg(cell->row());
    // The first match wins if two actions share coordinates. The result points into the caller's
    // list, which must stay alive and unchanged while the pointer is used.
    for (const ActionData& action : actions) {
        // An action at "-1,-1" stays unbound even for a cell whose own column and row are both -1.
        if (action.coordinates != QLatin1String("-1,-1") && action.coordinates == coordinates)
            return &action;
    }
    return nullptr;
}

// Whether titles may be drawn off the GUI thread. Qt 5 keeps font engines per
// thread and answers yes (since 5.0) through this deprecated function; where it
// does not, titles stay with the GUI thread.
bool textDrawsOnAnyThread()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QFontDatabase::supportsThreadedFontRendering();
    QT_WARNING_POP
#else
    return false;
#endif
}

} // namespace

// The pictures of the page's keys (decoded, fitted, titled) are made on worker
// threads while the cells are bound, and binding finds them in the shared image
// cache: one after the other on the GUI thread they are most of a page's first
// showing. Each cell waits for its own key's pictures before it is bound (and
// makes them itself if no worker has begun them). Binding, with its signals and
// plugin events, stays as it was, so nothing the deck or the plugins receive
// changes.
QHash<TBActionCanvasLabel*, QFuture<void>> TBDeviceDisplayWidget::prepareKeyPictures(
    const QList<TBActionCanvasLabel*>& cells, const QList<ActionData>& actions)
{
    // Cells without an action on this page get no entry, so a lookup has to pass the same
    // actionOfCell test first.
    QHash<TBActionCanvasLabel*, QFuture<void>> prepared;
    const bool titles = textDrawsOnAnyThread();
    for (TBActionCanvasLabel* cell : cells) {
        if (const ActionData* action = actionOfCell(actions, cell)) {
            // Built here on the calling thread. The worker lambda captures the preparation by
            // value, and neither the cell nor the action pointer, which points into a list the
            // worker does not own.
            const TBActionCanvasLabel::Preparation preparation = cell->preparationFor(*action);
            prepared.insert(cell, QtConcurrent::run([preparation, titles]() { preparation.prepare(titles); }));
        }
    }
    return prepared;
}

// After a switch: what was still queued for the old page goes, and the new page
// is sent from the event loop. Mode-switch decks were sent theirs while binding.
void TBDeviceDisplayWidget::scheduleDeckRefresh()
{
    if (TBPageModels::isModeSwitchModel(deviceUUID))
        return;
    // Clearing comes before the new page is queued; the other way round it would throw away the
    // new page's images too.
    if (device)
        device->clearAllData();
    // The zero timer lets the current slot return first. With this widget as context, the call is
    // dropped if the widget is destroyed before it fires.
    QTimer::singleShot(0, this, &TBDeviceDisplayWidget::refreshDisplay);
}

// Stores the page in the page bar, then hands the cells the page's name and path together with
// those of the main profile, which stay as they were. pages must not be null here; the callers
// check it.
void TBDeviceDisplayWidget::setPageProfile(const ProfileData& profile)
{
    pages->setPageProfileName(profile.profileName);
    pages->setPageProfilePath(profile.profilePath);
    assignProfileToCells(pages->pageProfileName(), pages->pageProfilePath(), pages->profileName(),
                         pages->profilePath());
}

// Picks the profile in three steps: the one stored for the device, else the first in the store's
// list, else a newly created one. A fallback choice is written back for the device.
void TBDeviceDisplayWidget::loadCurrentProfile()
{
    TBProfileManager* store = TBProfileManager::instance();
    if (!store || !pages)
        return;

    QString name;
    QString path;
    Utilities::getDeviceCurrentProfile(deviceUUID, name, path);
    // One missing half discards the other too, so that name and path come from the same profile.
    if (name.isEmpty() || path.isEmpty()) {
        const QList<ProfileInformation> profiles = store->getProfileInformationList(deviceUUID);
        if (profiles.isEmpty()) {
            const ProfileData created = store->createProfile(deviceUUID, serialNumber);
            name = created.profileName;
            path = created.profilePath;
        } else {
            name = profiles.first().profileName;
            path = profiles.first().profilePath;
        }
        Utilities::setDeviceCurrentProfile(deviceUUID, name, path);
    }

    // Has to precede the page bar rebuild: updatePages with an empty object reads the page list of
    // the profile set here.
    pages->setProfileName(name);
    pages->setProfilePath(path);
    if (rebuildPageBar) {
        const QJsonArray list =
            store->getPages(store->getCurrentProfileName(), store->getCurrentProfilePath())
                .value(QStringLiteral("Pages"))
                .toArray();
        // A profile without a page list still gets one button.
        const int count = qMax(1, list.size());
        // initPages appends to the row, so the old buttons must go first.
        pages->clearPages();
        // A positive fixed count overrules the stored list: fixed 3 with 5 stored pages gives 3
        // buttons.
        pages->initPages(TBCoreConfiguration::getFixedPageCount() > 0 ? TBCoreConfiguration::getFixedPageCount() : count);
        // The empty object makes the bar read its pages from the store; true makes it announce the
        // current page through sigPageChanged.
        pages->updatePages(QJsonObject(), true);
    }
    pages->show();
}

// The order matters: stop what the old page's cells run, report the old actions as disappearing,
// load and bind the new page, schedule the upload, then start the carousels. A page that cannot be
// found still goes through binding, with an empty profile.
void TBDeviceDisplayWidget::onPageChanged(QString PageID)
{
    if (mainWindowServices)
        mainWindowServices->countChange(QStringLiteral("onPageChanged"));

    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        // Old timers go before the cells are rebound, or they would go on firing against the new
        // page's actions.
        if (cell->carouselTimer) {
            cell->carouselTimer->stop();
            delete cell->carouselTimer;
            cell->carouselTimer = nullptr;
        }
        // Loops of a Routine with enablingCycle 1 end with its page; a Routine with another value
        // is not stopped here.
        if (cell->actionUUID() == TBBuiltInActions::Routine && cell->enablingCycle() == 1)
            cell->stopRepeatLoops();
    }

    qInfo() << Q_FUNC_INFO << PageID;
    emit sigPrintLog(QStringLiteral("TBDeviceDisplayWidget::onPageChanged"));
    emit sigShowActionCanvasWidget();

    TBProfileManager* store = TBProfileManager::instance();
    if (!PageID.isEmpty() && store && pages) {
        deselectCellsUnlessCtrlHeld();
        // Must come before updateActionData, because it reads action and context from the cells as
        // they are still bound.
        sendWillDisappearForPrivatePluginActions();

        const QString mainName = pages->profileName();
        const QString mainPath = pages->profilePath();
        ProfileData profile;
        // The main profile is itself a page: its data lies at the main path, not in a folder under
        // "profiles".
        if (PageID == mainName) {
            profile = store->getProfileData(mainName, mainPath);
        } else {
            const QString folder = TBPages::pageFolder(mainPath, PageID);
            if (holdsProfile(folder))
                profile = store->getProfileData(PageID, folder);
            else
                qCritical() << "Profile is not exists:" << (folder.isEmpty() ? PageID : folder);
        }
        // For an empty profile the cells keep their page name and path, while the binding below
        // still resets the keys.
        if (!profile.isEmpty())
            setPageProfile(profile);
        updateActionData(profile, true);
        scheduleDeckRefresh();
    }

    // Runs after binding because it looks at the new actions. The first loop removed the old
    // timers, so a Carousel cell starts with a fresh one.
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (cell->uuidOfOwnAction() == TBBuiltInActions::Carousel) {
            cell->createCarouselTimer();
            cell->carouselTimer->start();
        }
    }
}

// Opens the folder page named by "ProfileUUID" in the action's settings. The two signals go out
// even if the action turns out not to be OpenChild.
void TBDeviceDisplayWidget::displayChildWidget(ActionData tmpActionData)
{
    qInfo() << Q_FUNC_INFO;
    emit sigPrintLog(QStringLiteral("TBDeviceDisplayWidget::displayChildWidget"));
    emit sigShowActionCanvasWidget();
    if (tmpActionData.UUID != TBBuiltInActions::OpenChild || !pages)
        return;

    deselectCellsUnlessCtrlHeld();
    sendWillDisappearForPrivatePluginActions();

    const QString child = tmpActionData.Settings.value(QStringLiteral("ProfileUUID")).toString();
    TBProfileManager* store = TBProfileManager::instance();
    if (!child.isEmpty() && !pages->profilePath().isEmpty() && store) {
        // Resolved against the main profile's path and not the shown page's, so a folder inside a
        // folder is looked for in the same "profiles" directory.
        const QString folder = TBPages::pageFolder(pages->profilePath(), child);
        if (holdsProfile(folder)) {
            const ProfileData profile = store->getProfileData(child, folder);
            setPageProfile(profile);
            updateActionData(profile, true);
        } else {
            qCritical() << "Profile is not exists:" << (folder.isEmpty() ? child : folder);
        }
    }
    scheduleDeckRefresh();
}

// Leaves a folder by asking the store, with the shown page's name and the main profile's path, for
// the profile to go back to.
void TBDeviceDisplayWidget::displayParentWidget(ActionData tmpActionData)
{
    qInfo() << Q_FUNC_INFO;
    emit sigPrintLog(QStringLiteral("TBDeviceDisplayWidget::displayParentWidget"));
    emit sigShowActionCanvasWidget();
    if (tmpActionData.UUID != TBBuiltInActions::BackToParent || !pages)
        return;

    deselectCellsUnlessCtrlHeld();
    sendWillDisappearForPrivatePluginActions();

    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile =
        store ? store->getFolderProfileData(pages->pageProfileName(), pages->profilePath()) : ProfileData();
    setPageProfile(profile);
    updateActionData(profile, true);
    scheduleDeckRefresh();
}

// Binds a profile in two passes: start the picture work for the whole set, then bind cell by cell,
// waiting for the pictures of the one at hand. refresh has an effect on mode-switch decks only;
// the others get their upload through scheduleDeckRefresh.
void TBDeviceDisplayWidget::updateActionData(const ProfileData& profile, bool refresh)
{
    const bool modeSwitch = TBPageModels::isModeSwitchModel(deviceUUID);
    if (modeSwitch) {
        if (keysWidget)
            keysWidget->show();
        if (screensaverWidget)
            screensaverWidget->hide();
        if (gifWidget && !TBPageModels::keepsGifWithKeys(deviceUUID))
            gifWidget->hide();
    }

    const int brightness = device ? device->getCurrentBrightness() : 0;
    // The microphone level is asked of the sound server only for a page that
    // shows it, and once per page.
    int microphone = -1;
    // A flag instead of a test for -1, so a reading that itself came back as -1 is not requested
    // again for the next knob.
    bool microphoneRead = false;
    // Kept in a local for the whole function, because the action pointers used below point into
    // it.
    const QList<ActionData> actions = profile.actionList();

    // The Scene Shift cells take their actions from their own profile only, and
    // keep the action they were built with where it stores none.
    const bool sceneShiftProfile = !btnProfileName.isEmpty() && profile.profileName == btnProfileName;
    QList<TBActionCanvasLabel*> bound;
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        // Compares two booleans: for a page profile the "btn" cells are left out, for the Scene
        // Shift profile they are the ones bound.
        if ((cell->controller() == QLatin1String("btn")) == sceneShiftProfile)
            bound.append(cell);
    }

    // Started for the whole set before the first cell is bound, so pictures of later cells can be
    // made while earlier ones are being bound.
    QHash<TBActionCanvasLabel*, QFuture<void>> prepared = prepareKeyPictures(bound, actions);

    for (TBActionCanvasLabel* cell : qAsConst(bound)) {
        // A key the new page leaves empty would otherwise keep the old page's action.
        if (!sceneShiftProfile)
            cell->resetAction();
        if (const ActionData* action = actionOfCell(actions, cell)) {
            // The entry exists, because prepareKeyPictures used the same list and the same lookup.
            prepared[cell].waitForFinished();
            cell->setActionData(*action);
        }

        // Read after binding and assigned either way, so a cell that was grey on the old page is
        // released when its new action is not.
        const bool grey = TBActionCanvasLabel::isGreyedState(cell->actionData());
        cell->greyedNoDrag = grey;
        cell->greyedNoMenu = grey;
        cell->greyedNoReplaceQuery = grey;
        if (grey)
            cell->updateDisplay();

        qInfo() << Q_FUNC_INFO << cell->actionLocation();
        emit sigUpdateActionStatus(cell);

        // Knobs outside the strip models show the current level as their title, for example "60%"
        // at brightness 60. Without a device the brightness title is "0%".
        if (cell->controller() == QLatin1String("Knob") && !TBPageModels::isStripKnobModel(cell->deviceUUID())) {
            if (cell->actionUUID() == TBBuiltInActions::Brightness)
                cell->setPluginTitle(QStringLiteral("%1%").arg(brightness));
            else if (cell->actionUUID() == TBBuiltInActions::Microphone) {
                if (!microphoneRead) {
                    microphone = VolumeController().getMicrophoneVolume();
                    microphoneRead = true;
                }
                cell->setPluginTitle(QStringLiteral("%1%").arg(microphone));
            }
        }
    }

    // The mode decks show their page at once; the refresh enters the keystroke view first.
    if (refresh && modeSwitch)
        refreshDisplay();
}

// Gives the cells two pairs: name and path of the shown page, and name and path of the main
// profile. For a page in its own folder the pairs differ.
void TBDeviceDisplayWidget::assignProfileToCells(const QString& pageName, const QString& pagePath,
                                                 const QString& mainProfileName, const QString& mainProfilePath)
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        // The function buttons keep their own profile.
        if (cell->controller() == QLatin1String("btn"))
            continue;
        cell->setProfileKey(pageName);
        cell->setProfilePath(pagePath);
        cell->setCurrentProfileName(mainProfileName);
        cell->setMainProfilePath(mainProfilePath);
    }
}

// Must run while the cells still hold the old page's actions, since UUID and context are read from
// them. Empty cells and actions unavailable on the device are skipped.
void TBDeviceDisplayWidget::sendWillDisappearForPrivatePluginActions()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (TBPluginManager::isActionUnavailable(cell->deviceUUID(), cell->actionUUID()) || !cell->hasAction())
            continue;
        emit cell->sigWillDisappearForPrivatePluginAction(cell->actionUUID(), cell->context());
        cell->sendWillDisappear();
        cell->sendWillDisappearToSubActions(QStringList());
    }
}

// A cell whose own action is in the list gets the appear and title events itself; for another cell
// the list is passed on to its sub-actions. The private plugin signal goes out in both cases.
void TBDeviceDisplayWidget::sendWillAppearForPluginActions(const QStringList& actionUUIDs)
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (TBPluginManager::isActionUnavailable(cell->deviceUUID(), cell->actionUUID()) || !cell->hasAction())
            continue;
        emit cell->sigWillAppearForPrivatePluginAction(cell->actionUUID(), cell->context(), cell->settings());
        if (actionUUIDs.contains(cell->actionUUID())) {
            cell->sendWillAppear();
            cell->sendTitleParametersDidChange();
        } else {
            cell->sendWillAppearToSubActions(actionUUIDs);
            cell->sendTitleParametersDidChangeToSubActions(actionUUIDs);
        }
    }
}

// Acts on a change only, so a repeated call sends nothing twice. With a network deck attached just
// the flag changes.
void TBDeviceDisplayWidget::setOpenForPlugins(bool open)
{
    if (open == openForPlugins)
        return;
    // A network deck keeps the keys heard.
    if (!open && !tcpClient)
        sendKeysDisappear();
    // Switched between the two sends: disappear events go out before the flag is cleared, appear
    // events after it is set.
    openForPlugins = open;
    if (open && !tcpClient)
        sendKeysAppear();
}

// Also used when a network deck attaches to keys not heard until then. Within a cell the appear
// event precedes the title parameters, and the cell's own events precede those of its sub-actions.
void TBDeviceDisplayWidget::sendKeysAppear()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (TBPluginManager::isActionUnavailable(cell->deviceUUID(), cell->actionUUID()) || !cell->hasAction())
            continue;
        cell->sendWillAppear();
        cell->sendTitleParametersDidChange();
        cell->sendWillAppearToSubActions(QStringList());
        cell->sendTitleParametersDidChangeToSubActions(QStringList());
    }
}

// Counterpart of sendKeysAppear. It reads the actions from the cells, so they must still be bound
// when it runs.
void TBDeviceDisplayWidget::sendKeysDisappear()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (TBPluginManager::isActionUnavailable(cell->deviceUUID(), cell->actionUUID()) || !cell->hasAction())
            continue;
        cell->sendWillDisappear();
        cell->sendWillDisappearToSubActions(QStringList());
    }
}

// Stops at the first cell with an action and this inspector UUID; without a match nothing is sent.
void TBDeviceDisplayWidget::sendPropertyInspectorDidAppearFor(QString propertyInspectorUUID)
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (cell->hasAction() && cell->propertyInspectorUUID() == propertyInspectorUUID) {
            cell->sendPropertyInspectorDidAppear();
            return;
        }
    }
}

void TBDeviceDisplayWidget::sendPropertyInspectorDidDisappearFor(QString propertyInspectorUUID)
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (cell->hasAction() && cell->propertyInspectorUUID() == propertyInspectorUUID) {
            cell->sendPropertyInspectorDidDisappear();
            return;
        }
    }
}

// Takes in empty cells too, unlike the plugin loops above.
void TBDeviceDisplayWidget::updateCellDisplays()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels))
        cell->updateDisplay();
}
