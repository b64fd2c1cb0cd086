#pragma once

#include "simulatedinputtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// A cheap handle for sending keys, typed text and a few session requests.
// Callers make one per use on any thread (no parent); every handle shares the
// process-wide sender, which keeps its X connection open. Key codes are the
// stored Windows virtual-key codes; HotkeyKeyValueHandler maps them.
class SimulatedKeyboardEvent
{
public:
    SimulatedKeyboardEvent() = default;

    // Press and release one key. The flag has no meaning here (it is only
    // logged).
    void sendKey(int vk, bool flag);
    void sendKeyDown(int vk);
    void sendKeyUp(int vk);
    // Types the text, character by character, whatever the keyboard layout.
    void sendString(const QString& text);

    // Presses the whole combination in list order and releases it in reverse.
    // The lock-workstation combination (isWinL) locks the session instead.
    void implementSimulateKeyboardInput(const QList<uchar>& codes, bool flag,
                                        SimulateFunction function);
    void implementSimulateKeyboardInput(const QStringList& names, bool flag,
                                        SimulateFunction function);
    // The combination down and up `repeat` times, one batch each (Win+L
    // locks once).
    void sendChord(const QList<uchar>& codes, int repeat);

    // Win+L (either Win key, then L, nothing else).
    static bool isWinL(const QList<uchar>& codes);

    void computerSleep();
    void openCalculator();
    void openEmail();
    void openMusic();
    void openEdge();
    void openControlPanel();
};
