// What the cell tells the plugin of its action: key, knob, appearance, title
// and inspector events, relays between the plugin and its inspector, and lamp
// commands to the deck. The plugin server builds the frames and decides whether
// anyone is listening; the cell supplies the values of the moment, and keeps
// those of an inspector's appearance for its disappearance.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

#include "core/tbbuiltinactions.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <utility>

using KeyPressSteps::withoutDashes;

namespace {

// Passed as int to sendSubActionEvents, which casts it back; the three public wrappers below
// supply the values.
enum class SubActionEvent { WillAppear, WillDisappear, TitleParametersDidChange };

// Title values of a sub-action entry, read from the entry object itself.
struct TitleValues
{
    QString title;
    QString fontFamily;
    // Stays at 8 when the entry has no FontSize.
    int fontSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool showTitle = true;
    QString alignment;
    QString color;
};

// Fills each gap with a default, so the plugin gets usable values even from an empty entry:
// application font, size 8, title shown at the bottom in white.
TitleValues subActionTitleValues(const QJsonObject& state)
{
    TitleValues v;
    v.title = state.value(QStringLiteral("Title")).toString();
    v.fontFamily = state.value(QStringLiteral("FontFamily")).toString();
    if (v.fontFamily.isEmpty())
        v.fontFamily = Utilities::getApplicationFontFamily();
    // The size may be stored as text or as a number: "12" and 12 both give 12. An empty or
    // unreadable text gives 0, which the check below turns into 8.
    const QJsonValue size = state.value(QStringLiteral("FontSize"));
    if (size.isString() && !size.toString().isEmpty())
        v.fontSize = size.toString().toInt();
    else if (!size.isUndefined())
        v.fontSize = size.toInt();
    if (v.fontSize == 0)
        v.fontSize = 8;
    const QString style = state.value(QStringLiteral("FontStyle")).toString();
    // A substring test, so "Bold Italic" sets both flags.
    v.bold = style.contains(QLatin1String("Bold"));
    v.italic = style.contains(QLatin1String("Italic"));
    v.underline = state.value(QStringLiteral("FontUnderline")).toBool(false);
    v.showTitle = state.value(QStringLiteral("ShowTitle")).toBool(true);
    v.alignment = state.value(QStringLiteral("TitleAlignment")).toString();
    if (v.alignment.isEmpty())
        v.alignment = QStringLiteral("bottom");
    // A missing or unknown colour name makes an invalid QColor. A valid one is normalized: "red"
    // is sent as "#ff0000".
    const QColor color(state.value(QStringLiteral("TitleColor")).toString());
    v.color = color.isValid() ? color.name() : QStringLiteral("#ffffff");
    return v;
}

} // namespace

// Returns the id of the action, or of the sub-action being edited, without dashes. It is not a
// plain getter: an item without an id is given one, which is stored at once so that later calls
// return the same context. Empty when the cell has no action.
QString TBActionCanvasLabel::context()
{
    if (m_actionData.UUID.isEmpty())
        return QString();

    if (!editsSubAction()) {
        if (m_actionData.ActionID.isEmpty()) {
            // Stored with its dashes; they are dropped just from the returned copy.
            m_actionData.ActionID = TBProfileManager::instance()->getNewActionID();
            storeAction();
        }
        return withoutDashes(m_actionData.ActionID);
    }

    // A sub-action index past the end names no stored step: giving it an id
    // would add a phantom step to the stored multi-action.
    if (subActionIndex >= m_actionData.Actions.size())
        return QString();
    // A copy of the entry, so a new id has to be written back through setSubAction.
    QJsonObject sub = editedSubAction();
    QString actionID = sub.value(QStringLiteral("ActionID")).toString();
    if (actionID.isEmpty()) {
        actionID = TBProfileManager::instance()->getNewActionID();
        sub.insert(QStringLiteral("ActionID"), actionID);
        setSubAction(sub, subActionIndex);
    }
    return withoutDashes(actionID);
}

// Tells the plugin of the edited item: with a sub-action being edited, the context and settings
// are those of that entry.
void TBActionCanvasLabel::sendKeyDown()
{
    // Fetched in its own statement because it may store a new id in the action, and C++ leaves the
    // order in which call arguments are evaluated open. The other senders do the same.
    const QString ctx = context();
    TBPluginServer::instance()->sendKeyDown(actionUUID(), ctx, deviceUUID(), m_controller, editedSettings(),
                                            m_column, m_row, state(), hasSubActions());
}

