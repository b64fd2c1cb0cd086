// The panel's construction, the model selector and the model's picture.
#include "profilepanel/tbdeviceprofilemanagewidget.h"

#include "canvas/tbradiobutton.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "inspector/tbbaseselectbutton.h"
#include "languageutilities.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Keys are plain ASCII, but the default texts are Chinese literals, so they have to be decoded as
// UTF-8; Latin-1 would garble them.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The button belongs to the given parent but is in no layout and has no connection yet; the caller
// does both. The height may range from 24 to 32 pixels, so the button fits the 32 pixel tool bar.
QPushButton* toolButton(QWidget* parent, const char* objectName, const QString& toolTip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(toolTip);
    button->setMinimumHeight(24);
    button->setMaximumHeight(32);
    return button;
}

} // namespace

TBDeviceProfileManageWidget::TBDeviceProfileManageWidget(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("DeviceProfileManageWidget")));

    // The container is the parent of the profile buttons, and its top-aligned layout is the only
    // place that keeps their order. A short list therefore stays packed at the top instead of
    // spreading over the height.
    profileButtonContainer = new QWidget(this);
    profileButtonLayout = new QVBoxLayout(profileButtonContainer);
    profileButtonLayout->setContentsMargins(6, 0, 0, 0);
    profileButtonLayout->setAlignment(Qt::AlignTop);
    profileButtonLayout->setSpacing(0);

    profileScrollArea = new QScrollArea(this);
    profileScrollArea->setContextMenuPolicy(Qt::NoContextMenu);
    profileScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    profileScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    profileScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    profileScrollArea->setMinimumHeight(height());
    profileScrollArea->setWidget(profileButtonContainer);
    profileScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    profileScrollArea->setFrameShape(QFrame::NoFrame);
    // The buttons are added long after setWidget, so the area has to resize the container with its
    // contents; a fixed container would not grow with the list.
    profileScrollArea->setWidgetResizable(true);
    profileScrollArea->show();

    profileEditToolWidget = new QWidget(this);
    profileEditToolWidget->setObjectName(QStringLiteral("profileEditToolWidget"));
    profileEditToolWidget->setFixedHeight(32);
    auto* tools = new QHBoxLayout(profileEditToolWidget);
    tools->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tools->setContentsMargins(2, 2, 2, 2);
    QPushButton* createProfileButton =
        toolButton(profileEditToolWidget, "createProfileButton", translated("CreateScene", "创建场景"));
    QPushButton* removeProfileButton =
        toolButton(profileEditToolWidget, "removeProfileButton", translated("RemoveSelectedScene", "删除选中的场景"));
    QPushButton* editProfileButton =
        toolButton(profileEditToolWidget, "editProfileButton", translated("EditScene", "编辑场景"));
    tools->addWidget(createProfileButton);
    tools->addWidget(removeProfileButton);
    tools->addStretch();
    tools->addWidget(editProfileButton);
    // Creating and editing are passed on as plain signals. Removing goes through a slot first,
    // because the signal has to carry the record of the current button.
    connect(createProfileButton, &QPushButton::clicked, this, &TBDeviceProfileManageWidget::sigCreateProfile);
    connect(removeProfileButton, &QPushButton::clicked, this, &TBDeviceProfileManageWidget::onClickRemoveProfile);
    connect(editProfileButton, &QPushButton::clicked, this, &TBDeviceProfileManageWidget::sigOpenEditProfileWidget);

    deviceManageWidget = new QWidget(this);
    deviceManageWidget->setObjectName(QStringLiteral("deviceManageWidget"));
    auto* device = new QVBoxLayout(deviceManageWidget);
    device->setContentsMargins(1, 1, 1, 1);
    device->setSpacing(0);
    deviceTipsLabel = new QLabel(translated("Device", "设备"), deviceManageWidget);
    deviceTipsLabel->setObjectName(QStringLiteral("deviceTipsLabel"));
    deviceTipsLabel->setFixedHeight(32);
    deviceTipsLabel->setAlignment(Qt::AlignCenter);
    deviceSelectButton = new TBBaseSelectButton(deviceManageWidget);
    deviceSelectButton->setFixedHeight(32);
    deviceSelectButton->setItems(TBCoreConfiguration::getCacheDeviceList());
    // A current device that has no known name falls back to the default device, so the selector is
    // not left with an empty text for it.
    QString shown = TBCoreConfiguration::getDeviceNameByDeviceUUID(Utilities::getCurrentDevice());
    if (shown.isEmpty())
        shown = TBCoreConfiguration::getDefaultDevice();
    deviceSelectButton->setCurrentText(shown);
    // Connected only after the entries and the text are set, so that filling the selector cannot
    // reach onDeviceChanged while the panel is still half built.
    connect(deviceSelectButton, &TBBaseSelectButton::sigIndexChanged, this,
            &TBDeviceProfileManageWidget::onDeviceChanged);
    saveSettings = new QPushButton(translated("Save", "保存"), deviceManageWidget);
    saveSettings->setObjectName(QStringLiteral("saveSettings"));
    saveSettings->setToolTip(translated("SaveToDevice", "将当前配置保存到 429 设备中"));
    saveSettings->setFixedHeight(32);
    connect(saveSettings, &QPushButton::clicked, this, &TBDeviceProfileManageWidget::sigSaveSettings);
    saveSettings->setVisible(TBModelCatalogue::row(Utilities::getCurrentDevice()).storesProfiles);
    // The picture label is not added to the layout together with its neighbours: only the Common
    // look below gives it a place.
    deviceImageLabel = new QLabel(deviceManageWidget);
    deviceImageLabel->setObjectName(QStringLiteral("deviceImageLabel"));
    deviceImageLabel->setScaledContents(true);
    deviceImageLabel->setAlignment(Qt::AlignCenter);
    device->addWidget(deviceTipsLabel);
    device->addWidget(deviceSelectButton);
    device->addWidget(saveSettings);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(1);
    // The look decides the order of the three blocks. In the first two looks the picture stays
    // hidden and outside the layout, and the list's stretch of 1 hands it the height the fixed
    // rows leave over. showDevicePicture still sets the pixmap there, without visible effect.
    switch (TBCoreConfiguration::getEditionLook()) {
    case TBCoreConfiguration::EditionLook::Tromval:
        deviceImageLabel->hide();
        panel->addWidget(deviceManageWidget);
        panel->addWidget(profileEditToolWidget);
        panel->addWidget(profileScrollArea, 1);
        break;
    case TBCoreConfiguration::EditionLook::Glimmerwave:
        deviceImageLabel->hide();
        panel->addWidget(deviceManageWidget);
        panel->addWidget(profileScrollArea, 1);
        panel->addWidget(profileEditToolWidget);
        break;
    case TBCoreConfiguration::EditionLook::Common:
        panel->addWidget(profileScrollArea);
        panel->addWidget(profileEditToolWidget);
        panel->addWidget(deviceManageWidget);
        // With margins of 1 and rows of 32, the picture gets 288 - 2 - 96 = 190 pixels when the
        // save button is shown, and 288 - 2 - 64 = 222 when it is hidden.
        deviceManageWidget->setFixedHeight(288);
        device->addWidget(deviceImageLabel, 1);
        break;
    }
    setFixedWidth(200);

    // This has to come last, since loading fills the button layout and the picture step uses the
    // label and the save button. The count handed to the store is the number of buttons, so it is
    // 0 for a model that lists no profiles.
    const QString current = Utilities::getCurrentDevice();
    loadDeviceProfiles(current);
    showDevicePicture(current);
    if (TBProfileManager* store = TBProfileManager::instance())
        store->profileCount = profileButtonHash.size();
}

