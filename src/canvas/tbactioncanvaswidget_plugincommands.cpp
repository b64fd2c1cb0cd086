// What plugins and their property inspectors ask of the keys: titles, images
// and states, alerts, settings and global settings, relays between a plugin
// and its inspector, what a newly registered plugin is told, and binding the
// keys of a reloaded plugin again. The plugin server has checked that the
// sender may address the context before any of these runs.
#include "canvas/tbactioncanvaswidget.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtDebug>

#include <qt5keychain/keychain.h>

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbimagecache.h"
#include "core/tbpagemodels.h"
#include "keycell/tbactioncanvaslabel.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "tbcontroller.h"
#include "tbdevice.h"
#include "utilities.h"
#include "utilitieswindows.h"

namespace {

using Cell = TBActionCanvasLabel;

constexpr int OverlayMilliseconds = 5000;
const char* const OverlayTimerName = "pluginOverlayTimer";

bool isInspectorOf(Cell* cell, const QString& context)
{
    return !context.isEmpty() && cell->propertyInspectorUUID() == context;
}

// Matches a cell whose context is context, else one whose inspector is;
// byInspector tells which matched the cell found.
std::function<bool(Cell*)> contextOrInspector(const QString& context, bool& byInspector)
{
    return [&context, &byInspector](Cell* cell) {
        byInspector = false;
        if (cell->context() == context)
            return true;
        byInspector = isInspectorOf(cell, context);
        return byInspector;
    };
}

// The folder name of the plugin declaring the cell's action: the key of its
// global settings.
QString pluginFolderName(Cell* cell)
{
    return QFileInfo(TBPluginManager::instance()->pluginPathForAction(cell->actionUUID())).fileName();
}

QString nativeFolder(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void sendSettings(Cell* cell, const QString& target)
{
    const QString context = cell->context();
    TBPluginServer::instance()->sendDidReceiveSettings(target, cell->actionUUID(), context, cell->deviceUUID(),
                                                       cell->settings(), cell->column(), cell->row(),
                                                       cell->state(), cell->hasSubActions(), cell->controller());
}

QString compactText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

TBActionCanvasLabel* TBActionCanvasWidget::findCell(const std::function<bool(TBActionCanvasLabel*)>& meets) const
{
    for (Cell* cell : getAllActionCanvasLabels()) {
        if (cell->hasAction() && meets(cell))
            return cell;
    }
    return nullptr;
}

void TBActionCanvasWidget::redrawKeyForPlugin(TBActionCanvasLabel* cell)
{
    // A multi-action container shows its own face: the change stays in the cell.
    if (TBBuiltInActions::keepsFaceOnPluginChange(cell->uuidOfOwnAction()))
        return;
    const QString shownModel = Utilities::getCurrentDevice();
    // A mode-switch deck takes key images only while it shows its keys.
    cell->redraw(Utilities::isKnownDevice(shownModel)
                 && (!TBPageModels::isModeSwitchModel(shownModel)
                     || (currentDisplayWidget && currentDisplayWidget->isInKeystrokeMode())));
    emit cell->tryToUpdateChoosingLabelPixmap(cell);
}

// ---- Registration -------------------------------------------------------------------------

void TBActionCanvasWidget::onPluginLoaded(QString tbPluginName, QString tbPluginPath)
{
    if (tbPluginName.isEmpty() || tbPluginPath.isEmpty())
        return;
    const QString folder = nativeFolder(tbPluginPath + QDir::separator() + tbPluginName);
    if (!QFileInfo::exists(folder))
        return;
    TBPluginManager* manager = TBPluginManager::instance();
    for (Cell* cell : getAllActionCanvasLabels()) {
        const QString own = cell->uuidOfOwnAction();
        if (own.isEmpty() || nativeFolder(manager->pluginPathForAction(own)) != folder
            || TBPluginManager::isActionUnavailable(cell->deviceUUID(), own))
            continue;
        cell->reloadAction(false, false);
    }
}

void TBActionCanvasWidget::onRegisterPlugin(QString context)
{
    if (context.isEmpty())
        return;
    TBPluginServer* server = TBPluginServer::instance();
    // The decks open to plugins, then their keys: the cells of the other
    // decks keep their events to themselves.
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        TBDevice* device = w->getDevice();
        if (!device || !w->isOpenForPlugins())
            continue;
        const QString model = device->getCurrentDeviceUUID();
        server->sendDeviceDidConnectTo(context, model, TBCoreConfiguration::getDeviceNameByDeviceUUID(model));
    }
    for (TBDevice* lamp : qAsConst(lampDevices))
        server->sendLampDeviceDidConnectTo(context, lamp->getVid(), lamp->getPid(), lamp->getSerialNumber());

    const QString folder = TBPluginManager::instance()->pluginRecord(context).pluginPath;
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    QStringList actionUUIDs;
    for (const QJsonValue& action : Utilities::readPluginManifest(folder).value(QStringLiteral("Actions")).toArray())
        actionUUIDs.append(action.toObject().value(QStringLiteral("UUID")).toString());
    if (actionUUIDs.isEmpty())
        return;
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets))
        w->sendWillAppearForPluginActions(actionUUIDs);
}

