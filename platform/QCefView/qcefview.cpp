#include "qcefview_p.h"

#include <QAtomicInt>
#include <QChildEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineDownloadItem>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include "qcefbridge.h"
#include "qcefcontext.h"
#include "qcefdownloaditem_p.h"
#include "qcefviewpage.h"

namespace {
QAtomicInt s_nextBrowserId(1);

// Above this the engine refuses inline HTML, which travels as a data URL.
constexpr int kInlineHtmlLimit = 2 * 1024 * 1024;

// A local file inside folder (both canonical: a link out of the folder leads
// out of it). A file that does not exist is inside nothing.
bool isFileInside(const QUrl& url, const QString& folder)
{
    if (!url.isLocalFile() || folder.isEmpty())
        return false;
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}
} // namespace

QCefView::QCefView(const QString& url, const QCefSetting* setting, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent)
    , m_browserId(s_nextBrowserId.fetchAndAddRelaxed(1))
    , d(std::make_unique<QCefViewPrivate>(this))
{
    qRegisterMetaType<QCefQuery>();
    if (flags)
        setWindowFlags(flags);

    d->engine = new QWebEngineView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->engine);
    // The engine puts its input widget into its view (again after a renderer restart).
    d->engine->installEventFilter(this);

    d->page = new QCefViewPage(QWebEngineProfile::defaultProfile(), this);
    if (setting && setting->backgroundColor().isValid())
        d->page->setBackgroundColor(setting->backgroundColor());

    const bool untrusted = setting && setting->untrustedContent();
    QWebEngineSettings* s = d->page->settings();
    // Local pages (plugins, inspectors, the store) reach their servers and files;
    // a page from outside reaches nothing and runs no script.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, !untrusted);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !untrusted);
    if (untrusted) {
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    }
    // Plugin pages play their sounds without anyone clicking them.
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    const QString name = QCefContext::bridgeObjectName();
    d->bridge = new QCefBridge(this);
    d->channel = new QWebChannel(this);
    d->channel->registerObject(name, d->bridge);
    if (!untrusted) {
        d->page->setWebChannel(d->channel, QWebEngineScript::MainWorld);

        QWebEngineScript script;
        script.setName(QStringLiteral("qcefview-bridge"));
        script.setSourceCode(QCefBridge::bridgeScript(name));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        d->page->scripts().insert(script);
    }

    connect(d->bridge, &QCefBridge::sigInvoke, this, [this](const QString& method, const QVariantList& args) {
        emit invokeMethod(m_browserId, 0, method, args);
    });
    connect(d->bridge, &QCefBridge::sigQuery, this, [this](qint64 id, const QString& request) {
        m_pendingQueries.insert(id);
        emit queryRequest(m_browserId, 0, QCefQuery(request, id));
    });
    connect(d->bridge, &QCefBridge::sigRegions, this, &QCefView::onRegionsReported);

    // The state changes at once; the signals follow from the event loop, as the
    // engine may report a load from inside load(), reload() or stop().
    connect(d->page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_stopRequested = false;
        // Queries of the previous document can no longer be answered.
        m_pendingQueries.clear();
        const bool back = d->engine->history()->canGoBack();
        const bool forward = d->engine->history()->canGoForward();
        post([this, back, forward] {
            emit loadingStateChanged(m_browserId, true, back, forward);
            emit loadStart(m_browserId, 0, true, 0);
        });
    });
    connect(d->page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        // A failed load shows its error page under the address asked for. A load
        // that never got there was abandoned: stopped by the program, replaced by
        // another one, or turned into a download (the page stays as it was).
        // None of those is an error to report.
        const bool abandoned = m_stopRequested || d->page->url() != d->page->requestedUrl();
        const bool failed = !ok && !abandoned;
        const QString failedUrl = d->page->requestedUrl().toString();
        m_stopRequested = false;
        const bool back = d->engine->history()->canGoBack();
        const bool forward = d->engine->history()->canGoForward();
        post([this, ok, failed, failedUrl, back, forward] {
            emit loadingStateChanged(m_browserId, false, back, forward);
            emit loadEnd(m_browserId, 0, true, ok ? 200 : 0);
            if (failed)
                emit loadError(m_browserId, 0, true, -1, QStringLiteral("The page could not be loaded"), failedUrl);
        });
    });
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadItem* item) { d->onDownloadRequested(item); });

    d->engine->setPage(d->page);
    if (!url.isEmpty())
        navigateToUrl(url);
}

QCefView::~QCefView()
{
    // The page goes before the channel and the bridge it refers to.
    disconnect(d->page, nullptr, this, nullptr);
    delete d->page;
    d->page = nullptr;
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
    d->engine->load(address);
}

