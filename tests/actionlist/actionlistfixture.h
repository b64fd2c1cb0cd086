/*
 * Writes JSON manifests for a set of plugins to disk, lets the plugin manager load them, and finds
 * the resulting rows in the action tree. prepare() is the entry point: it writes the files first
 * and then obtains the manager. Small builders compose the JSON from the inside out, from action
 * to manifest to file, and pass a failed write up as false. The lookup functions work on a
 * finished tree through its item data roles and change nothing.
 */
#pragma once

// A small world for the action list: a program folder of its own with one
// small built-in manifest per category folder (TB_PROGRAM_DIR points at it),
// and installed plugins in the data root. The plugins have no code; their
// start fails and is logged. Call before the plugin manager first scans.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidgetItem>

#include "actionlist/tbactiontreewidget.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "utilities.h"

namespace ActionListFixture {

// Starts both the folder names and, through builtIn(), the action UUIDs of the built-in plugins.
const QString prefix = QStringLiteral("com.velmora.tessaboard.");

// Folder names of the installed fixtures, in the order they are installed.
const QString noCategoryOne = QStringLiteral("com.test.a1nocat.sdPlugin");
// The letter and digit after the common start make the alphabetical order of the folders equal to
// the order of installation.
const QString noCategoryTwo = QStringLiteral("com.test.a2nocat.sdPlugin");
const QString withCategory = QStringLiteral("com.test.b1cat.sdPlugin");
// The twins are separate plugins that declare the same category name, which makes a duplicate
// title for category() to tell apart.
const QString twinOne = QStringLiteral("com.test.c1twin.sdPlugin");
const QString twinTwo = QStringLiteral("com.test.c2twin.sdPlugin");
const QString languageCategory = QStringLiteral("com.test.d1lang.sdPlugin");

// Missing parent folders are created and an existing file is overwritten. Even an empty object
// yields some bytes of text, so a count of zero or less means failure. The file is closed when the
// function returns, so its content can be read right after.
inline bool writeJson(const QString& path, const QJsonObject& object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// {"UUID", "Name", "Controllers"} plus extra keys.
inline QJsonObject action(const QString& uuid, const QString& name, const QStringList& controllers = {},
                          const QJsonObject& extra = {})
{
    // Starting from extra and inserting afterwards means the fixed keys win over keys of the same
    // name in extra.
    QJsonObject object = extra;
    object.insert("UUID", uuid);
    object.insert("Name", name);
    // The path is the same for each action, and the fixture writes no image for it.
    object.insert("Icon", "Images/icon");
    // Without controllers the key is absent altogether, which is a different manifest from one
    // with an empty array.
    if (!controllers.isEmpty())
        object.insert("Controllers", QJsonArray::fromStringList(controllers));
    return object;
}

// The plugin's own name is the same everywhere, so tests tell plugins apart by folder, category or
// action UUID. As in action(), the fixed keys override extra, which mostly brings the category.
inline QJsonObject manifest(const QJsonArray& actions, const QJsonObject& extra = {})
{
    QJsonObject object = extra;
    object.insert("Name", "fixture");
    object.insert("CodePath", "missing-code");
    object.insert("Actions", actions);
    return object;
}

// The group only names the folder and need not match the actions: group "soundboard" gives
// plugins/, the prefix, then soundboard.sdPlugin/manifest.json, while its action ends in
// soundboard.playaudio.
inline bool writeBuiltIn(const QString& programFolder, const QString& group, const QJsonArray& actions,
                         const QJsonObject& extra = {})
{
    QJsonObject object = manifest(actions, extra);
    object.insert("PrivateAPI", true);
    return writeJson(programFolder + "/plugins/" + prefix + group + ".sdPlugin/manifest.json", object);
}

// For actions whose UUID starts with the prefix. The CPU action does not, so write() builds it
// with action() directly.
inline QJsonObject builtIn(const QString& suffix, const QString& name, const QStringList& controllers = {},
                           const QJsonObject& extra = {})
{
    return action(prefix + suffix, name, controllers, extra);
}

// The same language object goes into the English and the Chinese file, so both languages give the
// same names. Without one, no language file is written. The manifest comes last and is skipped
// when a language file fails.
inline bool install(const QString& folder, const QJsonArray& actions, const QJsonObject& extra = {},
                    const QJsonObject& language = {})
{
    const QString path = Utilities::getPluginsPath() + "/" + folder;
    if (!language.isEmpty() && !(writeJson(path + "/en.json", language) && writeJson(path + "/zh_CN.json", language)))
        return false;
    return writeJson(path + "/manifest.json", manifest(actions, extra));
}

// Writes everything; true when every file was written.
inline bool write(const QString& programFolder)
{
    // The variable applies to the whole process and stays set after this function returns.
    qputenv("TB_PROGRAM_DIR", programFolder.toUtf8());
    const QStringList keypadKnob = {"Keypad", "Knob"};
    // The chain stops at the first failed write, so after a false result the later files may be
    // absent. The entries vary on purpose in what they declare: some actions name no controllers,
    // some a keypad and a knob, one a knob alone and one a secondary screen. Only the network
    // plugin gets a language file, in English, which renames "UDP" to "UDP Message".
    bool ok = writeBuiltIn(programFolder, "profile.openchild", {builtIn("profile.openchild", "Open Child")})
              && writeBuiltIn(programFolder, "profile.rotate", {builtIn("profile.rotate", "Rotate Profile", keypadKnob)})
              && writeBuiltIn(programFolder, "page",
                              {builtIn("page.previous", "Previous Page"), builtIn("page.next", "Next Page"),
                               builtIn("page.change", "Change Page", keypadKnob)})
              && writeBuiltIn(programFolder, "device.brightness",
                              {builtIn("device.brightness", "Brightness", keypadKnob)})
              && writeBuiltIn(programFolder, "system.hotkey", {builtIn("system.hotkey", "Hotkey", keypadKnob)})
              && writeBuiltIn(programFolder, "system.hotkeySwitch", {builtIn("system.hotkeySwitch", "Hotkey Switch")})
              && writeBuiltIn(programFolder, "system.KnobOperatingGroup",
                              {builtIn("system.KnobOperatingGroup", "Knob Group")})
              && writeBuiltIn(programFolder, "system.super.hotkey", {builtIn("system.super.hotkey", "Super Hotkey")})
              && writeBuiltIn(programFolder, "system.multimedia",
                              {builtIn("system.multimedia", "Multimedia"), builtIn("system.volume", "Volume", {"Knob"})})
              && writeBuiltIn(programFolder, "soundboard", {builtIn("soundboard.playaudio", "Play Audio")})
              && writeBuiltIn(programFolder, "system.monitor", {action("com.velmora.stream.cpu", "CPU")},
                              {{"Category", "System Monitor"}})
              && writeBuiltIn(programFolder, "quickcontrol",
                              {builtIn("quickcontrol.sleep", "Sleep"), builtIn("quickcontrol.microphone", "Microphone")})
              && writeBuiltIn(programFolder, "quicktool",
                              {builtIn("quicktool.calculator", "Calculator"), builtIn("quicktool.mail", "Mail"),
                               builtIn("quicktool.music", "Music"), builtIn("quicktool.homepage", "Homepage")})
              && writeBuiltIn(programFolder, "multiactions", {builtIn("multiactions.routine", "Routine")})
              && writeBuiltIn(programFolder, "obsstudio", {builtIn("obsstudio.record", "Record")})
              && writeBuiltIn(programFolder, "network", {builtIn("network.udp", "UDP")})
              && writeBuiltIn(programFolder, "plain.text", {builtIn("plain.text", "Plain Text", {"SecondaryScreen"})})
              && writeJson(programFolder + "/plugins/" + prefix + "network.sdPlugin/en.json",
                           {{prefix + "network.udp", QJsonObject{{"Name", "UDP Message"}}}});
    // Installed plugins cover the special cases: no category, a category shared by two plugins,
    // and the flags for visibility and multi-actions. The last one has its category only in the
    // language files, where action a gets a new name and action b an empty one beside its manifest
    // name "Manifest B".
    ok = ok && install(noCategoryOne, {action("com.test.a1nocat.a", "NoCat One")})
         && install(noCategoryTwo, {action("com.test.a2nocat.a", "NoCat Two"),
                                    action("com.test.a2nocat.knob", "NoCat Knob", {"Knob"})})
         && install(withCategory,
                    {action("com.test.b1cat.echo", "Qx7 Echo"),
                     action("com.test.b1cat.hidden", "Hidden Tool", {}, {{"VisibleInActionsList", false}}),
                     action("com.test.b1cat.nomulti", "No Multi", {}, {{"SupportedInMultiActions", false}}),
                     action("com.test.b1cat.onlymulti", "Only Multi", {}, {{"OnlySupportedInMultiActions", true}})},
                    {{"Category", "Fixture Tools"}, {"CategoryIcon", "category.png"}})
         && install(twinOne, {action("com.test.c1twin.a", "Twin One")}, {{"Category", "Twin"}})
         && install(twinTwo, {action("com.test.c2twin.a", "Twin Two")}, {{"Category", "Twin"}})
         && install(languageCategory,
                    {action("com.test.d1lang.a", "Manifest A"), action("com.test.d1lang.b", "Manifest B")}, {},
                    {{"Category", "Lang Category"},
                     {"com.test.d1lang.a", QJsonObject{{"Name", "Localised A"}}},
                     {"com.test.d1lang.b", QJsonObject{{"Name", ""}}}});
    return ok;
}

// The fixture in the test's temporary folder, and the plugin manager that
// reads it.
inline bool prepare()
{
    // The order matters, since the manager must find the files and the variable in place; after a
    // failed write it is not requested at all. TB_TEST_TMP has to be set, or the path becomes
    // /program at the file system root.
    return write(qEnvironmentVariable("TB_TEST_TMP") + "/program")
           && TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
}

// ---- Reading the tree ------------------------------------------------------

inline QTreeWidgetItem* category(const TBActionTreeWidget& tree, const QString& name, int occurrence = 0)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree.topLevelItem(i);
        // The count goes down only on a matching name, because && skips the decrement otherwise.
        // For "Twin" with occurrence 1, the first match compares 1 with 0 and leaves 0, and the
        // second match is returned.
        if (row->data(0, TBActionTreeWidget::DisplayNameRole).toString() == name && occurrence-- == 0)
            return row;
    }
    return nullptr;
}

// The row must not be null. A row without action data gives an empty string.
inline QString uuidOf(const QTreeWidgetItem* row)
{
    return row->data(0, TBActionTreeWidget::ActionJsonRole).toJsonObject().value("UUID").toString();
}

// Looks exactly two levels deep and returns the first match in tree order. Hidden rows are found
// too, so a test of visibility has to pass the result to isShown().
inline QTreeWidgetItem* actionRow(const TBActionTreeWidget& tree, const QString& uuid)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree.topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            if (uuidOf(category->child(j)) == uuid)
                return category->child(j);
        }
    }
    return nullptr;
}

// The row and its category are both shown.
inline bool isShown(const QTreeWidgetItem* row)
{
    // Null counts as not shown, so a failed lookup can be passed in directly. Only the hidden
    // flags are read: a row inside a collapsed category still counts as shown, and a top-level row
    // depends on its own flag alone.
    return row && !row->isHidden() && (!row->parent() || !row->parent()->isHidden());
}

} // namespace ActionListFixture
