// Construction of the inspector: its style, the hook wiring, the frame around
// the pages and the multi-action panels.
#include "inspector/tbpropertyinspectorwidget.h"

#include "editors/fontstylewidget.h"
#include "editors/tbmultiactiondelaysconfigwidget.h"
#include "hook.h"
#include "inspector/customselectbutton.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "plugins/qtcefviewwidget.h"
#include "streaming/vmixplugininstaller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace InspectorPageKit;

namespace {

// Builds the digits-only field shared by the cycle count, the cycle delay and the delay page. The
// caller sets the object name and connects the edit; the validator belongs to the edit and goes
// with it.
QLineEdit* numberEdit(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedHeight(24);
    edit->setPlaceholderText(placeholder);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The validator matches the whole text: "250" is accepted and "2a" is refused at the second
    // character. An empty field counts as unfinished input, so it can still be cleared. There is
    // no lower or upper limit: "0" and "007" pass, and so do numbers too long for an int.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), edit));
    return edit;
}

QLabel* millisecondsLabel(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("ms"), parent);
    label->setFixedHeight(24);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// The widget members stay null until buildFrame() has run, so code that uses them has to come
// after it. buildFrame() puts five faces into one row and hides none of them, which is why a face
// is chosen as the last step.
TBPropertyInspectorWidget::TBPropertyInspectorWidget(QWidget* parent) : QWidget(parent)
{
    applyEditionStyleSheet();
    connectHook();
    buildFrame();
    connectCapture();
    connectPageWriters();
    showSelectActionTipsWidget();
}

TBPropertyInspectorWidget::~TBPropertyInspectorWidget()
{
    // The popup was created with this widget as its parent. If it still is a child, the base
    // destructor deletes it first and Qt drops the pending deferred delete; if it has been given
    // another parent, the deferred delete removes it.
    if (fontStyleWidget)
        fontStyleWidget->deleteLater();
    // A window of its own: nothing else owns it. Its download call may be on
    // the stack (the quit came from its nested event loop); then it goes once
    // that call has returned.
    if (vMixInstaller)
        vMixInstaller->deleteWhenIdle();
    // This has to happen in the destructor body. Child widgets are otherwise deleted by the base
    // destructor, and by then this class's own members, webViewMutex among them, are already gone.
    destroyPropertyInspectorWebView();
}

// The sheet is set on the panel itself, so it also reaches the children buildFrame() creates
// later. Its selectors can match the object names given there, so renaming one can lose that
// widget its style.
void TBPropertyInspectorWidget::applyEditionStyleSheet()
{
    const QString sheet = TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("PropertyInspectorWidget"));
    // An empty sheet counts as a failed read: it is logged, the panel keeps the style it inherits
    // and construction goes on.
    if (sheet.isEmpty()) {
        qWarning() << "cannot read the inspector's style sheet of the edition" << TBCoreConfiguration::getSoftwareUUID();
        return;
    }
    setStyleSheet(sheet);
}

void TBPropertyInspectorWidget::connectHook()
{
    // Once, on the instance that exists now; without one (no display and no
    // test source) the inspector works without key and mouse reports.
    Hook* hook = Hook::instance();
    if (!hook)
        return;
    connect(hook, &Hook::sendKeyDownValue, this, &TBPropertyInspectorWidget::getKeyDownValue);
    connect(hook, &Hook::sendKeyUpValue, this, &TBPropertyInspectorWidget::getKeyUpValue);
    // Flag reports enter the same handler as key presses. Passing this as the context object ends
    // the connection with the inspector, so the lambda cannot run on a deleted one.
    connect(hook, &Hook::sendFlagsValue, this, [this](int flags) { getKeyDownValue(uint(flags)); });
    connect(hook, &Hook::sendMousePressValue, this, &TBPropertyInspectorWidget::getMousePressValue);
    connect(hook, &Hook::sendCurrentMouseCoordinate, this, &TBPropertyInspectorWidget::getCurrentMouseCoordinate);
}

