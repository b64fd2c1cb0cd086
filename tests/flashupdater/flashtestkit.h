#pragma once

// What the updater's tests share: files in the test's temporary folder, the
// box and dialog logs, and a boot-loader deck's log in short form.

#include "vdeckprocess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace FlashTestKit {

inline QString tmpPath(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes 0, 1, 2 ... n-1 (mod 256).
inline QByteArray counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i);
    return b;
}

inline QStringList lines(const QString& path)
{
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The boot-loader reports a deck received: "E<start>:<length>", "W<offset>",
// "V<count>" and "F<code>", in order.
inline QString trace(const VDeckProcess& deck)
{
    QStringList out;
    for (const QJsonObject& o : deck.log()) {
        const QString cmd = o.value("cmd").toString();
        if (cmd == "blErase")
            out << QStringLiteral("E%1:%2").arg(o.value("start").toInt()).arg(o.value("length").toInt());
        else if (cmd == "blWrite")
            out << QStringLiteral("W%1").arg(o.value("offset").toInt());
        else if (cmd == "blVerify")
            out << QStringLiteral("V%1").arg(o.value("count").toInt());
        else if (cmd == "blFinish")
            out << QStringLiteral("F%1").arg(o.value("code").toInt());
    }
    return out.join(QLatin1Char(' '));
}

// A deck that plays the boot loader (0xEEEF:0x2929).
inline bool startBootLoader(VDeckProcess& deck, const QString& failures = QString())
{
    if (!failures.isEmpty())
        deck.setEnv(QStringLiteral("TB_VDECK_FAIL"), failures);
    return deck.start({"--model", "TestDeck", "--bootloader"});
}

} // namespace FlashTestKit
