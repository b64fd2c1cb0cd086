/*
 * One executable plays two roles: with --window as its first argument it shows a small window and
 * waits, otherwise it runs the tests, which copy the executable under new names and start those
 * copies with --window. The tests bind profiles to the paths of the copies, let their windows come
 * to the front, and collect what the monitor signals. The monitor is a singleton that outlives the
 * first of these tests, so the second releases it before registering its own profiles. The last
 * test grabs the desktop and needs neither monitor nor copies.
 */
#include "monitordisplayfrontapplicationtool.h"
#include "screencapturer.h"
#include "utilitieswindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

// The foreground monitor, the window list and the screen grab on a real X
// server with a window manager. The application brought to the front is a
// copy of this test program started with --window, so its executable path is
// its own.
class TestDesktopX11 : public QObject
{
    Q_OBJECT

    QString frontApp;
    // The FrontApp copy. It keeps running after the test that starts it and is stopped in
    // cleanupTestCase.
    QProcess child;
    // Owned here. A process is appended before it is started, so a check that fails later still
    // leaves it to cleanupTestCase.
    QList<QProcess*> windows;

    // Returns an empty string on failure. QFile::copy does not overwrite, so a name works once per
    // temporary folder.
    QString copyOfThisProgram(const QString& name)
    {
        const QString path = qEnvironmentVariable("TB_TEST_TMP") + "/" + name;
        if (!QFile::copy(QCoreApplication::applicationFilePath(), path)
            || !QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner))
            return {};
        return path;
    }

    // The visible top-level window of a started copy, once it is mapped.
    static QString windowOf(qint64 pid)
    {
        // With --sync xdotool waits until a window matches, so the ten seconds bound that wait. A
        // timeout or no output gives an empty string; of several ids the first is taken.
        QProcess search;
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)});
        if (!search.waitForFinished(10000))
            return {};
        return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
    }

    // Blocks until the window is active. A program that cannot be started or crashes gives a
    // negative result, which counts as false like a non-zero exit code.
    static bool activate(const QString& window)
    {
        return QProcess::execute("xdotool", {"windowactivate", "--sync", window}) == 0;
    }

    // The application path goes into slot 1 of appIdentifiers; the name is also used to build the
    // profile path, which tells reported profiles apart.
    static ProfileInformation profile(const QString& name, const QString& device, const QString& application)
    {
        ProfileInformation info(name, "/profiles/" + name, device, name, QString(), QString());
        info.appIdentifiers[1] = application;
        return info;
    }

