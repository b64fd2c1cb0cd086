#pragma once

// What the benchmarks share: waiting on the event loop, percentiles, timed
// round trips to a plugin's answer, a private home for the run, and the
// benchmark plugins' installation.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "utilities.h"

// Runs the event loop until condition holds; false when milliseconds passed
// first. restMs sleeps between turns, leaving the processor to child programs.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 60000, int restMs = 0)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (restMs > 0)
            QThread::msleep(restMs);
    }
    return true;
}

inline double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, int(fraction * values.size())));
}

// Microseconds from each call of send to the answer it expects ("pong <i>"
// when expected is empty); what names the measurement when an answer is
// missing. after runs untimed after each answer.
inline QList<double> trips(int count, const QString& expected, const QString& what, QString& lastAnswer,
                           const std::function<void(int)>& send, const std::function<void()>& after = {})
{
    QList<double> out;
    for (int i = 0; i < count; ++i) {
        lastAnswer.clear();
        const QString wanted = expected.isEmpty() ? QStringLiteral("pong %1").arg(i) : expected;
        QElapsedTimer timer;
        timer.start();
        send(i);
        if (!waitFor([&]() { return lastAnswer == wanted; })) {
            fprintf(stderr, "no answer %s (%s)\n", qPrintable(wanted), qPrintable(what));
            return {};
        }
        out.append(timer.nsecsElapsed() / 1000.0);
        if (after)
            after();
    }
    return out;
}

// Home, data and configuration folders of the run inside home.
inline void usePrivateHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
}

// A runtime folder inside home (the virtual deck's socket lives there).
inline void usePrivateRuntimeDir(const QTemporaryDir& home)
{
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

// Any free port for the plugin server and no screen, unless the caller chose.
inline void useAnyPortOffscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("TB_PLUGIN_SERVER_PORT"))
        qputenv("TB_PLUGIN_SERVER_PORT", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Without a display, runs this benchmark again under xvfb-run; false when that
// cannot start.
inline bool rerunUnderXvfbWithoutDisplay(int argc, char* argv[], const char* name)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    ::execvp("xvfb-run", args.data());
    std::fprintf(stderr, "%s: needs a display or xvfb-run\n", name);
    return false;
}

// Copies a benchmark plugin's manifest and script from source (its .sdPlugin
// folder) into the plugins folder; the installed folder, or empty (with a line
// on stderr) when it cannot.
inline QString installBenchPlugin(const QString& source)
{
    const QString folder = Utilities::getPluginsPath() + QLatin1Char('/') + QFileInfo(source).fileName();
    QDir().mkpath(folder);
    for (const char* name : {"manifest.json", "plugin.js"}) {
        if (!QFile::copy(source + QLatin1Char('/') + QLatin1String(name),
                         folder + QLatin1Char('/') + QLatin1String(name))) {
            fprintf(stderr, "cannot install the benchmark plugin into %s\n", qPrintable(folder));
            return QString();
        }
    }
    return folder;
}

// Keeps the latest message a plugin logged (the benchmark plugins' answers)
// in lastAnswer, which must outlive the plugin server.
inline void keepLastAnswer(QString& lastAnswer)
{
    QObject::connect(TBPluginServer::instance(), &TBPluginServer::sigPrintLog,
                     [&lastAnswer](const QString& message) { lastAnswer = message; });
}

// Installs and loads a benchmark plugin and waits for its registration, whose
// context uuid keeps (uuid must outlive the plugin server); false, with a line
// on stderr, when it does not register.
inline bool installAndRegisterBenchPlugin(const QString& source, QString& uuid)
{
    const QString folder = installBenchPlugin(source);
    if (folder.isEmpty())
        return false;
    QObject::connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin,
                     [&uuid](const QString& context) { uuid = context; });
    TBPluginManager::instance()->loadPlugin(folder);
    if (!waitFor([&]() { return !uuid.isEmpty(); })) {
        fprintf(stderr, "the benchmark plugin did not register\n");
        return false;
    }
    return true;
}

// Before the application of a benchmark whose plugin runs on bench/protocol's
// common.js (benchDir is that folder): the run's private home,
// $TB_BENCH_PROTOCOL_DIR for the plugin's script, any free port and no screen
// by default.
inline void prepareProtocolBench(const QTemporaryDir& home, const QString& benchDir)
{
    usePrivateHome(home);
    qputenv("TB_BENCH_PROTOCOL_DIR", benchDir.toUtf8());
    useAnyPortOffscreenByDefault();
}

// With the application running: quiet info lines, then the protocol benchmark
// plugin installed and registered (its context in uuid) and its answers kept
// in lastAnswer; both must outlive the plugin server. False, with a line on
// stderr, when the plugin does not register.
inline bool startProtocolBenchPlugin(const QString& benchDir, QString& uuid, QString& lastAnswer)
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    if (!installAndRegisterBenchPlugin(benchDir + QStringLiteral("/com.bench.protocol.sdPlugin"), uuid))
        return false;
    keepLastAnswer(lastAnswer);
    return true;
}

// count presses (press sends one, answered by "pong 0"; release runs untimed
// after each) beside as many of the plugin server's own event round trips
// (didReceiveGlobalSettings with a ping), alternated in slices so that both
// see the same machine; then prints their p50 and p99 (the presses' named
// what). False when an answer was missing.
inline bool pressesBesideRoundTrips(int count, int slice, const QString& uuid, QString& lastAnswer,
                                    const QString& what, const std::function<void()>& press,
                                    const std::function<void()>& release, double& pressP50, double& pressP99,
                                    double& roundP50)
{
    TBPluginServer* server = TBPluginServer::instance();
    QList<double> rounds;
    QList<double> presses;
    for (int done = 0; done < count; done += slice) {
        const int size = qMin(slice, count - done);
        rounds += trips(size, QString(), QStringLiteral("round trip"), lastAnswer, [server, &uuid](int i) {
            server->sendDidReceiveGlobalSettings(uuid, QJsonObject{{"ping", i}});
        });
        presses += trips(size, QStringLiteral("pong 0"), what, lastAnswer, [&press](int) { press(); }, release);
    }
    if (rounds.size() != count || presses.size() != count)
        return false;
    pressP50 = percentile(presses, 0.5);
    pressP99 = percentile(presses, 0.99);
    roundP50 = percentile(rounds, 0.5);
    printf("%-36s %12s %12s\n", "", "p50 (us)", "p99 (us)");
    printf("%-36s %12.1f %12.1f\n", qPrintable(what + QStringLiteral(" -> plugin answer")), pressP50, pressP99);
    printf("%-36s %12.1f %12.1f\n", "server event -> plugin answer", roundP50, percentile(rounds, 0.99));
    return true;
}
