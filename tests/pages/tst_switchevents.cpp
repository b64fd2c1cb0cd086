// What a real plugin (the echo test plugin, run by Node.js) is told when the
// keys of a deck change under it: through the main window, in-process, with a
// real virtual deck, every key of the old page gets willDisappear before any
// key of the new page gets willAppear, for a page bar click, a folder opened
// and left, and a profile switch.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QPushButton>
#include <QtTest>

#include <climits>
#include <memory>

using namespace PluginHostKit;
using MainWindowKit::place;

namespace {

const QString EchoAction = QStringLiteral("com.test.echo.act");
const QString FolderAction = QStringLiteral("com.velmora.tessaboard.profile.openchild");

enum Road { PageBar, OpenFolder, LeaveFolder, ProfileSwitch };

ProfileInformation informationOf(const ProfileData& profile)
{
    ProfileInformation information;
    information.profileName = profile.profileName;
    information.profilePath = profile.profilePath;
    information.deviceUUID = profile.deviceUUID;
    return information;
}

} // namespace

class TestSwitchEvents : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;
    EchoLog log;
    QString echo;  // the echo plugin's UUID once it has registered
    ProfileInformation first;
    ProfileInformation second;
    // The echo keys by label: where each sits and its action id.
    QHash<QString, QPoint> keys;
    QHash<QString, QString> actionIDs;
    QPoint folderKey;
    QPoint backKey;
    int markers = 0;

    TBDeviceDisplayWidget* shown() const { return window->actionCanvasWidget->getCurrentDisplayWidget(); }
    TBPages* bar() const { return shown()->getPages(); }

    TBActionCanvasLabel* cellAt(const QPoint& key) const { return MainWindowKit::keypadCell(shown(), key); }

    QString contextOf(const QString& label) const { return QString(actionIDs.value(label)).remove('-'); }

    QJsonObject echoKey(const QString& label)
    {
        actionIDs.insert(label, QStringLiteral("0e0c0000-0000-4000-8000-%1").arg(actionIDs.size() + 1, 12, 10, QChar('0')));
        return QJsonObject{{"UUID", EchoAction},
                           {"ActionID", actionIDs.value(label)},
                           {"Name", "Echo"},
                           {"Settings", QJsonObject{{"key", label}}},
                           {"State", 0},
                           {"States", QJsonArray{QJsonObject{{"Title", label}}}}};
    }

    // Adds actions to a stored profile (a page or folder child included), keeping those it has.
    static void addActions(const QString& name, const QString& path, const QJsonObject& actions)
    {
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->getProfileData(name, path);
        QVERIFY(!profile.isEmpty());
        QJsonObject manifest = profile.manifest.object();
        QJsonObject all = manifest.value("Actions").toObject();
        for (auto it = actions.begin(); it != actions.end(); ++it)
            all.insert(it.key(), it.value());
        manifest.insert("Actions", all);
        profile.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(profile));
    }

    // The frames the echo plugin received, in the order it received them.
    QList<QJsonObject> frames() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& entry : log.entries("frame", echo))
            out.append(QJsonDocument::fromJson(entry.value("frame").toString().toUtf8()).object());
        return out;
    }

    // A frame of its own through the same socket: once the plugin has it, it
    // has every frame sent before. Returns the number of frames up to it, -1
    // when it never arrives.
    int sync()
    {
        const QString marker = QStringLiteral("marker %1").arg(++markers);
        TBPluginServer::instance()->sendDidReceiveGlobalSettings(echo, {{"marker", marker}});
        int end = -1;
        (void)QTest::qWaitFor(
            [&]() {
                const QList<QJsonObject> all = frames();
                for (int i = 0; i < all.size(); ++i) {
                    const QJsonObject settings = all.at(i).value("payload").toObject().value("settings").toObject();
                    if (all.at(i).value("event") == "didReceiveGlobalSettings" && settings.value("marker") == marker)
                        end = i + 1;
                }
                return end >= 0;
            },
            10000);
        return end;
    }

    static QString describe(const QList<QJsonObject>& events)
    {
        QStringList lines;
        for (const QJsonObject& e : events) {
            const QJsonObject payload = e.value("payload").toObject();
            lines.append(QStringLiteral("%1 %2 %3").arg(e.value("event").toString(),
                                                        payload.value("settings").toObject().value("key").toString(),
                                                        e.value("context").toString()));
        }
        return lines.join(QStringLiteral("; "));
    }

