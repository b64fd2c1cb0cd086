#include "fuzzkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzKit {

namespace {

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

void start(int* argc, char*** argv)
{
    // Lives until exit, when its destructor removes the folder.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tbfuzz.XXXXXX"));
    if (!root.isValid())
        std::abort();
    const QString home = root.path() + QStringLiteral("/home");
    const QString program = root.path() + QStringLiteral("/program");
    for (const QString& folder : {home + QStringLiteral("/.local/share"), home + QStringLiteral("/.config"),
                                  home + QStringLiteral("/.cache"), program})
        QDir().mkpath(folder);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("TB_PROGRAM_DIR", program.toUtf8());
    qputenv("TB_PLUGIN_SERVER_PORT", "0");
    qunsetenv("DISPLAY");
    qInstallMessageHandler(dropMessage);
    // A check of scripts/fuzz.sh: with TB_FUZZ_CRASH_AT_EXIT=1 the target passes
    // every input and crashes as the process ends, after the application object
    // is gone (handlers registered first run last), where a real crash at exit
    // happened; the script must fail on it.
    if (qEnvironmentVariableIntValue("TB_FUZZ_CRASH_AT_EXIT") == 1)
        std::atexit([] { std::abort(); });
    new QCoreApplication(*argc, *argv);
    // Destroyed as the program destroys it, before the globals at exit: work the
    // targets handed to worker threads ends there.
    std::atexit([] { delete QCoreApplication::instance(); });
}

void runEvents()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions to an event loop it does not run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QByteArray> parts(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size)).split('\0');
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace FuzzKit
