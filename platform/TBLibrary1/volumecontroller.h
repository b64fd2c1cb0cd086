#pragma once

#include <QtGlobal>

// The default loudspeaker's and microphone's volume and mute state. A cheap
// handle: make one per use, from any thread; all handles share one connection
// to the sound server. Volumes are 0-100 (%), negative when no sound server
// answers; mute reads false then, and changes do nothing.
class VolumeController
{
public:
    VolumeController() = default;

    bool isLoudspeakerMute();
    bool isMicrophoneMute();
    int getLoudspeakerVolume();
    int getMicrophoneVolume();

    void increaseMicrophoneVolume(uint step);
    void decreaseMicrophoneVolume(uint step);
    void toggleMicrophoneMute();
};
