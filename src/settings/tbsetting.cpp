/*
 * Builds the settings window, a row of tab buttons above six pages of which one is visible, and
 * carries out what the user chooses there. The constructor creates the buttons and pages and then
 * calls showPageOf(), through which later page changes also go. Language and start-up choices are
 * saved through the utility classes, while restart, data reset and the debugger window are only
 * announced by signals. languageIndex holds the last accepted language so that a cancelled choice
 * can be undone. One static pointer gives other code access to the current window.
 */
#include "settings/tbsetting.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "download/updater.h"
#include "languageutilities.h"
#include "settings/tbdeviceaddress.h"
#include "streaming/customstyleitemdelegate.h"
#include "utilities.h"
#include "utilitieswindows.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Chooses between the two colour sets used below; the page, window and start-up tree colours all
// depend on it.
bool tromvalLook()
{
    return TBCoreConfiguration::getEditionLook() == TBCoreConfiguration::EditionLook::Tromval;
}

// The background must stay equal to the checked tab colour in windowSheet(), so that the open tab
// and its page look like one surface.
QString pageSheet()
{
    const QString background = tromvalLook() ? QStringLiteral("#323338") : QStringLiteral("rgb(48, 48, 48)");
    return QStringLiteral("QWidget { background-color: %1; }QPushButton { color: rgb(255, 255, 255); "
                          "background-color: rgb(50, 50, 50); border: 1px solid rgb(122, 122, 122); border-radius: "
                          "5px 5px 0px 0px; padding: 2px; }QPushButton:hover { background-color: rgb(70, 70, 70); "
                          "}QPushButton:focus { outline: none; }")
        .arg(background);
}

// %1 is the window colour, used for plain widgets, labels and idle tabs; %2 is the page colour,
// used only for the checked tab. Both are filled in by one arg() call.
QString windowSheet()
{
    const bool own = tromvalLook();
    const QString window = own ? QStringLiteral("#2C2D31") : QStringLiteral("rgb(25, 25, 25)");
    const QString checked = own ? QStringLiteral("#323338") : QStringLiteral("rgb(48, 48, 48)");
    return QStringLiteral("QWidget { background-color: %1; }QLabel { color: rgb(255, 255, 255); background-color: %1; "
                          "}QToolButton { color: rgb(150, 150, 150); text-align: left; background-color: %1; border: "
                          "none; border-top-left-radius: 5px; border-top-right-radius: 5px; }QToolButton:hover { "
                          "color: rgb(255, 255, 255); background-color: rgb(70, 70, 70); }QToolButton:checked { "
                          "color: rgb(230, 230, 230); background-color:  %2;  }")
        .arg(window, checked);
}

// A single column between two stretches.
QVBoxLayout* centredColumn(QWidget* page)
{
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* column = new QVBoxLayout;
    outer->addStretch();
    // The stretches on both sides have factor 0, so the factor 10 gives the spare width to the
    // column.
    outer->addLayout(column, 10);
    outer->addStretch();
    return column;
}

// loadBootUpStates() compares the registered command with this text as a whole, so the path
// separators, the single space and the option must match what is registered.
QString bootUpCommandMinimised()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QStringLiteral(" --RunInBackground");
}

}  // namespace

// Null until a window is constructed and again after it is destroyed, so callers of instance()
// must be ready for null.
TBSetting* TBSetting::self = nullptr;

