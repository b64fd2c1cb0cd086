#pragma once

#include <QElapsedTimer>
#include <QMutex>

#include <pulse/volume.h>

#include <functional>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

// What a device of the sound server says of itself; found is false when it
// did not answer.
struct PulseDeviceState
{
    bool found = false;
    bool mute = false;
    pa_cvolume volume{};
};

// The process-wide connection to the sound server: one threaded main loop and
// one cached context, shared by every volume handle and capturer. Opening is
// tried at most every few seconds, so without a sound server each call answers
// "unavailable" at once instead of waiting.
class PulseConnection
{
public:
    static PulseConnection& shared();

    // Runs work with the main loop locked and a ready context; false (work not
    // run) when no sound server can be reached.
    bool withContext(const std::function<void(pa_threaded_mainloop*, pa_context*)>& work);

    // With the main loop locked: waits for an operation to finish, at most
    // timeoutMs, cancels it on time-out, and unrefs it. False on time-out.
    static bool waitFor(pa_threaded_mainloop* loop, pa_operation* operation, int timeoutMs = 500);

    // With the main loop locked: waits until done() is true or timeoutMs passed.
    static bool waitUntil(pa_threaded_mainloop* loop, const std::function<bool()>& done,
                          int timeoutMs = 500);

    // With the main loop locked: the default sink (the speaker) or the
    // default source (the microphone).
    static PulseDeviceState readDefaultDevice(pa_threaded_mainloop* loop, pa_context* context, bool sink);

private:
    PulseConnection() = default;
    ~PulseConnection();

    bool ensureConnectedLocked();
    void dropContextLocked();

    QMutex startMutex; // guards creating the loop; the loop's own lock guards the rest
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    QElapsedTimer lastFailure;
    bool connecting = false;
    bool warned = false;
};
