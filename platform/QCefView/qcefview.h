#pragma once

#include <QHash>
#include <functional>
#include <memory>
#include <QRegion>
#include <QSet>
#include <QSharedPointer>
#include <QVariantList>
#include <QWidget>

#include "qcefdownloaditem.h"
#include "qcefquery.h"
#include "qcefsetting.h"

class QCefViewPrivate;
class QTemporaryFile;
class QWindow;

// An embedded web page as a widget. Every signal comes on the GUI thread, from the
// event loop, never from inside the call that caused it.
//
// The engine reports loads of the main frame only: loadStart, loadEnd and loadError
// come once per main-frame load, with frame id 0 and the main-frame flag set, and
// JavaScript always runs in the main frame.
//
// The engine's own view fills this widget as its child, so that users of the view
// see no engine type (qcefview_p.h holds the engine side).
class QCefView : public QWidget
{
    Q_OBJECT
public:
    // An empty url makes a view with no page. "file:///" followed by an absolute path,
    // and a plain absolute path, both load that local file.
    QCefView(const QString& url, const QCefSetting* setting, QWidget* parent = nullptr,
             Qt::WindowFlags flags = Qt::WindowFlags());
    ~QCefView() override;

    // The kind of window a page asks to open.
    enum class PopupKind { Window, Tab, BackgroundTab, Dialog };

    // Unique per view in this process.
    int browserId() const { return m_browserId; }

    void navigateToUrl(const QString& url);
    // Shows html as a page of its own (about:blank as its address).
    void navigateToString(const QString& html);

    // Runs code in the page's main world; frameId and url are not used, as only the
    // main frame can be addressed. True when the code was handed to the page.
    bool executeJavascript(qint64 frameId, const QString& code, const QString& url);

    // From now on only local files inside folder load, in the page and in its
    // frames; every other navigation is refused (each address logged once),
    // and a link the user clicks to a web address opens in the desktop's
    // browser instead. A plugin's page is handed the program's bridge and its
    // connect values: a page from elsewhere must never get them.
    void keepToFolder(const QString& folder);
    // Call it before the first navigation (an empty url to the constructor).
    // True unless a folder is kept and the page shown is not a file inside it.
    bool showsKeptPage() const;

    void browserReload();
    bool browserIsLoading() const { return m_loading; }
    void browserStopLoad();

    // Answers a query of queryRequest; false when it is not (or no longer) pending.
    bool responseQuery(const QCefQuery& query);

    // Turns a url text of the callers into an address (see the constructor).
    static QUrl urlFromText(const QString& url);

signals:
    void loadStart(int browserId, qint64 frameId, bool isMainFrame, int transitionType);
    // Also after a failed load, which then reports status 0 (and loadError after it).
    // A load that was abandoned (stopped, replaced, turned into a download) ends
    // with status 0 but brings no loadError.
    void loadEnd(int browserId, qint64 frameId, bool isMainFrame, int httpStatusCode);
    void loadError(int browserId, qint64 frameId, bool isMainFrame, int errorCode,
                   const QString& errorText, const QString& failedUrl);
    void loadingStateChanged(int browserId, bool isLoading, bool canGoBack, bool canGoForward);
    // From page elements whose -webkit-app-region is drag or no-drag, in widget pixels.
    void draggableRegionChanged(const QRegion& draggableRegion, const QRegion& nonDraggableRegion);
    // Once, after the view was first shown, with its top-level window.
    void nativeBrowserCreated(QWindow* window);
    void queryRequest(int browserId, qint64 frameId, const QCefQuery& query);
    void invokeMethod(int browserId, qint64 frameId, const QString& method, const QVariantList& arguments);

protected:
    // A page asks for a new window. True lets it load in this view instead; the
    // default refuses.
    virtual bool onPopupRequest(PopupKind kind);
    // A page asks for a download. Call item->start(path) here to run it; an item not
    // started when this returns is dropped. The default drops every download.
    virtual void onNewDownloadItem(const QSharedPointer<QCefDownloadItem>& item, const QString& suggestedName);
    // Progress and the end (completed, cancelled or interrupted) of a started download.
    virtual void onUpdateDownloadItem(const QSharedPointer<QCefDownloadItem>& item);

    // Presses on the page arrive here as well (in view coordinates) before the page gets them.
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class QCefViewPrivate;
    void onRegionsReported(const QVariantList& draggable, const QVariantList& nonDraggable);
    void watchInputChild(QObject* child);
    // Runs emitter from the event loop (dropped if the view is gone by then).
    void post(std::function<void()> emitter);

    int m_browserId;
    std::unique_ptr<QCefViewPrivate> d;
    bool m_loading = false;
    bool m_stopRequested = false;
    bool m_nativeReported = false;
    QSet<qint64> m_pendingQueries;
    QHash<quint32, QSharedPointer<QCefDownloadItem>> m_downloads;
    QTemporaryFile* m_htmlFile = nullptr;
    bool m_keepsFolder = false;
    QString m_keptFolder;  // canonical
    QSet<QString> m_refusedLogged;
};
