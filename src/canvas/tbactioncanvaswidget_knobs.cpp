// Key events of the decks with knobs, touch strips, function buttons and
// display styles: the code tables of each family and what each code does.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbactioncanvaswidget_p.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QVector>

namespace {

using TBCanvasKeys::activate;
using TBCanvasKeys::cellAt;

// One knob code: the knob's cell, found by its key number (row < 0) or by its
// place on the canvas, what the code does to it, and the deck log's words.
struct KnobCode
{
    int code;
    // Holds a key number when row is negative, otherwise a column counted from 0.
    int locationOrColumn;
    int row;
    KnobActionType type;
    // UTF-8 text from a string literal, so it outlives each use and is converted only when logged.
    const char* log;
};

constexpr KnobActionType Press = KnobPress;
constexpr KnobActionType Plus = KnobStepPlus;
constexpr KnobActionType Minus = KnobStepMinus;

// The three-knob decks, with and without a release report.
const QVector<KnobCode> ThreeKnobCodes{
    {0x33, 8, -1, Press, "0x33旋钮被按下"}, {0x90, 8, -1, Minus, "0x90旋钮逆时针旋转"},
    {0x91, 8, -1, Plus, "0x91旋钮顺时针旋转"}, {0x34, 9, -1, Press, "0x34旋钮被按下"},
    {0x60, 9, -1, Minus, "0x60旋钮逆时针旋转"}, {0x61, 9, -1, Plus, "J10旋钮顺时针旋转"},
    {0x35, 7, -1, Press, "0x35旋钮被按下"}, {0x50, 7, -1, Minus, "0x50旋钮逆时针旋转"},
    {0x51, 7, -1, Plus, "0x51旋钮顺时针旋转"},
};

// The strip deck's four knobs, knob n at column n - 1 of row 2.
const QVector<KnobCode> StripKnobCodes{
    {0x37, 0, 2, Press, "1旋钮被按下"}, {0x35, 1, 2, Press, "2旋钮被按下"}, {0x33, 2, 2, Press, "3旋钮被按下"},
    {0x36, 3, 2, Press, "4旋钮被按下"}, {0xa0, 0, 2, Minus, "1旋钮减"},     {0x50, 1, 2, Minus, "2旋钮减"},
    {0x90, 2, 2, Minus, "3旋钮减"},     {0x70, 3, 2, Minus, "4旋钮减"},     {0xa1, 0, 2, Plus, "1旋钮加"},
    {0x51, 1, 2, Plus, "2旋钮加"},      {0x91, 2, 2, Plus, "3旋钮加"},      {0x71, 3, 2, Plus, "4旋钮加"},
};

// The strip's taps, each a press of the knob below it.
const QVector<KnobCode> StripTapCodes{
    {0x40, 0, 2, Press, "1旋钮对应触摸屏按下"}, {0x41, 1, 2, Press, "2旋钮对应触摸屏按下"},
    {0x42, 2, 2, Press, "3旋钮对应触摸屏按下"}, {0x43, 3, 2, Press, "4旋钮对应触摸屏按下"},
};

// The four-knob deck without a strip: the same words, other places.
const QVector<KnobCode> FourKnobCodes{
    {0x37, 0, 2, Press, "1旋钮被按下"}, {0xa0, 0, 2, Minus, "1旋钮减"}, {0xa1, 0, 2, Plus, "1旋钮加"},
    {0x35, 3, 2, Press, "2旋钮被按下"}, {0x50, 3, 2, Minus, "2旋钮减"}, {0x51, 3, 2, Plus, "2旋钮加"},
    {0x33, 2, 2, Press, "3旋钮被按下"}, {0x90, 2, 2, Minus, "3旋钮减"}, {0x91, 2, 2, Plus, "3旋钮加"},
    {0x36, 1, 2, Press, "4旋钮被按下"}, {0x70, 1, 2, Minus, "4旋钮减"}, {0x71, 1, 2, Plus, "4旋钮加"},
};

// The six-knob deck.
const QVector<KnobCode> SixKnobCodes{
    {0x32, 5, 2, Press, "J7旋钮被按下"},  {0x80, 5, 2, Minus, "J7旋钮减"},  {0x81, 5, 2, Plus, "J7旋钮加"},
    {0x36, 5, 1, Press, "J10旋钮被按下"}, {0x70, 5, 1, Minus, "J10旋钮减"}, {0x71, 5, 1, Plus, "J10旋钮加"},
    {0x37, 5, 0, Press, "J9旋钮被按下"},  {0xa0, 5, 0, Minus, "J9旋钮减"},  {0xa1, 5, 0, Plus, "J9旋钮加"},
    {0x33, 0, 2, Press, "J5旋钮被按下"},  {0x90, 0, 2, Minus, "J5旋钮减"},  {0x91, 0, 2, Plus, "J5旋钮加"},
    {0x34, 0, 1, Press, "J6旋钮被按下"},  {0x60, 0, 1, Minus, "J6旋钮减"},  {0x61, 0, 1, Plus, "J6旋钮加"},
    {0x35, 0, 0, Press, "J8旋钮被按下"},  {0x50, 0, 0, Minus, "J8旋钮减"},  {0x51, 0, 0, Plus, "J8旋钮加"},
};

// The calculator's knob, the cell numbered 18.
const QVector<KnobCode> CalculatorKnobCodes{
    {35, 18, -1, Press, "旋钮按下"}, {50, 18, -1, Minus, "旋钮减"}, {51, 18, -1, Plus, "旋钮加"},
};

// The three function buttons of the three-knob decks: the list position of the
// cell the button models run, and the profile the others switch to.
enum class ProfileStep { Previous, Default, Next };
struct FunctionButton
{
    int code;
    // An index from 0 into the deck's cell list, not a key number, so it must be checked against
    // the list's size.
    int listPosition;
    ProfileStep step;
    const char* pressLog;    // one event per press
    const char* downLog;     // press and release
    const char* upLog;
};
const QVector<FunctionButton> FunctionButtons{
    {0x25, 6, ProfileStep::Previous, "第一个按键被按下", "第一个按键被按下", "第1个按键被抬起"},
    {0x30, 7, ProfileStep::Default, "第二个按键被按下", "第2个按键被按下", "第2个按键被抬起"},
    {0x31, 8, ProfileStep::Next, "第三个按键被按下", "第3个按键被按下", "第3个按键被抬起"},
};

// The calculator reports two of its keys under other numbers.
const QVector<QPair<int, int>> CalculatorKeyCodes{{30, 16}, {31, 17}};
// Arrives in the place of the key event, with the style itself in the place of the key code.
constexpr int DisplayStyleReport = 255;
// The highest key number once the moved codes are translated; the knob's cell, 18, lies just above
// it.
constexpr int CalculatorKeys = 17;

constexpr int FirstSceneShiftKey = 20;
constexpr int LastSceneShiftKey = 26;

// Searches either kind of table and returns its first row with the code. The pointer leads into
// the table, so the table must outlive it, as the constants above do. Null lets the caller try the
// next meaning of the code.
template<typename Row>
const Row* findCode(const QVector<Row>& table, int code)
{
    for (const Row& row : table) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}


// A row such as {0x33, 8, -1} names key 8 directly, while {0x36, 3, 2} asks the model for the key
// at column 3, row 2. The result may be null, and callers must test it.
TBActionCanvasLabel* knobCell(const QList<TBActionCanvasLabel*>& cells, const QString& model, const KnobCode& knob)
{
    const int location =
        knob.row < 0 ? knob.locationOrColumn : Utilities::getKeyIndex(model, knob.locationOrColumn, knob.row);
    return cellAt(cells, location);
}

// Needs a non-null cell. The signal goes out before the action, so directly connected listeners
// hear of the event before its effects.
void dialKnob(TBActionCanvasWidget& canvas, TBActionCanvasLabel* cell, KnobActionType type)
{
    emit canvas.sigKnobEventRouted(cell, type);
    cell->performDialAction(type, false);
}

// The knob code's log line, then its effect on the knob's cell where there is one.
void turnKnob(TBActionCanvasWidget& canvas, const QList<TBActionCanvasLabel*>& cells, const QString& model,
              const KnobCode& knob)
{
    // Logged before the lookup, so a code whose knob has no cell still leaves a trace.
    emit canvas.sigPrintLog(QString::fromUtf8(knob.log));
    if (TBActionCanvasLabel* cell = knobCell(cells, model, knob))
        dialKnob(canvas, cell, knob.type);
}

// Only emits the request for the given model; the switch itself is up to whoever is connected.
void switchProfile(TBActionCanvasWidget& canvas, ProfileStep step, const QString& model)
{
    switch (step) {
    case ProfileStep::Previous:
        emit canvas.sigSwitchToPreviousProfile(model);
        break;
    case ProfileStep::Default:
        emit canvas.sigSwitchToDefaultProfile(model);
        break;
    case ProfileStep::Next:
        emit canvas.sigSwitchToNextProfile(model);
        break;
    }
}

} // namespace

