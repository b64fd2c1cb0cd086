// The mode decks: their keys beside the screensaver, GIF, direction and mode
// controls, and what those controls do.
#include "canvas/tbdevicedisplaywidget.h"

#include "canvas/tbradiobutton.h"
#include "core/tbpagemodels.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "media/tbgifdisplaylabel.h"
#include "media/tbgifdisplayupdatewindow.h"
#include "media/tbgiforpicturelabel.h"
#include "media/tbscreensaverlabel.h"
#include "media/tbscreensaverupdatewindow.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const TransparentStyle = "QWidget {background-color: transparent;}";
const char* const DirectionStyle =
    "QWidget { background-color: transparent;}QPushButton {   color: rgb(255, 255, 255);   background-color: "
    "rgb(45, 45, 45);   border: 1px solid rgb(71, 71, 71);   border-radius: 5px 5px 0px 0px;}QPushButton:hover { "
    "background-color: rgb(60, 60, 60); }QPushButton:focus { outline: none; }";
const char* const EditScreensaverStyle =
    "QWidget { background-color: transparent;}QPushButton {  color: rgb(255, 255, 255); background-color: rgb(50, "
    "50, 50); border: 1px solid rgb(122, 122, 122); border-radius: 5px 5px 0px 0px; padding: 5px;}QPushButton:hover "
    "{ background-color: rgb(60, 60, 60); }QPushButton:focus { outline: none; }";
const char* const EditGifStyle =
    "QPushButton {  color: rgb(255, 255, 255); background-color: rgb(50, 50, 50); border: 1px solid rgb(122, 122, "
    "122); border-radius: 5px 5px 0px 0px; padding: 5px;}QPushButton:hover { background-color: rgb(60, 60, 60); "
    "}QPushButton:focus { outline: none; }";
const char* const ModeDeckStyle =
    "QWidget { background-color: rgb(45, 45, 45); }QPushButton {   color: rgb(255, 255, 255);   background-color: "
    "rgb(45, 45, 45);   border: 1px solid rgb(71, 71, 71);   border-radius: 5px 5px 0px 0px;}QPushButton:hover { "
    "background-color: rgb(60, 60, 60); }QPushButton:focus { outline: none; }";

// Edge length of the square cells on mode decks, in pixels.
constexpr int ModeDeckKey = 76;
constexpr int ModePanelMaxHeight = 300;
constexpr int DirectionGapMs = 150;

// displayMode numbers the views; the deck's mode byte names them otherwise.
constexpr int GifView = 1;
// View numbers and mode bytes run in different orders: view 2 goes with byte 0x31, view 3 with
// 0x32 and view 1 with 0x33. Use the constants here and do not derive one from the other.
constexpr int ScreensaverView = 2;
constexpr int KeystrokeView = 3;

QString translated(const char* key, const QString& defaultText)
{
    return LanguageUtilities::instance()->translate(QLatin1String(key), defaultText);
}

// Joins the lines into one default text, translates it as a block and then fills the placeholders,
// so "%1*%2" becomes "320*240". The numbers go in after the translation, so a translated text
// needs the same two placeholders.
QString hint(const char* key, const QStringList& lines)
{
    return translated(key, lines.join(QStringLiteral("\r\n"))).arg(320).arg(240);
}

// Returns a column without a parent. The caller must install it with setLayout, which passes
// ownership to the panel.
QVBoxLayout* panelColumn()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignCenter);
    return column;
}

// Takes two translation keys, one for the caption and one for the tooltip, each with its own
// default text. The button belongs to the given parent.
QPushButton* editButton(QWidget* parent, const char* key, const QString& text, const char* tipKey,
                        const QString& tip, const char* style)
{
    auto* button = new QPushButton(translated(key, text), parent);
    button->setToolTip(translated(tipKey, tip));
    button->setStyleSheet(QLatin1String(style));
    return button;
}

} // namespace

