// Resetting a key's images to the defaults of its plugin's manifest, with the
// greyed copies of the action on the profile's other pages.
#include "keycell/tbactioncanvaslabel.h"

#include "core/tbbuiltinactions.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"

namespace {

const QString knobGroupFace = QStringLiteral("Images/W6_Knob_btn_custom_trigger_hotkey");

// Every state keeps its fields and takes the manifest's image of its index
// (empty past the manifest's states) with suffix appended to a non-empty one.
QJsonArray withDefaultImages(const QJsonArray& states, const QJsonArray& defaults, const QString& suffix)
{
    QJsonArray out;
    for (int i = 0; i < states.size(); ++i) {
        QJsonObject state = states.at(i).toObject();
        QString image = defaults.at(i).toObject().value(QStringLiteral("Image")).toString();
        if (!image.isEmpty())
            image += suffix;
        state.insert(QStringLiteral("Image"), image);
        out.append(state);
    }
    return out;
}

// One object per state holding only image.
QJsonArray onlyImage(int count, const QString& image)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{QStringLiteral("Image"), image}});
    return out;
}

} // namespace

void TBActionCanvasLabel::resetImagesToDefault()
{
    deleteStateImageFile();
    pluginImageBytes.clear();
    if (state() != 0 && state() >= states().size())
        setState(0);

    TBPluginManager* manager = TBPluginManager::instance();
    const QJsonArray defaults =
        manager ? manager->actionManifest(m_actionData.UUID).value(QStringLiteral("States")).toArray() : QJsonArray();
    const bool groupFace = m_actionData.UUID == TBBuiltInActions::KnobGroup && editsSubAction();
    if (!defaults.isEmpty()) {
        const QJsonArray current = states();
        setStates(groupFace ? onlyImage(current.size(), knobGroupFace) : withDefaultImages(current, defaults, QString()));
    }
    updateDisplay();
    loadActionImage();
    refreshKeyOnDevice();
    emit tryToUpdateChoosingLabelPixmap(this);

    // The greyed copies of the action on the other pages follow.
    TBProfileManager* store = TBProfileManager::instance();
    const QStringList names = store->getAllPageTBProfileNames();
    const QStringList paths = store->getAllPageProfilePaths();
    const QString grey = QStringLiteral("_grey");
    for (int page = 1; page < names.size() && page < paths.size(); ++page) {
        const QList<ActionData> actions = store->getProfileData(names.at(page), paths.at(page)).actionList();
        for (ActionData copy : actions) {
            if (copy.coordinates != m_actionData.coordinates || copy.States.isEmpty())
                continue;
            const QJsonObject shown = copy.States.at(copy.State).toObject();
            const QString image = shown.value(QStringLiteral("Image")).toString();
            const bool greyed = image.contains(grey)
                                || (image.isEmpty() && shown.value(QStringLiteral("isGrey")).toBool(false));
            if (!greyed)
                continue;
            copy.States = groupFace ? onlyImage(copy.States.size(), knobGroupFace + grey)
                                    : withDefaultImages(copy.States, defaults, grey);
            copy.State = 0;
            store->onInsertAction(names.at(page), paths.at(page), copy);
        }
    }
}
