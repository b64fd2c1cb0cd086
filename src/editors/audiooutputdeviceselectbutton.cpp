/*
 * Lets the user choose a sound output device from a menu under the button. Devices are identified
 * by name throughout: the button's text decides which entry is ticked, and the chosen text is
 * turned back into a device through audioOutputDeviceByName. A mouse press only prepares the
 * menu's width; the release fills and runs it, then announces a changed choice.
 */
#include "editors/audiooutputdeviceselectbutton.h"

#include "editors/tbselectorstyle.h"
#include "languageutilities.h"

#include <QMenu>
#include <QMouseEvent>

QAudioDeviceInfo audioOutputDeviceByName(const QString& name)
{
    const QAudioDeviceInfo byDefault = QAudioDeviceInfo::defaultOutputDevice();
    if (byDefault.deviceName() == name)
        return byDefault;
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo& device : devices) {
        if (device.deviceName() == name)
            return device;
    }
    return QAudioDeviceInfo();
}

// The menu has no parent widget, so the destructor has to delete it.
AudioOutputDeviceSelectButton::AudioOutputDeviceSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu), m_checkIcon(QString::fromLatin1(TBSelectorStyle::SelectedIcon))
{
    m_menu->setStyleSheet(TBSelectorStyle::menuStyleSheet(TBSelectorStyle::LabelRule::Without));
    setStyleSheet(TBSelectorStyle::buttonStyleSheet());
    setToolTip(LanguageUtilities::instance()->translate(QStringLiteral("SelectAudioOutputDevice"),
                                                        QStringLiteral("选择音频输出设备")));
}

AudioOutputDeviceSelectButton::~AudioOutputDeviceSelectButton()
{
    m_menu->clear();
    delete m_menu;
}

// Emits only on the fallback, and before the text changes: a receiver can already read the new
// currentDevice but still sees the old text. Without any output device the fallback is itself a
// null device.
void AudioOutputDeviceSelectButton::setCurrentDevice(const QString& deviceName)
{
    m_currentDevice = audioOutputDeviceByName(deviceName);
    if (m_currentDevice.isNull()) {
        m_currentDevice = QAudioDeviceInfo::defaultOutputDevice();
        emit audioOutputDeviceChanged(m_currentDevice);
    }
    setText(m_currentDevice.deviceName());
}

// Device names are long: the menu is wider than the button.
void AudioOutputDeviceSelectButton::mousePressEvent(QMouseEvent* event)
{
    // A button 200 wide gets a menu at least 264 wide. The base class is not called, so the usual
    // pressed state and clicked signal do not occur.
    if (event->button() == Qt::LeftButton && m_menu->width() != width())
        m_menu->setMinimumWidth(width() + 64);
}

void AudioOutputDeviceSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_menu->clear();
    m_menu->addAction(QAudioDeviceInfo::defaultOutputDevice().deviceName());
    m_menu->addSeparator();
    // The default device leads the menu above the separator, and names already listed are left
    // out, so it does not appear a second time below.
    QStringList listed{m_menu->actions().first()->text()};
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput)) {
        if (listed.contains(device.deviceName()))
            continue;
        listed.append(device.deviceName());
        m_menu->addAction(device.deviceName());
    }
    for (QAction* action : m_menu->actions()) {
        if (!action->isSeparator() && action->text() == text()) {
            action->setIcon(m_checkIcon);
            m_menu->setDefaultAction(action);
            break;
        }
    }
    m_menu->adjustSize();
    // Opens at the button's lower left corner. Dismissing the menu or choosing the current name
    // again emits nothing.
    QAction* chosen = TBSelectorStyle::runMenu(m_menu, mapToGlobal(QPoint(0, height())));
    if (!chosen || chosen->text() == text())
        return;
    setText(chosen->text());
    // The name is looked up afresh, so a device unplugged while the menu was open is announced as
    // a null device.
    emit audioOutputDeviceChanged(audioOutputDeviceByName(chosen->text()));
}
