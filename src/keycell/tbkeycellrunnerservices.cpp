/*
 * Connects the multi-action runner to one key cell: the runner asks for input, deck, plugin,
 * profile, desktop and cell operations, and this object forwards each to the cell, its device or a
 * shared helper. It keeps no run state of its own; the runner works on the cell's mutexes, flags
 * and sub-action index through state(). Most calls run directly on the calling thread, while
 * pasting and profile rotation are queued to the cell's thread through post(). Results for the
 * user interface leave as signals of the cell.
 */
#include "keycell/tbkeycellrunnerservices.h"

#include <QMetaObject>

#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "simulatedkeyboardevent.h"
#include "tbdevice.h"
#include "utilities.h"
#include "volumecontroller.h"

using KeyPressSteps::intOf;

TBMultiActionRunner::Services TBKeyCellRunnerServices::services()
{
    // One object implements all six service interfaces, so it must stay alive as long as the
    // runner uses any of them.
    return {this, this, this, this, this, this};
}

TBMultiActionRunner::State TBKeyCellRunnerServices::state()
{
    // Brace initialisation goes by position, so this order must follow the members of State.
    // subActionIndex is the field that a press on a carousel sets to the sub-action on show, which
    // is how the runner learns of it.
    return {cell.runningFlagsMutex, cell.runningFlags, cell.runnerMutex, cell.runnerWaitMutex,
            cell.runnerWait,        cell.repeatRunning, cell.subActionIndex};
}

// ---- Input ---------------------------------------------------------------------------

void TBKeyCellRunnerServices::sendKey(int code, bool character)
{
    SimulatedKeyboardEvent().sendKey(code, character);
}

void TBKeyCellRunnerServices::keyStroke(const QList<uchar>& codes)
{
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
}

void TBKeyCellRunnerServices::request(Request request)
{
    // The enum crosses over as a plain number, so the values of Request must stay in step with the
    // ones runRequest understands.
    KeyPressSteps::runRequest(int(request));
}

void TBKeyCellRunnerServices::toggleMicrophoneMute()
{
    VolumeController().toggleMicrophoneMute();
}

void TBKeyCellRunnerServices::mouseEvent(const QJsonObject& settings)
{
    KeyPressSteps::mouseEvent(settings);
}

// ---- Deck ----------------------------------------------------------------------------

void TBKeyCellRunnerServices::increaseBrightness(int step)
{
    cell.device->increaseBrightness(step);
}

void TBKeyCellRunnerServices::decreaseBrightness(int step)
{
    cell.device->decreaseBrightness(step);
}

void TBKeyCellRunnerServices::screenOff()
{
    cell.device->addScreenOffPack();
}

bool TBKeyCellRunnerServices::isHidOpen()
{
    return cell.device->isHidDeviceOpen();
}

void TBKeyCellRunnerServices::keyReport(const QList<QPair<uchar, bool>>& pairs)
{
    // The cell takes the upload mutex for this report, so the caller must not already hold it.
    cell.sendHardwareKeyReport(pairs);
}

void TBKeyCellRunnerServices::keyboardUp(const QPair<uchar, bool>& key)
{
    // The braces wrap the single key in the list that the device call takes.
    cell.device->addKeyboardUpCommand({key});
}

// ---- Plugins ---------------------------------------------------------------------------

int TBKeyCellRunnerServices::userDesiredState(const QString& actionUUID)
{
    TBPluginManager* manager = TBPluginManager::instance();
    // Without a plugin manager the manifest is empty, which leads to the same answer as an action
    // that does not mention the setting.
    const QJsonObject manifest = manager ? manager->actionManifest(actionUUID) : QJsonObject();
    const QString supported = QStringLiteral("SupportedInMultiActions");
    // The result is 1 only when the manifest names the setting and its value is not true. A
    // missing entry counts as supported and gives 0. toBool yields false for anything but a JSON
    // boolean, so a value written as text also gives 1.
    return manifest.contains(supported) && !manifest.value(supported).toBool() ? 1 : 0;
}

// Through the server, which then lets the plugin address the step's context;
// a server gone by then sends nothing.
TBMultiActionRunner::Plugins::Sender TBKeyCellRunnerServices::sender()
{
    // The guarded pointer is copied into the lambda, so the sender does not depend on this object
    // and may be kept after the call.
    QPointer<TBPluginServer> server = TBPluginServer::instance();
    return [server](const QJsonObject& event) {
        if (server)
            server->sendActionEvent(event);
    };
}

// ---- Profile -----------------------------------------------------------------------------

QString TBKeyCellRunnerServices::newActionId()
{
    return TBProfileManager::instance()->getNewActionID();
}

void TBKeyCellRunnerServices::storeSubActions(const QJsonArray& actions)
{
    cell.setSubActions(actions);
}

void TBKeyCellRunnerServices::storeOwnSettings(const QJsonObject& settings)
{
    cell.setOwnSettings(settings);
}

// ---- Desktop -----------------------------------------------------------------------------

void TBKeyCellRunnerServices::openWebUrl(const QString& url)
{
    Utilities::openWebUrl(url);
}

void TBKeyCellRunnerServices::sendHttpRequest(const QString& url)
{
    Utilities::sendHttpReqult(url, 2);
}

