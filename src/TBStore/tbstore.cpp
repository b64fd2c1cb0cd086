// The store window: its server on this computer, the page connections and the
// page itself.
#include "TBStore/tbstore.h"

#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QIcon>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "download/downloader.h"
#include "language/languageutilities.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginserver.h"
#include "qcefsetting.h"
#include "utilities.h"

namespace {

QString translated(const char* key, const char* defaultText)
{
    // The default texts contain Chinese characters stored as UTF-8, which fromLatin1 would garble;
    // the keys are plain ASCII.
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// $TB_STORE_SERVER_PORT replaces the fixed port, so that tests run side by
// side; 0 takes any free port.
quint16 configuredPort()
{
    const QString value = qEnvironmentVariable("TB_STORE_SERVER_PORT").trimmed();
    if (value.isEmpty())
        return TBStore::defaultPort;
    bool ok = false;
    const uint port = value.toUInt(&ok);
    // The range is checked before the cast, because 65536 would wrap to 0 and silently ask for any
    // free port. Text and negative numbers already fail in toUInt.
    if (!ok || port > 65535) {
        qWarning().noquote() << "TB_STORE_SERVER_PORT is no port:" << value;
        return TBStore::defaultPort;
    }
    return static_cast<quint16>(port);
}

// Only the program's own page may talk to the store: it is a local file, whose
// handshake carries "file://" (or no Origin from a client that is no browser).
// Every web site, and the "null" of sandboxed frames and of other local files,
// is some page in the user's browser.
bool isAllowedOrigin(const QString& origin)
{
    return origin.isEmpty() || origin == QLatin1String("file://");
}

constexpr int retryMilliseconds = 500;

}  // namespace

TBStore::TBStore(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(1080, 720);
    setWindowIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/')
                                                 + TBCoreConfiguration::getSoftwareIcon())));
    setWindowTitle(translated("Store", "商店"));
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    server = new QWebSocketServer(QStringLiteral("TessaBoardStoreWebSocketServer"),
                                  QWebSocketServer::NonSecureMode, this);
    // The connection must be direct: the server reads the decision as soon as the signal returns,
    // so a queued slot would answer too late.
    connect(server, &QWebSocketServer::originAuthenticationRequired, this,
            [](QWebSocketCorsAuthenticator* authenticator) {
                const bool allowed = isAllowedOrigin(authenticator->origin());
                if (!allowed)
                    qWarning().noquote() << "Store websocket server refused a connection from the origin"
                                         << authenticator->origin();
                authenticator->setAllowed(allowed);
            },
            Qt::DirectConnection);
    connect(server, &QWebSocketServer::newConnection, this, &TBStore::handleNewConnection);
    // Comes after both connections, so the origin check is in place before the first client can
    // arrive.
    startListen(configuredPort());
}

TBStore::~TBStore()
{
    // Makes a startListen reached during the teardown return false before it touches the server.
    quitting = true;
    for (const StoreDownloadTask& task : qAsConst(tasks)) {
        // The pointer is null for a task without a program download, and also once its downloader
        // has been deleted.
        if (task.downloader) {
            task.downloader->cancelDownload();
            task.downloader->deleteLater();
        }
    }
    tasks.clear();
    // Staging folders of unpacks that will not report any more.
    for (const Unpack& unpack : qAsConst(unpacks))
        Utilities::deleteInside(unpack.folder, unpack.staging);
    unpacks.clear();
    releaseWebView();
    // Nothing may reach this window once its members are gone.
    for (QWebSocket* open : qAsConst(connections)) {
        // Disconnected before abort(), whose disconnected signal would otherwise run
        // onSocketDisconnected and remove entries from the list this loop is walking.
        open->disconnect(this);
        open->abort();
        open->deleteLater();
    }
    connections.clear();
    delete server;
    server = nullptr;
}

bool TBStore::startListen(quint16 port)
{
    if (quitting || !server)
        return false;
    if (server->listen(QHostAddress::LocalHost, port)) {
        // Read back from the server, because with port 0 the system chooses the number and the
        // page must be given the real one.
        listenPort = server->serverPort();
        qInfo().noquote() << "Store websocket server listen successful with port:" << listenPort;
        return true;
    }
    qCritical().noquote() << "Faild to listen store websocket server with port" << port << "because of"
                          << server->errorString();
    quint16 next = Utilities::getRandomNumberString();
    // Draws again until the number differs from the port that has just failed.
    while (next == port)
        next = Utilities::getRandomNumberString();
    // Stored before the timer starts: retryListen takes its port from here. With this window as
    // the timer's context, no retry runs after the window is destroyed.
    listenPort = next;
    QTimer::singleShot(retryMilliseconds, this, &TBStore::retryListen);
    return false;
}

void TBStore::retryListen()
{
    // An earlier retry or a direct startListen may have opened the server in the meantime;
    // listening again would then fail and pick another port.
    if (server && !server->isListening())
        startListen(listenPort);
}