// Creates the widgets first and the layouts last. The result is a row of faces; the last face,
// mainWidget, holds a centred column with the header, a separator line, and below them the icon
// column beside the page stack. Some steps depend on earlier ones, so keep the order of the
// blocks.
void TBPropertyInspectorWidget::buildFrame()
{
    // The faces.
    boardAnimationLabel = new QLabel(this);
    boardAnimationLabel->setObjectName(QStringLiteral("boardAnimationLabel"));
    boardAnimationLabel->setAlignment(Qt::AlignCenter);
    // setMovie() does not take ownership, so the label is made the movie's parent to have both
    // deleted together.
    auto* movie = new QMovie(QStringLiteral(":/images/drawBoard.gif"), QByteArray(), boardAnimationLabel);
    boardAnimationLabel->setMovie(movie);
    // The animation plays only while it can be seen: a hidden face, or a window
    // closed to the tray, costs no wake-ups (the event filter follows the label).
    movie->start();
    // The movie has to be started first, since pausing has no effect on one that is not running.
    // The label is not yet visible during construction, so the animation begins paused.
    movie->setPaused(!boardAnimationLabel->isVisible());
    boardAnimationLabel->installEventFilter(this);
    const auto tips = [this](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    greyActionTipsLabel =
        tips("greyActionTipsLabel",
             translated("GreyActionTips",
                        " Double click to edit this action, or drag and dropanother action here to override it."));
    selectActionTipsLabel =
        tips("selectActionTipsLabel", translated("SelectActionTips", "选择要配置其操作的按键。"));
    addActionTipsLabel =
        tips("addActionTipsLabel", translated("AddActionTips", "从右侧拖一个操作，将其放入上方的空按键上。"));
    mainWidget = new QWidget(this);
    mainWidget->setObjectName(QStringLiteral("mainWidget"));
    auto* column = new QWidget(mainWidget);
    // The column keeps this width however wide the window gets; the stretches on both sides of it
    // in mainLayout take up the rest.
    column->setFixedWidth(520);

    // The action header.
    categoryLabel = new QLabel(column);
    categoryLabel->setObjectName(QStringLiteral("categoryLabel"));
    categoryLabel->setFixedHeight(24);
    actionNameLabel = new QLabel(column);
    actionNameLabel->setObjectName(QStringLiteral("actionNameLabel"));
    actionNameLabel->setFixedHeight(24);
    multiActionDelaysConfigWidget = new TBMultiActionDelaysConfigWidget(column);
    // An explicit hide() stays in force when the parent is shown. Without it the delays editor
    // would appear together with mainWidget.
    multiActionDelaysConfigWidget->hide();
    deleteActionButton = new QPushButton(column);
    deleteActionButton->setObjectName(QStringLiteral("deleteActionButton"));
    deleteActionButton->setFixedHeight(24);
    deleteActionButton->setToolTip(translated("DeleteActionToolTips", "删除当前操作"));
    deleteActionButton->setIcon(QIcon(QStringLiteral(":/images/delete.png")));
    connect(deleteActionButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::deleteCurrentAction);
    auto* lineLabel = new QLabel(column);
    lineLabel->setObjectName(QStringLiteral("lineLabel"));
    lineLabel->setFixedSize(500, 1);
    lineLabel->setFocusPolicy(Qt::NoFocus);

    // The icon column.
    iconBox = new TBActionPropertyInspectorLabel(mainWidget);
    iconBox->setFixedSize(76, 76);
    iconBox->setToolTip(translated("ChangeActionIconToolTips", "鼠标右键点击可以更换图标"));
    knobGroupTipLabel = new QLabel(mainWidget);
    knobGroupTipLabel->setObjectName(QStringLiteral("knobGroupTipLabel"));
    hotkeySwitchRadioBox = new QWidget(mainWidget);
    hotkeySwitchRadioBox->setObjectName(QStringLiteral("hotkeySwitchRadioBox"));
    hotkeySwitchRadioBox->setMaximumWidth(76);
    hotkeySwitchRadioBox->hide();
    // Radio buttons with the same parent exclude each other, so checking one state unchecks the
    // other without a button group.
    firstStateRadio = new QRadioButton(hotkeySwitchRadioBox);
    firstStateRadio->resize(25, 25);
    secondStateRadio = new QRadioButton(hotkeySwitchRadioBox);
    secondStateRadio->resize(25, 25);
    auto* radioLayout = new QHBoxLayout(hotkeySwitchRadioBox);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    radioLayout->addSpacing(5);
    radioLayout->addStretch();
    radioLayout->addWidget(firstStateRadio);
    radioLayout->addStretch();
    radioLayout->addWidget(secondStateRadio);
    radioLayout->addStretch();

    // The title row and its style popup.
    auto* titleLabel = pageCaption(translated("Title_", "标题："), column);
    titleEdit = new QTextEdit(column);
    titleEdit->setObjectName(QStringLiteral("titleEdit"));
    // The edit is one row high but can hold several lines. Without the bar the text keeps the full
    // width and still scrolls with the cursor.
    titleEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    titleEdit->setFixedHeight(24);
    titleStyleButton = new QPushButton(column);
    titleStyleButton->setObjectName(QStringLiteral("titleStyleButton"));
    titleStyleButton->setToolTip(translated("ChangeTitleStyle", "修改标题样式"));
    titleStyleButton->setIcon(QIcon(QStringLiteral(":/images/title_icon.png")));
    fontStyleWidget = new FontStyleWidget(this);
    fontStyleWidget->hide();
    connect(titleStyleButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::showTitleStyleDialog);
    connectTitleWriters();

    // The pages.
    loopWidget = buildLoopPanel();
    multiActionWidget = buildMultiActionPanel();
    // The delay page has to exist before buildNativePages() is called, because it reaches the page
    // stack through the list that call returns.
    delayWidget = buildDelayPage();
    pluginPageWidget = new QWidget(column);
    pluginPageWidget->setObjectName(QStringLiteral("pluginPageWidget"));
    pluginPageLayout = new QVBoxLayout(pluginPageWidget);
    pluginPageLayout->setContentsMargins(0, 0, 0, 0);
    pluginPageLayout->setAlignment(Qt::AlignTop);
    // This is the parent given to the constructor, possibly null. A later change of parent is not
    // passed on from here.
    iconBox->setMainWindow(parentWidget());
    // currentStepLabel is created by buildLoopPanel(), so this line has to stay below that call;
    // above it, the icon box would be given a null pointer.
    iconBox->setStepLabel(currentStepLabel);

    // The page stack, in the order the pages of every kind take.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(titleEdit, 1);
    titleRow->addWidget(titleStyleButton);
    auto* pageStack = new QVBoxLayout;
    pageStack->setContentsMargins(0, 5, 0, 5);
    pageStack->setAlignment(Qt::AlignTop);
    pageStack->addLayout(titleRow);
    pageStack->addSpacing(5);
    QList<QWidget*> pages{loopWidget, multiActionWidget};
    pages += buildNativePages(column);
    pages += pluginPageWidget;
    for (QWidget* page : pages) {
        // The loop, multi-action and delay pages were built as children of the inspector and move
        // under the column here. All pages share one vertical layout in which a hidden page takes
        // no space, so the shown page moves up to the title row whatever its place in the list.
        page->setParent(column);
        pageStack->addWidget(page);
    }
    pageStack->addStretch();

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(categoryLabel);
    // The name label takes all spare width, which keeps the delays editor and the delete button at
    // the right edge.
    header->addWidget(actionNameLabel, 1);
    header->addWidget(multiActionDelaysConfigWidget);
    header->addWidget(deleteActionButton);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 0, 0, 0);
    iconColumn->addSpacing(5);
    iconColumn->addWidget(iconBox);
    iconColumn->addWidget(knobGroupTipLabel);
    iconColumn->addWidget(hotkeySwitchRadioBox);
    iconColumn->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(iconColumn);
    body->addLayout(pageStack, 1);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addLayout(header);
    columnLayout->addWidget(lineLabel);
    // Adding the body to the column's layout makes the widgets of its nested layouts children of
    // the column. This moves iconBox, knobGroupTipLabel and hotkeySwitchRadioBox, which were
    // created under mainWidget.
    columnLayout->addLayout(body, 1);
    auto* mainLayout = new QHBoxLayout(mainWidget);
    mainLayout->setContentsMargins(0, 5, 0, 0);
    mainLayout->addStretch();
    mainLayout->addWidget(column);
    mainLayout->addStretch();

    auto* faces = new QHBoxLayout(this);
    faces->setSpacing(0);
    // The casts give the list a single element type; a mix of QLabel* and QWidget* would not
    // compile here. The faces stand side by side, so two visible ones would share the width.
    for (QWidget* face : {static_cast<QWidget*>(boardAnimationLabel), static_cast<QWidget*>(greyActionTipsLabel),
                          static_cast<QWidget*>(selectActionTipsLabel), static_cast<QWidget*>(addActionTipsLabel),
                          mainWidget})
        faces->addWidget(face);
}

