/*
 * Holds the shipped plugin folders to a hand-written table. expected() maps folder keys to the
 * action ids they should declare, and the slots compare it with the manifests the plugin manager
 * holds and with the files on disk. initTestCase() has to run first, since it fills the plugins
 * path and the manager pointer that allActions() and load() read. allActions() flattens the
 * manifests into pairs of folder and action, which several slots then walk. The last slot goes
 * furthest: it feeds each declared action into a real key cell and inspects the composed picture.
 */
#include "core/tbbuiltinactions.h"
#include "core/tbimagecache.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"

#include <QColor>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

// The built-in plugin folders of the real program folder: what they declare,
// their files, and the faces the key cells compose from them.
class TestBuiltInPlugins : public QObject
{
    Q_OBJECT

    QString plugins;
    // Borrowed from the singleton in initTestCase() and given back through release() in
    // cleanupTestCase(). The pointer is not reset there, so nothing may use it after that.
    TBPluginManager* manager = nullptr;

    // Turns a table key into a folder name. A short key such as "page" becomes the prefix followed
    // by "page.sdPlugin", while a key already ending in ".sdPlugin", such as the discord one,
    // passes through unchanged.
    static QString folderName(const QString& key)
    {
        return key.endsWith(QLatin1String(".sdPlugin")) ? key : TBBuiltInActions::Prefix + key + ".sdPlugin";
    }

    // Expands a table id. "page.next" gets the prefix, but "com.velmora.stream.cpu" already starts
    // with "com." and stays as written. A short id that itself began with "com." would therefore
    // never receive the prefix.
    static QString actionId(const QString& suffix)
    {
        return suffix.startsWith(QLatin1String("com.")) ? suffix : TBBuiltInActions::Prefix + suffix;
    }

    // Which folder declares which action (ids after the prefix unless written in full).
    static QList<QPair<QString, QStringList>> expected()
    {
        // Ids without their "touchbar." part, which the loop below adds. That is how "mute" here
        // stays distinct from the "mute" in the discord list.
        const QStringList touchbar = {
            "dispatchcenter", "focusonsearch", "siri", "notificationcenter", "dndmode", "screenshot", "dictation",
            "inputmethod", "launchpad", "showdesktop", "desktopsaver", "screenlock", "sleep",
            "increasescreenbrightness", "decreasescreenbrightness", "previoustrack", "fastrewind", "playpause",
            "fastforward", "nexttrack", "volumeup", "volumedown", "mute", "volume", "screen.brightness"};
        QStringList touchbarIds;
        for (const QString& id : touchbar)
            touchbarIds.append("touchbar." + id);
        // The discord folder's key is written in full in the table, yet its action ids are not:
        // "discord.mute" still gets the prefix from actionId().
        QStringList discord;
        for (const char* id : {"mute", "deaf", "voicechannel", "textchannel", "notice", "userVolumeControl",
                               "action1", "setDevices"})
            discord.append(QStringLiteral("discord.") + id);
        // These ids live in a prefixed folder but are full ids under another namespace, so
        // actionId() must leave them alone.
        QStringList monitor;
        for (const char* id : {"memory", "cpu", "cpu.temperature", "Cpu_Clock", "Cpu_Package_Power", "NetWork",
                               "PhysicalDisk", "Gpu_Temperature", "Gpu_Core_Clock", "Gpu_Core_Usage",
                               "Gpu_Memory_Clock", "Gpu_Memory_Usage"})
            monitor.append(QStringLiteral("com.velmora.stream.") + id);
        // An id must appear here once, under the folder that owns it, because declarations_data()
        // makes one row per id and checks the owner's path. An action declared a second time
        // elsewhere is handled as an exception in declarations(), not by a second entry.
        return {
            {"profile.backtoparent", {"profile.backtoparent"}},
            {"profile.openchild", {"profile.openchild"}},
            {"profile.rotate", {"profile.rotate"}},
            {"page", {"page.previous", "page.next", "page.change", "page.goto", "page.indicator"}},
            {"device.brightness", {"device.brightness", "device.devsleep"}},
            {"system.website", {"system.website"}},
            {"system.hotkey", {"system.hotkey", "hardware.system.hotkey", "hotkey",
                               "com.quorvex.tessaboard.knob.hotkey", "com.quorvex.tessaboard.knob.quick.hotkey"}},
            {"system.hotkeySwitch", {"system.hotkeySwitch"}},
            {"system.KnobOperatingGroup", {"system.KnobOperatingGroup"}},
            {"system.super.hotkey", {"system.super.hotkey", "super.hotkey"}},
            {"mouse.event", {"mouse.event"}},
            {"system.open", {"system.open", "system.openApps"}},
            {"system.close", {"system.close"}},
            {"system.text", {"system.text", "hardware.system.text"}},
            {"system.password", {"system.password", "hardware.system.password"}},
            {"system.multimedia", {"system.multimedia", "system.volume"}},
            {"soundboard", {"soundboard.playaudio", "soundboard.stopaudioplay"}},
            {"system.monitor", monitor},
            {"quickcontrol", {"quickcontrol.sleep", "quickcontrol.microphone", "hotkey.quickcontrol.switchscreen",
                              "hotkey.quickcontrol.speechrecognition", "hotkey.quickcontrol.displaydesktop",
                              "hotkey.quickcontrol.mute", "hotkey.quickcontrol.volumedown",
                              "hotkey.quickcontrol.volumeup"}},
            {"quicktool", {"quicktool.calculator", "quicktool.controlpanel", "quicktool.mail", "quicktool.music",
                           "quicktool.homepage", "hotkey.quicktool.emoticons", "hotkey.quicktool.notification",
                           "hotkey.quicktool.taskmanager", "hotkey.browser.back", "hotkey.browser.forward",
                           "hotkey.browser.refresh", "hotkey.browser.collect"}},
            {"multiactions", {"multiactions.routine", "multiactions.random", "multiactions.delay",
                              "multiactions.LunBo", "multiactions.toggle", "multiactions.ActionWheel",
                              "multiactions.ActionTrigger"}},
            {"obsstudio", {"obsstudio.record", "obsstudio.stream", "obsstudio.virtualcamera", "obsstudio.scene",
                           "obsstudio.source", "obsstudio.mixeraudio", "obsstudio.studiomode",
                           "obsstudio.screenshot", "obsstudio.transition", "obsstudio.shortcutup",
                           "obsstudio.shortcutdn"}},
            {"network", {"network.udp"}},
            {"plain.text", {"plain.text"}},
            {"touchbar", touchbarIds},
            {"vmix", {"vmix.shortcut"}},
            {"youtube", {"youtube.chatmessage", "youtube.viewers"}},
            {"com.quorvex.tessaboard.discord.sdPlugin", discord},
        };
    }

