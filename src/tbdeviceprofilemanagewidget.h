#pragma once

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

signals:
    void sigUsbDeviceChanged(QString device);
};
