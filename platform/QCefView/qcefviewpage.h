#pragma once

#include <QWebEnginePage>

class QCefView;

// The page behind a QCefView: asks the view before a popup opens.
class QCefViewPage : public QWebEnginePage
{
    Q_OBJECT
public:
    QCefViewPage(QWebEngineProfile* profile, QCefView* view);

    QCefView* cefView() const { return m_view; }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QCefView* m_view;
};
