// From selecting a key whose plugin declares an HTML inspector to the page's
// registration at the plugin server: the inspector loads the echo test
// plugin's page, calls its connect function, and the page opens its WebSocket
// and registers. The first selection (which starts the browser's renderer)
// is reported apart from the median of 20 switches between two such keys.
// The engine needs a display; without one this reruns itself under xvfb-run.
#include "../benchkit.h"
#include "core/tbcoreconfiguration.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/browserconfiguration.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "qcefcontext.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <memory>

namespace {

const QString Model = QStringLiteral("TessaBoard[428V4]");

// Copies the three files into target, creating the folder first. QFile::copy never overwrites, so
// a file already there makes this return false; the fresh home avoids that.
bool copyEcho(const QString& target)
{
    const QString source = QStringLiteral(TB_TEST_FIXTURES "/plugins/com.test.echo.sdPlugin");
    QDir().mkpath(target);
    for (const QString& name : {"manifest.json", "plugin.js", "pi.html"}) {
        if (!QFile::copy(source + '/' + name, target + '/' + name))
            return false;
    }
    return true;
}

// The number n is padded to twelve digits, so each key gets an ActionID of its own: n = 2 ends in
// 000000000002. The profile manifest and the cells both build their keys here and so agree.
QJsonObject echoKey(int n)
{
    return {{"UUID", "com.test.echo.act"},
            {"ActionID", QStringLiteral("be4c0000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'))},
            {"Settings", QJsonObject{{"key", n}}},
            {"State", 0},
            {"States", QJsonArray{QJsonObject()}}};
}

// Milliseconds from selecting the cell to its page's registration; -1 when none came.
qint64 selectAndWait(TBPropertyInspectorWidget& inspector, TBActionCanvasLabel* cell)
{
    // The handler is connected before the cell is selected, so the registration cannot slip past.
    // The signal's argument is not looked at: the first registration to arrive ends the wait,
    // which is why selections have to run one after another.
    QEventLoop loop;
    qint64 elapsed = -1;
    QElapsedTimer timer;
    const auto connection = QObject::connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPropertyInspector,
                                             &loop, [&](const QString&) {
                                                 // Read in the handler, so the time the loop takes to
                                                 // unwind is not counted.
                                                 elapsed = timer.elapsed();
                                                 loop.quit();
                                             });
    // Tied to the loop object, so a timer left over from a selection that finished early dies with
    // it and cannot quit a later loop. On a time-out elapsed keeps its -1.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    timer.start();
    inspector.showActionPropertyInspectorWidget(cell);
    loop.exec();
    QObject::disconnect(connection);
    return elapsed;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!rerunUnderXvfbWithoutDisplay(argc, argv, "bench_inspectorpage"))
        return 1;
    // Declared before everything that uses it, so the folder is removed last. The environment
    // below is set before the QApplication is built.
    QTemporaryDir home;
    usePrivateHome(home);
    qputenv("TB_PLUGIN_SERVER_PORT", "0");
    // Where the echo plugin finds its WebSocket package.
    qputenv("TB_TEST_FIXTURES", TB_TEST_FIXTURES);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCefContext::prepareRendering();
    QApplication app(argc, argv);
    // config and app are declared before context, so both outlive the pointers handed to it.
    const QCefConfig config = BrowserConfiguration::config();
    QCefContext context(&app, &config);

    if (!copyEcho(Utilities::getPluginsPath() + QStringLiteral("/com.test.echo.sdPlugin"))) {
        std::fprintf(stderr, "bench_inspectorpage: cannot install the echo plugin\n");
        return 1;
    }
    TBPluginManager* plugins = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    plugins->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    plugins->pluginManifests();

    const QString profileName = QStringLiteral("BENCHPI1-0000-0000-0000-000000000000.sdProfile");
    const QString profilePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + '/' + profileName);
    QDir().mkpath(profilePath);
    QFile manifest(profilePath + QStringLiteral("/manifest.json"));
    // write() gives -1 on failure, so the test for 0 or less catches an error as well as an empty
    // write. The two actions are the same ones the cells receive below.
    if (!manifest.open(QIODevice::WriteOnly)
        || manifest.write(QJsonDocument(QJsonObject{{"Actions", QJsonObject{{"0,0", echoKey(1)}, {"1,0", echoKey(2)}}},
                                                    {"DeviceUUID", Model},
                                                    {"Name", "Bench"},
                                                    {"Version", "1.0"}})
                              .toJson())
               <= 0)
        return 1;
    manifest.close();

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(Model);
    Utilities::setCurrentDevice(Model);
    TBPropertyInspectorWidget inspector;
    inspector.show();
    // Each cell holds a pointer to device, which therefore has to outlive the cells.
    std::vector<std::unique_ptr<TBActionCanvasLabel>> cells;
    // n is the cell's location and the number of its key, so cells[0] shows echoKey(1) and
    // cells[1] shows echoKey(2).
    for (int n = 1; n <= 2; ++n) {
        cells.push_back(std::make_unique<TBActionCanvasLabel>(&device));
        TBActionCanvasLabel* cell = cells.back().get();
        cell->setActionLocation(n);
        cell->setProfileKey(profileName);
        cell->setProfilePath(profilePath);
        cell->resetAction();
        cell->setActionData(ActionData::fromJson(echoKey(n)));
    }

    const qint64 first = selectAndWait(inspector, cells[0].get());
    std::vector<qint64> switches;
    // cells[0] is already selected, so the switches begin with cells[1] and then alternate; every
    // selection is of the other key.
    for (int i = 0; i < 20; ++i)
        switches.push_back(selectAndWait(inspector, cells[(i + 1) % 2].get()));
    // The inspector leaves the last cell before the cells are destroyed, and the shared managers
    // go while the application and browser context still exist.
    inspector.showSelectActionTipsWidget();
    cells.clear();
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();

    // Checked after the releases, so a failed run shuts down the same way. It must precede the
    // statistics, where a -1 would pass as the minimum.
    if (first < 0 || std::count(switches.begin(), switches.end(), -1) > 0) {
        std::fprintf(stderr, "bench_inspectorpage: a page did not register within 30 s\n");
        return 1;
    }
    std::sort(switches.begin(), switches.end());
    // Indexes 9 and 10 are the middle of exactly 20 sorted values and must change with the loop
    // count. Dividing by 2.0 keeps halves: 41 and 42 give 41.5.
    const double median = (switches[9] + switches[10]) / 2.0;
    std::printf("inspector page, click to registration: first %lld ms, median of 20 switches %.1f ms "
                "(min %lld, max %lld; target under 250 ms)\n",
                static_cast<long long>(first), median, static_cast<long long>(switches.front()),
                static_cast<long long>(switches.back()));
    return 0;
}
