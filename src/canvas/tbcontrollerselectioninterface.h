#pragma once

#include <QWidget>

class TBControllerButton;

// The row of controller tabs above the action list: "Keypad", "Information",
// "SecondaryScreen" and "Knob". Choosing a tab names the kind of control the
// list offers actions for.
class TBControllerSelectionInterface : public QWidget
{
    Q_OBJECT

public:
    explicit TBControllerSelectionInterface(QWidget* parent);

    // Clicks the tab of that name; when it is already current, reports it
    // again so that listeners refresh.
    void setCurrentController(QString controller);
    void setKeypadHidden(bool hidden);
    void setInformationHidden(bool hidden);
    void setSecondaryScreenHidden(bool hidden);
    void setKnobHidden(bool hidden);

    TBControllerButton* keypadTab = nullptr;
    TBControllerButton* informationTab = nullptr;
    TBControllerButton* secondaryScreenTab = nullptr;
    TBControllerButton* knobTab = nullptr;
    // Null until the first selection.
    TBControllerButton* currentTab = nullptr;

signals:
    void sigControllerChanged(QString controller);

public slots:
    void onClickKeypadController();
    void onClickInformationController();
    void onClickSecondaryScreenController();
    void onClickKnobController();
    void onclickController(QString controller);

private:
    void select(TBControllerButton* tab, const QString& controller);
    TBControllerButton* tabOf(const QString& controller) const;
};
