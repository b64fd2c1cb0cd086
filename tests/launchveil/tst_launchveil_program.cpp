// The splash as a program on an X server: a centred window of the
// animation's size that plays its frames until it is terminated.
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestLaunchVeilProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Shared by the tests: cleanup() stops it after each one, so startVeil() finds it idle.
    QProcess veil;

    static QString programFile(const QString& name)
    {
        return QDir(qEnvironmentVariable("TB_PROGRAM_DIR")).filePath(name);
    }

    // The geometry of the mapped top-level window of `size`, from xwininfo.
    static QRect mappedWindow(const QSize& size)
    {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {"-root", "-children"});
        info.waitForFinished(10000);
        // Matches the size and position in a line such as 400x240+760+420. The optional minus
        // follows the plus because xwininfo writes a position left of or above the origin as +-10.
        const QRegularExpression line(QStringLiteral("(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
        const QStringList lines = QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& text : lines) {
            const QRegularExpressionMatch m = line.match(text);
            if (m.hasMatch() && m.captured(1).toInt() == size.width() && m.captured(2).toInt() == size.height())
                return QRect(m.captured(3).toInt(), m.captured(4).toInt(), size.width(), size.height());
        }
        // A null rectangle is not valid, so callers can poll with isValid() until the window turns
        // up.
        return {};
    }

    void startVeil(const QStringList& arguments)
    {
        veil.setProcessChannelMode(QProcess::ForwardedChannels);
        veil.start(programFile(QStringLiteral("LaunchVeil")), arguments);
        QVERIFY(veil.waitForStarted(10000));
    }

private slots:
    void cleanup()
    {
        // This also runs when a test has failed halfway. drawnSplashPlaysItsFrames() leaves the
        // program running on purpose, so the stop here is its normal end.
        if (veil.state() != QProcess::NotRunning) {
            veil.kill();
            veil.waitForFinished(5000);
        }
    }

    void oneFrameIsACentredWindowUntilTerminated()
    {
        const QString gif = tmp.filePath(QStringLiteral("one.gif"));
        // Python's Pillow writes a GIF with a single 400 x 240 frame; an exit code other than 0
        // fails the test before the splash is started.
        QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                   {"-c", "import sys; from PIL import Image; "
                                          "Image.new('RGB', (400, 240), (30, 90, 160)).save(sys.argv[1])",
                                    gif}),
                 0);
        startVeil({gif, "false", "Title", "Version: 1", "centre", ""});
        QRect window;
        // The assignment is part of the polled expression, so xwininfo runs again on each try and
        // the last result stays in window.
        QTRY_VERIFY_WITH_TIMEOUT((window = mappedWindow(QSize(400, 240))).isValid(), 10000);
        // The expected corner is (760, 420), which holds only on a screen of 1920 x 1080.
        QCOMPARE(window.topLeft(), QPoint((1920 - 400) / 2, (1080 - 240) / 2));
        veil.terminate();
        QVERIFY(veil.waitForFinished(10000));
    }

    void drawnSplashPlaysItsFrames()
    {
        const QString splash = programFile(QStringLiteral("images/splash.gif"));
        QVERIFY(QFile::exists(splash));
        startVeil({splash, "true", "Panel Conductor", "Version: 1.0", "", ""});
        // Loading the animation as a QImage yields its first frame, which gives the size to look
        // for.
        const QSize size = QImage(splash).size();
        QRect window;
        QTRY_VERIFY_WITH_TIMEOUT((window = mappedWindow(size)).isValid(), 10000);
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 means the whole screen, so the grab takes what is visible at the splash's
        // place. Any later grab that differs from this one shows that the animation has moved on.
        const QImage first = screen->grabWindow(0, window.x(), window.y(), size.width(), size.height()).toImage();
        // A hang guard: the splash never ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->grabWindow(0, window.x(), window.y(), size.width(), size.height()).toImage() != first, 10000);
        QCOMPARE(veil.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestLaunchVeilProgram)
#include "tst_launchveil_program.moc"
