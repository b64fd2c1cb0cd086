// The fields of the bound action: Settings keys with their defaults, states and
// the title style. Readers never fail (absent keys and indexes past the end read
// as their defaults); every writer stores the action at once.
#include "keycell/tbactioncanvaslabel.h"

#include "core/tbmodelcatalogue.h"
#include "tbdevice.h"
#include "utilities.h"

namespace {

// The default also stands in for a value of another type: a number stored as the string "5" is not
// converted.
int intSetting(const QJsonObject& settings, const QString& key, int defaultValue)
{
    return settings.value(key).toInt(defaultValue);
}

// Absent keys and values that are not strings both read as an empty string, so callers cannot tell
// them apart.
QString stringSetting(const QJsonObject& settings, const QString& key)
{
    return settings.value(key).toString();
}

// Only a JSON true or false counts; a stored 0 or 1 gives the default.
bool boolSetting(const QJsonObject& settings, const QString& key, bool defaultValue)
{
    return settings.value(key).toBool(defaultValue);
}

// The title style of one state; absent keys read as their defaults.
QColor titleColorIn(const QJsonObject& state)
{
    const QColor color(state.value(QStringLiteral("TitleColor")).toString());
    // An empty or unparsable colour name makes an invalid QColor, which would otherwise reach the
    // title drawing; white replaces it.
    return color.isValid() ? color : QColor(QStringLiteral("#ffffff"));
}

QString titleAlignmentIn(const QJsonObject& state)
{
    const QString alignment = state.value(QStringLiteral("TitleAlignment")).toString();
    return alignment.isEmpty() ? QStringLiteral("bottom") : alignment;
}

QString fontFamilyIn(const QJsonObject& state)
{
    const QString family = state.value(QStringLiteral("FontFamily")).toString();
    return family.isEmpty() ? Utilities::getApplicationFontFamily() : family;
}

int fontSizeIn(const QJsonObject& state, int defaultSize)
{
    // The size may be stored as a string or as a number, so "12" and 12 both read as 12. Text such
    // as "12pt" parses to 0, and 0 stands for "not set", which selects the default.
    const QJsonValue value = state.value(QStringLiteral("FontSize"));
    int size = 0;
    if (value.isString())
        size = value.toString().toInt();
    else if (value.isDouble())
        size = value.toInt();
    return size != 0 ? size : defaultSize;
}

bool fontStyleHas(const QJsonObject& state, const char* style)
{
    // Bold and italic share one string, so this is a case-sensitive substring search: "Bold
    // Italic" answers yes to both.
    return state.value(QStringLiteral("FontStyle")).toString().contains(QLatin1String(style));
}

bool isUnderlineIn(const QJsonObject& state)
{
    return state.value(QStringLiteral("FontUnderline")).toBool(false);
}

} // namespace

// ---- Addressed action ----------------------------------------------------------

QJsonObject TBActionCanvasLabel::editedSettings() const
{
    // subActionIndex selects whose settings are returned, so the getters built on this follow it.
    // Code that needs another sub-action's value moves the index first and restores it afterwards,
    // as subActionPicture() does.
    return TBKeyFace::settingsOf(m_actionData, subActionIndex);
}

QJsonObject TBActionCanvasLabel::ownState(const ActionData& record, int stateIndex)
{
    // This reads the record's own States and ignores subActionIndex. An index outside the array
    // gives an empty object, from which the style readers above produce their defaults.
    if (stateIndex < 0 || stateIndex >= record.States.size())
        return {};
    return record.States.at(stateIndex).toObject();
}

QJsonObject TBActionCanvasLabel::ownState(int stateIndex) const
{
    return ownState(m_actionData, stateIndex);
}

QJsonObject TBActionCanvasLabel::settings() const
{
    return editedSettings();
}

QJsonObject TBActionCanvasLabel::settingsObject() const
{
    // Unlike settings(), this returns the action's own Settings whichever sub-action is being
    // edited.
    return m_actionData.Settings;
}

int TBActionCanvasLabel::state() const
{
    return TBKeyFace::stateOf(m_actionData, subActionIndex);
}

QJsonArray TBActionCanvasLabel::states() const
{
    return TBKeyFace::statesOf(m_actionData, subActionIndex);
}

