/*
 * Starts from the default options and overwrites those whose word stands at its fixed position.
 * The list's length decides how far reading goes: below 5 entries nothing is read, from 5 the
 * language and edition id, and from 13 the capture's shape too.
 */
#include "snapgrabberoptions.h"

namespace {

// The value after the option word at `position`, when the word is there.
bool valueOf(const QStringList& arguments, int position, const char* word, QString* value)
{
    // QStringList::value returns an empty string past the end, so a short list simply fails the
    // match.
    if (arguments.value(position) != QLatin1String(word))
        return false;
    *value = arguments.value(position + 1);
    return true;
}

// Only a wrong number of parts gives the fallback. Text that is not a number becomes 0, so
// "200,abc" yields 200x0.
QSize parsedSize(const QString& text, const QSize& fallback)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return fallback;
    return {parts.at(0).toInt(), parts.at(1).toInt()};
}

}  // namespace

SnapGrabberOptions SnapGrabberOptions::fromArguments(const QStringList& arguments)
{
    SnapGrabberOptions options;
    QString value;
    if (arguments.size() >= 5) {
        if (valueOf(arguments, 3, "-softwareUUID", &value))
            options.editionId = value;
        if (valueOf(arguments, 1, "-language", &value))
            options.language = value;
    }
    // The program name plus six pairs of word and value make 13.
    if (arguments.size() < 13)
        return options;
    if (valueOf(arguments, 5, "-targetQSize", &value))
        options.targetSize = parsedSize(value, options.targetSize);
    if (valueOf(arguments, 7, "-isRoundRect", &value)) {
        options.shaped = value == QLatin1String("true");
        options.cornerRadius = options.shaped ? 25.0 : 0.0;
    }
    if (valueOf(arguments, 9, "-isTBScale", &value))
        options.aspectLock = value == QLatin1String("true");
    // The ellipse overrides the radius and the lock set before it.
    if (valueOf(arguments, 11, "-isEllipse", &value) && value == QLatin1String("true")) {
        options.ellipse = true;
        options.shaped = true;
        options.cornerRadius = 999.0;
        options.aspectLock = true;
    }
    return options;
}