TBDeviceProfileManageWidget::~TBDeviceProfileManageWidget() = default;

// Handles a choice in the selector. The index is looked up in the cached device list, so the
// selector's entries and that list must stay in the same order.
void TBDeviceProfileManageWidget::onDeviceChanged(int index)
{
    const QStringList devices = TBCoreConfiguration::getCacheDeviceList();
    // An index outside the list, such as -1 for no entry, changes no device; the language signal
    // at the end is still sent.
    if (index >= 0 && index < devices.size()) {
        const QString name = devices.at(index);
        // The main window makes the model current before this returns, and
        // re-applies the action list's states of the model itself.
        emit sigUsbDeviceChanged(name);
        // The name has to be turned back into a UUID, because the catalogue is looked up by UUID
        // while the selector and the signal work with names.
        showDevicePicture(TBCoreConfiguration::getDeviceUUIDByDeviceName(name));
    }
    emit sigUpdateLanguageCombox();
}

// Makes a device current from code. If the selector already shows that name, nothing is announced,
// so repeated calls for the same deck do not reload it.
void TBDeviceProfileManageWidget::selectDevice(const QString& deviceName)
{
    if (deviceSelectButton->currentText() == deviceName)
        return;
    // The device must be an entry of the selector before its name is made the current text.
    addDevice(deviceName);
    deviceSelectButton->setCurrentText(deviceName);
    emit sigUsbDeviceChanged(deviceName);
    showDevicePicture(TBCoreConfiguration::getDeviceUUIDByDeviceName(deviceName));
}

// Adds a device without selecting it. The cache and the selector are extended together because
// onDeviceChanged uses the selector's index on the cache; extending only one of them would shift
// later choices. A name already cached is left alone, which prevents duplicate entries.
void TBDeviceProfileManageWidget::addDevice(const QString& deviceName)
{
    if (TBCoreConfiguration::getCacheDeviceList().contains(deviceName))
        return;
    TBCoreConfiguration::addCacheDevice(deviceName);
    deviceSelectButton->addItem(deviceName);
}

// Brings both model-dependent parts up to date: the picture and the save button. The button is
// hidden first and comes back only when the model's catalogue row says that it stores profiles.
void TBDeviceProfileManageWidget::showDevicePicture(const QString& deviceUUID)
{
    saveSettings->hide();
    const TBModelInfo& model = TBModelCatalogue::row(deviceUUID);
    // A model without a picture gets a null pixmap, which clears the label; otherwise the picture
    // of the model shown before would remain.
    deviceImageLabel->setPixmap(model.devicePicture.isEmpty() ? QPixmap() : QPixmap(model.devicePicture));
    if (model.storesProfiles)
        saveSettings->show();
}

// A press that no child widget handles takes the keyboard focus to the panel, so a text field
// elsewhere in the window loses it and ends its editing. The base call keeps Qt's normal handling
// of the event.
void TBDeviceProfileManageWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    QWidget::mousePressEvent(event);
}