// Claims the families 3 to 6, 8 and 10, the numbers that RoutingFamily leaves out. The result says
// whose family it is, not whether a cell was found or an action ran.
bool TBActionCanvasWidget::routeKnobEvent(int family, TBDevice* tmpDevice, const QList<TBActionCanvasLabel*>& cells,
                                          int actionLocation, int keyEvent)
{
    const QString model = tmpDevice->getCurrentDeviceUUID();
    switch (family) {
    // Families 3 and 4 share their code tables and differ in whether a release is reported.
    case 3:
        routeThreeKnobEvent(cells, model, actionLocation, keyEvent, false);
        return true;
    case 4:
        routeThreeKnobEvent(cells, model, actionLocation, keyEvent, true);
        return true;
    case 5:
    case 6:
        // Family 5 is the one with the strip; the flag selects both the knob table and the strip's
        // own codes.
        routeFourKnobEvent(cells, model, family == 5, actionLocation, keyEvent);
        return true;
    case 8:
        routeSixKnobEvent(cells, model, actionLocation, keyEvent);
        return true;
    case 10:
        routeCalculatorEvent(cells, model, actionLocation, keyEvent);
        return true;
    default:
        return false;
    }
}

// Tries a code as a knob, then as a function button and last as a plain key number. The order
// matters, as a code found in a table must not go on to be looked up as a key.
void TBActionCanvasWidget::routeThreeKnobEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model,
                                               int code, int keyEvent, bool pressRelease)
{
    if (const KnobCode* knob = findCode(ThreeKnobCodes, code)) {
        // Rotation has no release, so it acts at once on either kind of deck, as does a press
        // where no release is reported; keyEvent is ignored here.
        if (!pressRelease || knob->type != Press) {
            turnKnob(*this, cells, model, *knob);
            return;
        }
        // A press and its release: the press turns the knob's action on.
        emit sigPrintLog(QString::fromUtf8(knob->log));
        TBActionCanvasLabel* cell = knobCell(cells, model, *knob);
        if (!cell)
            return;
        // For code 0x33 with releases, event 1 marks cell 8 pressed and runs its press action;
        // event 0 only clears the mark. Other values do nothing beyond the log line.
        if (keyEvent == 1) {
            cell->setPressed(true);
            dialKnob(*this, cell, Press);
        } else if (keyEvent == 0) {
            cell->setPressed(false);
        }
        return;
    }

    if (const FunctionButton* button = findCode(FunctionButtons, code)) {
        // Position 6 needs at least seven cells. A shorter list gives null, which skips the cell's
        // action but not the log.
        TBActionCanvasLabel* cell = button->listPosition < cells.size() ? cells.at(button->listPosition) : nullptr;
        const bool buttonKeys = TBModelCatalogue::row(model).functionButtonKeys;
        if (!pressRelease) {
            // The first button is logged only if it runs a key; when it switches the profile it
            // does so without a log line.
            if (button->step != ProfileStep::Previous || buttonKeys)
                emit sigPrintLog(QString::fromUtf8(button->pressLog));
            if (!buttonKeys)
                switchProfile(*this, button->step, model);
            else if (cell)
                activate(cell);
            return;
        }
        if (!buttonKeys) {
            // Without buttons of their own the decks switch on the release.
            if (keyEvent == 0)
                switchProfile(*this, button->step, model);
            return;
        }
        // Down and up go straight to the cell, without the pressed picture or the run-on-release
        // rule of runKeyProtocol.
        if (keyEvent == 1) {
            emit sigPrintLog(QString::fromUtf8(button->downLog));
            if (cell)
                cell->performActionKeyDown();
        } else if (keyEvent == 0) {
            emit sigPrintLog(QString::fromUtf8(button->upLog));
            if (cell)
                cell->performActionKeyUp();
        }
        return;
    }

    // What is left is a key whose code already is its number, so no translation is needed.
    TBActionCanvasLabel* cell = cellAt(cells, code);
    if (!cell)
        return;
    logKeyEvent(code, cell, keyEvent);
    if (pressRelease)
        runKeyProtocol(cell, keyEvent, true);
    else
        activate(cell);
}

