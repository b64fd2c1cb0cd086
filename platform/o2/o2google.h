#pragma once

#include "o2.h"

// The OAuth 2.0 client of a Google account: Google's published authorization and
// token addresses unless the caller sets others.
class O2Google : public O2
{
    Q_OBJECT

public:
    static QString defaultRequestUrl() { return QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"); }
    static QString defaultTokenUrl() { return QStringLiteral("https://oauth2.googleapis.com/token"); }

    explicit O2Google(QObject* parent = nullptr) : O2(parent)
    {
        setRequestUrl(QUrl(defaultRequestUrl()));
        setTokenUrl(QUrl(defaultTokenUrl()));
    }
};
