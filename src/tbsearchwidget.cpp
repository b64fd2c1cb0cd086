/*
 * Builds the search bar above an action list and sets its controller tabs to suit a device model.
 * The constructor stacks the search box over the tab selector and relays their signals, so outside
 * code connects to this widget alone. setDeviceModel() looks the model up in a fixed table, whose
 * row decides which tabs are shown and which one is chosen. setControllerFilterHidden() hides the
 * whole selector, whatever the row says about single tabs.
 */
#include "tbsearchwidget.h"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtDebug>

#include <vector>

#include "imagebtnbox.h"
#include "tbcontrollerselectioninterface.h"
#include "tbcoreconfiguration.h"
#include "tbsearchbox.h"

namespace {

// Which controller tabs a model shows, and the one chosen when it appears.
// Ids are compared exactly; two end with a blank that belongs to the id.
struct TabGroup
{
    // True means shown. The selector's setters take the opposite sense, so setDeviceModel()
    // negates each flag.
    bool keypad, information, secondaryScreen, knob;
    const char* controller;
    QStringList models;
};

// The table is built on the first call and shared by all search bars after that. Rows are searched
// from the top, so a model listed twice would get the first row that names it.
const std::vector<TabGroup>& tabGroups()
{
    static const std::vector<TabGroup> groups = {
        {true, false, false, false, "Keypad",
         {"TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "TessaBoard[428V4]", "428V49",
          "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
          "QTV428_O", "J-224", "TessaBoard[429]", "TessaBoard[421]", "tessaboard421", "ZUL179", "U-Arc", "YT-7",
          "PK718", "QTV421_QF", "VUNE", "YT1IN7", "TessaBoard[5751D]", "U753", "PK74P1", "JU-9982",
          "TessaBoard[847D]", "E8", "TessaBoard-855"}},
        {true, true, false, false, "Keypad",
         {"TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
          "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R",
          "PK779", "GH57", "ZOKA_R79", "Talsen_R79"}},
        {true, false, false, true, "Keypad",
         {"QVox-W8", "W8-R", "J224", "RJ10", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ",
          "W8E", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25",
          "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25",
          "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755", "QVox-W3", "RUVOSAL", "FY37", "QVox-W7", "TB73W7V25",
          "OT7", "QVox-W7E"}},
        {false, false, true, false, "SecondaryScreen", {"TessaBoard[423]", "KE-NIMBUS_NEST"}},
    };
    return groups;
}

} // namespace

TBSearchWidget::TBSearchWidget(QWidget* parent, bool showToggle) : QWidget(parent)
{
    // A missing style sheet costs only the looks: the bar is still built, and the log names the
    // file.
    QFile sheet(TBCoreConfiguration::getActionSearchStyleSheet());
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
    else
        qWarning() << "cannot read style sheet" << sheet.fileName();

    searchBox = new TBSearchBox(this);
    searchBox->setFixedHeight(25);
    connect(searchBox, &TBSearchBox::sigCancelSearch, this, &TBSearchWidget::sigCancelSearch);
    connect(searchBox, &TBSearchBox::sigSearchContentChanged, this, &TBSearchWidget::sigSearchContentChanged);

    controllerSelection = new TBControllerSelectionInterface(this);
    // Clicks travel inwards through sigOnclickController, and the resulting change comes back out
    // through sigControllerChanged.
    connect(this, &TBSearchWidget::sigOnclickController, controllerSelection,
            &TBControllerSelectionInterface::onclickController);
    connect(controllerSelection, &TBControllerSelectionInterface::sigControllerChanged, this,
            &TBSearchWidget::sigControllerChanged);

    imagebtnBox = new ImagebtnBox(this);
    imagebtnBox->setHidden(!showToggle);

    auto* row = new QHBoxLayout;
    row->addWidget(searchBox);
    // A null point, (0, 0), puts the toggle in the row beside the search box. With any other point
    // it stays out of the layouts and keeps that fixed place, for instance (300, 12) in this
    // widget's coordinates.
    const QPoint togglePosition = TBCoreConfiguration::getSearchTogglePosition();
    if (togglePosition.isNull())
        row->addWidget(imagebtnBox);
    else
        imagebtnBox->move(togglePosition);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(row);
    column->addWidget(controllerSelection);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 12, 20, 8);
    outer->setSpacing(0);
    outer->addLayout(column);
}

// A model in no row leaves the tabs and the current controller as they were. For "J224" the third
// row matches: keypad and knob tabs are shown, the other two hidden, and "Keypad" is chosen. The
// near twin "J-224" matches the first row and gets no knob tab.
void TBSearchWidget::setDeviceModel(const QString& deviceModel)
{
    for (const TabGroup& group : tabGroups()) {
        if (!group.models.contains(deviceModel))
            continue;
        controllerSelection->setKeypadHidden(!group.keypad);
        controllerSelection->setInformationHidden(!group.information);
        controllerSelection->setSecondaryScreenHidden(!group.secondaryScreen);
        controllerSelection->setKnobHidden(!group.knob);
        controllerSelection->setCurrentController(QString::fromLatin1(group.controller));
        return;
    }
}

void TBSearchWidget::setControllerFilterHidden(bool hidden)
{
    controllerSelection->setHidden(hidden);
}
