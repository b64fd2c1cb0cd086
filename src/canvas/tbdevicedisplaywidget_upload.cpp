// The whole shown page to the deck: mode byte, clear-all, one image per key in
// cell order, finish.
#include "canvas/tbdevicedisplaywidget.h"

#include "core/tbpagemodels.h"
#include "keycell/tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "tbtcpserver.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

void TBDeviceDisplayWidget::refreshDisplay()
{
    emit sigPrintLog(QStringLiteral("beginIN"));
    // Held for the whole page so no other upload interleaves with its packets.
    QMutexLocker lock(&deviceSendMutex());

    if (TBPageModels::isModeSwitchModel(deviceUUID) && keystrokeModeButton) {
        // Out of the keystroke view: switching to it queues the mode byte and
        // the next refresh, which sends the page.
        if (!keystrokeModeButton->isChecked()) {
            sendModeCommand = true;
            lock.unlock();
            keystrokeModeButton->setChecked(true);
            return;
        }
        // A deck not open yet drops every command: the byte counts as sent only
        // once it was queued to an open deck, so the refresh after the opening sends it.
        if (displayMode != 3 && device && device->isHidDeviceOpen()) {
            device->addModeChangedCommand(0x32);
            displayMode = 3;
        }
        keystrokeModeActive = true;
    }

    qInfo() << Q_FUNC_INFO;
    emit sigPrintLog(QStringLiteral("TBDeviceDisplayWidget::refreshDisplay"));

    if (TBPageModels::waitsBeforeUpload(deviceUUID))
        QThread::msleep(200);

    const bool open = device && device->isHidDeviceOpen();
    if (open || tcpClient) {
        if (open)
            device->addClearAllCommand();
        clearAllDisplay();

        const int drawn = TBPageModels::uploadsSixKeys(deviceUUID) ? qMin(6, actionCanvasLabels.size())
                                                                   : actionCanvasLabels.size();
        bool queuedImage = false;
        for (int i = 0; i < drawn; ++i) {
            TBActionCanvasLabel* cell = actionCanvasLabels.at(i);
            if (!cell->hasAction())
                continue;
            const ImageStruct packet = cell->keyImagePacket();
            if (packet.data.isEmpty())
                continue;
            queuedImage = true;
            if (open)
                device->appendSendData(packet, false);
            if (tcpClient)
                onSetImage(cell->actionID(), cell->actionLocation(), cell->column(), cell->row(),
                           packet.data.toBase64());
        }
        if (open && (queuedImage || TBPageModels::alwaysFinishesPage(deviceUUID)))
            device->addFinishCommand();
    }

    emit sigPrintLog(QStringLiteral("beginOut"));
    qInfo() << Q_FUNC_INFO << "beginOut";
}

// One lock for the page uploads of all decks: worker-thread overlays of the
// key cells queue images as well.
QMutex& TBDeviceDisplayWidget::deviceSendMutex()
{
    static QMutex mutex;
    return mutex;
}

void TBDeviceDisplayWidget::onSetImage(QString actionID, int actionLocation, int column, int row,
                                       QByteArray base64ImageData)
{
    Q_UNUSED(column)
    Q_UNUSED(row)
    // Every key image upload passes here: without a network deck, no text.
    if (!tcpClient)
        return;
    // The payload is already the data URL; a cleared key sends the bare prefix.
    static const QByteArray prefix = QByteArrayLiteral("data:image/jpg;base64,");
    const QByteArray image = base64ImageData.startsWith(prefix) ? base64ImageData : prefix + base64ImageData;
    sendTcpLine({{QStringLiteral("context"), actionID},
                 {QStringLiteral("event"), QStringLiteral("setImage")},
                 {QStringLiteral("payload"),
                  QJsonObject{{QStringLiteral("actionLocation"), actionLocation},
                              {QStringLiteral("image"), QString::fromLatin1(image)}}}});
}

void TBDeviceDisplayWidget::clearAllDisplay()
{
    sendTcpLine({{QStringLiteral("event"), QStringLiteral("clearAllDisplay")}});
}

void TBDeviceDisplayWidget::onRefrushDisplay()
{
    sendTcpLine({{QStringLiteral("event"), QStringLiteral("refreshDisplay")}});
}

void TBDeviceDisplayWidget::attachTcpClient(QTcpSocket* socket, const QString& vid, const QString& pid,
                                            const QString& deviceId)
{
    const bool heard = keysHeardByPlugins();
    tcpClient = socket;
    tcpVid = vid;
    tcpPid = pid;
    tcpDeviceId = deviceId;
    sendTcpLine({{QStringLiteral("event"), QStringLiteral("passHello")}});
    refreshDisplay();
    // Keys bound while no deck was attached were kept from the plugins.
    if (!heard && tcpClient)
        sendKeysAppear();
}

void TBDeviceDisplayWidget::detachTcpClient()
{
    if (tcpClient && !openForPlugins)
        sendKeysDisappear();
    tcpClient = nullptr;
}

void TBDeviceDisplayWidget::sendTcpLine(const QJsonObject& line)
{
    if (tcpClient)
        TBTcpServer::sendLine(tcpClient, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}
