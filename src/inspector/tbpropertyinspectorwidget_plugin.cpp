// The HTML property inspector a plugin declares for its action: the page in a
// browser view, and the connect call that hands it the plugin server's port
// and the identifier under which it registers.
#include "inspector/tbpropertyinspectorwidget.h"

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "keycell/tbactioncanvaslabel.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QVBoxLayout>

namespace {

// Without a plugin manager the result is an empty string, which fillPluginPage reads as an action
// that has no page to show.
QString pluginFolderOf(const QString& actionUUID)
{
    TBPluginManager* plugins = TBPluginManager::instance();
    return plugins ? plugins->pluginPathForAction(actionUUID) : QString();
}

QString compactJson(const QJsonObject& object)
{
    // Apostrophes travel as JSON escapes, as pages written for the quoted
    // form of the call expect.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
        .replace(QLatin1Char('\''), QStringLiteral("\\u0027"));
}

} // namespace

// The action's own PropertyInspectorPath wins and the manifest's top-level one is the fallback.
// With "a.html" on the action and "main.html" at the top, the result is a.html; an action entry
// without a path gets main.html. An empty result means there is no usable page.
QString TBPropertyInspectorWidget::pluginPagePath(const QString& pluginFolder, const QString& actionUUID)
{
    const QJsonObject manifest = Utilities::readPluginManifest(pluginFolder);
    if (manifest.isEmpty())
        return {};
    QString path;
    for (const QJsonValue& value : manifest.value(QStringLiteral("Actions")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("UUID")).toString() == actionUUID) {
            path = entry.value(QStringLiteral("PropertyInspectorPath")).toString();
            // The first entry with a matching UUID decides, even if its path is empty; later
            // duplicates are not consulted.
            break;
        }
    }
    if (path.isEmpty())
        path = manifest.value(QStringLiteral("PropertyInspectorPath")).toString();
    if (path.isEmpty())
        return {};
    const QString file = QDir::toNativeSeparators(pluginFolder + QDir::separator() + path);
    // The suffix test is case-sensitive, so "page.HTML" is refused, and isFile() turns down
    // directories and missing files.
    if (!file.endsWith(QLatin1String(".html")) || !QFileInfo(file).isFile())
        return {};
    // fillPluginPage turns this into a file URL, which needs an absolute path to be complete.
    return QFileInfo(file).absoluteFilePath();
}

// The cell must not be null. Without a page no view is created, and a view already present is left
// alone, since only createPropertyInspectorWebView replaces it.
void TBPropertyInspectorWidget::fillPluginPage(TBActionCanvasLabel* cell)
{
    const QString actionUUID = cell->actionUUID();
    const QString folder = pluginFolderOf(actionUUID);
    const QString page = folder.isEmpty() ? QString() : pluginPagePath(folder, actionUUID);
    if (!page.isEmpty())
        createPropertyInspectorWebView(QUrl::fromLocalFile(page).toString(), folder);
}

// Replaces any earlier view, so at most one exists at a time. The folder limit and the loadEnd
// connection must both be in place before navigation starts, because the load handler relies on
// them.
void TBPropertyInspectorWidget::createPropertyInspectorWebView(const QString& url, const QString& pluginFolder)
{
    destroyPropertyInspectorWebView();
    QCefSetting setting;
    setting.setBackgroundColor(QColor(TBCoreConfiguration::getBrowserBackgroundColor()));
    propertyInspectorWebView = new QtCefViewWidget(QString(), &setting, pluginPageWidget);
    propertyInspectorWebView->keepToFolder(pluginFolder);
    propertyInspectorWebView->setWindowIcon(QIcon(QDir::toNativeSeparators(
        Utilities::getProgramPath() + QDir::separator() + TBCoreConfiguration::getSoftwareIcon())));
    propertyInspectorWebView->setObjectName(QStringLiteral("PropertyInspectorWebView"));
    propertyInspectorWebView->setMinimumHeight(195);
    propertyInspectorWebView->setContextMenuPolicy(Qt::NoContextMenu);
    pluginPageLayout->addWidget(propertyInspectorWebView);
    connect(propertyInspectorWebView, &QCefView::loadEnd, this, &TBPropertyInspectorWidget::onPropertyInspectorLoadEnd);
    // Kept last so that a page that loads quickly cannot finish before the handler is connected.
    propertyInspectorWebView->navigateToUrl(url);
}

