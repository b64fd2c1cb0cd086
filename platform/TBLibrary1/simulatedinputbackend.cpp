/*
 * Sends synthetic keys, text, pointer moves, buttons and wheel turns to an X server through XTEST,
 * or appends them as JSON lines to a file when recording. The constructor picks the mode once, and
 * without a usable display the input calls are dropped after a single warning. A key or character
 * becomes a keysym and then a keycode, borrowing an unused keycode where the layout lacks the
 * symbol. m_mutex guards the display connection, the borrowed keycodes, the wheel remainders and
 * the recorded pointer. Locking, suspending and launching need no X connection; they use logind or
 * child processes.
 */
#include "simulatedinputbackend.h"

#include "childprocesshelper.h"
#include "hotkeykeyvaluehandler.h"
#include "mediakeysdirect.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QVector>
#include <QtConcurrent>

#include <unistd.h>

// Xlib last: its macros (None, Bool, KeyPress ...) must not reach Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const int kWheelNotch = 120;

// Either sign counts. A Wayland session often sets DISPLAY as well, for Xwayland, so DISPLAY alone
// does not prove a real X server.
bool onWayland()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// Blocks for up to 5 seconds, which is why the callers run it on a pool thread. replyOut is
// written only on success.
bool logindCall(const QString& path, const QString& interface, const QString& method,
                const QVariantList& args, QDBusMessage* replyOut = nullptr)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), path, interface, method);
    call.setArguments(args);
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "logind" << method << "failed:" << reply.errorMessage();
        return false;
    }
    if (replyOut)
        *replyOut = reply;
    return true;
}

} // namespace

// A spare keycode is either in spareFree or a value in spareByKeysym, not both, and spareOrder
// lists each key of spareByKeysym once. Code that changes one of the three has to keep the others
// in step.
struct SimulatedInputBackend::XState {
    Display* dpy = nullptr;
    QVector<int> spareFree;                // keycodes no keysym uses
    QHash<unsigned long, int> spareByKeysym;
    QList<unsigned long> spareOrder;       // least recently used first
};

// Built on first use and destroyed at program exit, which is when the borrowed keycodes are given
// back.
SimulatedInputBackend& SimulatedInputBackend::instance()
{
    static SimulatedInputBackend backend;
    return backend;
}

