#pragma once

#include "profileinformation.h"

#include <QWidget>

// The profile panel. For now only what the device connection calls; its
// device list, profile buttons and signals come with the panel's own work.
class TBDeviceProfileManageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBDeviceProfileManageWidget(QWidget* parent = nullptr);

    void addDevice(const QString& device);
    void selectDevice(const QString& device);
    void loadDeviceProfiles(const QString& device);
    // The profiles of the model shown, in the panel's order (the store's).
    QList<ProfileInformation> profileInformationList() const;

    // The profile buttons (tbdeviceprofilemanagewidget_profiles.cpp); the
    // buttons themselves come with the panel's own work.
    void onAddProfile(ProfileInformation profileInformation);
    void onDeleteProfile(ProfileInformation profileInformation);
    void onRenameProfile(ProfileInformation profileInformation);
    void onProfileAppIdentifierChanged(ProfileInformation profileInformation);

public slots:
    // A key's profile action: the named profile of the model is selected.
    void onSwitchProfile(QString deviceUUID, QString ProfileUUID);
    void onSwitchProfile(QString deviceUUID, QString ProfileUUID, int page);
    // The model's default profile is selected.
    void onSwitchToDefaultProfile(QString deviceUUID);
    // A key's profile-cycling action and the settings window's profile order;
    // nothing until the panel shows its profile buttons.
    void onSwitchToPreviousProfile(QString deviceUUID);
    void onSwitchToNextProfile(QString deviceUUID);
    void onProfileItemPositionChanged(int oldIndex, int newIndex);

signals:
    void sigUsbDeviceChanged(QString device);
    void sigSelectProfile(ProfileInformation profileInformation);
    void sigSelectProfileAndUpdatePage(ProfileInformation profileInformation, int page);
    void sigCreateProfile();
    void sigSaveSettings();
    void sigRemoveProfile(ProfileInformation profileInformation);
    void sigOpenEditProfileWidget();
    void sigUpdateLanguageCombox();

private:
    // The display name of the model the panel shows.
    QString shownDevice;
};