QJsonObject TBPropertyInspectorWidget::actionInformation(TBActionCanvasLabel* cell) const
{
    const QString model = cell->deviceUUID();
    const QString deviceId = Utilities::getDeviceInfo(model).value(QStringLiteral("id")).toString();
    // The point's x is the column and its y the row, so (2, 1) is sent as column 2, row 1.
    const QPoint key = Utilities::getKeyPosition(Utilities::getCurrentDevice(), cell->actionLocation());
    const QJsonObject payload{
        {QStringLiteral("controller"), cell->controller()},
        {QStringLiteral("coordinates"), QJsonObject{{QStringLiteral("column"), key.x()}, {QStringLiteral("row"), key.y()}}},
        {QStringLiteral("isInMultiAction"), cell->hasSubActions()},
        {QStringLiteral("settings"), cell->settings()},
        {QStringLiteral("state"), cell->state()}};
    // The device field carries the id from the device information, or the cell's deviceUUID when
    // that id is missing or not a string.
    return {{QStringLiteral("action"), cell->actionUUID()},
            {QStringLiteral("context"), cell->context()},
            {QStringLiteral("device"), deviceId.isEmpty() ? model : deviceId},
            {QStringLiteral("payload"), payload}};
}

// Each load that passes the check below gets a fresh identifier and its own connect call, so a
// reloaded page registers anew. The page widget is shown before that check, and so appears even
// when no call is made.
void TBPropertyInspectorWidget::onPropertyInspectorLoadEnd(int browserId, qint64 frameId, bool isMainFrame,
                                                           int httpStatusCode)
{
    Q_UNUSED(browserId)
    Q_UNUSED(isMainFrame)
    Q_UNUSED(httpStatusCode)
    pluginPageWidget->show();
    pluginPageWidget->raise();
    TBActionCanvasLabel* cell = boundCell();
    TBPluginManager* plugins = TBPluginManager::instance();
    // The identifier and the key's values go to the plugin's own page only.
    if (!cell || !plugins || !propertyInspectorWebView || !propertyInspectorWebView->showsKeptPage())
        return;
    // Only identifiers issued here may register as inspectors; the page may
    // then address the key whose context the server names to it.
    const QString identifier = plugins->generatePluginUUID();
    const QString actionUUID = cell->actionUUID();
    const QString folder = pluginFolderOf(actionUUID);
    // Only a non-empty string counts: "1.0" selects the first function, while a missing value or
    // the number 1 selects the second.
    const QJsonValue apiVersion = Utilities::readPluginManifest(folder).value(QStringLiteral("APIVersion"));
    QString function = apiVersion.isString() && !apiVersion.toString().isEmpty()
                           ? QStringLiteral("connectQuorVexTBSocket")
                           : QStringLiteral("connectElgatoStreamDeckSocket");
    // Tested last, so this action gets its own function whatever APIVersion says.
    if (actionUUID == TBBuiltInActions::VMixPluginShortcut)
        function = QStringLiteral("connectSocket");
    // The receiving function takes its arguments by position, so their order is fixed. Port and
    // both JSON objects are handed over as text; port 4000 becomes "4000".
    const QString code = Utilities::javaScriptCall(
        function, {QString::number(TBPluginServer::instance()->port()), identifier,
                   QStringLiteral("registerPropertyInspector"),
                   compactJson(Utilities::getPluginInfoFromFolder(TBCoreConfiguration::getSoftwareUUID(), folder)),
                   compactJson(actionInformation(cell))});
    // Stored before the script runs, so the key already holds the identifier by the time the page
    // can register with it.
    cell->setPropertyInspectorUUID(identifier);
    propertyInspectorWebView->executeJavascript(frameId, code, QString());
    // Key presses go back to the key picture.
    cell->activateWindow();
    cell->setFocus(Qt::OtherFocusReason);
}

void TBPropertyInspectorWidget::destroyPropertyInspectorWebView()
{
    // Held for the destruction alone, which runs no event loop.
    QMutexLocker locker(&webViewMutex);
    if (!propertyInspectorWebView)
        return;
    // Disconnecting comes first so that stopping or closing the browser cannot call the load
    // handler on a view that is being torn down.
    disconnect(propertyInspectorWebView, nullptr, this, nullptr);
    if (propertyInspectorWebView->browserIsLoading())
        propertyInspectorWebView->browserStopLoad();
    propertyInspectorWebView->close();
    delete propertyInspectorWebView;
    // The null pointer makes a repeated call return early and lets the load handler see that no
    // view is left.
    propertyInspectorWebView = nullptr;
}
