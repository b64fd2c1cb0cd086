#pragma once

#include <QAudioDeviceInfo>
#include <QIcon>
#include <QPushButton>

class QMenu;

// The output device of that name: the default device first, then the system's
// devices in its order; a null device when none has the name.
QAudioDeviceInfo audioOutputDeviceByName(const QString& name);

// The sound output device menu button. Its menu lists the system's output
// devices afresh at each opening, so a device plugged in later is offered.
class AudioOutputDeviceSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AudioOutputDeviceSelectButton(QWidget* parent = nullptr);
    ~AudioOutputDeviceSelectButton() override;

    // Shows the device of that name; a name no device has any more falls back
    // to the default device, which is announced so the inspector stores it.
    void setCurrentDevice(const QString& deviceName);
    QAudioDeviceInfo currentDevice() const { return m_currentDevice; }

signals:
    void audioOutputDeviceChanged(QAudioDeviceInfo device);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QIcon m_checkIcon;
    QAudioDeviceInfo m_currentDevice;
};
