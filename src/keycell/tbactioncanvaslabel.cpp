/*
 * Binds action records to a cell of the device canvas and keeps the cell's state. Both resetAction
 * and setActionData release held keys first, then fill m_actionData, and draw only after that;
 * setActionData ends by telling the plugin, provided the action is available. The key location has
 * to be set before either of them, because column, row and coordinates are looked up from it. The
 * ID and UUID getters follow subActionIndex, while uuidOfOwnAction and hasAction stay with the
 * cell's own action. Edits of sub-actions go through storeAction to the profile manager at once.
 */
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QFile>
#include <QMovie>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include "core/tbbuiltinactions.h"
#include "dataformatconversion.h"
#include "keycell/tbkeycellrunnerservices.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

namespace {

// A manifest flag: its value when present (false for a value that is no bool),
// else the default.
bool manifestFlag(const QJsonObject& manifest, const QString& key, bool defaultValue)
{
    return manifest.contains(key) ? manifest.value(key).toBool(false) : defaultValue;
}

// Every cell shows the same two overlays: the cells share one decoded copy of
// each (about 50 KiB a cell otherwise).
const QImage& alertOverlay()
{
    static const QImage image(QStringLiteral(":/images/568.png"));
    return image;
}

const QImage& okOverlay()
{
    static const QImage image(QStringLiteral(":/images/OK385.png"));
    return image;
}

} // namespace

// The two QImage copies share their pixels with the static overlays through Qt's implicit sharing;
// a cell that painted on its copy would detach it and leave the others unchanged.
TBActionCanvasLabel::TBActionCanvasLabel(TBDevice* device, QWidget* parent)
    : QLabel(parent),
      alertImage(std::make_unique<QImage>(alertOverlay())),
      okImage(std::make_unique<QImage>(okOverlay())),
      device(device)
{
    Q_ASSERT(device);
    // Has to exist before the runner, which is built from its services and state.
    runnerServices = std::make_unique<TBKeyCellRunnerServices>(*this);
    runner = std::make_unique<TBMultiActionRunner>(runnerServices->services(), runnerServices->state());
    setFocusPolicy(Qt::StrongFocus);
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setFrameShape(QFrame::Box);
    updateStyle(false);
    selected = false;
    // Needs the device set above, since the position lookup asks it for the model. The location is
    // still UnplacedLocation here.
    resetAction();
    connect(this, &TBActionCanvasLabel::sigDeleteThisAction, this,
            &TBActionCanvasLabel::requestDeleteAction);
    // Once the connection is closed, no key release can arrive from the deck, so keys held for it
    // would stay down. The cell is the context object of both connections, so they end with it.
    connect(device, &TBDevice::sigClosedHidDeviceConnection, this, [this]() { releaseHeldKeys(); });
    connect(device, &TBDevice::sigClosedHidDeviceConnectionOnError, this, [this]() { releaseHeldKeys(); });
}

// Everything that holds the cell is stopped before the members go: the runner
// waits for its workers, so no worker touches a destroyed cell. Keys the cell
// still holds down are released last.
TBActionCanvasLabel::~TBActionCanvasLabel()
{
    runner->shutDown();
    releaseHeldKeys();
    if (carouselTimer) {
        carouselTimer->stop();
        delete carouselTimer;
        carouselTimer = nullptr;
    }
    stopAnimation();
}

// ---- Binding -----------------------------------------------------------------

QString TBActionCanvasLabel::deviceModel() const
{
    return device ? device->getCurrentDeviceUUID() : QString();
}

// Looks up column and row for m_actionLocation in the device's key map and writes them into the
// record too: column 2, row 1 becomes "2,1", the form customImageFilePath uses as folder name.
void TBActionCanvasLabel::derivePosition()
{
    const QPoint position = Utilities::getKeyPosition(deviceModel(), m_actionLocation);
    m_column = position.x();
    m_row = position.y();
    m_actionData.coordinates = QStringLiteral("%1,%2").arg(m_column).arg(m_row);
}

// Changes record in place, but only its four manifest flags, and only when the plugin folder
// exists on disk. Otherwise the flags stay as they came and the folder is returned as the manager
// gave it, possibly empty.
QString TBActionCanvasLabel::findPlugin(ActionData& record)
{
    TBPluginManager* manager = TBPluginManager::instance();
    const QString folder = manager ? manager->pluginPathForAction(record.UUID) : QString();
    // A null manager gives an empty folder and so returns here, which is why manager can be used
    // below without another check.
    if (record.UUID.isEmpty() || folder.isEmpty() || !QFile::exists(folder))
        return folder;
    const QJsonObject manifest = manager->actionManifest(record.UUID);
    // A manifest that leaves a flag out gets the permissive default: usable in multi-actions,
    // listed, with a user title, and with caching left on.
    record.SupportedInMultiActions = manifestFlag(manifest, QStringLiteral("SupportedInMultiActions"), true);
    record.DisableCaching = manifestFlag(manifest, QStringLiteral("DisableCaching"), false);
    record.VisibleInActionsList = manifestFlag(manifest, QStringLiteral("VisibleInActionsList"), true);
    record.UserTitleEnabled = manifestFlag(manifest, QStringLiteral("UserTitleEnabled"), true);
    return folder;
}

