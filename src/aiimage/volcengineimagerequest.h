#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The image service's request as functions of values: the JSON body with its
// member order, blanks and number forms, and the service's HMAC-SHA256
// signature over it. Nothing here reads a clock or a widget, so the same
// values always give the same bytes.
class VolcengineImageRequest
{
public:
    enum class Form { ImageToImage, TextToImage, ImageEdit };

    struct Parameters
    {
        Form form = Form::ImageToImage;
        QString requestKey;   // "req_key"
        QString actionName;   // the query item "Action"
        QStringList pictures; // base64 PNG texts for "binary_data_base64"
        QString prompt;
        qint8 seed = -1;
        qint8 steps = 0;      // "ddim_steps"
        float scale = 0.0f;
        QString scheduleConfiguration;  // "req_schedule_conf"
        bool controlNetEnabled = false;
        QString controlNetType;
        float controlNetStrength = 0.0f;
        qint8 controlNetIndex = 0;
        bool styleReferenceEnabled = false;
        float idWeight = 0.0f;
        float styleWeight = 0.0f;
        qint8 styleIndex = 0;
        bool returnUrl = false;
    };

    struct Signing
    {
        QString accessKeyId;
        QString secretAccessKey;
        QString actionName;
        QString apiVersion = QStringLiteral("2022-08-31");
        QString region = QStringLiteral("cn-north-1");
        QString service = QStringLiteral("cv");
        QString host;  // "host[:port]", as the request's Host header carries it
        QString contentType = QStringLiteral("application/json");
    };

    static const QString SignedHeaders;

    // The body's UTF-8 bytes.
    static QByteArray body(const Parameters& parameters);
    // A JSON string literal, quotes included.
    static QString jsonString(const QString& text);

    // "yyyyMMddTHHmmssZ" of the time in UTC, and its first eight characters.
    static QString xDate(const QDateTime& time);
    static QString shortDate(const QString& xDate);
    // Lower-case hex SHA-256; empty for empty bytes.
    static QString hexHash(const QByteArray& bytes);
    static QString canonicalRequest(const Signing& signing, const QString& bodyHash, const QString& xDate);
    static QString credentialScope(const QString& shortDate, const Signing& signing);
    static QString stringToSign(const QString& xDate, const QString& scope, const QString& canonicalRequest);
    static QByteArray signingKey(const Signing& signing, const QString& shortDate);
    static QString signature(const QByteArray& signingKey, const QString& stringToSign);
    // The Authorization header for the body sent at xDate.
    static QString authorization(const Signing& signing, const QString& xDate, const QString& bodyHash);

    // HMAC-SHA256; empty when the key or the message is empty.
    static QByteArray hmac(const QByteArray& key, const QByteArray& message);
};
