// Key events of the decks and the plugin-side state of their keys: the
// routing to the cells and what plugins hear of the decks.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbactioncanvaswidget_p.h"

#include <QEvent>

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "imagestruct.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbkeycommands.h"
#include "plugins/tbpluginserver.h"
#include "tbdevice.h"
#include "utilities.h"

namespace {

using TBCanvasKeys::activate;
using TBCanvasKeys::cellAt;

// The routing families of the dispatch, in the order they are tested; the
// knob, strip and display-style families are in tbactioncanvaswidget_knobs.cpp.
enum RoutingFamily {
    FifteenKeys = 1,
    InformationKeys = TBModelInfo::InformationKeysRouting,
    SixKeys = 7,
    PortraitKeys = 9,
    ModeKeys = 11,
    // routeKeyEvent also arrives at this value by promotion: a row of family 11 is handled as 12
    // once its model is known to be revised.
    ModeKeysWithRelease = 12
};
constexpr int PortraitKeyCount = 15;


} // namespace

// Without a running plugin server the news is dropped. A connection carries the deck's name, a
// disconnection only its UUID.
void TBActionCanvasWidget::announceDeviceToPlugins(const QString& deviceUUID, const QString& name, bool connected)
{
    TBPluginServer* server = TBPluginServer::instance();
    if (!server)
        return;
    if (connected)
        server->broadcastDeviceDidConnect(deviceUUID, name);
    else
        server->broadcastDeviceDidDisconnect(deviceUUID);
}

// Serialises deck events so that one action never starts inside another. If a press opens a
// message box and the release arrives meanwhile, the nested call only queues the release and
// returns; the outer loop routes it once the press has finished.
void TBActionCanvasWidget::handleKeyEvents(TBDevice* tmpDevice, int actionLocation, int keyEvent)
{
    if (!tmpDevice)
        return;
    // Appended before the busy test, so an event arriving during another one is kept rather than
    // lost.
    pendingKeyEvents.append({tmpDevice, actionLocation, keyEvent});
    if (handlingKeyEvent)
        return;
    handlingKeyEvent = true;
    while (!pendingKeyEvents.isEmpty()) {
        // Taken out by value before routing, because a nested call may append to the list and
        // would invalidate a reference into it.
        const PendingKeyEvent next = pendingKeyEvents.takeFirst();
        // A deck closed meanwhile has nothing left to press.
        if (next.device)
            routeKeyEvent(next.device, next.actionLocation, next.keyEvent);
    }
    handlingKeyEvent = false;
}

