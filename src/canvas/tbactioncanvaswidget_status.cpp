// The status faces of the knobs: the microphone level, the level actions of
// the strip decks, a muted knob and the brightness.
#include "canvas/tbactioncanvaswidget.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbkeyimagemodels.h"
#include "keycell/tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "volumecontroller.h"

#include <QImage>

namespace {

namespace B = TBBuiltInActions;

bool isKnob(const TBActionCanvasLabel* cell)
{
    return cell->controller() == QLatin1String("Knob");
}

bool isLevelAction(const QString& id)
{
    return id == B::Brightness || id == B::Multimedia || id == B::Volume || id == B::Microphone;
}

// These actions hold others in their states, so what the knob shows depends on the state that is
// current.
bool isContainerAction(const QString& id)
{
    return id == B::KnobGroup || id == B::Toggle || id == B::ActionWheel;
}

// The cell is redrawn first, so that the deck is sent the new face and not the old one.
void refresh(TBActionCanvasLabel* cell)
{
    cell->updateDisplay();
    cell->refreshKeyOnDevice();
}

// The strip decks draw their level knobs themselves; the others show the level as a title.
void showLevel(TBActionCanvasLabel* cell, int level)
{
    if (!TBKeyImageModels::isW6(cell->deviceUUID()))
        cell->setPluginTitle(QStringLiteral("%1%").arg(level));
    refresh(cell);
}

} // namespace

// A null device gives an empty list, so callers such as updateActionMicrophoneDisplay can loop
// over the result without checking the device themselves.
QList<TBActionCanvasLabel*> TBActionCanvasWidget::knobCellsOf(TBDevice* tmpDevice) const
{
    return tmpDevice ? getActionCanvasLabels(tmpDevice->getCurrentDeviceUUID(), QString())
                     : QList<TBActionCanvasLabel*>();
}

// Answers -1 when no deck is on show, which keeps that case apart from a brightness of 0.
int TBActionCanvasWidget::shownDeviceBrightness() const
{
    TBDevice* shown = currentDisplayWidget ? currentDisplayWidget->getDevice() : nullptr;
    return shown ? shown->getCurrentBrightness() : -1;
}

// The level is read once for the whole list; cells that are not knobs or carry another action are
// passed over.
void TBActionCanvasWidget::showBrightness(const QList<TBActionCanvasLabel*>& cells)
{
    const int level = shownDeviceBrightness();
    for (TBActionCanvasLabel* cell : cells) {
        if (isKnob(cell) && cell->actionUUID() == B::Brightness)
            showLevel(cell, level);
    }
}

void TBActionCanvasWidget::updateDeviceBrightnessDisplay(TBDevice* tmpDevice)
{
    showBrightness(knobCellsOf(tmpDevice));
}

// Works on the cells now on show, whereas updateDeviceBrightnessDisplay takes the cells of one
// given device.
void TBActionCanvasWidget::updateCurrentDeviceBrightnessDisplay()
{
    showBrightness(getCurrentActionCanvasLabels());
}

void TBActionCanvasWidget::updateActionProgressDisplay(TBDevice* tmpDevice)
{
    if (!tmpDevice || !TBKeyImageModels::isW6(tmpDevice->getCurrentDeviceUUID()))
        return;
    for (TBActionCanvasLabel* cell : knobCellsOf(tmpDevice)) {
        if (!isKnob(cell) || !TBKeyImageModels::isW6(cell->deviceUUID()))
            continue;
        // Tests the cell's own action, while the check below looks at the action the cell
        // currently carries.
        if (isLevelAction(cell->uuidOfOwnAction()))
            refresh(cell);
        // A container is sent to the deck in any case, but redrawn only when its current state
        // holds a level action. A Toggle now on Volume gets both; one on some other action is only
        // sent.
        if (isContainerAction(cell->actionUUID())) {
            if (isLevelAction(cell->stateObject(cell->stateIndexSetting()).value(QStringLiteral("UUID")).toString()))
                cell->updateDisplay();
            cell->refreshKeyOnDevice();
        }
    }
}

void TBActionCanvasWidget::updateKnobPressedDisplay(TBDevice* tmpDevice)
{
    if (!tmpDevice || !TBKeyImageModels::isW6(tmpDevice->getCurrentDeviceUUID()))
        return;
    // One controller serves the whole loop, so it is not created anew for each knob.
    VolumeController volume;
    for (TBActionCanvasLabel* cell : knobCellsOf(tmpDevice)) {
        if (!isKnob(cell) || !TBKeyImageModels::isW6(cell->deviceUUID()))
            continue;
        const QString id = cell->actionUUID();
        // Being muted is part of the condition, so an unmuted microphone or loudspeaker knob falls
        // through to the last branch. That branch clears both images, which removes a muted
        // picture set earlier; knobs with other actions take it too.
        if (id == B::Microphone && volume.isMicrophoneMute()) {
            cell->setPressedImageBytes(QImage(QStringLiteral(":/images/W6_micUnmuteDefaultAction-off.png")));
        } else if ((id == B::Multimedia || id == B::Volume) && volume.isLoudspeakerMute()) {
            cell->setPressedImageBytes(QImage(QStringLiteral(":/images/W6_btn_media_off.png")));
        } else {
            cell->setPressedImageBytes(QImage());
            cell->setImageBytes(QImage());
        }
        // A cell whose subActionIndex is not -1 has its images set but is neither redrawn nor sent
        // from here.
        if (cell->subActionIndex == -1)
            refresh(cell);
    }
}

void TBActionCanvasWidget::updateActionMicrophoneDisplay(TBDevice* tmpDevice)
{
    // Unlike the W6 updates above, this one serves every deck: showLevel decides whether the level
    // also becomes a title.
    const int level = VolumeController().getMicrophoneVolume();
    for (TBActionCanvasLabel* cell : knobCellsOf(tmpDevice)) {
        if (isKnob(cell) && cell->actionUUID() == B::Microphone)
            showLevel(cell, level);
    }
}
