#pragma once

#include <QString>

// The one process-wide translation object. Every user-visible text is fetched by
// key together with its default (Chinese) text, which is shown whenever the
// current language has no entry for the key.
class LanguageUtilities
{
public:
    static LanguageUtilities* instance();
    static void release();

    QString translate(const QString& key, const QString& defaultText,
                      const QString& language = QString()) const;

private:
    LanguageUtilities() = default;
};