// Finds the deck's cells and its routing family, then lets the family decide how the code maps to
// a cell and which events make it act. The caller guarantees a non-null device.
void TBActionCanvasWidget::routeKeyEvent(TBDevice* tmpDevice, int actionLocation, int keyEvent)
{
    const QString model = tmpDevice->getCurrentDeviceUUID();
    const QList<TBActionCanvasLabel*> cells = getActionCanvasLabels(model, QString());
    if (cells.isEmpty())
        return;
    // The row supplies the family and the flags tested below. Promotion from 11 to 12 needs both a
    // model that has a hardware revision and a recorded flag of true; an unknown revision counts
    // as unrevised.
    const TBModelInfo& info = TBModelCatalogue::row(model);
    // A revised deck reports its key releases too.
    const int family = info.routingFamily == ModeKeys && info.hardwareRevision && modelRevisionFlag(model).value_or(false)
                           ? ModeKeysWithRelease
                           : info.routingFamily;
    // True means that the family belongs to the knob code, even if the code matched no cell, so
    // nothing below may handle the event again.
    if (routeKnobEvent(family, tmpDevice, cells, actionLocation, keyEvent))
        return;
    switch (family) {
    case FifteenKeys: {
        // These decks report a key value, not a key number; the model's mapping turns it into the
        // location used for the lookup and the log.
        const int location = Utilities::getActionLocationByKeyValue(model, actionLocation);
        TBActionCanvasLabel* cell = cellAt(cells, location);
        if (!cell)
            return;
        logKeyEvent(location, cell, keyEvent);
        // Tested first, so a deck that sends one event per press never waits for a release,
        // whatever its other flags say.
        if (info.oneEventPerPress) {
            activate(cell);
        } else if (info.sceneKeys && location >= ImageStruct::FirstExtraKey && location <= ImageStruct::LastExtraKey) {
            // The small keys switch the profile while they hold no action of their own.
            const int n = location - ImageStruct::FirstExtraKey + 1;
            // Small keys accept only 1 and 0; other values end here, whereas runKeyProtocol would
            // pass them to activate. With n counted from FirstExtraKey, an empty key 1 goes to the
            // previous profile, key 2 to the default and later ones to the next.
            if (keyEvent == 1) {
                if (cell->hasAction()) {
                    emit sigPrintLog(n == 1 ? QStringLiteral("第一个按键被按下")
                                            : QStringLiteral("第%1个按键被按下").arg(n));
                    cell->performActionKeyDown();
                } else if (n == 1) {
                    emit sigSwitchToPreviousProfile(model);
                } else if (n == 2) {
                    emit sigSwitchToDefaultProfile(model);
                } else {
                    emit sigSwitchToNextProfile(model);
                }
            } else if (keyEvent == 0) {
                emit sigPrintLog(QStringLiteral("第%1个按键被抬起").arg(n));
                cell->performActionKeyUp();
            }
        } else {
            runKeyProtocol(cell, keyEvent, false);
        }
        break;
    }
    case PortraitKeys:
        // Only this family checks its range, 1 to 15, before sharing the direct lookup below,
        // where the reported number already is the location.
        if (actionLocation < 1 || actionLocation > PortraitKeyCount)
            return;
        Q_FALLTHROUGH();
    case InformationKeys:
    case SixKeys: {
        TBActionCanvasLabel* cell = cellAt(cells, actionLocation);
        if (!cell)
            return;
        logKeyEvent(actionLocation, cell, keyEvent);
        // The event value is logged but not tested: each report that finds a cell activates it.
        activate(cell);
        if (info.routingFamily == InformationKeys) {
            // Done after the action, so that the picture sent to the deck can show what the action
            // changed.
            cell->updateDisplay();
            cell->refreshKeyOnDevice();
        }
        break;
    }
    case ModeKeys:
    case ModeKeysWithRelease:
        routeModeDeckEvent(tmpDevice, cells, family == ModeKeysWithRelease, actionLocation, keyEvent);
        break;
    default:
        break;
    }
}

// Turns the reports of one key into picture and action steps. An ordinary cell with refreshFirst
// gets pressed, upload, key-down on event 1, then released, an upload if its kind wants one, and
// key-up on event 0. A cell that runs on release only shows itself pressed on 1 and does its work
// on 0.
void TBActionCanvasWidget::runKeyProtocol(TBActionCanvasLabel* cell, int keyEvent, bool refreshFirst)
{
    // Navigation and the random multi-action act once, on release, and never
    // get a key-up; so does a routine that runs its steps once through.
    const bool onRelease = TBKeyCommands::runsOnRelease(*cell);
    if (keyEvent == 1) {
        // Set before any upload, since the picture sent is meant to be the pressed one.
        cell->setPressed(true);
        if (refreshFirst)
            cell->refreshKeyOnDevice();
        if (!onRelease)
            cell->performActionKeyDown();
        if (!refreshFirst)
            cell->refreshKeyOnDevice();
    } else if (keyEvent == 0) {
        cell->setPressed(false);
        if (TBKeyCommands::refreshesOnRelease(*cell))
            cell->refreshKeyOnDevice();
        // Key-down is the call that starts an action, so a cell that skipped it on the press gets
        // it here in place of a key-up.
        if (onRelease)
            cell->performActionKeyDown();
        else
            cell->performActionKeyUp();
    } else {
        // A value other than 0 or 1 tells neither press nor release, so the cell is activated in
        // one go.
        activate(cell);
    }
}

void TBActionCanvasWidget::logKeyEvent(int location, TBActionCanvasLabel* cell, int keyEvent)
{
    // The three texts are passed to one arg call, which substitutes them in a single pass, so a
    // percent sign in the UUID is not taken for a placeholder. The wording is the same for
    // releases; keyEvent tells them apart.
    emit sigPrintLog(QStringLiteral("按键%1被按下，UUID是'%2' ， keyEvent = '%3'")
                         .arg(QString::number(location), cell->actionData().UUID, QString::number(keyEvent)));
}

