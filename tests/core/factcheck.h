#pragma once

// The standing check that every fact has one home: a model id is spelled only
// in the model catalogue, an edition id only in the edition reader, a built-in
// action id only in the built-in actions header, and no library includes a
// header of a library on a higher floor. It reads the sources as text, so it
// holds for files wherever they sit.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The ids the check looks for.
struct FactIds
{
    QSet<QString> models;
    QSet<QString> editions;
    QSet<QString> builtIns;
};

// One fact out of its home: `file:line: "text" kind detail`.
struct FactFault
{
    QString file;  // relative to the scanned root
    int line = 0;
    QString text;  // the literal, or the included name
    QString kind;  // "model id", "edition id", "built-in id" ..., "upward include"
    QString detail;

    QString toString() const;
};

class FactCheck
{
public:
    // A string literal or a quoted include, with the line it starts on.
    struct Token
    {
        enum Kind { Literal, Include };
        Kind kind;
        int line;
        QString text;  // a plain literal's text as written, escapes and all
    };

    // The ids of the program: the model catalogue's, the edition files' of
    // root, the built-in manifests' of root and the built-in actions header's.
    static FactIds programIds(const QString& root);

    // Every fault of the sources under root/src and root/platform.
    static QVector<FactFault> scan(const QString& root, const FactIds& ids);

    // The literals and quoted includes of a source, comments skipped.
    static QVector<Token> tokens(const QString& source);

    // The floor of a file (path relative to the root); -1 outside src/ and platform/.
    static int floorOf(const QString& path);
};
