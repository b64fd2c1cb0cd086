/*
 * Runs clipboard work on the GUI thread whatever thread asks for it, directly when already there,
 * otherwise through a queued call. Without a QGuiApplication the work is skipped with a warning.
 */
#include "winclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>
#include <QtDebug>

#include <functional>

namespace {

void onGuiThread(const char* what, const std::function<void(QClipboard*)>& work)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        qWarning() << "WinClipboard:" << what << "needs a GUI application";
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        work(QGuiApplication::clipboard());
        return;
    }
    // Waiting for the call keeps the captured reference valid. On the GUI thread itself it would
    // deadlock, hence the direct branch above.
    QMetaObject::invokeMethod(app, [&work] { work(QGuiApplication::clipboard()); },
                              Qt::BlockingQueuedConnection);
}

} // namespace

void WinClipboard::copy(const QString& text)
{
    onGuiThread("copy", [&text](QClipboard* clipboard) { clipboard->setText(text); });
}

void WinClipboard::clearClipboard()
{
    onGuiThread("clear", [](QClipboard* clipboard) { clipboard->clear(); });
}

QStringList WinClipboard::getPasteCommand()
{
    return {QStringLiteral("L-Ctrl"), QStringLiteral("V")};
}
