// The data of the action list: its model groups and the models each built-in
// action is offered on (both from the model catalogue), and the built-in
// categories with their plugin folders.
#include "actionlist/tbactiontreewidget.h"

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "plugins/tbpluginmanager.h"
#include "utilities.h"

#include <algorithm>
#include <vector>

namespace {

// The models less those a catalogue column is set for.
QStringList without(QStringList models, bool TBModelInfo::*column)
{
    // remove_if moves the kept models to the front in their old order and erase cuts off the rest:
    // A, B, C with the column set for B gives A, C. The list is a by-value copy, so the member
    // list passed in stays whole.
    models.erase(std::remove_if(models.begin(), models.end(),
                                [&](const QString& model) { return TBModelCatalogue::row(model).*column; }),
                 models.end());
    return models;
}

// A category of the list and the built-in folders whose actions it shows; the
// system monitor's is the category its own files name.
struct BuiltInCategory
{
    const char* icon;
    // When true, the name comes from the first folder's own files and the category field is not
    // read. The folders must then not be empty, since front() is called on them.
    bool namedByFolder;
    TBBuiltInActions::Category category;
    // Rows are added in this order; a folder that is switched off or has no manifest adds none.
    std::vector<QLatin1String> folders;
};

// Built at the first call and shared by reference afterwards. The order of the entries is the
// order in which the categories are added.
const std::vector<BuiltInCategory>& builtInCategories()
{
    using namespace TBBuiltInActions;
    static const std::vector<BuiltInCategory> categories = {
        {":/images/CategoryIcon/tessaboard.png", false, Category::Edition,
         {OpenChildFolder, ProfileRotateFolder, PageFolder, BrightnessFolder}},
        {":/images/CategoryIcon/system.png", false, Category::Toolbox,
         {WebsiteFolder, HotkeyFolder, HotkeySwitchFolder, KnobGroupFolder, SuperHotkeyFolder, MouseEventFolder,
          OpenProgramFolder, CloseProgramFolder, TextFolder, PasswordFolder, MultimediaFolder}},
        {":/images/CategoryIcon/soundboard.png", false, Category::AudioPlayer, {SoundboardFolder}},
        {":/images/CategoryIcon/pluginIcon.png", true, Category::Edition, {SystemMonitorFolder}},
        {":/images/CategoryIcon/touchbar.png", false, Category::Touchbar, {QuickControlFolder, QuickToolFolder}},
        {":/images/CategoryIcon/multiAction.png", false, Category::Multiaction, {MultiActionsFolder}},
        {":/images/CategoryIcon/obsstudio.png", false, Category::ObsStudio, {ObsStudioFolder}},
        {":/images/CategoryIcon/network.png", false, Category::Network, {NetworkFolder}},
        {":/images/CategoryIcon/plainText.png", false, Category::PlainText, {PlainTextFolder}},
    };
    return categories;
}

} // namespace

// Has to run before builtInDeviceModels is asked, because that method takes its group lists from
// these members.
void TBActionTreeWidget::fillModelLists()
{
    baseKeypadModels = TBModelCatalogue::actionListGroupModels(TBActionListGroup::Keypad);
    series421Models = TBModelCatalogue::actionListGroupModels(TBActionListGroup::Series421);
    series5751DModels = TBModelCatalogue::actionListGroupModels(TBActionListGroup::Series5751D);
    knobModels = TBModelCatalogue::actionListGroupModels(TBActionListGroup::Knob);
    secondaryScreenModels = TBModelCatalogue::actionListGroupModels(TBActionListGroup::SecondaryScreen);
    // A copy of the four lists as they are now, so it comes after them. The secondary screen group
    // is not added: actions offered on all decks do not get its models from here.
    allDeckModels = baseKeypadModels + series421Models + series5751DModels + knobModels;
}