QJsonObject TBActionCanvasLabel::stateObject(int stateIndex) const
{
    // The states come from the addressed action or sub-action, in contrast to ownState(), which
    // stays with the action itself.
    const QJsonArray all = states();
    if (stateIndex < 0 || stateIndex >= all.size())
        return {};
    return all.at(stateIndex).toObject();
}

QJsonArray TBActionCanvasLabel::subActions() const
{
    // The array is returned by value; changing it does not alter the action until a sub-action is
    // written back through setSubAction().
    return m_actionData.Actions;
}

QJsonObject TBActionCanvasLabel::multiActionDelays(int index) const
{
    return subAction(index).value(QStringLiteral("MultiActionDelays")).toObject();
}

QJsonObject TBActionCanvasLabel::subActionSettingsObject(int index) const
{
    return subAction(index).value(QStringLiteral("Settings")).toObject();
}

// ---- Settings keys ---------------------------------------------------------------

QString TBActionCanvasLabel::targetProfileUUID() const
{
    return stringSetting(editedSettings(), QStringLiteral("ProfileUUID"));
}

int TBActionCanvasLabel::actionIdxSetting() const
{
    return intSetting(editedSettings(), QStringLiteral("actionIdx"), 0);
}

int TBActionCanvasLabel::stateIndexSetting() const
{
    // The index belongs to the multi-action as a whole, so it is read from the action's own
    // Settings and not through editedSettings(). actionWheelFace() reads the same key.
    return intSetting(m_actionData.Settings, QStringLiteral("Index"), 0);
}

int TBActionCanvasLabel::amountOfWheelMovement() const
{
    return intSetting(editedSettings(), QStringLiteral("amountOfWheelMovement"), 0);
}

int TBActionCanvasLabel::mouseButtonIndex() const
{
    // The default of -1 keeps "nothing chosen" apart from a stored index 0; the other mouse
    // indexes below do the same.
    return intSetting(editedSettings(), QStringLiteral("mouseButtonIndex"), -1);
}

int TBActionCanvasLabel::mouseEventIndex() const
{
    return intSetting(editedSettings(), QStringLiteral("mouseEventIndex"), -1);
}

int TBActionCanvasLabel::xCoordinate() const
{
    return intSetting(editedSettings(), QStringLiteral("xCoordinate"), -1);
}

int TBActionCanvasLabel::yCoordinate() const
{
    return intSetting(editedSettings(), QStringLiteral("yCoordinate"), -1);
}

int TBActionCanvasLabel::mouseRadioButtonIndex() const
{
    return intSetting(editedSettings(), QStringLiteral("mouseRadioButtonIndex"), -1);
}

QString TBActionCanvasLabel::networkIP() const
{
    return stringSetting(editedSettings(), QStringLiteral("networkIP"));
}

QString TBActionCanvasLabel::networkPacket() const
{
    return stringSetting(editedSettings(), QStringLiteral("networkPacket"));
}

QString TBActionCanvasLabel::networkPort() const
{
    // The port is kept as text. One stored as a JSON number would read as an empty string.
    return stringSetting(editedSettings(), QStringLiteral("networkPort"));
}

QString TBActionCanvasLabel::appArguments() const
{
    return stringSetting(editedSettings(), QStringLiteral("appArguments"));
}

QString TBActionCanvasLabel::path() const
{
    return stringSetting(editedSettings(), QStringLiteral("path"));
}

// Absent reads 1 (the first page); present, the stored number, 0 for another type.
int TBActionCanvasLabel::pageIndex() const
{
    const QString key = QStringLiteral("PageIndex");
    // The key is tested separately because passing 1 as the default to toInt() would also turn a
    // value of the wrong type into page 1.
    if (!m_actionData.Settings.contains(key))
        return 1;
    return m_actionData.Settings.value(key).toInt(0);
}

QString TBActionCanvasLabel::outputType() const
{
    return stringSetting(editedSettings(), QStringLiteral("outputType"));
}

int TBActionCanvasLabel::actionType() const
{
    return intSetting(editedSettings(), QStringLiteral("actionType"), 0);
}

int TBActionCanvasLabel::volume() const
{
    return intSetting(editedSettings(), QStringLiteral("volume"), 50);
}

