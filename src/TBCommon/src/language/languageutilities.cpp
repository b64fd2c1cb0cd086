#include "languageutilities.h"

namespace {
LanguageUtilities* s_instance = nullptr;
}

LanguageUtilities* LanguageUtilities::instance()
{
    if (!s_instance)
        s_instance = new LanguageUtilities;
    return s_instance;
}

void LanguageUtilities::release()
{
    delete s_instance;
    s_instance = nullptr;
}

QString LanguageUtilities::translate(const QString& key, const QString& defaultText,
                                     const QString& language) const
{
    Q_UNUSED(key)
    Q_UNUSED(language)
    return defaultText;
}