void TBStore::handleNewConnection()
{
    // Takes all pending connections in one go, since several may be waiting by the time the slot
    // runs.
    while (server && server->hasPendingConnections()) {
        QWebSocket* next = server->nextPendingConnection();
        if (!next)
            return;
        connect(this, &QObject::destroyed, next, &QObject::deleteLater);
        // Tested before the append: with 8 connections open, the ninth is closed without entering
        // the list or replacing the current socket.
        if (connections.size() >= maximumConnections) {
            qWarning().noquote() << "Store websocket server closed a connection: already"
                                 << maximumConnections << "open";
            next->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many connections"));
            next->deleteLater();
            continue;
        }
        // Limited as the plugin server's frames: a larger one is refused from
        // its header, before its payload is held in memory.
        next->setMaxAllowedIncomingFrameSize(TBPluginServer::maximumMessageBytes);
        next->setMaxAllowedIncomingMessageSize(TBPluginServer::maximumMessageBytes);
        connections.append(next);
        // The newest connection becomes the one sendMessage writes to; older ones stay open and
        // their messages are still handled.
        socket = next;
        // The signal does not say which socket closed, so the lambda captures it.
        connect(next, &QWebSocket::disconnected, this, [this, next]() { onSocketDisconnected(next); });
        connect(next, &QWebSocket::textMessageReceived, this,
                [this](const QString& message) { onMessageReceived(message); });
        // Some pages send their JSON as binary frames; they are read as UTF-8 text.
        connect(next, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray& message) { onMessageReceived(QString::fromUtf8(message)); });
    }
}

void TBStore::onSocketDisconnected(QWebSocket* closed)
{
    if (!closed)
        return;
    connections.removeAll(closed);
    // No older connection takes over when the current one closes: sendMessage drops its messages
    // until a new page connects.
    if (socket == closed)
        socket = nullptr;
    // This runs inside the socket's own signal, so it must not be deleted on the spot.
    closed->deleteLater();
}

void TBStore::sendMessage(const QJsonObject& message)
{
    if (!socket)
        return;
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void TBStore::releaseWebView()
{
    if (!view)
        return;
    QtCefViewWidget* old = view.data();
    // Cleared before the view is stopped and closed, so a call that comes back in meanwhile finds
    // no view and returns early.
    view = nullptr;
    // Cut before the load is stopped, so that a load ended here cannot reach onLoadError and open
    // its message box.
    old->disconnect(this);
    disconnect(old, nullptr, this, nullptr);
    if (old->browserIsLoading())
        old->browserStopLoad();
    old->close();
    delete old;
}

void TBStore::loadStore(QString display)
{
    // The old view goes first, so the layout does not hold two pages.
    releaseWebView();
    defaultDisplay = display;
    const QString address =
        QStringLiteral("file://") + QDir(Utilities::getProgramPath()).absoluteFilePath(QStringLiteral("store/page/index.html"));
    QCefSetting setting;
    setting.setBackgroundColor(QColor(26, 26, 26, 255));
    view = new QtCefViewWidget(QString(), &setting, this);
    view->setObjectName(QStringLiteral("TBStoreWebView"));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(view);

    QtCefViewWidget* page = view.data();
    connect(page, &QCefView::loadStart, this, [this]() { onLoadStart(); });
    // The port is read when the page has loaded, not when the view is created, so a port changed
    // by a retry is the one passed on. With the default port the script is connectSocket('56018').
    connect(page, &QCefView::loadEnd, this, [this, page](int, qint64 frameId, bool, int) {
        QString port = QString::number(listenPort);
        port.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        page->executeJavascript(frameId, QStringLiteral("connectSocket('%1')").arg(port), QString());
    });
    connect(page, &QCefView::loadError, this, [this]() { onLoadError(); });
    // Answers each query with its own text in upper case, "ping" giving "PING". The query arrives
    // const, so the result is set on a copy.
    connect(page, &QCefView::queryRequest, this, [page](int, qint64, const QCefQuery& query) {
        QCefQuery answer = query;
        answer.setResponseResult(true, query.request().toUpper());
        page->responseQuery(answer);
    });
    // Navigation starts after the handlers are connected, so the first loadStart, which shows the
    // window, is not missed.
    page->navigateToUrl(address);
}

void TBStore::onLoadStart()
{
    // The flag serves one load only: it is cleared here, so the next loadStart brings the window
    // forward again.
    if (reloading) {
        reloading = false;
        return;
    }
    show();
    activateWindow();
    // Clears just the minimized bit and keeps the others, so a maximized window comes back
    // maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
}

void TBStore::onLoadError()
{
    // The box has no parent window, so it can appear even when the load failed before this window
    // was shown.
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                translated("StoreLoadingFailure", "商店加载失败！"), QMessageBox::Ok);
}