bool TBActionCanvasLabel::isSendingEnter() const
{
    return boolSetting(editedSettings(), QStringLiteral("isSendingEnter"), false);
}

QString TBActionCanvasLabel::pastedText() const
{
    return stringSetting(editedSettings(), QStringLiteral("pastedText"));
}

bool TBActionCanvasLabel::useCopyAndPaste() const
{
    return boolSetting(editedSettings(), QStringLiteral("useCopyAndPaste"), false);
}

bool TBActionCanvasLabel::openInBrowser() const
{
    // This is the one switch here that is on when absent, so settings without the key open in the
    // browser.
    return boolSetting(editedSettings(), QStringLiteral("openInBrowser"), true);
}

QString TBActionCanvasLabel::chatMessage() const
{
    return stringSetting(editedSettings(), QStringLiteral("chatmessage"));
}

int TBActionCanvasLabel::cycleDelay() const
{
    // The four cycle settings describe the action that holds the sub-actions, so they are read
    // from its own Settings and do not change with subActionIndex.
    return intSetting(m_actionData.Settings, QStringLiteral("cycleDelay"), 0);
}

int TBActionCanvasLabel::enablingCycle() const
{
    return intSetting(m_actionData.Settings, QStringLiteral("enablingCycle"), 0);
}

int TBActionCanvasLabel::cycleMode() const
{
    return intSetting(m_actionData.Settings, QStringLiteral("cycleMode"), 0);
}

int TBActionCanvasLabel::cycleNumber() const
{
    return intSetting(m_actionData.Settings, QStringLiteral("cycleNumber"), 0);
}

int TBActionCanvasLabel::shortcutIdx() const
{
    return intSetting(editedSettings(), QStringLiteral("shortcutIdx"), 0);
}

// ---- Title style -------------------------------------------------------------------

QString TBActionCanvasLabel::title(int stateIndex) const
{
    // The title text follows the addressed sub-action through stateObject(), while the style
    // getters below read the action's own states.
    return stateObject(stateIndex).value(QStringLiteral("Title")).toString();
}

bool TBActionCanvasLabel::showsTitle(const QJsonObject& state)
{
    const QString key = QStringLiteral("ShowTitle");
    // An absent key shows the title, but a key holding something other than a boolean hides it, so
    // a single default for both cases would not do.
    if (!state.contains(key))
        return true;
    return state.value(key).toBool(false);
}

bool TBActionCanvasLabel::isShowTitle(int stateIndex) const
{
    return showsTitle(ownState(stateIndex));
}

QColor TBActionCanvasLabel::titleColor(int stateIndex) const
{
    return titleColorIn(ownState(stateIndex));
}

QString TBActionCanvasLabel::titleAlignment(int stateIndex) const
{
    return titleAlignmentIn(ownState(stateIndex));
}

QString TBActionCanvasLabel::fontFamily(int stateIndex) const
{
    return fontFamilyIn(ownState(stateIndex));
}

int TBActionCanvasLabel::defaultFontSize() const
{
    const TBModelInfo* model = TBModelCatalogue::find(deviceModel());
    // Models the catalogue does not know get a size of 8.
    return model ? model->titleFontSize : 8;
}

int TBActionCanvasLabel::fontSize(int stateIndex) const
{
    return fontSizeIn(ownState(stateIndex), defaultFontSize());
}

bool TBActionCanvasLabel::isBold(int stateIndex) const
{
    return fontStyleHas(ownState(stateIndex), "Bold");
}

bool TBActionCanvasLabel::isItalic(int stateIndex) const
{
    return fontStyleHas(ownState(stateIndex), "Italic");
}

bool TBActionCanvasLabel::isUnderline(int stateIndex) const
{
    return isUnderlineIn(ownState(stateIndex));
}

TBActionCanvasLabel::TitleLook TBActionCanvasLabel::titleLook(const ActionData& record, const QSize& size,
                                                              const QString& text) const
{
    // The look is taken from the given record, not from the bound action, and from its first state
    // alone. The style setters below write the same value into all states, so the first one can
    // speak for them. A record without states yields the defaults.
    const QJsonObject state = ownState(record, 0);
    TitleLook look;
    look.size = size;
    look.text = text;
    look.family = fontFamilyIn(state);
    look.pointSize = fontSizeIn(state, defaultFontSize());
    look.bold = fontStyleHas(state, "Bold");
    look.italic = fontStyleHas(state, "Italic");
    look.underline = isUnderlineIn(state);
    look.color = titleColorIn(state);
    look.alignment = titleAlignmentIn(state);
    look.largeKey = isLargeKey();
    return look;
}

