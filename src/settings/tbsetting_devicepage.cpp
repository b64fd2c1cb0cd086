// The device page: the deck shown's serial number and firmware, rotation,
// screen-off time, brightness, large icons and boot logo, and the reset of the
// current model's scenes.
#include "settings/tbsetting.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "streaming/customstyleitemdelegate.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The key is read as Latin-1 but the default text as UTF-8, because the defaults hold Chinese
// characters that Latin-1 would garble.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The screen-off entries in combo order: the text and the milliseconds sent.
struct ScreenOffEntry
{
    const char* key;
    const char* defaultText;
    qint64 ms;
};

// The position of an entry is also its combo index: buildDevicePage fills the combo in this order,
// and the index alone is turned back into a time. Index 1, for example, is 300000 ms. The last two
// entries carry TBDevice constants rather than durations.
const ScreenOffEntry screenOffEntries[] = {
    {"1Minute", "1分钟", 60000},     {"5Minute", "5分钟", 300000},  {"15Minute", "15分钟", 900000},
    {"30Minute", "30分钟", 1800000}, {"1Hour", "1小时", 3600000},   {"2Hour", "2小时", 7200000},
    {"Never", "永不", TBDevice::ScreenOffNever}, {"FollowSystem", "跟随系统", TBDevice::ScreenOffFollowSystem},
};
constexpr int screenOffEntryCount = int(sizeof(screenOffEntries) / sizeof(screenOffEntries[0]));
// Follow-system has to stay the last entry: screenOffTimeIndex searches the entries before it and
// falls back to it. A new time therefore goes in front of it.
constexpr int followSystemIndex = screenOffEntryCount - 1;

// Same order as the entries of the rotate combo, so an index translates directly: 2 is 180
// degrees.
constexpr int rotationAngles[] = {0, 90, 180, 270};

// Turns a stored angle into its combo entry: 270 gives 3. The search starts at 1 because 0 and any
// angle not in the table, such as 45, both end at entry 0.
int rotationIndex(int angle)
{
    for (int i = 1; i < 4; ++i) {
        if (rotationAngles[i] == angle)
            return i;
    }
    return 0;
}

// The translation key doubles as the label's object name, so changing a key also changes what a
// style sheet or a lookup by name would find.
QLabel* caption(QWidget* page, const char* key, const char* defaultText)
{
    auto* label = new QLabel(translated(key, defaultText), page);
    label->setObjectName(QString::fromLatin1(key));
    label->setFixedHeight(30);
    return label;
}

} // namespace

