#pragma once

#include <QAudioDeviceInfo>
#include <QPushButton>

// The sound output device menu button. For now it keeps the device name and
// declares what it reports; its device menu comes with the sound editors.
class AudioOutputDeviceSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AudioOutputDeviceSelectButton(QWidget* parent = nullptr);
    void setCurrentDevice(const QString& deviceName) { m_device = deviceName; }
    QString currentDevice() const { return m_device; }

signals:
    void audioOutputDeviceChanged(QAudioDeviceInfo device);

private:
    QString m_device;
};
