/*
 * Starts the system-monitor plugin as a child process, lets it connect back to a WebSocket server
 * inside the test, and checks the titles it sends for its keys. An environment variable points the
 * plugin at a made-up file tree, so most readings have one exact expected value. Incoming messages
 * are kept in order of arrival, and the tests use positions in that list to tell earlier titles
 * from later ones. A test must see the plugin's first message before it sends anything, because
 * there is no socket until then. Each one ends by closing the socket and expecting a normal exit.
 */
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

// The system-monitor plugin executable against a WebSocket server of the test,
// reading a fixture tree of /proc and /sys files.
class TestSystemMonitor : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Members are destroyed in reverse order, so the process is gone before the server it
        // talks to.
        std::unique_ptr<QWebSocketServer> server;
        std::unique_ptr<QProcess> process;
        // Null until the plugin connects; the server stays its owner.
        QWebSocket* socket = nullptr;
        QList<QJsonObject> received;
    };

    static bool write(const QString& root, const QString& relative, const QByteArray& content)
    {
        const QString path = root + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A short write counts as a failure too, so a half-written fixture file cannot pass for a
        // reading.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    static QString fixture()
    {
        const QString root = qEnvironmentVariable("TB_TEST_TMP") + "/sysroot";
        // Some entries are decoys. The acpitz sensor at 99000 would give 99°C instead of the 45°C
        // expected from k10temp, and MemFree would give 90% instead of 52%.
        const QList<QPair<QString, QByteArray>> files = {
            {"proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 100 0 100 700 100 0 0 0 0 0\n"},
            {"proc/meminfo", "MemTotal:        1000 kB\nMemFree:          100 kB\nMemAvailable:     480 kB\n"},
            {"sys/class/hwmon/hwmon0/name", "acpitz\n"},
            {"sys/class/hwmon/hwmon0/temp1_input", "99000\n"},
            {"sys/class/hwmon/hwmon1/name", "k10temp\n"},
            {"sys/class/hwmon/hwmon1/temp1_input", "45000\n"},
            {"sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2000000\n"},
            {"sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "2800000\n"},
            {"sys/class/powercap/intel-rapl:0/energy_uj", "5000000\n"},
            {"proc/net/dev", "Inter-|   Receive                            |  Transmit\n"
                             " face |bytes    packets errs drop fifo frame compressed multicast|bytes\n"
                             "    lo: 9999 1 0 0 0 0 0 0 9999 1 0 0 0 0 0 0\n"
                             "  eth0: 2000000 10 0 0 0 0 0 0 40000 5 0 0 0 0 0 0\n"},
            {"sys/block/sda/size", "100\n"},
            {"sys/block/loop0/size", "100\n"},
            {"proc/diskstats", "   8       0 sda 10 0 6400 0 5 0 800 0 0 0 0\n"
                               "   7       0 loop0 10 0 99999 0 5 0 99999 0 0 0 0\n"},
            {"sys/class/drm/card0-DP-1/status", "connected\n"},
            {"sys/class/drm/card0/device/hwmon/hwmon3/temp1_input", "60000\n"},
            {"sys/class/drm/card0/device/pp_dpm_sclk", "0: 500Mhz\n1: 1200Mhz *\n"},
            {"sys/class/drm/card0/device/pp_dpm_mclk", "0: 875Mhz *\n1: 1000Mhz\n"},
            {"sys/class/drm/card0/device/gpu_busy_percent", "30\n"},
            {"sys/class/drm/card0/device/mem_info_vram_used", "180\n"},
            {"sys/class/drm/card0/device/mem_info_vram_total", "1000\n"},
        };
        for (const auto& file : files) {
            // An empty path tells the caller that the tree is incomplete.
            if (!write(root, file.first, file.second))
                return {};
        }
        return root;
    }

    // The plugin started on root, connected to a server of the test.
    static std::unique_ptr<Run> start(const QString& root)
    {
        auto run = std::make_unique<Run>();
        run->server = std::make_unique<QWebSocketServer>("test", QWebSocketServer::NonSecureMode);
        // Port 0 lets the system pick a free one, which the plugin then gets on its command line.
        if (!run->server->listen(QHostAddress::LocalHost, 0))
            return nullptr;
        // The lambdas keep this plain pointer. It stays valid when the unique_ptr is returned,
        // since the Run itself does not move.
        Run* r = run.get();
        connect(run->server.get(), &QWebSocketServer::newConnection, [r]() {
            r->socket = r->server->nextPendingConnection();
            connect(r->socket, &QWebSocket::textMessageReceived, [r](const QString& message) {
                // Text that is not a JSON object is stored as an empty object, so it still takes
                // up a position in the list.
                r->received.append(QJsonDocument::fromJson(message.toUtf8()).object());
            });
        });
        run->process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Added to a copy of the test's own environment, so the plugin still finds its libraries
        // and display settings there.
        env.insert("TB_SYSMON_ROOT", root);
        run->process->setProcessEnvironment(env);
        run->process->setProcessChannelMode(QProcess::ForwardedChannels);
        // The start is not awaited here. A plugin that cannot be started shows up in the tests as
        // a timeout on the first message.
        run->process->start(qEnvironmentVariable("TB_PROGRAM_DIR")
                                + "/plugins/com.velmora.tessaboard.system.monitor.sdPlugin/SystemMonitorPlugin",
                            {"-port", QString::number(run->server->serverPort()), "-pluginUUID", "MONITORUUID",
                             "-registerEvent", "registerPlugin", "-info", "{}"});
        return run;
    }

    static void send(Run* run, const QString& event, const QString& action, const QString& context)
    {
        const QJsonObject message{{"event", event}, {"action", action}, {"context", context},
                                  {"device", "TessaBoard[428V4]"}, {"payload", QJsonObject()}};
        // Needs the socket, so callers wait for the registration message first.
        run->socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // The first title that came for the context after message number `from`; its index in `at`.
    static QString titleAfter(Run* run, const QString& context, int from, int* at = nullptr)
    {
        // Begins at from itself. With no match it returns an empty string and leaves the index
        // untouched; an empty title looks the same to callers, who go on waiting.
        for (int i = from; i < run->received.size(); ++i) {
            const QJsonObject& m = run->received.at(i);
            if (m.value("event").toString() == "setTitle" && m.value("context").toString() == context) {
                if (at)
                    *at = i;
                return m.value("payload").toObject().value("title").toString();
            }
        }
        return QString();
    }

    static void finish(Run* run)
    {
        // Closing the connection is the only signal to stop: the plugin has to end by itself, with
        // code 0. The checks below return from this helper alone, so tests call it last.
        run->socket->close();
        QVERIFY(run->process->waitForFinished(30000));
        QCOMPARE(run->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run->process->exitCode(), 0);
    }

    static QStringList actions()
    {
        // The same twelve names as in the rows of readingsOfTheFixture_data; a new action belongs
        // in both.
        return {"cpu", "memory", "cpu.temperature", "Cpu_Clock", "Cpu_Package_Power", "NetWork", "PhysicalDisk",
                "Gpu_Temperature", "Gpu_Core_Clock", "Gpu_Core_Usage", "Gpu_Memory_Clock", "Gpu_Memory_Usage"};
    }

private slots:
    void readingsOfTheFixture_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("pattern");
        // Accepts "0 KB/s" as well as "1.5 MB/s", with at most one decimal.
        const QString rate = "[0-9]+(\\.[0-9])? [KM]B/s";
        QTest::newRow("cpu") << "cpu" << "[0-9]+%";
        // 1000 kB in total less 480 kB available is 520 kB in use, or 52%.
        QTest::newRow("memory") << "memory" << "52%";
        // The file holds thousandths of a degree: 45000 is 45°C.
        QTest::newRow("cpu temperature") << "cpu.temperature" << "45°C";
        // The mean of both cores: (2000000 + 2800000) / 2 = 2400000 kHz, or 2400 MHz.
        QTest::newRow("cpu clock") << "Cpu_Clock" << "2400 MHz";
        QTest::newRow("cpu power") << "Cpu_Package_Power" << "[0-9]+\\.[0-9] W";
        // One title of two lines, received above sent.
        QTest::newRow("network") << "NetWork" << "↓" + rate + "\n↑" + rate;
        QTest::newRow("disk") << "PhysicalDisk" << "R " + rate + "\nW " + rate;
        QTest::newRow("gpu temperature") << "Gpu_Temperature" << "60°C";
        // The star in the clock table marks the level in use, here the second one; for the memory
        // clock it is the first, 875 MHz.
        QTest::newRow("gpu clock") << "Gpu_Core_Clock" << "1200 MHz";
        QTest::newRow("gpu usage") << "Gpu_Core_Usage" << "30%";
        QTest::newRow("gpu memory clock") << "Gpu_Memory_Clock" << "875 MHz";
        // 180 of 1000 bytes used is 18%.
        QTest::newRow("gpu memory usage") << "Gpu_Memory_Usage" << "18%";
    }

    void readingsOfTheFixture()
    {
        QFETCH(QString, action);
        QFETCH(QString, pattern);
        const QString root = fixture();
        QVERIFY(!root.isEmpty());
        auto run = start(root);
        QVERIFY(run);
        QTRY_VERIFY_WITH_TIMEOUT(!run->received.isEmpty(), 30000);
        // Registration comes first.
        QCOMPARE(run->received.first(), QJsonObject({{"event", "registerPlugin"}, {"uuid", "MONITORUUID"}}));
        // The search starts after what has arrived so far, so only an answer to the key below can
        // match.
        const int from = run->received.size();
        send(run.get(), "willAppear", "com.velmora.stream." + action, "KEY1");
        QTRY_VERIFY_WITH_TIMEOUT(!titleAfter(run.get(), "KEY1", from).isEmpty(), 30000);
        const QString title = titleAfter(run.get(), "KEY1", from);
        // The pattern must cover the whole title: without anchoring, "152%" would pass for "52%".
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(title).hasMatch(),
                 qPrintable(title));
        finish(run.get());
    }

    void missingSourcesShowNotAvailable()
    {
        // The directory exists but holds no files, so every source is missing at once.
        const QString empty = qEnvironmentVariable("TB_TEST_TMP") + "/empty-root";
        QVERIFY(QDir().mkpath(empty));
        auto run = start(empty);
        QVERIFY(run);
        QTRY_VERIFY_WITH_TIMEOUT(!run->received.isEmpty(), 30000);
        const int from = run->received.size();
        for (const QString& action : actions())
            send(run.get(), "willAppear", "com.velmora.stream." + action, "KEY-" + action);
        // All keys are on show before the first check, so one missing source must not keep the
        // others from being answered. The first title of each key is compared, which rules out a
        // wrong value shown before N/A.
        for (const QString& action : actions()) {
            QTRY_VERIFY_WITH_TIMEOUT(!titleAfter(run.get(), "KEY-" + action, from).isEmpty(), 30000);
            QCOMPARE(titleAfter(run.get(), "KEY-" + action, from), QString("N/A"));
        }
        finish(run.get());
    }

    void noTitleAfterWillDisappear()
    {
        auto run = start(fixture());
        QVERIFY(run);
        QTRY_VERIFY_WITH_TIMEOUT(!run->received.isEmpty(), 30000);
        send(run.get(), "willAppear", "com.velmora.stream.memory", "GONE");
        send(run.get(), "willAppear", "com.velmora.stream.cpu", "STAYS");
        // GONE was sent before STAYS, so a title for STAYS shows that the plugin has also handled
        // the appearance of GONE.
        QTRY_VERIFY_WITH_TIMEOUT(!titleAfter(run.get(), "STAYS", 0).isEmpty(), 30000);
        send(run.get(), "willDisappear", "com.velmora.stream.memory", "GONE");
        // The plugin answers an appearance at once, in message order: whatever it
        // sends after this title it sent after handling the disappearance.
        send(run.get(), "willAppear", "com.velmora.stream.NetWork", "FENCE");
        int fence = -1;
        // Stores the position of the fence title. If that is 5, for example, the searches below
        // start at 6.
        QTRY_VERIFY_WITH_TIMEOUT(!titleAfter(run.get(), "FENCE", 0, &fence).isEmpty(), 30000);
        // A title of the key still on show, sent by a later round.
        int later = -1;
        QTRY_VERIFY_WITH_TIMEOUT(!titleAfter(run.get(), "STAYS", fence + 1, &later).isEmpty(), 30000);
        // A second title for STAYS after the fence leaves time for a further round, in which a key
        // wrongly kept would get its title too.
        QTRY_VERIFY_WITH_TIMEOUT(!titleAfter(run.get(), "STAYS", later + 1).isEmpty(), 30000);
        // Titles for GONE before the fence are allowed, since they may have been sent before the
        // disappearance was handled.
        QCOMPARE(titleAfter(run.get(), "GONE", fence + 1), QString());
        finish(run.get());
    }
};

QTEST_MAIN(TestSystemMonitor)
#include "tst_systemmonitor.moc"
