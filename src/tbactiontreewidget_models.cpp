// The data of the action list: the model lists, on which models each built-in
// action is offered, and the built-in categories with their plugin folders.
// Model ids are compared exactly; two of them end with a blank that belongs to
// the id.
#include "tbactiontreewidget.h"

#include "languageutilities.h"
#include "tbbuiltinactions.h"
#include "tbcoreconfiguration.h"
#include "tbpluginmanager.h"
#include "utilities.h"

#include <vector>

namespace {

// One of the four lists that fillModelLists() joins into allDeckModels, so an id added here is
// also offered the actions of every AllDecks row that does not remove it.
const QStringList baseKeypad = {
    "TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "G8958A", "TessaBoard[428V4]",
    "428V49", "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
    "QTV428_O", "TessaBoard[428S]", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
    "KQT-ONE", "VB795", "DirectorModuleOptic01", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57",
    "ZOKA_R79", "Talsen_R79", "QTV428S-ARA", "J-224", "TessaBoard[429]", "TessaBoard-855"};
const QStringList series421 = {"TessaBoard[421]", "tessaboard421", "ZUL179", "U-Arc", "YT-7",
                               "PK718", "VUNE", "YT1IN7", "QTV421_QF"};
const QStringList series5751D = {"TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8"};
// QVox-W8 and QVox-W8E each appear with and without the final blank. These are separate ids, and
// trimming them would make a rule for one apply to the other.
const QStringList knob = {
    "QVox-W8", "W8-R", "J224", "RJ10", "W8E", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A",
    "QVox-W8E ", "QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25",
    "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB",
    "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755",
    "QVox-W3", "RUVOSAL"};
// Kept out of allDeckModels, so AllDecks rows do not reach these ids. The SecondaryScreen base is
// what offers them an action.
const QStringList secondaryScreen = {"TessaBoard[423]", "KE-NIMBUS_NEST"};

// What an offering row starts from before its "without" ids are removed.
enum class Base { AllDecks, Knob, Series421And5751D, Series421, SecondaryScreen, Brightness, Exactly };

// One rule for a group of actions that share the same models. The meaning of the models field
// turns with the base: it is the whole answer for Exactly and a list of exclusions for the other
// bases.
struct OfferRow
{
    QStringList actions;  // suffixes after the built-in prefix, or full ids with a "=" in front
    Base base;
    QStringList models;   // Exactly: the list; otherwise the ids removed from the base
};

// Built on the first call and shared by reference afterwards. builtInDeviceModels() stops at the
// first row that names an action, so an action repeated in a later row would have no effect there.
// As an example, quickcontrol.sleep starts from the 9 ids of series421 and the 6 of series5751D,
// loses E8 and ends with 14.
const std::vector<OfferRow>& offerRows()
{
    static const std::vector<OfferRow> rows = {
        {{"profile.openchild", "profile.rotate", "system.website", "system.hotkey", "super.hotkey", "hotkey",
          "=com.quorvex.tessaboard.knob.hotkey", "system.open", "system.close", "system.openApps", "system.text",
          "system.password", "system.multimedia", "mouse.event", "hardware.system.hotkey", "hardware.system.text",
          "hardware.system.password", "touchbar.dispatchcenter", "touchbar.focusonsearch", "touchbar.siri",
          "touchbar.notificationcenter", "touchbar.dndmode", "touchbar.screenshot", "touchbar.dictation",
          "touchbar.inputmethod", "touchbar.launchpad", "touchbar.showdesktop", "touchbar.desktopsaver",
          "touchbar.screenlock", "touchbar.sleep", "touchbar.increasescreenbrightness",
          "touchbar.decreasescreenbrightness", "touchbar.previoustrack", "touchbar.fastrewind",
          "touchbar.playpause", "touchbar.fastforward", "touchbar.nexttrack", "touchbar.volumeup",
          "touchbar.volumedown", "touchbar.mute", "touchbar.volume", "touchbar.screen.brightness",
          "multiactions.routine", "multiactions.random", "multiactions.delay", "multiactions.LunBo",
          "multiactions.toggle", "multiactions.ActionWheel", "multiactions.ActionTrigger"},
         Base::AllDecks, {}},
        {{"soundboard.playaudio", "soundboard.stopaudioplay"}, Base::AllDecks, {"FY37"}},
        {{"obsstudio.record", "obsstudio.stream", "obsstudio.virtualcamera", "obsstudio.scene", "obsstudio.source",
          "obsstudio.mixeraudio", "obsstudio.studiomode", "obsstudio.screenshot", "obsstudio.transition",
          "obsstudio.shortcutup", "obsstudio.shortcutdn"},
         Base::AllDecks, {"FY37", "YT1IN7", "YT-7", "TessaBoard[5751D]", "U753"}},
        {{"vmix.shortcut"}, Base::AllDecks, {"KQT-ONE", "FY37", "YT1IN7", "YT-7"}},
        {{"youtube.chatmessage", "youtube.viewers"},
         Base::AllDecks,
         {"YT1IN7", "YT-7", "TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM",
          "RapidTapsProV2", "JU-996", "FY37", "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA",
          "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57", "ZOKA_R79", "Talsen_R79"}},
        {{"system.super.hotkey"},
         Base::Exactly,
         {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "428V8", "Y71V25", "QVox-W6E", "QVox-W8 ",
          "TB74W8V25", "QVox-W8E ", "W8-R", "J224", "RJ10", "428V8E", "QVox-W8E", "PK75W6V25", "TB76W6V25",
          "PK73W8V25", "KQT-TWOV25"}},
        {{"network.udp"}, Base::Exactly, {"TessaBoard[429]"}},
        {{"plain.text"}, Base::SecondaryScreen, {}},
        {{"page.previous", "page.next", "page.change", "page.goto", "page.indicator"}, Base::AllDecks, {}},
        {{"device.brightness", "device.devsleep"}, Base::Brightness, {}},
        {{"quickcontrol.sleep", "hotkey.quickcontrol.switchscreen", "hotkey.quickcontrol.speechrecognition",
          "hotkey.quickcontrol.displaydesktop", "hotkey.quickcontrol.mute", "hotkey.quickcontrol.volumedown",
          "hotkey.quickcontrol.volumeup", "quickcontrol.microphone", "quicktool.calculator",
          "hotkey.quicktool.emoticons", "hotkey.quicktool.notification", "hotkey.quicktool.taskmanager",
          "quicktool.controlpanel"},
         Base::Series421And5751D, {"E8"}},
        {{"hotkey.browser.back", "hotkey.browser.forward", "hotkey.browser.refresh", "hotkey.browser.collect"},
         Base::Series421, {}},
        {{"system.hotkeySwitch"}, Base::AllDecks, {}},
        {{"system.KnobOperatingGroup"}, Base::Knob, {}},
        {{"discord.mute", "discord.deaf", "discord.voicechannel", "discord.textchannel", "discord.notice",
          "discord.userVolumeControl", "discord.action1", "discord.setDevices", "=com.velmora.stream.memory",
          "=com.velmora.stream.cpu", "=com.velmora.stream.cpu.temperature", "=com.velmora.stream.Cpu_Clock",
          "=com.velmora.stream.Cpu_Package_Power", "=com.velmora.stream.NetWork",
          "=com.velmora.stream.PhysicalDisk", "=com.velmora.stream.Gpu_Temperature",
          "=com.velmora.stream.Gpu_Core_Clock", "=com.velmora.stream.Gpu_Core_Usage",
          "=com.velmora.stream.Gpu_Memory_Clock", "=com.velmora.stream.Gpu_Memory_Usage"},
         Base::AllDecks, {}},
        {{"system.volume"},
         Base::Exactly,
         {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "QVox-W6E", "QVox-W8 ", "TB74W8V25",
          "QVox-W8E ", "QVox-W8", "PK73W8", "PK73W8V25", "KQT-TWOV25", "PK75W6V25", "TB76W6V25", "QVox-W8E"}},
    };
    return rows;
}

// The microphone action listed in the Toolbox category is the knob decks' one.
const QStringList toolboxMicrophoneModels = {"QVox-W6",   "W6V25",     "ZUL59EV25", "ZUL59V25",
                                             "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E"};

// Tells whether a row covers an action. The match is on the whole id, so the entry
// "=com.velmora.stream.cpu" does not cover com.velmora.stream.cpu.temperature.
bool rowNames(const OfferRow& row, const QString& actionUUID)
{
    for (const QString& entry : row.actions) {
        const bool full = entry.startsWith(QLatin1Char('='));
        // An entry with "=" is compared from its second character on, and one without it gets the
        // built-in prefix first. So "plain.text" stands for the prefix followed by plain.text,
        // while a full id written without "=" would match nothing useful.
        if (full ? actionUUID == entry.midRef(1) : actionUUID == TBBuiltInActions::Prefix + entry)
            return true;
    }
    return false;
}

// Actions that a built-in manifest may declare but the list never offers.
const QStringList skippedActions = {"com.velmora.tessaboard.quicktool.mail", "com.velmora.tessaboard.quicktool.music",
                                    "com.velmora.tessaboard.quicktool.homepage"};

// Compared with the folder name in addBuiltInFolderRows() to pick the one plugin that is loaded as
// its rows are built.
const QString monitorFolder = QStringLiteral("com.velmora.tessaboard.system.monitor.sdPlugin");


// Describes one category row and the folders whose actions go under it. The name field decides how
// key is read: as a translation key for Translated, as a folder group for FolderRule, and not at
// all for EditionCategory, which leaves it null. The fallback text serves Translated only.
struct BuiltInCategory
{
    enum Name { EditionCategory, Translated, FolderRule };
    const char* icon;
    Name name;
    const char* key;
    const char* fallback;
    std::vector<const char*> folders;  // each the built-in prefix + it + ".sdPlugin"
};

// The order here is the order in which category rows are added, and the folder order within an
// entry is the order of its action groups. A folder listed here still gives no rows if its
// manifest is not found.
const std::vector<BuiltInCategory>& builtInCategories()
{
    static const std::vector<BuiltInCategory> categories = {
        {":/images/CategoryIcon/tessaboard.png", BuiltInCategory::EditionCategory, nullptr, nullptr,
         {"profile.openchild", "profile.rotate", "page", "device.brightness"}},
        {":/images/CategoryIcon/system.png", BuiltInCategory::Translated, "Toolbox", "工具箱",
         {"system.website", "system.hotkey", "system.hotkeySwitch", "system.KnobOperatingGroup",
          "system.super.hotkey", "mouse.event", "system.open", "system.close", "system.text", "system.password",
          "system.multimedia"}},
        {":/images/CategoryIcon/soundboard.png", BuiltInCategory::Translated, "AudioPlayer", "音频播放器",
         {"soundboard"}},
        {":/images/CategoryIcon/pluginIcon.png", BuiltInCategory::FolderRule, "system.monitor", nullptr,
         {"system.monitor"}},
        {":/images/CategoryIcon/touchbar.png", BuiltInCategory::Translated, "Touchbar", "Touchbar",
         {"quickcontrol", "quicktool"}},
        {":/images/CategoryIcon/multiAction.png", BuiltInCategory::Translated, "Multiaction", "操作流",
         {"multiactions"}},
        {":/images/CategoryIcon/obsstudio.png", BuiltInCategory::Translated, "OBSStudio", "OBS Studio",
         {"obsstudio"}},
        {":/images/CategoryIcon/network.png", BuiltInCategory::Translated, "Network", "网络", {"network"}},
        {":/images/CategoryIcon/plainText.png", BuiltInCategory::Translated, "PlainText", "纯文本",
         {"plain.text"}},
    };
    return categories;
}

// Turns a group into the folder name used as a key into the manifests: "network" becomes the
// prefix followed by network.sdPlugin. Groups have to stay within Latin-1.
QString folderOf(const char* group)
{
    return TBBuiltInActions::Prefix + QString::fromLatin1(group) + QStringLiteral(".sdPlugin");
}

} // namespace