void TBActionCanvasWidget::routeFourKnobEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model,
                                              bool strip, int code, int keyEvent)
{
    // Tested before the tables so that a slide ends here even while sliding is turned off. On the
    // deck without a strip both codes carry on to the lookups below.
    if (strip && (code == 0x39 || code == 0x38)) {
        if (!touchSlideEnabled)
            return;
        emit sigPrintLog(code == 0x39 ? QStringLiteral("触摸屏右划") : QStringLiteral("触摸屏左划"));
        if (code == 0x39)
            emit sigSwitchToNextProfile(model);
        else
            emit sigSwitchToPreviousProfile(model);
        return;
    }
    // The tap is used up even when taps are turned off; otherwise its code would be tried as a key
    // value further down.
    if (const KnobCode* tap = strip ? findCode(StripTapCodes, code) : nullptr) {
        if (touchClickEnabled)
            turnKnob(*this, cells, model, *tap);
        return;
    }
    // The same code can mean another place: 0x35 is column 1 on the strip deck but column 3 on the
    // other. Both tables are constants of one type, so the conditional refers to the table itself
    // and the found pointer stays valid.
    if (const KnobCode* knob = findCode(strip ? StripKnobCodes : FourKnobCodes, code)) {
        turnKnob(*this, cells, model, *knob);
        return;
    }

    // Neither strip nor knob: the code is a key value, which the model translates to a location.
    const int location = Utilities::getActionLocationByKeyValue(model, code);
    TBActionCanvasLabel* cell = cellAt(cells, location);
    if (!cell)
        return;
    logKeyEvent(location, cell, keyEvent);
    // Only keypad cells follow press and release; a cell with another controller is activated on
    // each report.
    if (cell->controller() == QLatin1String("Keypad"))
        runKeyProtocol(cell, keyEvent, true);
    else
        activate(cell);
}