// Works in three steps: the microphone's special case, the action's offer row, then the models the
// configuration adds. An action without an offer row gets an empty list, and rebuildActionList
// hides such a row on every model unless it lies in the user's plugins folder.
QStringList TBActionTreeWidget::builtInDeviceModels(const QString& actionUUID, const QString& categoryName) const
{
    using TBBuiltInActions::Offer;
    if (actionUUID == TBBuiltInActions::Microphone) {
        // The toolbox is recognised by its display name, which is looked up through the website
        // folder because the caller passes a name and not an enum value. In any other category the
        // microphone goes on to its ordinary offer row.
        const QString toolbox = Utilities::getPluginCategory(TBBuiltInActions::WebsiteFolder, builtInPluginsFolder(),
                                                             TBCoreConfiguration::getCategory(),
                                                             TBCoreConfiguration::getSoftwareUUID());
        if (categoryName == toolbox)
            return TBModelCatalogue::layoutFamilyModels(TBModelInfo::W6Family);  // the W6 decks offer it there
    }
    const TBBuiltInActions::OfferRow* row = TBBuiltInActions::offerOf(actionUUID);
    if (!row)
        return {};
    QStringList models;
    // The models come from the member lists, partly narrowed by a catalogue column, or straight
    // from the catalogue or Utilities. There is no default branch: a new Offer value without a
    // case here would leave just the configured models.
    switch (row->offer) {
    case Offer::AllDecks: models = allDeckModels; break;
    case Offer::AllButSoundboard: models = without(allDeckModels, &TBModelInfo::noSoundboardActions); break;
    case Offer::AllButObs: models = without(allDeckModels, &TBModelInfo::noObsActions); break;
    case Offer::AllButVmix: models = without(allDeckModels, &TBModelInfo::noVmixAction); break;
    case Offer::AllButYouTube: models = without(allDeckModels, &TBModelInfo::noYouTubeActions); break;
    case Offer::QuickControl:
        // Starts from the two series groups instead of allDeckModels, so the base keypad and knob
        // groups are left out before the column is looked at.
        models = without(series421Models + series5751DModels, &TBModelInfo::noQuickControlActions);
        break;
    case Offer::Series421: models = series421Models; break;
    case Offer::Knob: models = knobModels; break;
    case Offer::SecondaryScreen: models = secondaryScreenModels; break;
    case Offer::Brightness: models = Utilities::getAdjustBrightnessDevices(); break;
    case Offer::SuperHotkey: models = TBModelCatalogue::actionListModels(&TBModelInfo::superHotkeyAction); break;
    case Offer::Network: models = TBModelCatalogue::actionListModels(&TBModelInfo::networkAction); break;
    case Offer::Volume: models = TBModelCatalogue::actionListModels(&TBModelInfo::volumeAction); break;
    }
    // A model may end up in the list twice; that does no harm, since the filter only asks whether
    // the list contains it.
    return models + TBCoreConfiguration::getActionModelsAdded(actionUUID);
}

void TBActionTreeWidget::buildBuiltInCategories()
{
    // A second run would add every category again. The flag is set before the work starts, so a
    // call made in the meantime returns here as well.
    if (builtInCategoriesBuilt)
        return;
    builtInCategoriesBuilt = true;
    const QString pluginsFolder = builtInPluginsFolder();
    TBPluginManager* plugins = TBPluginManager::instance();
    // Without a plugin manager the hash is empty: the categories are still added, but no folder
    // finds a manifest and none gets rows.
    const QHash<QString, QJsonObject> manifests = plugins ? plugins->privatePluginManifests()
                                                          : QHash<QString, QJsonObject>();
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    const QStringList withoutFolders = TBCoreConfiguration::getActionListWithoutFolders();

    for (const BuiltInCategory& entry : builtInCategories()) {
        const QString name = entry.namedByFolder
                                 ? Utilities::getPluginCategory(entry.folders.front(), pluginsFolder,
                                                                TBCoreConfiguration::getCategory(), edition)
                                 : Utilities::getBuiltInCategoryName(entry.category, TBCoreConfiguration::getCategory());
        // Added before its folders are looked at, so a category may stay without rows; the next
        // rebuild then hides it.
        QTreeWidgetItem* category = addCategoryRow(QString::fromLatin1(entry.icon), name);
        for (QLatin1String folder : entry.folders) {
            const QString folderName(folder);
            if (withoutFolders.contains(folderName))
                continue;
            const auto manifest = manifests.constFind(folderName);
            if (manifest != manifests.cend())
                addBuiltInFolderRows(category, manifest.value(), pluginsFolder, folderName);
        }
    }
}

void TBActionTreeWidget::addBuiltInFolderRows(QTreeWidgetItem* category, const QJsonObject& manifest,
                                              const QString& pluginsFolder, const QString& folderName)
{
    // A missing or non-boolean entry reads as false, so a folder has to declare itself private to
    // get rows here.
    if (!manifest.value(QStringLiteral("PrivateAPI")).toBool(false))
        return;
    const QJsonObject language = Utilities::readJsonFile(
        Utilities::getPluginLanguageFilePath(TBCoreConfiguration::getSoftwareUUID(), pluginsFolder, folderName));
    // The system monitor runs while the list exists.
    if (folderName == TBBuiltInActions::SystemMonitorFolder) {
        if (TBPluginManager* plugins = TBPluginManager::instance())
            plugins->LoadPrivatePlugin(pluginsFolder + QLatin1Char('/') + folderName);
    }
    // This name decides in builtInDeviceModels whether the microphone gets its toolbox models, so
    // the category row must carry its final name by now.
    const QString categoryName = category->data(0, DisplayNameRole).toString();
    for (const QJsonValue& value : manifest.value(QStringLiteral("Actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString uuid = action.value(QStringLiteral("UUID")).toString();
        // An unlisted action gets no row at all, so neither a search nor an editing mode can bring
        // it up.
        if (TBBuiltInActions::isUnlisted(uuid))
            continue;
        addActionRow(category, action, manifest, pluginsFolder, folderName, language,
                     builtInDeviceModels(uuid, categoryName));
    }
}
