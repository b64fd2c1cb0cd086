/*
 * Passes global keyboard and mouse events from one source, X11 recording or a script, on as Qt
 * signals. The source calls back into post(), which queues each event to this object's thread,
 * where deliver() filters it and emits the signal. Whether a kind of event is wanted is checked
 * again on delivery, because a hook can be switched off in between. One shared instance exists at
 * a time, guarded by a mutex.
 */
#include "hook.h"

#include "hookrecordsource.h"
#include "hookscriptsource.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex instanceMutex;
Hook* theInstance = nullptr;
bool creationFailed = false;

const int kMoveIntervalMs = 16; // about 60 reports a second

} // namespace

Hook* Hook::instance()
{
    QMutexLocker lock(&instanceMutex);
    // A failed start is remembered, so later calls return null without another attempt or warning
    // until release() clears the flag.
    if (theInstance || creationFailed)
        return theInstance;
    auto* hook = new Hook;
    if (!hook->start()) {
        delete hook;
        creationFailed = true;
        qWarning() << "global keyboard and mouse hooks are not available (no X11 display with"
                      " the RECORD extension); hotkey capture by key press is off";
        return nullptr;
    }
    theInstance = hook;
    return theInstance;
}

void Hook::release(bool)
{
    QMutexLocker lock(&instanceMutex);
    delete theInstance; // joins the source's thread
    theInstance = nullptr;
    creationFailed = false;
}

Hook::Hook()
{
    // Reports are emitted on the GUI thread whoever asks first.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    m_moveTimer.setSingleShot(true);
    m_moveTimer.setInterval(kMoveIntervalMs);
    // A QTimer can only be started from the thread it lives in, and emitMove() starts it in this
    // object's thread.
    m_moveTimer.moveToThread(thread());
    connect(&m_moveTimer, &QTimer::timeout, this, [this] {
        if (m_movePending)
            emitMove();
    });
}

Hook::~Hook()
{
    // The callbacks held by the sources point to this object, so the sources are destroyed here,
    // while its members still exist.
    m_keyboard = false;
    m_mouse = false;
    m_record.reset();
    m_script.reset();
}

bool Hook::start()
{
    const HookEvent::Sink sink = [this](const HookEvent& e) { post(e); };
    const HookEvent::Wanted want = [this](HookEvent::Kind k) { return wanted(k); };
    const QString choice = qEnvironmentVariable("TB_HOOK_BACKEND");
    if (choice.startsWith(QLatin1String("script:"))) {
        // A script that cannot be set up makes the start fail; X11 is not tried instead.
        m_script = HookScriptSource::create(choice.mid(int(qstrlen("script:"))), sink, want);
        return bool(m_script);
    }
    if (!choice.isEmpty())
        qWarning() << "TB_HOOK_BACKEND: unknown value" << choice << "- using X11";
    m_record = HookRecordSource::create(sink, want);
    return bool(m_record);
}

bool Hook::isKeyboardHookEnabled() const
{
    return m_keyboard;
}

bool Hook::isMouseHookEnabled() const
{
    return m_mouse;
}

void Hook::enableKeyboardHook()
{
    m_keyboard = true;
}

void Hook::enableMouseHook()
{
    m_mouse = true;
}

void Hook::disableMouseHook()
{
    m_mouse = false;
    m_movePending = false; // no report after switching off
}

void Hook::disableHook()
{
    m_keyboard = false;
    disableMouseHook();
    // A key held at this moment may never report its release here; left in the set, its next press
    // would be taken for autorepeat.
    m_down.clear();
}

bool Hook::wanted(HookEvent::Kind kind) const
{
    if (kind == HookEvent::MousePress || kind == HookEvent::Move)
        return m_mouse;
    return m_keyboard;
}

void Hook::post(const HookEvent& event)
{
    // From the source's thread; this object outlives the source.
    QMetaObject::invokeMethod(this, [this, event] { deliver(event); }, Qt::QueuedConnection);
}

void Hook::deliver(const HookEvent& event)
{
    if (!wanted(event.kind))
        return; // switched off while the report was on its way
    switch (event.kind) {
    case HookEvent::KeyDown:
        if (m_down.contains(event.value))
            return; // autorepeat of a held key
        m_down.insert(event.value);
        emit sendKeyDownValue(uint(event.value));
        break;
    case HookEvent::KeyUp:
        m_down.remove(event.value);
        emit sendKeyUpValue(uint(event.value));
        break;
    case HookEvent::Flags:
        emit sendFlagsValue(event.value);
        break;
    case HookEvent::MousePress:
        emit sendMousePressValue(uint(event.value));
        break;
    case HookEvent::Move:
        m_lastMove = QPoint(event.x, event.y);
        m_movePending = true;
        // The first move goes out at once; later ones only overwrite the stored position until the
        // timer fires. Moves at 0, 5 and 10 ms give reports at 0 and about 16 ms, the second with
        // the position from 10 ms.
        if (!m_moveTimer.isActive())
            emitMove();
        break;
    }
}

void Hook::emitMove()
{
    m_movePending = false;
    // Restarted after a delayed report as well, which keeps the interval between that one and the
    // next move.
    m_moveTimer.start();
    emit sendCurrentMouseCoordinate(m_lastMove.x(), m_lastMove.y());
}