// ---- Writers ---------------------------------------------------------------------------

void TBActionCanvasLabel::setSettings(const QJsonObject& settings)
{
    // Without a sub-action being edited, the object replaces the action's Settings as a whole, and
    // the folder carry-over below does not apply.
    if (!editsSubAction()) {
        m_actionData.Settings = settings;
        storeAction();
        return;
    }
    // An editor that knows nothing of the folder a sub-action opens must not
    // lose it.
    QJsonObject newSettings = settings;
    const QString key = QStringLiteral("ProfileUUID");
    const QJsonObject current = editedSettings();
    // The old ProfileUUID is carried over only if the key is missing from the new settings. A
    // caller that wants to clear it must pass the key with an empty string.
    if (!newSettings.contains(key) && current.contains(key))
        newSettings.insert(key, current.value(key));
    // The sub-action is a local copy, so the change takes effect only when setSubAction() puts it
    // back.
    QJsonObject sub = editedSubAction();
    sub.insert(QStringLiteral("Settings"), newSettings);
    setSubAction(sub, subActionIndex);
}

void TBActionCanvasLabel::setOwnSettings(const QJsonObject& settings)
{
    // This writes to the action itself even while a sub-action is being edited, where
    // setSettings() would go to the sub-action.
    m_actionData.Settings = settings;
    storeAction();
}

void TBActionCanvasLabel::setTargetProfileUUID(const QString& profileUUID)
{
    QJsonObject current = editedSettings();
    const QString key = QStringLiteral("ProfileUUID");
    // An unchanged value is not stored again. An absent key compares as empty, so clearing a
    // target that was never set writes nothing.
    if (current.value(key).toString() == profileUUID)
        return;
    current.insert(key, profileUUID);
    // The key is present in the object at this point, so setSettings() keeps the new value and
    // does not bring back the old one.
    setSettings(current);
}

void TBActionCanvasLabel::setPageIndex(int pageIndex)
{
    // The page goes into the action's own Settings, the place pageIndex() reads it from, whatever
    // subActionIndex says.
    m_actionData.Settings.insert(QStringLiteral("PageIndex"), pageIndex);
    storeAction();
}

void TBActionCanvasLabel::setSubActionSettings(const QJsonObject& settings, int index)
{
    QJsonObject sub = subAction(index);
    // The whole Settings object is replaced, and a ProfileUUID is not carried over as in
    // setSettings(). Callers should start from subActionSettingsObject() and change what they
    // need.
    sub.insert(QStringLiteral("Settings"), settings);
    setSubAction(sub, index);
}

void TBActionCanvasLabel::setMultiActionDelays(const QJsonObject& delays, int index)
{
    QJsonObject sub = subAction(index);
    // Only the delays entry is replaced; the sub-action's other keys are kept by starting from the
    // current object.
    sub.insert(QStringLiteral("MultiActionDelays"), delays);
    setSubAction(sub, index);
}

void TBActionCanvasLabel::setState(int state)
{
    // The state number lives in a struct field for the action but under a "State" key in a
    // sub-action's JSON, hence the two branches. setStates() is divided in the same way.
    if (!editsSubAction()) {
        m_actionData.State = state;
        storeAction();
        return;
    }
    QJsonObject sub = editedSubAction();
    sub.insert(QStringLiteral("State"), state);
    setSubAction(sub, subActionIndex);
}

void TBActionCanvasLabel::setStates(const QJsonArray& states)
{
    // subActionPicture() calls this while repairing an image name, with subActionIndex moved to
    // the sub-action it is drawing; the target is chosen by that index and not by a parameter.
    if (!editsSubAction()) {
        m_actionData.States = states;
        storeAction();
        return;
    }
    QJsonObject sub = editedSubAction();
    sub.insert(QStringLiteral("States"), states);
    setSubAction(sub, subActionIndex);
}

