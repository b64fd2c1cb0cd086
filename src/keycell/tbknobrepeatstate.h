#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

// What the knobs of every deck share while they turn fast: the repetition
// counts of the media and volume steps, the run of the quick hotkey and the
// modifier keys a mouse-event knob holds. The windows are timers, never time
// comparisons, so events of one turn of the event loop always count as one
// burst. One object for the whole program, made on first use; GUI thread only.
class TBKnobRepeatState : public QObject
{
    Q_OBJECT

public:
    // The four repetition runs, each with its own timer.
    enum Run { Media, Volume, GroupMedia, GroupVolume, RunCount };

    static TBKnobRepeatState* instance();
    static void release();

    // The repetition count for an event of kind: a kind like the last one
    // restarts the run's window, another kind starts again at 1.
    int repetitions(Run run, int kind);
    // After every operation of the run: the count goes on modulo 6.
    void advance(Run run);
    int count(Run run) const;
    int lastKind(Run run) const;

    // The chords one quick-hotkey event sends: 1 after a pause, then 10, 10,
    // 20, 20 and 30 from then on while events follow within 100 ms.
    int quickHotkeyRepetitions();
    int quickRunCounter() const { return quickCounter; }
    int quickRepetitionCount() const { return quickRepetitions; }
    bool quickHotkeyIdle() const { return quickIdle; }

    // A mouse-event knob's modifiers: pressed by the first event, released
    // 500 ms after the last one, or at once when their owner goes.
    void holdModifiers(QObject* owner, const QList<uchar>& keys, const std::function<void(uchar)>& press,
                       const std::function<void(uchar)>& release);
    bool modifiersReleased() const { return released; }

    // Models of the knob steps.
    static bool acceleratesMedia(const QString& model);
    static bool acceleratesGroupMedia(const QString& model);
    // The W6 group without PK75W6V25.
    static bool isW6ExceptPK75(const QString& model);
    // The W6 models that show the knob feedback after a track key.
    static bool showsTrackFeedback(const QString& model);

private:
    TBKnobRepeatState();
    void releaseModifiers();

    struct Counter
    {
        int count = 1;
        int lastKind = -1;
        QTimer* timer = nullptr;
    };
    Counter runs[RunCount];

    int quickCounter = 1;
    int quickRepetitions = 1;
    // The first event after the program starts counts as a follow-up.
    bool quickIdle = false;
    QTimer quickTimer;

    bool released = true;
    QTimer modifierTimer;
    QPointer<QObject> modifierOwner;
    QList<uchar> heldModifiers;
    std::function<void(uchar)> releaseModifier;
    QMetaObject::Connection ownerGone;
};
