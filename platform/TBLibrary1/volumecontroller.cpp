/*
 * Reads the speaker and microphone volume and mute state, and changes the microphone's. Each
 * public call first asks whether the test backend is active and then uses either its JSON file or
 * the sound server, never both. Changes on either side are a read, change and write under a mutex,
 * with the actual change passed in as a function. Volumes are whole percents, and -1 means that
 * there is no device or that the backend is unavailable.
 */
#include "volumecontroller.h"

#include "pulseconnection.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>

#include <pulse/pulseaudio.h>

#include <cmath>

namespace {

// A name the sound server itself resolves to the current default, so no device name has to be
// looked up before a change.
const char* const defaultSource = "@DEFAULT_SOURCE@";

// Averages the channels, with PA_VOLUME_NORM (65536) as 100 %. Channels at 32768 and 65536 average
// 49152, which gives 75. A boosted device reads above 100.
int percentOf(const pa_cvolume& volume)
{
    return int(std::lround(double(pa_cvolume_avg(&volume)) * 100.0 / double(PA_VOLUME_NORM)));
}

// The lambda fills the local state while the connection's context is available; callers check
// found before they use the other fields.
PulseDeviceState queryDevice(bool sink)
{
    PulseDeviceState state;
    PulseConnection::shared().withContext([&](pa_threaded_mainloop* loop, pa_context* context) {
        state = PulseConnection::readDefaultDevice(loop, context, sink);
    });
    return state;
}

// The microphone changes: read, change, write, one change at a time, so that
// two quick knob detents do not lose a step (waiting for the server lets go
// of the connection's own lock).
void changeMicrophone(const std::function<void(PulseDeviceState&)>& change)
{
    static QMutex oneChangeAtATime;
    QMutexLocker lock(&oneChangeAtATime);
    PulseConnection::shared().withContext([&](pa_threaded_mainloop* loop, pa_context* context) {
        PulseDeviceState state = PulseConnection::readDefaultDevice(loop, context, false);
        if (!state.found)
            return;
        // The copy shows what the change touched, so toggling mute sends no volume and a volume
        // step sends no mute. A step that ends where it began sends nothing.
        const PulseDeviceState before = state;
        change(state);
        if (state.mute != before.mute)
            PulseConnection::waitFor(loop, pa_context_set_source_mute_by_name(context, defaultSource, state.mute,
                                                                              nullptr, nullptr));
        if (!pa_cvolume_equal(&state.volume, &before.volume))
            PulseConnection::waitFor(loop, pa_context_set_source_volume_by_name(context, defaultSource,
                                                                                &state.volume, nullptr, nullptr));
    });
}

// $TB_VOLUME_BACKEND=fake:<json file> stands in for the sound server in tests:
// {speakerVolume, speakerMute, micVolume, micMute, available}; changes are
// written back to the file.
class FakeVolumes
{
public:
    static bool active() { return !filePath().isEmpty(); }

