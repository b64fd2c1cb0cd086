/*
 * Builds the bar above the action list and passes signals through it. Search signals from the
 * field go straight out as the bar's own; a controller name emitted through sigOnclickController
 * goes down to the tabs, whose answer comes back out as sigControllerChanged. The device model
 * decides which tabs show and which is selected.
 */
#include "actionlist/tbsearchwidget.h"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtDebug>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbsearchbox.h"
#include "canvas/tbcontrollerselectioninterface.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"

TBSearchWidget::TBSearchWidget(QWidget* parent, bool showToggle) : QWidget(parent)
{
    QFile sheet(TBCoreConfiguration::getActionSearchStyleSheet());
    // An unreadable style sheet only costs the styling; the bar is still built.
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
    else
        qWarning() << "cannot read style sheet" << sheet.fileName();

    searchBox = new TBSearchBox(this);
    searchBox->setFixedHeight(25);
    connect(searchBox, &TBSearchBox::sigCancelSearch, this, &TBSearchWidget::sigCancelSearch);
    connect(searchBox, &TBSearchBox::sigSearchContentChanged, this, &TBSearchWidget::sigSearchContentChanged);

    controllerSelection = new TBControllerSelectionInterface(this);
    connect(this, &TBSearchWidget::sigOnclickController, controllerSelection,
            &TBControllerSelectionInterface::onclickController);
    connect(controllerSelection, &TBControllerSelectionInterface::sigControllerChanged, this,
            &TBSearchWidget::sigControllerChanged);

    imagebtnBox = new ImagebtnBox(this);
    // The toggle is created even when it is not shown, so imagebtnBox can be used either way.
    imagebtnBox->setHidden(!showToggle);

    auto* row = new QHBoxLayout;
    row->addWidget(searchBox);
    const QPoint togglePosition = TBCoreConfiguration::getSearchTogglePosition();
    // A position of (0, 0) means the toggle sits in the row after the field. Any other point, even
    // (5, 0), keeps it out of the layout, which would otherwise override the move.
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

void TBSearchWidget::setDeviceModel(const QString& deviceModel)
{
    const TBModelInfo& model = TBModelCatalogue::row(deviceModel);
    // An empty tabController leaves the tabs and the selection as they were.
    if (model.tabController.isEmpty())
        return;
    // The catalogue says which tabs exist and the setters take hidden, hence the negations. The
    // selection comes last, once the tabs fit the model.
    controllerSelection->setKeypadHidden(!model.keypadTab);
    controllerSelection->setInformationHidden(!model.informationTab);
    controllerSelection->setSecondaryScreenHidden(!model.secondaryScreenTab);
    controllerSelection->setKnobHidden(!model.knobTab);
    controllerSelection->setCurrentController(model.tabController);
}

void TBSearchWidget::setControllerFilterHidden(bool hidden)
{
    controllerSelection->setHidden(hidden);
}
