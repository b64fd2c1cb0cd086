/*
 * Puts the engine's questions about navigation and new windows to the owning view. The view can
 * only refuse a navigation; one it allows still goes through the base class.
 */
#include "qcefviewpage.h"

#include "qcefview_p.h"

namespace {

QCefView::PopupKind popupKind(QWebEnginePage::WebWindowType type)
{
    switch (type) {
    case QWebEnginePage::WebBrowserTab:
        return QCefView::PopupKind::Tab;
    case QWebEnginePage::WebBrowserBackgroundTab:
        return QCefView::PopupKind::BackgroundTab;
    case QWebEnginePage::WebDialog:
        return QCefView::PopupKind::Dialog;
    case QWebEnginePage::WebBrowserWindow:
        break;
    }
    // Stands outside the switch so that a type unknown to it also counts as a plain window.
    return QCefView::PopupKind::Window;
}

} // namespace

// The view is also the QObject parent, so it deletes this page.
QCefViewPage::QCefViewPage(QWebEngineProfile* profile, QCefView* view)
    : QWebEnginePage(profile, view)
    , m_view(view)
{
}

bool QCefViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Asked for frames as well as for the main frame.
    if (m_view && !QCefViewPrivate::get(*m_view)->mayNavigate(url, type == NavigationTypeLinkClicked, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* QCefViewPage::createWindow(WebWindowType type)
{
    // Returning this page makes the new window's navigation happen here.
    if (m_view && QCefViewPrivate::get(*m_view)->askPopup(popupKind(type)))
        return this;
    return nullptr;
}
