#include "qcefview.h"

#include <QAtomicInt>
#include <QChildEvent>
#include <QDebug>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadItem>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWindow>

#include "qcefbridge.h"
#include "qcefcontext.h"
#include "qcefviewpage.h"

namespace {
QAtomicInt s_nextBrowserId(1);

// Above this the engine refuses inline HTML, which travels as a data URL.
constexpr int kInlineHtmlLimit = 2 * 1024 * 1024;
} // namespace

QCefView::QCefView(const QString& url, const QCefSetting* setting, QWidget* parent, Qt::WindowFlags flags)
    : QWebEngineView(parent)
    , m_browserId(s_nextBrowserId.fetchAndAddRelaxed(1))
{
    qRegisterMetaType<QCefQuery>();
    if (flags)
        setWindowFlags(flags);

    m_page = new QCefViewPage(QWebEngineProfile::defaultProfile(), this);
    if (setting && setting->backgroundColor().isValid())
        m_page->setBackgroundColor(setting->backgroundColor());

    QWebEngineSettings* s = m_page->settings();
    // Local pages (plugins, inspectors, the store) reach their servers and files.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Plugin pages play their sounds without anyone clicking them.
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    const QString name = QCefContext::bridgeObjectName();
    m_bridge = new QCefBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(name, m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("qcefview-bridge"));
    script.setSourceCode(QCefBridge::bridgeScript(name));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);

    connect(m_bridge, &QCefBridge::sigInvoke, this, [this](const QString& method, const QVariantList& args) {
        emit invokeMethod(m_browserId, 0, method, args);
    });
    connect(m_bridge, &QCefBridge::sigQuery, this, [this](qint64 id, const QString& request) {
        m_pendingQueries.insert(id);
        emit queryRequest(m_browserId, 0, QCefQuery(request, id));
    });
    connect(m_bridge, &QCefBridge::sigRegions, this, &QCefView::onRegionsReported);

    // The state changes at once; the signals follow from the event loop, as the
    // engine may report a load from inside load(), reload() or stop().
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_stopRequested = false;
        // Queries of the previous document can no longer be answered.
        m_pendingQueries.clear();
        const bool back = history()->canGoBack();
        const bool forward = history()->canGoForward();
        post([this, back, forward] {
            emit loadingStateChanged(m_browserId, true, back, forward);
            emit loadStart(m_browserId, 0, true, 0);
        });
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        // A failed load shows its error page under the address asked for. A load
        // that never got there was abandoned: stopped by the program, replaced by
        // another one, or turned into a download (the page stays as it was).
        // None of those is an error to report.
        const bool abandoned = m_stopRequested || m_page->url() != m_page->requestedUrl();
        const bool failed = !ok && !abandoned;
        const QString failedUrl = m_page->requestedUrl().toString();
        m_stopRequested = false;
        const bool back = history()->canGoBack();
        const bool forward = history()->canGoForward();
        post([this, ok, failed, failedUrl, back, forward] {
            emit loadingStateChanged(m_browserId, false, back, forward);
            emit loadEnd(m_browserId, 0, true, ok ? 200 : 0);
            if (failed)
                emit loadError(m_browserId, 0, true, -1, QStringLiteral("The page could not be loaded"), failedUrl);
        });
    });
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
            &QCefView::onDownloadRequested);

    setPage(m_page);
    if (!url.isEmpty())
        navigateToUrl(url);
}

QCefView::~QCefView()
{
    // The page goes before the channel and the bridge it refers to.
    disconnect(m_page, nullptr, this, nullptr);
    delete m_page;
    m_page = nullptr;
}

QUrl QCefView::urlFromText(const QString& url)
{
    static const QString filePrefix = QStringLiteral("file:///");
    // "file:///" + "/abs/path" gives four slashes; a bare absolute path has no scheme.
    if (url.startsWith(filePrefix)) {
        QString path = url.mid(filePrefix.size() - 1);
        while (path.startsWith(QLatin1String("//")))
            path.remove(0, 1);
        return QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    if (QDir::isAbsolutePath(url))
        return QUrl::fromLocalFile(QDir::cleanPath(url));
    return QUrl::fromUserInput(url);
}

void QCefView::navigateToUrl(const QString& url)
{
    const QUrl address = urlFromText(url);
    if (!address.isValid()) {
        qWarning() << "QCefView: not an address:" << url;
        return;
    }
    load(address);
}

void QCefView::navigateToString(const QString& html)
{
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() < kInlineHtmlLimit) {
        setHtml(html, QUrl(QStringLiteral("about:blank")));
        return;
    }
    delete m_htmlFile;
    m_htmlFile = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/qcefview-XXXXXX.html"));
    // The byte-order mark tells the engine the file is UTF-8.
    if (!m_htmlFile->open() || m_htmlFile->write("\xEF\xBB\xBF") != 3
        || m_htmlFile->write(bytes) != bytes.size() || !m_htmlFile->flush()) {
        qWarning() << "QCefView: cannot write the page to a temporary file";
        delete m_htmlFile;
        m_htmlFile = nullptr;
        return;
    }
    load(QUrl::fromLocalFile(m_htmlFile->fileName()));
}

