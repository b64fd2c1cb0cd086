// VirtualDeck: a deck in software that the device layer cannot tell from an
// attached one. platform/TBLibrary1/README.md describes its options, socket,
// log and control commands.

#include "virtualdeck.h"
#include "virtualdeckmodel.h"
#include "virtualdeckwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Options are gathered into one config, a model is resolved for it, and a deck built from it is
// plugged in before the Qt event loop starts. Two descriptors then feed the loop: standard input,
// whose lines go to the deck as control commands, and this socket pair, through which a signal
// asks the loop to quit. The pair is global because a signal handler receives no context of its
// own. Refused options or an unresolved model exit with 2, a failed plug with 1.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed but write() is. The byte's value carries
// no meaning; its arrival wakes the notifier in main().
void onSignal(int)
{
    const char c = 1;
    ssize_t r = ::write(g_signalPipe[1], &c, 1);
    (void)r;
}

// Base 0 accepts decimal, hex and octal, so "16,0x10,020" gives 16 three times. Empty parts are
// kept by the split, so "1,,3" has the right count but fails at the conversion. On failure the
// list may be partly filled; callers index it only after true.
bool parseCodes(const QString& text, int count, QList<int>& out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        out.append(p.trimmed().toInt(&ok, 0));
        if (!ok)
            return false;
    }
    return true;
}

// Scans the raw arguments because the application type must be chosen before the parser can run,
// and the parser needs the application.
bool wantsHeadless(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--headless") == 0)
            return true;
    }
    return false;
}
}

