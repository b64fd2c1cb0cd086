// The whole shown page to the deck: mode byte, clear-all, one image per key in
// cell order, finish.
#include "tbdevicedisplaywidget.h"

#include "tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "tbpagemodels.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTcpSocket>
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
        if (displayMode != 3) {
            if (device)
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
        if (tcpClient) {
            const QJsonObject line{{QStringLiteral("event"), QStringLiteral("clearAllDisplay")}};
            tcpClient->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            tcpClient->flush();
        }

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
            onSetImage(cell->actionID(), cell->actionLocation(), cell->column(), cell->row(),
                       QByteArrayLiteral("data:image/jpg;base64,") + packet.data.toBase64());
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
    // The network deck's image line comes with the network decks' work.
    Q_UNUSED(actionID)
    Q_UNUSED(actionLocation)
    Q_UNUSED(column)
    Q_UNUSED(row)
    Q_UNUSED(base64ImageData)
}
