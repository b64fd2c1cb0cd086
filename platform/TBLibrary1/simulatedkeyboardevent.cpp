/*
 * Turns requests for keys, typed text and desktop programs into calls on the process-wide
 * SimulatedInputBackend, keeping no state in the handle itself. Both combination overloads end in
 * sendChord: the one taking names looks up the codes first, and sendChord then either locks the
 * session or sends the keys. The program launchers build an argument list and pass it on with a
 * short request name. Flags and the SimulateFunction reach only the debug log.
 */
#include "simulatedkeyboardevent.h"

#include "desktopapplicationfinder.h"
#include "hotkeykeyvaluehandler.h"
#include "simulatedinputbackend.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(lcKeys, "tb.input.keys", QtWarningMsg)

const uchar kLeftWin = 91;
const uchar kRightWin = 92;
// The virtual-key code of a letter is its capital's ASCII code, so L is 76.
const uchar kLetterL = 76;

// Widens the codes to the backend's int list. The order must be kept, since keys go down in list
// order and come up in reverse.
QList<int> toInts(const QList<uchar>& codes)
{
    QList<int> out;
    for (uchar c : codes)
        out << int(c);
    return out;
}

} // namespace

// A chord of one key, so press and release leave in one batch whatever the flag says. To hold a
// key, use sendKeyDown and sendKeyUp.
void SimulatedKeyboardEvent::sendKey(int vk, bool flag)
{
    qCDebug(lcKeys) << "key" << vk << "flag" << flag;
    SimulatedInputBackend::instance().chord({vk}, 1);
}

// Nothing here releases the key again: the caller must follow with sendKeyUp for the same code.
void SimulatedKeyboardEvent::sendKeyDown(int vk)
{
    SimulatedInputBackend::instance().key(vk, true);
}

void SimulatedKeyboardEvent::sendKeyUp(int vk)
{
    SimulatedInputBackend::instance().key(vk, false);
}

void SimulatedKeyboardEvent::sendString(const QString& text)
{
    SimulatedInputBackend::instance().typeText(text);
}

bool SimulatedKeyboardEvent::isWinL(const QList<uchar>& codes)
{
    // The size test comes first because last() needs a non-empty list. {91, 76} and {91, 92, 76}
    // pass; {76, 91} fails here, and {91, 16, 76} fails in the loop because 16 is no Win key.
    if (codes.size() < 2 || codes.last() != kLetterL)
        return false;
    for (int i = 0; i < codes.size() - 1; ++i) {
        if (codes.at(i) != kLeftWin && codes.at(i) != kRightWin)
            return false;
    }
    return true;
}

void SimulatedKeyboardEvent::implementSimulateKeyboardInput(const QList<uchar>& codes, bool flag,
                                                            SimulateFunction function)
{
    qCDebug(lcKeys) << "combination" << codes << "flag" << flag << "function" << function;
    sendChord(codes, 1);
}

void SimulatedKeyboardEvent::implementSimulateKeyboardInput(const QStringList& names, bool flag,
                                                            SimulateFunction function)
{
    QList<uchar> codes;
    for (const QString& name : names) {
        const quint8 vk = HotkeyKeyValueHandler::instance()->getValue(name);
        // A name whose value is 0 is dropped and the others are still sent. If none is left,
        // sendChord gets an empty list and does nothing.
        if (vk)
            codes << vk;
    }
    implementSimulateKeyboardInput(codes, flag, function);
}

void SimulatedKeyboardEvent::sendChord(const QList<uchar>& codes, int repeat)
{
    // Tested before the Win+L case, so a repeat of 0 does not lock the session either.
    if (codes.isEmpty() || repeat <= 0)
        return;
    // The desktop's own lock is more reliable than hoping a Win+L binding
    // exists, and locking once is what any number of Win+L presses does.
    if (isWinL(codes)) {
        SimulatedInputBackend::instance().lockSession();
        return;
    }
    SimulatedInputBackend::instance().chord(toInts(codes), repeat);
}

void SimulatedKeyboardEvent::computerSleep()
{
    SimulatedInputBackend::instance().suspend();
}

void SimulatedKeyboardEvent::openCalculator()
{
    SimulatedInputBackend::instance().launch(
        QStringLiteral("calculator"),
        DesktopApplicationFinder::find({}, {{QStringLiteral("Calculator")}}));
}

void SimulatedKeyboardEvent::openEmail()
{
    // xdg-email is preferred when it is on the PATH; otherwise its argument list is replaced by
    // what the finder returns for mailto.
    QStringList argv{QStringLiteral("xdg-email")};
    if (QStandardPaths::findExecutable(argv.first()).isEmpty())
        argv = DesktopApplicationFinder::find({QStringLiteral("x-scheme-handler/mailto")},
                                              {{QStringLiteral("Email")}});
    SimulatedInputBackend::instance().launch(QStringLiteral("email"), argv);
}

void SimulatedKeyboardEvent::openMusic()
{
    SimulatedInputBackend::instance().launch(
        QStringLiteral("music"),
        DesktopApplicationFinder::find(
            {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-vorbis+ogg"),
             QStringLiteral("audio/flac")},
            {{QStringLiteral("Audio"), QStringLiteral("Player")}}));
}

void SimulatedKeyboardEvent::openEdge()
{
    // The web browser on a blank page.
    const QString blank = QStringLiteral("about:blank");
    QStringList argv = DesktopApplicationFinder::find(
        {QStringLiteral("x-scheme-handler/http"), QStringLiteral("text/html")},
        {{QStringLiteral("WebBrowser")}}, blank);
    // xdg-open is the fallback for an empty finder result. It gets the blank page too, because it
    // needs something to open.
    if (argv.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        argv = QStringList{QStringLiteral("xdg-open"), blank};
    SimulatedInputBackend::instance().launch(QStringLiteral("browser"), argv);
}

void SimulatedKeyboardEvent::openControlPanel()
{
    SimulatedInputBackend::instance().launch(
        QStringLiteral("settings"),
        DesktopApplicationFinder::find(
            {}, {{QStringLiteral("Settings"), QStringLiteral("X-GNOME-SystemSettings")},
                 {QStringLiteral("Settings"), QStringLiteral("DesktopSettings")},
                 {QStringLiteral("Settings")}}));
}