int main(int argc, char* argv[])
{
    // Everything the deck creates in the runtime folder is the user's alone.
    ::umask(077);
    // QApplication needs a display to start, QCoreApplication does not, so a headless deck runs
    // without one.
    std::unique_ptr<QCoreApplication> app(wantsHeadless(argc, argv)
                                              ? new QCoreApplication(argc, argv)
                                              : new QApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("VirtualDeck"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A deck in software for the device layer."));
    parser.addHelpOption();
    const QCommandLineOption model("model", "Model id from the catalogue (default: the edition's first model).", "M");
    const QCommandLineOption serial("serial", "Serial number (default VD1).", "S");
    const QCommandLineOption interfaces("interfaces", "JSON array of {UsagePage, Usage, Interface}.", "FILE.json");
    const QCommandLineOption firmware("firmware", "Firmware version it reports.", "V");
    const QCommandLineOption hardware("hardware-version", "Hardware version it reports.", "V");
    const QCommandLineOption headless("headless", "No window: log and write images only.");
    const QCommandLineOption logFile("log", "JSON-lines log of every command received.", "FILE");
    const QCommandLineOption images("images", "Folder for received images.", "DIR");
    const QCommandLineOption vid("vid", "Vendor id override.", "ID");
    const QCommandLineOption pid("pid", "Product id override.", "ID");
    const QCommandLineOption columns("columns", "Key columns override.", "N");
    const QCommandLineOption rows("rows", "Key rows override.", "N");
    const QCommandLineOption lamp("lamp", "Play a light-control device (0x6603:0x0001).");
    const QCommandLineOption knob("knob", "A knob's event codes (repeatable).", "PRESS,MINUS,PLUS");
    const QCommandLineOption strip("strip", "A touch strip's event codes (repeatable).", "LEFT,RIGHT");
    const QCommandLineOption brightness("brightness", "Brightness it reports at open.", "0-100");
    const QCommandLineOption bootLoader("bootloader", "Play the firmware boot loader (0xEEEF:0x2929 unless --vid/--pid).");
    const QCommandLineOption flashable("flashable", "Restart into the boot loader when asked to, and back after the finish.");
    const QCommandLineOption ifNoDeck("if-no-deck", "Exit at once when a deck is already attached.");
    parser.addOptions({model, serial, interfaces, firmware, hardware, headless, logFile, images,
                       vid, pid, columns, rows, lamp, knob, strip, brightness, ifNoDeck,
                       bootLoader, flashable});
    // Exits the process itself on --help or an unknown option.
    parser.process(*app);

    auto fail = [](const QString& text) {
        fprintf(stderr, "VirtualDeck: %s\n", qPrintable(text));
        return 2;
    };

    VirtualDeckConfig config;
    // Decided before a deck exists. The status is 0 as for a normal run, so a caller tells the two
    // apart by the missing "ready" line.
    if (parser.isSet(ifNoDeck) && isAnyDeckAttached()) {
        fprintf(stdout, "a deck is attached; no virtual deck started\n");
        return 0;
    }
    config.model = parser.value(model);
    config.lamp = parser.isSet(lamp);
    // A default serial goes through the same check as a given one. The pattern takes 1 to 64
    // characters, no slash and no leading dot, so "VD1.a" passes and ".." is refused.
    if (parser.isSet(serial))
        config.serial = parser.value(serial);
    // The serial names files in the runtime folder.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"))
             .match(config.serial).hasMatch())
        return fail(QStringLiteral("serial \"%1\" must be letters, digits, '.', '_' or '-'").arg(config.serial));
    // An absent option counts as success and leaves the target's default alone. Base 0 lets ids be
    // written in hex: "0x6603" gives 26115.
    auto intOption = [&](const QCommandLineOption& o, int& target) {
        if (!parser.isSet(o))
            return true;
        bool ok = false;
        target = parser.value(o).toInt(&ok, 0);
        return ok;
    };
    if (!intOption(vid, config.vid) || !intOption(pid, config.pid) || !intOption(columns, config.columns)
        || !intOption(rows, config.rows) || !intOption(brightness, config.brightness))
        return fail(QStringLiteral("a numeric option is not a number"));
    for (const QString& k : parser.values(knob)) {
        // A fresh list for each option, since parseCodes() appends.
        QList<int> c;
        if (!parseCodes(k, 3, c))
            return fail(QStringLiteral("--knob takes PRESS,MINUS,PLUS"));
        config.knobs.append({c[0], c[1], c[2]});
    }
    for (const QString& s : parser.values(strip)) {
        QList<int> c;
        if (!parseCodes(s, 2, c))
            return fail(QStringLiteral("--strip takes LEFT,RIGHT"));
        config.strips.append({c[0], c[1]});
    }
    if (parser.isSet(interfaces)) {
        QFile f(parser.value(interfaces));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(f.fileName()));
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        // Text that does not parse yields a null document, which is no array, so broken JSON ends
        // here too.
        if (!doc.isArray() || doc.array().isEmpty())
            return fail(QStringLiteral("%1 must hold a non-empty JSON array").arg(f.fileName()));
        config.interfaces = doc.array();
    }
    if (parser.isSet(firmware))
        config.firmware = parser.value(firmware);
    if (parser.isSet(hardware))
        config.hardware = parser.value(hardware);
    config.headless = parser.isSet(headless);
    // The option wins over the environment variable, even when its value is empty.
    config.logFile = parser.isSet(logFile) ? parser.value(logFile) : qEnvironmentVariable("TB_VDECK_LOG");
    config.imageDir = parser.value(images);
    config.applyFailures(qEnvironmentVariable("TB_VDECK_FAIL"));
    config.bootLoader = parser.isSet(bootLoader);
    // A deck that already plays the boot loader is never flashable as well; --bootloader wins.
    config.flashable = parser.isSet(flashable) && !config.bootLoader;
    if (config.bootLoader) {
        // A negative id means none was given. Each id is filled separately, so --vid alone keeps
        // that vendor and still takes the boot loader's product id.
        if (config.vid < 0)
            config.vid = config.bootLoaderVid;
        if (config.pid < 0)
            config.pid = config.bootLoaderPid;
    }

    QString error;
    if (!resolveVirtualDeckModel(config, &error))
        return fail(error);

    VirtualDeck deck(config);
    if (!deck.plug())
        return 1;

    // SIGTERM and SIGINT end the deck cleanly, so its socket goes away: an unplug.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        // The byte is never read, as the first activation already quits the loop. A signal that
        // comes before exec() leaves its byte waiting in the socket. The handlers are installed
        // last, once the pair they write to exists.
        auto* sn = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, app.get());
        QObject::connect(sn, &QSocketNotifier::activated, app.get(), [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    // Writing to a peer that has closed then fails with EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Control lines on standard input; its end only stops reading it.
    QByteArray stdinBuffer;
    auto* in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, app.get());
    QObject::connect(in, &QSocketNotifier::activated, app.get(), [&deck, &stdinBuffer, in] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // A descriptor at its end stays readable, so an enabled notifier would fire without
            // pause.
            in->setEnabled(false);
            return;
        }
        stdinBuffer.append(buf, int(n));
        int nl;
        // A read can stop in mid-line: "a\nb" handles "a" and keeps "b" for the next read.
        // Decoding whole lines only also keeps a UTF-8 character split over two reads intact.
        while ((nl = stdinBuffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(stdinBuffer.left(nl)).trimmed();
            stdinBuffer.remove(0, nl + 1);
            if (!line.isEmpty())
                deck.handleControl(line);
        }
    });

    std::unique_ptr<VirtualDeckWindow> window;
    if (!config.headless) {
        window.reset(new VirtualDeckWindow(&deck));
        window->show();
    }
    fprintf(stdout, "ready %s\n", qPrintable(config.serial));
    // Standard output is buffered in full when it is a pipe, so a parent waiting for "ready" would
    // not see it without the flush.
    fflush(stdout);
    const int rc = app->exec();
    // The window holds a pointer to the deck, so it goes first.
    window.reset();
    deck.unplug();
    return rc;
}
