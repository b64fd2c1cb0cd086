/*
 * Keeps the browser context it is given and can close the window shortly after a background start.
 */
#include "tessaboard.h"

#include <QTimer>

TessaBoard::TessaBoard(QWidget* parent) : QMainWindow(parent)
{
}

void TessaBoard::setCefContext(QCefContext* context)
{
    m_cefContext = context;
}

void TessaBoard::runInBackground(const QStringList& arguments)
{
    if (!arguments.contains(QStringLiteral("--RunInBackground")))
        return;
    // The timer is tied to the window, so destroying it earlier cancels the close.
    QTimer::singleShot(500, this, [this] { close(); });
}

void TessaBoard::restoreWindow(const QString& message)
{
    Q_UNUSED(message)
}

void TessaBoard::wakeUpCurrentDevice()
{
}
