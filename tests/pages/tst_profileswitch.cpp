// A profile switch through the main window, in-process, with a real virtual
// deck: the model remembers the profile, the deck's unsent data is dropped and
// the new profile's page goes up.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "mainwindow/tessaboard.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QSettings>
#include <QtTest>

// A new profile of model, as the profile menu hands it to the window.
static ProfileInformation createdProfile(const QString& model)
{
    const ProfileData created = TBProfileManager::instance()->createProfile(model, QString());
    ProfileInformation information;
    information.profileName = created.profileName;
    information.profilePath = created.profilePath;
    information.deviceUUID = model;
    return information;
}

// Lets what the window has sent reach the deck's log before counting: the
// deferred page refreshes run, then a wake marker follows the queue's drops
// (both go ahead of the queue), then the log stays still for a moment (the
// rest of the queue).
static void settle(TessaBoard& window, const VDeckProcess& deck)
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    TBDeviceDisplayWidget* shown = window.actionCanvasWidget->getCurrentDisplayWidget();
    QVERIFY(shown && shown->getDevice());
    const int wakes = deck.log("wake").size();
    shown->getDevice()->sendWakeUpScreenPack();
    QVERIFY(deck.waitFor("wake", wakes + 1));
    int lines = -1;
    QElapsedTimer still;
    QVERIFY(QTest::qWaitFor([&]() {
        const int now = deck.log().size();
        if (now != lines) {
            lines = now;
            still.restart();
        }
        return still.elapsed() >= 200;
    }, 10000));
}

class TestProfileSwitch : public QObject
{
    Q_OBJECT

private slots:
    void switchRemembersLoadsAndRedraws()
    {
        const QString model = "TessaBoard[421]";
        VDeckProcess deck("VPS1");
        QVERIFY(deck.start({"--model", model}));
        Utilities::setCurrentDevice(model);

        TessaBoard window;
        window.connectToDevices();
        QVERIFY(deck.waitFor("clearAll"));
        // The model shown, as the window's panel assembly makes it.
        window.activateDeviceView(model);
        TBProfileManager* store = TBProfileManager::instance();
        QVERIFY(store);
        const ProfileInformation other = createdProfile(model);
        QVERIFY(!other.profileName.isEmpty());

        settle(window, deck);
        const int dropped = deck.log("clearAllData").size();
        const int clears = deck.log("clearAll").size();
        const int before = window.changeCount("onProfileChanged");
        window.onSelectProfile(other);

        QCOMPARE(window.changeCount("onProfileChanged"), before + 1);
        QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        settings.beginGroup(model + "DeviceConfig");
        QCOMPARE(settings.value("tbProfileName").toString(), other.profileName);
        QCOMPARE(settings.value("tbProfilePath").toString(), other.profilePath);
        QCOMPARE(window.actionCanvasWidget->getCurrentDisplayWidget()->getPages()->profileName(),
                 other.profileName);
        // The old page's unsent data goes before the new page is drawn.
        QVERIFY(deck.waitFor("clearAll", clears + 1));
        QCOMPARE(deck.log("clearAllData").size(), dropped + 2);
        int lastDrop = -1;
        int firstNewClear = -1;
        int seenClears = 0;
        int seenDrops = 0;
        const QList<QJsonObject> log = deck.log();
        for (int i = 0; i < log.size(); ++i) {
            const QString cmd = log.at(i).value("cmd").toString();
            if (cmd == "clearAllData" && ++seenDrops == dropped + 1)
                lastDrop = i;
            if (cmd == "clearAll" && ++seenClears == clears + 1)
                firstNewClear = i;
        }
        QVERIFY(lastDrop >= 0 && lastDrop < firstNewClear);

        // A page given with the switch becomes the profile's current page.
        const QJsonArray pages = store->getPages(other.profileName, other.profilePath).value("Pages").toArray();
        QVERIFY(!pages.isEmpty());
        window.onSelectProfileAndUpdatePage(other, 1);
        QCOMPARE(store->getPages(other.profileName, other.profilePath).value("Current").toString(),
                 pages.at(0).toString());
    }
    void theStorageDeckKeepsItsUnsentData()
    {
        // Reached by name only: its widget is made current and opened directly.
        const QString model = "TessaBoard[429]";
        VDeckProcess deck("VPS2");
        QVERIFY(deck.start({"--model", model, "--vid", "4660", "--pid", "22136"}));
        Utilities::setCurrentDevice(model);
        TessaBoard window;
        window.actionCanvasWidget->setCurrentDevice(model, QString(), false);
        TBDeviceDisplayWidget* widget = window.actionCanvasWidget->getCurrentDisplayWidget();
        QVERIFY(widget);
        QVERIFY(widget->openDevice(0x1234, 0x5678, QString(), 0xFFA0, 1, 0));
        QVERIFY(deck.waitFor("open"));

        const ProfileInformation other = createdProfile(model);
        settle(window, deck);
        const int clears = deck.log("clearAll").size();
        const int dropped = deck.log("clearAllData").size();
        window.onProfileChanged(other, false);
        QVERIFY(deck.waitFor("clearAll", clears + 1));
        // Only the page load's own drop: the switch spares this deck's queue
        // (the model above gets two, the switch's and the page load's).
        QCOMPARE(deck.log("clearAllData").size(), dropped + 1);
    }
};

QTEST_MAIN(TestProfileSwitch)
#include "tst_profileswitch.moc"
