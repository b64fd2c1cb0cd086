#pragma once

#include "profileinformation.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TBBaseSelectButton;
class TBRadioButton;

// The main window's left column: the deck model selector with its picture (and
// the save-to-device button of the model that stores profiles), one radio
// button per profile of the model shown, in the user's order, and the tool bar
// that creates, removes and edits profiles. It owns no profile data: the store
// holds the profiles, the cache database their order; selecting here only
// announces the profile.
class TBDeviceProfileManageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBDeviceProfileManageWidget(QWidget* parent = nullptr);
    ~TBDeviceProfileManageWidget() override;

    // Rebuilds the buttons of a model: the saved order first, then the
    // profiles it lacks in the store's order; writes the order back.
    void loadDeviceProfiles(const QString& deviceUUID);
    // The records of the buttons in display order.
    QList<ProfileInformation> profileInformationList() const;
    // A connected deck of the model shown (selectDevice) or of another (addDevice).
    void selectDevice(const QString& deviceName);
    void addDevice(const QString& deviceName);
    void showDevicePicture(const QString& deviceUUID);
    // Applies a move of the settings window's scene list: oldIndex the row the
    // item had, newIndex its row counted without it (the former count: the end).
    void onProfileItemPositionChanged(int oldIndex, int newIndex);

public slots:
    void onAddProfile(ProfileInformation profileInformation);
    void onProfileAppIdentifierChanged(ProfileInformation newProfileInformation);
    void onRenameProfile(ProfileInformation newProfileInformation);
    void onDeleteProfile(ProfileInformation profileInformation);
    // A key's profile action: the first profile whose folder name starts with
    // ProfileUUID; an empty or unknown one selects the next profile.
    void onSwitchProfile(QString deviceUUID, QString ProfileUUID);
    void onSwitchProfile(QString deviceUUID, QString ProfileUUID, int page);
    void onSwitchToDefaultProfile(QString deviceUUID);
    void onSwitchToPreviousProfile(QString deviceUUID);
    void onSwitchToNextProfile(QString deviceUUID);
    void onClickProfileItem(TBRadioButton* tmpProfielItem);
    void onClickRemoveProfile();
    void onDeviceChanged(int index);

signals:
    void sigSelectProfile(ProfileInformation profileInformation);
    void sigSelectProfileAndUpdatePage(ProfileInformation profileInformation, int page);
    void sigCreateProfile();
    void sigRemoveProfile(ProfileInformation profileInformation);
    void sigOpenEditProfileWidget();
    void sigUsbDeviceChanged(QString device);
    void sigSaveSettings();
    void sigUpdateLanguageCombox();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // tbdeviceprofilemanagewidget_profiles.cpp
    TBRadioButton* makeProfileButton(const ProfileInformation& information);
    TBRadioButton* buttonAt(int index) const;
    QList<TBRadioButton*> buttonsInOrder() const;
    TBRadioButton* findButton(const ProfileInformation& information) const;
    QStringList buttonOrder() const;
    void selectButton(TBRadioButton* button);
    // tbdeviceprofilemanagewidget_switching.cpp
    void switchProfile(const QString& deviceUUID, const QString& ProfileUUID, int page, bool withPage);
    void switchByStep(const QString& deviceUUID, int step);
    void announce(const ProfileInformation& information, int page, bool withPage);

    QWidget* profileButtonContainer = nullptr;
    QScrollArea* profileScrollArea = nullptr;
    QVBoxLayout* profileButtonLayout = nullptr;
    QWidget* profileEditToolWidget = nullptr;
    QWidget* deviceManageWidget = nullptr;
    QLabel* deviceTipsLabel = nullptr;
    TBBaseSelectButton* deviceSelectButton = nullptr;
    QPushButton* saveSettings = nullptr;
    QLabel* deviceImageLabel = nullptr;
    QHash<TBRadioButton*, ProfileInformation> profileButtonHash;
    TBRadioButton* currentProfileButton = nullptr;
    // The model whose profiles the buttons are.
    QString loadedDeviceUUID;
    // A switch in progress: a request its receivers make follows it, queued.
    bool switchingProfile = false;
};