void TBActionCanvasLabel::sendKeyUp()
{
    const QString ctx = context();
    TBPluginServer::instance()->sendKeyUp(actionUUID(), ctx, deviceUUID(), m_controller, editedSettings(),
                                          m_column, m_row, state(), hasSubActions());
}

// Dial events carry neither the state nor the sub-action flag that key events have.
void TBActionCanvasLabel::sendDialDown()
{
    const QString ctx = context();
    TBPluginServer::instance()->sendDialDown(actionUUID(), ctx, deviceUUID(), m_controller, editedSettings(),
                                             m_column, m_row);
}

// ticks and isPressed are handed on unchanged; unlike the other dial events this one names no
// controller.
void TBActionCanvasLabel::sendDialRotate(int ticks, bool isPressed)
{
    const QString ctx = context();
    TBPluginServer::instance()->sendDialRotate(actionUUID(), ctx, deviceUUID(), editedSettings(), m_column,
                                               m_row, ticks, isPressed);
}

void TBActionCanvasLabel::sendDialUp()
{
    const QString ctx = context();
    TBPluginServer::instance()->sendDialUp(actionUUID(), ctx, deviceUUID(), m_controller, editedSettings(),
                                           m_column, m_row);
}

// Keeps the action and context it announces, since sendPropertyInspectorDidDisappear must repeat
// exactly these. A second appearance overwrites the first.
void TBActionCanvasLabel::sendPropertyInspectorDidAppear()
{
    m_shownInspectorAction = actionUUID();
    m_shownInspectorContext = context();
    TBPluginServer::instance()->sendPropertyInspectorDidAppear(m_shownInspectorAction, m_shownInspectorContext,
                                                               deviceUUID());
}

// Once per appearance, for the action and context that appeared: by the time
// the inspector goes, the key may address another item or hold another action.
void TBActionCanvasLabel::sendPropertyInspectorDidDisappear()
{
    if (m_shownInspectorAction.isEmpty())
        return;
    // Cleared before the server is called, so a repeated or nested call finds nothing left to
    // announce.
    const QString action = std::exchange(m_shownInspectorAction, QString());
    const QString ctx = std::exchange(m_shownInspectorContext, QString());
    TBPluginServer::instance()->sendPropertyInspectorDidDisappear(action, ctx, deviceUUID());
}

// Appearance and title events pass the pluginsHearMe gate, which the key and dial events do not
// ask.
void TBActionCanvasLabel::sendWillAppear()
{
    if (!pluginsHearMe())
        return;
    const QString ctx = context();
    TBPluginServer::instance()->sendWillAppear(actionUUID(), ctx, deviceUUID(), editedSettings(), m_column, m_row,
                                               m_controller, state(), hasSubActions());
}

void TBActionCanvasLabel::sendWillDisappear()
{
    // Checked before context(), so a cell the plugins do not hear is not given an id here.
    if (!pluginsHearMe())
        return;
    const QString ctx = context();
    TBPluginServer::instance()->sendWillDisappear(actionUUID(), ctx, deviceUUID(), editedSettings(), m_column,
                                                  m_row, state(), hasSubActions(), m_controller);
}

// Sends the title values read at index 0, with the colour as its name, next to the current state.
void TBActionCanvasLabel::sendTitleParametersDidChange()
{
    if (!pluginsHearMe())
        return;
    const QString ctx = context();
    TBPluginServer::instance()->sendTitleParametersDidChange(
        actionUUID(), ctx, deviceUUID(), editedSettings(), m_column, m_row, state(), title(0), fontFamily(0),
        fontSize(0), isItalic(0), isBold(0), isUnderline(0), isShowTitle(0), titleAlignment(0),
        titleColor(0).name(), m_controller);
}

