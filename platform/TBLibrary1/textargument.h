#pragma once

#include <QByteArray>
#include <QString>

// A text argument that callers pass either as a QString or as UTF-8 bytes (both
// forms are in use), or as a plain literal, which would be ambiguous between
// two overloads.
class TextArgument
{
public:
    TextArgument(const QString& text) : m_text(text) {}
    TextArgument(const QByteArray& utf8) : m_text(QString::fromUtf8(utf8)) {}
    TextArgument(const char* utf8) : m_text(QString::fromUtf8(utf8)) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};