// The order matters: the style sheets are read before the pages that use them are built, and all
// buttons and pages exist before showPageOf() touches them.
TBSetting::TBSetting(QWidget* parent) : QWidget(parent)
{
    self = this;
    comboBoxStyleSheet = TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("QComboBox"));
    scrollAreaStyleSheet = TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("QScrollArea"));
    sliderStyleSheet = TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("QSlider"));
    setWindowIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QDir::separator()
                                                 + TBCoreConfiguration::getSoftwareIcon())));

    // Has no parent, so Qt does not delete it with this window; the destructor does that.
    updater = new Updater(nullptr);
    connect(updater, &Updater::sigStartInstallNewVersion, this, &TBSetting::sigStartInstallNewVersion);
    updater->hide();

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 10, 0, 0);
    buttonRow->setSpacing(0);
    buttonGroup = new QButtonGroup(this);
    // The key serves both as translation key and as object name. Each button joins the row, the
    // exclusive group and the common click slot here, so a new tab also needs an entry in
    // showPageOf() and in the list of onToolButtonClicked().
    auto toolButton = [&](const char* key, const char* defaultText) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(key));
        button->setFixedSize(100, 24);
        button->setCheckable(true);
        button->setText(translated(key, defaultText));
        connect(button, &QToolButton::clicked, this, &TBSetting::onToolButtonClicked);
        buttonGroup->addButton(button);
        buttonRow->addWidget(button);
        return button;
    };
    generalButton = toolButton("General", "常规");
    screenshotButton = toolButton("ScreenSettingButton", "截图设置");
    // While hidden it cannot be clicked, but it stays in the group and in showPageOf(), which
    // would still open its page if asked.
    screenshotButton->hide();
    deviceButton = toolButton("Device", "设备");
    scenesButton = toolButton("Scene", "场景");
    pluginsButton = toolButton("Plugins", "插件");
    addressButton = toolButton("DeviceAddress", "设备地址");
    buttonRow->addStretch();

    buildGeneralPage();
    devicePage = newPage("DevicePage");
    devicePage->setStyleSheet(pageSheet());
    buildDevicePage();
    buildScenesPage();
    buildPluginsPage();
    addressPage = newPage("DeviceAddressPage");
    addressPage->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(48, 48, 48); }"));
    deviceAddress = new TBDeviceAddress(addressPage);
    auto* addressLayout = new QVBoxLayout(addressPage);
    addressLayout->setContentsMargins(20, 20, 20, 20);
    addressLayout->addWidget(deviceAddress);
    buildScreenshotPage();

    auto* pages = new QHBoxLayout;
    pages->setSpacing(0);
    pages->setAlignment(Qt::AlignCenter);
    // All six pages share one horizontal layout. Hidden widgets take no room in it, so the single
    // visible page fills the area.
    for (QWidget* page : {generalPage, devicePage, scenesPage, screenshotPage, pluginsPage, addressPage})
        pages->addWidget(page);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(buttonRow);
    window->addLayout(pages);

    showPageOf(generalButton);

    // Detaches the window from the parent given to the constructor: it becomes a top-level window,
    // and that parent no longer deletes it. The flags follow because setParent() resets them.
    setParent(nullptr);
    setWindowFlags(Qt::WindowCloseButtonHint);
    setWindowTitle(translated("Setting", "设置"));
    setFixedSize(700, 540);

    // Must come after buildGeneralPage(), which creates the button.
    if (!TBCoreConfiguration::isResetCurrentDeviceOffered())
        resetCurrentDevButton->hide();
    // Applies to the whole window, but where a page has a style sheet of its own, that one wins
    // for the page and its children.
    setStyleSheet(windowSheet());
}

// The updater is closed and then deleted from the event loop. The static pointer is cleared only
// if it still names this object, so destroying an older window does not hide a newer one.
TBSetting::~TBSetting()
{
    if (updater) {
        updater->close();
        updater->deleteLater();
        updater = nullptr;
    }
    if (self == this)
        self = nullptr;
}

TBSetting* TBSetting::instance()
{
    return self;
}

QWidget* TBSetting::newPage(const char* objectName)
{
    auto* page = new QWidget(this);
    page->setObjectName(QString::fromLatin1(objectName));
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return page;
}

