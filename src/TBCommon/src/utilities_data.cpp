// Random identifiers and ports, data URLs, and the action records of profiles.
#include "utilities.h"

#include "core/tbbuiltinactions.h"
#include "tbtypes.h"

#include <QRandomGenerator>
#include <QVariant>

// Digits are in the alphabet whatever the flags, so it is never empty: 10 characters with both
// flags off, 62 with both on. A zero or negative count skips the loop and gives an empty string.
QString Utilities::getRandomId(int count, bool upperCase, bool lowerCase)
{
    QString alphabet = QStringLiteral("0123456789");
    if (upperCase)
        alphabet += QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (lowerCase)
        alphabet += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString id;
    id.reserve(qMax(count, 0));
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < count; ++i)
        id += alphabet.at(random->bounded(alphabet.size()));
    return id;
}

// Draws decimal text and retries until its value lies in 1024 to 65535. For example "0080" reads
// as 80 and is rejected, "70000" is too large, and "01024" passes as 1024.
quint16 Utilities::getRandomPort()
{
    QRandomGenerator* random = QRandomGenerator::global();
    for (;;) {
        // The upper bound is exclusive, so this yields 4 or 5 digits. Five digits cannot overflow
        // the uint parsed below.
        const int digits = random->bounded(4, 6);
        QString text;
        for (int i = 0; i < digits; ++i)
            text += QChar(QLatin1Char('0' + random->bounded(10)));
        const uint value = text.toUInt();
        if (value >= 1024 && value <= 65535)
            return quint16(value);
    }
}

quint16 Utilities::getRandomNumberString()
{
    return getRandomPort();
}

// Peels the URL from the front: first the image type, then an optional charset mark, then the
// encoding mark. "data:image/png;base64,QUJD" loses its type, then "base64,", and QUJD decodes to
// the bytes ABC. Text with no known mark gives an empty array.
QByteArray Utilities::dataUrlToImageData(const QString& dataUrl)
{
    if (dataUrl.isEmpty())
        return {};
    static const char* const prefixes[] = {
        "data:image/png;", "data:image/jpg;",     "data:image/jpeg;", "data:image/bmp;",
        "data:image/svg+xml;", "data:image/webp;", "data:image/gif;", "data:image/x-icon;"};
    QString rest = dataUrl;
    for (const char* prefix : prefixes) {
        const QLatin1String p(prefix);
        if (rest.startsWith(p, Qt::CaseInsensitive)) {
            rest.remove(0, p.size());
            break;
        }
    }
    // A match is cut off the text, so the order of the calls matters: each later one sees only
    // what the earlier ones left.
    const auto take = [&rest](const char* prefix) {
        const QLatin1String p(prefix);
        if (!rest.startsWith(p, Qt::CaseInsensitive))
            return false;
        rest.remove(0, p.size());
        return true;
    };

    QByteArray result;
    bool matched = false;
    if (take("charset=US-ASCII,")) {
        result = rest.toLatin1();
        matched = true;
    } else if (take("charset=utf8,") || take("charset=utf-8,")) {
        result = rest.toUtf8();
        matched = true;
    }
    // Tested even after a charset mark was found, so an encoding mark behind it replaces the
    // result set above.
    if (take("US-ASCII,")) {
        result = rest.toLatin1();
        matched = true;
    } else if (take("base64,")) {
        result = QByteArray::fromBase64(rest.toLatin1());
        matched = true;
    }
    return matched ? result : QByteArray();
}

QJsonObject Utilities::actionDataToJson(const ActionData& action)
{
    QJsonObject object{
        {QStringLiteral("ActionID"), action.ActionID},
        {QStringLiteral("Name"), action.Name},
        {QStringLiteral("Settings"), action.Settings},
        {QStringLiteral("State"), action.State},
        {QStringLiteral("States"), action.States},
        {QStringLiteral("Controller"), action.Controller},
        {QStringLiteral("UUID"), action.UUID},
    };
    // Sub-actions are written only for the kinds that keep them. The reader takes a missing key as
    // an empty array.
    if (TBBuiltInActions::storesSubActions(action.UUID))
        object.insert(QStringLiteral("Actions"), action.Actions);
    return object;
}

ActionData Utilities::actionDataFromJson(const QJsonObject& object)
{
    ActionData action;
    action.ActionID = object.value(QStringLiteral("ActionID")).toString();
    action.Actions = object.value(QStringLiteral("Actions")).toArray();
    action.Name = object.value(QStringLiteral("Name")).toString();
    action.Settings = object.value(QStringLiteral("Settings")).toObject();
    // Going through QVariant also accepts a number stored as text: "1" becomes 1, where
    // QJsonValue::toInt would give 0.
    action.State = object.value(QStringLiteral("State")).toVariant().toInt();
    action.States = object.value(QStringLiteral("States")).toArray();
    action.Controller = object.value(QStringLiteral("Controller")).toString();
    action.UUID = object.value(QStringLiteral("UUID")).toString();
    return action;
}