void TBActionCanvasWidget::onRegisterPropertyInspector(QString context)
{
    if (context.isEmpty() || !currentDisplayWidget)
        return;
    currentDisplayWidget->sendPropertyInspectorDidAppearFor(context);
    for (Cell* cell : currentDisplayWidget->getActionCanvasLabels()) {
        if (!cell->hasAction() || !isInspectorOf(cell, context))
            continue;
        sendSettings(cell, context);
        for (const QString& application : TBPluginManager::instance()->applicationsToMonitor(cell->actionUUID())) {
            if (!application.isEmpty() && UtilitiesWindows::applicationIsLaunched(application))
                TBPluginServer::instance()->sendApplicationDidLaunch(context, application);
        }
        return;
    }
}

void TBActionCanvasWidget::onPropertyInspectorDidDisappear(QString context)
{
    if (currentDisplayWidget)
        currentDisplayWidget->sendPropertyInspectorDidDisappearFor(context);
}

// ---- Titles, images and states ------------------------------------------------------------

void TBActionCanvasWidget::onSetTitle(QString context, QString title, int target, int state)
{
    Cell* cell = findCell([&](Cell* c) { return c->context() == context && c->pluginTitle() != title; });
    if (!cell)
        return;
    cell->setPluginTitle(title);
    cell->setPluginImageFlag(target);
    // Any negative state keeps the current one: a stored -3 would be an index.
    if (state >= 0)
        cell->setState(state);
    redrawKeyForPlugin(cell);
}

void TBActionCanvasWidget::onSetImage(QString context, QString image, int target, int state)
{
    Cell* cell = findCell([&](Cell* c) { return c->context() == context; });
    if (!cell)
        return;
    if (image.isEmpty() || image.startsWith(QLatin1String("data:image"))) {
        // Refused before the key changes: a few megabytes of data URL can claim
        // a picture of gigabytes.
        const QByteArray bytes = Utilities::dataUrlToImageData(image);
        if (!bytes.isEmpty()
            && !TBImageCache::dataFitsPixelLimit(bytes, TBImageCache::ForeignPixelLimit, QStringLiteral("setImage")))
            return;
        if (image.startsWith(QLatin1String("data:image/gif;base64,"), Qt::CaseInsensitive))
            cell->setImageFromPlugin(image);
        else
            cell->stopAnimation();
        cell->setPluginImageBytes(bytes);
    } else {
        // A path names a file of the plugin's own folder, stored relative to
        // it as its manifest images are: a plugin may not make the program
        // read other files into a profile that may be exported.
        const QString folder = TBPluginManager::instance()->pluginPathForAction(cell->actionUUID());
        const QString file = Utilities::canonicalFileInside(folder, image);
        if (file.isEmpty()) {
            qWarning().noquote() << "setImage: refused an image outside the plugin folder for context" << context;
            return;
        }
        cell->setStateImage(QDir(QFileInfo(folder).canonicalFilePath()).relativeFilePath(file));
    }
    cell->setPluginImageFlag(target);
    if (state >= 0)
        cell->setState(state);
    redrawKeyForPlugin(cell);
}

