// The page's replies: the service's answer, the picture it names or brings,
// the preview, the simulated progress and confirm.
#include "aiimage/doubaoaifeaturepage.h"

#include "core/tbimagecache.h"
#include "custommessagebox.h"
#include "download/downloader.h"
#include "languageutilities.h"

#include <QDebug>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QTimer>

namespace {

const char* const TooLargeProperty = "tbReplyTooLarge";

} // namespace

QNetworkReply* douBaoAIFeaturePage::send(QNetworkReply* reply, void (douBaoAIFeaturePage::*handler)(QNetworkReply*))
{
    // A reply may not fill the memory: past the bound it is cut off and counts as failed.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > MaxReplyBytes || total > MaxReplyBytes) {
            reply->setProperty(TooLargeProperty, true);
            reply->abort();
        }
    });
    // Each reply is handled by the connection that made it, and only while the page still takes replies.
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler] {
        reply->deleteLater();
        if (!confirmed)
            (this->*handler)(reply);
    });
    return reply;
}

QString douBaoAIFeaturePage::replyError(QNetworkReply* reply) const
{
    if (reply->property(TooLargeProperty).toBool())
        return QStringLiteral("The reply is larger than %1 MiB.").arg(MaxReplyBytes >> 20);
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    return QString();
}

void douBaoAIFeaturePage::loadImage(QNetworkReply* reply)
{
    const QString error = replyError(reply);
    if (!error.isEmpty()) {
        CustomMessageBox::showInformation(LanguageUtilities::instance(), this, QStringLiteral("错误"), error,
                                          QMessageBox::Ok);
        progressBar->hide();
        progressTimer->stop();
        return;
    }
    progressValue = 100;
    progressBar->setValue(100);
    progressTimer->stop();
    QTimer::singleShot(500, this, &douBaoAIFeaturePage::hideProgressBar);

    // The service's gateways may put text before the document: it starts at the first brace.
    const QString text = QString::fromUtf8(reply->readAll());
    const int start = text.indexOf(QLatin1Char('{'));
    const QJsonObject answer =
        start < 0 ? QJsonObject() : QJsonDocument::fromJson(text.mid(start).toUtf8()).object();
    if (!answer.contains(QLatin1String("data")))
        return;
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    returnedPictureUrls = data.value(QLatin1String("image_urls")).toArray();
    returnedInlinePictures = data.value(QLatin1String("binary_data_base64")).toArray();

    if (!returnedPictureUrls.isEmpty()) {
        // A reply could name a local file or any host: only what the address rule allows is fetched.
        const QUrl url(returnedPictureUrls.at(0).toString());
        QString why;
        if (!Downloader::isAllowedAddress(url, &why)) {
            qWarning().noquote() << "The picture address of the image service is refused:" << why;
            resultPicture = QPixmap();
            showCannotShowPicture();
            return;
        }
        QNetworkRequest request(url);
        Downloader::prepareRequest(request, true);
        request.setTransferTimeout(ReplyIdleTimeoutMs);
        QNetworkReply* download = networkManager->get(request);
        Downloader::watchRedirects(download);
        currentReply = send(download, &douBaoAIFeaturePage::getPictureFromUrl);
        return;
    }
    const QByteArray bytes = QByteArray::fromBase64(returnedInlinePictures.at(0).toString().toLatin1());
    if (takePicture(bytes, QStringLiteral("The picture of the image service")))
        showPreview();
    else
        showCannotShowPicture();
}

void douBaoAIFeaturePage::getPictureFromUrl(QNetworkReply* reply)
{
    const QString error = replyError(reply);
    if (!error.isEmpty()) {
        qWarning().noquote() << "The picture of the image service could not be fetched:" << error;
        return;
    }
    if (takePicture(reply->readAll(), reply->url().toString()))
        showPreview();
    else
        showCannotShowPicture();
}

bool douBaoAIFeaturePage::takePicture(const QByteArray& bytes, const QString& what)
{
    resultPicture = QPixmap();
    // The header is read before any pixel: a reply may claim a picture of gigabytes.
    if (!TBImageCache::dataFitsPixelLimit(bytes, TBImageCache::ForeignPixelLimit, what))
        return false;
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return false;
    resultPicture = QPixmap::fromImage(image);
    return !resultPicture.isNull();
}

void douBaoAIFeaturePage::showPreview()
{
    const QPixmap scaled = resultPicture.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* preview = findChild<QLabel*>(QStringLiteral("imageLabelObj"));
    preview->setPixmap(scaled);
    preview->setFixedSize(scaled.size());
}

void douBaoAIFeaturePage::showCannotShowPicture()
{
    CustomMessageBox::showInformation(LanguageUtilities::instance(), this, QStringLiteral("错误提示"),
                                      QStringLiteral("Can not show picture"), QMessageBox::Ok);
}

void douBaoAIFeaturePage::updateProgressBar()
{
    // Simulated: the service tells nothing of its progress, so the bar fills in 30 s.
    if (progressValue >= 100) {
        progressTimer->stop();
        return;
    }
    progressValue += 5;
    progressBar->setValue(progressValue);
}

void douBaoAIFeaturePage::hideProgressBar()
{
    progressBar->hide();
}

void douBaoAIFeaturePage::onConfirmBtnClicked()
{
    emit confirmBtnClicked(resultPicture);
    // The page ends here: a reply still under way is not wanted any more.
    confirmed = true;
    if (currentReply)
        currentReply->abort();
    deleteLater();
}