bool TBActionCanvasLabel::isActionAvailable() const
{
    return !m_actionData.UUID.isEmpty()
           && !TBPluginManager::isActionUnavailable(deviceModel(), m_actionData.UUID);
}

// The one state of an empty cell. Every cell of a page is emptied at each page
// switch: built once for the application font and shared.
QJsonArray TBActionCanvasLabel::blankStates()
{
    // Guards the two statics below, which are rewritten whenever the application font changes.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    static QString family;
    static QJsonArray states;
    const QString now = Utilities::getApplicationFontFamily();
    if (states.isEmpty() || family != now) {
        QJsonObject state;
        state.insert(QStringLiteral("Image"), QString());
        state.insert(QStringLiteral("MultiActionImage"), QString());
        state.insert(QStringLiteral("Name"), QString());
        state.insert(QStringLiteral("Title"), QString());
        state.insert(QStringLiteral("ShowTitle"), true);
        state.insert(QStringLiteral("TitleColor"), QStringLiteral("#ffffff"));
        state.insert(QStringLiteral("TitleAlignment"), QStringLiteral("bottom"));
        state.insert(QStringLiteral("FontFamily"), now);
        state.insert(QStringLiteral("FontStyle"), QStringLiteral("Regular"));
        state.insert(QStringLiteral("FontSize"), 8);
        state.insert(QStringLiteral("FontUnderline"), false);
        states = QJsonArray{state};
        family = now;
    }
    // The returned array is implicitly shared: a cell that edits its states gets its own copy and
    // the cached one keeps its blank values.
    return states;
}

void TBActionCanvasLabel::resetAction()
{
    // A cell whose controller is "btn" keeps its action: the whole reset is skipped for it.
    if (m_controller == QLatin1String("btn"))
        return;

    releaseHeldKeys();
    subActionIndex = -1;
    // Done while m_actionData still holds the old action; a changed identifier makes the plugin
    // hear that its inspector is gone.
    setPropertyInspectorUUID(QString());
    m_pluginTitle.clear();
    pluginImageBytes.clear();
    pluginImageFlag = 0;

    m_actionData = ActionData();
    // Has to follow the assignment above, which wipes the coordinates along with the rest of the
    // record.
    derivePosition();

    m_actionData.States = blankStates();

    pluginPath.clear();
    applicationData = ApplicationData();

    // Drawn last, when the old title, image bytes and plugin folder have all been cleared.
    updateDisplay();
    loadActionImage();
}

void TBActionCanvasLabel::emitAndSendWillAppear()
{
    // The UUID, context and settings follow subActionIndex: while it is n, this signal carries
    // sub-action n and not the cell's own action.
    emit sigWillAppearForPrivatePluginAction(actionUUID(), context(), editedSettings());
    sendWillAppear();
    sendTitleParametersDidChange();
    sendWillAppearToSubActions({});
    sendTitleParametersDidChangeToSubActions({});
}

// Works on a copy and leaves the cell alone, returning the plugin folder through pluginFolder.
// Coordinates that came with record are overwritten, so an action taken from another key gets this
// cell's position.
ActionData TBActionCanvasLabel::boundRecord(const ActionData& record, QString& pluginFolder) const
{
    ActionData bound = record;
    const QPoint position = Utilities::getKeyPosition(deviceModel(), m_actionLocation);
    bound.coordinates = QStringLiteral("%1,%2").arg(position.x()).arg(position.y());
    pluginFolder = findPlugin(bound);
    return bound;
}

// The record, its position and what its plugin's manifest adds; nothing shown,
// sent or stored.
void TBActionCanvasLabel::adoptRecord(const ActionData& record)
{
    // A detached cell takes the record as it is: no position, no manifest flags, and pluginPath
    // keeps its value.
    if (m_actionLocation == DetachedLocation) {
        m_actionData = record;
        return;
    }
    // Called for m_column and m_row; the coordinates it writes into m_actionData are replaced by
    // the next assignment, which sets them again from the same lookup.
    derivePosition();
    m_actionData = boundRecord(record, pluginPath);
}