SimulatedInputBackend::SimulatedInputBackend()
{
    const QString choice = qEnvironmentVariable("TB_INPUT_BACKEND");
    if (choice.startsWith(QLatin1String("record:"))) {
        m_mode = Mode::Record;
        // "record:/tmp/events" leaves "/tmp/events". Returning here, before any X call, lets
        // recording work without a display.
        m_recordPath = choice.mid(int(qstrlen("record:")));
        return;
    }
    if (!choice.isEmpty() && choice != QLatin1String("xtest"))
        qWarning() << "TB_INPUT_BACKEND: unknown value" << choice << "- using X11";
    // Leaving early keeps m_x null and the mode other than XTest, so usable refuses the later
    // events and the destructor has nothing to restore.
    if (onWayland() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;

    // Xlib wants this before its other calls when several threads may use it; m_mutex covers only
    // the calls made by this class.
    XInitThreads();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        qWarning() << "simulated input: the X server has no XTEST extension";
        XCloseDisplay(dpy);
        return;
    }
    m_x = std::make_unique<XState>();
    m_x->dpy = dpy;

    // Keycodes without any keysym carry characters and keys that the current
    // layout lacks; they are remapped on demand and restored at exit.
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(dpy, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(dpy, KeyCode(minKeycode), maxKeycode - minKeycode + 1,
                                      &perKeycode);
    if (map) {
        // The map holds perKeycode entries for each keycode, starting at minKeycode: with a
        // minimum of 8 and 7 entries each, keycode 10 starts at index 14. A keycode is spare only
        // if its whole row is NoSymbol.
        for (int kc = minKeycode; kc <= maxKeycode; ++kc) {
            bool unused = true;
            for (int i = 0; i < perKeycode; ++i)
                unused = unused && map[(kc - minKeycode) * perKeycode + i] == NoSymbol;
            if (unused)
                m_x->spareFree << kc;
        }
        XFree(map);
    }
    m_mode = Mode::XTest;
}

SimulatedInputBackend::~SimulatedInputBackend()
{
    if (!m_x)
        return;
    // The mapping belongs to the server and outlives this client, so borrowed keycodes go back to
    // NoSymbol. Those still in spareFree were not changed.
    KeySym none = NoSymbol;
    for (int kc : qAsConst(m_x->spareByKeysym))
        XChangeKeyboardMapping(m_x->dpy, kc, 1, &none, 1);
    XCloseDisplay(m_x->dpy);
}

bool SimulatedInputBackend::usable(const char* what)
{
    if (m_mode == Mode::XTest)
        return true;
    if (!m_warned) {
        m_warned = true;
        qWarning() << "simulated input is not available (no X11 display);" << what
                   << "and every later simulated event are ignored";
    }
    return false;
}

void SimulatedInputBackend::record(QJsonObject line)
{
    QFile file(m_recordPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!m_warned) {
            m_warned = true;
            qWarning() << "simulated input: cannot write the record" << m_recordPath;
        }
        return;
    }
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

// Has to run before a keysym is looked up, or Xlib may answer from an outdated map. XNextEvent
// blocks on an empty queue, hence the XPending test before each call.
void SimulatedInputBackend::processPendingEvents()
{
    // Keeps Xlib's keyboard map current when the layout (or our remapping)
    // changes: the server tells every client with MappingNotify.
    while (XPending(m_x->dpy)) {
        XEvent event;
        XNextEvent(m_x->dpy, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
}

// Gives the keysym a keycode of its own by remapping a spare one, or 0 when the keyboard has no
// spare at all. With 200 and 201 free, keysym A takes 200 and B takes 201; C finds none free and
// takes over 200 from A, whose entry is dropped.
int SimulatedInputBackend::spareKeycodeFor(unsigned long keysym)
{
    if (m_x->spareByKeysym.contains(keysym)) {
        m_x->spareOrder.removeOne(keysym);
        m_x->spareOrder << keysym;
        return m_x->spareByKeysym.value(keysym);
    }
    int kc = 0;
    if (!m_x->spareFree.isEmpty()) {
        kc = m_x->spareFree.takeFirst();
    } else if (!m_x->spareOrder.isEmpty()) {
        // The oldest remapped key has long been handled by its receiver.
        kc = m_x->spareByKeysym.take(m_x->spareOrder.takeFirst());
    } else {
        return 0;
    }
    // The symbol goes on both the plain and the shifted level, so a Shift that is held down does
    // not change it.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(m_x->dpy, kc, 2, syms, 1);
    // Makes the server process the remapping before the call returns. The MappingNotify it causes
    // is picked up by the next processPendingEvents.
    XSync(m_x->dpy, False);
    m_x->spareByKeysym.insert(keysym, kc);
    m_x->spareOrder << keysym;
    return kc;
}

// Finds a keycode that yields the keysym plainly or, unless exactLevel is set, together with
// Shift. On a US layout '!' sits on the shifted level of the 1 key: typeText gets that keycode
// with needsShift set, while a caller asking for the exact level gets a spare keycode. Symbols
// found only on higher levels also go to a spare. The result is 0 when there is none.
int SimulatedInputBackend::keycodeFor(unsigned long keysym, bool exactLevel, bool* needsShift)
{
    *needsShift = false;
    const KeyCode kc = XKeysymToKeycode(m_x->dpy, keysym);
    if (kc) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(m_x->dpy, kc, 1, &per);
        const bool level0 = syms && per > 0 && syms[0] == keysym;
        const bool level1 = syms && per > 1 && syms[1] == keysym;
        if (syms)
            XFree(syms);
        if (level0)
            return kc;
        if (level1 && !exactLevel) {
            *needsShift = true;
            return kc;
        }
    }
    return spareKeycodeFor(keysym);
}

// Only queues the event in Xlib's buffer; the caller has to flush. With exactLevel true, as
// keyUnflushed passes it, shift stays false and no Shift key is needed here.
void SimulatedInputBackend::sendKeysym(unsigned long keysym, bool down, bool exactLevel)
{
    processPendingEvents();
    bool shift = false;
    const int kc = keycodeFor(keysym, exactLevel, &shift);
    if (!kc) {
        qWarning() << "simulated input: no keycode free for keysym" << Qt::hex << keysym;
        return;
    }
    XTestFakeKeyEvent(m_x->dpy, kc, down ? True : False, CurrentTime);
}

void SimulatedInputBackend::flush()
{
    // A round trip rather than a bare flush: the server then also flushes
    // what it recorded for hooks, which it otherwise may hold back while no
    // client has anything else to read.
    XSync(m_x->dpy, False);
}

void SimulatedInputBackend::key(int vk, bool down)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (keyUnflushed(vk, down))
        flush();
}

// True means that an event is waiting for a flush. Recorded, refused and media keys return false,
// so key and chord skip the round trip to the server, which also matters because m_x may be null
// then.
bool SimulatedInputBackend::keyUnflushed(int vk, bool down)
{
    // Tested before usable, so media keys work without a display. They act on the press, and the
    // release is swallowed.
    if (m_mode != Mode::Record && MediaKeysDirect::handles(vk)) {
        if (down)
            MediaKeysDirect::press(vk); // needs no display
        return false;
    }
    if (m_mode == Mode::Record) {
        record({{"event", "key"}, {"vk", vk}, {"down", down}});
        return false;
    }
    if (!usable("a key"))
        return false;
    const quint32 keysym = HotkeyKeyValueHandler::instance()->keysymForVk(quint16(vk));
    // The range is checked on the full vk because the lookup sees only its low 16 bits: 65601
    // would be looked up as 65.
    if (!keysym || vk < 0 || vk > 255) {
        qWarning() << "simulated input: no key for code" << vk;
        return false;
    }
    sendKeysym(keysym, down, true);
    return true;
}

// Presses in list order and releases in reverse: Ctrl and C give Ctrl down, C down, C up, Ctrl up.
// Each round is flushed once as a whole, and a repeat below 1 sends nothing.
void SimulatedInputBackend::chord(const QList<int>& vks, int repeat)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int r = 0; r < repeat; ++r) {
        bool sent = false;
        // The call stands left of ||, otherwise the first key sent would short-circuit the rest
        // away.
        for (int vk : vks)
            sent = keyUnflushed(vk, true) || sent;
        for (auto it = vks.crbegin(); it != vks.crend(); ++it)
            sent = keyUnflushed(*it, false) || sent;
        if (sent)
            flush();
    }
}

