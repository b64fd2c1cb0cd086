// The viewers key through the whole program: the main window on a virtual
// deck, signed in through its YouTube panel against fake_google.py, a press
// on the deck brings the count onto the key.
#include <QJsonArray>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "googlekit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "vdeckprocess.h"
#include "youtube/youtube.h"
#include "youtube/youtubepluginwidget.h"

using namespace GoogleKit;

class TestYouTubeDeck : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    // One number serves as key index for the position lookup, as the code in the deck's event
    // command and as the "key" value in its image log.
    static constexpr int ViewersKey = 5;
    FakeGoogle google;
    Browser browser;
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;

    // Looks the cell up afresh on each call, so no pointer is kept across a profile change. Null
    // means the current display has no such key, which is what the setup polls for.
    TBActionCanvasLabel* viewersCell() const
    {
        for (TBActionCanvasLabel* cell : window->actionCanvasWidget->getCurrentDisplayWidget()->getActionCanvasLabels()) {
            if (cell->actionData().UUID == TBBuiltInActions::YouTubeViewers)
                return cell;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        qputenv("TB_AUDIOCAPTURE", "none");
        QVERIFY(google.start());
        google.configure();
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDY1"), deck, window);
        // A failed check inside the helper returns only from the helper, so the setup has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;

        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(model, QString());
        QVERIFY(!profile.isEmpty());
        const QPoint at = Utilities::getKeyPosition(model, ViewersKey);
        QJsonObject manifest = profile.manifest.object();
        // insert() replaces the whole "Actions" object, leaving the key at this position as the
        // only one.
        manifest.insert("Actions", QJsonObject{{MainWindowKit::place(at),
                                                QJsonObject{{"UUID", QString(TBBuiltInActions::YouTubeViewers)},
                                                            {"ActionID", "0e0c0000-0000-4000-8000-0000000079a1"},
                                                            {"Settings", QJsonObject()},
                                                            {"State", 0},
                                                            {"States", QJsonArray{QJsonObject()}}}}});
        profile.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(profile));
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = model;
        // The selection carries only name, path and device, so the manifest has to be saved before
        // this.
        window->onSelectProfile(information);
        QVERIFY(QTest::qWaitFor([this] { return viewersCell() != nullptr; }, 10000));
    }

    void cleanupTestCase()
    {
        window.reset();
        deck.reset();
    }

    void pressShowsTheViewerCountOnTheKey()
    {
        auto* panel = window->findChild<YouTubePluginWidget*>(QStringLiteral("youTubePanel"));
        QVERIFY(panel);
        auto* client = panel->findChild<YouTube*>();
        panel->findChild<QPushButton*>(QStringLiteral("youTubeLogin"))->click();
        QVERIFY(QTest::qWaitFor([client] { return client->getEmail() == email(); }, 10000));

        // Log lines from here on belong to the press: a marker at index 7 gives 8, and a marker of
        // -1 gives 0 and fails the next check.
        const int from = MainWindowKit::queuedMarker(*window, *deck, model) + 1;
        QVERIFY(from > 0);
        QVERIFY(deck->control(QStringLiteral("event %1 1").arg(ViewersKey)));
        QVERIFY(deck->control(QStringLiteral("event %1 0").arg(ViewersKey)));
        QVERIFY(QTest::qWaitFor([this] { return viewersCell()->pluginTitle() == QLatin1String("42"); }, 10000));
        QVERIFY(google.waitForRequests("videos", 1));
        // The new title goes to the deck as a new image of that key.
        const int marker = MainWindowKit::queuedMarker(*window, *deck, model);
        QVERIFY(marker >= from);
        bool uploaded = false;
        const QList<QJsonObject> lines = deck->log();
        // Only lines between the two markers count, so an image sent for this key during setup
        // cannot satisfy the test.
        for (int i = from; i < marker; ++i)
            uploaded = uploaded || (lines.at(i).value("cmd") == "image" && lines.at(i).value("key").toInt() == ViewersKey);
        QVERIFY(uploaded);
    }
};

QTEST_MAIN(TestYouTubeDeck)
#include "tst_youtube_deck.moc"
