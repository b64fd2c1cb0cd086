/*
 * Turns the values of one form into the JSON body of a request and computes the Authorization
 * header that signs it. The body is put together as text, because its exact bytes are hashed. From
 * that hash, the time and the header values comes a canonical request; its own hash goes into the
 * string to sign, which is keyed with a chain of HMACs starting at the secret. The functions keep
 * no state, so the caller must pass the same time and body hash here that it sends as headers.
 */
#include "aiimage/volcengineimagerequest.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

// Names the headers in the order in which canonicalRequest writes their lines. A header added here
// needs its line there and has to be set on the request too.
const QString VolcengineImageRequest::SignedHeaders = QStringLiteral("content-type;host;x-content-sha256;x-date");

namespace {

// The service reads numbers as the one-decimal fixed form ("7.0", not "7").
QString oneDecimal(float value)
{
    // Rounds as well as pads: 7 gives "7.0" and 0.44 gives "0.4".
    return QString::number(double(value), 'f', 1);
}

} // namespace

// Returns the text with its quotes, escaped as a JSON string. It goes by UTF-16 units and copies
// those outside the escapes unchanged, so surrogate pairs stay whole until the body is converted
// to UTF-8.
QString VolcengineImageRequest::jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Each member written before the last brings its own trailing comma, so optional ones can drop out
// without leaving a gap. return_url is always written and closes the object without a comma.
QByteArray VolcengineImageRequest::body(const Parameters& p)
{
    // The member order and the few blanks are those the service's own
    // examples use; the signature covers these exact bytes.
    QString text = QStringLiteral("{\"req_key\": ") + jsonString(p.requestKey) + QStringLiteral(", ");
    if (!p.pictures.isEmpty()) {
        QStringList items;
        for (const QString& picture : p.pictures)
            items.append(jsonString(picture));
        text += QStringLiteral("\"binary_data_base64\":[") + items.join(QLatin1Char(',')) + QStringLiteral("],");
    }
    text += QStringLiteral("\"prompt\": ") + jsonString(p.prompt) + QStringLiteral(", ");
    if (p.actionName == QLatin1String("CVProcess") && p.requestKey == QLatin1String("high_aes_general_v20_L"))
        text += QStringLiteral("\"req_schedule_conf\": ") + jsonString(p.scheduleConfiguration) + QStringLiteral(", ");
    text += QStringLiteral("\"seed\":") + QString::number(p.seed) + QLatin1Char(',');
    if (p.form != Form::ImageEdit)
        text += QStringLiteral("\"ddim_steps\":") + QString::number(p.steps) + QLatin1Char(',');
    text += QStringLiteral("\"scale\":") + oneDecimal(p.scale) + QLatin1Char(',');
    // The form is tested besides the flag because readForm updates the flag only for
    // image-to-image; after a switch to another model it may still be set from before.
    if (p.form == Form::ImageToImage && p.controlNetEnabled) {
        text += QStringLiteral("\"controlnet_args\":[{\"type\":") + jsonString(p.controlNetType)
                + QStringLiteral(",\"strength\":") + oneDecimal(p.controlNetStrength)
                + QStringLiteral(",\"binary_data_index\":") + QString::number(p.controlNetIndex) + QStringLiteral("}],");
    }
    if (p.form == Form::ImageToImage && p.styleReferenceEnabled) {
        // A single object, whereas controlnet_args above is an array with one object in it.
        text += QStringLiteral("\"style_reference_args\":{\"id_weight\":") + oneDecimal(p.idWeight)
                + QStringLiteral(",\"style_weight\":") + oneDecimal(p.styleWeight)
                + QStringLiteral(",\"binary_data_index\":") + QString::number(p.styleIndex) + QStringLiteral("}, ");
    }
    text += QStringLiteral("\"return_url\": ") + (p.returnUrl ? QStringLiteral("true") : QStringLiteral("false"))
            + QLatin1Char('}');
    return text.toUtf8();
}

QString VolcengineImageRequest::xDate(const QDateTime& time)
{
    // Gives 16 characters: eight digits of the day, T, six of the time and Z. The conversion to
    // UTC makes the Z true for a local time as well.
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString VolcengineImageRequest::shortDate(const QString& xDate)
{
    return xDate.left(8);
}

// SHA-256 as 64 lowercase hex digits; empty input gives an empty string and not the digest of zero
// bytes.
QString VolcengineImageRequest::hexHash(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The body hash appears twice, as the value of its header and as the last line. The blank line
// after x-date ends the header block.
QString VolcengineImageRequest::canonicalRequest(const Signing& s, const QString& bodyHash, const QString& xDate)
{
    // The query line is written as it stands, unencoded, Action before Version.
    return QStringLiteral("%1\n/\nAction=%2&Version=%3\ncontent-type:%4\nhost:%5\nx-content-sha256:%6\nx-date:%7\n\n%8\n%9")
        .arg(QStringLiteral("POST"), s.actionName, s.apiVersion, s.contentType, s.host, bodyHash, xDate,
             SignedHeaders, bodyHash);
}

// The same scope stands in the string to sign and in the Credential field, and its parts follow
// the order of the key chain in signingKey.
QString VolcengineImageRequest::credentialScope(const QString& shortDate, const Signing& s)
{
    return QStringLiteral("%1/%2/%3/request").arg(shortDate, s.region, s.service);
}

QString VolcengineImageRequest::stringToSign(const QString& xDate, const QString& scope, const QString& canonicalRequest)
{
    return QStringLiteral("HMAC-SHA256\n%1\n%2\n%3").arg(xDate, scope, hexHash(canonicalRequest.toUtf8()));
}

// An empty key or message gives an empty result, which then passes through the links that follow:
// with an empty secret the signature ends up empty.
QByteArray VolcengineImageRequest::hmac(const QByteArray& key, const QByteArray& message)
{
    if (key.isEmpty() || message.isEmpty())
        return QByteArray();
    // Qt takes the message first and the key second, the reverse of this function's own order.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Each result is the key of the next step, as raw bytes and not as hex: secret, day, region,
// service, then the fixed word "request". The key thus holds for one day, region and service.
QByteArray VolcengineImageRequest::signingKey(const Signing& s, const QString& shortDate)
{
    const QByteArray date = hmac(s.secretAccessKey.toUtf8(), shortDate.toUtf8());
    const QByteArray region = hmac(date, s.region.toUtf8());
    const QByteArray service = hmac(region, s.service.toUtf8());
    return hmac(service, QByteArrayLiteral("request"));
}

QString VolcengineImageRequest::signature(const QByteArray& signingKey, const QString& stringToSign)
{
    return QString::fromLatin1(hmac(signingKey, stringToSign.toUtf8()).toHex());
}

QString VolcengineImageRequest::authorization(const Signing& s, const QString& xDate, const QString& bodyHash)
{
    // The day is cut from xDate, not read from the clock, so the scope and the signing key agree
    // with the time that is signed.
    const QString day = shortDate(xDate);
    const QString scope = credentialScope(day, s);
    const QString toSign = stringToSign(xDate, scope, canonicalRequest(s, bodyHash, xDate));
    return QStringLiteral("HMAC-SHA256 Credential=%1/%2, SignedHeaders=%3, Signature=%4")
        .arg(s.accessKeyId, scope, SignedHeaders, signature(signingKey(s, day), toSign));
}
