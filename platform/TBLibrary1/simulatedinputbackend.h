#pragma once

#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// The one process-wide sender behind the cheap SimulatedKeyboardEvent and
// SimulatedMouseEvent handles. It keeps its own X connection open and
// serialises every call, so handles may be made and used on any thread.
//
// TB_INPUT_BACKEND=record:<file> replaces the sender by a record: one JSON
// line per action is appended to the file and nothing is sent, locked,
// suspended or launched. Without an X display (or on Wayland) every call does
// nothing; the first such call logs one warning.
class SimulatedInputBackend
{
public:
    enum class Mode { XTest, Record, Unavailable };

    static SimulatedInputBackend& instance();
    ~SimulatedInputBackend();

    Mode mode() const { return m_mode; }

    // Keys by their stored code (Windows virtual-key code).
    void key(int vk, bool down);
    // All keys down in list order, then up in reverse, `repeat` times; one
    // flush per batch.
    void chord(const QList<int>& vks, int repeat);
    void typeText(const QString& text);

    // Pointer in root-window pixels. X buttons: 1 left, 2 middle, 3 right,
    // 8 and 9 the side buttons.
    void moveTo(int x, int y);
    void button(int xButton, bool down);
    // Wheel amount in wheel-delta units (120 a notch); remainders are kept
    // per axis for the next call.
    void wheel(bool horizontal, int amount);
    QPoint cursorPos();

    // Session requests. They never run in record mode.
    void lockSession();
    void suspend();
    // Starts argv[0] with the rest as arguments, no shell. `what` names the
    // request in the record and in warnings.
    void launch(const QString& what, const QStringList& argv);

private:
    SimulatedInputBackend();
    bool usable(const char* what);
    void record(QJsonObject line);
    bool keyUnflushed(int vk, bool down);
    void sendKeysym(unsigned long keysym, bool down, bool exactLevel);
    int keycodeFor(unsigned long keysym, bool exactLevel, bool* needsShift);
    int spareKeycodeFor(unsigned long keysym);
    void processPendingEvents();
    void flush();

    struct XState;
    std::recursive_mutex m_mutex;
    Mode m_mode = Mode::Unavailable;
    bool m_warned = false;
    QString m_recordPath;
    QPoint m_recordedPointer;
    int m_wheelRemainder[2] = {0, 0};
    std::unique_ptr<XState> m_x;
};