// Puts the cells inside one container, keysWidget, so that switchMode can hide or show them with a
// single call and copy their common size to the other panels. The cells still enter the shared
// list through createCell, so wireCells finds them.
QWidget* TBDeviceDisplayWidget::buildModeKeys(int rows, int columns)
{
    keysWidget = new QWidget(this);
    keysWidget->setStyleSheet(QLatin1String(TransparentStyle));
    auto* grid = new QGridLayout(keysWidget);
    grid->setSpacing(16);
    for (int n = 0; n < rows * columns; ++n) {
        // Places are filled row by row: with 4 columns, n = 7 lands in row 1, column 3. The deck
        // location comes from the lookup and not from n itself.
        grid->addWidget(createCell(keysWidget, ModeDeckKey, QStringLiteral("Keypad"),
                                   Utilities::getActionLocation(deviceUUID, n)),
                        n / columns, n % columns, 1, 1, Qt::AlignCenter);
    }
    return keysWidget;
}

// Creates the mode buttons from a table and stores each one in its member, since switchMode and
// syncModeButton identify a mode by comparing with these pointers.
QWidget* TBDeviceDisplayWidget::buildModeButtons(bool withGif)
{
    modeWidget = new QWidget(this);
    modeWidget->setStyleSheet(QLatin1String(TransparentStyle));
    modeWidget->setMinimumWidth(100);
    modeWidget->setMaximumHeight(ModePanelMaxHeight);
    auto* column = new QVBoxLayout(modeWidget);
    column->setAlignment(Qt::AlignCenter);
    // The table holds addresses of the member pointers, so the loop can both recognise an entry
    // and write the new button back into the widget.
    const struct { QAbstractButton** member; const char* key; const char* text; } buttons[] = {
        {&screensaverModeButton, "ScreensaverMode", "屏保模式"},
        {&keystrokeModeButton, "KeystrokeMode", "按键模式"},
        {&gifDisplayModeButton, "GifDisplayMode", "动图模式"}};
    for (const auto& b : buttons) {
        // Skipping the entry leaves the GIF button member unassigned by this function.
        if (b.member == &gifDisplayModeButton && !withGif)
            continue;
        auto* button = new TBRadioButton(modeWidget);
        button->setMinimumSize(100, 36);
        button->setMaximumHeight(72);
        // The keystroke view is the one shown at first, before any switch is wired.
        if (b.member == &keystrokeModeButton)
            button->setChecked(true);
        button->setText(translated(b.key, QString::fromUtf8(b.text)));
        connect(button, &QAbstractButton::toggled, this, &TBDeviceDisplayWidget::onModeChanged);
        column->addWidget(button);
        *b.member = button;
    }
    return modeWidget;
}

