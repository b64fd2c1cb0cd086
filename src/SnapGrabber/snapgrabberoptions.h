#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// What the command line sets: the translations and the capture's shape.
// Positions are fixed: "-language" 1, "-softwareUUID" 3, "-targetQSize" 5,
// "-isRoundRect" 7, "-isTBScale" 9, "-isEllipse" 11, each value after its
// word; a pair whose word is not in its place keeps its default.
struct SnapGrabberOptions
{
    QString language = QStringLiteral("en");
    QString editionId;
    QSize targetSize{100, 100};
    bool shaped = false;
    double cornerRadius = 0.0;
    bool aspectLock = false;
    bool ellipse = false;

    // From the whole argument list, the program name first.
    static SnapGrabberOptions fromArguments(const QStringList& arguments);
};
