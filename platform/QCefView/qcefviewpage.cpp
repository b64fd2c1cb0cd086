#include "qcefviewpage.h"

#include "qcefview.h"

QCefViewPage::QCefViewPage(QWebEngineProfile* profile, QCefView* view)
    : QWebEnginePage(profile, view)
    , m_view(view)
{
}

QWebEnginePage* QCefViewPage::createWindow(WebWindowType type)
{
    // Returning this page makes the new window's navigation happen here.
    if (m_view && m_view->onPopupRequest(type))
        return this;
    return nullptr;
}
