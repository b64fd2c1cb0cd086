// Starting plugins: code path, connect values, the runtime record, and the
// process launch of executables and Node.js scripts (web pages: _webpages.cpp).

#include "plugins/tbpluginmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginprocess.h"
#include "plugins/tbpluginserver.h"
#include "utilities.h"
#include "utilitieswindows.h"

#include <algorithm>

namespace {

// A plugin's own output goes to a file of its own in the logs folder (capped,
// see TBPluginProcess).
QString pluginLogFile(const QString& pluginFolderName)
{
    const QString folder = Utilities::getLogsPath() + QStringLiteral("/plugins");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + pluginFolderName + QStringLiteral(".log");
}

}  // namespace

QPair<QString, QJsonObject> TBPluginManager::loadPlugin(const QString& pluginFolderPath)
{
    const QString folderName = QFileInfo(pluginFolderPath).fileName();
    const QJsonObject manifest = Utilities::readPluginManifest(pluginFolderPath);
    if (!registerManifest(folderName, manifest))
        return {};
    startPlugin(pluginFolderPath, folderName, manifest, 0);
    return {folderName, manifest};
}

void TBPluginManager::LoadPrivatePlugin(const QString& pluginFolderPath)
{
    Utilities::setLoadingState(4);
    Utilities::setLoadingErrorInfo(QFileInfo(pluginFolderPath).absoluteFilePath());
    const QString folderName = QFileInfo(pluginFolderPath).fileName();
    const QJsonObject manifest = Utilities::readPluginManifest(pluginFolderPath);
    if (registerManifest(folderName, manifest))
        startPlugin(pluginFolderPath, folderName, manifest, 0);
    Utilities::setLoadingState(0);
    Utilities::setLoadingErrorInfo(QString());
}

QString TBPluginManager::resolveCodePath(const QString& pluginFolderPath, const QJsonObject& manifest,
                                        QString* outside)
{
    QString code = manifest.value(QStringLiteral("CodePath")).toString();
    const QString codeWin = manifest.value(QStringLiteral("CodePathWin")).toString();
    if (!codeWin.isEmpty())
        code = codeWin;
    const QString path = QDir::toNativeSeparators(pluginFolderPath + QLatin1Char('/') + code);
    QString found;
    if (QFileInfo::exists(path)) {
        found = path;
    } else {
        for (const char* suffix : {".html", ".exe", ".js", ".mjs", ".cjs"}) {
            const QString candidate = path + QLatin1String(suffix);
            if (QFileInfo::exists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    if (found.isEmpty())
        return QString();
    // A ".." or a link would run anyone's program from a package the user only
    // agreed to install. A linked plugin folder is judged by where it leads, so
    // its code may lie anywhere inside that.
    const QString folder = QFileInfo(pluginFolderPath).canonicalFilePath();
    const QString real = QFileInfo(found).canonicalFilePath();
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (folder.isEmpty() || real.isEmpty() || (real != folder && !real.startsWith(prefix))) {
        if (outside)
            *outside = real.isEmpty() ? found : real;
        return QString();
    }
    return found;
}

QString TBPluginManager::nodeRuntime(const QJsonObject& manifest)
{
    // The version names a runtime file in the program folder, so only a plain
    // version number is taken; anything else falls back to the default runtime.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    const QString nodeFolder = Utilities::getProgramPath() + QStringLiteral("/node/");
    const QString version =
        manifest.value(QStringLiteral("Nodejs")).toObject().value(QStringLiteral("Version")).toString();
    if (!version.isEmpty() && versionPattern.match(version).hasMatch()) {
        const QString versioned = nodeFolder + QStringLiteral("node") + version;
        if (QFileInfo(versioned).isExecutable())
            return QDir::toNativeSeparators(versioned);
    }
    const QString bundled = nodeFolder + QStringLiteral("node");
    if (QFileInfo(bundled).isExecutable())
        return QDir::toNativeSeparators(bundled);
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("node"));
    return onPath.isEmpty() ? QStringLiteral("node") : onPath;
}

void TBPluginManager::startPlugin(const QString& pluginFolderPath, const QString& pluginFolderName,
                                  const QJsonObject& manifest, int restartCount)
{
    QString outside;
    const QString path = resolveCodePath(pluginFolderPath, manifest, &outside);
    if (!outside.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("The plugin '%1' is not started: its code path leads out of its folder to %2")
                   .arg(pluginFolderName, outside);
        return;
    }
    if (path.isEmpty()) {
        qCritical().noquote() << "Can't find the code path file" << pluginFolderPath;
        return;
    }

    PluginRuntimeRecord record;
    {
        QMutexLocker locker(&recordLock);
        record.pluginUUID = unusedUUIDLocked();
    }
    const QString port = QString::number(TBPluginServer::instance()->port());
    // The same info text goes to every kind of plugin, each apostrophe written
    // as \u0027, which the plugin's JSON parser reads back as one.
    QString info = QString::fromUtf8(
        QJsonDocument(Utilities::getPluginInfo(softwareUUID, pluginFolderName, manifest))
            .toJson(QJsonDocument::Compact));
    info.replace(QLatin1Char('\''), QStringLiteral("\\u0027"));
    const QStringList connectArguments = {QStringLiteral("-port"),          port,
                                          QStringLiteral("-pluginUUID"),    record.pluginUUID,
                                          QStringLiteral("-registerEvent"), QStringLiteral("registerPlugin"),
                                          QStringLiteral("-info"),          info};

    record.pluginName = pluginFolderName;
    record.pluginPath = pluginFolderPath;
    record.codePath = path;
    record.restartCount = restartCount;

    if (path.endsWith(QLatin1String(".html"))) {
        record.webView = openWebPage(path, pluginFolderPath, pluginFolderName, manifest,
                                     {port, record.pluginUUID, QStringLiteral("registerPlugin"), info});
    } else if (path.endsWith(QLatin1String(".js")) || path.endsWith(QLatin1String(".mjs"))
               || path.endsWith(QLatin1String(".cjs"))) {
        record.process = launchProcess(nodeRuntime(manifest), QStringList{path} + connectArguments,
                                       pluginFolderPath, pluginFolderName);
    } else {
        if (manifest.value(QStringLiteral("RunAsAdministrator")).toBool()) {
            if (QSysInfo::productType().contains(QLatin1String("win"))) {
                record.processId = UtilitiesWindows::runApplicationAsAdministrator(path, connectArguments, true);
            } else if (!elevationNoticeLogged.contains(pluginFolderName)) {
                // Plugins are never elevated here; they run as the user.
                elevationNoticeLogged.insert(pluginFolderName);
                qInfo().noquote() << "RunAsAdministrator is ignored for" << pluginFolderName;
            }
        }
        if (record.processId == -1)
            record.process = launchProcess(path, connectArguments, pluginFolderPath, pluginFolderName);
    }

    QMutexLocker locker(&recordLock);
    records.insert(record.pluginUUID, record);
}

QProcess* TBPluginManager::launchProcess(const QString& program, const QStringList& arguments,
                                         const QString& pluginFolderPath, const QString& pluginFolderName)
{
    auto* process = new TBPluginProcess();
    process->setProperty("pluginName", pluginFolderName);
    connect(process, &QProcess::errorOccurred, this,
            [this, process](QProcess::ProcessError error) { onProcessError(process, error); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int, QProcess::ExitStatus status) { onProcessFinished(process, status); });

    // The plugin's own folder, where its manifest lies: plugins that keep their
    // code in a sub-folder still find their files relative to it.
    process->setWorkingDirectory(pluginFolderPath);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), environment.value(QStringLiteral("PATH"))
                                                   + QDir::listSeparator()
                                                   + QDir::toNativeSeparators(Utilities::getProgramPath()));
    process->setProcessEnvironment(environment);

    process->startWithOutput(program, arguments, pluginLogFile(pluginFolderName));
    return process;
}