// Knob codes are settled by the table, for instance 0x71 as one step up for the knob at column 5,
// row 1. Other codes are key values, translated by the model.
void TBActionCanvasWidget::routeSixKnobEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model, int code,
                                             int keyEvent)
{
    if (const KnobCode* knob = findCode(SixKnobCodes, code)) {
        turnKnob(*this, cells, model, *knob);
        return;
    }
    const int location = Utilities::getActionLocationByKeyValue(model, code);
    TBActionCanvasLabel* cell = cellAt(cells, location);
    if (!cell)
        return;
    logKeyEvent(location, cell, keyEvent);
    // The Scene Shift cells act on every report.
    if (location >= FirstSceneShiftKey && location <= LastSceneShiftKey)
        activate(cell);
    else
        runKeyProtocol(cell, keyEvent, true);
}

void TBActionCanvasWidget::routeCalculatorEvent(const QList<TBActionCanvasLabel*>& cells, const QString& model,
                                                int code, int keyEvent)
{
    // Must come first: in such a report the code is a style, and the steps below would take it for
    // a key or a knob.
    if (keyEvent == DisplayStyleReport) {
        const TBModelInfo& shownModel =
            TBModelCatalogue::row(currentDisplayWidget ? currentDisplayWidget->getDeviceUUID() : QString());
        // The style is applied only if the shown widget is of the W7 family. Otherwise it is
        // stored in pendingDeviceMode, where a later report replaces an earlier one.
        if (currentDisplayWidget && shownModel.layoutFamily == TBModelInfo::W7Family)
            currentDisplayWidget->applyDeviceMode(code);
        else
            pendingDeviceMode = code;
        return;
    }

    // Has to precede the range check, which would reject 30 and 31. Neither 16 nor 17 is itself a
    // moved code, so a code changes at most once.
    for (const QPair<int, int>& moved : CalculatorKeyCodes) {
        if (code == moved.first)
            code = moved.second;
    }
    if (const KnobCode* knob = findCode(CalculatorKnobCodes, code)) {
        if (knob->type != Press) {
            turnKnob(*this, cells, model, *knob);
            return;
        }
        // The knob's click acts on release; a release reported as 2 only restores its picture.
        emit sigPrintLog(QString::fromUtf8(knob->log));
        TBActionCanvasLabel* cell = knobCell(cells, model, *knob);
        // An event outside 0 to 2 has been logged by now but leaves the cell untouched.
        if (!cell || keyEvent < 0 || keyEvent > 2)
            return;
        // Only 1 shows the knob pressed; 0 and 2 both clear it. The sequence 1, 0 therefore runs
        // the press action once, and 1, 2 not at all.
        cell->setPressed(keyEvent == 1);
        cell->refreshKeyOnDevice();
        if (keyEvent == 0)
            dialKnob(*this, cell, Press);
        return;
    }

    // Leaves out numbers that are not keys, among them 18, which is the knob's cell and is reached
    // only through its own codes.
    if (code < 1 || code > CalculatorKeys)
        return;
    TBActionCanvasLabel* cell = cellAt(cells, code);
    if (!cell)
        return;
    logKeyEvent(code, cell, keyEvent);
    runKeyProtocol(cell, keyEvent, true);
}