// Builds the page row by row into devicePage, which must already exist, as must the combo and
// slider style sheets. It has to run before setCurrentDevice and the display updates, since these
// use the widgets without a null check. The row members it fills are kept so that other methods
// can change them later.
void TBSetting::buildDevicePage()
{
    auto* outer = new QHBoxLayout(devicePage);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* column = new QVBoxLayout;
    outer->addStretch();
    outer->addLayout(column, 10);
    outer->addStretch();

    auto button = [this](const char* key, const char* defaultText) {
        auto* b = new QPushButton(translated(key, defaultText), devicePage);
        b->setObjectName(QString::fromLatin1(key));
        b->setFixedHeight(30);
        return b;
    };
    auto combo = [this](const char* objectName) {
        auto* c = new QComboBox(devicePage);
        c->setObjectName(QString::fromLatin1(objectName));
        c->setFixedHeight(30);
        c->setMaxVisibleItems(10);
        c->setItemDelegate(new CustomStyleItemDelegate(c));
        // The list drops down in a top-level window of its own, so frame, shadow and opaque
        // background have to be turned off on that window; styling the combo box alone would leave
        // them.
        c->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        c->view()->window()->setAttribute(Qt::WA_TranslucentBackground);
        c->setStyleSheet(comboBoxStyleSheet);
        return c;
    };

    auto* serialRow = new QHBoxLayout;
    // This text stays until updateSerialNumberDisplay replaces it.
    serialNumberText = new QLabel(translated("DeviceNotDetected", "未检测到设备！"), devicePage);
    serialNumberText->setObjectName(QStringLiteral("SerialNumberText"));
    serialNumberText->setFixedHeight(30);
    serialNumberText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    serialRow->addWidget(caption(devicePage, "SerialNumber_", "序列号："));
    serialRow->addWidget(serialNumberText, 1);
    column->addLayout(serialRow);

    auto* firmwareRow = new QHBoxLayout;
    firmwareVersionCaption = caption(devicePage, "FirmwareVersion_", "固件版本：");
    firmwareVersionText = new QLabel(devicePage);
    firmwareVersionText->setObjectName(QStringLiteral("FirmwareVersionText"));
    firmwareVersionText->setFixedHeight(30);
    updateFirmwareButton = button("UpdateFirmware", "更新固件");
    connect(updateFirmwareButton, &QPushButton::clicked, this, &TBSetting::updateFirmware);
    tutorialButton = button("CheckOutTutorial", "查看教程");
    connect(tutorialButton, &QPushButton::clicked, this, &TBSetting::openTutorial);
    firmwareRow->addWidget(firmwareVersionCaption);
    firmwareRow->addWidget(firmwareVersionText, 2);
    firmwareRow->addWidget(updateFirmwareButton, 1);
    firmwareRow->addWidget(tutorialButton, 1);
    column->addLayout(firmwareRow);

    auto* rotateRow = new QHBoxLayout;
    rotateCaption = caption(devicePage, "Rotate", "旋转");
    rotateCombo = combo("RotateCombo");
    // Four entries to match rotationAngles; the first stands for 0 degrees.
    rotateCombo->addItems({translated("Default", "默认"), QStringLiteral("90°"), QStringLiteral("180°"),
                           QStringLiteral("270°")});
    rotateRow->addWidget(rotateCaption);
    rotateRow->addWidget(rotateCombo, 1);
    column->addLayout(rotateRow);

    auto* screenOffRow = new QHBoxLayout;
    screenOffCaption = caption(devicePage, "AutomaticScreenOff_", "自动息屏：");
    screenOffCombo = combo("ScreenOffCombo");
    for (const ScreenOffEntry& entry : screenOffEntries)
        screenOffCombo->addItem(translated(entry.key, entry.defaultText));
    screenOffRow->addWidget(screenOffCaption);
    screenOffRow->addWidget(screenOffCombo, 1);
    column->addLayout(screenOffRow);

    auto* brightnessRow = new QHBoxLayout;
    brightnessCaption = caption(devicePage, "Brightness_", "亮度：");
    brightnessCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    brightnessSlider = new QSlider(Qt::Horizontal, devicePage);
    brightnessSlider->setObjectName(QStringLiteral("BrightnessSlider"));
    brightnessSlider->setRange(0, 100);
    brightnessSlider->setSingleStep(1);
    brightnessSlider->setFixedHeight(30);
    brightnessSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    brightnessSlider->setStyleSheet(sliderStyleSheet);
    brightnessRow->addWidget(brightnessCaption);
    brightnessRow->addWidget(brightnessSlider, 1);
    column->addLayout(brightnessRow);

    largeIconCheckBox = new QCheckBox(translated("LargeIcons", "大图标"), devicePage);
    largeIconCheckBox->setObjectName(QStringLiteral("LargeIcons"));
    largeIconCheckBox->setFixedHeight(30);
    largeIconCheckBox->setToolTip(translated("LargeIconsToolTips", "此设置用于兼容旧设备"));
    largeIconCheckBox->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(255, 255, 255); }QCheckBox::indicator { "
                                                    "width: 18px; height: 18px; }QCheckBox:focus { outline: none; }"));
    column->addWidget(largeIconCheckBox);

    bootLogoButton = new QPushButton(devicePage);
    bootLogoButton->setObjectName(QStringLiteral("BootLogoButton"));
    bootLogoButton->setFixedHeight(30);
    connect(bootLogoButton, &QPushButton::clicked, this, &TBSetting::changedLogo);
    column->addWidget(bootLogoButton);

    // Makes one touch option, hidden once built. A new box is unticked, so a single click leaves
    // it ticked. The click comes before the box is returned and stored in its member, so no
    // handler connected through that member can take it for a change by the user.
    auto touchBox = [this, column](const char* key, const char* defaultText, bool enabled) {
        auto* box = new QCheckBox(translated(key, defaultText), devicePage);
        box->setObjectName(QString::fromLatin1(key));
        box->setFixedHeight(30);
        QFont font = box->font();
        font.setPointSize(9);
        box->setFont(font);
        box->setStyleSheet(QStringLiteral("QCheckBox { color: white; spacing: 6px;  }"));
        // Clicked rather than set, as a user would, so it shows the stored option.
        if (enabled)
            box->click();
        box->hide();
        column->addWidget(box);
        return box;
    };
    touchSlideCheckBox = touchBox("TouchSlide", "触摸滑动", Utilities::isTouchSlideEnabled());
    touchClickCheckBox = touchBox("TouchClick", "触摸点击", Utilities::isTouchClickEnabled());
    column->addStretch();

    // Initial values first, then the handlers, so that building the page sends
    // nothing to a deck.
    rotateCombo->setCurrentIndex(rotationIndex(Utilities::getRotationAngle()));
    connect(rotateCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TBSetting::onRotateAngleChanged);
    screenOffCombo->setCurrentIndex(screenOffTimeIndex());
    connect(screenOffCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TBSetting::onScreenOffIndexChanged);
    // The slider gets no stored value here and stands at 0 until updateDeviceBrightnessDisplay is
    // called. As the handler is connected by then, a value other than 0 passes through
    // onBrightnessChanged.
    connect(brightnessSlider, &QSlider::valueChanged, this, &TBSetting::onBrightnessChanged);
    largeIconCheckBox->setChecked(Utilities::isLargeIcon());
    // Connected to clicked, not toggled: a later setChecked from code moves the tick without
    // clearing and refreshing the deck.
    connect(largeIconCheckBox, &QCheckBox::clicked, this, &TBSetting::clickLargeIconCheckBox);
}