// Builds three blocks from top to bottom: the loop choice, the step row and the loop details. The
// panel owns the widgets, while the members keep pointers to those that are filled or switched
// later.
QWidget* TBPropertyInspectorWidget::buildLoopPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("loopWidget"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    const QString loops = translated("EnablingLoops", "开启循环") + QStringLiteral("：");
    loopCaption = new QLabel(panel);
    loopCaption->setFixedSize(80, 24);
    loopCaption->setToolTip(loops);
    loopCaption->setContentsMargins(5, 5, 5, 5);
    loopCaption->setWordWrap(false);
    // Text too long for the caption is cut at its start, so the end with the colon stays readable;
    // the tooltip holds the full text.
    loopCaption->setText(loopCaption->fontMetrics().elidedText(loops, Qt::ElideLeft, loopCaption->width()));
    loopCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    loopCaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    loopSelectButton = new CustomSelectButton(panel);
    loopSelectButton->setObjectName(QStringLiteral("loopSelectButton"));
    loopSelectButton->setFixedHeight(24);
    loopSelectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both branches have to keep NO at index 0 and YES at index 1, because onLoopSelectChanged()
    // stores the index itself as the setting.
    if (TBCoreConfiguration::isInspectorLoopRowCompact()) {
        QFont font = loopCaption->font();
        font.setPointSize(6);
        loopCaption->setFont(font);
        loopSelectButton->setItems({QStringLiteral("NO"), QStringLiteral("YES")});
    } else {
        loopSelectButton->setItems({QStringLiteral("NO"), QStringLiteral("YES  ") + translated("loopTips", "")});
    }
    // Selected before the signal is connected, so this starting value cannot reach
    // onLoopSelectChanged() and be written into a cell.
    loopSelectButton->setCurrentIndex(0);
    connect(loopSelectButton, &CustomSelectButton::sigIndexChanged, this,
            &TBPropertyInspectorWidget::onLoopSelectChanged);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(loopCaption);
    selectRow->addWidget(loopSelectButton);
    layout->addLayout(selectRow);

    stepCaption = new QLabel(translated("StepBy", "单步："), panel);
    stepCaption->setFixedSize(80, 24);
    // The left margin takes 45 of the label's 80 pixels, which leaves 35 for the text; a longer
    // translation is clipped.
    stepCaption->setContentsMargins(45, 0, 0, 0);
    stepCheckBox = new QCheckBox(panel);
    // A translation has to keep the %1 marker, because arg() puts the step number there. The label
    // starts at step 0.
    currentStepLabel = new QLabel(translated("CurrentStepBy", "当前执行：%1步").arg(0), panel);
    currentStepLabel->setObjectName(QStringLiteral("currentStepLabel"));
    currentStepLabel->setFixedSize(200, 24);
    currentStepLabel->setContentsMargins(45, 0, 0, 0);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(stepCaption);
    stepRow->addWidget(stepCheckBox);
    auto* stepBlock = new QVBoxLayout;
    stepBlock->addLayout(stepRow);
    stepBlock->addWidget(currentStepLabel);
    layout->addLayout(stepBlock);

    loopDetailsWidget = new QWidget(panel);
    loopDetailsWidget->setObjectName(QStringLiteral("loopDetailsWidget"));
    // Matches the NO selected above; onLoopSelectChanged() shows the details once YES is chosen.
    loopDetailsWidget->hide();
    auto* details = new QVBoxLayout(loopDetailsWidget);
    details->setContentsMargins(0, 0, 0, 0);
    cycleNumberLineEdit = numberEdit(translated("CycleNumber", "循环次数"), loopDetailsWidget);
    cycleNumberLineEdit->setObjectName(QStringLiteral("cycleNumberLineEdit"));
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(pageCaption(translated("CycleNumber", "循环次数") + QStringLiteral("："), loopDetailsWidget));
    numberRow->addWidget(cycleNumberLineEdit);
    details->addLayout(numberRow);
    cycleDelayLineEdit = numberEdit(translated("CycleDelay", "循环延时"), loopDetailsWidget);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(pageCaption(translated("CycleDelay", "循环延时") + QStringLiteral("："), loopDetailsWidget));
    delayRow->addWidget(cycleDelayLineEdit);
    delayRow->addWidget(millisecondsLabel(loopDetailsWidget));
    details->addLayout(delayRow);
    // The first mode loops from one press until the next press, the second for as long as the key
    // is held. The shared parent makes the two exclusive, and neither is checked here.
    cycleMode1Radio = new QRadioButton(translated("CycleMode1", "按下循环/再按停止"), loopDetailsWidget);
    cycleMode2Radio = new QRadioButton(translated("CycleMode2", "按下循环/松开停止"), loopDetailsWidget);
    auto* modeRow = new QHBoxLayout;
    modeRow->addStretch();
    modeRow->addWidget(cycleMode1Radio);
    modeRow->addStretch();
    modeRow->addWidget(cycleMode2Radio);
    modeRow->addStretch();
    details->addLayout(modeRow);
    layout->addWidget(loopDetailsWidget);
    return panel;
}

