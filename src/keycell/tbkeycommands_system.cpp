// System: the computer's sleep and its launchers, web pages, programs opened
// and closed, the mouse, and the deck's own brightness and sleep.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include <QJsonArray>
#include <QTimer>

#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"
#include "tbdevice.h"
#include "utilities.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;
using Waits = TBMultiActionRunner::StepWaits;
using Step = TBMultiActionRunner::Step;
using Request = TBMultiActionRunner::Input::Request;

// Reads the settings once, then picks one of four events: 0 click, 1 double click, 2 move, 3
// wheel. The fallback of -1 for event and button matches no branch, so incomplete settings do
// nothing.
void KeyPressSteps::mouseEvent(const QJsonObject& settings)
{
    const int event = intOf(settings, QStringLiteral("mouseEventIndex"), -1);
    const int button = intOf(settings, QStringLiteral("mouseButtonIndex"), -1);
    const int mode = intOf(settings, QStringLiteral("mouseRadioButtonIndex"), -1);
    int x = intOf(settings, QStringLiteral("xCoordinate"), -1);
    int y = intOf(settings, QStringLiteral("yCoordinate"), -1);
    const int wheel = intOf(settings, QStringLiteral("amountOfWheelMovement"), 0);
    // Only when both coordinates are -1 does the event happen at the cursor. With x = -1 and y =
    // 50 the pair is kept as it is, and the move branch then refuses it because x is negative.
    if (x == -1 && y == -1) {
        const QPoint cursor = SimulatedMouseEvent::cursorPos();
        x = cursor.x();
        y = cursor.y();
    }
    // Keeps the cast to MouseButton within 0 to 5. The wheel branch reads the same setting as an
    // axis, 0 vertical and 1 horizontal, and so makes its own check.
    const bool isButton = button >= 0 && button <= 5;
    SimulatedMouseEvent mouse;
    // Mode 1 clears the fifth argument and mode 2 the fourth. Any other mode, the fallback -1
    // included, leaves both set.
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

// The request arrives as a plain int and is cast back to the enum here. A number that matches no
// case falls through the switch and does nothing, so a new Request needs its own case here as well
// as its row in addSystem.
void KeyPressSteps::runRequest(int request)
{
    SimulatedKeyboardEvent keyboard;
    switch (Request(request)) {
    case Request::ComputerSleep:
        keyboard.computerSleep();
        break;
    case Request::Calculator:
        keyboard.openCalculator();
        break;
    case Request::Mail:
        keyboard.openEmail();
        break;
    case Request::Music:
        keyboard.openMusic();
        break;
    case Request::HomePage:
        keyboard.openEdge();
        break;
    case Request::ControlPanel:
        keyboard.openControlPanel();
        break;
    }
}

// Cuts at spaces alone and gives quotes no meaning: the text -f "a b" becomes three parts, the
// last two each keeping one quote mark. Blank text gives an empty list.
QStringList KeyPressSteps::splitArguments(const QString& arguments)
{
    QStringList parts = arguments.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Tabs and line breaks are not split points, so they can still cling to a part. Trimming can
    // leave a part empty, for instance one that was a lone tab, which is why empty parts are
    // removed again afterwards.
    for (QString& part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts;
}

// appId is a position in the applications array, counted from 0. A position outside the array, or
// an entry without a path, gives an empty string, and both callers then open nothing.
QString KeyPressSteps::listedApplication(const QJsonObject& settings)
{
    const int appId = intOf(settings, QStringLiteral("appId"), 0);
    const QJsonArray applications = settings.value(QStringLiteral("applications")).toArray();
    if (appId < 0 || appId >= applications.size())
        return QString();
    return applications.at(appId).toObject().value(QStringLiteral("path")).toString();
}

namespace {

// Each launcher is a row of its own, its handlers made for its request.
template <Request request>
void addRequest(TBKeyCommands::Row& row)
{
    // The request is a template parameter and not a captured variable, so the handlers need no
    // capture and each launcher gets its own pair.
    row.set({TBKeyCommands::KeyDown, TBKeyCommands::FullPress}, [](const TBKeyCommands::Press&) {
        runRequest(int(request));
    });
    row.step = [](TBMultiActionRunner& runner, const Step&) {
        runner.services().input->request(request);
        return Waits::Both;
    };
}

// Leaves the current handler first and sends the pack from the event loop about 1 ms later. The
// device is the timer's context object, so if it is destroyed in between, the lambda does not run
// and its pointer is not used.
void screenOffSoon(TBDevice* device)
{
    QTimer::singleShot(1, device, [device]() { device->addScreenOffPack(); });
}

}  // namespace

// Each row gets handlers for presses and a step for runs of several actions. Press handlers call
// Utilities, the simulated input classes or the cell directly, while steps reach the same kind of
// work through runner.services(). A change to what an action does therefore usually has to be made
// in both.
void TBKeyCommands::addSystem(Table& t)
{
    addRequest<Request::ComputerSleep>(t.row(B::ComputerSleep));
    addRequest<Request::Calculator>(t.row(B::Calculator));
    addRequest<Request::Mail>(t.row(B::Mail));
    addRequest<Request::Music>(t.row(B::Music));
    addRequest<Request::HomePage>(t.row(B::HomePage));
    addRequest<Request::ControlPanel>(t.row(B::ControlPanel));

    // Without the browser the address is only requested.
    Row& website = t.row(B::Website);
    website.set({KeyDown, FullPress}, [](const Press& p) {
        const QString path = stringOf(p.edited, QStringLiteral("path"));
        // True is the fallback, so settings without openInBrowser open the page in the browser.
        if (boolOf(p.edited, QStringLiteral("openInBrowser"), true))
            Utilities::openWebUrl(path);
        else
            Utilities::sendHttpReqult(path, 2);
    });
    website.step = [](TBMultiActionRunner& runner, const Step& step) {
        const QString path = stringOf(step.settings, QStringLiteral("path"));
        if (boolOf(step.settings, QStringLiteral("openInBrowser"), true))
            runner.services().desktop->openWebUrl(path);
        else
            runner.services().desktop->sendHttpRequest(path);
        return Waits::Both;
    };

    // The program's window shows as the key's own action asks only on key-down.
    Row& open = t.row(B::OpenProgram);
    open.on[KeyDown] = [](const Press& p) {
        // Two sources are mixed here: the path comes from the edited settings, while the command
        // flag, the arguments and the show state come from the key's own action.
        Utilities::openFile(stringOf(p.edited, QStringLiteral("path")), boolOf(p.own, QStringLiteral("isCmd")),
                            splitArguments(stringOf(p.own, QStringLiteral("appArguments"))),
                            boolOf(p.own, QStringLiteral("openShowState")));
    };
    open.on[FullPress] = [](const Press& p) {
        Utilities::openFile(stringOf(p.edited, QStringLiteral("path")), boolOf(p.own, QStringLiteral("isCmd")),
                            splitArguments(stringOf(p.own, QStringLiteral("appArguments"))), false);
    };
    open.step = [](TBMultiActionRunner& runner, const Step& step) {
        const QJsonObject& s = step.settings;
        // A step has a single settings object, so path, flag and arguments all come from it, and
        // no show state is passed.
        runner.services().desktop->openFile(stringOf(s, QStringLiteral("path")), boolOf(s, QStringLiteral("isCmd")),
                                            splitArguments(stringOf(s, QStringLiteral("appArguments"))));
        return Waits::Both;
    };

    Row& apps = t.row(B::OpenApps);
    apps.set({KeyDown, FullPress}, [](const Press& p) {
        const QString path = listedApplication(p.edited);
        // An empty path means that nothing valid is chosen in the list, so nothing is opened.
        if (!path.isEmpty())
            Utilities::OpenApp(path);
    });
    apps.step = [](TBMultiActionRunner& runner, const Step& step) {
        const QString path = listedApplication(step.settings);
        if (!path.isEmpty())
            runner.services().desktop->openApp(path);
        return Waits::Both;
    };

    // Key-down closes what the key's own action names; the whole press what the edited one does.
    Row& close = t.row(B::CloseProgram);
    close.on[KeyDown] = [](const Press& p) {
        Utilities::killProcessByPath(stringOf(p.own, QStringLiteral("path")), boolOf(p.own, QStringLiteral("forceOut")));
    };
    close.on[FullPress] = [](const Press& p) {
        Utilities::killProcessByPath(stringOf(p.edited, QStringLiteral("path")),
                                     boolOf(p.edited, QStringLiteral("forceOut")));
    };
    close.step = [](TBMultiActionRunner& runner, const Step& step) {
        runner.services().desktop->killProcess(stringOf(step.settings, QStringLiteral("path")),
                                               boolOf(step.settings, QStringLiteral("forceOut")));
        return Waits::Both;
    };

    Row& mouse = t.row(B::MouseEvent);
    mouse.set({KeyDown, FullPress}, [](const Press& p) { mouseEvent(p.edited); });
    // Turning is left to the cell. A knob passes just the kind of turn, while a group turn also
    // hands over the edited settings.
    mouse.on[Knob] = [](const Press& p) { p.cell.knobMouseEvent(p.kind); };
    mouse.on[GroupTurn] = [](const Press& p) { p.cell.groupWheelStep(p.kind, p.edited); };
    mouse.step = [](TBMultiActionRunner& runner, const Step& step) {
        runner.services().input->mouseEvent(step.settings);
        return Waits::Both;
    };

    // Held down, the deck's brightness keeps changing until the key comes up.
    Row& brightness = t.row(B::Brightness);
    brightness.on[KeyDown] = [](const Press& p) {
        // The loop gets its direction from the key's own action, whereas the whole press below
        // reads the edited one.
        p.cell.runner->startBrightnessLoop(intOf(p.own, QStringLiteral("actionIdx"), 0));
    };
    brightness.on[FullPress] = [](const Press& p) {
        const int actionIdx = intOf(p.edited, QStringLiteral("actionIdx"), 0);
        // Leaves before the signal, so an index other than 0 (up by 5) or 1 (down by 5) changes no
        // brightness and refreshes no progress display.
        if (actionIdx != 0 && actionIdx != 1)
            return;
        TBDevice* device = p.cell.device;
        actionIdx == 0 ? device->increaseBrightness(5) : device->decreaseBrightness(5);
        emit p.cell.sigUpdateActionProgressDisplay(device);
    };
    // Release does nothing but clear this flag of the cell, so it has to stay paired with the loop
    // started on key-down.
    brightness.on[KeyUp] = [](const Press& p) { p.cell.repeatRunning = false; };
    // The kind of turn is all that is passed on, so actionIdx plays no part when a knob is turned.
    brightness.set({Knob, GroupTurn}, [](const Press& p) { p.cell.brightnessStep(p.kind); });
    brightness.step = [](TBMultiActionRunner& runner, const Step& step) {
        // The same two directions as for a press, but no progress signal is emitted from here.
        const int actionIdx = intOf(step.settings, QStringLiteral("actionIdx"), 0);
        if (actionIdx == 0)
            runner.services().deck->increaseBrightness(5);
        else if (actionIdx == 1)
            runner.services().deck->decreaseBrightness(5);
        return Waits::Both;
    };

    // The deck's screens go dark on release, or at once in a run.
    Row& sleep = t.row(B::DeviceSleep);
    // The key-down stage gets no handler here, so pressing the key without letting go does not
    // darken the screens.
    sleep.set({KeyUp, FullPress}, [](const Press& p) { screenOffSoon(p.cell.device); });
    sleep.step = [](TBMultiActionRunner& runner, const Step&) {
        runner.services().deck->screenOff();
        return Waits::Both;
    };
}