// Compares addresses only and does not dereference the device. The callers take null as nothing to
// do.
TBDeviceDisplayWidget* TBActionCanvasWidget::displayWidgetOf(TBDevice* tmpDevice) const
{
    for (TBDeviceDisplayWidget* widget : displayWidgets) {
        if (widget->getDevice() == tmpDevice)
            return widget;
    }
    return nullptr;
}

TBActionCanvasLabel* TBActionCanvasWidget::tcpClientCell(QTcpSocket* tmpTcpClient, int actionLocation) const
{
    // Refused up front, since a null socket would otherwise match a widget that has no network
    // client.
    if (!tmpTcpClient)
        return nullptr;
    for (TBDeviceDisplayWidget* widget : displayWidgets) {
        // The first widget holding the socket ends the search, so the result is null if that deck
        // has no cell at the location.
        if (widget->getTcpClient() == tmpTcpClient)
            return cellAt(widget->getActionCanvasLabels(), actionLocation);
    }
    return nullptr;
}

// A network deck reports its keys by their location; navigation acts on press.
void TBActionCanvasWidget::handleTcpClientKeyEvents(QTcpSocket* tmpTcpClient, int actionLocation, int keyEvent)
{
    // Unlike runKeyProtocol, this path uploads the picture on both press and release, before the
    // action runs, and does not ask whether the cell runs on release. Events are handled at once,
    // without pendingKeyEvents.
    TBActionCanvasLabel* cell = tcpClientCell(tmpTcpClient, actionLocation);
    if (!cell)
        return;
    if (keyEvent == 0) {
        cell->setPressed(false);
        cell->refreshKeyOnDevice();
        cell->performActionKeyUp();
    } else if (keyEvent == 1) {
        cell->setPressed(true);
        cell->refreshKeyOnDevice();
        cell->performActionKeyDown();
    } else {
        activate(cell);
    }
}

void TBActionCanvasWidget::handleTcpClientDialEvents(QTcpSocket* tmpTcpClient, int actionLocation,
                                                     KnobActionType type, bool pressed)
{
    // The caller's pressed flag is handed on as it came, and sigKnobEventRouted is not emitted on
    // this path.
    if (TBActionCanvasLabel* cell = tcpClientCell(tmpTcpClient, actionLocation))
        cell->performDialAction(type, pressed);
}

void TBActionCanvasWidget::gotoPage(TBDevice* tmpDevice, int page)
{
    // The page number is passed on unchecked; limits are left to the display widget.
    if (TBDeviceDisplayWidget* widget = displayWidgetOf(tmpDevice))
        widget->gotoPage(page);
}

void TBActionCanvasWidget::gotoNextPage(TBDevice* tmpDevice)
{
    if (TBDeviceDisplayWidget* widget = displayWidgetOf(tmpDevice))
        widget->gotoNextPage();
}

void TBActionCanvasWidget::gotoPreviousPage(TBDevice* tmpDevice)
{
    if (TBDeviceDisplayWidget* widget = displayWidgetOf(tmpDevice))
        widget->gotoPreviousPage();
}

void TBActionCanvasWidget::displayChildWidget(TBDevice* tmpDevice, ActionData tmpActionData)
{
    if (TBDeviceDisplayWidget* widget = displayWidgetOf(tmpDevice))
        widget->displayChildWidget(tmpActionData);
}

void TBActionCanvasWidget::displayParentWidget(TBDevice* tmpDevice, ActionData tmpActionData)
{
    if (TBDeviceDisplayWidget* widget = displayWidgetOf(tmpDevice))
        widget->displayParentWidget(tmpActionData);
}

bool TBActionCanvasWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Limited to this widget itself, so a press on another watched object keeps the selection.
    // Taking the focus also takes it from whichever field had it.
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        clearCurrentSelection();
        setFocus(Qt::OtherFocusReason);
    }
    // The press is not consumed here; the base class decides, so normal handling continues.
    return QWidget::eventFilter(watched, event);
}
