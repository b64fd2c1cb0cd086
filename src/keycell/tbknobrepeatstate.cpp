/*
 * Counts fast knob events in time windows and holds modifier keys down across a burst. A counter's
 * timer puts it back to 1 once its window passes without a restart. Callers read a count through
 * repetitions() and move it on with advance(), since reading alone never raises it. The quick
 * hotkey and the held modifiers run on separate timers, and the model queries at the end use none
 * of this state.
 */
#include "keycell/tbknobrepeatstate.h"

#include "core/tbmodelcatalogue.h"

#include <QCoreApplication>

namespace {

TBKnobRepeatState* theState = nullptr;

// Milliseconds, indexed by Run, so the order must match the enum: Volume gets 80, the others 30.
const int runWindows[TBKnobRepeatState::RunCount] = {30, 80, 30, 30};

} // namespace

TBKnobRepeatState* TBKnobRepeatState::instance()
{
    if (!theState)
        theState = new TBKnobRepeatState;
    return theState;
}

void TBKnobRepeatState::release()
{
    delete theState;
    theState = nullptr;
}

TBKnobRepeatState::TBKnobRepeatState() : QObject(QCoreApplication::instance())
{
    for (Counter& run : runs) {
        run.timer = new QTimer(this);
        // Capturing run by reference is sound because runs is a member array whose elements never
        // move. The timers repeat, and a further timeout just writes the same idle values.
        connect(run.timer, &QTimer::timeout, this, [&run]() {
            run.count = 1;
            run.lastKind = -1;
        });
    }
    connect(&quickTimer, &QTimer::timeout, this, [this]() { quickIdle = true; });
    modifierTimer.setInterval(500);
    connect(&modifierTimer, &QTimer::timeout, this, &TBKnobRepeatState::releaseModifiers);
}

int TBKnobRepeatState::repetitions(Run which, int kind)
{
    Counter& run = runs[which];
    if (run.lastKind == -1)
        run.lastKind = kind;
    if (kind == run.lastKind) {
        run.timer->start(runWindows[which]);
    } else {
        run.count = 1;
        // The new kind is not remembered: after kinds 0, 0, 1 the last kind is -1, so the next
        // event sets it, whatever its kind. The window is not restarted here either.
        run.lastKind = -1;
    }
    return run.count;
}

void TBKnobRepeatState::advance(Run which)
{
    // Counts go 1, 2, 3, 4, 5, 0, 1, so callers must expect 0.
    runs[which].count = (runs[which].count + 1) % 6;
}

int TBKnobRepeatState::count(Run which) const
{
    return runs[which].count;
}

int TBKnobRepeatState::lastKind(Run which) const
{
    return runs[which].lastKind;
}

int TBKnobRepeatState::quickHotkeyRepetitions()
{
    quickTimer.start(100);
    if (quickIdle) {
        quickRepetitions = 1;
        quickCounter = 1;
    } else {
        ++quickCounter;
        // The counter is raised first: the second event of a burst makes it 2 and gives 10, the
        // fourth gives 20, the sixth 30.
        quickRepetitions = quickCounter <= 3 ? 10 : quickCounter <= 5 ? 20 : 30;
    }
    quickIdle = false;
    return quickRepetitions;
}

void TBKnobRepeatState::holdModifiers(QObject* owner, const QList<uchar>& keys,
                                      const std::function<void(uchar)>& press,
                                      const std::function<void(uchar)>& release)
{
    // While keys are held, later calls ignore their arguments and only restart the timer: events
    // at 0 and 400 ms release at 900 ms.
    if (released) {
        for (uchar key : keys)
            press(key);
        released = false;
        heldModifiers = keys;
        releaseModifier = release;
        modifierOwner = owner;
        disconnect(ownerGone);
        // The owner lets go of what it holds when it goes; nothing is left to release.
        ownerGone = connect(owner, &QObject::destroyed, this, [this]() {
            modifierTimer.stop();
            heldModifiers.clear();
            released = true;
        });
    }
    modifierTimer.start();
}

void TBKnobRepeatState::releaseModifiers()
{
    modifierTimer.stop();
    disconnect(ownerGone);
    // The release callback runs only while the owner still exists.
    if (modifierOwner) {
        for (uchar key : qAsConst(heldModifiers))
            releaseModifier(key);
    }
    heldModifiers.clear();
    released = true;
}

bool TBKnobRepeatState::acceleratesMedia(const QString& model)
{
    return TBModelCatalogue::row(model).acceleratedMediaKnob;
}

bool TBKnobRepeatState::acceleratesGroupMedia(const QString& model)
{
    return TBModelCatalogue::row(model).acceleratedGroupMediaKnob;
}

bool TBKnobRepeatState::isW6ExceptPK75(const QString& model)
{
    // The catalogue row's knobVolume flag alone decides this; the model name is not compared here.
    return TBModelCatalogue::row(model).knobVolume;
}

bool TBKnobRepeatState::showsTrackFeedback(const QString& model)
{
    return TBModelCatalogue::row(model).mediaKnobTrackFeedback;
}