// Fills the page from top to bottom: version and update button, language, screen option, start-up
// tree, then the action buttons. The rows appear in the order in which they are added to the
// column.
void TBSetting::buildGeneralPage()
{
    generalPage = newPage("GeneralPage");
    generalPage->setStyleSheet(pageSheet());
    QVBoxLayout* column = centredColumn(generalPage);

    auto* versionRow = new QHBoxLayout;
    auto* versionCaption = new QLabel(translated("SoftwareVersion_", "软件版本："), generalPage);
    versionCaption->setFixedHeight(30);
    versionText = new QLabel(TBCoreConfiguration::getShownVersion(), generalPage);
    versionText->setObjectName(QStringLiteral("SoftwareVersionText"));
    versionText->setFixedHeight(30);
    versionText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A label has no double-click signal, so eventFilter() watches for the event.
    versionText->installEventFilter(this);
    auto* updateButton = new QPushButton(translated("CheckForUpdates", "检查更新..."), generalPage);
    updateButton->setObjectName(QStringLiteral("CheckForUpdates"));
    updateButton->setFixedHeight(30);
    connect(updateButton, &QPushButton::clicked, this, &TBSetting::checkForUpdates);
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(versionText);
    versionRow->addWidget(updateButton, 1);
    column->addLayout(versionRow);

    auto* languageRow = new QHBoxLayout;
    auto* languageCaption = new QLabel(translated("Language_", "语言："), generalPage);
    languageCaption->setFixedHeight(30);
    languageCombo = new QComboBox(generalPage);
    languageCombo->setObjectName(QStringLiteral("LanguageCombo"));
    languageCombo->setFixedHeight(30);
    languageCombo->setMaxVisibleItems(10);
    languageCombo->setItemDelegate(new CustomStyleItemDelegate(languageCombo));
    // The list opens in a popup window of its own. These flags and the translucency belong to that
    // window and not to the combo box, hence view()->window().
    languageCombo->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    languageCombo->view()->window()->setAttribute(Qt::WA_TranslucentBackground);
    languageCombo->setStyleSheet(comboBoxStyleSheet);
    languageRow->addWidget(languageCaption);
    languageRow->addWidget(languageCombo, 1);
    column->addLayout(languageRow);
    fillLanguageCombo();

    screenShutDownStateCheckBox =
        new QCheckBox(translated("ScreenShutDownState", "屏幕关闭后设备保持常亮"), generalPage);
    screenShutDownStateCheckBox->setStyleSheet(QStringLiteral("color: white;"));
    screenShutDownStateCheckBox->hide();
    // The current device is looked up at the moment of the click, so the setting goes to the
    // device in use then, not to the one present when the page was built.
    connect(screenShutDownStateCheckBox, &QCheckBox::toggled, this,
            [](bool checked) { Utilities::setScreenDeviceState(Utilities::getCurrentDevice(), checked); });
    column->addWidget(screenShutDownStateCheckBox);

    bootUpTree = new QTreeWidget(generalPage);
    bootUpTree->setObjectName(QStringLiteral("PowerOnTree"));
    bootUpTree->setMinimumHeight(30);
    // Room for exactly two rows of 30 pixels, the height set for each item below; the scroll bars
    // are off, so a third row would be cut off.
    bootUpTree->setMaximumHeight(60);
    bootUpTree->setHeaderHidden(true);
    bootUpTree->setRootIsDecorated(false);
    bootUpTree->setExpandsOnDoubleClick(false);
    bootUpTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bootUpTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bootUpTree->setAnimated(true);
    bootUpTree->setStyleSheet(QStringLiteral("QTreeWidget { background-color: %1; border: none; outline: none; }")
                                  .arg(tromvalLook() ? QStringLiteral("#323338") : QStringLiteral("rgb(48, 48, 48)")));
    // The flags leave out automatic tristate, so ticking the child never changes the parent's box;
    // bootUpItemClicked() keeps the two consistent.
    auto bootUpItem = [](const QString& text, const QString& tip) {
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setToolTip(0, tip);
        item->setSizeHint(0, QSize(0, 30));
        item->setForeground(0, QColor(230, 230, 230));
        item->setBackground(0, QColor(48, 48, 48));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Unchecked);
        return item;
    };
    powerOnItem = bootUpItem(translated("PowerOn", "开机启动"), translated("PowerOnToolTips", "系统启动时自动启动软件"));
    minimizeItem = bootUpItem(translated("Minimize", "最小化"), translated("MinimizeToolTips", "启动时最小化到系统托盘"));
    powerOnItem->addChild(minimizeItem);
    bootUpTree->addTopLevelItem(powerOnItem);
    // Works only once the item is in the tree: without a view, setExpanded() does nothing.
    powerOnItem->setExpanded(true);
    // Matches the unticked parent: starting minimised can be chosen only when automatic start is
    // on.
    minimizeItem->setDisabled(true);
    connect(bootUpTree, &QTreeWidget::itemClicked, this, &TBSetting::bootUpItemClicked);
    column->addWidget(bootUpTree);

    // Adds the button to the column at once, so the order of the calls below is the order on
    // screen.
    auto pageButton = [&](const char* key, const char* defaultText) {
        auto* button = new QPushButton(translated(key, defaultText), generalPage);
        button->setObjectName(QString::fromLatin1(key));
        button->setFixedHeight(30);
        column->addWidget(button);
        return button;
    };
    // Kept in a member because the constructor hides it when the reset is not offered.
    resetCurrentDevButton = pageButton("resetCurrentDevBtn", "重置当前设备");
    connect(resetCurrentDevButton, &QPushButton::clicked, this, &TBSetting::ResetCurrentDev);
    connect(pageButton("OpenApplicationFolder", "打开应用文件夹"), &QPushButton::clicked, this,
            &TBSetting::openCacheFolder);
    connect(pageButton("ResetData", "重置所有设备"), &QPushButton::clicked, this, &TBSetting::resetApplicationData);
    column->addStretch();
}