    static QJsonObject read()
    {
        QFile file(filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static bool available(const QJsonObject& values)
    {
        // A missing "available" key counts as true. An unreadable or malformed file reads as an
        // empty object and so as unavailable.
        return !values.isEmpty() && values.value(QStringLiteral("available")).toBool(true);
    }

    static void write(const QJsonObject& values)
    {
        QSaveFile file(filePath());
        const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Compact);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qWarning() << "volume: cannot write" << filePath();
    }

    // Callers hold this around the whole sequence of read, change and write; read and write do not
    // lock it themselves.
    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }

private:
    static QString filePath()
    {
        const QString backend = qEnvironmentVariable("TB_VOLUME_BACKEND");
        // For example, fake:/tmp/v.json gives /tmp/v.json. With no path after the prefix the
        // result is empty and the backend stays inactive.
        return backend.startsWith(QLatin1String("fake:")) ? backend.mid(5) : QString();
    }
};

int fakeVolume(const char* key)
{
    QMutexLocker lock(&FakeVolumes::mutex());
    const QJsonObject values = FakeVolumes::read();
    // A key missing from an available file reads as 0, not as -1.
    return FakeVolumes::available(values) ? values.value(QLatin1String(key)).toInt() : -1;
}

bool fakeMute(const char* key)
{
    QMutexLocker lock(&FakeVolumes::mutex());
    const QJsonObject values = FakeVolumes::read();
    return FakeVolumes::available(values) && values.value(QLatin1String(key)).toBool();
}

void changeFake(const std::function<void(QJsonObject&)>& change)
{
    QMutexLocker lock(&FakeVolumes::mutex());
    QJsonObject values = FakeVolumes::read();
    if (!FakeVolumes::available(values))
        return;
    change(values);
    // The whole object is written back, so keys the change did not touch survive.
    FakeVolumes::write(values);
}

// The step is a signed number of percentage points, negative for quieter.
void stepMicrophone(int step)
{
    if (FakeVolumes::active()) {
        changeFake([step](QJsonObject& values) {
            const int volume = values.value(QStringLiteral("micVolume")).toInt() + step;
            // Clamped to 0..100: 97 with a step of 5 stays at 100, and 3 with a step of -5 at 0.
            values.insert(QStringLiteral("micVolume"), qBound(0, volume, 100));
        });
        return;
    }
    changeMicrophone([step](PulseDeviceState& state) {
        // Multiplied before dividing, to keep precision: a step of 5 is 5 * 65536 / 100 = 3276.
        // The largest step, 100, gives 6553600 on the way, which fits the 32-bit type.
        const pa_volume_t amount = pa_volume_t(std::llabs(step)) * PA_VOLUME_NORM / 100;
        if (step > 0) {
            // Raises the loudest channel, at most to 100 %, and scales the others with it, so the
            // balance is kept.
            pa_cvolume_inc_clamp(&state.volume, amount, PA_VOLUME_NORM);
        } else {
            // Above 100 % (boosted elsewhere) a step down lands at 100 % first.
            if (pa_cvolume_max(&state.volume) > PA_VOLUME_NORM)
                pa_cvolume_scale(&state.volume, PA_VOLUME_NORM);
            // Lowers the loudest channel by the amount and stops at silence instead of wrapping
            // below zero.
            pa_cvolume_dec(&state.volume, amount);
        }
    });
}

} // namespace

bool VolumeController::isLoudspeakerMute()
{
    if (FakeVolumes::active())
        return fakeMute("speakerMute");
    const PulseDeviceState state = queryDevice(true);
    // Without a device the answer is "not muted"; only the volume getters tell a missing device
    // apart.
    return state.found && state.mute;
}

bool VolumeController::isMicrophoneMute()
{
    if (FakeVolumes::active())
        return fakeMute("micMute");
    const PulseDeviceState state = queryDevice(false);
    return state.found && state.mute;
}

int VolumeController::getLoudspeakerVolume()
{
    if (FakeVolumes::active())
        return fakeVolume("speakerVolume");
    const PulseDeviceState state = queryDevice(true);
    return state.found ? percentOf(state.volume) : -1;
}

int VolumeController::getMicrophoneVolume()
{
    if (FakeVolumes::active())
        return fakeVolume("micVolume");
    const PulseDeviceState state = queryDevice(false);
    return state.found ? percentOf(state.volume) : -1;
}

void VolumeController::increaseMicrophoneVolume(uint step)
{
    // Capped while still unsigned, so a huge step cannot turn negative in the conversion to int
    // and reverse the direction.
    stepMicrophone(int(qMin(step, 100u)));
}

void VolumeController::decreaseMicrophoneVolume(uint step)
{
    stepMicrophone(-int(qMin(step, 100u)));
}

void VolumeController::toggleMicrophoneMute()
{
    if (FakeVolumes::active()) {
        changeFake([](QJsonObject& values) {
            values.insert(QStringLiteral("micMute"), !values.value(QStringLiteral("micMute")).toBool());
        });
        return;
    }
    // The new value comes from the state read under the lock, so two quick toggles cancel out
    // instead of both writing the same value.
    changeMicrophone([](PulseDeviceState& state) { state.mute = !state.mute; });
}
