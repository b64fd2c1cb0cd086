// The icon of a web action's site: the page and the icon links it names, then
// the site's favicon, each tried over https and then http; the default image
// when nothing is found. Every step carries the number of its chain, and only
// the newest chain acts: a newer request, an unbinding or the box's end
// replaces it, also while the online probe's local event loop runs.
#include "inspector/tbactionpropertyinspectorlabel.h"

#include "core/tbimagecache.h"
#include "download/downloader.h"
#include "keycell/tbactioncanvaslabel.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

// A link page leads to at most this many further pages before the favicon.
constexpr int MaxLinkHops = 2;
constexpr int TransferTimeoutMs = 10000;
constexpr qint64 MaxReplyBytes = 4 * 1024 * 1024;

const QStringList IconLinkStarts = {QStringLiteral("link rel=\"shortcut icon\""), QStringLiteral("link rel=\"icon\""),
                                    QStringLiteral("link rel=\"apple-touch-icon\""),
                                    QStringLiteral("link data-rh=\"true\" rel=\"apple-touch-icon\"")};

QString schemeOf(const QString& url)
{
    if (url.startsWith(QLatin1String("http://")))
        return QStringLiteral("http://");
    if (url.startsWith(QLatin1String("https://")))
        return QStringLiteral("https://");
    return QString();
}

// The href of the page's first icon link; empty when it has none.
QString iconLink(const QString& body)
{
    for (const QString& part : body.split(QLatin1Char('<'))) {
        const bool isLink = std::any_of(IconLinkStarts.begin(), IconLinkStarts.end(),
                                        [&part](const QString& start) { return part.startsWith(start); });
        const int href = part.indexOf(QLatin1String("href="));
        if (!isLink || href < 0)
            continue;
        const QStringList quoted = part.mid(href + 5).split(QLatin1Char('"'));
        if (quoted.size() > 1)
            return quoted.at(1);
    }
    return QString();
}

} // namespace

void TBActionPropertyInspectorLabel::tryToGetWebUrlIconUseLink(QString webUrl, QString prePrefix)
{
    requestLinkPage(++webChain, 0, webUrl, prePrefix);
}

void TBActionPropertyInspectorLabel::tryToGetWebUrlIcon(QString webUrl, QString prePrefix, bool addIco)
{
    requestFavicon(++webChain, webUrl, prePrefix, addIco);
}

void TBActionPropertyInspectorLabel::followUp(int chain, const std::function<void()>& step)
{
    QTimer::singleShot(0, this, [this, chain, step] {
        if (chain == webChain)
            step();
    });
}

void TBActionPropertyInspectorLabel::sendWebRequest(int chain, const QString& webUrl, const WebReplyHandler& handler)
{
    if (!actionCanvasLabel || !actionCanvasLabel->canBeSubAction())
        return;
    bool online = false;
    {
        Downloader probe(nullptr);
        online = probe.checkIsNetworkOnline();
    }
    // The probe's event loop may have seen a newer request or an unbinding.
    if (!online || chain != webChain || !actionCanvasLabel)
        return;

    const QUrl url(webUrl, QUrl::TolerantMode);
    delete networkManager;
    networkManager = new QNetworkAccessManager;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        // Only web addresses are asked for; anything else fails as the network would.
        followUp(chain, [webUrl, handler] { handler(webUrl, QUrl(webUrl, QUrl::TolerantMode), false, QByteArray()); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply* reply = networkManager->get(request);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > MaxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, chain, reply, handler] {
        reply->deleteLater();
        if (chain != webChain)
            return;
        const bool ok = reply->error() == QNetworkReply::NoError;
        handler(reply->url().toString(), reply->url(), ok, ok ? reply->readAll() : QByteArray());
    });
}

void TBActionPropertyInspectorLabel::requestLinkPage(int chain, int hops, const QString& webUrl,
                                                     const QString& prePrefix)
{
    const int subIndex = actionCanvasLabel ? actionCanvasLabel->subActionIndex : -1;
    sendWebRequest(chain, webUrl, [=](const QString& url, const QUrl& replyUrl, bool ok, const QByteArray& body) {
        onLinkPageReply(chain, hops, url, replyUrl, ok, body, prePrefix, subIndex);
    });
}