    // Every action entry of every built-in manifest, with its folder name.
    QList<QPair<QString, QJsonObject>> allActions()
    {
        QList<QPair<QString, QJsonObject>> out;
        // Kept in a local so that cbegin() and cend() come from the same container for the whole
        // loop.
        const auto manifests = manager->privatePluginManifests();
        for (auto it = manifests.cbegin(); it != manifests.cend(); ++it) {
            for (const QJsonValue& action : it.value().value("Actions").toArray())
                out.append({it.key(), action.toObject()});
        }
        // An action declared by two folders is in this list twice, once with each folder name.
        // Callers that count or collect declarations have to allow for that.
        return out;
    }

    // Loads a picture by its path relative to one plugin folder. The manifests and face lists pass
    // names without an extension. The callers take a null image to mean the picture is not there.
    QImage load(const QString& folder, const QString& name)
    {
        return TBImageCache::instance()->picture(plugins + '/' + folder + '/' + name);
    }

private slots:
    void initTestCase()
    {
        plugins = QDir(Utilities::getProgramPath()).filePath("plugins");
        manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
        QVERIFY(manager);
    }

    void cleanupTestCase()
    {
        // The manager goes before the server. Both outlive the individual slots, which share them,
        // so they are released only after the last one.
        TBPluginManager::release();
        TBPluginServer::release();
    }