bool QCefView::executeJavascript(qint64 frameId, const QString& code, const QString& url)
{
    Q_UNUSED(frameId)
    Q_UNUSED(url)
    if (!m_page)
        return false;
    m_page->runJavaScript(code, QWebEngineScript::MainWorld);
    return true;
}

void QCefView::browserReload()
{
    reload();
}

void QCefView::browserStopLoad()
{
    // The engine confirms later; for the program the load is over now.
    if (m_loading)
        m_stopRequested = true;
    m_loading = false;
    stop();
}

bool QCefView::responseQuery(const QCefQuery& query)
{
    if (!m_pendingQueries.remove(query.id())) {
        qWarning() << "QCefView: no pending query" << query.id();
        return false;
    }
    emit m_bridge->queryAnswered(query.id(), query.result(), query.response(), query.error());
    return true;
}

void QCefView::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

bool QCefView::onPopupRequest(PopupKind kind)
{
    Q_UNUSED(kind)
    return false;
}

void QCefView::onNewDownloadItem(const QSharedPointer<QCefDownloadItem>& item, const QString& suggestedName)
{
    Q_UNUSED(item)
    Q_UNUSED(suggestedName)
}

void QCefView::onUpdateDownloadItem(const QSharedPointer<QCefDownloadItem>& item)
{
    Q_UNUSED(item)
}

void QCefView::onDownloadRequested(QWebEngineDownloadItem* engineItem)
{
    // The profile reports the downloads of every page; each view takes its own.
    if (!engineItem || engineItem->page() != m_page || engineItem->isSavePageDownload())
        return;
    auto item = QSharedPointer<QCefDownloadItem>::create(engineItem);
    onNewDownloadItem(item, engineItem->suggestedFileName());
    // The engine drops an item that was not accepted inside this signal.
    item->m_acceptable = false;
    if (!item->isStarted())
        return;
    m_downloads.insert(item->id(), item);
    const QWeakPointer<QCefDownloadItem> weak = item;
    auto update = [this, weak] {
        const QSharedPointer<QCefDownloadItem> held = weak.toStrongRef();
        if (!held)
            return;
        onUpdateDownloadItem(held);
        if (!held->m_item || held->m_item->isFinished())
            m_downloads.remove(held->id());
    };
    // Queued: cancel() reports from the event loop, not from inside the call.
    connect(engineItem, &QWebEngineDownloadItem::downloadProgress, this, update, Qt::QueuedConnection);
    connect(engineItem, &QWebEngineDownloadItem::stateChanged, this, update, Qt::QueuedConnection);
}

void QCefView::onRegionsReported(const QVariantList& draggable, const QVariantList& nonDraggable)
{
    const qreal zoom = m_page ? m_page->zoomFactor() : 1.0;
    auto toRegion = [zoom](const QVariantList& rects) {
        QRegion region;
        for (const QVariant& v : rects) {
            const QVariantList r = v.toList();
            if (r.size() != 4)
                continue;
            const QRectF css(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble());
            region += QRectF(css.topLeft() * zoom, css.size() * zoom).toAlignedRect();
        }
        return region;
    };
    emit draggableRegionChanged(toRegion(draggable), toRegion(nonDraggable));
}

void QCefView::mousePressEvent(QMouseEvent* event)
{
    QWebEngineView::mousePressEvent(event);
}

void QCefView::resizeEvent(QResizeEvent* event)
{
    QWebEngineView::resizeEvent(event);
}

void QCefView::showEvent(QShowEvent* event)
{
    QWebEngineView::showEvent(event);
    if (m_nativeReported)
        return;
    m_nativeReported = true;
    QTimer::singleShot(0, this, [this] {
        QWidget* top = window();
        emit nativeBrowserCreated(top ? top->windowHandle() : nullptr);
    });
}

bool QCefView::event(QEvent* event)
{
    // The engine puts its input widget in as a child (again after a renderer restart).
    if (event->type() == QEvent::ChildAdded)
        watchInputChild(static_cast<QChildEvent*>(event)->child());
    return QWebEngineView::event(event);
}

void QCefView::watchInputChild(QObject* child)
{
    if (child && child->isWidgetType())
        child->installEventFilter(this);
}

bool QCefView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && watched->parent() == this) {
        auto* press = static_cast<QMouseEvent*>(event);
        auto* child = static_cast<QWidget*>(watched);
        QMouseEvent mapped(press->type(), child->mapTo(this, press->localPos().toPoint()),
                           press->windowPos(), press->screenPos(), press->button(), press->buttons(),
                           press->modifiers(), press->source());
        mousePressEvent(&mapped);
    }
    // The page always gets the event as well.
    return QWebEngineView::eventFilter(watched, event);
}