void TBActionPropertyInspectorLabel::onLinkPageReply(int chain, int hops, const QString& url, const QUrl& replyUrl,
                                                     bool ok, const QByteArray& body, const QString& prePrefix,
                                                     int subIndex)
{
    if (actionCanvasLabel)
        actionCanvasLabel->webIconSubActionIndex = subIndex;
    const QString scheme = schemeOf(url);
    const QString text = QString::fromUtf8(body);
    if (ok && !text.contains(QLatin1String("</html>"))) {
        decodeIcon(url, body);
        return;
    }
    const QString href = ok ? iconLink(text) : QString();
    if (!href.isEmpty() && hops < MaxLinkHops) {
        const QString next = schemeOf(href).isEmpty() ? url + href : href;
        followUp(chain, [=] { requestLinkPage(chain, hops + 1, next, scheme); });
        return;
    }
    // A failed page, or one without an icon link, is tried over https, then http.
    if (href.isEmpty() && scheme.isEmpty()) {
        followUp(chain, [=] { requestLinkPage(chain, hops, QStringLiteral("https://") + url, QString()); });
        return;
    }
    if (href.isEmpty() && scheme == QLatin1String("https://") && prePrefix != QLatin1String("https://")) {
        followUp(chain, [=] { requestLinkPage(chain, hops, QStringLiteral("http://") + url.mid(8), QStringLiteral("https://")); });
        return;
    }
    // The favicon is asked of the server that answered, port included.
    const QString host = replyUrl.port() >= 0 ? QStringLiteral("%1:%2").arg(replyUrl.host()).arg(replyUrl.port())
                                              : replyUrl.host();
    followUp(chain, [=] { requestFavicon(chain, host, scheme, true); });
}

void TBActionPropertyInspectorLabel::requestFavicon(int chain, const QString& webUrl, const QString& prePrefix,
                                                    bool addIco)
{
    const QString target = addIco ? webUrl + QStringLiteral("/favicon.ico") : webUrl;
    sendWebRequest(chain, target, [=](const QString& url, const QUrl&, bool ok, const QByteArray& body) {
        onFaviconReply(chain, url, ok, body, prePrefix);
    });
}

void TBActionPropertyInspectorLabel::onFaviconReply(int chain, const QString& url, bool ok, const QByteArray& body,
                                                    const QString& prePrefix)
{
    const QString scheme = schemeOf(url);
    if (!ok && scheme.isEmpty()) {
        followUp(chain, [=] { requestFavicon(chain, QStringLiteral("https://") + url, QString(), false); });
    } else if (!ok && scheme == QLatin1String("https://") && prePrefix != QLatin1String("https://")) {
        followUp(chain, [=] {
            requestFavicon(chain, QStringLiteral("http://") + url.mid(8), QStringLiteral("https://"), false);
        });
    } else {
        decodeIcon(url, body);
    }
}

void TBActionPropertyInspectorLabel::decodeIcon(const QString& url, const QByteArray& data)
{
    QPixmap icon;
    if (url.endsWith(QLatin1String(".ico"))) {
        // An icon file holds several sizes; the last one is taken.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (reader.imageCount() > 0 && reader.jumpToImage(reader.imageCount() - 1)
            && TBImageCache::fitsPixelLimit(reader, TBImageCache::ForeignPixelLimit, QStringLiteral("Web icon")))
            icon = QPixmap::fromImage(reader.read());
    } else if (TBImageCache::dataFitsPixelLimit(data, TBImageCache::ForeignPixelLimit, QStringLiteral("Web icon"))) {
        icon.loadFromData(data);
    }
    if (icon.isNull()) {
        if (actionCanvasLabel)
            actionCanvasLabel->resetImagesToDefault();
        return;
    }
    loadPixmap(icon);
}
