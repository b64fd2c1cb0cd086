// The native pages of the built-in actions: built once, in the page stack's
// order, with their controls, texts, validators and connections. The host
// fills and shows them; the writers store what they edit.
#include "inspector/tbpropertyinspectorwidget.h"

#include "editors/audiooutputdeviceselectbutton.h"
#include "editors/audioplaytypeselectbutton.h"
#include "editors/fontstylewidget.h"
#include "editors/hotkeyselectbutton.h"
#include "editors/mouseeventpluginwidget.h"
#include "editors/multimediaactionselectbutton.h"
#include "inspector/listenhotkeyinputbutton.h"
#include "inspector/tbbaseselectbutton.h"
#include "inspector/tbdroptextedit.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "inspector/tbtextedit.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "profiles/tbprofilemanager.h"
#include "streaming/vmixactionselectbutton.h"
#include "utilities.h"
#include "youtube/youtubepluginwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

using namespace InspectorPageKit;

namespace {

// Gives the page a vertical layout without margins, into which the builders stack their rows.
// layoutOf relies on exactly this layout type. The object name lets style sheets and findChild
// address the page.
QWidget* newPage(const char* name, QWidget* column)
{
    auto* page = new QWidget(column);
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// The cast is not checked at run time, so pass only pages made by newPage. The mouse, OBS and
// YouTube pages are built in other ways and must not be given to it.
QVBoxLayout* layoutOf(QWidget* page)
{
    return static_cast<QVBoxLayout*>(page->layout());
}

// Comes without entries. It grows in width with the page but stays 24 pixels high, the height of
// the captions, so that a row lines up.
TBBaseSelectButton* selectButton(const char* name, QWidget* parent)
{
    auto* button = new TBBaseSelectButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(24);
    return button;
}

// A text edit cut down to the height of one line. The vertical scroll bar is off because it would
// have no room in 24 pixels; longer paths can still be reached with the cursor.
TBDropTextEdit* pathEdit(const char* name, QWidget* parent)
{
    auto* edit = new TBDropTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit->setFixedHeight(24);
    return edit;
}

// Sets neither text nor icon, so its look has to come from a style sheet, which can select it by
// object name. The caller connects the click.
QPushButton* chooserButton(const char* name, const QString& toolTip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(24, 24);
    button->setToolTip(toolTip);
    return button;
}

QCheckBox* checkBox(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// An empty caption that keeps its place when hidden.
QLabel* hiddenCaption(QWidget* parent)
{
    QLabel* label = pageCaption(QString(), parent);
    QSizePolicy policy = label->sizePolicy();
    // A layout normally gives the space of a hidden widget away. With this flag the 80 by 24
    // pixels stay reserved, and the control after the caption lines up with the rows above.
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->hide();
    return label;
}

// Starts at 0 with the limit already visible, for example 0 / 500 for a limit of 500. The fill
// steps later write the same pattern, so a change of format has to be made there as well.
QLabel* counterLabel(const char* name, int limit, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("0 / %1").arg(limit), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(80, 15);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// The turn captions: the edition's Japanese forms, else "<Rotate> <CCW>".
QString turnCaption(bool left)
{
    // The configuration is asked for a Japanese form only when the language is Japanese. For other
    // languages the form stays empty, matches neither name below and ends in the default caption.
    const bool japanese = Utilities::getLanguageCode(TBCoreConfiguration::getSoftwareUUID()) == QLatin1String("ja");
    const QString japaneseForm = japanese ? TBCoreConfiguration::getInspectorJapaneseTurnCaptions() : QString();
    // Puts the sign for the side directly before the translated word for turning; with the
    // fallback text the left caption becomes 左旋转.
    if (japaneseForm == QLatin1String("SidePrefix"))
        return (left ? QStringLiteral("左") : QStringLiteral("右")) + translated("Rotate", "旋转");
    // Uses a separate translation for each side instead of joining two parts.
    if (japaneseForm == QLatin1String("SideWords"))
        return left ? translated("LeftRotate", "左旋转") : translated("RightRotate", "右旋转");
    // Joins two translations with a space; with the fallback texts the left turn reads 旋转 CCW：.
    return translated("Rotate", "旋转") + QLatin1Char(' ') + (left ? translated("CCW", "CCW：") : translated("CW", "CW："));
}

// Reads the whole file as UTF-8. A file that cannot be opened costs only the styling: a warning is
// logged and the empty result leaves the widget with its default look, so callers need no check.
QString styleSheetText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read the style sheet" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Creates the pages once and returns them in stack order. The delay page is not built here but
// sits in the middle of that order, which is why the list is made in two halves. delayWidget must
// therefore be set before this is called, or a null pointer lands in the list.
QList<QWidget*> TBPropertyInspectorWidget::buildNativePages(QWidget* column)
{
    // Makes the type known by name to Qt's meta-object system, which needs this to carry such a
    // value through a queued connection. It is done before buildSoundPage connects the output
    // device button.
    qRegisterMetaType<QAudioDeviceInfo>("QAudioDeviceInfo");
    // Elements of a braced list are evaluated from left to right, so the builders run in the order
    // written. That order is also the order of the result: moving an entry moves its page.
    const QList<QWidget*> beforeDelay{
        buildScenePage(column),    buildPageNumberPage(column), buildBrightnessPage(column),
        buildMicrophonePage(column), buildWebPage(column),      buildHotkeyPage(column),
        buildHotkeySwitchPage(column), buildOpenPage(column),   buildOpenAppsPage(column),
        buildClosePage(column),    buildTextPage(column),       buildPasswordPage(column),
        buildMediaPage(column),    buildMousePage(column),      buildSoundPage(column)};
    const QList<QWidget*> afterDelay{buildObsPanel(column), buildVMixPage(column), buildYouTubePanel(column),
                                     buildNetworkPage(column)};
    // Holds the pages built here and leaves out delayWidget, so it is one shorter than the
    // returned list and its positions differ from the stack's after the first half.
    nativePages = beforeDelay + afterDelay;
    return beforeDelay + QList<QWidget*>{delayWidget} + afterDelay;
}

// Both forms of the page sit in one row: caption and menu for a key, the text label for a knob.
// fillScene shows one and hides the other. The menu has no entries until then, as the profiles may
// change between fills.
QWidget* TBPropertyInspectorWidget::buildScenePage(QWidget* column)
{
    scenePage = newPage("scenePage", column);
    auto* row = rowLayout();
    row->setAlignment(Qt::AlignLeft);
    sceneCaption = pageCaption(translated("Scene_", "场景："), scenePage);
    profileSelectButton = selectButton("profileSelectButton", scenePage);
    sceneInfoLabel = new QLabel(scenePage);
    sceneInfoLabel->setObjectName(QStringLiteral("sceneInfoLabel"));
    sceneInfoLabel->setFixedWidth(400);
    sceneInfoLabel->setAlignment(Qt::AlignCenter);
    // Three lines joined by line breaks: left turn to the previous scene, right turn to the next,
    // press for the default scene. The text does not depend on the cell, so it is set once.
    sceneInfoLabel->setText(translated("CCW", "左旋：") + QLatin1Char(' ') + translated("PreviousScene", "上一个场景")
                            + QLatin1Char('\n') + translated("CW", "右旋：") + QLatin1Char(' ')
                            + translated("NextScene", "下一个场景") + QLatin1Char('\n') + translated("Press_", "按下：")
                            + QStringLiteral("  ") + translated("DefaultScene", "默认场景"));
    row->addWidget(sceneCaption);
    row->addWidget(profileSelectButton);
    row->addWidget(sceneInfoLabel);
    layoutOf(scenePage)->addLayout(row);
    return scenePage;
}

QWidget* TBPropertyInspectorWidget::buildPageNumberPage(QWidget* column)
{
    pageNumberPage = newPage("pageNumberPage", column);
    auto* row = rowLayout();
    row->setAlignment(Qt::AlignLeft);
    pageSelectButton = selectButton("pageSelectButton", pageNumberPage);
    TBProfileManager* store = TBProfileManager::instance();
    // Starts with the page count of the current profile. fillScene replaces these choices when the
    // cell points to another profile.
    setPageChoices(pageSelectButton, pageCount(store->getCurrentProfileName(), store->getCurrentProfilePath()));
    pageSelectButton->setCurrentIndex(0);
    row->addWidget(pageCaption(translated("Page_", "页码："), pageNumberPage));
    row->addWidget(pageSelectButton);
    layoutOf(pageNumberPage)->addLayout(row);
    // A child of the inspector, so it stops no later than the inspector goes.
    // It runs only while the page can be seen, which refreshes the count at
    // once (the event filter follows the page).
    pageCountTimer = new QTimer(this);
    // Two seconds between checks. The timer is set up but not started here, and a tick costs
    // little because refreshPageCount returns at once while the count is unchanged.
    pageCountTimer->setInterval(2000);
    connect(pageCountTimer, &QTimer::timeout, this, &TBPropertyInspectorWidget::refreshPageCount);
    pageNumberPage->installEventFilter(this);
    return pageNumberPage;
}

QWidget* TBPropertyInspectorWidget::buildBrightnessPage(QWidget* column)
{
    brightnessPage = newPage("brightnessPage", column);
    auto* row = rowLayout();
    row->setAlignment(Qt::AlignLeft);
    brightnessSelectButton = selectButton("brightnessSelectButton", brightnessPage);
    // The position is what fillBrightnessItem selects by: 0 brightens, 1 darkens. Changing the
    // order would change the meaning of indexes already stored.
    brightnessSelectButton->setItems({translated("Brighten", "变亮"), translated("Darken", "变暗")});
    brightnessSelectButton->setCurrentIndex(0);
    row->addWidget(pageCaption(translated("Operation_", "操作："), brightnessPage));
    row->addWidget(brightnessSelectButton);
    layoutOf(brightnessPage)->addLayout(row);
    return brightnessPage;
}

// Describes fixed behaviour and offers nothing to edit, so it has no connections: turning changes
// the volume, pressing mutes.
QWidget* TBPropertyInspectorWidget::buildMicrophonePage(QWidget* column)
{
    microphonePage = newPage("microphonePage", column);
    microphonePage->setFixedWidth(520);
    layoutOf(microphonePage)->setAlignment(Qt::AlignLeft);
    // The information texts share one fixed size, so the two rows centre their text at the same
    // place.
    const auto infoLabel = [this](const QString& text) {
        auto* label = new QLabel(text, microphonePage);
        label->setFixedHeight(24);
        label->setFixedWidth(330);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    // A widget of its own rather than a bare layout, because a layout cannot be hidden and
    // fillMicrophone hides this row for keys. The press row is always visible and needs no such
    // wrapper.
    microphoneRotateRow = new QWidget(microphonePage);
    microphoneRotateRow->setObjectName(QStringLiteral("microphoneRotateRow"));
    auto* rotate = rowLayout();
    microphoneRotateRow->setLayout(rotate);
    rotate->addWidget(pageCaption(translated("Rotate", "旋转") + QStringLiteral("："), microphoneRotateRow));
    rotate->addWidget(infoLabel(translated("Volume", "音量") + QStringLiteral("+/-")));
    auto* press = rowLayout();
    press->setAlignment(Qt::AlignLeft);
    press->addWidget(pageCaption(translated("Press_", "按下："), microphonePage));
    press->addWidget(infoLabel(translated("Mute", "静音")));
    layoutOf(microphonePage)->addWidget(microphoneRotateRow);
    layoutOf(microphonePage)->addLayout(press);
    return microphonePage;
}

QWidget* TBPropertyInspectorWidget::buildWebPage(QWidget* column)
{
    webPage = newPage("webPage", column);
    webUrlLineEdit = new QLineEdit(webPage);
    webUrlLineEdit->setObjectName(QStringLiteral("webUrlLineEdit"));
    webUrlLineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    webUrlLineEdit->setFixedHeight(24);
    // textEdited reports only the user's edits. With textChanged instead, fillWeb's setText would
    // run the writer each time a cell is shown.
    connect(webUrlLineEdit, &QLineEdit::textEdited, this, &TBPropertyInspectorWidget::webUrlChanged);
    auto* urlRow = rowLayout();
    urlRow->addWidget(pageCaption(translated("Url_", "URL："), webPage));
    urlRow->addWidget(webUrlLineEdit);
    executeGETRequestCheckBox =
        checkBox("executeGETRequestCheckBox", translated("ExecuteGETRequest", "在后台执行GET请求。"), webPage);
    executeGETRequestCheckBox->setFixedHeight(24);
    // Hidden, yet still created and connected, so that fillWeb can set it without a check for
    // null.
    executeGETRequestCheckBox->hide();
    // stateChanged fires for changes by code as well, which is why fillWeb ticks the box with its
    // signals blocked.
    connect(executeGETRequestCheckBox, &QCheckBox::stateChanged, this,
            &TBPropertyInspectorWidget::webCheckStateChanged);
    auto* requestRow = rowLayout();
    requestRow->addWidget(pageCaption(QString(), webPage));
    requestRow->addWidget(executeGETRequestCheckBox);
    layoutOf(webPage)->addLayout(urlRow);
    layoutOf(webPage)->addLayout(requestRow);
    return webPage;
}

// Builds three like rows, for left turn, right turn and press, of which a plain key uses only the
// last. The members are arrays, and one index finds the row, caption, input, menu and remark that
// belong together.
QWidget* TBPropertyInspectorWidget::buildHotkeyPage(QWidget* column)
{
    hotkeyPage = newPage("hotkeyPage", column);
    layoutOf(hotkeyPage)->setSpacing(6);
    // The last caption stays empty because it depends on the cell: showHotkeyRows sets it to the
    // press text for a knob and to the hotkey text for a key.
    const QString captions[3] = {turnCaption(true), turnCaption(false), QString()};
    for (int i = 0; i < 3; ++i) {
        // Each row is a widget, so that it can be hidden as a whole, together with its caption and
        // buttons.
        hotkeyRows[i] = new QWidget(hotkeyPage);
        hotkeyRows[i]->setObjectName(QStringLiteral("hotkeyRow%1").arg(i));
        auto* row = rowLayout();
        hotkeyRows[i]->setLayout(row);
        hotkeyCaptions[i] = pageCaption(captions[i], hotkeyRows[i]);
        hotkeyInputButtons[i] = new ListenHotKeyInputButton(hotkeyRows[i]);
        hotkeyInputButtons[i]->setObjectName(QStringLiteral("hotkeyInputButton%1").arg(i));
        hotkeyInputButtons[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        hotkeyInputButtons[i]->setFixedHeight(24);
        hotkeySelectButtons[i] = new HotkeySelectButton(hotkeyRows[i]);
        // The three menus share one object name, and so do those of the hotkey switch page. One
        // style rule therefore fits them all, but findChild by this name cannot tell them apart;
        // use the arrays.
        hotkeySelectButtons[i]->setObjectName(QStringLiteral("hotkeySelectButton"));
        remarkEdits[i] = new QLineEdit(hotkeyRows[i]);
        remarkEdits[i]->setObjectName(QStringLiteral("remarkEdit%1").arg(i));
        remarkEdits[i]->setPlaceholderText(translated("InputRemarks", "输入备注"));
        remarkEdits[i]->setFixedSize(120, 24);
        // Only the starting state. showHotkeyRows decides again for each cell, since items and
        // keys show no remarks even where the configuration offers them.
        if (!TBCoreConfiguration::isInspectorHotkeyRemarksShown())
            remarkEdits[i]->hide();
        row->addWidget(hotkeyCaptions[i]);
        // The stretch of 1 gives the input the width that is left over, also when the remark field
        // is hidden.
        row->addWidget(hotkeyInputButtons[i], 1);
        row->addWidget(hotkeySelectButtons[i]);
        row->addWidget(remarkEdits[i]);
        layoutOf(hotkeyPage)->addWidget(hotkeyRows[i]);
    }
    return hotkeyPage;
}

// Two rows, one for each state. Both are always shown together, so plain layouts do, unlike on the
// hotkey page.
QWidget* TBPropertyInspectorWidget::buildHotkeySwitchPage(QWidget* column)
{
    hotkeySwitchPage = newPage("hotkeySwitchPage", column);
    for (int i = 0; i < 2; ++i) {
        auto* row = rowLayout();
        switchInputButtons[i] = new ListenHotKeyInputButton(hotkeySwitchPage);
        switchInputButtons[i]->setObjectName(QStringLiteral("switchInputButton%1").arg(i));
        switchInputButtons[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        switchInputButtons[i]->setFixedHeight(24);
        switchSelectButtons[i] = new HotkeySelectButton(hotkeySwitchPage);
        switchSelectButtons[i]->setObjectName(QStringLiteral("hotkeySelectButton"));
        // The caption counts from 1 for the reader: row 0 ends in 1 and row 1 in 2, while the key
        // lists keep counting from 0.
        row->addWidget(pageCaption(translated("Hotkey_", "热键：") + QString::number(i + 1), hotkeySwitchPage));
        row->addWidget(switchInputButtons[i], 1);
        row->addWidget(switchSelectButtons[i]);
        layoutOf(hotkeySwitchPage)->addLayout(row);
    }
    return hotkeySwitchPage;
}

QWidget* TBPropertyInspectorWidget::buildOpenPage(QWidget* column)
{
    openPage = newPage("openPage", column);
    openPathEdit = pathEdit("openPathEdit", openPage);
    // textChanged carries no sender, so the lambda tells filePathChanged which edit it comes from;
    // the close and sound pages use the same slot with their own edits. It also fires for changes
    // made by code, hence the blocked fill.
    connect(openPathEdit, &QTextEdit::textChanged, this, [this] { filePathChanged(openPathEdit); });
    QPushButton* folderButton =
        chooserButton("openFolderSelectButton", translated("SelectDir", "选择文件夹"), openPage);
    connect(folderButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::selectDir);
    QPushButton* fileButton = chooserButton("openFileSelectButton", translated("SelectFile", "选择文件"), openPage);
    connect(fileButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::selectFile);
    auto* pathRow = rowLayout();
    pathRow->addWidget(pageCaption(translated("AppOrFile_", "应用/文件："), openPage));
    pathRow->addWidget(openPathEdit, 1);
    pathRow->addWidget(folderButton);
    pathRow->addWidget(fileButton);

    // The arguments row is filled but kept hidden.
    QLabel* argumentsCaption = pageCaption(translated("Arguments_", "参数："), openPage);
    // Caption and edit are both hidden, so the row takes up no height. The edit must exist all the
    // same, because fillOpen writes the arguments into it.
    argumentsCaption->hide();
    openArgumentsLineEdit = new QLineEdit(openPage);
    openArgumentsLineEdit->setObjectName(QStringLiteral("openArgumentsLineEdit"));
    openArgumentsLineEdit->setPlaceholderText(QStringLiteral(" -arguments1  -arguments2"));
    openArgumentsLineEdit->hide();
    auto* argumentsRow = rowLayout();
    argumentsRow->addWidget(argumentsCaption);
    argumentsRow->addWidget(openArgumentsLineEdit);

    openShowStateCheckBox = checkBox("openShowStateCheckBox", translated("OpenOrShow", "打开/显示"), openPage);
    openShowStateCheckBox->setFixedSize(200, 24);
    openShowStateCheckBox->setToolTip(translated("OpenOrShowTip", "再按显示， 最小化到托盘无效"));
    auto* showRow = rowLayout();
    // Keeps its place although it is hidden, so the row holds its height and indent even when the
    // box below is not added.
    showRow->addWidget(hiddenCaption(openPage));
    // In both cases the box is created as a child of the page, because fillOpen ticks it without
    // asking the configuration. Left out of the layout, it keeps the position given by move.
    if (!TBCoreConfiguration::isInspectorOpenShowOptionShown())
        openShowStateCheckBox->move(700, 700);  // out of view: the edition does not offer it
    else
        showRow->addWidget(openShowStateCheckBox);
    // Takes the remaining width, so the box stays at the left next to the caption's space.
    showRow->addStretch();
    layoutOf(openPage)->addLayout(pathRow);
    layoutOf(openPage)->addLayout(argumentsRow);
    layoutOf(openPage)->addLayout(showRow);
    return openPage;
}

QWidget* TBPropertyInspectorWidget::buildClosePage(QWidget* column)
{
    closePage = newPage("closePage", column);
    closePathEdit = pathEdit("closePathEdit", closePage);
    connect(closePathEdit, &QTextEdit::textChanged, this, [this] { filePathChanged(closePathEdit); });
    // Has the same object name as the file button of the open page but another slot: here the
    // click runs selectFileExe instead of selectFile. Code that searches by this name should start
    // from the page, not from the column.
    QPushButton* fileButton = chooserButton("openFileSelectButton", translated("SelectFile", "选择文件"), closePage);
    connect(fileButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::selectFileExe);
    auto* pathRow = rowLayout();
    pathRow->addWidget(pageCaption(translated("AppOrFile_", "应用/文件："), closePage));
    pathRow->addWidget(closePathEdit, 1);
    pathRow->addWidget(fileButton);
    forceOutCheckBox = checkBox("forceOutCheckBox", translated("forceOut", "强制退出"), closePage);
    forceOutCheckBox->setFixedSize(200, 24);
    auto* forceRow = rowLayout();
    // Indents the box by the width of a caption, so that it stands below the path field.
    forceRow->addWidget(hiddenCaption(closePage));
    forceRow->addWidget(forceOutCheckBox);
    forceRow->addStretch();
    layoutOf(closePage)->addLayout(pathRow);
    layoutOf(closePage)->addLayout(forceRow);
    return closePage;
}

QWidget* TBPropertyInspectorWidget::buildTextPage(QWidget* column)
{
    textPage = newPage("textPage", column);
    layoutOf(textPage)->setAlignment(Qt::AlignTop);
    pastedTextEdit = new QTextEdit(textPage);
    pastedTextEdit->setObjectName(QStringLiteral("pastedTextEdit"));
    pastedTextEdit->setPlaceholderText(translated("TextPlaceholderText", "在此处添加文本。"));
    pastedTextEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pastedTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Runs for each change of the text, whether typed, pasted or set by code. fillText therefore
    // blocks the signal and updates the counter itself.
    connect(pastedTextEdit, &QTextEdit::textChanged, this, &TBPropertyInspectorWidget::textEditContentChanged);
    auto* textRow = rowLayout();
    textRow->addWidget(pageCaption(translated("Text_", "文本："), textPage));
    textRow->addWidget(pastedTextEdit);
    // Shows the limit but does not enforce it; the label only displays what it is given.
    textCounterLabel = counterLabel("textCounterLabel", textLengthLimit, textPage);
    auto* counterRow = rowLayout();
    counterRow->addStretch();
    counterRow->addWidget(textCounterLabel);
    // One text serves as both label and tool tip, so that it can still be read in full when the
    // page is too narrow for it.
    const QString enter = translated("TextEnter", "在发出信息后按“回车”键");
    textEnterCheckBox = checkBox("textEnterCheckBox", enter, textPage);
    textEnterCheckBox->setToolTip(enter);
    // This slot and the one for the copy box are connected to the boxes of the password page too,
    // so a change in either slot affects both pages.
    connect(textEnterCheckBox, &QCheckBox::stateChanged, this, &TBPropertyInspectorWidget::textCheckStateChanged);
    const QString copy = translated("UseCopyAndPaste", "使用复制粘贴的方式输入");
    textCopyCheckBox = checkBox("textCopyCheckBox", copy, textPage);
    textCopyCheckBox->setToolTip(copy);
    connect(textCopyCheckBox, &QCheckBox::stateChanged, this,
            &TBPropertyInspectorWidget::useCopyAndPasteStateChanged);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(textEnterCheckBox);
    boxes->addWidget(textCopyCheckBox);
    auto* boxRow = rowLayout();
    boxRow->addWidget(pageCaption(QString(), textPage));
    // The two boxes are stacked in a layout of their own, so a single empty caption indents both.
    boxRow->addLayout(boxes);
    layoutOf(textPage)->addLayout(textRow);
    layoutOf(textPage)->addLayout(counterRow);
    layoutOf(textPage)->addLayout(boxRow);
    return textPage;
}

QWidget* TBPropertyInspectorWidget::buildPasswordPage(QWidget* column)
{
    passwordPage = newPage("passwordPage", column);
    // The frame holds the field and the eye label together, so that a style sheet can draw them as
    // one control.
    auto* frame = new QFrame(passwordPage);
    frame->setObjectName(QStringLiteral("passwordframe"));
    auto* frameRow = rowLayout();
    frame->setLayout(frameRow);
    passwordLineEdit = new QLineEdit(frame);
    passwordLineEdit->setObjectName(QStringLiteral("passwordLineEdit"));
    passwordLineEdit->setFixedHeight(24);
    passwordLineEdit->setPlaceholderText(translated("PasswordPlaceholderText", "在此处输入密码。"));
    // Removes the right-click menu with its copy and paste entries; keyboard shortcuts are not
    // affected by this.
    passwordLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    passwordLineEdit->setEchoMode(QLineEdit::Password);
    // Turns off input methods, so text cannot be composed in the field. The validator below
    // refuses Chinese characters in addition.
    passwordLineEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Accepts characters outside U+4E00 to U+9FA5. A text shorter than 32 counts as incomplete and
    // can be typed, while a 33rd character is refused. QLineEdit emits returnPressed and
    // editingFinished only for acceptable input, here exactly 32 characters, so code that stores
    // shorter passwords must not wait for those signals. The validator belongs to the edit and
    // goes with it.
    passwordLineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\u4e00-\u9fa5]{32}")), passwordLineEdit));
    passwordEyeLabel = new QLabel(frame);
    passwordEyeLabel->setObjectName(QStringLiteral("passwordEyeLabel"));
    passwordEyeLabel->setFixedSize(24, 24);
    passwordEyeLabel->setPixmap(QPixmap(QStringLiteral(":/images/password_show.png")));
    // A QLabel has no click signal, so the inspector watches the label's events itself through its
    // event filter.
    passwordEyeLabel->installEventFilter(this);
    frameRow->addWidget(passwordLineEdit);
    frameRow->addWidget(passwordEyeLabel);
    auto* passwordRow = rowLayout();
    passwordRow->addWidget(pageCaption(translated("Password_", "密码："), passwordPage));
    passwordRow->addWidget(frame);

    const QString enter = translated("PasswordEnter", "自动输入“回车”键");
    passwordEnterCheckBox = checkBox("passwordEnterCheckBox", enter, passwordPage);
    passwordEnterCheckBox->setToolTip(enter);
    connect(passwordEnterCheckBox, &QCheckBox::stateChanged, this,
            &TBPropertyInspectorWidget::textCheckStateChanged);
    const QString copy = translated("UseCopyAndPaste", "使用复制粘贴的方式输入");
    passwordCopyCheckBox = checkBox("passwordCopyCheckBox", copy, passwordPage);
    passwordCopyCheckBox->setToolTip(copy);
    connect(passwordCopyCheckBox, &QCheckBox::stateChanged, this,
            &TBPropertyInspectorWidget::useCopyAndPasteStateChanged);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(passwordEnterCheckBox);
    // The box is created and connected in both cases because fillPassword sets it. Where it is not
    // offered it is hidden and stays out of the layout.
    if (!TBCoreConfiguration::isInspectorPasswordCopyOptionShown())
        passwordCopyCheckBox->hide();
    else
        boxes->addWidget(passwordCopyCheckBox);
    auto* boxRow = rowLayout();
    boxRow->addWidget(pageCaption(QString(), passwordPage));
    boxRow->addLayout(boxes);
    layoutOf(passwordPage)->addLayout(passwordRow);
    layoutOf(passwordPage)->addLayout(boxRow);
    return passwordPage;
}

// Creates the button without telling it what to offer: fillMedia and fillMediaItem give it the
// controller, device and action first and then the selected index.
QWidget* TBPropertyInspectorWidget::buildMediaPage(QWidget* column)
{
    mediaPage = newPage("mediaPage", column);
    multimediaSelectButton = new MultimediaActionSelectButton(mediaPage);
    multimediaSelectButton->setObjectName(QStringLiteral("multimediaSelectButton"));
    multimediaSelectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    multimediaSelectButton->setFixedHeight(24);
    auto* row = rowLayout();
    row->addWidget(pageCaption(translated("Operation_", "操作："), mediaPage));
    row->addWidget(multimediaSelectButton);
    layoutOf(mediaPage)->addLayout(row);
    return mediaPage;
}

QWidget* TBPropertyInspectorWidget::buildNetworkPage(QWidget* column)
{
    networkPage = newPage("networkPage", column);
    layoutOf(networkPage)->setAlignment(Qt::AlignTop);
    // Builds the two single-line fields alike. Input methods are off because both take plain
    // digits and dots, and the validator is a child of its edit, so the two are deleted together.
    const auto lineEdit = [this](const char* name, const QString& placeholder, const QString& pattern) {
        auto* edit = new QLineEdit(networkPage);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        edit->setFixedHeight(24);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        return edit;
    };
    networkIPLineEdit = lineEdit(
        "networkIPLineEdit", translated("IPPlaceholderText", "请输入IP"),
        QStringLiteral("\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
                       "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
    // The validator compares the pattern with the whole text, so a character other than a digit is
    // refused wherever it is typed. fillNetwork sets the port as text.
    networkPortLineEdit =
        lineEdit("networkPortLineEdit", translated("PortPlaceholderText", "请输入端口号"), QStringLiteral("[0-9]+$"));
    networkPacketEdit = new TBTextEdit(networkPage);
    networkPacketEdit->setObjectName(QStringLiteral("networkPacketEdit"));
    networkPacketEdit->setPlaceholderText(translated("DataPlaceholderText", "请输入需要发送的数据"));
    networkPacketEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    networkPacketEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    networkPacketEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Only displays the limit; the label itself does not stop longer input.
    packetCounterLabel = counterLabel("packetCounterLabel", packetLengthLimit, networkPage);
    // The table sets the order of the rows from top to bottom. The Tab key follows the order in
    // which the fields were created, so a new field should be created in the same place above as
    // it is listed here.
    const std::pair<QString, QWidget*> rows[] = {{translated("IPAddress_", "IP地址："), networkIPLineEdit},
                                                 {translated("Port_", "端口号："), networkPortLineEdit},
                                                 {translated("Data_", "数据："), networkPacketEdit}};
    for (const auto& [text, control] : rows) {
        auto* row = rowLayout();
        row->addWidget(pageCaption(text, networkPage));
        // The stretch lets each control fill the width beside its caption.
        row->addWidget(control, 1);
        layoutOf(networkPage)->addLayout(row);
    }
    auto* counterRow = rowLayout();
    counterRow->addStretch();
    counterRow->addWidget(packetCounterLabel);
    layoutOf(networkPage)->addLayout(counterRow);
    return networkPage;
}

// The box stays empty here; fillOpenApps fills it from the shared list of names and selects by
// position. The button below asks for that list to be loaded again.
QWidget* TBPropertyInspectorWidget::buildOpenAppsPage(QWidget* column)
{
    openAppsPage = newPage("openAppsPage", column);
    appComboBox = new QComboBox(openAppsPage);
    appComboBox->setObjectName(QStringLiteral("appComboBox"));
    appComboBox->setFixedHeight(24);
    appComboBox->setStyleSheet(styleSheetText(QStringLiteral(":/qss/QComboBox.qss")));
    auto* appRow = rowLayout();
    appRow->addWidget(pageCaption(translated("AppName_", "Nombre App"), openAppsPage));
    appRow->addWidget(appComboBox, 1);
    auto* reloadButton = new QPushButton(translated("ReloadApp", "Reload Apps"), openAppsPage);
    reloadButton->setObjectName(QStringLiteral("reloadAppButton"));
    reloadButton->setFixedSize(140, 32);
    // The order of the rules counts. A pressed button is usually hovered too, and of two matching
    // rules of equal weight the later one wins, so the pressed rule has to follow the hover rule
    // for its colour to show.
    reloadButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(80, 80, 80); border: 2px solid #2980b9; color: white; padding: 5px; "
        "border-radius: 5px; }"
        "QPushButton:hover { background-color: rgb(55, 55, 55); border: 2px solid #1c6691; }"
        "QPushButton:pressed { background-color: #1f77b4; border: 2px solid #1c6691; }"));
    connect(reloadButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::reloadApplications);
    auto* reloadRow = rowLayout();
    // Equal stretches on both sides keep the button in the middle.
    reloadRow->addStretch();
    reloadRow->addWidget(reloadButton);
    reloadRow->addStretch();
    layoutOf(openAppsPage)->addLayout(appRow);
    layoutOf(openAppsPage)->addLayout(reloadRow);
    return openAppsPage;
}

// Here the scroll area itself is the page, not a widget from newPage, since the mouse settings can
// be taller than the inspector. fillMouse shows the area, and layoutOf cannot be used on it.
QWidget* TBPropertyInspectorWidget::buildMousePage(QWidget* column)
{
    mouseScrollArea = new QScrollArea(column);
    mouseScrollArea->setObjectName(QStringLiteral("mouseScrollArea"));
    mouseScrollArea->setContextMenuPolicy(Qt::NoContextMenu);
    mouseScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mouseScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mouseScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mouseScrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the area. With the horizontal scroll bar off, content
    // that kept its own width could be cut off on the right with no way to reach it.
    mouseScrollArea->setWidgetResizable(true);
    mouseScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The inline rule comes after the text from the file, so its background and border win over an
    // equal rule there. If the file cannot be read, this rule still applies on its own.
    mouseScrollArea->setStyleSheet(styleSheetText(QStringLiteral(":/qss/QScrollArea.qss"))
                                   + QStringLiteral("QScrollArea {background-color: rgb(45, 45, 45); border: none; }"));
    mouseEventWidget = new MouseEventPluginWidget(mouseScrollArea);
    mouseEventWidget->setObjectName(QStringLiteral("mouseEventWidget"));
    // The scroll area takes ownership of the widget and deletes it with itself.
    mouseScrollArea->setWidget(mouseEventWidget);
    // The key events' writers are connected with the other pages' writers.
    connect(mouseEventWidget, &MouseEventPluginWidget::sigAmountOfWheelMovementChanged, this,
            &TBPropertyInspectorWidget::amountOfWheelMovementChanged);
    connect(mouseEventWidget, &MouseEventPluginWidget::sigKnobEventChanged, this,
            &TBPropertyInspectorWidget::onKnobEventChanged);
    connect(mouseEventWidget, &MouseEventPluginWidget::sigKnobCoordinateChanged, this,
            &TBPropertyInspectorWidget::onKnobCoordinateChanged);
    connect(mouseEventWidget, &MouseEventPluginWidget::sigUpdateModifierSetting, this,
            &TBPropertyInspectorWidget::onModifierSettingChanged);
    return mouseScrollArea;
}

// Four rows: file, play type, volume and output device. The controls that store by themselves are
// connected here, so fillSound has to mind which of them also react to changes made by code.
QWidget* TBPropertyInspectorWidget::buildSoundPage(QWidget* column)
{
    soundPage = newPage("soundPage", column);
    audioPathEdit = pathEdit("audioPathEdit", soundPage);
    // The list of formats is only a hint to the user; the edit does not compare the path with it.
    audioPathEdit->setToolTip(translated("SupportedFileFormats_", "支持的文件格式：")
                              + QStringLiteral("mp3, wav, mp4, m4a, m4b, m4p, mov, aiff, flac"));
    connect(audioPathEdit, &QTextEdit::textChanged, this, [this] { filePathChanged(audioPathEdit); });
    QPushButton* fileButton =
        chooserButton("audioFileSelectButton", translated("SelectAudioFile", "选择音频文件"), soundPage);
    connect(fileButton, &QPushButton::clicked, this, &TBPropertyInspectorWidget::selectAudioFile);
    auto* fileRow = rowLayout();
    fileRow->addWidget(pageCaption(translated("File_", "文件："), soundPage));
    fileRow->addWidget(audioPathEdit, 1);
    fileRow->addWidget(fileButton);

    audioPlayTypeSelectButton = new AudioPlayTypeSelectButton(soundPage);
    audioPlayTypeSelectButton->setObjectName(QStringLiteral("audioPlayTypeSelectButton"));
    audioPlayTypeSelectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    audioPlayTypeSelectButton->setFixedHeight(24);
    connect(audioPlayTypeSelectButton, &AudioPlayTypeSelectButton::audioPlayTypeChanged, this,
            &TBPropertyInspectorWidget::audioPlayTypeChanged);
    auto* typeRow = rowLayout();
    typeRow->addWidget(pageCaption(translated("Operation_", "操作："), soundPage));
    typeRow->addWidget(audioPlayTypeSelectButton);

    volumeSlider = new QSlider(Qt::Horizontal, soundPage);
    volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    // QSlider limits each value to this range, so a stored volume of 130 would be shown as 100.
    volumeSlider->setRange(0, 100);
    // The step for the arrow keys. Dragging the handle can still stop at values in between, such
    // as 37.
    volumeSlider->setSingleStep(10);
    volumeSlider->setFixedHeight(24);
    volumeSlider->setStyleSheet(styleSheetText(QStringLiteral(":/qss/QSlider.qss")));
    // With QSlider's default tracking, valueChanged fires throughout a drag and not only on
    // release, so volumeChanged must cope with many calls in a row.
    connect(volumeSlider, &QSlider::valueChanged, this, &TBPropertyInspectorWidget::volumeChanged);
    auto* volumeRow = rowLayout();
    volumeRow->addWidget(pageCaption(translated("Volume_", "音量："), soundPage));
    volumeRow->addWidget(volumeSlider);

    audioOutputDeviceSelectButton = new AudioOutputDeviceSelectButton(soundPage);
    audioOutputDeviceSelectButton->setObjectName(QStringLiteral("audioOutputDeviceSelectButton"));
    audioOutputDeviceSelectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    audioOutputDeviceSelectButton->setFixedHeight(24);
    connect(audioOutputDeviceSelectButton, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged, this,
            &TBPropertyInspectorWidget::audioOutputDeviceChanged);
    auto* outputRow = rowLayout();
    outputRow->addWidget(pageCaption(translated("Output_", "输出："), soundPage));
    outputRow->addWidget(audioOutputDeviceSelectButton);
    // This list sets the order of the rows from top to bottom; the order in which they were
    // created above does not matter.
    for (QHBoxLayout* row : {fileRow, typeRow, volumeRow, outputRow})
        layoutOf(soundPage)->addLayout(row);
    return soundPage;
}

// The column is ignored: the panel is made a child of the inspector itself. Panel and inspector
// talk by signals in both directions, so neither needs to call the other for key events or
// settings.
QWidget* TBPropertyInspectorWidget::buildObsPanel(QWidget*)
{
    obsPanel = new OBSPropertyInspector(this);
    obsPanel->setObjectName(QStringLiteral("obsPanel"));
    // Key presses, releases and the appearing and disappearing of actions are passed on from the
    // inspector's signals to the panel's slots, so whoever emits them need not know the panel.
    connect(this, &TBPropertyInspectorWidget::sigKeyDownForPrivatePluginAction, obsPanel,
            &OBSPropertyInspector::keyDown);
    connect(this, &TBPropertyInspectorWidget::sigKeyUpForPrivatePluginAction, obsPanel, &OBSPropertyInspector::keyUp);
    connect(this, &TBPropertyInspectorWidget::sigWillAppearForPrivatePluginAction, obsPanel,
            &OBSPropertyInspector::willAppear);
    connect(this, &TBPropertyInspectorWidget::sigWillDisappearForPrivatePluginAction, obsPanel,
            &OBSPropertyInspector::willDisappear);
    // Connects signal to signal: settings and state changes from the panel leave as the
    // inspector's own, and listeners connect to the inspector alone.
    connect(obsPanel, &OBSPropertyInspector::sigSetSettings, this, &TBPropertyInspectorWidget::sigSetSettings);
    connect(obsPanel, &OBSPropertyInspector::sigSetState, this, &TBPropertyInspectorWidget::sigSetState);
    return obsPanel;
}

QWidget* TBPropertyInspectorWidget::buildVMixPage(QWidget* column)
{
    vMixPage = newPage("vMixPage", column);
    vMixShortcutSelectButton = new vMixActionSelectButton(vMixPage);
    vMixShortcutSelectButton->setObjectName(QStringLiteral("vMixShortcutSelectButton"));
    vMixShortcutSelectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    vMixShortcutSelectButton->setFixedHeight(24);
    // Reports the chosen shortcut by its index, the same kind of value that fillVMix selects when
    // the page is shown.
    connect(vMixShortcutSelectButton, &vMixActionSelectButton::vMixShortcutIndexChanged, this,
            &TBPropertyInspectorWidget::vMixShortcutChanged);
    auto* shortcutRow = rowLayout();
    shortcutRow->addWidget(pageCaption(translated("Function_", "功能："), vMixPage));
    shortcutRow->addWidget(vMixShortcutSelectButton);
    // Its click opens the installer (connected with the other pages' writers).
    auto* installButton = new QPushButton(translated("vMixInstall", "安装/更新vMix插件"), vMixPage);
    // The button is not kept in a member, so its object name is how other code can find it to
    // connect the click. Rename it only together with that search.
    installButton->setObjectName(QStringLiteral("vMixPluginsInstallButton"));
    installButton->setToolTip(translated("vMixInstallToolTips", "安装一次即可，根据情况进行更新！"));
    installButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installButton->setFixedHeight(24);
    auto* installRow = rowLayout();
    installRow->addWidget(pageCaption(QString(), vMixPage));
    installRow->addWidget(installButton);
    layoutOf(vMixPage)->addLayout(shortcutRow);
    layoutOf(vMixPage)->addLayout(installRow);
    return vMixPage;
}

// One panel serves both the chat and the viewers action, so both writers are connected here, and
// the fill steps decide which controls are visible.
QWidget* TBPropertyInspectorWidget::buildYouTubePanel(QWidget* column)
{
    youTubePanel = new YouTubePluginWidget(column);
    youTubePanel->setObjectName(QStringLiteral("youTubePanel"));
    connect(youTubePanel, &YouTubePluginWidget::chatMessageChanged, this,
            &TBPropertyInspectorWidget::youtubeChatMessageChanged);
    connect(youTubePanel, &YouTubePluginWidget::viewersCountsChanged, this,
            &TBPropertyInspectorWidget::viewersCountsChanged);
    // Called after the connections are made, and again on each fill, so an account change while
    // the panel was out of sight shows up the next time.
    youTubePanel->refreshAccount();
    return youTubePanel;
}

// Connects the title edit and the font controls to their writers. Both widgets must exist by then.
// Call it once: a repeated connect adds a second connection, and each edit would then run its
// writer twice.
void TBPropertyInspectorWidget::connectTitleWriters()
{
    // Fires for changes made by code too, so whoever loads a title into the edit has to block its
    // signals, or the load runs the writer.
    connect(titleEdit, &QTextEdit::textChanged, this, &TBPropertyInspectorWidget::titleChanged);
    connect(fontStyleWidget, &FontStyleWidget::sendIsShowTitle, this, &TBPropertyInspectorWidget::clickedNoShowTitle);
    connect(fontStyleWidget, &FontStyleWidget::sendFontPosition, this,
            &TBPropertyInspectorWidget::clickedFontPositionButton);
    connect(fontStyleWidget, &FontStyleWidget::sendFontFamily, this, &TBPropertyInspectorWidget::changedFontFamily);
    connect(fontStyleWidget, &FontStyleWidget::sendFontSize, this, &TBPropertyInspectorWidget::changedFontSize);
    connect(fontStyleWidget, &FontStyleWidget::sendFontBoldState, this, &TBPropertyInspectorWidget::clickedBoldButton);
    connect(fontStyleWidget, &FontStyleWidget::sendFontItalicState, this,
            &TBPropertyInspectorWidget::clickedItalicButton);
    connect(fontStyleWidget, &FontStyleWidget::sendFontUnderLineState, this,
            &TBPropertyInspectorWidget::clickedUnderLineButton);
    connect(fontStyleWidget, &FontStyleWidget::sendFontColor, this, &TBPropertyInspectorWidget::changedFontColor);
}
