/*
 * Carries out the volume and media keys, codes 173 to 179, directly instead of sending key
 * presses. press passes mute and volume to the default sink of the PulseAudio server, and the
 * transport keys to an MPRIS player on the session D-Bus. The enabled switch only changes what
 * handles answers; press does not check it. When no sound server, bus or player is found, a
 * warning is logged and the key is dropped.
 */
#include "mediakeysdirect.h"

#include "pulseconnection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QMutex>
#include <QStringList>

#include <pulse/pulseaudio.h>

#include <atomic>

namespace {

std::atomic<bool> enabled{false};

// The same codes as in the hotkey key table. handles tests them as one range, from kMute to
// kPlayPause.
const int kMute = 173, kVolumeDown = 174, kVolumeUp = 175;
const int kNext = 176, kPrevious = 177, kStop = 178, kPlayPause = 179;
const int kVolumeStepPercent = 2;
const char* const kDefaultSink = "@DEFAULT_SINK@";

// One change at a time, read and written back, so that quick presses add up.
void changeSpeaker(int vk)
{
    // Without it two presses could both read 50 % and both write 52 %.
    static QMutex oneChangeAtATime;
    QMutexLocker lock(&oneChangeAtATime);
    bool done = false;
    PulseConnection::shared().withContext([&](pa_threaded_mainloop* loop, pa_context* context) {
        PulseDeviceState state = PulseConnection::readDefaultDevice(loop, context, true);
        if (!state.found)
            return;
        if (vk == kMute) {
            done = PulseConnection::waitFor(
                loop, pa_context_set_sink_mute_by_name(context, kDefaultSink, !state.mute, nullptr, nullptr));
            return;
        }
        // PA_VOLUME_NORM, 65536, is full volume: 65536 * 2 / 100 = 1310 in whole numbers.
        // Multiplying first keeps the precision.
        const pa_volume_t step = PA_VOLUME_NORM * kVolumeStepPercent / 100;
        if (vk == kVolumeUp)
            pa_cvolume_inc_clamp(&state.volume, step, PA_VOLUME_NORM);
        else
            pa_cvolume_dec(&state.volume, step);
        done = PulseConnection::waitFor(
            loop, pa_context_set_sink_volume_by_name(context, kDefaultSink, &state.volume, nullptr, nullptr));
    });
    if (!done)
        qWarning() << "media key" << vk << "not applied: no sound server answers";
}

void tellPlayer(const QString& method)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        qWarning() << "media key" << method << "not sent: no session bus";
        return;
    }
    QStringList players;
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.")))
            players << name;
    }
    if (players.isEmpty()) {
        qWarning() << "media key" << method << "not sent: no media player on the session bus";
        return;
    }
    // The bus promises no order; sorting makes repeated presses reach the same player while the
    // set of players stays the same.
    players.sort();
    // Fire and forget: a busy player never holds up the caller.
    bus.send(QDBusMessage::createMethodCall(players.first(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                            QStringLiteral("org.mpris.MediaPlayer2.Player"), method));
}

} // namespace

void MediaKeysDirect::setEnabled(bool on)
{
    enabled = on;
}

bool MediaKeysDirect::isEnabled()
{
    return enabled;
}

bool MediaKeysDirect::handles(int vk)
{
    return enabled && vk >= kMute && vk <= kPlayPause;
}

void MediaKeysDirect::press(int vk)
{
    switch (vk) {
    case kMute:
    case kVolumeDown:
    case kVolumeUp:
        changeSpeaker(vk);
        break;
    case kNext: tellPlayer(QStringLiteral("Next")); break;
    case kPrevious: tellPlayer(QStringLiteral("Previous")); break;
    case kStop: tellPlayer(QStringLiteral("Stop")); break;
    case kPlayPause: tellPlayer(QStringLiteral("PlayPause")); break;
    default: break;
    }
}
