#pragma once

// The engine side of a QCefView, for the platform folder's own sources and its
// tests only: the program's code includes qcefview.h, which names no engine type.

#include "qcefview.h"

class QCefBridge;
class QCefViewPage;
class QWebChannel;
class QWebEngineDownloadItem;
class QWebEngineView;

class QCefViewPrivate
{
public:
    explicit QCefViewPrivate(QCefView* view) : q(view) {}

    static QCefViewPrivate* get(const QCefView& view) { return view.d.get(); }
    // The engine's view inside view (its page, its title).
    static QWebEngineView* engineView(const QCefView& view) { return view.d->engine; }

    // A page of the view asks for a new window.
    bool askPopup(QCefView::PopupKind kind) { return q->onPopupRequest(kind); }
    void onDownloadRequested(QWebEngineDownloadItem* item);
    // The page asks to show url (in the main frame or in a frame).
    bool mayNavigate(const QUrl& url, bool linkClicked, bool isMainFrame);

    QCefView* q;
    QWebEngineView* engine = nullptr;
    QCefViewPage* page = nullptr;
    QWebChannel* channel = nullptr;
    QCefBridge* bridge = nullptr;
};
