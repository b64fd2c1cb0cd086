// The main window's profile steps around a deck: the profile bound to the
// application in front while the window is hidden, the fall-back to a model's
// default profile, and a change of the model shown.
#include <QtTest>

#include <memory>

#include "actionlist/tbactiontreewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "core/tbcoreconfiguration.h"
#include "editors/tbmultiactionconfigwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "monitordisplayfrontapplicationtool.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "systemnotificationsource.h"
#include "utilities.h"
#include "vdeckprocess.h"

namespace {

// The application brought to the front, and one that never is.
const QString player = QStringLiteral("/opt/apps/player");
const QString recorder = QStringLiteral("/opt/apps/recorder");

// A new registered profile of the model whose application is application
// (in the first slot and as the profile's application; empty: none).
ProfileInformation makeProfile(const QString& model, const QString& application)
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData created = store->createProfile(model, QString());
    ProfileInformation information(created.profileName, created.profilePath, model, created.name, application,
                                   QString());
    information.appIdentifiers[0] = application;
    if (!application.isEmpty())
        store->setProfileAppIdentifier(information);
    return information;
}

QString rememberedProfile(const QString& model)
{
    QString name;
    QString path;
    Utilities::getDeviceCurrentProfile(model, name, path);
    return name;
}

} // namespace

class TestSteps : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;

    // The deck's current profile is a fresh one without an application, shown.
    // A new profile as above, which the profile panel shows when its model is
    // the one shown: the panel switches among the profiles it shows.
    ProfileInformation profile(const QString& device, const QString& application)
    {
        const ProfileInformation made = makeProfile(device, application);
        if (device == Utilities::getCurrentDevice())
            window->profileManageWidget->loadDeviceProfiles(device);
        return made;
    }

    ProfileInformation selectFreshProfile()
    {
        const ProfileInformation fresh = profile(model, QString());
        window->onSelectProfile(fresh);
        return fresh;
    }

    int marker() { return MainWindowKit::queuedMarker(*window, *deck, model); }

    // The pages the deck was sent between two lines of its log (each begins
    // by clearing the keys).
    int pagesBetween(int from, int to) const
    {
        const QList<QJsonObject> all = deck->log().mid(from, to - from);
        return std::count_if(all.cbegin(), all.cend(), [](const QJsonObject& o) { return o.value("cmd") == "clearAll"; });
    }

    void hideWindow()
    {
        window->close();
        QVERIFY(!window->isVisible());
    }
    void showWindow()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window any test hid is shown again.
    void showIfHidden()
    {
        if (window && !window->isVisible())
            showWindow();
    }

