#pragma once

#include "aiimage/volcengineimagerequest.h"

#include <QJsonArray>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QStackedWidget;
class QTimer;
class volcenginePaintingCommon2L_T2I;
class volcenginePaintingCommonXLProI2I;
class volcenginePaintingSeedEdit;

// The window in which the user makes a key icon with the online image
// service: the account's key pair, one of three models and its form, then
// Generate sends one signed request, shows a simulated progress and previews
// the returned picture; confirm hands it to the icon box and ends the page.
//
// The key pair lives only in the two fields and the members below: it is
// never stored, logged or shown. The service's base address is the edition's
// "AIImageEndpoint", replaced by the setting "AIImage/endpoint"; without one
// nothing is sent.
//
// Sections: window, model choice and Generate (doubaoaifeaturepage.cpp);
// replies, the picture, progress and confirm (_reply.cpp).
class douBaoAIFeaturePage : public QWidget
{
    Q_OBJECT

public:
    explicit douBaoAIFeaturePage(QWidget* parent = nullptr);
    ~douBaoAIFeaturePage() override;

    // Bounds of every reply: a larger body, or this long without data, is a network error.
    static constexpr qint64 MaxReplyBytes = qint64(32) << 20;
    static constexpr int ReplyIdleTimeoutMs = 60000;

signals:
    // The result picture; a null picture when nothing was generated.
    void confirmBtnClicked(QPixmap& _pixmap);

public slots:
    void onGenerateClicked();
    // The request's reply that finished.
    void loadImage(QNetworkReply* reply);
    // The picture download that finished.
    void getPictureFromUrl(QNetworkReply* reply);
    void onConfirmBtnClicked();
    // The model buttons; the clicked button's text is handed over by its connection.
    void modelWidgetChanged(const QString& buttonText);
    void updateProgressBar();
    void hideProgressBar();

private:
    void buildWindow();
    // Generate's step 5: the current form's values into the members.
    void readForm(QWidget* form);
    VolcengineImageRequest::Parameters requestParameters(QWidget* form) const;
    // The service's base address checked by the address rule, or invalid after one warning.
    QUrl serviceEndpoint();
    // Sends through the page's manager with the reply bounds; handler gets the finished reply.
    QNetworkReply* send(QNetworkReply* reply, void (douBaoAIFeaturePage::*handler)(QNetworkReply*));
    // The reply's error text, or empty when it brought its body whole.
    QString replyError(QNetworkReply* reply) const;
    // Decodes a returned picture into the result, within the pixel bound; false when it cannot be shown.
    bool takePicture(const QByteArray& bytes, const QString& what);
    void showPreview();
    void showCannotShowPicture();

    QJsonArray returnedInlinePictures;
    QJsonArray returnedPictureUrls;
    QPixmap resultPicture;
    QString prompt;
    qint8 seed = -1;
    float scale = 0.0f;
    qint8 stepCount = 0;
    QString scheduleConfiguration;
    QString controlNetType;
    float controlNetStrength = 0.0f;
    qint8 controlNetIndex = 0;
    float idWeight = 0.0f;
    float styleWeight = 0.0f;
    qint8 styleIndex = 0;
    bool controlNetEnabled = false;
    bool styleReferenceEnabled = false;
    bool returnUrl = false;
    QString requestKey;
    QString actionName;
    const QString serviceName = QStringLiteral("cv");
    const QString apiVersion = QStringLiteral("2022-08-31");
    const QString region = QStringLiteral("cn-north-1");
    QString host;
    const QString contentType = QStringLiteral("application/json");
    QString accessKeyId;
    QString secretAccessKey;
    QTimer* progressTimer = nullptr;
    QProgressBar* progressBar = nullptr;
    QStackedWidget* formStack = nullptr;
    volcenginePaintingCommonXLProI2I* imageToImageForm = nullptr;
    volcenginePaintingCommon2L_T2I* textToImageForm = nullptr;
    volcenginePaintingSeedEdit* imageEditForm = nullptr;
    QNetworkAccessManager* networkManager = nullptr;
    QPointer<QNetworkReply> currentReply;
    QStringList picturesToSend;
    int progressValue = 0;

    // Set by confirm: replies that finish later are dropped.
    bool confirmed = false;
};