void TBActionCanvasLabel::writeToAllStates(const QString& key, const QJsonValue& value)
{
    // Only the action's own states are touched, even while a sub-action is being edited. With no
    // states, nothing is inserted, but the notification and the store still happen.
    for (int i = 0; i < m_actionData.States.size(); ++i) {
        // at() hands out a copy, so each changed state has to be put back with replace().
        QJsonObject state = m_actionData.States.at(i).toObject();
        state.insert(key, value);
        m_actionData.States.replace(i, state);
    }
    // The notification goes out after the loop, when all states in memory already carry the new
    // value.
    sendTitleParametersDidChange();
    storeAction();
}

void TBActionCanvasLabel::setTitle(const QString& title)
{
    // When user titles are disabled for the action, the call is dropped without a store or a
    // notification; this holds for its sub-actions as well.
    if (!m_actionData.UserTitleEnabled)
        return;
    const QString key = QStringLiteral("Title");
    if (!editsSubAction()) {
        writeToAllStates(key, title);
        return;
    }
    QJsonObject sub = editedSubAction();
    // A sub-action's title goes into each state of its JSON and is stored once at the end.
    // writeToAllStates() cannot be used because it works on the action's own states.
    QJsonArray subStates = sub.value(QStringLiteral("States")).toArray();
    for (int i = 0; i < subStates.size(); ++i) {
        QJsonObject state = subStates.at(i).toObject();
        state.insert(key, title);
        subStates.replace(i, state);
    }
    sub.insert(QStringLiteral("States"), subStates);
    setSubAction(sub, subActionIndex);
}

// Unchecked and partially checked both store true; showsTitle() reads the value back.
void TBActionCanvasLabel::setShowTitle(Qt::CheckState checkState)
{
    // The inspector's box hides the title when fully ticked.
    writeToAllStates(QStringLiteral("ShowTitle"), checkState != Qt::Checked);
}

void TBActionCanvasLabel::setTitleAlignment(int qtAlignment)
{
    QString alignment = QStringLiteral("middle");
    // The flags must match exactly. Anything else, including AlignBottom without AlignHCenter, is
    // stored as "middle". An absent alignment, by contrast, reads as "bottom".
    if (qtAlignment == int(Qt::AlignHCenter | Qt::AlignBottom))
        alignment = QStringLiteral("bottom");
    else if (qtAlignment == int(Qt::AlignHCenter | Qt::AlignTop))
        alignment = QStringLiteral("top");
    writeToAllStates(QStringLiteral("TitleAlignment"), alignment);
}

void TBActionCanvasLabel::writeFontStyle(bool bold, bool italic)
{
    // Both flags share the FontStyle string, so they have to be written together; writing one
    // alone would erase the other.
    writeToAllStates(QStringLiteral("FontStyle"), Utilities::fontStyleName(bold, italic));
}

void TBActionCanvasLabel::setBold(bool bold)
{
    // The italic flag is read back from the first state and written to all of them, so states that
    // differed end up with the style of the first.
    writeFontStyle(bold, isItalic(0));
}

void TBActionCanvasLabel::setItalic(bool italic)
{
    writeFontStyle(isBold(0), italic);
}

void TBActionCanvasLabel::setUnderline(bool underline)
{
    writeToAllStates(QStringLiteral("FontUnderline"), underline);
}

void TBActionCanvasLabel::setTitleColor(const QColor& color)
{
    // name() gives the "#rrggbb" form, which titleColorIn() can parse again; an alpha value is not
    // kept.
    writeToAllStates(QStringLiteral("TitleColor"), color.name());
}

void TBActionCanvasLabel::setFontFamily(const QString& family)
{
    // An empty family is ignored, so the font cannot be reset to the application's default this
    // way.
    if (family.isEmpty())
        return;
    writeToAllStates(QStringLiteral("FontFamily"), family);
}

void TBActionCanvasLabel::setFontSize(int size)
{
    // Sizes from 6 to 42 are accepted, both ends included. Others are ignored, not clamped: 43
    // leaves the old size in place. The lower bound also keeps out 0, which fontSizeIn() reads as
    // "not set".
    if (size < 6 || size > 42)
        return;
    writeToAllStates(QStringLiteral("FontSize"), size);
}
