// The OBS panel's mirror of 200 scenes of 50 items each (10 of them groups of
// 5 children): from the scene list's answer to the last group list handled,
// against the stand-in server, in rounds that alternate with a bare client
// asking the same 2,200 lists (the server's own answer time). Then 1,000
// enable events straight into the panel, alternating with an event the panel
// ignores (the cost of the signal alone).
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cstdio>
#include <memory>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "../benchkit.h"
#include "utilities.h"

namespace {

constexpr int kScenes = 200;
constexpr int kItems = 40;  // plain items per scene, besides the groups
constexpr int kGroups = 10;
constexpr int kChildren = 5;
constexpr int kRounds = 11;
constexpr int kEvents = 1000;

QString sceneName(int s) { return QStringLiteral("Scene %1").arg(s); }
// The scene number is part of a group's name because group lists are stored and requested by name
// alone; two groups sharing a name would overwrite each other's entry in main.
QString groupName(int s, int g) { return QStringLiteral("Scene %1 Group %2").arg(s).arg(g); }

// Ids count from 1 and the index is id - 1, so item 41 sits at index 40. Only isGroup tells a
// group from a plain item here; sourceType is the same for both.
QJsonObject item(int id, const QString& source, bool isGroup)
{
    return QJsonObject{{"sceneItemId", id},         {"sceneItemIndex", id - 1}, {"sourceName", source},
                       {"isGroup", isGroup},        {"sceneItemEnabled", true}, {"sourceType", "OBS_SOURCE_TYPE_INPUT"},
                       {"sceneItemLocked", false}, {"sceneItemBlendMode", "OBS_BLEND_NORMAL"}};
}

// Owns the server's child process and talks to it in lines: orders go to its input, and its output
// gives first the port, then one line starting with {"done" for each order carried out.
class Fake
{
public:
    bool start()
    {
        // The child's error output goes straight to this program's, which leaves its standard
        // output holding only what readLines parses.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TB_FAKE_OBS), QStringLiteral("--quiet")});
        if (!process.waitForStarted(10000))
            return false;
        // The comma drops readLines' empty result and tests the port, so the wait lasts until a
        // number has been read or 10 s are over.
        return waitFor([this] { return readLines(), port != 0; }, 10000);
    }
    ~Fake()
    {
        process.closeWriteChannel();
        process.kill();
        process.waitForFinished(10000);
    }
    bool command(const QJsonObject& order)
    {
        // Counted before the write, so an answer to this order is what raises done above it.
        // Orders therefore go one at a time, each as a single line, since compact JSON holds no
        // line breaks.
        const int before = done;
        process.write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
        return waitFor([&] { return readLines(), done > before; }, 60000);
    }
    void readLines()
    {
        // A line still without its end stays in the buffer for the next call. Text that is not a
        // number leaves port at 0, so the next line is tried as the port.
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (port == 0)
                port = line.toInt();
            else if (line.startsWith("{\"done\""))
                ++done;
        }
    }
    QProcess process;
    int port = 0;
    int done = 0;
};