void QCefView::navigateToString(const QString& html)
{
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() < kInlineHtmlLimit) {
        d->engine->setHtml(html, QUrl(QStringLiteral("about:blank")));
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
    d->engine->load(QUrl::fromLocalFile(m_htmlFile->fileName()));
}

bool QCefView::executeJavascript(qint64 frameId, const QString& code, const QString& url)
{
    Q_UNUSED(frameId)
    Q_UNUSED(url)
    if (!d->page)
        return false;
    d->page->runJavaScript(code, QWebEngineScript::MainWorld);
    return true;
}

void QCefView::keepToFolder(const QString& folder)
{
    // No such folder: nothing loads.
    m_keepsFolder = true;
    m_keptFolder = QFileInfo(folder).canonicalFilePath();
}

bool QCefView::showsKeptPage() const
{
    return !m_keepsFolder || isFileInside(d->page->url(), m_keptFolder);
}

bool QCefViewPrivate::mayNavigate(const QUrl& url, bool linkClicked, bool isMainFrame)
{
    const QString& folder = q->m_keptFolder;
    if (!q->m_keepsFolder || isFileInside(url, folder))
        return true;
    const QString address = url.toDisplayString();
    if (!q->m_refusedLogged.contains(address)) {
        q->m_refusedLogged.insert(address);
        qWarning().noquote() << "QCefView: refused to show" << address << (isMainFrame ? "in the page" : "in a frame")
                             << "- only files in" << folder << "load here";
    }
    const QString scheme = url.scheme().toLower();
    if (linkClicked && isMainFrame && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
    return false;
}

void QCefView::browserReload()
{
    d->engine->reload();
}

void QCefView::browserStopLoad()
{
    // The engine confirms later; for the program the load is over now.
    if (m_loading)
        m_stopRequested = true;
    m_loading = false;
    d->engine->stop();
}

bool QCefView::responseQuery(const QCefQuery& query)
{
    if (!m_pendingQueries.remove(query.id())) {
        qWarning() << "QCefView: no pending query" << query.id();
        return false;
    }
    emit d->bridge->queryAnswered(query.id(), query.result(), query.response(), query.error());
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

void QCefViewPrivate::onDownloadRequested(QWebEngineDownloadItem* engineItem)
{
    // The profile reports the downloads of every page; each view takes its own.
    if (!engineItem || engineItem->page() != page || engineItem->isSavePageDownload())
        return;
    auto item = QCefDownloadItemPrivate::create(engineItem);
    q->onNewDownloadItem(item, engineItem->suggestedFileName());
    QCefDownloadItemPrivate::get(*item)->acceptable = false;
    if (!item->isStarted())
        return;
    q->m_downloads.insert(item->id(), item);
    const QWeakPointer<QCefDownloadItem> weak = item;
    QCefView* view = q;
    auto update = [view, weak] {
        const QSharedPointer<QCefDownloadItem> held = weak.toStrongRef();
        if (!held)
            return;
        view->onUpdateDownloadItem(held);
        const QWebEngineDownloadItem* engine = QCefDownloadItemPrivate::get(*held)->item;
        if (!engine || engine->isFinished())
            view->m_downloads.remove(held->id());
    };
    // Queued: cancel() reports from the event loop, not from inside the call.
    QObject::connect(engineItem, &QWebEngineDownloadItem::downloadProgress, q, update, Qt::QueuedConnection);
    QObject::connect(engineItem, &QWebEngineDownloadItem::stateChanged, q, update, Qt::QueuedConnection);
}

void QCefView::onRegionsReported(const QVariantList& draggable, const QVariantList& nonDraggable)
{
    const qreal zoom = d->page ? d->page->zoomFactor() : 1.0;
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
    QWidget::mousePressEvent(event);
}

void QCefView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void QCefView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_nativeReported)
        return;
    m_nativeReported = true;
    QTimer::singleShot(0, this, [this] {
        QWidget* top = window();
        emit nativeBrowserCreated(top ? top->windowHandle() : nullptr);
    });
}

void QCefView::watchInputChild(QObject* child)
{
    if (!child || !child->isWidgetType())
        return;
    child->installEventFilter(this);
    // Focus given to the view goes where the engine view sends its own: to its
    // input widget, which the engine names only after putting it in.
    post([this] { setFocusProxy(d->engine->focusProxy()); });
}

bool QCefView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->engine) {
        if (event->type() == QEvent::ChildAdded)
            watchInputChild(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
               && watched->parent() == d->engine) {
        auto* press = static_cast<QMouseEvent*>(event);
        auto* child = static_cast<QWidget*>(watched);
        QMouseEvent mapped(press->type(), child->mapTo(this, press->localPos().toPoint()),
                           press->windowPos(), press->screenPos(), press->button(), press->buttons(),
                           press->modifiers(), press->source());
        mousePressEvent(&mapped);
    }
    // The engine and the page always get the event as well.
    return QWidget::eventFilter(watched, event);
}
