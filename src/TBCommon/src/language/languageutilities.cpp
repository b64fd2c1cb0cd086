#include "languageutilities.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

namespace {

LanguageUtilities* s_instance = nullptr;

// The thirteen languages, in the order of the language list, with the names
// the language selection shows.
const std::pair<const char*, const char*> kLanguages[] = {
    {"ar", "العربية"},  {"de", "Deutsch"},  {"en", "English"},    {"es", "Español"},
    {"fr", "Français"}, {"it", "Italiano"}, {"ja", "日本語"},      {"ko", "한국어"},
    {"pl", "Polski"},   {"pt", "Portugués"}, {"ru", "Русский"},    {"zh_CN", "中文"},
    {"zh_HK", "繁体中文"},
};

// A flat object of key -> text; other values are skipped.
bool readTable(const QString& path, QHash<QString, QString>& table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << QStringLiteral("Unable to open file %1, error info: %2")
                                     .arg(path, file.errorString());
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().noquote() << QStringLiteral("Translation file %1 is not a JSON object: %2")
                                    .arg(path, error.errorString());
        return false;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return true;
}

}  // namespace

// The translation resources live in this library so that every program linking
// it (the main program and the screen capture program) carries them; naming the
// resource here keeps the linker from dropping it.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(translations);
}

LanguageUtilities::LanguageUtilities() : m_current(QStringLiteral("en"))
{
    initTranslationResources();
}

LanguageUtilities* LanguageUtilities::instance()
{
    // Created by main's thread before any worker thread asks.
    if (!s_instance)
        s_instance = new LanguageUtilities;
    return s_instance;
}

void LanguageUtilities::release()
{
    delete s_instance;
    s_instance = nullptr;
}

QString LanguageUtilities::languageFolder(const QString& editionId)
{
    // An edition with texts of its own has a folder of its name beside the
    // common one, so a new edition's translations need no code.
    static const bool registered = (initTranslationResources(), true);
    Q_UNUSED(registered)
    const QString common = QStringLiteral("Common");
    if (editionId.isEmpty() || editionId.contains(QLatin1Char('/')))
        return common;
    return QDir(QStringLiteral(":/JsonLanguage/") + editionId).exists() ? editionId : common;
}

QString LanguageUtilities::languageName(const QString& code)
{
    for (const auto& language : kLanguages) {
        if (code == QLatin1String(language.first))
            return QString::fromUtf8(language.second);
    }
    return {};
}

QString LanguageUtilities::languageCode(const QString& name)
{
    for (const auto& language : kLanguages) {
        if (name == QString::fromUtf8(language.second))
            return QString::fromLatin1(language.first);
    }
    return {};
}

void LanguageUtilities::initLanguage(const QString& editionId)
{
    const QString folder = languageFolder(editionId);
    QStringList languages;
    QHash<QString, QHash<QString, QString>> tables;
    for (const auto& language : kLanguages) {
        const QString code = QString::fromLatin1(language.first);
        languages.append(code);
        QHash<QString, QString> table;
        QString path = QStringLiteral(":/JsonLanguage/%1/%2.json").arg(folder, code);
        // A brand folder carries only the languages its editions were made
        // for, yet an edition may offer more; the common texts serve those
        // rather than the Chinese defaults.
        if (folder != QLatin1String("Common") && !QFile::exists(path)) {
            qInfo().noquote() << QStringLiteral("No %1 table in %2, reading the common one")
                                     .arg(code, folder);
            path = QStringLiteral(":/JsonLanguage/Common/%1.json").arg(code);
        }
        if (readTable(path, table))
            tables.insert(code, table);
    }
    QWriteLocker lock(&m_lock);
    m_languages = languages;
    m_tables = tables;
}

void LanguageUtilities::setCurrentLanguage(const QString& code)
{
    QWriteLocker lock(&m_lock);
    if (m_languages.contains(code))
        m_current = code;
}

QString LanguageUtilities::currentLanguage() const
{
    QReadLocker lock(&m_lock);
    return m_current;
}

QStringList LanguageUtilities::languageList() const
{
    QReadLocker lock(&m_lock);
    return m_languages;
}

QString LanguageUtilities::translate(const QString& key, const QString& defaultText,
                                     const QString& language) const
{
    QReadLocker lock(&m_lock);
    const auto table = m_tables.constFind(language.isEmpty() ? m_current : language);
    if (table == m_tables.constEnd())
        return defaultText;
    const QString text = table->value(key);
    return text.isEmpty() ? defaultText : text;
}