// Builds three check boxes with separate labels as captions. Rounded and circular exclude each
// other, while proportional scaling is independent of both.
void TBSetting::buildScreenshotPage()
{
    screenshotPage = newPage("ScreenshotPage");
    screenshotPage->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(48, 48, 48); }"));
    QVBoxLayout* column = centredColumn(screenshotPage);
    proportionalScalingCheckBox = new QCheckBox(screenshotPage);
    roundedCornersCheckBox = new QCheckBox(screenshotPage);
    circularScreenshotCheckBox = new QCheckBox(screenshotPage);
    const QList<QPair<QString, QCheckBox*>> rows{
        {translated("Proportional_scaling", "等比缩放："), proportionalScalingCheckBox},
        {translated("Rounded_corners_screenshot", "圆角截图："), roundedCornersCheckBox},
        {translated("Circular_screenshots", "圆形截图："), circularScreenshotCheckBox}};
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(row.first, screenshotPage));
        line->addWidget(row.second, 1);
        column->addLayout(line);
    }
    column->addStretch();
    // Switching one on clears the other, whose toggled(false) then does nothing, so the two
    // handlers do not call each other in a loop. Both may be off together, which an exclusive
    // button group would not allow.
    connect(roundedCornersCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            circularScreenshotCheckBox->setChecked(false);
    });
    connect(circularScreenshotCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            roundedCornersCheckBox->setChecked(false);
    });
}

// Fills the list in the order of the language codes, so a combo index is also an index into that
// list, and that number is what gets saved.
void TBSetting::fillLanguageCombo()
{
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    const QStringList codes = TBCoreConfiguration::getLanguageCodes(edition);
    for (const QString& code : codes)
        languageCombo->addItem(TBCoreConfiguration::getLanguageNativeName(code));
    // A saved index can lie outside the list: with 5 codes, 7 or -1 is replaced by the edition's
    // fallback. The index in use is then saved, so the stored value is valid from here on.
    int index = Utilities::getLanguageIndex(edition);
    if (index < 0 || index >= codes.size())
        index = TBCoreConfiguration::getLanguageFallbackIndex(edition);
    Utilities::setLanguageIndex(index);
    languageIndex = index;
    languageCombo->setCurrentIndex(index);
    // Only a change made after the combo is filled is the user's.
    connect(languageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TBSetting::switchLanguage);
}