void TBPluginManager::onProcessError(QProcess* process, QProcess::ProcessError error)
{
    if (quitting)
        return;
    if (error == QProcess::FailedToStart) {
        // Otherwise a missing runtime would leave no trace at all.
        qCritical().noquote() << QStringLiteral("The plugin '%1' failed to start: %2 %3")
                                     .arg(process->property("pluginName").toString(), process->program(),
                                          process->errorString());
        return;
    }
    if (error != QProcess::Crashed)
        return;
    {
        QMutexLocker locker(&recordLock);
        auto it = std::find_if(records.begin(), records.end(),
                               [process](const PluginRuntimeRecord& record) { return record.process == process; });
        if (it != records.end()) {
            it->crashed = true;
            it->registered = false;
        } else if (process->exitCode() == UtilitiesWindows::forcedEndSignal()) {
            // A stop path dropped the record and killed the process: no crash.
            // A process that died of anything else crashed on its own, even if
            // its lost connection was handled (and its record dropped) first.
            return;
        }
    }
    qCritical().noquote() << QStringLiteral("The plugin '%1' crashed: %2")
                                 .arg(process->property("pluginName").toString(), process->errorString());
}

QString TBPluginManager::unusedUUIDLocked() const
{
    QString uuid;
    do {
        uuid = Utilities::getRandomId(32, true, false);
    } while (records.contains(uuid) || issuedInspectorUUIDs.contains(uuid));
    return uuid;
}

QString TBPluginManager::generatePluginUUID()
{
    QMutexLocker locker(&recordLock);
    const QString uuid = unusedUUIDLocked();
    issuedInspectorUUIDs.insert(uuid);
    return uuid;
}

bool TBPluginManager::isIssuedInspectorUUID(const QString& uuid) const
{
    QMutexLocker locker(&recordLock);
    return issuedInspectorUUIDs.contains(uuid);
}
