// Decks that connect over the network: the test-device list, the user's
// consent once per deck, attachment to the model's display widget.
#include "canvas/tbactioncanvaswidget.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbcoreconfiguration.h"
#include "download/downloader.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtDebug>

namespace {

// Bounds the list fetches under way at once: with eight running, a ninth deck is refused.
constexpr int MaxDecksWaiting = 8;
constexpr qint64 MaxListBytes = 1 << 20;
constexpr int ListTimeoutMs = 10000;

// Text that is not valid JSON yields an empty array and so false. The comparison is exact,
// including case: "5a" does not match "5A".
bool isListed(const QByteArray& list, const QString& vid, const QString& pid, const QString& deviceId)
{
    const QJsonArray devices = QJsonDocument::fromJson(list).object().value(QLatin1String("DeviceList")).toArray();
    for (const QJsonValue& value : devices) {
        const QJsonObject device = value.toObject();
        if (device.value(QLatin1String("VID")).toString() == vid && device.value(QLatin1String("PID")).toString() == pid
            && device.value(QLatin1String("DeviceID")).toString() == deviceId)
            return true;
    }
    return false;
}

void refuse(QTcpSocket* socket, const char* why)
{
    qInfo().noquote() << "Network deck refused:" << why;
    if (socket)
        socket->close();
}

} // namespace

// Admission runs in stages: the checks here, the list fetch, admitNetworkDeck, then
// attachNetworkDeck. This method returns while the fetch is running, so the socket stays open but
// unattached until the reply finishes.
void TBActionCanvasWidget::onTcpClientConnected(QTcpSocket* socket, const QString& vid, const QString& pid,
                                                const QString& deviceId)
{
    if (!socket)
        return;
    const QString host = Utilities::getNetworkDeckListHost();
    if (host.isEmpty()) {
        refuse(socket, "no test-device list is set (NetworkDeck/testDeviceListHost)");
        return;
    }
    const QUrl url(host + QStringLiteral("/Custom/Test/TestDevice.json"));
    if (!Downloader::isAllowedAddress(url)) {
        refuse(socket, "the test-device list is neither https nor on this computer");
        return;
    }
    if (networkDecksWaiting >= MaxDecksWaiting) {
        refuse(socket, "too many decks wait for admission");
        return;
    }
    if (!networkDeckList)
        networkDeckList = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Every redirect meets the address rule too: http on this computer must
    // not lead to plain http elsewhere.
    Downloader::prepareRequest(request, true);
    // A stalled transfer is aborted, which still emits finished, so the waiting slot is given
    // back.
    request.setTransferTimeout(ListTimeoutMs);
    QNetworkReply* reply = networkDeckList->get(request);
    Downloader::watchRedirects(reply);
    ++networkDecksWaiting;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Exactly 1048576 bytes still pass. Aborting finishes the reply with an error, so the
        // handler below sees an empty list and the deck is refused.
        if (received > MaxListBytes)
            reply->abort();
    });
    // Held by value because the lambda runs after this call has returned, when the reference
    // parameters may be gone.
    const NetworkDeck deck{socket, vid, pid, deviceId};
    connect(reply, &QNetworkReply::finished, this, [this, reply, deck] {
        reply->deleteLater();
        // Each increment is matched here, whether the fetch succeeded, failed or was aborted. It
        // comes before admission, so a deck waiting for the user's answer no longer takes a slot.
        --networkDecksWaiting;
        // A failed or oversized fetch is an empty list.
        const QByteArray list = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (deck.socket)
            admitNetworkDeck(deck, list);
    });
}

void TBActionCanvasWidget::admitNetworkDeck(const NetworkDeck& deck, const QByteArray& list)
{
    // Checked before the stored approval, so a deck approved earlier is still refused when it is
    // off the list or the list could not be fetched.
    if (!isListed(list, deck.vid, deck.pid, deck.deviceId)) {
        refuse(deck.socket, "not on the test-device list");
        return;
    }
    const QString triple = deck.triple();
    if (!Utilities::getApprovedNetworkDecks().contains(triple)) {
        // One question at a time, and one per deck and run: a client cannot
        // pile boxes up.
        if (askingForNetworkDeck || refusedNetworkDecks.contains(triple)) {
            refuse(deck.socket, "not approved");
            return;
        }
        // Set before the box opens because other fetches can finish while it is shown and enter
        // this method again. Their unapproved decks are refused but not added to
        // refusedNetworkDecks, so they may ask on a later connection.
        askingForNetworkDeck = true;
        LanguageUtilities* language = LanguageUtilities::instance();
        // The four values are filled in by one arg call, so a "%4" inside a device ID stays
        // literal and cannot pull in the address.
        const QString text =
            language
                ->translate(QStringLiteral("ConfirmNetworkDeck"),
                            QStringLiteral("是否允许以下网络设备连接？\nVID：%1\nPID：%2\n设备 ID：%3\n地址：%4"))
                .arg(deck.vid, deck.pid, deck.deviceId, deck.socket->peerAddress().toString());
        const auto answer = CustomMessageBox::showQuestion(language, this, TBCoreConfiguration::getSoftwareName(), text,
                                                           QMessageBox::Ok | QMessageBox::Cancel);
        askingForNetworkDeck = false;
        if (answer != QMessageBox::Ok) {
            refusedNetworkDecks.insert(triple);
            refuse(deck.socket, "the user said no");
            return;
        }
        Utilities::addApprovedNetworkDeck(triple);
        // The deck may have left while the box was open. Its approval is already stored, so its
        // next connection skips the question.
        if (!deck.socket)
            return;
    }
    attachNetworkDeck(deck);
}

void TBActionCanvasWidget::attachNetworkDeck(const NetworkDeck& deck)
{
    // The IDs are read as hexadecimal text, so "10" means 16; text that does not parse becomes 0.
    const QString deviceUUID =
        TBCoreConfiguration::getDeviceUUIDByVidPid(deck.vid.toInt(nullptr, 16), deck.pid.toInt(nullptr, 16));
    // A display widget that already exists for the model is reused, and its visibility is left
    // alone.
    for (TBDeviceDisplayWidget* widget : qAsConst(displayWidgets)) {
        if (widget->getDeviceUUID() == deviceUUID) {
            widget->attachTcpClient(deck.socket, deck.vid, deck.pid, deck.deviceId);
            return;
        }
    }
    // An unknown model and a failed widget creation both end in the refusal below.
    TBDeviceDisplayWidget* widget = deviceUUID.isEmpty() ? nullptr : createDisplayWidget(deviceUUID, QString());
    if (!widget) {
        refuse(deck.socket, "its model has no layout");
        return;
    }
    widget->attachTcpClient(deck.socket, deck.vid, deck.pid, deck.deviceId);
    if (Utilities::getCurrentDevice() != deck.deviceId)
        widget->hide();
}

void TBActionCanvasWidget::onTcpClientDisconnected(QTcpSocket* socket)
{
    if (!socket)
        return;
    // Matched by the socket itself, so a deck that was refused or is still waiting finds no widget
    // and nothing happens. The matching widget is detached but stays in displayWidgets, where
    // attachNetworkDeck can find it again.
    for (TBDeviceDisplayWidget* widget : qAsConst(displayWidgets)) {
        if (widget->getTcpClient() == socket) {
            widget->detachTcpClient();
            return;
        }
    }
}
