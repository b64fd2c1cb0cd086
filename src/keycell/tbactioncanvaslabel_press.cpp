// What a deck key does when it is pressed and released: the built-in actions
// run here, the integrations are handed their actions by signal, and every
// other action hears keyDown and keyUp through the plugin server.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <iterator>

#include "core/tbbuiltinactions.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"
#include "tbdevice.h"
#include "utilities.h"
#include "volumecontroller.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;

// ---- Steps shared with the multi-action runner ------------------------------------

bool KeyPressSteps::runSystemRequest(const QString& id)
{
    SimulatedKeyboardEvent keyboard;
    if (id == B::ComputerSleep)
        keyboard.computerSleep();
    else if (id == B::Calculator)
        keyboard.openCalculator();
    else if (id == B::Mail)
        keyboard.openEmail();
    else if (id == B::Music)
        keyboard.openMusic();
    else if (id == B::HomePage)
        keyboard.openEdge();
    else if (id == B::ControlPanel)
        keyboard.openControlPanel();
    else
        return false;
    return true;
}

int KeyPressSteps::mediaKeyCode(int actionIdx)
{
    static const int codes[] = {177, 179, 176, 178, 173, 175, 174};
    return actionIdx >= 0 && actionIdx < int(std::size(codes)) ? codes[actionIdx] : 0;
}

int KeyPressSteps::vmixKeyCode(int shortcutIdx)
{
    static const char keys[] = "1234567890ABH";
    return shortcutIdx >= 0 && shortcutIdx < int(sizeof(keys)) - 1 ? keys[shortcutIdx] : 0;
}

void KeyPressSteps::mouseEvent(const QJsonObject& settings)
{
    const int event = intOf(settings, QStringLiteral("mouseEventIndex"), -1);
    const int button = intOf(settings, QStringLiteral("mouseButtonIndex"), -1);
    const int mode = intOf(settings, QStringLiteral("mouseRadioButtonIndex"), -1);
    int x = intOf(settings, QStringLiteral("xCoordinate"), -1);
    int y = intOf(settings, QStringLiteral("yCoordinate"), -1);
    const int wheel = intOf(settings, QStringLiteral("amountOfWheelMovement"), 0);
    if (x == -1 && y == -1) {
        const QPoint cursor = SimulatedMouseEvent::cursorPos();
        x = cursor.x();
        y = cursor.y();
    }
    const bool isButton = button >= 0 && button <= 5;
    SimulatedMouseEvent mouse;
    if (event == 0 && isButton)
        mouse.simulateMouseClick(MouseButton(button), x, y, mode != 2, mode != 1, true, SimulateBySendInput);
    else if (event == 1 && isButton)
        mouse.simulateMouseDoubleClick(MouseButton(button), x, y, true, SimulateBySendInput);
    else if (event == 2 && x >= 0 && y >= 0)
        mouse.simulateMouseMove(x, y, true, SimulateBySendInput);
    else if (event == 3 && (button == 0 || button == 1))
        mouse.simulateMouseWheelMovement(button == 0 ? MouseVerticalWheel : MouseHorizontalWheel, wheel,
                                         SimulateBySendInput);
}

void KeyPressSteps::openWebsite(const QJsonObject& settings)
{
    const QString path = stringOf(settings, QStringLiteral("path"));
    if (boolOf(settings, QStringLiteral("openInBrowser"), true))
        Utilities::openWebUrl(path);
    else
        Utilities::sendHttpReqult(path, 2);
}

QStringList KeyPressSteps::splitArguments(const QString& arguments)
{
    QStringList parts = arguments.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts;
}

void KeyPressSteps::openListedApplication(const QJsonObject& settings)
{
    const int appId = intOf(settings, QStringLiteral("appId"), 0);
    const QJsonArray applications = settings.value(QStringLiteral("applications")).toArray();
    if (appId < 0 || appId >= applications.size())
        return;
    const QString path = applications.at(appId).toObject().value(QStringLiteral("path")).toString();
    if (!path.isEmpty())
        Utilities::OpenApp(path);
}

bool KeyPressSteps::isPlayableAudio(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        qCritical().noquote() << QStringLiteral("音频文件不存在");
        return false;
    }
    if (!file.isFile()) {
        qCritical().noquote() << QStringLiteral("无法识别当前音频文件路径！");
        return false;
    }
    return true;
}

