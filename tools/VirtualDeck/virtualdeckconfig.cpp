/*
 * Turns a comma-separated list of name or name:argument items into the fault fields of the config.
 * Fields are set but not reset here, so faults the list leaves out keep their earlier values.
 */
#include "virtualdeckconfig.h"

void VirtualDeckConfig::applyFailures(const QString& list)
{
    const QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        // Takes all that follows the first colon, so an error text may hold colons but no comma:
        // upload-error:a:b gives a:b. A missing or non-numeric count reads as 0, which qMax raises
        // to 1 for bl-bad-echo.
        const QString arg = item.section(QLatin1Char(':'), 1);
        if (name == QLatin1String("open"))
            failOpen = true;
        else if (name == QLatin1String("unsupported"))
            failUnsupported = true;
        else if (name == QLatin1String("noversion"))
            failNoVersion = true;
        else if (name == QLatin1String("upload-error")) {
            failUpload = true;
            if (!arg.isEmpty())
                failUploadText = arg;
        } else if (name == QLatin1String("size-limit"))
            failSizeLimit = true;
        else if (name == QLatin1String("ioerror-after"))
            failIoAfterPackets = qMax(0, arg.toInt());
        else if (name == QLatin1String("bl-bad-echo"))
            failBlBadEchoAt = qMax(1, arg.toInt());
        else if (name == QLatin1String("bl-bad-echo-always"))
            failBlBadEchoAlways = true;
        else if (name == QLatin1String("bl-bad-crc"))
            failBlBadCrc = true;
        else if (name == QLatin1String("bl-silent-after"))
            failBlSilentAfter = qMax(0, arg.toInt());
        else
            qWarning("VirtualDeck: unknown TB_VDECK_FAIL item '%s'", qPrintable(item));
    }
}
