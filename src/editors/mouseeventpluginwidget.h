#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class CustomSelectButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TBComboBoxWidget;

// The mouse-event editor of keys and knobs. A key holds one event (click,
// double-click, move or wheel) with its button, position or amount; a knob a
// press, a turn (wheel or move per detent) and modifiers held while it turns.
// The page stores nothing: every user edit leaves as a signal, the setters
// are silent.
class MouseEventPluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MouseEventPluginWidget(QWidget* parent = nullptr);
    ~MouseEventPluginWidget() override;

    void setController(const QString& controller);
    void setupEventList();
    void setEventIndex(int index);
    void setButtonIndex(int index);
    void setRadioButtonIndex(int id);
    void clearInputs();
    void setXCoordinate(int x);
    void setYCoordinate(int y);
    void setAmountOfWheelMovement(int amount);
    void setKnobXCoordinate(int x);
    void setKnobYCoordinate(int y);
    void setKnobAmountOfWheelMovement(int amount);
    void setKnobEventIndex(int index);
    void setKnobButtonIndex(int index);
    // Goes through the check box, so a change reports as the user's would.
    void setOpenModifier(int state);
    void showClickPage(int buttonIndex);
    void showDoubleClickPage(int buttonIndex);
    void showMovePage();
    void showWheelPage(int buttonIndex);
    void showKnobWheelPage(int buttonIndex);
    void showKnobMovePage();

    void knobAmountOfWheelMovementChanged(const QString& value);

    TBComboBoxWidget* modifierPicker() const { return m_modifierPicker; }
    QLabel* coordinateLabel() const { return m_positionLabel; }

signals:
    void sigEventChanged(int eventIndex);
    void sigButtonChanged(int buttonIndex);
    void sigCoordinateChanged(int xCoordinate, int yCoordinate);
    void sigAmountOfWheelMovementChanged(int amountOfWheelMovement);
    void sigButtonClicked(int id);
    void sigKnobAmountOfWheelMovementChanged(int knobAmountOfWheelMovement);
    void sigUpdateModifierSetting(QMap<QString, bool> map);
    void sigKnobEventChanged(int eventIndex);
    void sigOpenModifier(int state);
    void sigKnobButtonChanged(int buttonIndex);
    void sigKnobCoordinateChanged(int xCoordinate, int yCoordinate);

public slots:
    // The live cursor position.
    void updateCurrentCoordinateDisplay(int x, int y);
    void coordinateChanged(QString value);
    void amountOfWheelMovementChanged(QString value);

private:
    bool isKnob() const;
    void showButtonPage(int buttonIndex);

    QRadioButton* m_clickRadio = nullptr;
    QRadioButton* m_pressRadio = nullptr;
    QRadioButton* m_releaseRadio = nullptr;
    QWidget* m_radioRow = nullptr;
    QLabel* m_buttonLabel = nullptr;
    CustomSelectButton* m_buttonSelector = nullptr;
    QLabel* m_eventLabel = nullptr;
    CustomSelectButton* m_eventSelector = nullptr;
    QLabel* m_xLabel = nullptr;
    QLineEdit* m_xField = nullptr;
    QLabel* m_yLabel = nullptr;
    QLineEdit* m_yField = nullptr;
    QLabel* m_wheelLabel = nullptr;
    QLineEdit* m_wheelField = nullptr;
    QLabel* m_positionLabel = nullptr;
    QString m_positionFormat;
    QString m_controller;
    QLabel* m_knobPressHeading = nullptr;
    QLabel* m_knobRotationHeading = nullptr;
    QLabel* m_knobButtonLabel = nullptr;
    CustomSelectButton* m_knobWheelSelector = nullptr;
    QLabel* m_knobEventLabel = nullptr;
    CustomSelectButton* m_knobEventSelector = nullptr;
    QLabel* m_xIncrementLabel = nullptr;
    QLineEdit* m_xIncrementField = nullptr;
    QLabel* m_yIncrementLabel = nullptr;
    QLineEdit* m_yIncrementField = nullptr;
    QLabel* m_knobWheelLabel = nullptr;
    QLineEdit* m_knobWheelField = nullptr;
    QCheckBox* m_modifierCheckBox = nullptr;
    QLabel* m_modifierLabel = nullptr;
    TBComboBoxWidget* m_modifierPicker = nullptr;
};
