// Where a key's pictures come from: the image of the current state, an image
// a plugin sets, stopping an animation, and removing image files.
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QMovie>
#include <QTemporaryFile>

#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

// Replaces the image name in a state of the action, or of the sub-action being edited, stores the
// change and loads the face again. The old file is removed first, because deleteStateImageFile
// takes its name from the stored states, which are overwritten afterwards. A state index out of
// range stores nothing but still reloads the face. File removal goes through
// deleteImageFileInside, which refuses names that lead out of the given folder.
void TBActionCanvasLabel::setStateImage(const QString& image)
{
    stopAnimation();
    deleteStateImageFile();
    pluginImageBytes.clear();

    if (editsSubAction()) {
        QJsonObject sub = editedSubAction();
        int index = sub.value(QStringLiteral("State")).toInt(0);
        // A "State" in the settings wins over the sub-action's own: with State 0 and a settings
        // State of 1, entry 1 gets the image.
        const QJsonObject subSettings = subActionSettingsObject(subActionIndex);
        if (subSettings.contains(QStringLiteral("State")))
            index = subSettings.value(QStringLiteral("State")).toInt();
        QJsonArray all = states();
        if (index >= 0 && index < all.size()) {
            QJsonObject entry = all.at(index).toObject();
            entry.insert(QStringLiteral("Image"), image);
            // Qt's JSON values are copies, so the changed entry has to go back into the array, the
            // array into sub, and sub into the action.
            all.replace(index, entry);
            sub.insert(QStringLiteral("States"), all);
            setSubAction(sub, subActionIndex);
        }
        loadActionImage();
        return;
    }

    int index = m_actionData.State;
    if (m_actionData.Settings.contains(QStringLiteral("State")))
        index = m_actionData.Settings.value(QStringLiteral("State")).toInt();
    // An action without states ends here too, as index 0 is already past an empty list.
    if (index < 0 || index >= m_actionData.States.size()) {
        loadActionImage();
        return;
    }
    QJsonObject entry = m_actionData.States.at(index).toObject();
    entry.insert(QStringLiteral("Image"), image);
    m_actionData.States.replace(index, entry);
    storeAction();

    if (m_actionData.UUID == TBBuiltInActions::PageChange && m_controller == QLatin1String("Knob")
        && TBModelCatalogue::row(deviceModel()).sharedKnobPageFace) {
        TBProfileManager* store = TBProfileManager::instance();
        const QStringList names = store->getAllPageTBProfileNames();
        const QStringList paths = store->getAllPageProfilePaths();
        // The whole action is written to each page, not just its image. The two lists are read in
        // parallel, up to the end of the shorter.
        for (int i = 0; i < names.size() && i < paths.size(); ++i)
            store->onInsertAction(names.at(i), paths.at(i), m_actionData);
    }
    loadActionImage();
}

void TBActionCanvasLabel::deleteStateImageFile()
{
    const int current = m_actionData.State;
    QJsonArray all = m_actionData.States;
    if (editsSubAction())
        all = editedSubAction().value(QStringLiteral("States")).toArray();
    if (current < 0 || current >= all.size())
        return;
    const QString name = all.at(current).toObject().value(QStringLiteral("Image")).toString();
    deleteImageFileInside(m_profilePath + QStringLiteral("/Images"), name);
}

bool TBActionCanvasLabel::deleteImageFileInside(const QString& folder, const QString& name)
{
    // The name is split into parts, so "../a.png" is refused while "a..b.png" passes.
    if (name.isEmpty() || QDir::isAbsolutePath(name)
        || QDir::fromNativeSeparators(name).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QString path = QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
    // An empty result means the path did not resolve to a file in the folder, and nothing is
    // deleted.
    if (Utilities::canonicalFileInside(folder, path).isEmpty())
        return false;
    return Utilities::deleteFile(path);
}
