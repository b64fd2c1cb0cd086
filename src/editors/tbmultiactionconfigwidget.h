#pragma once

#include <QPoint>
#include <QWidget>

#include "tbtypes.h"

class QPushButton;
class TBActionCanvasLabel;

// The editor of a multi-action key and its kin (knob group, carousel, toggle,
// wheel, trigger). For now the frame the main window switches to: its type,
// the key it edits and the return button back to the canvas.
class TBMultiActionConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBMultiActionConfigWidget(QWidget* parent = nullptr);

    // 0 multi action, 1 knob operation group, 2 carousel, 3 toggle, 4 action
    // wheel, 5 action trigger.
    void setMultiActionType(int type);
    int multiActionType() const { return currentType; }
    void setActionCanvasLabel(TBActionCanvasLabel* label);
    TBActionCanvasLabel* actionCanvasLabel() const { return currentLabel; }

    QPushButton* returnButton = nullptr;

public slots:
    void setMultiActionTitle(QString title, int itmeIndex);

signals:
    void sigMultiActionConfigCompleted();
    void sigMultiActionCurrentItemChanged(int itemRow, QString actionUUID);
    void sigShowMultiActionDelaysConfigWidget();
    void sigHideMultiActionDelaysConfigWidget();
    void sigAddMultiActionItem(PluginData& inPluginData, ActionData& inActionData, QPoint eventPos);
    void sigDeleteMultiActionItemData();

private:
    int currentType = 0;
    TBActionCanvasLabel* currentLabel = nullptr;
};
