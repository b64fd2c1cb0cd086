// Decks that come and go with the computer: plugged in or pulled out while the
// program runs, released while the computer sleeps or the screen is locked and
// taken up again afterwards.
#include "mainwindow/tessaboard.h"

#include "canvas/tbactioncanvaswidget.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "settings/tbsetting.h"
#include "systemnotificationsource.h"
#include "tbdevicechangenotifier.h"
#include "utilities.h"

#include <QCheckBox>
#include <QTimer>

namespace {

// These texts are both the wording in the log and the values displayDeviceInformation compares to
// tell an arrival from a removal, so the connections and the comparison must use the same
// constants.
const QString AccessDevice = QStringLiteral("Access device:");
const QString RemoveDevice = QStringLiteral("Remove device:");

// The boot loaders the firmware updater writes through: while one comes or
// goes the firmware version shown in the settings window changes.
bool isFirmwareLoader(int vid, int pid)
{
    // The model is the one currently selected, not one derived from the event, so a boot loader
    // belonging to another model does not count.
    const QString current = Utilities::getCurrentDevice();
    const TBModelInfo& model = TBModelCatalogue::row(current);
    // A row with both ids zero names no boot loader. Without this test, an event with vid 0 and
    // pid 0 would match such a row.
    const bool hasBootLoader = model.bootLoaderVendorId != 0 || model.bootLoaderProductId != 0;
    return (hasBootLoader && vid == model.bootLoaderVendorId && pid == model.bootLoaderProductId)
           || (Utilities::getDeviceVersionDevices().contains(current) && vid == TBModelInfo::FirmwareLoaderVendorId
               && pid == TBModelInfo::FirmwareLoaderProductId);
}

} // namespace

void TessaBoard::registerDeviceUnplugNotification()
{
    deviceChangeNotifier = new TBDeviceChangeNotifier(this);
    connect(deviceChangeNotifier, &TBDeviceChangeNotifier::sigDeviceArrived, this,
            [this](int vid, int pid, const QString& serial) { displayDeviceInformation(AccessDevice, vid, pid, serial); });
    connect(deviceChangeNotifier, &TBDeviceChangeNotifier::sigDeviceRemoved, this,
            [this](int vid, int pid, const QString& serial) { displayDeviceInformation(RemoveDevice, vid, pid, serial); });

    // The timer has to exist before the system signals are connected below: the suspend, resume
    // and lock handlers use it without a null check.
    wakeReconnectTimer = new QTimer(this);
    wakeReconnectTimer->setObjectName(QStringLiteral("wakeReconnectTimer"));
    wakeReconnectTimer->setSingleShot(true);
    // Starting a running timer starts its interval afresh. Two resumes 100 ms apart therefore
    // cause one connectToDevices call, 250 ms after the second.
    wakeReconnectTimer->setInterval(250);
    connect(wakeReconnectTimer, &QTimer::timeout, this, &TessaBoard::connectToDevices);

    // Direct connections: the sleep is held back until the suspend step has
    // released the decks.
    SystemNotificationSource* source = SystemNotificationSource::instance();
    // A direct slot runs in the thread that emits. This one stops a QTimer, so the signal has to
    // be emitted in the thread this window lives in.
    connect(source, &SystemNotificationSource::sigSystemSuspend, this, &TessaBoard::onSystemSuspend,
            Qt::DirectConnection);
    connect(source, &SystemNotificationSource::sigSystemResume, this, &TessaBoard::onSystemResume);
    connect(source, &SystemNotificationSource::sigSessionLocked, this, &TessaBoard::onSessionLocked);
    connect(source, &SystemNotificationSource::sigSessionUnlocked, this, &TessaBoard::onSessionUnlocked);
    connect(source, &SystemNotificationSource::sigSessionLogoff, this, [this] { onLogOff(); });
}

// False tells Qt that the message was not consumed, so Qt goes on handling it and never reads the
// result.
bool TessaBoard::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

bool TessaBoard::keepsDecksLit()
{
    // The box is read afresh at each suspend and lock, so a change counts from the next one. With
    // no settings window the answer is false, and the callers release the decks.
    const TBSetting* settings = TBSetting::instance();
    return settings && settings->screenShutDownStateCheckBox->isChecked();
}

void TessaBoard::onSystemSuspend()
{
    qInfo().noquote() << QStringLiteral("电脑进入睡眠状态");
    if (TBPluginServer* server = TBPluginServer::instance())
        server->setSystemSleeping(true);
    // The flag is set even when the decks stay lit, and onSystemResume clears it.
    systemSleeping = true;
    // A reconnect still pending from the last wake-up would open the decks asleep.
    wakeReconnectTimer->stop();
    if (!keepsDecksLit())
        disconnectFromDevices(false);
}

void TessaBoard::onSystemResume()
{
    qInfo().noquote() << QStringLiteral("电脑从休眠状态被唤醒");
    if (TBPluginServer* server = TBPluginServer::instance()) {
        // The mark is cleared before the broadcast, so that the wake-up event is sent by a server
        // no longer marked as sleeping.
        server->setSystemSleeping(false);
        server->broadcastEvent(QStringLiteral("systemDidWakeUp"), QString(), QString());
    }
    if (TBPluginManager* manager = TBPluginManager::instance())
        manager->reloadWebPlugins(true);
    systemSleeping = false;
    // Locked: the unlock reconnects.
    if (!sessionLocked)
        wakeReconnectTimer->start();
}

void TessaBoard::onSessionLocked()
{
    qInfo().noquote() << QStringLiteral("电脑要锁屏了");
    sessionLocked = true;
    // A resume may come just before the lock. If the lock follows it by 100 ms, the timer would
    // otherwise reconnect the decks 150 ms later, behind the locked screen.
    wakeReconnectTimer->stop();
    if (!keepsDecksLit())
        disconnectFromDevices(true);
}

void TessaBoard::onSessionUnlocked()
{
    qInfo().noquote() << QStringLiteral("电脑要解锁了");
    sessionLocked = false;
    // Unlike a resume, an unlock reconnects at once. If it arrives before the resume,
    // connectToDevices runs here and again 250 ms after the resume.
    connectToDevices();
}

void TessaBoard::displayDeviceInformation(const QString& eventText, int vid, int pid, const QString& serialNumber)
{
    const QString deviceUUID = TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid);
    printDeviceLog(QStringLiteral("   displayDeviceInformation   vid  : %1  pid: %2  seralNumber  %3   event %4 device : %5")
                       .arg(QString::number(vid), QString::number(pid), serialNumber, eventText, deviceUUID));
    // Lamp controllers pass even when the catalogue has no model for their ids. A boot loader is
    // considered only when both tests fail, so it never reaches the plug handling as a deck.
    if (deviceUUID != QLatin1String(TBModelCatalogue::UnknownDevice) || Utilities::isLampControlDevice(vid, pid)) {
        if (eventText == AccessDevice)
            handlingDeviceUnplugEvent(vid, pid, serialNumber, true);
        else if (eventText == RemoveDevice)
            handlingDeviceUnplugEvent(vid, pid, serialNumber, false);
    } else if (isFirmwareLoader(vid, pid) && TBSetting::instance()) {
        TBSetting::instance()->updateFirmwareVersionDisplay(QString());
    }
}