    void programFolderHoldsEveryDeclaringFolder()
    {
        // The recognised names are an upper bound: a shipped folder must be among them, but a
        // recognised name need not be shipped, as the browser check at the end shows.
        QStringList recognised;
        for (const QLatin1String& name : TBBuiltInActions::pluginFolders)
            recognised.append(name);
        const QStringList shipped = QDir(plugins).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : shipped) {
            QVERIFY2(recognised.contains(name), qPrintable(name));
            // Each shipped folder must mark itself with a true "PrivateAPI" in its manifest. A
            // missing key reads as false and fails here just like an explicit false.
            QVERIFY2(TestFiles::readJson(plugins + '/' + name + "/manifest.json").value("PrivateAPI").toBool(), qPrintable(name));
        }
        QStringList wanted;
        for (const auto& entry : expected())
            wanted.append(folderName(entry.first));
        // Both lists are sorted so the comparison does not depend on the order of the table or of
        // the manager's container. A folder entered twice in the table would still show up, as an
        // extra element.
        wanted.sort();
        QStringList held = manager->privatePluginManifests().keys();
        held.sort();
        // The fixed number makes adding or dropping a folder a deliberate act: changing the table
        // and the folders together still fails until this count is changed as well.
        QCOMPARE(held.size(), 28);
        QCOMPARE(held, wanted);
        // The browser group declares nothing of its own, so it is not shipped.
        QVERIFY(!held.contains(folderName("browser")));
    }

    void declarations_data()
    {
        // The row tag is the full id, so a failing row names its action directly, and a single
        // action can be run by passing that tag on the command line.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("folder");
        for (const auto& entry : expected()) {
            for (const QString& id : entry.second)
                QTest::newRow(qPrintable(actionId(id))) << actionId(id) << folderName(entry.first);
        }
    }

    // Checks the table in one direction: each listed id is declared by exactly the wanted folders,
    // and the manager resolves it to the owner's path. The slot after this one covers the other
    // direction, so together they rule out both missing and surplus ids.
    void declarations()
    {
        QFETCH(QString, id);
        QFETCH(QString, folder);
        QCOMPARE(manager->pluginPathForAction(id), QDir(plugins + '/' + folder).absolutePath());
        QStringList declaring;
        for (const auto& action : allActions()) {
            if (action.second.value("UUID").toString() == id)
                declaring.append(action.first);
        }
        // The names were collected in the order of the manager's container. Sorting puts the owner
        // first for the microphone, since "quickcontrol" comes before "system.multimedia", which
        // is the order the expected pair is written in.
        declaring.sort();
        // The microphone is declared twice so the knob decks' toolbox can offer it;
        // the first folder in name order owns it.
        const QStringList wanted = id == TBBuiltInActions::Microphone
                                       ? QStringList{folder, folderName("system.multimedia")}
                                       : QStringList{folder};
        QCOMPARE(declaring, wanted);
        QVERIFY(!TBPluginManager::isActionUnavailable("TessaBoard[428V4]", id));
    }

    void everyDeclaredAndNamedIdIsInTheTable()
    {
        QStringList table;
        for (const auto& entry : expected()) {
            for (const QString& id : entry.second)
                table.append(actionId(id));
        }
        // A manifest that gains an action without a table entry fails here. A declaration without
        // a "UUID" fails too, because it reads as an empty string, which the table does not hold.
        for (const auto& action : allActions())
            QVERIFY2(table.contains(action.second.value("UUID").toString()), qPrintable(action.second.value("UUID").toString()));
        // The program's own traits rows and the id constants below are held to the same table, so
        // a misspelt or stale id in the code is caught even though no manifest mentions it.
        for (const TBBuiltInActions::Traits& row : TBBuiltInActions::rows)
            QVERIFY2(table.contains(QString(row.id)), qPrintable(QString(row.id)));
        for (const QLatin1String& id : {TBBuiltInActions::PageGoto, TBBuiltInActions::PageIndicator,
                                        TBBuiltInActions::OpenChild, TBBuiltInActions::BackToParent,
                                        TBBuiltInActions::YouTubeViewers, TBBuiltInActions::DeviceSleep})
            QVERIFY2(table.contains(QString(id)), qPrintable(QString(id)));
    }

    void picturesAndLanguageFiles()
    {
        const auto manifests = manager->privatePluginManifests();
        for (auto it = manifests.cbegin(); it != manifests.cend(); ++it) {
            const QString folder = it.key();
            // Each folder needs both language files. Their action texts are keyed by UUID, so a
            // missing entry reads as an empty object and fails on its empty "Name".
            for (const char* language : {"en", "zh_CN"}) {
                const QJsonObject text = TestFiles::readJson(plugins + '/' + folder + '/' + language + ".json");
                QVERIFY2(!text.value("Category").toString().isEmpty(), qPrintable(folder + ' ' + language));
                for (const QJsonValue& value : it.value().value("Actions").toArray()) {
                    const QString uuid = value.toObject().value("UUID").toString();
                    const QJsonObject entry = text.value(uuid).toObject();
                    QVERIFY2(!entry.value("Name").toString().isEmpty() && !entry.value("Tooltip").toString().isEmpty(),
                             qPrintable(uuid + ' ' + language));
                }
            }
            for (const QJsonValue& value : it.value().value("Actions").toArray()) {
                const QJsonObject action = value.toObject();
                const QString uuid = action.value("UUID").toString();
                const QString icon = action.value("Icon").toString();
                // The dot test stands first and short-circuits: a name carrying an extension is
                // rejected without trying to load it.
                QVERIFY2(!icon.contains('.') && !load(folder, icon).isNull(), qPrintable(uuid + ' ' + icon));
                const QJsonArray states = action.value("States").toArray();
                // Without this, an action with no states would pass, because the loop below would
                // have nothing to check.
                QVERIFY2(!states.isEmpty(), qPrintable(uuid));
                for (const QJsonValue& state : states) {
                    // The key must be present even when its value is empty, so a forgotten image
                    // is told apart from one deliberately left blank.
                    QVERIFY2(state.toObject().contains("Image"), qPrintable(uuid));
                    // An empty image leaves the face to the action's settings.
                    const QString image = state.toObject().value("Image").toString();
                    if (image.isEmpty())
                        continue;
                    // Greyed copies on the pages after a knob-group edit name "<image>_grey".
                    QVERIFY2(!image.contains('.') && !load(folder, image).isNull()
                                 && !load(folder, image + "_grey").isNull(),
                             qPrintable(uuid + ' ' + image));
                }
                // facesOfEveryAction() builds its cells from this list, so an action with no
                // controllers would slip through that slot without being composed once.
                QVERIFY2(!action.value("Controllers").toArray().isEmpty(), qPrintable(uuid));
            }
        }
    }

    // Covers the ids that begin with the prefix and "hotkey.", which ship with their key
    // combination already filled in. The plain "hotkey" action has no dot after the word, so it is
    // not taken for a preset.
    void presetHotkeysNameTheirKeys()
    {
        int presets = 0;
        for (const auto& action : allActions()) {
            const QString uuid = action.second.value("UUID").toString();
            if (!uuid.startsWith(TBBuiltInActions::Prefix + QStringLiteral("hotkey.")))
                continue;
            ++presets;
            const QJsonObject settings = action.second.value("Settings").toObject();
            QVERIFY2(settings.value("Coalesce").toBool(), qPrintable(uuid));
            const QJsonArray hotkeys = settings.value("Hotkeys").toArray();
            // Three slots must exist, but only the first is required to name a key.
            QCOMPARE(hotkeys.size(), 3);
            const QJsonObject first = hotkeys.at(0).toObject();
            // A missing or non-numeric code reads as -1, the value that counts as no key here,
            // while 0 counts as a key. A modifier alone is enough: code -1 with "KeyCmd" true
            // passes, and code -1 with all eight flags false fails.
            bool named = first.value("VKeyCode").toInt(-1) != -1;
            for (const char* flag : {"KeyCmd", "RKeyCmd", "KeyCtrl", "RKeyCtrl", "KeyOption", "RKeyOption",
                                     "KeyShift", "RKeyShift"})
                named = named || first.value(flag).toBool();
            QVERIFY2(named, qPrintable(uuid));
        }
        // Six presets come from quickcontrol and seven from quicktool. The count also keeps the
        // loop from passing unnoticed if the prefix stopped matching anything.
        QCOMPARE(presets, 13);
    }

    void facesTheKeyCellsName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("face");
        // Three folders below list this face. load() looks only inside the folder it is given, so
        // each of them needs its own copy.
        const QString knobGroupFace = "Images/W6_Knob_btn_custom_trigger_hotkey";
        // These names are spelled out by hand because they are not tied to a manifest entry here.
        // A picture renamed in a folder must be renamed in this list too.
        const QList<QPair<QString, QStringList>> faces = {
            {"device.brightness", {"Images/Sleep", "Images/btn_keybrightness_increase", "Images/btn_keybrightness_decrease",
                                   "Images/W6_btn_keybrightness_increase", "Images/W8_btn_keybrightness_increase"}},
            {"system.open", {"Images/btn_launch", "Images/launch_white"}},
            {"system.KnobOperatingGroup", {knobGroupFace, knobGroupFace + "_grey"}},
            {"system.hotkey", {"Images/W6_btn_custom_trigger_hotkey", knobGroupFace, knobGroupFace + "_grey"}},
            {"system.super.hotkey", {knobGroupFace, knobGroupFace + "_grey"}},
            {"system.multimedia", {"Images/btn_media_volume", "Images/W6_btn_media_volume", "Images/btn_media_mute"}},
            {"page", {"Images/changePage", "Images/W6_changePage1", "Images/W6_changePage10_grey"}},
            {"profile.rotate", {"Images/btn_switchProfile", "Images/btn_switchProfile_knob",
                                "Images/W6_btn_switchProfile_knob"}},
            {"quickcontrol", {"Images/W6_micUnmuteDefaultAction"}},
        };
        for (const auto& entry : faces) {
            for (const QString& face : entry.second)
                QTest::newRow(qPrintable(entry.first + ' ' + face)) << folderName(entry.first) << face;
        }
    }

    void facesTheKeyCellsName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, face);
        QVERIFY(!load(folder, face).isNull());
    }

    // One cell of every built-in action on every controller it lists (and a
    // plain keypad deck's key): never the unavailable face, never the
    // program's magenta stand-in for a picture that cannot load.
    void facesOfEveryAction()
    {
        // The test run has to set TB_TEST_TMP. With the variable unset, the path would start at
        // the root of the file system.
        const QString profile = qEnvironmentVariable("TB_TEST_TMP") + "/profile.sdProfile";
        QVERIFY(QDir().mkpath(profile + "/Images"));
        // Builds a fresh device and cell for each picture, so no state carries over from one
        // action to the next. The cell holds a pointer to the device and is declared after it, so
        // it is destroyed first.
        const auto compose = [&](const QString& model, const QString& controller, const ActionData& record) {
            TBDevice device(nullptr);
            device.setCurrentDeviceUUID(model);
            TBActionCanvasLabel cell(&device);
            cell.setActionLocation(1);
            cell.setController(controller);
            cell.setProfilePath(profile);
            cell.setActionData(record);
            // One common format matters for the comparison below: two QImages of different formats
            // count as unequal even when they look the same, which would let an unavailable face
            // pass.
            return cell.composeKeyImage(true).convertToFormat(QImage::Format_ARGB32);
        };
        QHash<QString, QImage> unavailable;
        for (const auto& action : allActions()) {
            const QJsonObject manifest = action.second;
            ActionData record;
            record.UUID = manifest.value("UUID").toString();
            // The same instance id serves every record, so it cannot be the cause of a difference
            // between two faces.
            record.ActionID = "6f1c2a3b-0000-4000-8000-000000000001";
            record.States = manifest.value("States").toArray();
            record.Settings = manifest.value("Settings").toObject();
            // The manifest's settings are replaced entirely, not merged. The picture path is
            // absolute and points into the folder that declares the action.
            if (record.UUID == TBBuiltInActions::OpenApps) {
                // As a drop gives it: the applications found on the computer.
                record.Settings = {{"appId", 0},
                                   {"applications", QJsonArray{QJsonObject{
                                                        {"name", "Editor"},
                                                        {"image", plugins + '/' + action.first
                                                                      + "/Images/system_openApps.png"}}}}};
            }
            QList<QPair<QString, QString>> cells;
            const QString w6 = "QVox-W6";
            for (const QJsonValue& controller : manifest.value("Controllers").toArray())
                cells.append(qMakePair(w6, controller.toString()));
            // The second model is added only for actions that list "Keypad". An action listing
            // "Keypad" and one other controller therefore gets three cells: two on the first model
            // and one on the second.
            if (cells.contains(qMakePair(w6, QString("Keypad"))))
                cells.append(qMakePair(QString("TessaBoard[428V4]"), QString("Keypad")));
            for (const auto& where : cells) {
                const QString key = where.first + ' ' + where.second;
                // The reference face is composed once per model and controller, from whichever
                // action gets there first with only its UUID swapped for an undeclared one.
                // Reusing it for later actions relies on the unavailable face not depending on the
                // states or settings of the record.
                if (!unavailable.contains(key)) {
                    ActionData nobody = record;
                    nobody.UUID = "com.example.not.declared";
                    unavailable.insert(key, compose(where.first, where.second, nobody));
                }
                const QImage face = compose(where.first, where.second, record);
                const QString what = record.UUID + " on " + key;
                QVERIFY2(!face.isNull(), qPrintable(what));
                QVERIFY2(face != unavailable.value(key), qPrintable(what));
                // Only the centre pixel is sampled. Pure magenta (255, 0, 255) meets all three
                // limits and fails, while a darker purple such as (128, 0, 128) passes because its
                // red is not above 200. An action whose real face were bright magenta in the
                // middle would fail as well.
                const QColor centre = face.pixelColor(face.width() / 2, face.height() / 2);
                QVERIFY2(!(centre.red() > 200 && centre.green() < 60 && centre.blue() > 200),
                         qPrintable(what + ' ' + centre.name()));
            }
        }
    }
};

// The generated main() creates the application object before any slot runs, which composing
// pictures needs. The moc file is included after it because a Q_OBJECT class defined in a source
// file needs its meta-object code in the same translation unit.
QTEST_MAIN(TestBuiltInPlugins)
#include "tst_builtinplugins.moc"
