// The system's own commands that the server answers itself: a screenshot and the
// output volume. Requests wait in a list, a socket at most once, and every
// result answers the whole list: each request gets one reply, and only sockets
// that are still registered and connected get it.

#include "plugins/tbpluginserver.h"

#include <QWebSocket>

#include "audiocapturer.h"
#include "plugins/tbpluginmanager.h"
#include "screencapturer.h"

namespace {

QJsonObject audioVolumeReply(double left, double right)
{
    return {{QStringLiteral("event"), QStringLiteral("getSystemAudioVolume")},
            {QStringLiteral("payload"),
             QJsonObject{{QStringLiteral("leftChannel"), QJsonObject{{QStringLiteral("volume"), left}}},
                         {QStringLiteral("rightChannel"), QJsonObject{{QStringLiteral("volume"), right}}}}}};
}

void addWaiter(QList<QPointer<QWebSocket>>& waiters, QWebSocket* socket)
{
    for (const QPointer<QWebSocket>& waiter : waiters) {
        if (waiter == socket)
            return;
    }
    waiters.append(socket);
}

}  // namespace

QWebSocket* TBPluginServer::registeredSocket(QWebSocket* socket) const
{
    if (!socket || TBPluginManager::isQuitting())
        return nullptr;
    TBPluginManager* manager = TBPluginManager::instance();
    return manager ? targetSocket(manager->pluginRecordBySocket(socket)) : nullptr;
}

void TBPluginServer::answerWaiters(QList<QPointer<QWebSocket>>& waiters, const QJsonObject& reply)
{
    while (!waiters.isEmpty()) {
        const QPointer<QWebSocket> waiter = waiters.takeFirst();
        sendFrame(registeredSocket(waiter.data()), reply);
    }
}

void TBPluginServer::requestScreenshot(QWebSocket* socket)
{
    if (!screenCapturer)
        return;
    addWaiter(screenshotWaiters, socket);
    screenCapturer->captureScreen();
}

void TBPluginServer::requestSystemAudioVolume(QWebSocket* socket)
{
    if (!audioCapturer) {
        sendSystemAudioVolume(socket, 0, 0);
        return;
    }
    // A capture that cannot start (no sound server) answers with one (0, 0)
    // right after this call, so the waiter is never left without a reply.
    if (!audioCapturer->isCapturing())
        audioCapturer->startCaptureAudioOutput(AudioCapturer::defaultAudioOutput(), nullptr, nullptr);
    addWaiter(audioVolumeWaiters, socket);
}

void TBPluginServer::sendSystemAudioVolume(QWebSocket* socket, double left, double right)
{
    sendFrame(registeredSocket(socket), audioVolumeReply(left, right));
}

void TBPluginServer::onScreenCaptureComplete(const QByteArray& image)
{
    // The image is text (a data URL); a zero byte would end it.
    const int end = image.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? image : image.left(end));
    answerWaiters(screenshotWaiters,
                  {{QStringLiteral("event"), QStringLiteral("getScreenshot")},
                   {QStringLiteral("payload"), QJsonObject{{QStringLiteral("image"), text}}}});
}

void TBPluginServer::onAudioCaptureComplete(double left, double right)
{
    answerWaiters(audioVolumeWaiters, audioVolumeReply(left, right));
}
