/*
 * Offers blocking calls on top of PulseAudio's asynchronous client API. withContext() starts the
 * threaded main loop on first use, takes its lock, makes the cached context ready and runs the
 * caller's work, which issues requests and waits for them with waitFor(). The callbacks run on the
 * loop's thread, record a result or signal the waiter, and return. Waiting releases the loop's
 * lock, so other threads can enter in the middle of a connection attempt; the connecting flag
 * keeps them from starting a second one.
 */
#include "pulseconnection.h"

#include <QCoreApplication>
#include <QDebug>

#include <pulse/pulseaudio.h>

namespace {

// How long a failed connection is remembered before the next attempt.
constexpr qint64 retryAfterMs = 3000;

// The 0 means that the loop thread does not wait for the woken thread to acknowledge the signal.
void signalLoop(pa_context*, void* userData)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userData), 0);
}

void signalOperation(pa_operation*, void* userData)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userData), 0);
}

struct Deadline
{
    pa_threaded_mainloop* loop;
    bool expired = false;
};

void deadlineReached(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userData)
{
    auto* deadline = static_cast<Deadline*>(userData);
    deadline->expired = true;
    pa_threaded_mainloop_signal(deadline->loop, 0);
}

template <typename Info>
void keepDevice(pa_context*, const Info* info, int eol, void* userData)
{
    // The server's answer ends with an extra call that has a non-zero eol and no info; only a real
    // entry may fill the state.
    if (eol == 0 && info) {
        auto* state = static_cast<PulseDeviceState*>(userData);
        state->found = true;
        state->mute = info->mute != 0;
        state->volume = info->volume;
    }
}

} // namespace

PulseConnection& PulseConnection::shared()
{
    static PulseConnection connection;
    return connection;
}

PulseConnection::~PulseConnection()
{
    if (!loop)
        return;
    // The context is dropped under the lock, but the loop is stopped without it: stopping joins
    // the loop's thread, which needs the lock to finish.
    pa_threaded_mainloop_lock(loop);
    dropContextLocked();
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

void PulseConnection::dropContextLocked()
{
    if (!context)
        return;
    // Detached first, because disconnecting changes the state and would call back once more.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

bool PulseConnection::waitUntil(pa_threaded_mainloop* loop, const std::function<bool()>& done,
                                int timeoutMs)
{
    if (done())
        return true;
    Deadline deadline{loop};
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    pa_time_event* timer = api->time_new(api, &when, deadlineReached, &deadline);
    // A signal wakes all threads waiting on this loop, whatever it was meant for, so the condition
    // is tested again after each wake-up.
    while (!done() && !deadline.expired)
        pa_threaded_mainloop_wait(loop);
    // The timer's callback points at deadline on this stack frame, so the timer must be gone
    // before the function returns.
    if (timer)
        api->time_free(timer);
    return done();
}

bool PulseConnection::waitFor(pa_threaded_mainloop* loop, pa_operation* operation, int timeoutMs)
{
    // PulseAudio returns a null operation when a request could not be issued; that counts as a
    // failure.
    if (!operation)
        return false;
    // Wake the waiter as soon as the server answers, not at the deadline.
    pa_operation_set_state_callback(operation, signalOperation, loop);
    const bool finished = waitUntil(loop, [operation] {
        return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
    }, timeoutMs);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    // After cancelling, a late answer no longer calls back into the caller's result, such as the
    // local state in readDefaultDevice().
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

bool PulseConnection::ensureConnectedLocked()
{
    // Another thread is opening (its wait released the lock): share its outcome.
    if (connecting)
        waitUntil(loop, [this] { return !connecting; }, 2000);
    if (context && pa_context_get_state(context) == PA_CONTEXT_READY)
        return true;
    // The other attempt is still running after the wait. Going on would drop the context its
    // thread is using.
    if (connecting)
        return false;
    // What is left here is no context or one that is not ready, for example after the server went
    // away.
    dropContextLocked();
    // After a failure at 0 s, a call at 1 s returns false immediately and a call at 4 s tries
    // again.
    if (lastFailure.isValid() && !lastFailure.hasExpired(retryAfterMs))
        return false;

    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    pa_proplist* properties = pa_proplist_new();
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.isEmpty() ? "TessaBoard" : name.constData());
    context = pa_context_new_with_proplist(api, nullptr, properties);
    pa_proplist_free(properties);
    bool ready = false;
    if (context) {
        pa_context_set_state_callback(context, signalLoop, loop);
        // Never start a sound server just because a knob turned.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            pa_context* current = context;
            // Set before the wait, which releases the lock and lets other threads reach the check
            // at the top.
            connecting = true;
            waitUntil(loop, [current] {
                const pa_context_state_t state = pa_context_get_state(current);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            });
            connecting = false;
            ready = pa_context_get_state(context) == PA_CONTEXT_READY;
        }
    }
    // Wake threads that waited for this attempt.
    pa_threaded_mainloop_signal(loop, 0);
    if (!ready) {
        // One warning per outage; a successful connection resets the flag. The error text is
        // fetched from the context, so this comes before the context is dropped.
        if (!warned) {
            warned = true;
            qWarning() << "sound server unavailable:"
                       << (context ? pa_strerror(pa_context_errno(context)) : "no context");
        }
        dropContextLocked();
        lastFailure.start();
        return false;
    }
    if (warned)
        qInfo() << "sound server connected";
    warned = false;
    lastFailure.invalidate();
    return true;
}

bool PulseConnection::withContext(const std::function<void(pa_threaded_mainloop*, pa_context*)>& work)
{
    {
        QMutexLocker starting(&startMutex);
        if (!loop) {
            loop = pa_threaded_mainloop_new();
            if (!loop || pa_threaded_mainloop_start(loop) < 0) {
                if (loop)
                    pa_threaded_mainloop_free(loop);
                loop = nullptr;
                if (!warned) {
                    warned = true;
                    qWarning() << "sound server unavailable: cannot start the sound thread";
                }
                return false;
            }
        }
    }
    pa_threaded_mainloop_lock(loop);
    const bool ok = ensureConnectedLocked();
    // The work runs on the calling thread. A true result says that it ran, not that its requests
    // succeeded.
    if (ok)
        work(loop, context);
    pa_threaded_mainloop_unlock(loop);
    return ok;
}

PulseDeviceState PulseConnection::readDefaultDevice(pa_threaded_mainloop* loop, pa_context* context, bool sink)
{
    PulseDeviceState state;
    pa_operation* operation =
        sink ? pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", keepDevice<pa_sink_info>, &state)
             : pa_context_get_source_info_by_name(context, "@DEFAULT_SOURCE@", keepDevice<pa_source_info>, &state);
    // An entry may have set found before the time-out; an unfinished answer is treated as none.
    if (!waitFor(loop, operation))
        state.found = false;
    return state;
}