void SimulatedInputBackend::typeText(const QString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Whole code points, so a character stored as a surrogate pair is typed or recorded once and
    // not as two halves.
    const QVector<uint> points = text.toUcs4();
    if (m_mode == Mode::Record) {
        for (uint cp : points)
            record({{"event", "char"}, {"text", QString::fromUcs4(&cp, 1)}});
        return;
    }
    if (!usable("typed text"))
        return;
    uint previous = 0;
    for (uint cp : points) {
        unsigned long keysym = 0;
        if (cp == '\r' || cp == '\n') {
            // A CR LF pair gives one Return. In "\r\n\n" the first LF is skipped and becomes
            // previous, so the second LF gives a Return of its own.
            if (cp == '\n' && previous == '\r') {
                previous = cp;
                continue;
            }
            keysym = XK_Return;
        } else if (cp == '\t') {
            keysym = XK_Tab;
        } else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
            previous = cp;
            continue; // other control characters have no key
        } else if (cp < 0x100) {
            keysym = cp; // Latin-1 keysyms are the code points
        } else {
            // X11 maps Unicode characters to keysyms by adding this prefix: U+20AC becomes
            // 0x010020AC.
            keysym = 0x01000000 | cp;
        }
        previous = cp;
        processPendingEvents();
        bool shift = false;
        const int kc = keycodeFor(keysym, false, &shift);
        if (!kc) {
            qWarning() << "simulated input: no keycode free for character" << Qt::hex << cp;
            continue;
        }
        const KeyCode shiftKc = XKeysymToKeycode(m_x->dpy, XK_Shift_L);
        if (shift && shiftKc)
            XTestFakeKeyEvent(m_x->dpy, shiftKc, True, CurrentTime);
        XTestFakeKeyEvent(m_x->dpy, kc, True, CurrentTime);
        XTestFakeKeyEvent(m_x->dpy, kc, False, CurrentTime);
        if (shift && shiftKc)
            XTestFakeKeyEvent(m_x->dpy, shiftKc, False, CurrentTime);
        // A round trip per character: the receiver then never sees a
        // character through a keycode that was remapped after it.
        XSync(m_x->dpy, False);
    }
}

void SimulatedInputBackend::moveTo(int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mode == Mode::Record) {
        // Nothing moves on the screen while recording, so the position is kept for cursorPos and
        // for the coordinates written with button events.
        m_recordedPointer = QPoint(x, y);
        record({{"event", "move"}, {"x", x}, {"y", y}});
        return;
    }
    if (!usable("a pointer move"))
        return;
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(m_x->dpy, -1, x, y, CurrentTime);
    flush();
}