// Has to run before builtInDeviceModels(), which reads these members. With the lists still empty,
// an AllDecks action would get nothing but the models added by the configuration.
void TBActionTreeWidget::fillModelLists()
{
    baseKeypadModels = baseKeypad;
    series421Models = series421;
    series5751DModels = series5751D;
    knobModels = knob;
    secondaryScreenModels = secondaryScreen;
    // Joined from the members, so it comes after their assignments. The secondary screen models
    // are left out on purpose of the AllDecks base, which covers decks from the other four lists.
    allDeckModels = baseKeypadModels + series421Models + series5751DModels + knobModels;
}

// Works out the models for an action in three steps: find its row, take the base list and remove
// the row's exclusions, then append the models the configuration adds. An action that no row names
// gets an empty list.
QStringList TBActionTreeWidget::builtInDeviceModels(const QString& actionUUID, const QString& categoryName) const
{
    if (actionUUID == TBBuiltInActions::Microphone) {
        // The category is recognised by its shown name, so the name is worked out again from the
        // folder of system.website and compared. In another category the microphone action goes on
        // to the ordinary rows.
        const QString toolbox = Utilities::getPluginCategory(folderOf("system.website"), builtInPluginsFolder(),
                                                             TBCoreConfiguration::getCategory(),
                                                             TBCoreConfiguration::getSoftwareUUID());
        // Returns before the rows are searched, so models added by the configuration are not
        // appended in this case.
        if (categoryName == toolbox)
            return toolboxMicrophoneModels;
    }
    for (const OfferRow& row : offerRows()) {
        if (!rowNames(row, actionUUID))
            continue;
        // A local list, so that the removals below leave the member lists as they are for the next
        // action.
        QStringList models;
        switch (row.base) {
        case Base::AllDecks: models = allDeckModels; break;
        case Base::Knob: models = knobModels; break;
        case Base::Series421And5751D: models = series421Models + series5751DModels; break;
        case Base::Series421: models = series421Models; break;
        case Base::SecondaryScreen: models = secondaryScreenModels; break;
        // Asked for at each lookup instead of being kept in a member, so fillModelLists() has no
        // part in this base.
        case Base::Brightness: models = Utilities::getAdjustBrightnessDevices(); break;
        case Base::Exactly: models = row.models; break;
        }
        // For Exactly, row.models is the result itself, and removing its ids would leave the list
        // empty. For the other bases removeAll() takes out every copy of an id and ignores ids the
        // base lacks.
        if (row.base != Base::Exactly) {
            for (const QString& without : row.models)
                models.removeAll(without);
        }
        // Added after the exclusions, so the configuration can bring back a model the row removed,
        // such as FY37 for soundboard.playaudio. Duplicates are not filtered out.
        return models + TBCoreConfiguration::getActionModelsAdded(actionUUID);
    }
    return {};
}