// Rebuilds the list when the device brings its own languages, then selects the first one and
// treats that as a language change, with the same message and restart signal as a choice by the
// user.
void TBSetting::onUpdateLanguageCombox()
{
    if (!TBCoreConfiguration::hasDeviceLanguages())
        return;
    // Clearing and refilling change the current index by themselves; while connected, each such
    // change would open the message box.
    disconnect(languageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TBSetting::switchLanguage);
    languageCombo->clear();
    for (const QString& code : TBCoreConfiguration::getLanguageCodes(TBCoreConfiguration::getSoftwareUUID()))
        languageCombo->addItem(TBCoreConfiguration::getLanguageNativeName(code));
    connect(languageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TBSetting::switchLanguage);
    languageCombo->setCurrentIndex(0);
    // The first item added to an empty combo box is already current, so setCurrentIndex(0) emits
    // nothing and the switch has to be called directly.
    switchLanguage(0);
}

// Runs after the combo has changed, so currentText() is already the new language. There are two
// ways through: editions that confirm can still cancel, the others save first and then only
// inform.
void TBSetting::switchLanguage(int index)
{
    const QString title = translated("Tips", "提示");
    const QString text = translated("SwitchLanguageToolTips", "应用语言已切换为%1，关闭当前窗口后程序将自动重启！")
                             .arg(languageCombo->currentText());
    if (TBCoreConfiguration::isLanguageSwitchConfirmed()) {
        if (CustomMessageBox::showInformation(LanguageUtilities::instance(), nullptr, title, text,
                                              QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok) {
            // Puts the previous language back. The slot is disconnected meanwhile, because
            // setCurrentIndex() would otherwise call it again and ask about the language just
            // restored.
            disconnect(languageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                       &TBSetting::switchLanguage);
            languageCombo->setCurrentIndex(languageIndex);
            connect(languageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &TBSetting::switchLanguage);
            return;
        }
        qInfo().noquote() << "TBSetting::switchLanguage" << QStringLiteral("保存所选语言");
        // Saved before the restart signal, so that the choice is already stored when a receiver
        // acts on it.
        Utilities::setLanguageIndex(index);
        languageIndex = index;
        emit sigRestartApplication();
        return;
    }
    Utilities::setLanguageIndex(index);
    languageIndex = index;
    // The box blocks until it is closed, which delays the restart signal until the user has read
    // the text.
    CustomMessageBox::showInformation(LanguageUtilities::instance(), nullptr, title, text, QMessageBox::Ok);
    emit sigRestartApplication();
}

// The address button is not in the list, so it and any unknown or null sender lead to the address
// page. This matters because showPageOf() would hide every page for a button it does not know.
void TBSetting::onToolButtonClicked()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    const QList<QToolButton*> known{generalButton, screenshotButton, deviceButton, scenesButton, pluginsButton};
    showPageOf(known.contains(button) ? button : addressButton);
}

// Sets every button and page from one comparison, so one pair is on and the rest are off. The
// group is exclusive and ignores unchecking its checked button: going from general to scenes,
// general loses its mark only when scenes is checked.
void TBSetting::showPageOf(QToolButton* button)
{
    const QList<QPair<QToolButton*, QWidget*>> pairs{
        {generalButton, generalPage}, {screenshotButton, screenshotPage}, {deviceButton, devicePage},
        {scenesButton, scenesPage},   {pluginsButton, pluginsPage},       {addressButton, addressPage}};
    for (const auto& pair : pairs) {
        pair.first->setChecked(pair.first == button);
        pair.second->setVisible(pair.first == button);
    }
}

// Selects the page before showing the window, so no other page flashes up. raise() and
// activateWindow() bring forward a window that is already open behind others.
void TBSetting::openEditProfileWidget()
{
    showPageOf(scenesButton);
    show();
    raise();
    activateWindow();
}