// The face shown is found without them; binding stores them. The manifest's
// image is stored only when the name differs: an action whose plugin names no
// image would otherwise rewrite the page at every binding.
void TBActionCanvasLabel::repairStates()
{
    if (state() > m_actionData.States.size())
        setState(0);
    const QString legacyName = QStringLiteral("state0.png");
    if (stateImage(state(), false) == legacyName)
        imageFilePath(legacyName);
}

void TBActionCanvasLabel::setActionData(const ActionData& record)
{
    releaseHeldKeys();
    adoptRecord(record);
    // Such cells only hold the record: nothing is repaired, drawn or sent for them.
    if (m_actionLocation == DetachedLocation || m_actionLocation == UnplacedLocation)
        return;

    // Comes before the face values are gathered, so that the face is resolved from the repaired
    // state.
    repairStates();
    const TBKeyFace::Values values = faceValues(m_actionData, pluginPath, false, true);
    const TBKeyFace face = TBKeyFace::resolve(values);
    // Storing happens only when the face had to repair something; otherwise binding would write
    // the page each time.
    if (!face.repairedStates.isEmpty())
        setStates(face.repairedStates);
    display(face, values.levels);
    loadActionImage();

    // An unavailable action is still drawn above, but no plugin is told that it appeared.
    if (!isActionAvailable())
        return;
    emitAndSendWillAppear();
}

void TBActionCanvasLabel::reloadAction(bool unavailable, bool notify)
{
    // With notify, a plugin hears either a goodbye or an appearance; unavailable without notify
    // sends nothing and goes straight to the redraw.
    if (notify && unavailable) {
        emit sigWillDisappearForPrivatePluginAction(actionUUID(), context());
        sendWillDisappear();
        sendWillDisappearToSubActions({});
    } else if (!unavailable) {
        if (notify)
            emitAndSendWillAppear();
        // The lookup runs again only when the known folder is empty or gone from disk; it also
        // refreshes the manifest flags in m_actionData.
        if (pluginPath.isEmpty() || !QFile::exists(pluginPath))
            pluginPath = findPlugin(m_actionData);
    }

    // Runs in every case, and unlike setActionData this also uploads the key to the deck.
    updateDisplay();
    loadActionImage();
    refreshKeyOnDevice();
    emit tryToUpdateChoosingLabelPixmap(this);
}

// ---- Cell state ----------------------------------------------------------------

void TBActionCanvasLabel::storeAction()
{
    // Hands over the whole record, so m_actionData has to be complete before this is called.
    TBProfileManager::instance()->onInsertAction(m_profileKey, m_profilePath, m_actionData);
}

QJsonObject TBActionCanvasLabel::editedSubAction() const
{
    return subAction(subActionIndex);
}

ActionData TBActionCanvasLabel::actionData() const
{
    return m_actionData;
}

// When subActionIndex lies past the end, the sub-action is an empty object and the result an empty
// string, not the cell's own ID.
QString TBActionCanvasLabel::actionID() const
{
    if (editsSubAction())
        return editedSubAction().value(QStringLiteral("ActionID")).toString();
    return m_actionData.ActionID;
}

QString TBActionCanvasLabel::actionUUID() const
{
    if (editsSubAction())
        return editedSubAction().value(QStringLiteral("UUID")).toString();
    return m_actionData.UUID;
}

QString TBActionCanvasLabel::uuidOfOwnAction() const
{
    return m_actionData.UUID;
}

bool TBActionCanvasLabel::hasAction() const
{
    return !m_actionData.UUID.isEmpty();
}

bool TBActionCanvasLabel::hasSubActions() const
{
    return !m_actionData.Actions.isEmpty();
}

// An empty cell and an action that only works as a container are both refused.
bool TBActionCanvasLabel::canBeSubAction() const
{
    return !m_actionData.UUID.isEmpty() && !TBBuiltInActions::isContainerOnly(m_actionData.UUID);
}

bool TBActionCanvasLabel::isUserTitleEnabled() const
{
    return m_actionData.UserTitleEnabled;
}

int TBActionCanvasLabel::actionLocation() const
{
    return m_actionLocation;
}

// Only the index changes: column, row and coordinates keep their old values until derivePosition
// runs, as it does in resetAction and when a record is bound to a cell that is not detached.
void TBActionCanvasLabel::setActionLocation(int location)
{
    m_actionLocation = location;
}

int TBActionCanvasLabel::column() const
{
    return m_column;
}

int TBActionCanvasLabel::row() const
{
    return m_row;
}

QString TBActionCanvasLabel::controller() const
{
    return m_controller;
}