void TBActionCanvasWidget::onSetState(QString context, int state)
{
    if (state < 0)
        return;
    Cell* cell = findCell([&](Cell* c) {
        return c->context() == context && c->state() != state && state < c->states().size();
    });
    if (!cell)
        return;
    cell->setState(state);
    cell->loadActionImage();
    redrawKeyForPlugin(cell);
}

void TBActionCanvasWidget::onSwitchToProfile(QString context, QString action, QString device, QString profile)
{
    Q_UNUSED(context)
    Q_UNUSED(action)
    Q_UNUSED(device)
    Q_UNUSED(profile)
}

// ---- Alert and OK -------------------------------------------------------------------------

void TBActionCanvasWidget::onShowAlert(QString context)
{
    showOverlay(context, true);
}

void TBActionCanvasWidget::onShowOk(QString context)
{
    showOverlay(context, false);
}

// The overlay shows on the deck for five seconds after the last request. Its
// timer is a child of the cell, so a cell deleted meanwhile takes it along.
void TBActionCanvasWidget::showOverlay(const QString& context, bool alert)
{
    Cell* cell = findCell([&](Cell* c) { return c->context() == context; });
    if (!cell)
        return;
    auto* end = cell->findChild<QTimer*>(QLatin1String(OverlayTimerName), Qt::FindDirectChildrenOnly);
    if (!end) {
        end = new QTimer(cell);
        end->setObjectName(QLatin1String(OverlayTimerName));
        end->setSingleShot(true);
        end->setInterval(OverlayMilliseconds);
        connect(end, &QTimer::timeout, cell, [cell]() {
            cell->showingAlert = false;
            cell->showingOk = false;
            cell->overlayJobRunning = false;
            cell->refreshKeyOnDevice();
        });
    }
    cell->overlayTimer.start();
    end->start();
    if (cell->overlayJobRunning)
        return;
    cell->overlayJobRunning = true;
    (alert ? cell->showingAlert : cell->showingOk) = true;
    cell->refreshKeyOnDevice();
}

// ---- Settings -----------------------------------------------------------------------------

void TBActionCanvasWidget::onGetSettings(QString context)
{
    bool byInspector = false;
    Cell* cell = findCell([&](Cell* c) {
        byInspector = isInspectorOf(c, context);
        return byInspector || c->context() == context;
    });
    if (cell)
        sendSettings(cell, byInspector ? context : QString());
}

void TBActionCanvasWidget::onSetSettings(QString context, QJsonObject payload)
{
    bool byInspector = false;
    Cell* cell = findCell(contextOrInspector(context, byInspector));
    if (!cell)
        return;
    cell->setSettings(payload);
    if (byInspector)
        sendSettings(cell, QString());
    else if (!cell->propertyInspectorUUID().isEmpty())
        sendSettings(cell, cell->propertyInspectorUUID());
}

void TBActionCanvasWidget::onSetPrivatePluginActionSettings(QString context, QJsonObject settings)
{
    if (context.isEmpty())
        return;
    if (Cell* cell = findCell([&](Cell* c) { return c->context() == context; }))
        cell->setSettings(settings);
}

// ---- Global settings: in the keychain, under the plugin's folder name ---------------------

void TBActionCanvasWidget::onGetGlobalSettings(QString context)
{
    Cell* cell = findCell([&](Cell* c) { return isInspectorOf(c, context); });
    const QString key =
        cell ? pluginFolderName(cell) : TBPluginManager::instance()->pluginRecord(context).pluginName;
    if (!key.isEmpty())
        sendGlobalSettingsFromKeychain(context, key);
}

void TBActionCanvasWidget::sendGlobalSettingsFromKeychain(const QString& context, const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(TBController::serviceName());
    // Released once, here, after it has finished: an auto-deleting job would
    // be deleted a second time.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, job, [context](QKeychain::Job* done) {
        QJsonObject settings;
        if (done->error() != QKeychain::NoError)
            qCritical().noquote() << QStringLiteral("Read key failed: %1").arg(done->errorString());
        else
            settings = QJsonDocument::fromJson(static_cast<QKeychain::ReadPasswordJob*>(done)->textData().toUtf8())
                           .object();
        // A late answer once the program quits has nobody to go to.
        if (!TBPluginManager::isQuitting())
            TBPluginServer::instance()->sendDidReceiveGlobalSettings(context, settings);
        done->deleteLater();
    });
    job->start();
}