// Watches the version label for a double click and the plugins page for drags. Neither case
// consumes the event: the base class returns false, and the watched widget still receives it.
bool TBSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == versionText && event->type() == QEvent::MouseButtonDblClick)
        emit sigShowDebuggerWindow();
    // The plugins page takes no drops: a drag reaching it goes on ignored.
    const QEvent::Type type = event->type();
    if (watched == pluginsPage && !acceptsPluginDrops
        && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop))
        event->ignore();
    return QWidget::eventFilter(watched, event);
}

// Refreshes the device settings at every show, because the current device may have changed while
// the window was hidden.
void TBSetting::showEvent(QShowEvent* event)
{
    updateDeviceSettingsDisplay(Utilities::getCurrentDevice());
    QWidget::showEvent(event);
}

// The button passes false as first argument where autoCheckForUpdates() passes true; this is how
// the updater can tell a click from an automatic check.
void TBSetting::checkForUpdates()
{
    if (updater)
        updater->checkForUpdates(false, 1);
}

void TBSetting::autoCheckForUpdates(int type)
{
    if (updater)
        updater->checkForUpdates(true, type);
}

// Closes the updater window but keeps the object, so a later check can use it again. The web view
// is released before the close.
void TBSetting::closeUpdater()
{
    if (!updater)
        return;
    updater->releaseWebView();
    updater->close();
}

// Sets the boxes from the registered command: an empty one clears both and disables the second,
// the minimised command ticks both, and any other ticks only the first. Setting a check state does
// not emit itemClicked, so nothing is written back.
void TBSetting::loadBootUpStates()
{
    const QString command = UtilitiesWindows::getProgramBootUpInfo();
    powerOnItem->setCheckState(0, command.isEmpty() ? Qt::Unchecked : Qt::Checked);
    minimizeItem->setDisabled(command.isEmpty());
    minimizeItem->setCheckState(0, !command.isEmpty() && command == bootUpCommandMinimised() ? Qt::Checked
                                                                                            : Qt::Unchecked);
}

// Fires for a click anywhere on a row, also beside the box, so the states are read from the items
// and not assumed to have flipped.
void TBSetting::bootUpItemClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (item == powerOnItem) {
        const bool on = powerOnItem->checkState(0) == Qt::Checked;
        // Minimised start depends on automatic start: switching the latter off clears and disables
        // the child before the states are read below.
        minimizeItem->setDisabled(!on);
        if (!on)
            minimizeItem->setCheckState(0, Qt::Unchecked);
    } else if (item != minimizeItem) {
        return;
    }
    const bool powerOn = powerOnItem->checkState(0) == Qt::Checked;
    const bool minimised = minimizeItem->checkState(0) == Qt::Checked;
    // Registers the new state. Only a failed attempt to switch on goes further; after switching
    // off, the boxes stay as clicked whatever the result.
    if (UtilitiesWindows::programBootUp(powerOn, minimised) || !powerOn)
        return;
    // Shows the start as off again before the message appears, so the boxes do not claim a
    // registration that failed.
    powerOnItem->setCheckState(0, Qt::Unchecked);
    minimizeItem->setCheckState(0, Qt::Unchecked);
    minimizeItem->setDisabled(true);
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                translated("SetPowerOnFaildToolTips", "开机自启动设置失败，请尝试以管理员身份运行程序后再操作！！"));
}

void TBSetting::openCacheFolder()
{
    Utilities::openFileUrl(Utilities::getAppDataPath());
}

// Only asks and announces: nothing is deleted here, the receiver of the signal does the reset. Any
// answer but Ok leaves everything unchanged.
void TBSetting::resetApplicationData()
{
    // Ok and Cancel everywhere: with Ok alone, Escape and closing the box would
    // answer Ok as well.
    if (CustomMessageBox::showWarning(LanguageUtilities::instance(), nullptr, translated("Warning", "警告"),
                                      translated("ResetDataToolTips", "当前操作将清除所有数据并重启程序！"),
                                      QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    qInfo().noquote() << "TBSetting::resetApplicationData" << QStringLiteral("重置数据");
    emit sigResetApplicationData();
}