void SimulatedInputBackend::button(int xButton, bool down)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mode == Mode::Record) {
        record({{"event", "button"}, {"button", xButton}, {"down", down},
                {"x", m_recordedPointer.x()}, {"y", m_recordedPointer.y()}});
        return;
    }
    if (!usable("a mouse button"))
        return;
    XTestFakeButtonEvent(m_x->dpy, unsigned(xButton), down ? True : False, CurrentTime);
    flush();
}

// Collects small amounts until they make a whole notch, separately for each axis. Three calls with
// 50 give 0, 0 and 1 notches and leave 30. Division truncates toward zero, so -150 from a zero
// remainder gives -1 and leaves -30. The remainder is updated before the mode is checked.
void SimulatedInputBackend::wheel(bool horizontal, int amount)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int& remainder = m_wheelRemainder[horizontal ? 1 : 0];
    remainder += amount;
    const int notches = remainder / kWheelNotch;
    remainder -= notches * kWheelNotch;
    if (m_mode == Mode::Record) {
        record({{"event", "wheel"}, {"axis", horizontal ? "horizontal" : "vertical"},
                {"amount", amount}, {"notches", notches}});
        return;
    }
    if (!usable("a wheel movement"))
        return;
    // Positive amounts turn the wheel away from the user (up) or to the right.
    const unsigned xButton = horizontal ? (notches > 0 ? 7 : 6) : (notches > 0 ? 4 : 5);
    // X takes a notch as a press and release of a wheel button: 240 on an empty vertical remainder
    // clicks button 4 twice. With 0 notches the loop does not run, so the button chosen above does
    // not matter.
    for (int i = 0; i < qAbs(notches); ++i) {
        XTestFakeButtonEvent(m_x->dpy, xButton, True, CurrentTime);
        XTestFakeButtonEvent(m_x->dpy, xButton, False, CurrentTime);
    }
    flush();
}

// A failed query gives (0, 0), which a caller cannot tell from the top left corner.
QPoint SimulatedInputBackend::cursorPos()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mode == Mode::Record)
        return m_recordedPointer;
    if (!usable("the cursor position"))
        return {};
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_x->dpy, DefaultRootWindow(m_x->dpy), &root, &child, &rootX, &rootY,
                       &winX, &winY, &mask))
        return {};
    return {rootX, rootY};
}

void SimulatedInputBackend::lockSession()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mode == Mode::Record) {
        record({{"event", "lock"}});
        return;
    }
    // logind answers slowly at times; nobody waits for it.
    QtConcurrent::run([] {
        // Asks logind for the session of this process and locks that one; if any step fails,
        // xdg-screensaver is tried. The task captures nothing, so it touches neither the backend
        // nor its mutex.
        QDBusMessage reply;
        if (logindCall(QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("GetSessionByPID"), {uint(getpid())}, &reply)
            && !reply.arguments().isEmpty()) {
            const QString session = reply.arguments().first().value<QDBusObjectPath>().path();
            if (!session.isEmpty()
                && logindCall(session, QStringLiteral("org.freedesktop.login1.Session"),
                              QStringLiteral("Lock"), {}))
                return;
        }
        if (!ChildProcessHelper::startDetached(QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")}))
            qWarning() << "cannot lock the session: neither logind nor xdg-screensaver answered";
    });
}

void SimulatedInputBackend::suspend()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mode == Mode::Record) {
        record({{"event", "sleep"}});
        return;
    }
    // The argument false is logind's interactive flag: it is not to ask the user for
    // authorization.
    QtConcurrent::run([] {
        logindCall(QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Suspend"),
                   {false});
    });
}

// The first entry of argv is the program and the rest are its arguments. Recording comes before
// the test for an empty list, so a launch without an application still shows up in the record,
// with an empty argv.
void SimulatedInputBackend::launch(const QString& what, const QStringList& argv)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_mode == Mode::Record) {
        record({{"event", "launch"}, {"what", what}, {"argv", QJsonArray::fromStringList(argv)}});
        return;
    }
    if (argv.isEmpty()) {
        qWarning() << "no application found for" << what;
        return;
    }
    if (!ChildProcessHelper::startDetached(argv.first(), argv.mid(1)))
        qWarning() << "cannot start" << what << argv;
}