// Builds the row with the number of contained actions and its folder button, and below it the step
// time row, which starts hidden. The timer is created here as well but belongs to the inspector,
// not to the panel.
QWidget* TBPropertyInspectorWidget::buildMultiActionPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("multiActionWidget"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);

    actionCountLabel = new QLabel(panel);
    actionCountLabel->setObjectName(QStringLiteral("actionCountLabel"));
    actionCountLabel->setFixedHeight(24);
    dirButton = new QPushButton(panel);
    dirButton->setObjectName(QStringLiteral("dirButton"));
    dirButton->setFixedSize(16, 16);
    dirButton->setIcon(QIcon(QStringLiteral(":/images/button_arrow_right.png")));
    dirButton->setIconSize(QSize(12, 12));
    connect(dirButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::showDirWidget);
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setAlignment(Qt::AlignLeft);
    countRow->addWidget(new QLabel(translated("Include_", "内含："), panel));
    countRow->addWidget(actionCountLabel);
    countRow->addWidget(dirButton);
    countRow->addStretch();
    layout->addLayout(countRow);

    stepTimeLabel = new QLabel(translated("StepTime", "轮播切换时间(ms)："), panel);
    stepTimeLineEdit = new QLineEdit(panel);
    stepTimeLineEdit->setObjectName(QStringLiteral("stepTimeLineEdit"));
    // The first digit must be 1 to 9, so "1500" is accepted while "0" and "050" are refused. This
    // is stricter than numberEdit(), which lets a zero through.
    stepTimeLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9]\\d*$")), stepTimeLineEdit));
    // A layout cannot be hidden as a whole, so the label and the edit have to be hidden and shown
    // as a pair.
    stepTimeLabel->hide();
    stepTimeLineEdit->hide();
    auto* stepTimeRow = new QHBoxLayout;
    stepTimeRow->addWidget(stepTimeLabel);
    stepTimeRow->addWidget(stepTimeLineEdit);
    layout->addLayout(stepTimeRow);
    stepTimeTimer = new QTimer(this);
    // The timer is neither started nor made single-shot here; started as it is, it fires every
    // second until it is stopped.
    stepTimeTimer->setInterval(1000);
    return panel;
}