// A bare client: the handshake, then the same lists the panel asks for.
double referenceRound(int port)
{
    QWebSocket socket;
    QElapsedTimer timer;
    int lists = 0;
    int groups = 0;
    int sent = 0;
    auto request = [&](const QString& type, const QString& scene) {
        const QJsonObject d{{"requestType", type},
                            {"requestId", QStringLiteral("r%1").arg(++sent)},
                            {"requestData", QJsonObject{{"sceneName", scene}}}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"op", 6}, {"d", d}}).toJson(QJsonDocument::Compact)));
    };
    // The answers drive the whole round: op 0 is answered with op 1, op 2 sends all scene requests
    // at once, and each scene list sends the requests for its own groups while other scenes are
    // still outstanding.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        const int op = m.value("op").toInt();
        const QJsonObject d = m.value("d").toObject();
        if (op == 0) {
            socket.sendTextMessage(QStringLiteral(R"({"op":1,"d":{"rpcVersion":1}})"));
        } else if (op == 2) {
            // Started after the handshake, so the connection's setup is not in the result.
            timer.start();
            for (int s = 0; s < kScenes; ++s)
                request(QStringLiteral("GetSceneItemList"), sceneName(s));
        } else if (op == 7 && d.value("requestType") == QLatin1String("GetSceneItemList")) {
            ++lists;
            for (const QJsonValue& v : d.value("responseData").toObject().value("sceneItems").toArray()) {
                if (v.toObject().value("isGroup").toBool())
                    request(QStringLiteral("GetGroupSceneItemList"), v.toObject().value("sourceName").toString());
            }
        } else if (op == 7) {
            // Only two request types are ever sent, so an op 7 answer that is not a scene list
            // counts as a group list.
            ++groups;
        }
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    // Complete at 200 scene lists and 200 x 10 = 2,000 group lists; -1 marks a round that timed
    // out.
    if (!waitFor([&] { return lists == kScenes && groups == kScenes * kGroups; }))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    socket.close();
    // Waits for the connection to end so that its closing does not overlap the panel's round that
    // follows.
    waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    return ms;
}

std::unique_ptr<OBSPropertyInspector> panelRound(int port, double* ms)
{
    // Removed before the panel is built, so that no round starts from a database an earlier one
    // left behind.
    QFile::remove(Utilities::getDatabasePath());
    auto panel = std::make_unique<OBSPropertyInspector>();
    OBSWebSocketClient* client = panel->client();
    QElapsedTimer timer;
    int lists = 0;
    int groups = 0;
    // Connected after the panel's own slots: each runs once the panel has
    // handled the answer. The scene collections come right before the scenes.
    const QList<QMetaObject::Connection> watches{
        QObject::connect(client, &OBSWebSocketClient::sigGetSceneCollectionList, [&] { timer.start(); }),
        QObject::connect(client, &OBSWebSocketClient::sigGetSceneItemList, [&] { ++lists; }),
        QObject::connect(client, &OBSWebSocketClient::sigGetGroupSceneItemList, [&] { ++groups; })};
    // Connects the way a user would, through the window's own fields. The object names must match
    // the panel's, as findChild returns null for an unknown name; both fields are filled before
    // the click.
    QWidget* w = panel->connectionWindow();
    w->findChild<QLineEdit*>(QStringLiteral("obsServerHost"))->setText(QStringLiteral("127.0.0.1"));
    w->findChild<QLineEdit*>(QStringLiteral("obsServerPort"))->setText(QString::number(port));
    w->findChild<QPushButton*>(QStringLiteral("obsConnectButton"))->click();
    const bool complete = waitFor([&] { return lists == kScenes && groups == kScenes * kGroups; });
    *ms = complete ? timer.nsecsElapsed() / 1e6 : -1;
    // The watches write to this function's locals by reference, and the panel outlives them: main
    // goes on using the last one.
    for (const QMetaObject::Connection& c : watches)
        QObject::disconnect(c);
    return panel;
}

