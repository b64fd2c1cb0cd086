#include "qcefcontext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include <unistd.h>

namespace {
QCefContext* s_instance = nullptr;

const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
const char kDebuggingVariable[] = "QTWEBENGINE_REMOTE_DEBUGGING";
const char kHelperPathVariable[] = "QTWEBENGINEPROCESS_PATH";
const char kLauncherHelperVariable[] = "QCEF_HELPER_PROCESS";
const char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

// Set while the application object starts: the engine's initialisation makes
// an OpenGL context unless the windowing integration has none to offer.
bool s_glIntegrationHidden = false;

bool rendersInSoftware()
{
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    if (!forced.isEmpty() && forced != "0")
        return true;
    return QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

// The engine's helper processes (zygotes, GPU and utility processes) are its
// own children and would outlive a program killed with SIGKILL. The engine
// starts them through the launcher beside the program instead, which has the
// kernel end each with its parent and then runs the real helper. Processes the
// zygotes fork (renderers) leave when their connection to the program closes.
void routeHelpersThroughLauncher()
{
    const QString launcher = QCoreApplication::applicationDirPath() + QStringLiteral("/QCefHelperLauncher");
    if (!QFileInfo(launcher).isExecutable())
        return;
    // A helper named from outside is the one launched; a value inherited from a
    // program that set it up already (a restart) names the launcher itself.
    QString helper = qEnvironmentVariable(kHelperPathVariable);
    if (helper.isEmpty() || QFileInfo(helper) == QFileInfo(launcher))
        helper = QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    if (!QFileInfo(helper).isExecutable()) {
        qWarning().noquote() << "QCefContext: no browser helper at" << helper;
        return;
    }
    qputenv(kLauncherHelperVariable, QFile::encodeName(helper));
    qputenv(kHelperPathVariable, QFile::encodeName(launcher));
}
} // namespace

QCefContext::QCefContext(QCoreApplication* app, const QCefConfig* config, QObject* parent)
    : QObject(parent)
{
    if (config)
        m_config = *config;
    if (s_instance) {
        // The engine reads its environment once; a second context cannot change it.
        qWarning() << "QCefContext: a browser context exists already; the new one keeps its settings";
        m_flags = s_instance->m_flags;
        return;
    }
    s_instance = this;
    if (!app)
        qWarning() << "QCefContext: made without an application object";
    // The integration has been chosen with the application object; the
    // programs this one starts choose their own.
    if (s_glIntegrationHidden) {
        qunsetenv(kGlIntegrationVariable);
        s_glIntegrationHidden = false;
    }

    prepareEnvironment();

    // The default profile starts the engine, which reads the environment set above.
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (!m_config.userAgent().isEmpty())
        profile->setHttpUserAgent(m_config.userAgent());
}

void QCefContext::prepareRendering()
{
    if (!rendersInSoftware()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet(kGlIntegrationVariable)) {
        qputenv(kGlIntegrationVariable, "none");
        s_glIntegrationHidden = true;
    }
}

QCefContext::~QCefContext()
{
    if (s_instance == this)
        s_instance = nullptr;
}

const void* QCefContext::engineLibraryAddress()
{
    // The engine itself lives in QtWebEngineCore, beside the classes of its
    // schemes; the profile classes are in the thinner widgets library.
    return reinterpret_cast<const void*>(&QWebEngineUrlScheme::schemeByName);
}

QCefContext* QCefContext::instance()
{
    return s_instance;
}

QString QCefContext::bridgeObjectName()
{
    if (s_instance && !s_instance->m_config.bridgeObjectName().isEmpty())
        return s_instance->m_config.bridgeObjectName();
    return QStringLiteral("CallBridge");
}

void QCefContext::prepareEnvironment()
{
    // Chromium refuses to run its sandbox as root, so a root run goes without it.
    if (::geteuid() == 0) {
        if (!qEnvironmentVariableIsSet(kSandboxVariable))
            qputenv(kSandboxVariable, "1");
        qInfo() << "QCefContext: running as root, the browser sandbox is switched off";
    }

    // Ours first: switches already in the variable (a developer's, a test's) come
    // later on the command line and so take precedence.
    QStringList flags;
    if (m_config.logLevel() >= 0)
        flags << QStringLiteral("--log-level=%1").arg(m_config.logLevel());
    flags << m_config.commandLineSwitches();
    QByteArray all = flags.join(QLatin1Char(' ')).toUtf8();
    const QByteArray outside = qgetenv(kFlagsVariable).trimmed();
    if (!outside.isEmpty())
        all += (all.isEmpty() ? "" : " ") + outside;
    m_flags = all;
    if (!all.isEmpty())
        qputenv(kFlagsVariable, all);

    // The debugging port gives full control of every page, and pages hold local
    // files and a connection to the plugin server: it opens only on request and
    // only on loopback, whatever the environment asked for.
    const int port = m_config.remoteDebuggingPort();
    if (m_config.remoteDebuggingEnabled() && port > 0 && port < 65536) {
        qputenv(kDebuggingVariable, QByteArray("127.0.0.1:") + QByteArray::number(port));
        qWarning() << "QCefContext: remote debugging listens on 127.0.0.1 port" << port;
    } else if (qEnvironmentVariableIsSet(kDebuggingVariable)) {
        qunsetenv(kDebuggingVariable);
        qWarning() << "QCefContext: remote debugging is off; ignoring" << kDebuggingVariable;
    }

    if (m_config.windowlessRenderingEnabled())
        qWarning() << "QCefContext: windowless rendering is not available; views render in their widget";

    routeHelpersThroughLauncher();
}