// Handles the twelve keys by their position in the list and passes three further codes to the
// deck's own display widget. Other codes are ignored.
void TBActionCanvasWidget::routeModeDeckEvent(TBDevice* tmpDevice, const QList<TBActionCanvasLabel*>& cells,
                                              bool pressRelease, int actionLocation, int keyEvent)
{
    constexpr int ModeDeckKeys = 12;
    if (actionLocation >= 1 && actionLocation <= ModeDeckKeys) {
        // A list with fewer than twelve cells is allowed for; indexing past its end would be an
        // error.
        if (actionLocation > cells.size())
            return;
        // Key n is taken as list entry n - 1, so this relies on the list being in key order,
        // unlike the lookups through cellAt.
        TBActionCanvasLabel* cell = cells.at(actionLocation - 1);
        logKeyEvent(actionLocation, cell, keyEvent);
        // Without release reports each event counts as a full press, whatever its value.
        if (!pressRelease) {
            activate(cell);
        } else if (keyEvent >= 0 && keyEvent <= 2) {
            // The picture is updated before the action. A press, 1, only shows the key as pressed,
            // 0 restores it and activates the cell, and 2 restores it without acting.
            cell->setPressed(keyEvent == 1);
            cell->refreshKeyOnDevice();
            if (keyEvent == 0)
                activate(cell);
        }
        return;
    }
    // The code is passed on unchanged, and keyEvent is not consulted. The widget is looked up by
    // the device that reported, which need not be the one shown.
    if (actionLocation >= 49 && actionLocation <= 51) {
        if (TBDeviceDisplayWidget* widget = displayWidgetOf(tmpDevice))
            widget->syncModeButton(actionLocation);
    }
}
