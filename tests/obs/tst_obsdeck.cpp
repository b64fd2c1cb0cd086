// An OBS record key through the whole program: the main window on a virtual
// deck, its OBS panel connected to the stand-in server. The deck's press
// reaches OBS, and OBS's event redraws the key.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "obsrig.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "vdeckprocess.h"

class TestObsDeck : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    // The window must go before the deck it is connected to. Declaring it second gives that order
    // on destruction, and cleanupTestCase() keeps the same order.
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;

    TBDeviceDisplayWidget* shown() const { return window->actionCanvasWidget->getCurrentDisplayWidget(); }

    TBActionCanvasLabel* cellAt(const QPoint& key) const { return MainWindowKit::keypadCell(shown(), key); }

private slots:
    void initTestCase()
    {
        // Set before the window is built, so that code which reads it during startup finds it.
        qputenv("TB_AUDIOCAPTURE", "none");
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VOBS1"), deck, window);
    }

    void cleanupTestCase()
    {
        window.reset();
        deck.reset();
    }

    void recordKeyFollowsOBS()
    {
        FakeObs fake;
        QVERIFY(fake.start({}));
        // The panel is built a moment after the window.
        OBSPropertyInspector* panel = nullptr;
        // The assignment inside the condition keeps the panel that was found, and the wait ends at
        // the first result that is not null.
        QVERIFY(QTest::qWaitFor(
            [&] { return (panel = window->findChild<OBSPropertyInspector*>(QStringLiteral("obsPanel"))) != nullptr; },
            10000));
        ObsRig::connectByWindow(*panel, fake.port);
        // Lets the panel's opening requests reach the server first, so the connection is in use
        // before the key is placed.
        QVERIFY(fake.waitFor([&] { return fake.requestTypes().size() >= 15; }));

        // The record key on "0,0" of the shown page, shown anew.
        int location = 0;
        // Key numbers depend on the model, so the one at (0, 0) is searched from 1 to 64. The loop
        // ends at the first hit, and a location still 0 means no key was found.
        for (int l = 1; l <= 64 && location == 0; ++l)
            location = Utilities::getKeyPosition(model, l) == QPoint(0, 0) ? l : 0;
        QVERIFY(location > 0);
        TBPages* bar = shown()->getPages();
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData page = store->getProfileData(bar->pageProfileName(), bar->pageProfilePath());
        QJsonObject manifest = page.manifest.object();
        QJsonObject actions = manifest.value("Actions").toObject();
        // Replaces whatever action the page held there. The stored state is 0, so the change to 1
        // awaited below shows that the panel told the key OBS is idle.
        actions.insert(QStringLiteral("0,0"),
                       QJsonObject{{"UUID", QString(TBBuiltInActions::ObsRecord)},
                                   {"ActionID", "0e0c0000-0000-4000-8000-0000000000b5"},
                                   {"Settings", QJsonObject()},
                                   {"State", 0},
                                   {"States", QJsonArray{QJsonObject{{"Title", "REC"}}, QJsonObject{{"Title", "idle"}}}}});
        manifest.insert("Actions", actions);
        page.manifest = QJsonDocument(manifest);
        // Saving comes before the profile is selected again, so that the selection finds the new
        // key in the store.
        QVERIFY(store->saveProfile(page));
        window->onSelectProfile(MainWindowKit::currentProfile(model));
        // The cell is looked up anew in each round, as it may be null or still carry another
        // action while the page is being shown.
        TBActionCanvasLabel* cell = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (cell = cellAt({0, 0})) && cell->actionUUID() == TBBuiltInActions::ObsRecord; }, 10000));
        // OBS does not record: the key shows its second state.
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, 10000);

        QVERIFY(deck->control(QStringLiteral("press %1").arg(location)));
        QVERIFY(deck->control(QStringLiteral("release %1").arg(location)));
        QVERIFY(fake.waitFor([&] { return fake.requestTypes().contains(QStringLiteral("ToggleRecord")); }));

        // Entries behind the marker are the ones that count from here on. A marker index of -1
        // gives 0, which the next line rejects.
        const int from = MainWindowKit::queuedMarker(*window, *deck, model) + 1;
        QVERIFY(from > 0);
        QVERIFY(fake.command({{"send", ObsRig::obsEvent("RecordStateChanged",
                                                     {{"outputActive", true},
                                                      {"outputState", "OBS_WEBSOCKET_OUTPUT_STARTED"}})}}));
        // The request alone does not turn the key; state 0 comes with the event.
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, 10000);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> all = deck->log();
                // Starting behind the marker keeps earlier drawings of this key from passing for
                // the new one.
                for (int i = from; i < all.size(); ++i) {
                    if (all.at(i).value("cmd") == "image" && all.at(i).value("key").toInt() == location)
                        return true;
                }
                return false;
            },
            10000));
    }
};

QTEST_MAIN(TestObsDeck)
#include "tst_obsdeck.moc"