void TBActionCanvasLabel::setController(const QString& controller)
{
    m_controller = controller;
    updateStyle(false);
}

QString TBActionCanvasLabel::savedController() const
{
    return m_savedController;
}

void TBActionCanvasLabel::setSavedController(const QString& controller)
{
    m_savedController = controller;
}

QString TBActionCanvasLabel::deviceUUID() const
{
    return deviceModel();
}

QString TBActionCanvasLabel::profileKey() const
{
    return m_profileKey;
}

void TBActionCanvasLabel::setProfileKey(const QString& key)
{
    m_profileKey = key;
}

QString TBActionCanvasLabel::profilePath() const
{
    return m_profilePath;
}

void TBActionCanvasLabel::setProfilePath(const QString& path)
{
    m_profilePath = path;
}

void TBActionCanvasLabel::setCurrentProfileName(const QString& name)
{
    currentProfileName = name;
}

void TBActionCanvasLabel::setMainProfilePath(const QString& path)
{
    mainProfilePath = path;
}

QString TBActionCanvasLabel::propertyInspectorUUID() const
{
    return m_propertyInspectorUUID;
}

// Setting the identifier it already has sends nothing, so resetAction can clear it on a cell that
// has no inspector.
void TBActionCanvasLabel::setPropertyInspectorUUID(const QString& uuid)
{
    // Whichever way the inspector goes (another key or item, no selection, a
    // page switch, the action replaced or deleted), the plugin hears it here,
    // before the identifier that its page's socket closing would look for is gone.
    if (uuid != m_propertyInspectorUUID)
        sendPropertyInspectorDidDisappear();
    m_propertyInspectorUUID = uuid;
}

QString TBActionCanvasLabel::pluginTitle() const
{
    return m_pluginTitle;
}

void TBActionCanvasLabel::setPluginTitle(const QString& title)
{
    m_pluginTitle = title;
}

void TBActionCanvasLabel::setPluginImageBytes(const QByteArray& bytes)
{
    pluginImageBytes = bytes;
}

void TBActionCanvasLabel::setPluginImageFlag(int flag)
{
    pluginImageFlag = flag;
}

// Keeps the picture as PNG bytes; a null image clears them.
void TBActionCanvasLabel::setImageBytes(const QImage& image)
{
    imageBytes = image.isNull() ? QByteArray()
                                : DataFormatConversion::QImageToQByteArray(image, QStringLiteral("png"), 100);
}

void TBActionCanvasLabel::setPressedImageBytes(const QImage& image)
{
    alternateImageBytes = image.isNull()
                              ? QByteArray()
                              : DataFormatConversion::QImageToQByteArray(image, QStringLiteral("png"), 100);
}

bool TBActionCanvasLabel::isSelected() const
{
    return selected;
}

void TBActionCanvasLabel::select()
{
    updateStyle(true);
    selected = true;
}

void TBActionCanvasLabel::deselect()
{
    updateStyle(false);
    selected = false;
}

void TBActionCanvasLabel::setPressed(bool isPressed)
{
    pressed = isPressed;
}

void TBActionCanvasLabel::setApplicationData(const ApplicationData& data)
{
    applicationData = data;
}

void TBActionCanvasLabel::setSubActions(const QJsonArray& actions)
{
    m_actionData.Actions = actions;
    storeAction();
}

// Replaces an existing entry or appends a new one, and leaves no gap: with two entries, index 1
// replaces the second, while index 5 is cut to 2 and appends. A negative index changes and stores
// nothing.
void TBActionCanvasLabel::setSubAction(const QJsonObject& action, int index)
{
    if (index < 0)
        return;
    if (index < m_actionData.Actions.size())
        m_actionData.Actions.replace(index, action);
    else
        m_actionData.Actions.insert(qMin(index, m_actionData.Actions.size()), action);
    storeAction();
}

// Returns a copy: an edit to it reaches the action only through setSubAction. An index out of
// range, including the -1 that stands for the own action, gives an empty object.
QJsonObject TBActionCanvasLabel::subAction(int index) const
{
    if (index < 0 || index >= m_actionData.Actions.size())
        return {};
    return m_actionData.Actions.at(index).toObject();
}

// Only builds the path, without checking or creating anything. For column 2, row 1 and "a.png" it
// is the profile path followed by 2,1/CustomImages/a.png, with backslashes on Windows.
QString TBActionCanvasLabel::customImageFilePath(const QString& fileName) const
{
    const QString separator = QStringLiteral("/");
    return QDir::toNativeSeparators(m_profilePath + separator
                                    + QStringLiteral("%1,%2").arg(m_column).arg(m_row) + separator
                                    + QStringLiteral("CustomImages") + separator + fileName);
}