private slots:
    void initTestCase()
    {
        frontApp = copyOfThisProgram("FrontApp");
        QVERIFY(!frontApp.isEmpty());
    }

    // Runs after failed tests too. The processes are killed and waited for before they are
    // deleted; child is a member, so it is only stopped.
    void cleanupTestCase()
    {
        for (QProcess* window : qAsConst(windows)) {
            window->kill();
            window->waitForFinished(10000);
        }
        qDeleteAll(windows);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(10000);
        }
        MonitorDisplayFrontApplicationTool::release();
    }

    // DeckA has two profiles and DeckB one, and only "bound" names FrontApp. One report for
    // "bound" is therefore expected, plus one default-scene signal for DeckB, which has no match;
    // DeckA must get no default signal.
    void foregroundApplicationSelectsItsProfile()
    {
        MonitorDisplayFrontApplicationTool* monitor = MonitorDisplayFrontApplicationTool::instance();
        const ProfileInformation bound = profile("bound", "DeckA", QDir::cleanPath(frontApp));
        const ProfileInformation otherA = profile("other", "DeckA", "/usr/bin/editor");
        const ProfileInformation unboundB = profile("unbound", "DeckB", "/usr/bin/editor");
        monitor->addMonitorApplication(otherA);
        monitor->addMonitorApplication(bound);
        monitor->addMonitorApplication(unboundB);
        QList<ProfileInformation> targets;
        // Having this test object as context means a signal sent from a worker thread is delivered
        // through the test's event loop, so targets changes only while that loop runs.
        connect(monitor, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront, this,
                [&targets](const ProfileInformation& info) { targets.append(info); });
        QSignalSpy defaults(monitor, &MonitorDisplayFrontApplicationTool::sigSwitchToDefaultScene);
        // As at the program's first show: visible, then the worker starts.
        monitor->updateAppVisibleState(true);
        monitor->startThread();

        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(frontApp, {"--window"});
        QVERIFY(child.waitForStarted(10000));
        // The window list knows the new window's program.
        QTRY_VERIFY_WITH_TIMEOUT(UtilitiesWindows::getAllRunningUIProcessInfo().contains(frontApp), 10000);

        // Still visible: nothing may be reported. Hiding is the marker.
        QCOMPARE(targets.count(), 0);
        monitor->updateAppVisibleState(false);
        QCOMPARE(targets.count(), 0); // never from inside the call
        // Waits for both signals together, as either may arrive first.
        QTRY_VERIFY_WITH_TIMEOUT(targets.count() == 1 && defaults.count() == 1, 10000);
        const ProfileInformation reported = targets.first();
        QCOMPARE(reported.profileName, QStringLiteral("bound"));
        QCOMPARE(reported.profilePath, bound.profilePath);
        QCOMPARE(defaults.first().at(0).toString(), QStringLiteral("DeckB"));
    }

    // The monitor follows the window manager's activations as they happen.
    void activatedWindowsBringTheirApplicationsToTheFront()
    {
        // The previous test leaves its monitor started and holding the FrontApp profiles, so it
        // goes before the new ones are registered.
        MonitorDisplayFrontApplicationTool::release();
        MonitorDisplayFrontApplicationTool* monitor = MonitorDisplayFrontApplicationTool::instance();
        const QStringList names{"WindowOne", "WindowTwo"};
        QStringList windowIds;
        for (const QString& name : names) {
            const QString program = copyOfThisProgram(name);
            QVERIFY(!program.isEmpty());
            monitor->addMonitorApplication(profile(name, "DeckA", QDir::cleanPath(program)));
            auto* process = new QProcess;
            windows.append(process);
            process->start(program, {"--window"});
            QVERIFY(process->waitForStarted(10000));
            // Also serves as the wait for the window: the second program starts only once the
            // first is visible. The ids keep the same index as names.
            windowIds.append(windowOf(process->processId()));
            QVERIFY2(!windowIds.last().isEmpty(), qPrintable(name));
        }
        QStringList fronts;
        connect(monitor, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront, this,
                [&fronts](const ProfileInformation& info) { fronts.append(info.profileName); });
        monitor->updateAppVisibleState(false);
        monitor->startThread();

        // Alternating makes each activation after the first a real change of front. The last
        // report is compared, not the count, because one made at the start may come first; four
        // activations thus allow at most five reports.
        const QList<int> order{0, 1, 0, 1};
        for (int i = 0; i < order.size(); ++i) {
            QVERIFY(activate(windowIds.at(order.at(i))));
            QTRY_VERIFY_WITH_TIMEOUT(fronts.size() > 0 && fronts.last() == names.at(order.at(i)), 10000);
        }
        // One report per activation; the start may add one for the window active then.
        QVERIFY2(fronts.size() <= order.size() + 1, qPrintable(fronts.join(',')));
        MonitorDisplayFrontApplicationTool::release();
    }

    // Decodes the data URL back to an image and compares its size with the area spanned by the
    // screens together: two of 1920x1080 side by side would need 3840x1080. Data that cannot be
    // decoded gives a null image, which fails the same comparison.
    void grabsTheWholeDesktop()
    {
        ScreenCapturer capturer;
        QSignalSpy done(&capturer, &ScreenCapturer::sigCaptureComplete);
        capturer.captureScreen();
        // Counts only signals that arrive after the wait begins, so a capture that completed
        // inside captureScreen would fail here.
        QVERIFY(done.wait(10000));
        const QByteArray url = done.first().at(0).toByteArray();
        const QByteArray prefix = "data:image/png;base64,";
        QVERIFY(url.startsWith(prefix));
        const QImage image = QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size())), "PNG");
        QCOMPARE(image.size(), QGuiApplication::primaryScreen()->virtualGeometry().size());
    }
};

// Written by hand because --window has to be handled before QTest::qExec parses the arguments as
// its own. The window copy stays in its event loop until the test kills it.
int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--window") == 0) {
        QApplication app(argc, argv);
        QWidget window;
        window.setWindowTitle("front application");
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        return app.exec();
    }
    QApplication app(argc, argv);
    TestDesktopX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_x11.moc"