// Builds one of two arrangements: 3 rows of 4 keys with direction buttons, screensaver and GIF
// panels, or 4 rows of 3 keys with a single picture panel. Keys and panels share one column
// because switchMode shows one in place of another. mainLayout must exist before the call, and
// wireCells must come after it.
void TBDeviceDisplayWidget::buildModeDeck(bool withDirectionAndGif)
{
    auto* keysAndScreens = new QVBoxLayout;
    keysAndScreens->setContentsMargins(0, 0, 0, 0);
    keysAndScreens->setSpacing(0);
    keysAndScreens->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignCenter);

    screensaverWidget = new QWidget(this);
    screensaverWidget->setStyleSheet(QLatin1String(TransparentStyle));
    screensaverWidget->setMaximumHeight(ModePanelMaxHeight);
    QVBoxLayout* screensaverColumn = panelColumn();

    if (withDirectionAndGif) {
        directionGate.setSingleShot(true);
        directionGate.setInterval(DirectionGapMs);
        // The gate also runs once at build time, so a direction click in the first 150 ms is
        // dropped like one that follows another click too closely.
        directionGate.start();
        directionWidget = new QWidget(this);
        directionWidget->setStyleSheet(QLatin1String(DirectionStyle));
        auto* directions = new QHBoxLayout(directionWidget);
        directions->setAlignment(Qt::AlignCenter);
        for (bool left : {true, false}) {
            auto* button = new QPushButton(left ? translated("Left", QStringLiteral("左边")) : translated("Right", QStringLiteral("右边")),
                                           this);
            button->setFixedSize(60, 32);
            button->setToolTip(left ? translated("LeftToolTips", QStringLiteral("将设备显示方向切换到左边"))
                                    : translated("RightToolTips", QStringLiteral("将设备显示方向切换到右边")));
            // The side is captured by value, because the loop variable is gone by the time the
            // button is clicked.
            connect(button, &QPushButton::clicked, this, [this, left]() { onDirectionClicked(left); });
            // Adding the button to this layout makes directionWidget its parent in place of the
            // widget given at construction, which brings it under DirectionStyle.
            directions->addWidget(button);
        }
        buildModeKeys(3, 4);

        QPushButton* editScreensaver =
            editButton(screensaverWidget, "EditScreensaver", QStringLiteral("编辑屏保"), "EditScreensaverToolTips",
                       QStringLiteral("点击更换屏保"), EditScreensaverStyle);
        connect(editScreensaver, &QPushButton::clicked, this, &TBDeviceDisplayWidget::onEditScreensaver);
        auto* screensaverLabel = new TBScreensaverLabel(screensaverWidget, 0);
        screensaverLabel->setFixedSize(360, 230);
        screensaverLabel->setAlignment(Qt::AlignCenter);
        screensaverLabel->setText(hint("ScreensaverToolTips",
                                       {QStringLiteral("屏保上传注意事项："), QStringLiteral("1.支持的图片分辨率：%1*%2；"),
                                        QStringLiteral("2.支持的图片格式：jpg、jpeg、png；"),
                                        QStringLiteral("3.请等待上传进度至100%后再使用；")}));
        screensaverColumn->addWidget(editScreensaver);
        screensaverColumn->addWidget(screensaverLabel);

        gifWidget = new QWidget(this);
        gifWidget->setMaximumHeight(ModePanelMaxHeight);
        QVBoxLayout* gifColumn = panelColumn();
        QPushButton* editGif = editButton(gifWidget, "EditGif", QStringLiteral("编辑动图"), "EditGifToolTips",
                                          QStringLiteral("点击更换动图"), EditGifStyle);
        connect(editGif, &QPushButton::clicked, this, &TBDeviceDisplayWidget::onEditGif);
        auto* gifLabel = new TBGifDisplayLabel(gifWidget);
        gifLabel->setFixedSize(360, 230);
        gifLabel->setAlignment(Qt::AlignCenter);
        gifLabel->setText(hint("GifToolTips", {QStringLiteral("动图上传注意事项："), QStringLiteral("1.支持的动图分辨率：%1*%2；"),
                                               QStringLiteral("2.支持的动图格式：gif；"),
                                               QStringLiteral("3.请等待上传进度至100%后再使用；")}));
        gifColumn->addWidget(editGif);
        gifColumn->addWidget(gifLabel);
        gifWidget->setLayout(gifColumn);
        // Installed after the column is filled. The edit button and label were already children of
        // the panel, so here only the column gets its owner.
        screensaverWidget->setLayout(screensaverColumn);

        keysAndScreens->addWidget(directionWidget);
        keysAndScreens->addWidget(keysWidget);
        keysAndScreens->addWidget(screensaverWidget);
        keysAndScreens->addWidget(gifWidget);
        row->addLayout(keysAndScreens);
    } else {
        buildModeKeys(4, 3);
        // The cast relies on buildModeKeys having installed a grid layout. The grid reports one
        // spacing because setSpacing gave both directions the same value.
        const int s = static_cast<QGridLayout*>(keysWidget->layout())->spacing();
        // With the spacing of 16 set in buildModeKeys this is 3 * 16 + 314 = 362 wide and 3 * 16 +
        // 304 = 352 high. switchMode later gives the screensaver panel the same size.
        keysWidget->setFixedSize(3 * s + 314, 3 * s + 304);
        screensaverColumn->addWidget(new TBGifOrPictureLabel(screensaverWidget, device));
        screensaverWidget->setLayout(screensaverColumn);
        keysAndScreens->addWidget(keysWidget);
        keysAndScreens->addWidget(screensaverWidget);
        row->addSpacerItem(new QSpacerItem(115, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->addLayout(keysAndScreens);
    }
    // The same flag decides on the GIF button and on gifWidget, so the two exist together.
    // switchMode relies on this when the GIF button is chosen.
    row->addWidget(buildModeButtons(withDirectionAndGif));
    mainLayout->addLayout(row);
    // Applies to this widget and its descendants. Panels with a style sheet of their own keep
    // their own values where the two set the same property.
    setStyleSheet(QLatin1String(ModeDeckStyle));
}

// The deck command and the stored setting number the sides in opposite ways: left sends 1 and
// stores 0, right sends 0 and stores 1.
void TBDeviceDisplayWidget::onDirectionClicked(bool left)
{
    // At most one direction change per gap: a click while the gate runs is dropped.
    if (directionGate.isActive())
        return;
    if (device && device->isHidDeviceOpen())
        device->sendChangeDirectionCommand(0, left ? 1 : 0);
    // Stored also when no device is open, so the setting does not depend on the command having
    // gone out.
    Utilities::setModeDirection(left ? 0 : 1);
    // Restarted after an accepted click. A dropped click returns earlier and does not lengthen the
    // wait.
    directionGate.start();
}

// The window is created at the first click and then reused. It has no parent, so it is a separate
// top-level window that Qt does not delete along with this widget; closeEditorWindows disposes of
// it.
void TBDeviceDisplayWidget::onEditScreensaver()
{
    if (!screensaverUpdateWindow)
        screensaverUpdateWindow = new TBScreensaverUpdateWindow(nullptr);
    // Set at each opening, because a reused window may have been given another device before.
    screensaverUpdateWindow->setDevice(device);
    screensaverUpdateWindow->show();
}

// Works like onEditScreensaver: created on demand, kept for reuse and released in
// closeEditorWindows.
void TBDeviceDisplayWidget::onEditGif()
{
    if (!gifUpdateWindow)
        gifUpdateWindow = new TBGifDisplayUpdateWindow(nullptr);
    gifUpdateWindow->setDevice(device);
    gifUpdateWindow->show();
}

// Disposes of both parentless editors. A window that was not opened is null and is skipped, so a
// repeated call does nothing.
void TBDeviceDisplayWidget::closeEditorWindows()
{
    for (QWidget* window : {static_cast<QWidget*>(screensaverUpdateWindow), static_cast<QWidget*>(gifUpdateWindow)}) {
        if (window) {
            window->close();
            // Deletion waits for the event loop, so a window that is still handling an event is
            // not destroyed in the middle of it.
            window->deleteLater();
        }
    }
    // Cleared at once, although the windows are deleted later, so that the next edit click creates
    // a new window and does not reuse one that is about to go.
    screensaverUpdateWindow = nullptr;
    gifUpdateWindow = nullptr;
}

// Receives toggles from the mode buttons, whether the user clicked or syncModeButton checked one.
// A button being switched off reports false and is ignored, so one change of mode leads to one
// switch.
void TBDeviceDisplayWidget::onModeChanged(bool clicked)
{
    if (!clicked)
        return;
    // Read now, because sender() is valid only while the slot runs and the postponed call below
    // would no longer get it.
    QObject* button = sender();
    // A switch that arrives while one runs waits for it.
    if (switchingMode) {
        // A zero timer runs the lambda when control returns to the event loop. The checked test
        // there drops a button that has lost its selection in the meantime, and the context object
        // cancels the call if this widget is destroyed first.
        QTimer::singleShot(0, this, [this, button]() {
            if (auto* b = qobject_cast<QAbstractButton*>(button); b && b->isChecked())
                switchMode(b);
        });
        return;
    }
    switchMode(button);
}

// Moves between the three views. A branch runs when its button was passed and its view is not the
// current one, so choosing the present view again changes nothing on screen. The flag
// switchingMode covers the whole body, because calls made from here may lead back to
// onModeChanged.
void TBDeviceDisplayWidget::switchMode(QObject* button)
{
    switchingMode = true;
    // For such a model the visibility of gifWidget is left alone in all three branches; the GIF
    // view then just hides the keys and the screensaver panel.
    const bool screenOnlyGif = device && TBPageModels::keepsGifWithKeys(device->getCurrentDeviceUUID());
    // sendModeCommand suppresses one byte at a time. syncModeButton clears it when the deck itself
    // reported the change, this helper then skips the byte, and it sets the flag again so that the
    // user's next switch is sent.
    const auto sendMode = [this](uchar byte) {
        const bool sent = sendModeCommand;
        if (sent && device)
            device->addModeChangedCommand(byte);
        sendModeCommand = true;
        return sent;
    };

    if (button == screensaverModeButton && displayMode != ScreensaverView) {
        // Leaving the keys means ending what belongs to them first: selection, sound and a running
        // upload. The mode byte is handed over after the upload has been cancelled.
        deselectCellsUnlessCtrlHeld();
        keystrokeModeActive = false;
        emit sigStopAudioPlay();
        if (device)
            device->cancelUpload();
        sendMode(0x31);
        displayMode = ScreensaverView;
        // The panel takes over the keys' size before they are hidden, so the picture keeps its
        // extent. A fixed size also replaces the maximum height of 300 set when the panel was
        // built.
        if (keysWidget && screensaverWidget->size() != keysWidget->size())
            screensaverWidget->setFixedSize(keysWidget->size());
        keysWidget->hide();
        if (gifWidget && !screenOnlyGif)
            gifWidget->hide();
        screensaverWidget->show();
    } else if (button == keystrokeModeButton && displayMode != KeystrokeView) {
        // Earlier data is cleared before the mode byte is added. In the opposite order the
        // clearing would come after the byte this switch has just handed over.
        if (device)
            device->clearAllData();
        // The mode byte goes exactly once, before the page that follows, also
        // when the deck reported the switch itself.
        if (device)
            device->addModeChangedCommand(0x32);
        // This branch does not go through sendMode, so it must set the flag itself. Otherwise a
        // switch reported by the deck would leave it cleared and the user's next one would not be
        // sent.
        sendModeCommand = true;
        displayMode = KeystrokeView;
        keystrokeModeActive = true;
        screensaverWidget->hide();
        if (gifWidget && !screenOnlyGif)
            gifWidget->hide();
        keysWidget->show();
        // Postponed to the next turn of the event loop, when the keys have been shown and
        // switchingMode is false again.
        QTimer::singleShot(0, this, &TBDeviceDisplayWidget::refreshDisplay);
    } else if (button == gifDisplayModeButton && displayMode != GifView) {
        deselectCellsUnlessCtrlHeld();
        keystrokeModeActive = false;
        emit sigStopAudioPlay();
        if (device)
            device->cancelUpload();
        sendMode(0x33);
        displayMode = GifView;
        // Same size handover as for the screensaver panel, skipped when the GIF panel takes no
        // part in the switch.
        if (!screenOnlyGif && gifWidget->size() != keysWidget->size())
            gifWidget->setFixedSize(keysWidget->size());
        keysWidget->hide();
        screensaverWidget->hide();
        if (!screenOnlyGif)
            gifWidget->show();
    }
    // Reached on every path, also when no branch applied. If it stayed true, onModeChanged would
    // postpone each later switch.
    switchingMode = false;
}
