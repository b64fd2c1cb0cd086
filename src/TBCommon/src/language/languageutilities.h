#pragma once

#include <QHash>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

// The one process-wide translation object. Every user-visible text is fetched by
// key together with its default (Chinese) text, which is shown whenever the
// language has no entry, or an empty one, for the key. The tables are read
// from ":/JsonLanguage/<folder>/<code>.json"; translate may be called from any
// thread.
class LanguageUtilities : public QObject
{
    Q_OBJECT

public:
    static LanguageUtilities* instance();
    static void release();

    // Loads the tables of every language for the edition: its own folder for the
    // brand editions, the common folder for every other id (the empty one too).
    // A language the brand folder does not carry is read from the common folder.
    void initLanguage(const QString& editionId);
    // Codes outside the language list are ignored.
    void setCurrentLanguage(const QString& code);
    QString currentLanguage() const;
    QStringList languageList() const;

    QString translate(const QString& key, const QString& defaultText,
                      const QString& language = QString()) const;

    // The folder initLanguage reads for an edition id.
    static QString languageFolder(const QString& editionId);
    // The name a language is offered under in the language list ("中文",
    // "English" ...); "" for a code that is not one of the thirteen.
    static QString languageName(const QString& code);
    // The code of such a name; "" for none.
    static QString languageCode(const QString& name);

private:
    LanguageUtilities();

    mutable QReadWriteLock m_lock;
    QString m_current;
    QStringList m_languages;
    QHash<QString, QHash<QString, QString>> m_tables;
};
