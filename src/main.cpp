#include "core/tbcoreconfiguration.h"
#include "core/tbcrash.h"
#include "core/tblog.h"
#include "core/tbunixsignals.h"
#include "editors/fontstylewidget.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "mediakeysdirect.h"
#include "plugins/browserconfiguration.h"
#include "qcefcontext.h"
#include "SingleApplication/singleapplication.h"
#include "tbchildprocess.h"
#include "tbchildreaper.h"
#include "tburlopener.h"
#include "utilities.h"
#include "utilitieswindows.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>

namespace {

void logEnvironment()
{
    qInfo().noquote() << "Qt version:" << qVersion();
    qInfo().noquote() << "Operating system:" << QSysInfo::prettyProductName();
    qInfo().noquote() << "Kernel version:" << QSysInfo::kernelVersion();
    qInfo().noquote() << "System language:" << QLocale::system().name();
}

// Every plugin and inspector holds a connection and the embedded browser holds
// many files: the usual soft limit of 1024 open files is far below what the
// system allows the program.
void raiseOpenFileLimit()
{
    QString error;
    if (!UtilitiesWindows::raiseOpenFileLimit(&error))
        qWarning().noquote() << "The open-file limit cannot be raised:" << error;
}

void applyApplicationFont()
{
    registerApplicationFonts();
    QFont font = QApplication::font();
    font.setFamily(defaultFontFamily());
    font.setPixelSize(12);
    QApplication::setFont(font);
}

QString programFile(const QString& relative)
{
    if (relative.isEmpty())
        return {};
    return QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/') + relative);
}

// The splash runs while the main window is built; it never ends by itself.
void startSplash(TBChildProcess& splash)
{
    const QString version = QStringLiteral(TB_VERSION);
    const QStringList arguments{
        programFile(TBCoreConfiguration::getSplashImage()),
        TBCoreConfiguration::isSplashShowTexts() ? QStringLiteral("true") : QStringLiteral("false"),
        TBCoreConfiguration::getSoftwareName(),
        version.isEmpty() ? QString() : QStringLiteral("Version: ") + version,
        TBCoreConfiguration::getSplashCenterText(),
        QString()};
    splash.setProgram(programFile(QStringLiteral("LaunchVeil")));
    splash.setArguments(arguments);
    splash.setProcessChannelMode(QProcess::ForwardedChannels);
    // A crash before the window stands must not leave the splash on screen.
    splash.setEndsWithParent(true);
    splash.start();
    if (!splash.waitForStarted(3000))
        qWarning().noquote() << "The splash program did not start:" << splash.errorString();
}

void closeSplash(TBChildProcess& splash)
{
    if (splash.state() == QProcess::NotRunning)
        return;
    splash.terminate();
    if (!splash.waitForFinished(1000)) {
        splash.kill();
        splash.waitForFinished(1000);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // 0. The reaper, forked while the program has a single thread and opened
    //    nothing: it ends the plugins' process groups should the program die.
    if (!TBChildReaper::start())
        qWarning("No reaper process: what plugins start may outlive a crash of the program");

    // 1. The two names make the data root and the default settings scope.
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));

    // 2. Log file named by the start time, crash reports, the open-file limit,
    //    high-DPI attributes (Qt needs them before the application object).
    const QString startTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    TBLog::install(Utilities::getLogsPath(), startTime);
    TBCrash::install(Utilities::getDumpsPath());
    raiseOpenFileLimit();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // How the embedded browser draws: through OpenGL where the machine has a
    // graphics device, in software (and with no OpenGL context) where it has none.
    QCefContext::prepareRendering();

    // 3. One instance per user; a later start hands its arguments over and ends.
    SingleApplication app(argc, argv, true, SingleApplication::User, 1000);
    if (app.isSecondary()) {
        // The running program has another working directory: a file named
        // relative to this one is handed over by its absolute path.
        QStringList arguments = app.arguments();
        for (QString& argument : arguments) {
            const QFileInfo file(argument);
            if (!argument.isEmpty() && file.exists())
                argument = file.absoluteFilePath();
        }
        app.sendMessage(arguments.join(QLatin1Char(';')).toUtf8(), 100);
        return 0;
    }
    // Addresses open through an opener that inherits nothing of the program.
    TBUrlOpener::install();
    // Until the main window takes these over for its log-off path, SIGTERM,
    // SIGHUP and SIGINT end the event loop.
    const QMetaObject::Connection quitOnSignal = QObject::connect(
        TBUnixSignals::instance(), &TBUnixSignals::sigUnixSignal, &app, &QCoreApplication::quit);

    // 4. Browser configuration and context, once, before any view; the main
    //    window takes the context over.
    const QCefConfig cefConfig = BrowserConfiguration::config();
    QCefContext* cefContext = new QCefContext(&app, &cefConfig);

    // 5. Environment, fonts.
    logEnvironment();
    applyApplicationFont();

    // 6. Translations of the edition, in the user's language.
    const QString editionId = TBCoreConfiguration::getSoftwareUUID();
    if (editionId.isEmpty())
        qWarning().noquote() << "The edition configuration cannot be read:"
                             << TBCoreConfiguration::configurationPath();
    LanguageUtilities::instance()->initLanguage(editionId);
    LanguageUtilities::instance()->setCurrentLanguage(Utilities::getLanguageCode(editionId));

    // Media keys act only where the desktop binds them; the setting lets them
    // drive the sound output and the media player directly instead.
    MediaKeysDirect::setEnabled(Utilities::isDirectMediaKeys());

    // 7. Splash, main window, event loop.
    TBChildProcess splash;
    startSplash(splash);
    int result = 0;
    {
        TessaBoard window;
        // From here on the window takes SIGTERM, SIGHUP and SIGINT through its
        // log-off path.
        QObject::disconnect(quitOnSignal);
        app.installEventFilter(&window);
        window.setCefContext(cefContext);
        QObject::connect(&app, &SingleApplication::receivedMessage, &window,
                         [&window](quint32, const QByteArray& message) {
                             window.restoreWindow(QString::fromUtf8(message));
                         });
        QObject::connect(&app, &SingleApplication::pressedWindow, &window,
                         &TessaBoard::wakeUpCurrentDevice);
        closeSplash(splash);
        QApplication::setQuitOnLastWindowClosed(false);
        window.show();
        window.runInBackground(app.arguments());
        result = app.exec();
    }
    TBUnixSignals::release();
    LanguageUtilities::release();
    return result;
}