// Builds one row of caption, edit and unit, in which the edit takes the spare width. The value is
// in milliseconds, and the field starts empty without a placeholder.
QWidget* TBPropertyInspectorWidget::buildDelayPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("delayWidget"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    delayLineEdit = numberEdit(QString(), page);
    delayLineEdit->setObjectName(QStringLiteral("delayLineEdit"));
    layout->addWidget(pageCaption(translated("Delay_", "延迟："), page));
    layout->addWidget(delayLineEdit, 1);
    layout->addWidget(millisecondsLabel(page));
    return page;
}

// Writes the loop choice into the bound cell's settings and adjusts the panel to it. YES gives
// enablingCycle 1 and Step 0, while NO gives enablingCycle 0 and leaves a stored Step as it was;
// the other settings are kept.
void TBPropertyInspectorWidget::onLoopSelectChanged(int index)
{
    TBActionCanvasLabel* cell = boundCell();
    // With no cell bound there is nothing to store, and the panel stays unchanged as well.
    if (!cell)
        return;
    // Any other index, such as -1, is treated as no choice: the details are hidden and the
    // settings are not touched.
    if (index == 0 || index == 1) {
        // Looping turns single steps off. The box is unchecked before the settings are read, so a
        // change its handlers make to the cell is included in the copy below and not overwritten
        // by it.
        if (index == 1)
            stepCheckBox->setChecked(false);
        loopDetailsWidget->setVisible(index == 1);
        QJsonObject settings = cell->settings();
        settings.insert(QStringLiteral("enablingCycle"), index);
        if (index == 1)
            settings.insert(QStringLiteral("Step"), 0);
        // The values were inserted into a local copy, so without this call the cell would keep its
        // old settings.
        cell->setSettings(settings);
        // The step row is hidden for NO as well as for YES; this method does not bring it back.
        stepCaption->hide();
        stepCheckBox->hide();
        currentStepLabel->hide();
    } else {
        loopDetailsWidget->hide();
    }
}
