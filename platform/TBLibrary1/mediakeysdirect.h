#pragma once

// Media keys without the desktop: a bare window manager (or none) binds no
// media keys, so simulated ones would do nothing. When the program's setting
// asks for it ("MediaKeys" = "direct"), the sender hands the media key codes
// here instead: 173 mute, 174/175 volume down/up by 2 % on the default sound
// output, 176-179 next, previous, stop and play/pause to the media player
// (MPRIS on the session bus).
class MediaKeysDirect
{
public:
    static void setEnabled(bool on);
    static bool isEnabled();

    // True when the code is a media key and the direct way is on.
    static bool handles(int vk);
    // Acts on one press; does nothing (one warning) when no sound server or
    // no media player answers.
    static void press(int vk);
};
