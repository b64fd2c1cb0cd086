// Light-control devices that plugins open and close beside the decks, and the
// lamp commands plugins send to them or to the lamps of a deck.
#include "canvas/tbactioncanvaswidget.h"

#include <QJsonArray>

#include <cmath>

#include "core/tbcoreconfiguration.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginserver.h"
#include "tbdevice.h"

namespace {

// Null means no listed lamp matches all three values. The serial number counts too, so two lamps
// of one model stay separate entries.
TBDevice* findLamp(const QList<TBDevice*>& lamps, int vid, int pid, const QString& serialNumber)
{
    for (TBDevice* lamp : lamps) {
        if (lamp->getVid() == vid && lamp->getPid() == pid && lamp->getSerialNumber() == serialNumber)
            return lamp;
    }
    return nullptr;
}

// The low 8 bits of a number truncated toward zero; computed in doubles, as a
// huge or non-finite number has no integer to convert to.
quint8 lampByte(const QJsonValue& value)
{
    // A string such as "12" becomes 0 instead of being skipped, so the bytes after it keep their
    // positions in the command.
    if (!value.isDouble())
        return 0;
    const double x = value.toDouble();
    if (!std::isfinite(x))
        return 0;
    // fmod keeps the sign of its first operand, hence the correction below: 300 gives 44, while
    // -1.5 truncates to -1 and ends as 255.
    double low = std::fmod(std::trunc(x), 256.0);
    if (low < 0)
        low += 256.0;
    return quint8(low);
}

} // namespace

TBDevice* TBActionCanvasWidget::openLampControlDevice(int vid, int pid, const QString& serialNumber)
{
    // Opening a lamp twice returns the same device without a second broadcast. Opens are not
    // counted, so one close ends it for every caller.
    if (TBDevice* open = findLamp(lampDevices, vid, pid, serialNumber))
        return open;

    auto* lamp = new TBDevice(LanguageUtilities::instance(), this);
    lamp->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    lamp->setCurrentDeviceUUID(QString());
    lamp->setSupportAdjustBrightness(false);
    lamp->setSupportDisplayLogoAfterUpload(false, 3000);
    lamp->setSupportGetDeviceVersion(false);
    lamp->setIsLampControlDevice(true);
    // A device that fails to open is neither listed nor announced, so plugins hear only of lamps
    // that findLamp can return.
    if (!lamp->openHidDevice(vid, pid, serialNumber)) {
        lamp->deleteLater();
        return nullptr;
    }
    lampDevices.append(lamp);
    if (TBPluginServer* server = TBPluginServer::instance())
        server->broadcastLampDeviceDidConnect(vid, pid, serialNumber);
    return lamp;
}

bool TBActionCanvasWidget::closeLampControlDevice(int vid, int pid, const QString& serialNumber)
{
    TBDevice* lamp = findLamp(lampDevices, vid, pid, serialNumber);
    if (!lamp)
        return false;
    lamp->closeHidDevice();
    // The pointer leaves the list before the deferred deletion, so no later lookup or send can
    // reach a dying device.
    lampDevices.removeOne(lamp);
    lamp->deleteLater();
    if (TBPluginServer* server = TBPluginServer::instance())
        server->broadcastLampDeviceDidDisconnect(vid, pid, serialNumber);
    return true;
}

void TBActionCanvasWidget::onSendToDevice(QString context, QString action, QJsonObject payload)
{
    // The cell may be null here; that matters only on the deck route at the end, since separate
    // lamps need no key.
    TBActionCanvasLabel* cell = findCell([&](TBActionCanvasLabel* c) {
        return c->actionUUID() == action && c->context() == context;
    });
    if (payload.value(QStringLiteral("controlType")).toString() != QLatin1String("lampControl"))
        return;

    const QString lampType = payload.value(QStringLiteral("lampType")).toString();
    const QString text = payload.value(QStringLiteral("lampControlFile")).toString();
    QList<quint8> bytes;
    for (const QJsonValue& value : payload.value(QStringLiteral("lampControlArray")).toArray())
        bytes.append(lampByte(value));

    // Any non-empty lampType selects the separately opened lamps; its text is not examined
    // further.
    if (!lampType.isEmpty()) {
        emit sigPrintLog(QStringLiteral("发送灯控的数据了  【】"));
        const QJsonObject device = payload.value(QStringLiteral("device")).toObject();
        const int vid = device.value(QStringLiteral("vid")).toInt(0);
        const int pid = device.value(QStringLiteral("pid")).toInt(0);
        // The serial number is not compared, so every open lamp with this vid and pid gets the
        // command. A payload with both forms sends the text first, then the bytes.
        for (TBDevice* lamp : qAsConst(lampDevices)) {
            if (lamp->getVid() != vid || lamp->getPid() != pid)
                continue;
            emit sigPrintLog(QStringLiteral("找到pid vid了 %1 %2  【】").arg(vid).arg(pid));
            if (!text.isEmpty())
                lamp->addLampControlCommand(text, false);
            if (!bytes.isEmpty())
                lamp->addLampControlCommand(bytes, false);
        }
        return;
    }
    if (!cell)
        return;
    if (!text.isEmpty())
        cell->sendLampControlText(text);
    if (!bytes.isEmpty()) {
        cell->sendLampControlBytes(bytes);
        emit sigPrintLog(QStringLiteral("发送灯控的数组 ") + QString::number(bytes.size()));
    }
}