// The deck must be assigned before the index is looked up, because the lookup key comes from
// currentDevice. If the index differs from the one shown, the combo's handler runs and applies the
// time to the new deck; if it is the same, no signal comes. Null is accepted: the time of the
// current model is then shown and the handler returns early.
void TBSetting::setCurrentDevice(TBDevice* tmpDevice)
{
    currentDevice = tmpDevice;
    screenOffCombo->setCurrentIndex(screenOffTimeIndex());
}

// Prefers the deck's own UUID, so two decks of one model can keep different values. Without a
// deck, or when its UUID is empty, the current model is the key. Reading and writing must both go
// through here, or a stored choice would not be found again.
QString TBSetting::deviceSettingsKey() const
{
    const QString own = currentDevice ? currentDevice->getCurrentDeviceUUID() : QString();
    return own.isEmpty() ? Utilities::getCurrentDevice() : own;
}

// Compares the stored milliseconds exactly: 3600000 gives 4, while 3599999 matches nothing and
// shows as follow-system.
int TBSetting::screenOffTimeIndex()
{
    const qint64 stored = Utilities::getScreenOffTime(deviceSettingsKey());
    for (int i = 0; i < followSystemIndex; ++i) {
        if (screenOffEntries[i].ms == stored)
            return i;
    }
    return followSystemIndex;
}

void TBSetting::onScreenOffIndexChanged(int index)
{
    // A combo box reports -1 when nothing is selected, which must not reach the table.
    const bool listed = index >= 0 && index < screenOffEntryCount;
    onScreenOffTimeChanged(listed ? screenOffEntries[index].ms : TBDevice::ScreenOffFollowSystem);
}

// Without a deck nothing is stored either, even though the key could fall back to the model.
void TBSetting::onScreenOffTimeChanged(qlonglong time)
{
    if (!currentDevice)
        return;
    currentDevice->resetScreenOffTimer(time);
    // Stored under the key screenOffTimeIndex reads, so the choice survives a restart.
    Utilities::setScreenOffTime(deviceSettingsKey(), time);
}

