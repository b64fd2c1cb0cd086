/*
 * Builds a row of four tabs and keeps one of them current. Clicks and calls by name both end in
 * select, which restyles the whole row and then reports the controller name through
 * sigControllerChanged. Names are turned into tabs by tabOf, and an unknown name changes nothing.
 * No tab is current after construction, so the owner has to make a first selection before the row
 * shows or reports one.
 */
#include "canvas/tbcontrollerselectioninterface.h"

#include <QHBoxLayout>

#include "canvas/tbcontrollerbutton.h"
#include "languageutilities.h"

namespace {

// The blue bottom border marks the current tab and is repeated in the hover rule, so that it does
// not vanish under the mouse.
const QString selectedSheet = QStringLiteral(
    "QPushButton { border: none; border-radius: 10px; background-color: rgb(80, 80, 80); color: rgb(150, 150, 150); "
    "border-bottom: 3px solid rgb(0,120,255);  }QPushButton:hover { border: none; border-radius: 10px; "
    "background-color: rgb(55, 55, 55); color: rgb(150, 150, 150); border-bottom: 3px solid rgb(0,120,255) }"
    "QLabel { border: none; background-color: transparent; color: rgb(150, 150, 150); }QLabel:hover { border: none; "
    "background-color: transparent; color: rgb(150, 150, 150); }");
// %1 takes the tab's own backgroundColor, which select fills in each time it restyles the row.
const QString unselectedSheet = QStringLiteral(
    "QPushButton { border: none; border-radius: 10px; background-color: %1; color: rgb(150, 150, 150); }"
    "QPushButton:hover { border: none; border-radius: 10px; background-color: rgb(55, 55, 55); color: rgb(170, 170, "
    "170); }QLabel { border: none; background-color: transparent; color: rgb(150, 150, 150); }QLabel:hover { border: "
    "none; background-color: transparent; color: rgb(170, 170, 170); }");

} // namespace

TBControllerSelectionInterface::TBControllerSelectionInterface(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    LanguageUtilities* language = LanguageUtilities::instance();
    // Creates a tab as a child of this widget, connects its click and adds it to the row, so the
    // order of the calls below is the order on screen. The key only looks up the caption; the
    // controller name comes from the slot.
    auto makeTab = [&](const char* key, const char* fallback, void (TBControllerSelectionInterface::*slot)()) {
        auto* tab = new TBControllerButton(this);
        tab->setLabelText(language->translate(QString::fromUtf8(key), QString::fromUtf8(fallback)));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setFixedHeight(25);
        connect(tab, &QPushButton::clicked, this, slot);
        row->addWidget(tab);
        return tab;
    };
    keypadTab = makeTab("Keypad", "按键", &TBControllerSelectionInterface::onClickKeypadController);
    // The caption key differs from the controller name here: this tab is reported as
    // "Information", not "InfoBoard".
    informationTab = makeTab("InfoBoard", "信息看板", &TBControllerSelectionInterface::onClickInformationController);
    secondaryScreenTab =
        makeTab("SecondaryScreen", "副屏", &TBControllerSelectionInterface::onClickSecondaryScreenController);
    knobTab = makeTab("Knob", "旋钮", &TBControllerSelectionInterface::onClickKnobController);
}

// Choosing the current tab again does nothing and emits nothing. Otherwise currentTab and the
// styles are updated before the signal, so that listeners already find the new selection in place.
void TBControllerSelectionInterface::select(TBControllerButton* tab, const QString& controller)
{
    if (tab == currentTab)
        return;
    currentTab = tab;
    // All four tabs are restyled, which takes the mark off the previous one without having to
    // remember it.
    for (TBControllerButton* each : {keypadTab, informationTab, secondaryScreenTab, knobTab}) {
        each->selected = each == tab;
        each->setStyleSheet(each->selected ? selectedSheet : unselectedSheet.arg(each->backgroundColor));
    }
    emit sigControllerChanged(controller);
}

void TBControllerSelectionInterface::onClickKeypadController()
{
    select(keypadTab, QStringLiteral("Keypad"));
}

void TBControllerSelectionInterface::onClickInformationController()
{
    select(informationTab, QStringLiteral("Information"));
}

void TBControllerSelectionInterface::onClickSecondaryScreenController()
{
    select(secondaryScreenTab, QStringLiteral("SecondaryScreen"));
}

void TBControllerSelectionInterface::onClickKnobController()
{
    select(knobTab, QStringLiteral("Knob"));
}

// The comparison is exact and case-sensitive; any other name gives null, which both callers check
// for.
TBControllerButton* TBControllerSelectionInterface::tabOf(const QString& controller) const
{
    if (controller == QLatin1String("Keypad"))
        return keypadTab;
    if (controller == QLatin1String("Information"))
        return informationTab;
    if (controller == QLatin1String("SecondaryScreen"))
        return secondaryScreenTab;
    if (controller == QLatin1String("Knob"))
        return knobTab;
    return nullptr;
}

// Behaves like a click: naming the tab that is already current emits no signal.
void TBControllerSelectionInterface::onclickController(QString controller)
{
    if (TBControllerButton* tab = tabOf(controller))
        select(tab, controller);
}

void TBControllerSelectionInterface::setCurrentController(QString controller)
{
    TBControllerButton* tab = tabOf(controller);
    if (!tab)
        return;
    // Exactly one signal goes out for a known name. Select emits it for a change, but returns
    // early for the current tab, so that case is reported here.
    if (tab != currentTab)
        select(tab, controller);
    else
        emit sigControllerChanged(controller);
}

// Hiding a tab does not move the selection: a hidden tab stays current until another one is
// chosen.
void TBControllerSelectionInterface::setKeypadHidden(bool hidden)
{
    keypadTab->setHidden(hidden);
}

void TBControllerSelectionInterface::setInformationHidden(bool hidden)
{
    informationTab->setHidden(hidden);
}

void TBControllerSelectionInterface::setSecondaryScreenHidden(bool hidden)
{
    secondaryScreenTab->setHidden(hidden);
}

void TBControllerSelectionInterface::setKnobHidden(bool hidden)
{
    knobTab->setHidden(hidden);
}