// Sends one event per stored entry. An empty list addresses every entry that has a UUID; a list
// limits the event to those UUIDs and is dropped unless the action is one that hasPluginSteps
// accepts.
void TBActionCanvasLabel::sendSubActionEvents(const QStringList& actionUUIDs, int kind)
{
    if (!pluginsHearMe() || (!actionUUIDs.isEmpty() && !TBBuiltInActions::hasPluginSteps(m_actionData.UUID)))
        return;

    TBPluginServer* server = TBPluginServer::instance();
    const QString device = deviceUUID();
    // A copy, so the loop keeps its entries even if the action changes while the events are sent.
    const QJsonArray entries = m_actionData.Actions;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString uuid = entry.value(QStringLiteral("UUID")).toString();
        if (uuid.isEmpty() || (!actionUUIDs.isEmpty() && !actionUUIDs.contains(uuid)))
            continue;
        // Unlike context(), this creates no id: an entry without one is announced with an empty
        // context.
        const QString ctx = withoutDashes(entry.value(QStringLiteral("ActionID")).toString());
        const QJsonObject entrySettings = entry.value(QStringLiteral("Settings")).toObject();
        const int entryState = entry.value(QStringLiteral("State")).toInt(0);
        switch (SubActionEvent(kind)) {
        // The state and settings are the entry's own, while column, row and controller are those
        // of the cell that holds it. The final true stands where sendWillAppear passes
        // hasSubActions().
        case SubActionEvent::WillAppear:
            server->sendWillAppear(uuid, ctx, device, entrySettings, m_column, m_row, m_controller, entryState,
                                   true);
            break;
        case SubActionEvent::WillDisappear:
            server->sendWillDisappear(uuid, ctx, device, entrySettings, m_column, m_row, entryState, true,
                                      m_controller);
            break;
        case SubActionEvent::TitleParametersDidChange: {
            const TitleValues v = subActionTitleValues(entry);
            // Italic goes before bold here, as in sendTitleParametersDidChange. Both are bool, so
            // swapping them would compile and send the wrong style.
            server->sendTitleParametersDidChange(uuid, ctx, device, entrySettings, m_column, m_row, entryState,
                                                 v.title, v.fontFamily, v.fontSize, v.italic, v.bold, v.underline,
                                                 v.showTitle, v.alignment, v.color, m_controller);
            break;
        }
        }
    }
}

void TBActionCanvasLabel::sendWillAppearToSubActions(const QStringList& actionUUIDs)
{
    sendSubActionEvents(actionUUIDs, int(SubActionEvent::WillAppear));
}

void TBActionCanvasLabel::sendWillDisappearToSubActions(const QStringList& actionUUIDs)
{
    sendSubActionEvents(actionUUIDs, int(SubActionEvent::WillDisappear));
}

void TBActionCanvasLabel::sendTitleParametersDidChangeToSubActions(const QStringList& actionUUIDs)
{
    sendSubActionEvents(actionUUIDs, int(SubActionEvent::TitleParametersDidChange));
}

void TBActionCanvasLabel::sendToPlugin(const QString& message)
{
    const QString ctx = context();
    TBPluginServer::instance()->relayToPlugin(actionUUID(), ctx, message);
}

// Without an inspector UUID there is no one to address, so the message is dropped before context()
// could create an id.
void TBActionCanvasLabel::sendToPropertyInspector(const QString& message)
{
    if (m_propertyInspectorUUID.isEmpty())
        return;
    const QString ctx = context();
    TBPluginServer::instance()->relayToPropertyInspector(m_propertyInspectorUUID, ctx, message);
}

// Dropped without notice when there is no device or its HID connection is closed; nothing is kept
// for later.
void TBActionCanvasLabel::sendLampControlBytes(const QList<quint8>& bytes)
{
    if (device && device->isHidDeviceOpen())
        device->addLampControlCommand(bytes, true);
}

void TBActionCanvasLabel::sendLampControlText(const QString& text)
{
    if (device && device->isHidDeviceOpen())
        device->addLampControlCommand(text, true);
}

// Cells with another action ignore the count. For the viewers action it becomes the title, and the
// key is redrawn.
void TBActionCanvasLabel::onViewersCountsChanged(QString viewersCounts)
{
    if (m_actionData.UUID != TBBuiltInActions::YouTubeViewers)
        return;
    // Set before the redraws below, which would otherwise show the previous count; an empty count
    // is shown as "0".
    m_pluginTitle = viewersCounts.isEmpty() ? QStringLiteral("0") : viewersCounts;
    updateDisplay();
    loadActionImage();
    refreshKeyOnDevice();
    emit tryToUpdateChoosingLabelPixmap(this);
}