// ---- Key-down, key-up and the whole press ---------------------------------------------

void TBActionCanvasLabel::performActionKeyDown()
{
    if (!isActionAvailable())
        return;
    dispatchPress(m_actionData.UUID, false, false, 0);
}

void TBActionCanvasLabel::performActionKeyUp()
{
    if (!isActionAvailable())
        return;
    const QString id = m_actionData.UUID;
    const QJsonObject own = settingsObject();
    if (B::isSuperHotkey(id)) {
        superHotkey(SuperPhase::KeyUp);
    } else if (id == B::Brightness || id == B::Multimedia) {
        repeatRunning = false;
    } else if (id == B::DeviceSleep) {
        QTimer::singleShot(1, device, [dev = device]() { dev->addScreenOffPack(); });
    } else if (id == B::Routine) {
        if (intOf(own, QStringLiteral("enablingCycle"), 0) == 1 && intOf(own, QStringLiteral("cycleMode"), 0) == 1)
            stopRepeatLoops();
    } else if (id == B::Carousel) {
        const int n = m_actionData.Actions.size();
        if (n > 0)
            startPerformMultiAction((carouselCounter - 1) % n);
    } else if (B::isHotkey(id)) {
        hotkeyKeyUp();
    } else {
        sendKeyUp();
    }
}

void TBActionCanvasLabel::performAction(bool pressKey, bool releaseKey, int releaseDelay, QString actionUUID)
{
    // The availability is the own action's, also for an id given by the caller.
    if (TBPluginManager::isActionUnavailable(deviceModel(), m_actionData.UUID))
        return;
    const QString id = actionUUID.isEmpty() ? m_actionData.UUID : actionUUID;
    if (id.isEmpty())
        return;
    if (!pressKey && releaseKey) {
        sendKeyUp();
        return;
    }
    dispatchPress(id, true, releaseKey, releaseDelay);
}