void TBActionCanvasWidget::onSetGlobalSettings(QString context, QJsonObject settings)
{
    TBPluginManager* manager = TBPluginManager::instance();
    TBPluginServer* server = TBPluginServer::instance();
    bool byInspector = false;
    Cell* cell = findCell(contextOrInspector(context, byInspector));
    const QString key = cell ? pluginFolderName(cell) : manager->pluginRecord(context).pluginName;
    if (key.isEmpty())
        return;
    TBController::instance(nullptr, nullptr)->writeKey(key, compactText(settings));

    if (cell) {
        if (byInspector) {
            const QString folder = manager->pluginPathForAction(cell->actionUUID());
            const QString plugin = manager->pluginRecordByPath(QString(), folder).pluginUUID;
            if (!plugin.isEmpty())
                server->sendDidReceiveGlobalSettings(plugin, settings);
        } else if (!cell->propertyInspectorUUID().isEmpty()) {
            server->sendDidReceiveGlobalSettings(cell->propertyInspectorUUID(), settings);
        }
        return;
    }
    // Global settings often carry tokens: only an inspector of the same plugin
    // hears of them.
    Cell* shown = findCell([&](Cell* c) {
        return !c->propertyInspectorUUID().isEmpty() && pluginFolderName(c) == key;
    });
    if (shown)
        server->sendDidReceiveGlobalSettings(shown->propertyInspectorUUID(), settings);
}

// ---- Relays between a plugin and its inspector --------------------------------------------

void TBActionCanvasWidget::onSendToPropertyInspector(QString context, QString message, QString action)
{
    // Plugins commonly name only the context: that is the selected key's
    // inspector whatever its action; a message that names an action must match it.
    Cell* cell = findCell([&](Cell* c) {
        return c->isSelected() && (action.isEmpty() || c->actionUUID() == action) && c->context() == context;
    });
    if (cell)
        cell->sendToPropertyInspector(message);
}

void TBActionCanvasWidget::onSendToPlugin(QString context, QString message, QString action, QJsonObject payload)
{
    Q_UNUSED(payload)
    Cell* cell = findCell([&](Cell* c) {
        return c->isSelected() && c->actionUUID() == action && isInspectorOf(c, context);
    });
    if (cell)
        cell->sendToPlugin(message);
}

void TBActionCanvasWidget::privatePluginActionWillAppear()
{
    for (Cell* cell : getAllActionCanvasLabels()) {
        if (cell->hasAction() && !TBPluginManager::isActionUnavailable(cell->deviceUUID(), cell->actionUUID()))
            emit cell->sigWillAppearForPrivatePluginAction(cell->actionUUID(), cell->context(), cell->settings());
    }
}

// ---- Keys of a reloaded plugin ------------------------------------------------------------

void TBActionCanvasWidget::refreshPluginActions(const QString& deviceUUID, const QString& pluginName,
                                                const QString& pluginPath)
{
    clearCurrentSelection();
    const QList<Cell*> cells =
        deviceUUID.isEmpty() ? getAllActionCanvasLabels() : getActionCanvasLabels(deviceUUID, QString());
    if (pluginName.isEmpty() || pluginPath.isEmpty()) {
        for (Cell* cell : cells)
            cell->updateDisplay();
        return;
    }
    const QString folder = nativeFolder(pluginPath + QDir::separator() + pluginName);
    const bool folderExists = QFileInfo::exists(folder);
    TBPluginManager* manager = TBPluginManager::instance();
    for (Cell* cell : cells) {
        const QString own = cell->uuidOfOwnAction();
        if (own.isEmpty() || nativeFolder(manager->pluginPathForAction(own)) != folder)
            continue;
        // The availability every binding uses, so a key looks the same
        // whichever road bound it last.
        const bool unavailable = !folderExists || TBPluginManager::isActionUnavailable(cell->deviceUUID(), own);
        cell->reloadAction(unavailable, true);
    }
}
