// bench_pluginstartup [plugins=50] [rounds=5]
//
// Starts that many copies of the echo test plugin (Node.js; the ws package
// must be installed in tests/fixtures/plugins, as scripts/test.sh does) in a
// temporary data root and measures, per round, the time until every copy has
// registered with the plugin server, and until every copy has received its
// first event (each watches the application "node", so registration sends
// "applicationDidLaunch" at once). The first round goes through the program's
// own installed-plugin scan; the later ones stop every plugin and load each
// folder again.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include "../benchkit.h"

namespace {

const QString fixture = QStringLiteral(TB_FIXTURES_DIR "/plugins/com.test.echo.sdPlugin");

bool installCopy(const QString& folder)
{
    QDir().mkpath(folder);
    QFile manifestFile(fixture + QStringLiteral("/manifest.json"));
    if (!manifestFile.open(QIODevice::ReadOnly) || !QFile::copy(fixture + QStringLiteral("/plugin.js"), folder + QStringLiteral("/plugin.js")))
        return false;
    QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    manifest.insert(QStringLiteral("ApplicationsToMonitor"),
                    QJsonObject{{QStringLiteral("windows"), QJsonArray{QStringLiteral("node")}}});
    QFile out(folder + QStringLiteral("/manifest.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(manifest).toJson()) > 0;
}

int framesReceived(const QString& echoLog)
{
    QFile file(echoLog);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QSet<QString> plugins;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.contains(QStringLiteral("frame")))
            plugins.insert(entry.value(QStringLiteral("uuid")).toString());
    }
    return plugins.size();
}

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    usePrivateHome(home);
    qputenv("TB_TEST_FIXTURES", TB_FIXTURES_DIR);
    useAnyPortOffscreenByDefault();
    const QString echoLog = home.path() + QStringLiteral("/echo.log");
    qputenv("TB_ECHO_LOG", echoLog.toUtf8());

    QApplication app(argc, argv);
    // One line per plugin and round would bury the results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QStringList folders;
    for (int i = 0; i < count; ++i) {
        folders.append(Utilities::getPluginsPath() + QStringLiteral("/com.test.echo%1.sdPlugin").arg(i, 3, 10, QLatin1Char('0')));
        if (!installCopy(folders.last())) {
            fprintf(stderr, "cannot install the echo plugin into %s\n", qPrintable(folders.last()));
            return 1;
        }
    }

    TBPluginServer* server = TBPluginServer::instance();
    int registered = 0;
    QObject::connect(server, &TBPluginServer::sigRegisterPlugin, [&registered]() { ++registered; });
    TBPluginManager* manager = TBPluginManager::instance();

    QList<qint64> registerTimes;
    QList<qint64> eventTimes;
    for (int round = 0; round < rounds; ++round) {
        registered = 0;
        QFile::remove(echoLog);
        QElapsedTimer timer;
        timer.start();
        if (round == 0) {
            manager->pluginManifests();
        } else {
            for (const QString& folder : folders)
                manager->loadPlugin(folder);
        }
        if (!waitFor([&]() { return registered >= count; }, 120000, 1)) {
            fprintf(stderr, "only %d of %d plugins registered\n", registered, count);
            return 1;
        }
        registerTimes.append(timer.elapsed());
        if (!waitFor([&]() { return framesReceived(echoLog) >= count; }, 120000, 1)) {
            fprintf(stderr, "not every plugin received its first event\n");
            return 1;
        }
        eventTimes.append(timer.elapsed());
        printf("round %d: %d plugins registered after %lld ms, first events received after %lld ms\n", round,
               count, registerTimes.last(), eventTimes.last());
        fflush(stdout);
        for (const QString& folder : folders)
            manager->stopPluginByName(QFileInfo(folder).fileName());
    }
    std::sort(registerTimes.begin(), registerTimes.end());
    std::sort(eventTimes.begin(), eventTimes.end());
    printf("median of %d rounds: registered %lld ms, first events %lld ms\n", rounds,
           registerTimes.at(rounds / 2), eventTimes.at(rounds / 2));
    TBPluginManager::release();
    TBPluginServer::release();
    return 0;
}
