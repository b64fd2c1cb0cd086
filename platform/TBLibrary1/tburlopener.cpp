/*
 * Points the http, https, file, mailto and ftp handlers of QDesktopServices at one object that
 * lives as long as the application and starts xdg-open for each address.
 */
#include "tburlopener.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

#include "childprocesshelper.h"

TBUrlOpener::TBUrlOpener(QObject* parent)
    : QObject(parent)
{
}

void TBUrlOpener::install()
{
    static TBUrlOpener* opener = nullptr;
    if (opener)
        return;
    opener = new TBUrlOpener(QCoreApplication::instance());
    for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), opener, "onOpenUrl");
}

void TBUrlOpener::onOpenUrl(const QUrl& url)
{
    // Fully encoded, so spaces and non-ASCII characters arrive percent-escaped in a single
    // argument.
    if (!ChildProcessHelper::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}))
        qWarning().noquote() << "cannot open" << url.toDisplayString() << "- no xdg-open";
}
