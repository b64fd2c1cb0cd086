#pragma once

#include <QMap>
#include <QWidget>

class QLabel;
class TBComboBoxWidget;

// The mouse-event editor of keys and knobs. For now it declares what it
// reports, keeps the live cursor position label and the knob's modifier
// picker; its event views come with the mouse editors.
class MouseEventPluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MouseEventPluginWidget(QWidget* parent = nullptr);

    void setController(const QString& controller);
    void setupEventList();
    void setEventIndex(int index);
    void setButtonIndex(int index);
    void setRadioButtonIndex(int index);
    void clearInputs();
    void setXCoordinate(int x);
    void setYCoordinate(int y);
    void setAmountOfWheelMovement(int amount);
    void setKnobXCoordinate(int x);
    void setKnobYCoordinate(int y);
    void setKnobAmountOfWheelMovement(int amount);
    void setKnobEventIndex(int index);
    void setKnobButtonIndex(int index);
    void setOpenModifier(int index);
    void showClickPage(int buttonIndex);
    void showDoubleClickPage(int buttonIndex);
    void showMovePage();
    void showWheelPage(int buttonIndex);
    void showKnobWheelPage(int buttonIndex);
    void showKnobMovePage();
    // The live cursor position.
    void updateCurrentCoordinateDisplay(int x, int y);

    TBComboBoxWidget* modifierPicker() const { return m_modifierPicker; }
    QLabel* coordinateLabel() const { return m_coordinateLabel; }

signals:
    void sigEventChanged(int eventIndex);
    void sigButtonChanged(int buttonIndex);
    void sigButtonClicked(int buttonIndex);
    void sigAmountOfWheelMovementChanged(int amount);
    void sigKnobEventChanged(int eventIndex);
    void sigKnobButtonChanged(int buttonIndex);
    void sigKnobAmountOfWheelMovementChanged(int amount);
    void sigOpenModifier(int index);
    void sigCoordinateChanged(int x, int y);
    void sigKnobCoordinateChanged(int x, int y);
    void sigUpdateModifierSetting(QMap<QString, bool> map);

private:
    QLabel* m_coordinateLabel = nullptr;
    TBComboBoxWidget* m_modifierPicker = nullptr;
};