// Key-down and the whole press share their rows; fullPress marks where they differ.
void TBActionCanvasLabel::dispatchPress(const QString& id, bool fullPress, bool releaseKey, int releaseDelay)
{
    const QJsonObject edited = editedSettings();
    const QJsonObject own = settingsObject();
    const int actionIdx = intOf(edited, QStringLiteral("actionIdx"), 0);

    if (id == B::BackToParent || id == B::OpenChild) {
        if (id == B::BackToParent)
            emit doubleClickedReturnAction(m_actionData);
        else
            emit doubleClickedFolderAction(m_actionData);
        emit sigShowSelectActionTipsWidget();
    } else if (id == B::ProfileRotate) {
        rotateProfile(edited, intOf(own, QStringLiteral("PageIndex"), 1), !fullPress);
    } else if (id == B::PagePrevious) {
        emit sigPreviousPage();
    } else if (id == B::PageNext) {
        emit sigNextPage();
    } else if (id == B::PageGoto) {
        emit sigGotoPage(intOf(own, QStringLiteral("PageIndex"), 1));
    } else if (fullPress && id == B::DeviceSleep) {
        QTimer::singleShot(1, device, [dev = device]() { dev->addScreenOffPack(); });
    } else if (fullPress && id == B::Carousel) {
        const int n = m_actionData.Actions.size();
        if (n > 0)
            startPerformMultiAction((carouselCounter - 1) % n);
    } else if (id == B::Brightness) {
        if (!fullPress) {
            const int ownIdx = intOf(own, QStringLiteral("actionIdx"), 0);
            startRepeatLoop([this, ownIdx]() {
                const auto step = [this, ownIdx]() {
                    if (ownIdx != 0 && ownIdx != 1)
                        return;
                    ownIdx == 0 ? device->increaseBrightness(5) : device->decreaseBrightness(5);
                    emit sigUpdateActionProgressDisplay(device);
                };
                step();
                QThread::msleep(250);
                while (repeatRunning) {
                    step();
                    QThread::msleep(50);
                }
            });
        } else if (actionIdx == 0 || actionIdx == 1) {
            actionIdx == 0 ? device->increaseBrightness(5) : device->decreaseBrightness(5);
            emit sigUpdateActionProgressDisplay(device);
        }
    } else if (runSystemRequest(id)) {
    } else if (id == B::Microphone) {
        VolumeController().toggleMicrophoneMute();
        if (fullPress) {
            emit sigUpdateActionProgressDisplay(device);
            emit sigUpdateKnobPressedDisplay(device);
        } else {
            emit sigUpdateKnobPressedDisplay(device);
            emit sigUpdateActionProgressDisplay(device);
        }
    } else if (id == B::Website) {
        openWebsite(edited);
    } else if (B::isHotkey(id)) {
        fullPress ? hotkeyFullPress() : hotkeyKeyDown();
    } else if (id == B::HotkeySwitch) {
        hotkeySwitch();
    } else if (B::isSuperHotkey(id)) {
        superHotkey(fullPress ? SuperPhase::FullPress : SuperPhase::KeyDown);
    } else if (id == B::OpenProgram) {
        Utilities::openFile(stringOf(edited, QStringLiteral("path")), boolOf(own, QStringLiteral("isCmd")),
                            splitArguments(stringOf(own, QStringLiteral("appArguments"))),
                            !fullPress && boolOf(own, QStringLiteral("openShowState")));
    } else if (id == B::OpenApps) {
        openListedApplication(edited);
    } else if (id == B::CloseProgram) {
        const QJsonObject& from = fullPress ? edited : own;
        Utilities::killProcessByPath(stringOf(from, QStringLiteral("path")), boolOf(from, QStringLiteral("forceOut")));
    } else if (B::isText(id)) {
        sendText(edited, id);
    } else if (id == B::Multimedia) {
        const int code = mediaKeyCode(actionIdx);
        if (code == 0)
            return;
        SimulatedKeyboardEvent().sendKey(code, false);
        if (actionIdx == 5 || actionIdx == 6)
            emit sigUpdateActionProgressDisplay(device);
        if (actionIdx >= 4)
            emit sigUpdateKnobPressedDisplay(device);
        if (!fullPress && (actionIdx == 5 || actionIdx == 6)) {
            startRepeatLoop([this, code]() {
                QThread::msleep(250);
                while (repeatRunning) {
                    SimulatedKeyboardEvent().sendKey(code, false);
                    emit sigUpdateActionProgressDisplay(device);
                    emit sigUpdateKnobPressedDisplay(device);
                    QThread::msleep(10);
                }
            });
        }
    } else if (id == B::MouseEvent) {
        mouseEvent(edited);
    } else if (id == B::PlayAudio) {
        if (isPlayableAudio(stringOf(edited, QStringLiteral("path"))))
            emit sigStartAudioPlay(this, -1);
    } else if (id == B::StopAudio) {
        emit sigStopAudioPlay(QString());
    } else if (id == B::Routine || id == B::Toggle) {
        bool running = false;
        {
            QMutexLocker locker(&runningFlagsMutex);
            running = runningFlags.contains(QString::number(m_actionLocation));
        }
        if (intOf(own, QStringLiteral("enablingCycle"), 0) == 1 && running)
            stopRepeatLoops();
        else
            startPerformMultiAction(-1);
    } else if (id == B::Carousel || id == B::Random) {
        // The carousel runs its shown step at key-up; a random action runs nothing here.
    } else if (B::isObsIntegration(id)) {
        emit sigKeyDownForPrivatePluginAction(id, edited, false);
    } else if (id == B::VmixShortcut) {
        if (const int key = vmixKeyCode(intOf(edited, QStringLiteral("shortcutIdx"), 0)))
            SimulatedKeyboardEvent().sendKey(key, true);
    } else if (id == B::YouTubeChatMessage) {
        emit sigSendYouTubeChatMessage(stringOf(edited, QStringLiteral("chatmessage")));
    } else if (id == B::YouTubeViewers) {
        emit sigGetYouTubeViewersCounts();
    } else {
        sendKeyDown();
        if (fullPress && releaseKey) {
            const QString longpress = QStringLiteral("longpress");
            const int delay = own.contains(longpress) && own.value(longpress).toBool() ? 3015 : releaseDelay;
            // The release goes to the action pressed, also when the caller
            // addressed a sub-action only for the press.
            const int pressedIndex = subActionIndex;
            QTimer::singleShot(delay, this, [this, pressedIndex]() {
                const int current = subActionIndex;
                subActionIndex = pressedIndex;
                sendKeyUp();
                subActionIndex = current;
            });
        }
    }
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
