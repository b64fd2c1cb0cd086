#include "editors/mouseeventpluginwidget.h"

#include "inspector/tbcomboboxwidget.h"
#include "languageutilities.h"

#include <QLabel>
#include <QVBoxLayout>

MouseEventPluginWidget::MouseEventPluginWidget(QWidget* parent)
    : QWidget(parent), m_coordinateLabel(new QLabel(this)), m_modifierPicker(new TBComboBoxWidget(this))
{
    m_coordinateLabel->setObjectName(QStringLiteral("currentCoordinateLabel"));
    m_modifierPicker->setObjectName(QStringLiteral("modifierPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_coordinateLabel);
    layout->addWidget(m_modifierPicker);
    connect(m_modifierPicker, &TBComboBoxWidget::sigUpdateModifierSetting, this,
            &MouseEventPluginWidget::sigUpdateModifierSetting);
}

void MouseEventPluginWidget::updateCurrentCoordinateDisplay(int x, int y)
{
    m_coordinateLabel->setText(LanguageUtilities::instance()
                                   ->translate(QStringLiteral("CurrentMouseCoordinate"),
                                               QStringLiteral("当前鼠标位置：X: %1 Y: %2"))
                                   .arg(x)
                                   .arg(y));
}

// The event views come with the mouse editors; until then these keep nothing.
void MouseEventPluginWidget::setController(const QString&) {}
void MouseEventPluginWidget::setupEventList() {}
void MouseEventPluginWidget::setEventIndex(int) {}
void MouseEventPluginWidget::setButtonIndex(int) {}
void MouseEventPluginWidget::setRadioButtonIndex(int) {}
void MouseEventPluginWidget::clearInputs() {}
void MouseEventPluginWidget::setXCoordinate(int) {}
void MouseEventPluginWidget::setYCoordinate(int) {}
void MouseEventPluginWidget::setAmountOfWheelMovement(int) {}
void MouseEventPluginWidget::setKnobXCoordinate(int) {}
void MouseEventPluginWidget::setKnobYCoordinate(int) {}
void MouseEventPluginWidget::setKnobAmountOfWheelMovement(int) {}
void MouseEventPluginWidget::setKnobEventIndex(int) {}
void MouseEventPluginWidget::setKnobButtonIndex(int) {}
void MouseEventPluginWidget::setOpenModifier(int) {}
void MouseEventPluginWidget::showClickPage(int) {}
void MouseEventPluginWidget::showDoubleClickPage(int) {}
void MouseEventPluginWidget::showMovePage() {}
void MouseEventPluginWidget::showWheelPage(int) {}
void MouseEventPluginWidget::showKnobWheelPage(int) {}
void MouseEventPluginWidget::showKnobMovePage() {}