private slots:
    void initTestCase()
    {
        qputenv("TB_AUDIOCAPTURE", "none");
        log = EchoLog(QStringLiteral("switch-events.log"));
        installEcho();

        // The window's plugin host starts the installed echo plugin (and the
        // built-in plugins that carry code, which register too).
        MainWindowKit::keepEchoRegistration(this, echo);
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VSE1"), deck, window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([this]() { return !echo.isEmpty(); }, 10000));

        // Key places of this deck, the folder's back key (its first key) apart.
        backKey = Utilities::getKeyPosition(model, 1);
        QList<QPoint> free;
        for (TBActionCanvasLabel* cell : shown()->getActionCanvasLabels()) {
            const QPoint key(cell->column(), cell->row());
            if (cell->controller() == QLatin1String("Keypad") && key != backKey && !free.contains(key))
                free.append(key);
        }
        QVERIFY(free.size() >= 5);
        keys = {{"A1", free.at(0)}, {"A2", free.at(1)}, {"P1", free.at(0)}, {"P2", free.at(3)},
                {"C1", free.at(3)}, {"B1", free.at(0)}, {"B2", free.at(4)}};
        folderKey = free.at(2);

        // Profile A: two echo keys and a folder; its folder child: the back key
        // and one echo key; its second page: two echo keys, one where A1 is.
        // Profile B: two echo keys, one where A1 is.
        TBProfileManager* store = TBProfileManager::instance();
        const ProfileData a = store->createProfile(model, QString());
        const ProfileData b = store->createProfile(model, QString());
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const ProfileData child = store->createFolderActionProfile(model, a.profileName);
        QVERIFY(!child.isEmpty());
        addActions(a.profileName, a.profilePath,
                   {{place(keys["A1"]), echoKey("A1")},
                    {place(keys["A2"]), echoKey("A2")},
                    {place(folderKey), QJsonObject{{"UUID", FolderAction},
                                                   {"ActionID", "0e0c0000-0000-4000-8000-00000000f01d"},
                                                   {"Settings", QJsonObject{{"ProfileUUID", child.profileName}}},
                                                   {"State", 0},
                                                   {"States", QJsonArray{QJsonObject()}}}}});
        addActions(child.profileName, child.profilePath, {{place(keys["C1"]), echoKey("C1")}});
        addActions(b.profileName, b.profilePath,
                   {{place(keys["B1"]), echoKey("B1")}, {place(keys["B2"]), echoKey("B2")}});
        first = informationOf(a);
        second = informationOf(b);

        // The second page, added as the page bar's "+" adds it.
        window->onSelectProfile(first);
        bar()->addButton->click();
        QCOMPARE(bar()->pageCount, 2);
        addActions(bar()->pageProfileName(), bar()->pageProfilePath(),
                   {{place(keys["P1"]), echoKey("P1")}, {place(keys["P2"]), echoKey("P2")}});
    }

    void cleanupTestCase()
    {
        window.reset();
        deck.reset();
    }

    void oldKeysDisappearBeforeNewKeysAppear_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("page bar click") << int(PageBar) << QStringList{"A1", "A2"} << QStringList{"P1", "P2"};
        QTest::newRow("folder opened") << int(OpenFolder) << QStringList{"A1", "A2"} << QStringList{"C1"};
        QTest::newRow("folder left") << int(LeaveFolder) << QStringList{"C1"} << QStringList{"A1", "A2"};
        QTest::newRow("profile switch") << int(ProfileSwitch) << QStringList{"A1", "A2"} << QStringList{"B1", "B2"};
    }

    void oldKeysDisappearBeforeNewKeysAppear()
    {
        QFETCH(int, road);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);

        // From the first page of profile A (or its folder child).
        window->onSelectProfile(first);
        bar()->clickPage(1);
        TBActionCanvasLabel* folder = cellAt(folderKey);
        QVERIFY(folder);
        QCOMPARE(folder->actionUUID(), FolderAction);
        if (road == LeaveFolder)
            emit folder->doubleClickedFolderAction(folder->actionData());
        const int from = sync();
        QVERIFY(from >= 0);

        switch (Road(road)) {
        case PageBar:
            bar()->clickPage(2);
            break;
        case OpenFolder:
            emit folder->doubleClickedFolderAction(folder->actionData());
            break;
        case LeaveFolder: {
            TBActionCanvasLabel* back = cellAt(backKey);
            QVERIFY(back);
            emit back->doubleClickedReturnAction(back->actionData());
            break;
        }
        case ProfileSwitch:
            window->onSelectProfile(second);
            break;
        }

        QStringList newContexts;
        for (const QString& label : after)
            newContexts.append(contextOf(label));
        auto appeared = [&](const QList<QJsonObject>& events) {
            QStringList seen;
            for (const QJsonObject& e : events) {
                if (e.value("event") == "willAppear" && newContexts.contains(e.value("context").toString()))
                    seen.append(e.value("context").toString());
            }
            seen.removeDuplicates();
            return seen.size() == newContexts.size();
        };
        QVERIFY2(QTest::qWaitFor([&]() { return appeared(frames().mid(from)); }, 10000),
                 qPrintable(describe(frames().mid(from))));
        // Whatever the switch sent afterwards is in as well.
        const int to = sync();
        QVERIFY(to > from);
        const QList<QJsonObject> events = frames().mid(from, to - 1 - from);
        const QByteArray seen = describe(events).toUtf8();

        auto coordinatesOf = [](const QJsonObject& e) {
            const QJsonObject c = e.value("payload").toObject().value("coordinates").toObject();
            return QPoint(c.value("column").toInt(-1), c.value("row").toInt(-1));
        };
        int firstAppear = INT_MAX;
        for (int i = 0; i < events.size(); ++i) {
            const QJsonObject& e = events.at(i);
            if (e.value("event") == "willAppear" && newContexts.contains(e.value("context").toString())) {
                firstAppear = qMin(firstAppear, i);
                const QString label = after.at(newContexts.indexOf(e.value("context").toString()));
                QCOMPARE(e.value("action").toString(), EchoAction);
                QCOMPARE(coordinatesOf(e), keys.value(label));
            }
        }
        for (const QString& label : before) {
            int disappeared = 0;
            for (int i = 0; i < events.size(); ++i) {
                const QJsonObject& e = events.at(i);
                if (e.value("context").toString() != contextOf(label))
                    continue;
                if (e.value("event") == "willDisappear") {
                    ++disappeared;
                    QVERIFY2(i < firstAppear, seen.constData());
                    QCOMPARE(e.value("action").toString(), EchoAction);
                    QCOMPARE(coordinatesOf(e), keys.value(label));
                }
                // The old page does not come back.
                QVERIFY2(e.value("event") != "willAppear", seen.constData());
            }
            QVERIFY2(disappeared > 0, seen.constData());
        }
        // And the new keys stay.
        for (int i = firstAppear; i < events.size(); ++i) {
            QVERIFY2(!(events.at(i).value("event") == "willDisappear"
                       && newContexts.contains(events.at(i).value("context").toString())),
                     seen.constData());
        }
    }
};

QTEST_MAIN(TestSwitchEvents)
#include "tst_switchevents.moc"
