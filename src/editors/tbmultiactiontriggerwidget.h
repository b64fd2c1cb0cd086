#pragma once

#include <QJsonArray>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "tbtypes.h"

class TBActionCanvasLabel;
class TBDevice;
class TBMultiActionTriggerWidget;

// One slot of the action trigger's editor: a full key cell showing one of the
// three sub-actions (location 0 the press, 1 the left turn, 2 the right turn),
// taking drops and copies as a key of the canvas does, and its name below.
// The cell is built over a device object of its own that is never opened.
class TBMultiActionTriggerQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TBMultiActionTriggerQLabel(TBMultiActionTriggerWidget* parent);
    ~TBMultiActionTriggerQLabel() override;

    // Writes the action into the edited key's "Actions" at this slot's location.
    void storeSubAction(PluginData& plugin, ActionData& action);
    // Shows entry `location` of the edited key's "Actions" in the cell.
    void loadFromKey();

    TBActionCanvasLabel* cell = nullptr;
    QLabel* nameLabel = nullptr;
    QPointer<TBActionCanvasLabel> actionCanvasLabel;
    int location = 1;

signals:
    void sigClecked(TBMultiActionTriggerQLabel* triggerLabel);
    void sigShowActionPropertyInspectorWidget(TBMultiActionTriggerQLabel* triggerLabel);
    void sigShowAddActionTipsWidget();
    void sigMultiActionCurrentItemChanged(int location, QString actionUUID);
    void sigUpdateTriggerLabelListData(ActionData inActionData);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onCellImageChanged();

    TBMultiActionTriggerWidget* editor = nullptr;
    TBDevice* device = nullptr;
};

// The editor of an action trigger: its three sub-actions as the slots "left",
// "meider" and "right" at fixed places. Selecting a slot hands its sub-action
// to the property inspector through the panel; a drop stores it; Delete or
// Backspace empties it. The edited key cell is held weakly: once it is gone
// nothing is stored.
class TBMultiActionTriggerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBMultiActionTriggerWidget(QWidget* parent = nullptr);
    ~TBMultiActionTriggerWidget() override;

    // Loads the slots from the cell; null keeps them as they are.
    void setActionCanvasLabel(TBActionCanvasLabel* cell);
    TBActionCanvasLabel* actionCanvasLabel() const;
    // An action trigger's "Actions" with at least its three entries.
    static QJsonArray paddedSubActions(const TBActionCanvasLabel* cell);

    TBMultiActionTriggerQLabel* leftSlot = nullptr;
    TBMultiActionTriggerQLabel* middleSlot = nullptr;
    TBMultiActionTriggerQLabel* rightSlot = nullptr;
    QList<TBMultiActionTriggerQLabel*> triggerLabels;

signals:
    void sigMultiActionCurrentItemChanged(int location, QString actionUUID);

public slots:
    void onTriggerLabelClicked(TBMultiActionTriggerQLabel* triggerLabel);
    void updateTriggerLabelListData(ActionData inActionData);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<TBActionCanvasLabel> m_cell;
};
