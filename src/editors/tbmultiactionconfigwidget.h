#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "tbtypes.h"

class QLabel;
class QPushButton;
class TBActionCanvasLabel;
class TBMultiActionListWidget;
class TBMultiActionTriggerWidget;

// The editor of a multi-action key and its kin (knob group, carousel, toggle,
// wheel, trigger), shown by the main window in place of the canvas: a header
// whose return button carries the kind's title, and below it the list of
// steps, or for an action trigger its three slots. The key cell owns the
// data; the panel relays the editors' selection to the property inspector and
// the inspector's requests to the list.
class TBMultiActionConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBMultiActionConfigWidget(QWidget* parent = nullptr);

    // 0 multi action, 1 knob operation group, 2 carousel, 3 toggle, 4 action
    // wheel, 5 action trigger. Sets the title and the editor that the next
    // setActionCanvasLabel shows; any other value keeps the title and picks the list.
    void setMultiActionType(int type);
    int multiActionType() const { return currentType; }
    // Hands the cell (null to detach) to the editor of the current kind and shows it.
    void setActionCanvasLabel(TBActionCanvasLabel* label);
    TBActionCanvasLabel* actionCanvasLabel() const;

    QWidget* headerWidget = nullptr;
    QPushButton* returnButton = nullptr;
    QLabel* headerLabel = nullptr;
    TBMultiActionListWidget* listWidget = nullptr;
    bool triggerMode = false;
    TBMultiActionTriggerWidget* triggerWidget = nullptr;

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
    QPointer<TBActionCanvasLabel> currentLabel;
};