private slots:
    void initTestCase()
    {
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VST1"), deck, window);
        if (QTest::currentTestFailed())
            return;
        // The first showing connects the decks again a moment later, and the
        // deck gets its page once more: that page comes before any case counts pages.
        const int pages = deck->log("clearAll").size();
        showWindow();
        QVERIFY(deck->waitFor("clearAll", pages + 1));
        marker();
    }

    void cleanup() { showIfHidden(); }

    void cleanupTestCase()
    {
        window.reset();
        deck.reset();
    }

    void applicationInFrontBringsUpItsProfile()
    {
        selectFreshProfile();
        const ProfileInformation bound = profile(model, player);
        hideWindow();
        const int from = marker();
        QVERIFY(SystemNotificationSource::postInjectedEvent(QStringLiteral("foreground ") + player));
        QTRY_COMPARE_WITH_TIMEOUT(rememberedProfile(model), bound.profileName, 10000);
        QVERIFY(pagesBetween(from, marker()) > 0);
        // The application stays in front: the profile goes, so that hiding the
        // window again later brings up nothing.
        TBProfileManager::instance()->removeProfileInformation(bound);
    }

    void frontApplicationRecord_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("withName");
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<bool>("switched");
        QTest::newRow("window hidden") << false << true << true << true;
        QTest::newRow("window shown") << true << true << true << false;
        QTest::newRow("no profile name") << false << false << true << false;
        QTest::newRow("no profile path") << false << true << false << false;
    }

    void frontApplicationRecord()
    {
        QFETCH(bool, windowShown);
        QFETCH(bool, withName);
        QFETCH(bool, withPath);
        QFETCH(bool, switched);
        const ProfileInformation current = selectFreshProfile();
        ProfileInformation bound = profile(model, recorder);
        const QString boundName = bound.profileName;
        if (!withName)
            bound.profileName.clear();
        if (!withPath)
            bound.profilePath.clear();
        if (!windowShown)
            hideWindow();
        const int from = marker();
        emit MonitorDisplayFrontApplicationTool::instance()->sigTargetApplicationDisplayFront(bound);
        const int to = marker();
        QCOMPARE(rememberedProfile(model), switched ? boundName : current.profileName);
        QCOMPARE(pagesBetween(from, to) > 0, switched);
    }

    void defaultScene_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("shownModel");
        QTest::addColumn<bool>("switched");
        // The deck's own model, then models without a deck here.
        QTest::newRow("marked profile") << model << true << model << true;
        QTest::newRow("marked profile, model not shown") << "TessaBoard[421]" << true << model << true;
        QTest::newRow("no marked profile") << "TessaBoard[428S]" << false << model << false;
        QTest::newRow("TessaBoard[423] shown") << "TessaBoard[5751D]" << true << "TessaBoard[423]" << false;
    }

    void defaultScene()
    {
        QFETCH(QString, device);
        QFETCH(bool, marked);
        QFETCH(QString, shownModel);
        QFETCH(bool, switched);
        ProfileInformation current = profile(device, QString());
        if (device == model)
            window->onSelectProfile(current);
        else
            Utilities::setDeviceCurrentProfile(device, current.profileName, current.profilePath);
        // A profile bound to an application comes first: only "*" marks the default.
        profile(device, recorder);
        const ProfileInformation fallback = profile(device, marked ? QStringLiteral("*") : QString());

        Utilities::setCurrentDevice(shownModel);
        const int from = marker();
        window->switchToDefaultScene(device);
        const int to = marker();
        Utilities::setCurrentDevice(model);
        QCOMPARE(rememberedProfile(device), switched ? fallback.profileName : current.profileName);
        QCOMPARE(pagesBetween(from, to) > 0, switched && device == model);
    }

    void changingTheModelShown()
    {
        const QString other = QStringLiteral("TessaBoard[421]");
        // An editor stands in the canvas's place.
        window->showMultiActionConfigWidget(window->actionCanvasWidget->getCurrentActionCanvasLabels().first());
        QVERIFY(window->actionCanvasWidget->isHidden());
        Utilities::setActionListState(other, {{"com.test.states.sdPlugin", {{"com.test.states.a1", 1}}}});
        window->actionTree->actionStateMap.insert("stale", {{"y", 1}});

        window->onUsbDeviceChanged(TBCoreConfiguration::getDeviceNameByDeviceUUID(other));
        QCOMPARE(Utilities::getCurrentDevice(), other);
        QVERIFY(!window->actionCanvasWidget->isHidden());
        QVERIFY(window->multiActionConfigWidget->isHidden());
        // The state map is built anew for the model and its stored choices laid over it.
        QCOMPARE(window->actionTree->actionStateMap.value("com.test.states.sdPlugin").value("com.test.states.a1"), 1);
        QVERIFY(!window->actionTree->actionStateMap.contains("stale"));

        window->onUsbDeviceChanged(TBCoreConfiguration::getDeviceNameByDeviceUUID(model));
        QCOMPARE(Utilities::getCurrentDevice(), model);
        QVERIFY(window->actionTree->actionStateMap.value("com.test.states.sdPlugin").isEmpty());
    }

    // A deck's default-profile key as the canvas announces it: the profile
    // panel picks the model's "*" profile and the deck shows it; once there,
    // the key switches nothing.
    void defaultProfileKey()
    {
        const ProfileInformation fresh = selectFreshProfile();
        profile(model, QStringLiteral("*"));
        const int from = marker();
        emit window->actionCanvasWidget->sigSwitchToDefaultProfile(model);
        const int to = marker();
        const QString shown = rememberedProfile(model);
        QVERIFY(shown != fresh.profileName);
        QString application;
        for (const ProfileInformation& information : TBProfileManager::instance()->getProfileInformationList(model)) {
            if (information.profileName == shown)
                application = information.appIdentifier;
        }
        QCOMPARE(application, QStringLiteral("*"));
        QVERIFY(pagesBetween(from, to) > 0);

        emit window->actionCanvasWidget->sigSwitchToDefaultProfile(model);
        QCOMPARE(pagesBetween(to, marker()), 0);
        QCOMPARE(rememberedProfile(model), shown);
    }
};

QTEST_MAIN(TestSteps)
#include "tst_steps.moc"
