/*
 * Binds the icon box to one key cell and turns mouse input on the box into ways of replacing the
 * cell's picture. setActionCanvasLabel drops the old connections, hooks up the new cell and takes
 * over its size and pixmap; from then on the cell's signals keep the box current. Presses set
 * flags and the release acts on them: a left click highlights, a double click asks for a file, a
 * right click highlights and opens the menu. editable gates the mouse input and the menu button.
 */
#include "inspector/tbactionpropertyinspectorlabel.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbkeyimagemodels.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "settings/tbsetting.h"

#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QWidgetAction>

namespace {

// The W6 family's knobs sit in a strip of wide cells: their knob pictures are
// wider, except where the box is sized by controller only for a model that
// keeps it square then.
QSize boxSize(const QString& model, const QString& controller, bool forShownCell)
{
    const bool wide = controller == QLatin1String("Knob") && TBKeyImageModels::isW6(model)
                      && (forShownCell || !TBModelCatalogue::row(model).squareKnobBoxByController);
    return wide ? QSize(119, 76) : QSize(76, 76);
}

QString translated(const char* key, const char* text)
{
    // The keys are plain ASCII while the texts hold Chinese in UTF-8, hence the two conversions.
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(text));
}

} // namespace

bool TBActionPropertyInspectorLabel::isKnobStripModel(const QString& model)
{
    return TBKeyImageModels::isW6(model);
}

TBActionPropertyInspectorLabel::TBActionPropertyInspectorLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setFrameShape(QFrame::Box);
    menuButton = new QPushButton(this);
    connect(menuButton, &QPushButton::clicked, this, [this] {
        if (editable)
            showMenu();
    });
    // Needs menuButton to exist, because it styles that button as well.
    applyFrameStyle(false);
}

TBActionPropertyInspectorLabel::~TBActionPropertyInspectorLabel()
{
    // The chain number moves on before the deletion, so a handler set off by it would already find
    // its chain outdated.
    ++webChain;
    delete networkManager;
}

void TBActionPropertyInspectorLabel::applyFrameStyle(bool highlight)
{
    const int red = highlight ? 0 : 71;
    const int green = highlight ? 120 : 71;
    const int blue = highlight ? 255 : 71;
    // The corner radius is a quarter of the height at the time of the call, 19 for a 76 pixel box;
    // a new height shows in it once the style is applied again.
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
    // The button is held in the top right corner by hand, so a change of the box's width must be
    // followed by this call.
    menuButton->move(width() - menuButton->width(), 0);
}

void TBActionPropertyInspectorLabel::setControllerLayout(const QString& controller)
{
    const QString model = actionCanvasLabel ? actionCanvasLabel->deviceUUID() : QString();
    setFixedSize(boxSize(model, controller, false));
    placeMenuButton();
}

// Null unbinds: the connections go, but the box keeps its last picture and size. For a cell,
// actionCanvasLabel has to be assigned before setControllerLayout, which reads the model through
// it.
void TBActionPropertyInspectorLabel::setActionCanvasLabel(TBActionCanvasLabel* cell)
{
    clearHighlight();
    // Without this a former cell would go on writing its step number, and binding the same cell
    // again would connect it twice.
    disconnect(pixmapConnection);
    disconnect(stepConnection);
    disconnect(radioConnection);
    actionCanvasLabel = cell;
    if (!cell) {
        // A reply of the dropped request, or a follow-up already posted, no longer acts.
        ++webChain;
        delete networkManager;
        networkManager = nullptr;
        return;
    }
    // Direct, so the box has the picture before the cell's emit returns. The test drops pictures
    // sent while the bound cell is not selected.
    pixmapConnection = connect(cell, &TBActionCanvasLabel::sigUpdatePropertyInspectorPixmap, this,
                               [this](TBActionCanvasLabel* sender, const QPixmap& pixmap) {
                                   if (sender && sender->isSelected() && sender == actionCanvasLabel)
                                       setPixmap(pixmap);
                               },
                               Qt::DirectConnection);
    // This signal passes just the number, so there is no sender to test. A translation must keep
    // %1, the place where arg puts the step.
    stepConnection = connect(cell, &TBActionCanvasLabel::sigUpdatePropertyInspectorStep, this,
                             [this](int stepIndex) {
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
    // Replaces the size just set by controller. On a W6 model with squareKnobBoxByController a
    // knob goes from 76x76 to 119x76 here, while a later setControllerLayout call alone makes it
    // 76x76 again; other cells get the same size from both.
    setFixedSize(boxSize(cell->deviceUUID(), cell->controller(), true));
    placeMenuButton();
    setPixmap(cell->pixmap(Qt::ReturnByValue));
}

// Guards the double click and the right click. menuButton does not ask it, so showMenu has to cope
// with no cell being bound.
bool TBActionPropertyInspectorLabel::canChoosePicture() const
{
    return actionCanvasLabel && actionCanvasLabel->controller() != QLatin1String("SecondaryScreen");
}

void TBActionPropertyInspectorLabel::highlight()
{
    if (highlighted)
        return;
    applyFrameStyle(true);
    highlighted = true;
}

void TBActionPropertyInspectorLabel::mousePressEvent(QMouseEvent* event)
{
    if (!editable) {
        event->ignore();
        return;
    }
    // Starts clean, so that a press whose release never arrived here cannot affect this one.
    doubleClicked = leftPressed = rightPressed = false;
    if (event->button() == Qt::LeftButton)
        leftPressed = true;
    else if (event->button() == Qt::RightButton)
        rightPressed = true;
    event->accept();
}

// Qt sends press, release, double click, release: this event stands in for the second press, so
// the flag is not wiped by mousePressEvent. The first release has highlighted the box by then, and
// the second one asks for the file.
void TBActionPropertyInspectorLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!editable) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton)
        doubleClicked = true;
    event->accept();
}

void TBActionPropertyInspectorLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!editable) {
        event->ignore();
        return;
    }
    event->accept();
    if (doubleClicked) {
        doubleClicked = false;
        if (canChoosePicture())
            selectIconFromFile();
    } else if (leftPressed) {
        leftPressed = false;
        highlight();
    } else if (rightPressed) {
        // Cleared before showMenu, whose menu.exec runs a nested event loop; mouse events handled
        // meanwhile find no leftover press.
        rightPressed = false;
        highlight();
        if (canChoosePicture())
            showMenu();
    }
}

void TBActionPropertyInspectorLabel::showMenu()
{
    QMenu menu;
    menu.setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } QMenu::spearator { height: 2px; } QMenu::item { "
        "color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 6px; "
        "}QMenu::item:selected { background-color: rgb(0, 120, 255); }QMenu::item QLabel { color: rgb(120, 120, "
        "120); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 3px; }"));
    auto* header = new QWidgetAction(&menu);
    // The action takes ownership of the label; disabled, it serves as a heading that cannot be
    // chosen.
    header->setDefaultWidget(new QLabel(translated("Icon", "图标")));
    header->setEnabled(false);
    menu.addAction(header);

    menu.addAction(translated("SelectLocalFile", "选择本地文件"), this, &TBActionPropertyInspectorLabel::selectIconFromFile);
    menu.addAction(translated("OpenIconLibrary", "打开图标库"), this,
                   &TBActionPropertyInspectorLabel::sigShowTessaBoardIconLibrary);
    // The capture's target size is the bound cell's.
    QAction* capture = menu.addAction(translated("ScreenCapture", "截图"), this,
                                      &TBActionPropertyInspectorLabel::startScreenCapture);
    capture->setEnabled(actionCanvasLabel != nullptr);

    if (TBCoreConfiguration::isIconMenuCaptureOptionsShown()) {
        auto* options = new QMenu(QStringLiteral("选择项"), &menu);
        menu.addAction(translated("ScreenSettingButton", "截图设置"))->setMenu(options);
        TBSetting* settings = TBSetting::instance();
        // Makes a short-lived copy of a settings check box, owned by its action and gone with the
        // menu. The lasting state is in the TBSetting box; where that is null the copy starts
        // unticked.
        const auto option = [options](const QString& text, QCheckBox* fromSettings) {
            auto* box = new QCheckBox(text);
            box->setLayoutDirection(Qt::RightToLeft);
            box->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
            box->setChecked(fromSettings && fromSettings->isChecked());
            auto* action = new QWidgetAction(options);
            action->setDefaultWidget(box);
            options->addAction(action);
            return box;
        };
        QCheckBox* scaling = option(translated("Proportional_scaling", "等比缩放: "),
                                    settings ? settings->proportionalScalingCheckBox : nullptr);
        QCheckBox* rounded = option(translated("Rounded_corners_screenshot", "圆角截图: "),
                                    settings ? settings->roundedCornersCheckBox : nullptr);
        QCheckBox* circular = option(translated("Circular_screenshots", "圆形截图: "),
                                     settings ? settings->circularScreenshotCheckBox : nullptr);
        // Circular excludes the other two, which may be on together. Only the
        // user's clicks count: the boxes cleared here change no other.
        const QPointer<TBSetting> guard(settings);
        // Wires a copy to its settings box. The guard is needed because the settings object may go
        // away while the menu is open; then, or if the settings box is null, a click changes
        // nothing beyond the copy itself.
        const auto follow = [guard](QCheckBox* own, QCheckBox* TBSetting::*option,
                                    QList<QPair<QCheckBox*, QCheckBox* TBSetting::*>> excluded) {
            connect(own, &QCheckBox::clicked, own, [guard, option, excluded](bool on) {
                if (!guard || !(guard->*option))
                    return;
                // Clears the excluded boxes in both places before the clicked one is stored. With
                // scaling and rounded on, ticking circular unticks both in the menu and in the
                // settings, then turns circular on there.
                for (const auto& other : excluded) {
                    other.first->setChecked(false);
                    if (guard->*other.second)
                        (guard->*other.second)->setChecked(false);
                }
                (guard->*option)->setChecked(on);
            });
        };
        follow(scaling, &TBSetting::proportionalScalingCheckBox, {{circular, &TBSetting::circularScreenshotCheckBox}});
        follow(rounded, &TBSetting::roundedCornersCheckBox, {{circular, &TBSetting::circularScreenshotCheckBox}});
        follow(circular, &TBSetting::circularScreenshotCheckBox,
               {{scaling, &TBSetting::proportionalScalingCheckBox}, {rounded, &TBSetting::roundedCornersCheckBox}});
    }

    // Offered just when the bound cell has a state image of its own to give up.
    if (actionCanvasLabel && actionCanvasLabel->hasCustomStateImage())
        menu.addAction(translated("ResetToDefault", "重置为默认"), this, &TBActionPropertyInspectorLabel::resetToDefaultIcon);
    // Blocks until the menu closes. The menu lives on the stack, so the check boxes that the
    // handlers hold by plain pointer last as long as they can be clicked.
    menu.exec(QCursor::pos());
}
