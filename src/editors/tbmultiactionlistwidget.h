#pragma once

#include <QJsonObject>
#include <QListWidget>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>

#include "tbtypes.h"

class QDropEvent;
class QMenu;
class TBActionCanvasLabel;

// The ordered steps of the multi-action a key cell holds (a routine, a random
// run, a knob group, a carousel, a toggle or a wheel). Row i is always element
// i of the cell's "Actions": every change of the rows changes the array the
// same way and stores it at once through the cell. The current row is the step
// the property inspector edits; none current hands editing back to the
// multi-action itself.
//
// The cell is held weakly: an unplugged deck or a rebuilt page deletes it,
// and from then on the list is empty and does nothing.
class TBMultiActionListWidget : public QListWidget
{
    Q_OBJECT

public:
    // The data roles of a row.
    enum Role {
        IconRole = 257,     // path of the left icon
        CaptionRole = 258,  // category, "：", name
        TitleRole = 259,    // title of the step's current state
        HandleRole = 260,   // the handle icon at the right
    };

    explicit TBMultiActionListWidget(QWidget* parent = nullptr);
    ~TBMultiActionListWidget() override;

    // Rebuilds the rows from the cell's "Actions"; null empties the list.
    void setActionCanvasLabel(TBActionCanvasLabel* cell);
    TBActionCanvasLabel* actionCanvasLabel() const;
    void setMultiActionTitle(QString title, int itemIndex);
    // Appends an action handed over by signal: no default settings, no position.
    void addMultiActionItem(PluginData& inPluginData, ActionData& inActionData, QPoint eventPos);
    // Whether the clipboard holds a copied action this cell may take as a step.
    bool canPasteCopiedAction() const;

    int itemHeight() const { return m_itemHeight; }

signals:
    void sigMultiActionCurrentItemChanged(int itemRow, QString actionUUID);

public slots:
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onItemPressed(QListWidgetItem* pressedItem);
    void showMenu(QPoint pos);
    void showMenu();
    void showItemRightClickMenu(QPoint pos);
    void showItemRightClickMenu();
    void onTriggeredCopyItemAction();
    void onTriggeredPasteItemAction();
    void onTriggeredDeleteItemAction();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addDroppedActionItem(const PluginData& plugin, ActionData action, const QPoint& viewportPos);
    void insertSubAction(int row, const QJsonObject& subAction);
    void appendSubAction(const QJsonObject& subAction);
    void moveSubAction(int from, int to);
    void moveItemOnDrop(QDropEvent* event);
    QListWidgetItem* newItem(const QString& icon, const QString& caption, const QString& title) const;
    QString categoryOf(const QString& actionUUID, const QString& pluginFolder) const;
    // A knob group, toggle or wheel points at a step from now on.
    void raiseStepIndex();
    // The menu entries; the disabled ones are labels.
    void addEntry(const QString& text, bool enabled, void (TBMultiActionListWidget::*run)());
    void showEditMenu(QPoint pos, bool onRow);

    QMenu* menu = nullptr;
    QPointer<TBActionCanvasLabel> m_cell;
    QMetaObject::Connection cellGone;
    int m_itemHeight = 40;
    // Viewport position of the last left press: the row a drag moves.
    QPoint pressPosition;
};