// Adds the category rows and, under each, the actions of its folders. Manifests, edition and
// folder exclusions are fetched once before the loop and serve all categories.
void TBActionTreeWidget::buildBuiltInCategories()
{
    if (builtInCategoriesBuilt)
        return;
    // Set before the work starts, so another call, even one made while the rows are being built,
    // adds no second set. Manifests that change later are not picked up by calling this again.
    builtInCategoriesBuilt = true;
    const QString pluginsFolder = builtInPluginsFolder();
    TBPluginManager* plugins = TBPluginManager::instance();
    // Without a plugin manager the hash is empty: the category rows still appear, but no action
    // rows are added under them.
    const QHash<QString, QJsonObject> manifests = plugins ? plugins->privatePluginManifests()
                                                          : QHash<QString, QJsonObject>();
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    LanguageUtilities* language = LanguageUtilities::instance();
    const QStringList withoutFolders = TBCoreConfiguration::getActionListWithoutFolders();

    for (const BuiltInCategory& entry : builtInCategories()) {
        QString name;
        switch (entry.name) {
        case BuiltInCategory::EditionCategory: name = TBCoreConfiguration::getCategory(); break;
        case BuiltInCategory::Translated:
            // The fallbacks hold Chinese text, so they are decoded as UTF-8. The Latin-1 decoding
            // used for icon paths would garble them.
            name = language->translate(QString::fromUtf8(entry.key), QString::fromUtf8(entry.fallback));
            break;
        case BuiltInCategory::FolderRule:
            name = Utilities::getPluginCategory(folderOf(entry.key), pluginsFolder,
                                                TBCoreConfiguration::getCategory(), edition);
            break;
        }
        // Added before the folders are checked, so a category whose folders are all skipped still
        // has its row.
        QTreeWidgetItem* category = addCategoryRow(QString::fromLatin1(entry.icon), name);
        for (const char* group : entry.folders) {
            const QString folderName = folderOf(group);
            // The configuration can drop a whole folder by its full name, before its manifest is
            // looked up.
            if (withoutFolders.contains(folderName))
                continue;
            // constFind() neither inserts a missing key nor copies the hash, and the iterator
            // stays valid because manifests is const and outlives the loop.
            const auto manifest = manifests.constFind(folderName);
            if (manifest != manifests.cend())
                addBuiltInFolderRows(category, manifest.value(), pluginsFolder, folderName);
        }
    }
}