void dropPanel(std::unique_ptr<OBSPropertyInspector>& panel)
{
    panel.reset();
    // Carries out pending deleteLater calls now, because processEvents alone does not do so
    // outside a running event loop. An empty pointer, as in the first round, is fine.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void report(const char* what, const QList<double>& values, const char* unit)
{
    printf("%-44s median %9.3f %s   spread %.3f – %.3f (p10–p90, n=%d)\n", what, percentile(values, 0.5), unit,
           percentile(values, 0.1), percentile(values, 0.9), int(values.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which reads it; a platform the user chose
    // stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The panel keeps the server password in the keychain: never the user's.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Declared before the application, the server and the panel, so the directory is removed after
    // all of them are gone.
    QTemporaryDir home;
    usePrivateHome(home);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QDir().mkpath(Utilities::getConfigPath());

    Fake fake;
    if (!fake.start()) {
        fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    QJsonArray scenes;
    QJsonObject sceneLists;
    QJsonObject groupLists;
    for (int s = 0; s < kScenes; ++s) {
        scenes.append(QJsonObject{{"sceneName", sceneName(s)}, {"sceneIndex", s}});
        QJsonArray items;
        for (int i = 1; i <= kItems; ++i)
            items.append(item(i, QStringLiteral("Scene %1 Source %2").arg(s).arg(i), false));
        for (int g = 0; g < kGroups; ++g) {
            // Group ids follow the plain items: g = 0 gives 41 and g = 9 gives 50. Children start
            // again at 1 within each group.
            items.append(item(kItems + 1 + g, groupName(s, g), true));
            QJsonArray children;
            for (int c = 1; c <= kChildren; ++c)
                children.append(item(c, QStringLiteral("Scene %1 Group %2 Child %3").arg(s).arg(g).arg(c), false));
            // Keyed by the group's name, which the bare client sends as sceneName when it asks for
            // a group's list.
            groupLists.insert(groupName(s, g), QJsonObject{{"sceneItems", children}});
        }
        sceneLists.insert(sceneName(s), QJsonObject{{"sceneItems", items}});
    }
    // The second order is sent only once the first is done; either failing ends the run.
    if (!fake.command({{"reply", QJsonObject{{"GetSceneList", QJsonObject{{"currentProgramSceneName", sceneName(0)},
                                                                          {"scenes", scenes}}}}}})
        || !fake.command({{"replyByScene", QJsonObject{{"GetSceneItemList", sceneLists},
                                                       {"GetGroupSceneItemList", groupLists}}}})) {
        fprintf(stderr, "the stand-in server took no answers\n");
        return 1;
    }

    printf("OBS mirror: %d scenes x %d items (%d groups of %d children), %d rounds each, alternating\n", kScenes,
           kItems + kGroups, kGroups, kChildren, kRounds);
    QList<double> mirror;
    QList<double> reference;
    std::unique_ptr<OBSPropertyInspector> panel;
    for (int round = 0; round < kRounds; ++round) {
        // The previous panel goes before the reference runs, so the bare client is measured
        // without a panel alive beside it. The last round's panel stays for the events below.
        dropPanel(panel);
        const double ref = referenceRound(fake.port);
        double ms = 0;
        panel = panelRound(fake.port, &ms);
        if (ref < 0 || ms < 0) {
            fprintf(stderr, "round %d: answers missing\n", round);
            return 1;
        }
        reference << ref;
        mirror << ms;
    }
    report("the panel's mirror", mirror, "ms");
    report("reference: a bare client, the same lists", reference, "ms");

    // The events: top-level items and items inside groups, each beside an
    // event the panel ignores.
    OBSWebSocketClient* client = panel->client();
    QList<double> enable;
    QList<double> ignored;
    // Even i hits a plain item, odd i a group's child, and i % 4 picks the new state. For i = 7:
    // scene 7, child 1 + 7 % 5 = 3 of "Scene 7 Group 7", disabled.
    for (int i = 0; i < kEvents; ++i) {
        const int s = i % kScenes;
        QElapsedTimer timer;
        timer.start();
        if (i % 2 == 0)
            emit client->sigSceneItemEnableStateChanged(i % 4 == 0, 1 + i % kItems, sceneName(s));
        else
            emit client->sigSceneItemEnableStateChanged(i % 4 == 1, 1 + i % kChildren, groupName(s, i % kGroups));
        // An emit returns only after its directly connected slots have run, so their work is in
        // this time; nanoseconds / 1e3 gives µs.
        enable << timer.nsecsElapsed() / 1e3;
        // Restarted after the append, which keeps the list's own cost out of the second time.
        timer.start();
        emit client->sigSceneItemSelected(1 + i % kItems, sceneName(s));
        ignored << timer.nsecsElapsed() / 1e3;
    }
    report("SceneItemEnableStateChanged, handled", enable, "µs");
    report("reference: an event the panel ignores", ignored, "µs");
    dropPanel(panel);
    return 0;
}
