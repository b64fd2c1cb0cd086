/*
 * Puts a return button above two editors for grouped actions and shows one of them, the list or
 * the trigger editor. The kind has to be set before the label: setMultiActionType() picks the
 * title and the mode, and setActionCanvasLabel() acts on that mode. Item changes from both editors
 * leave through one signal, while the page's add and delete signals go to the list editor alone.
 */
#include "editors/tbmultiactionconfigwidget.h"

#include "editors/tbmultiactionlistwidget.h"
#include "editors/tbmultiactiontriggerwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The return button's title of each kind: key and default text.
struct KindTitle
{
    const char* key;
    const char* text;
};

// A kind is an index into this table, so moving a row would give the numbers callers pass another
// title.
constexpr KindTitle kindTitles[] = {
    {"Multiaction", "操作流"},
    {"KnobOperationGroup", "旋钮操作组"},
    {"MultiactionActionLunBo", "插件轮播"},
    {"MultiactionActionToggle", "单步"},
    {"MultiactionActionWheel", "Action Wheel"},
    {"MultiactionActionTrigger", "Action Trigger"},
};

// Must stay the last index of kindTitles, because setMultiActionType() also uses it as the upper
// limit for a title lookup.
constexpr int TriggerKind = 5;

// Reads the table without a range check, so kind must be 0 to 5.
QString titleOf(int kind)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(kindTitles[kind].key),
                                                    QString::fromUtf8(kindTitles[kind].text));
}

}  // namespace

TBMultiActionConfigWidget::TBMultiActionConfigWidget(QWidget* parent) : QWidget(parent)
{
    headerWidget = new QWidget(this);
    headerWidget->setMaximumWidth(1200);
    headerWidget->setMinimumHeight(72);
    // Without the return button the user would be left here with the canvas hidden.
    returnButton = new QPushButton(headerWidget);
    returnButton->setFixedSize(150, 48);
    returnButton->setIcon(QIcon(QStringLiteral(":/images/return.png")));
    returnButton->setText(titleOf(0));
    returnButton->setStyleSheet(QStringLiteral(
        "QPushButton {    border: none;   background-color: rgb(45, 45, 45); background-position: left;   color: "
        "rgb(230, 230, 230); font-size: 16px; font-weight: bold; text-align: left;}QPushButton:hover { color: "
        "rgb(255, 255, 255); }QPushButton:pressed { color: rgb(200, 200, 200); }"));
    // The click is only passed on; the page doesn't hide itself, so leaving it is up to the
    // listener.
    connect(returnButton, &QPushButton::clicked, this, &TBMultiActionConfigWidget::sigMultiActionConfigCompleted);
    headerLabel = new QLabel(headerWidget);
    auto* header = new QHBoxLayout(headerWidget);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(returnButton, 0);
    header->addWidget(headerLabel, 1);

    listWidget = new TBMultiActionListWidget(this);
    listWidget->setMaximumSize(1200, 630);
    connect(listWidget, &TBMultiActionListWidget::sigMultiActionCurrentItemChanged, this,
            &TBMultiActionConfigWidget::sigMultiActionCurrentItemChanged);
    connect(this, &TBMultiActionConfigWidget::sigAddMultiActionItem, listWidget,
            &TBMultiActionListWidget::addMultiActionItem);
    connect(this, &TBMultiActionConfigWidget::sigDeleteMultiActionItemData, listWidget,
            &TBMultiActionListWidget::onTriggeredDeleteItemAction);

    triggerWidget = new TBMultiActionTriggerWidget(this);
    triggerWidget->setMaximumSize(1200, 630);
    connect(triggerWidget, &TBMultiActionTriggerWidget::sigMultiActionCurrentItemChanged, this,
            &TBMultiActionConfigWidget::sigMultiActionCurrentItemChanged);
    // Both editors sit in the same column, and a hidden one takes no space, so the list fills it
    // until a label is set in trigger mode.
    triggerWidget->hide();

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headerWidget, 0);
    column->addWidget(listWidget, 1);
    column->addWidget(triggerWidget, 1);
    column->addSpacing(8);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(55);
    row->addLayout(column);
    row->addSpacing(55);
    // A parent's sheet also applies to its children, but the return button's own sheet takes
    // precedence where the two conflict.
    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"));
}

// A kind outside the table, such as 7, is still recorded, keeps the previous title and selects the
// list editor. The visible editor doesn't change until the next setActionCanvasLabel().
void TBMultiActionConfigWidget::setMultiActionType(int type)
{
    currentType = type;
    if (type >= 0 && type <= TriggerKind)
        returnButton->setText(titleOf(type));
    triggerMode = type == TriggerKind;
}

// Only the editor of the current mode receives the label; the hidden one keeps whatever it was
// given before.
void TBMultiActionConfigWidget::setActionCanvasLabel(TBActionCanvasLabel* label)
{
    currentLabel = label;
    if (triggerMode) {
        listWidget->hide();
        triggerWidget->show();
        triggerWidget->setActionCanvasLabel(label);
    } else {
        listWidget->setActionCanvasLabel(label);
        listWidget->show();
        triggerWidget->hide();
    }
}

// Goes to the list editor in either mode, even while the trigger editor is the one on screen.
void TBMultiActionConfigWidget::setMultiActionTitle(QString title, int itmeIndex)
{
    listWidget->setMultiActionTitle(title, itmeIndex);
}

TBActionCanvasLabel* TBMultiActionConfigWidget::actionCanvasLabel() const
{
    return currentLabel;
}