// Adds one row for each action of a folder, in manifest order. The category row must already carry
// its shown name, because the model lookup depends on it.
void TBActionTreeWidget::addBuiltInFolderRows(QTreeWidgetItem* category, const QJsonObject& manifest,
                                              const QString& pluginsFolder, const QString& folderName)
{
    // A missing or non-boolean "PrivateAPI" counts as false, so such a folder gets no rows and is
    // not loaded either.
    if (!manifest.value(QStringLiteral("PrivateAPI")).toBool(false))
        return;
    // Read once for the folder and handed to every action row, which saves reading the file again
    // for each action.
    const QJsonObject language = Utilities::readJsonFile(
        Utilities::getPluginLanguageFilePath(TBCoreConfiguration::getSoftwareUUID(), pluginsFolder, folderName));
    // The system monitor runs while the list exists.
    if (folderName == monitorFolder) {
        // Reached once per list, since buildBuiltInCategories() runs its body a single time, and
        // only if the folder was neither excluded nor refused above.
        if (TBPluginManager* plugins = TBPluginManager::instance())
            plugins->LoadPrivatePlugin(pluginsFolder + QLatin1Char('/') + folderName);
    }
    // Passed to builtInDeviceModels(), where it separates the Toolbox microphone action from the
    // one in another category.
    const QString categoryName = category->data(0, DisplayNameRole).toString();
    for (const QJsonValue& value : manifest.value(QStringLiteral("Actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString uuid = action.value(QStringLiteral("UUID")).toString();
        if (skippedActions.contains(uuid))
            continue;
        // The row is added even when the model list is empty, as it is for an action that no offer
        // row names and the Toolbox rule does not cover.
        addActionRow(category, action, manifest, pluginsFolder, folderName, language,
                     builtInDeviceModels(uuid, categoryName));
    }
}