void TBSetting::onBrightnessChanged(int value)
{
    if (currentDevice) {
        currentDevice->addAdjustBrightnessPack(value, false);
        // The edition that always shows full brightness keeps nothing.
        if (!TBCoreConfiguration::isFullBrightnessOnly())
            Utilities::setDeviceBrightness(deviceSettingsKey(), value);
    }
    // Emitted with or without a deck, so other brightness displays can follow the slider.
    emit sigUpdateDeviceBrightnessDisplay();
}

// The slider clamps to 0 to 100 and emits valueChanged only on a real change. Setting the value it
// already has therefore stops here, which keeps two displays that update each other from looping.
void TBSetting::updateDeviceBrightnessDisplay(int deviceBrightness)
{
    brightnessSlider->setValue(deviceBrightness);
}

void TBSetting::updateSerialNumberDisplay(QString serialNumber)
{
    serialNumberText->setText(serialNumber);
}

void TBSetting::onRotateAngleChanged(int angleIndex)
{
    // An index outside 1 to 3, including -1 for no selection, means no rotation.
    const int angle = angleIndex >= 1 && angleIndex <= 3 ? rotationAngles[angleIndex] : 0;
    Utilities::setRotationAngle(angle);
    // Sent after the angle is stored, so a receiver that reads the setting gets the new one. The
    // deck passed along is null when none is shown.
    emit sigDisplayAngleChanged(currentDevice);
}

void TBSetting::clickLargeIconCheckBox(bool checked)
{
    // Stored even without a deck, and before the refresh below is requested, so that redrawing can
    // use the new choice.
    Utilities::setLargeIcon(checked);
    if (!currentDevice)
        return;
    currentDevice->clearAllData();
    // Every key image goes again, at the size that now applies.
    emit currentDevice->sigRefreshDisplay();
}

void TBSetting::openTutorial()
{
    const QString url = TBCoreConfiguration::getTutorialUrl();
    if (url.isEmpty()) {
        qInfo().noquote() << "TBSetting::openTutorial" << "this edition has no tutorial page";
        return;
    }
    Utilities::openWebUrl(url);
}

// Removes nothing itself: after confirmation it hands the model's scene folders to
// setResetCurrentData and then restarts the program. The order matters, as the list has to be
// recorded before the restart. With no main window set, the list is recorded but no restart
// follows.
void TBSetting::ResetCurrentDev()
{
    // Ok and Cancel: with Ok alone, Escape and closing the box would answer Ok.
    if (CustomMessageBox::showWarning(LanguageUtilities::instance(), nullptr, translated("Warning", "警告"),
                                      translated("ResetCurrentDataToolTips", "当前操作将清除当前设备数据并重启程序！"),
                                      QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    qInfo().noquote() << "TBSetting::ResetCurrentDev" << QStringLiteral("重置当前设备数据");
    const QString profiles = QDir::toNativeSeparators(Utilities::getAppDataPath() + QStringLiteral("/profiles"));
    Utilities::setResetCurrentData(true, profileFoldersOfDevice(profiles, Utilities::getCurrentDevice()));
    if (mainWindow)
        mainWindow->restartApp();
}

// Looks one level deep and returns the path of each subfolder whose manifest.json has a DeviceUUID
// equal to the model, case included. A missing folder gives an empty list. The result feeds the
// reset, so anything doubtful is left out rather than guessed.
QStringList TBSetting::profileFoldersOfDevice(const QString& folder, const QString& device)
{
    QStringList folders;
    const QDir dir(folder);
    if (!dir.exists())
        return folders;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
        QFile manifest(QDir(entry.filePath()).filePath(QStringLiteral("manifest.json")));
        // A subfolder without a readable manifest cannot be assigned to a model and is passed
        // over; the search goes on with the next.
        if (!manifest.open(QIODevice::ReadOnly))
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(manifest.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        // A missing or non-text value reads as an empty string, so it matches no named model.
        if (document.object().value(QStringLiteral("DeviceUUID")).toString() == device)
            folders << entry.filePath();
    }
    return folders;
}
