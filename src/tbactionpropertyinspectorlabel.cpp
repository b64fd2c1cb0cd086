/*
 * Frames and sizes the property inspector's picture box and ties it to one key cell at a time.
 * setActionCanvasLabel() is the hub: it cuts the three connections to the previous cell, stores
 * the new one, then wires the picture, step and radio signals to lambdas. Picture and radio
 * signals pass only while their sender is selected and still the bound cell. A change of size has
 * to be followed by placeMenuButton(), which works from the current width.
 */
#include "tbactionpropertyinspectorlabel.h"

#include "languageutilities.h"
#include "tbactioncanvaslabel.h"

#include <QNetworkAccessManager>
#include <QPushButton>

namespace {

// Decks whose knobs sit in a strip of wide cells: their knob pictures are wider.
const QStringList KnobStripModels = {"QVox-W6",   "W6V25",     "ZUL59EV25", "ZUL59V25",
                                     "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E"};

// A wide box needs both the "Knob" controller and a strip model. The flag matters for TB76W6V25
// alone: with "Knob" it gets 76x76 when false and 119x76 when true, while QVox-W6 gets 119x76
// either way.
QSize boxSize(const QString& model, const QString& controller, bool withWideStripModel)
{
    const bool wide = controller == QLatin1String("Knob") && KnobStripModels.contains(model)
                      && (withWideStripModel || model != QLatin1String("TB76W6V25"));
    return wide ? QSize(119, 76) : QSize(76, 76);
}

} // namespace

TBActionPropertyInspectorLabel::TBActionPropertyInspectorLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setFrameShape(QFrame::Box);
    menuButton = new QPushButton(this);
    // The flag is read at each click, so setEditable() takes effect without rewiring the button.
    connect(menuButton, &QPushButton::clicked, this, [this] {
        if (editable)
            showMenu();
    });
    // Has to follow the creation of menuButton, which applyFrameStyle() dereferences.
    applyFrameStyle(false);
}

TBActionPropertyInspectorLabel::~TBActionPropertyInspectorLabel()
{
    delete networkManager;
}

// The corner radius is a quarter of the height at the moment of the call, in whole pixels: a
// height of 76 gives 19.
void TBActionPropertyInspectorLabel::applyFrameStyle(bool highlight)
{
    const int red = highlight ? 0 : 71;
    const int green = highlight ? 120 : 71;
    const int blue = highlight ? 255 : 71;
    setStyleSheet(QStringLiteral("QLabel {    border-width: 3px;   border-style: solid;   border-color: rgb(%1, %2, "
                                 "%3);   border-radius: %4px;   background-color: rgb(35, 35, 35);    "
                                 "border-top-right-radius: 0px;}")
                      .arg(red)
                      .arg(green)
                      .arg(blue)
                      .arg(height() / 4));
    menuButton->setStyleSheet(QStringLiteral(
        "   border-width: 3px;   border-style: solid;   border-color: rgb(71, 71, 71);   background-color: rgb(255, "
        "255, 255);   background-image: url(:/images/tp-2.png);   border-bottom-left-radius: 30px;"));
}

void TBActionPropertyInspectorLabel::clearHighlight()
{
    applyFrameStyle(false);
    highlighted = false;
}

void TBActionPropertyInspectorLabel::placeMenuButton()
{
    menuButton->resize(30, 30);
    // Puts the button flush with the top right corner: x is 46 in a box 76 wide and 89 in one 119
    // wide.
    menuButton->move(width() - menuButton->width(), 0);
}

void TBActionPropertyInspectorLabel::setControllerLayout(const QString& controller)
{
    // Without a bound cell the model is empty and matches no strip model, so the box is square
    // whatever the controller.
    const QString model = actionCanvasLabel ? actionCanvasLabel->deviceUUID() : QString();
    setFixedSize(boxSize(model, controller, false));
    placeMenuButton();
}

void TBActionPropertyInspectorLabel::setActionCanvasLabel(TBActionCanvasLabel* cell)
{
    clearHighlight();
    // The old connections go before the cell is replaced, or a previous cell would keep driving
    // the step counter. Disconnecting an empty handle on the first call does nothing.
    disconnect(pixmapConnection);
    disconnect(stepConnection);
    disconnect(radioConnection);
    actionCanvasLabel = cell;
    if (!cell) {
        delete networkManager;
        // Cleared so that the destructor does not delete the manager a second time.
        networkManager = nullptr;
        return;
    }
    pixmapConnection = connect(cell, &TBActionCanvasLabel::sigUpdatePropertyInspectorPixmap, this,
                               [this](TBActionCanvasLabel* sender, const QPixmap& pixmap) {
                                   if (sender && sender->isSelected() && sender == actionCanvasLabel)
                                       setPixmap(pixmap);
                               },
                               Qt::DirectConnection);
    stepConnection = connect(cell, &TBActionCanvasLabel::sigUpdatePropertyInspectorStep, this,
                             [this](int stepIndex) {
                                 // The step label is set from outside and may still be null.
                                 // Unlike the other two lambdas, this one does not test whether
                                 // the cell is selected.
                                 if (stepLabel)
                                     stepLabel->setText(LanguageUtilities::instance()
                                                            ->translate(QStringLiteral("CurrentStepBy"),
                                                                        QStringLiteral("当前执行：%1步"))
                                                            .arg(stepIndex));
                             },
                             Qt::DirectConnection);
    radioConnection = connect(cell, &TBActionCanvasLabel::sigHotkeySwitchRadio, this,
                              [this](TBActionCanvasLabel* sender, int index) {
                                  if (sender && sender->isSelected() && sender == actionCanvasLabel)
                                      emit sigHotkeySwitchRadio(index);
                              },
                              Qt::DirectConnection);
    setControllerLayout(cell->controller());
    // Overrides the size just set, because setControllerLayout() keeps TB76W6V25 square. In the
    // other order its knob box would end at 76 instead of 119.
    setFixedSize(boxSize(cell->deviceUUID(), cell->controller(), true));
    placeMenuButton();
    // Fetches the picture the cell has now, since the connection above brings only later changes.
    setPixmap(cell->pixmap(Qt::ReturnByValue));
}

void TBActionPropertyInspectorLabel::showMenu()
{
}

void TBActionPropertyInspectorLabel::tryToGetWebUrlIconUseLink(QString webUrl, QString prePrefix)
{
    Q_UNUSED(webUrl)
    Q_UNUSED(prePrefix)
}