void TBKeyCellRunnerServices::openFile(const QString& path, bool isCmd, const QStringList& arguments)
{
    Utilities::openFile(path, isCmd, arguments, false);
}

void TBKeyCellRunnerServices::openApp(const QString& path)
{
    Utilities::OpenApp(path);
}

void TBKeyCellRunnerServices::killProcess(const QString& path, bool force)
{
    Utilities::killProcessByPath(path, force);
}

QString TBKeyCellRunnerServices::pluginDeviceId(const QString& model)
{
    // A model without an id entry gives an empty string.
    return Utilities::getDeviceInfo(model).value(QStringLiteral("id")).toString();
}

// ---- Cell ----------------------------------------------------------------------------------

QString TBKeyCellRunnerServices::ownUUID()
{
    return cell.m_actionData.UUID;
}

QJsonObject TBKeyCellRunnerServices::ownSettings()
{
    return cell.settingsObject();
}

QJsonArray TBKeyCellRunnerServices::subActions()
{
    // Returned by value: changing the array does not touch the cell, and edits have to go back
    // through storeSubActions.
    return cell.m_actionData.Actions;
}

int TBKeyCellRunnerServices::keyIndex()
{
    return cell.m_actionLocation;
}

QPoint TBKeyCellRunnerServices::position()
{
    // The column is x and the row is y.
    return {cell.m_column, cell.m_row};
}

QString TBKeyCellRunnerServices::deviceModel()
{
    return cell.deviceModel();
}

void TBKeyCellRunnerServices::pressHeldKey(uchar code)
{
    cell.pressHeldKey(code);
}

void TBKeyCellRunnerServices::releaseHeldKey(uchar code)
{
    cell.releaseHeldKey(code);
}

void TBKeyCellRunnerServices::typeText(const QString& text, bool sendEnter)
{
    // Runs at once on the calling thread, unlike pasteText below, which returns before the text
    // has been pasted.
    cell.onSendString(text, sendEnter);
}

// The clipboard is the GUI thread's.
void TBKeyCellRunnerServices::pasteText(const QString& text, bool sendEnter, bool restoreClipboard)
{
    // The lambda captures the cell and not this object, which may no longer exist when the queued
    // call runs. The cell pointer is good then, because post() ties the call to the cell's
    // lifetime.
    TBActionCanvasLabel* target = &cell;
    post([target, text, sendEnter, restoreClipboard]() { target->pasteText(text, sendEnter, restoreClipboard); });
}

// The profile store is the GUI thread's.
void TBKeyCellRunnerServices::rotateProfile(const QJsonObject& settings)
{
    TBActionCanvasLabel* target = &cell;
    // Settings are captured by value, so the page index is read later from the same settings the
    // step was started with.
    post([target, settings]() { target->rotateProfile(settings, intOf(settings, QStringLiteral("PageIndex"), 1), true); });
}

void TBKeyCellRunnerServices::post(std::function<void()> call)
{
    // Queued even when the caller is already on the cell's thread, so the call never runs inside
    // post() and the caller cannot count on its effect yet. Calls posted from one thread run in
    // the order they were posted, and those still waiting are dropped with the cell.
    QMetaObject::invokeMethod(&cell, std::move(call), Qt::QueuedConnection);
}

void TBKeyCellRunnerServices::emitStepShown(int next)
{
    // Emitted on the calling thread; over Qt's default connection type, a receiver living in
    // another thread gets it through its event loop.
    emit cell.sigUpdatePropertyInspectorStep(next);
}

void TBKeyCellRunnerServices::showToggleStep()
{
    // Connected before the emit so that the first step is shown too. UniqueConnection makes later
    // calls harmless: without it each toggle would add a connection and the slot would run once
    // more per emit. The connection type is otherwise automatic, so the slot runs on the cell's
    // thread even when a worker emits.
    QObject::connect(&cell, &TBActionCanvasLabel::sigUpdateMultiActionThisSendImage, &cell,
                     &TBActionCanvasLabel::onUpdateMultiActionThisSendImage, Qt::UniqueConnection);
    emit cell.sigUpdateMultiActionThisSendImage();
}

void TBKeyCellRunnerServices::emitStartAudio(int position)
{
    // The cell passes itself along, so the receiver knows which key the playback belongs to.
    emit cell.sigStartAudioPlay(&cell, position);
}

void TBKeyCellRunnerServices::emitStopAudio()
{
    emit cell.sigStopAudioPlay(QString());
}

void TBKeyCellRunnerServices::emitObsKeyDown(const QString& actionUUID, const QJsonObject& settings)
{
    emit cell.sigKeyDownForPrivatePluginAction(actionUUID, settings, false);
}

void TBKeyCellRunnerServices::emitYouTubeChatMessage(const QString& message)
{
    emit cell.sigSendYouTubeChatMessage(message);
}

void TBKeyCellRunnerServices::emitYouTubeViewersRequest()
{
    emit cell.sigGetYouTubeViewersCounts();
}

void TBKeyCellRunnerServices::emitProgressDisplay()
{
    // The device goes with the signal, so a receiver can tell which deck the display update
    // concerns.
    emit cell.sigUpdateActionProgressDisplay(cell.device);
}

void TBKeyCellRunnerServices::emitKnobPressedDisplay()
{
    emit cell.sigUpdateKnobPressedDisplay(cell.device);
}
