// Copying, pasting and deleting key actions with the cell's real neighbours:
// cells on a TBDevice opened on a VirtualDeck, page profiles of the real
// profile store in the test's data root, the echo test plugin behind the real
// plugin server. Copies go through a list of the test's own (the main window's
// list is the x11 test's) and through the system clipboard; questions are
// answered through the message-box seam and read from its log.

#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <memory>

using namespace PluginHostKit;
using TestFiles::readJson;

namespace {

const QString echoAction = QStringLiteral("com.test.echo.act");
// initTestCase appends this action to the echo manifest with OnlySupportedInMultiActions set;
// pasteRefusals needs it as an action that a plain key must turn down.
const QString onlyInMultiActions = QStringLiteral("com.test.echo.onlymulti");
// Joined in front of an action's short name: prefix + "page.change" gives
// com.velmora.tessaboard.page.change.
const QString prefix = QStringLiteral("com.velmora.tessaboard.");
const QString model = QStringLiteral("TessaBoard[428V4]");

using KeyCellKit::Deck;

using KeyCellKit::Page;
using KeyCellKit::makeProfile;
using KeyCellKit::place;

// The copies of one copy call; deleted with the list.
struct Copies
{
    QList<QMimeData*> list;
    // The list owns the mime objects, so a pointer taken from it is valid only while its Copies
    // object lives. Do not copy a Copies object: both destructors would delete the same pointers.
    ~Copies() { qDeleteAll(list); }
};

// Reads the whole log again on each call. The file also holds entries of earlier tests, so callers
// note the size first and compare only mid(logFrom) afterwards.
QStringList msgboxLog()
{
    const QString text = QString::fromUtf8(TestFiles::readFile(qEnvironmentVariable("TB_MSGBOX_LOG")));
    // Empty parts must go, or the newline at the end would count as an entry: "a\n" would give
    // size 2, and after "b\n" was added mid(2) would hold an empty string instead of "b".
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Expected texts go through the application's own lookup, so the comparisons hold in whichever
// language the test runs. The key is plain Latin-1, while the second text needs UTF-8 decoding.
QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// By default the action has one state with nothing in it and no settings. It carries no ActionID
// and no coordinates; bindStored supplies the ID, and the cell's place supplies the rest.
QJsonObject keyAction(const QString& uuid, const QJsonArray& states = QJsonArray{QJsonObject()},
                      const QJsonObject& settings = {})
{
    return {{"UUID", uuid}, {"Name", "Key"}, {"Settings", settings}, {"States", states}};
}

// The drag data of one action-list row, as the list builds it.
std::unique_ptr<QMimeData> listDrag(const QJsonObject& manifestAction)
{
    // The action travels as an object name and a dynamic property, with no mime format set. The
    // caller owns the result and must keep it alive during dropOn; one object can be dropped more
    // than once, as deleteFolderRecursively does.
    auto data = std::make_unique<QMimeData>();
    data->setObjectName(QStringLiteral("tbAction"));
    data->setProperty("tbActionData", QVariant(manifestAction));
    return data;
}

// Sends the events straight to the cell, so its handlers have finished when this returns. A
// refused enter ends the attempt without a drop, as in a real drag; true means that both events
// were accepted.
bool dropOn(TBActionCanvasLabel& cell, const QMimeData* data)
{
    QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(2, 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &drop);
    return drop.isAccepted();
}

// The page of a folder action's child profile, below the main profile.
Page childOf(const Page& main, const QString& name)
{
    // Child profiles lie flat under the main profile's "profiles" folder, however deep the
    // nesting. For a folder inside a folder, pass the top page here too, not the page that holds
    // the inner folder.
    return {name, main.path + QStringLiteral("/profiles/") + name};
}

// A missing state or a state without an image gives an empty string, since an index past the end
// of a QJsonArray yields an undefined value. Comparing two such results therefore does not prove
// that the state exists.
QString stateImage(const QJsonObject& action, int state)
{
    return action.value("States").toArray().at(state).toObject().value("Image").toString();
}

// Whether the deck's log from line `from` on has cmd for the key.
bool deckGot(const VDeckProcess& process, int from, const QString& cmd, int key)
{
    // The log is fetched anew on each call, which lets the QTRY macros poll this function. Lines
    // before `from` are skipped, so commands caused by the test's setup do not count.
    for (const QJsonObject& line : process.log().mid(from)) {
        if (line.value("cmd") == cmd && line.value("key").toInt() == key)
            return true;
    }
    return false;
}

// QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
// runs on. The folder is created first because QImage::save does not make missing directories.
void writePng(const QString& path)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(image.save(path, "PNG"));
}

}  // namespace

// The tests share one opened deck, one plugin connection and one echo log, all set up in
// initTestCase. Each test makes its own profile and keeps its cells as locals, so what carries
// over is the logs, the settings and the clipboard. Tests deal with the logs by remembering a
// start position, and init resets the other two.
class TestKeyCellCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void copyAndPasteOntoTwoKeys();
    void legacyImageTravels();
    void pastedCarouselCycles();
    void pasteRefusals_data();
    void pasteRefusals();
    void folderRefusedBelowTopLevel();
    void folderTakesItsChildPages();
    void deletedFolderCannotBePasted();
    void editorSlots();
    void deleteQuestion_data();
    void deleteQuestion();
    void realDeleteDialog_data();
    void realDeleteDialog();
    void deleteEffects_data();
    void deleteEffects();
    void deleteFolderRecursively();
    void deletePageKnob_data();
    void deletePageKnob();
    void deleteCarousel();

private:
    void bindStored(TBActionCanvasLabel& cell, const Page& page, const QJsonObject& action);
    QList<QJsonObject> framesSettled(int from);
    int settledCount();

    // The manager and the server are singletons: cleanupTestCase ends them through release(), and
    // these pointers must not be deleted.
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
    EchoLog log;
    QString echoUUID;
    // Held by pointer so that cleanupTestCase can close the deck before the managers are released,
    // rather than when the test object dies.
    std::unique_ptr<Deck> deck;
    // Gives each marker its own name, COPYMARK1, then COPYMARK2 and so on. With a repeated name, a
    // wait that reads the log from the start would stop at the older marker and miss later frames.
    int markers = 0;
};

void TestKeyCellCopy::initTestCase()
{
    qputenv("TB_AUDIOCAPTURE", "none");
    log = EchoLog(QStringLiteral("copy-echo.log"));
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();
    // The spy has to exist before loadPlugin, or a quick registration would go unseen.
    QSignalSpy registered(server, &TBPluginServer::sigRegisterPlugin);
    // The manifest's own actions are kept and one is added, because the override below hands over
    // the whole "Actions" array.
    QJsonArray actions = echoManifest().value("Actions").toArray();
    actions.append(QJsonObject{{"UUID", onlyInMultiActions}, {"Name", "Only in multi-actions"},
                               {"OnlySupportedInMultiActions", true}, {"States", QJsonArray{QJsonObject()}}});
    manager->loadPlugin(installEcho(QStringLiteral("com.test.echo.sdPlugin"), {{"Actions", actions}}));
    // wait() reports only a signal that arrives after it is called. If the plugin registered while
    // loadPlugin was still running, wait() returns false, and the second condition accepts that
    // case.
    QVERIFY(registered.wait(10000) || !registered.isEmpty());
    // The identifier the plugin registered with; framesSettled and settledCount use it to pick
    // this plugin's entries from the log.
    echoUUID = registered.first().first().toString();

    // Opened once for the whole run. Tests on another model make their own TBDevice and give it
    // just a model name, with no deck behind it.
    deck = std::make_unique<Deck>(model, QStringLiteral("COPY428"));
    QVERIFY(deck->opened);
}

void TestKeyCellCopy::cleanupTestCase()
{
    // The device goes first, while the managers still exist. The cells were locals of their tests
    // and are gone by now.
    deck.reset();
    CustomMessageBox::clearTestAnswers();
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
}

// Runs before each test and each data row. Several tests switch the delete question off, and a
// ticked real dialog stores that choice; with the key removed, the question is asked again.
// Answers left in the queue and old clipboard content are dropped for the same reason.
void TestKeyCellCopy::init()
{
    CustomMessageBox::clearTestAnswers();
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.remove(QStringLiteral("ShowQueryDialog/queryDeleteAction"));
    QGuiApplication::clipboard()->clear();
}

// Puts an action on a cell and into the page's manifest without the drop path, so nothing that a
// drop creates, such as a folder's child profile, comes into being. A test that needs those uses
// dropOn.
void TestKeyCellCopy::bindStored(TBActionCanvasLabel& cell, const Page& page, const QJsonObject& action)
{
    ActionData record(action);
    // A fresh ID for each binding, so two cells bound from the same JSON still count as different
    // actions.
    record.ActionID = TBProfileManager::instance()->getNewActionID();
    cell.setActionData(record);
    // Stores the cell's copy, not `record`: the store files an action under its coordinates, such
    // as "0,0", and `record` was never given these here.
    QVERIFY(TBProfileManager::instance()->onInsertAction(page.name, page.path, cell.actionData()));
}

// Every frame the echo plugin received from `from` on, up to a marker sent
// straight to its socket after everything the cells sent.
QList<QJsonObject> TestKeyCellCopy::framesSettled(int from)
{
    return KeyCellKit::frameObjectsUpToMarker(log, echoUUID, echoAction, model,
                                              QStringLiteral("COPYMARK%1").arg(++markers), from);
}

// Gives a start position for framesSettled. Waiting for a marker first makes sure that frames
// already on their way are counted, so they cannot turn up later as the effect of the step under
// test.
int TestKeyCellCopy::settledCount()
{
    (void)framesSettled(0);
    return log.entries(QStringLiteral("frame"), echoUUID).size();
}

// ---- Copy and paste -----------------------------------------------------------------------------

void TestKeyCellCopy::copyAndPasteOntoTwoKeys()
{
    const Page page = makeProfile(model);
    writePng(page.path + "/Images/SOURCE.png");
    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel first(&deck->device);
    TBActionCanvasLabel second(&deck->device);
    place(source, page, 0, 0);
    place(first, page, 1, 0);
    place(second, page, 2, 1);
    // State 0 names a file and state 1 has just a title, so one copy covers both the image that
    // must be duplicated and the state that has none.
    bindStored(source, page,
               keyAction(echoAction, QJsonArray{QJsonObject{{"Image", "SOURCE.png"}}, QJsonObject{{"Title", "one"}}}));
    const QString sourceID = source.actionID();

    Copies copies;
    source.createCopyMimeData(copies.list);
    QCOMPARE(copies.list.size(), 1);
    // Still owned by `copies`; pasting it three times below shows that a paste does not use it up.
    QMimeData* copy = copies.list.first();
    QCOMPARE(copy->objectName(), QStringLiteral("tbCopyAction"));
    // No format is set: the payload is in dynamic properties, which can be read only inside this
    // process.
    QCOMPARE(copy->formats(), QStringList());
    QCOMPARE(copy->property("tbActionMainTBProfilePath").toString(), page.path);
    // The number at the end of the property name is the state's index. State 1 has no image file,
    // so its property was not set and reads as an invalid QVariant.
    QVERIFY(!copy->property("tbActionCustomImageFilePath1").isValid());

    // Taken after the source was bound, so that an image sent for the source is not mistaken for
    // one sent by a paste.
    const int logFrom = deck->process.log().size();
    QSignalSpy inspector(&first, &TBActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    QVERIFY(first.pasteFromMimeData(copy, false));
    QVERIFY(second.pasteFromMimeData(copy, true));
    QCOMPARE(inspector.size(), 0);

    const QJsonObject stored = page.actions();
    const QJsonObject one = stored.value("1,0").toObject();
    const QJsonObject two = stored.value("2,1").toObject();
    QCOMPARE(one.value("UUID").toString(), echoAction);
    QCOMPARE(two.value("UUID").toString(), echoAction);
    // A set drops duplicates, so size 3 proves that the source and the two pasted keys have three
    // different IDs.
    const QSet<QString> ids{sourceID, one.value("ActionID").toString(), two.value("ActionID").toString()};
    QCOMPARE(ids.size(), 3);
    QCOMPARE(first.actionID(), one.value("ActionID").toString());
    // The same check for the image files. If two keys shared a file, deleting one of them would
    // take the other's image away, as deletion removes the file (see deleteEffects).
    const QSet<QString> images{QStringLiteral("SOURCE.png"), stateImage(one, 0), stateImage(two, 0)};
    QCOMPARE(images.size(), 3);
    for (const QString& image : images)
        QVERIFY2(!QImage(page.path + "/Images/" + image).isNull(), qPrintable(image));
    // SOURCE.png and one duplicate for each paste, 1 + 2 = 3; a fourth file would mean a leftover
    // or a file made for state 1.
    QCOMPARE(QDir(page.path + "/Images").entryList(QDir::Files).size(), 3);
    // State 1 had no file: it keeps what the source names, and no file was made for it.
    const QString sourceState1 = stateImage(stored.value("0,0").toObject(), 1);
    QCOMPARE(stateImage(one, 1), sourceState1);
    QCOMPARE(stateImage(two, 1), sourceState1);

    // The deck runs in its own process and logs later than the paste returns, so these two checks
    // poll for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(deckGot(deck->process, logFrom, "image", first.actionLocation()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(deckGot(deck->process, logFrom, "image", second.actionLocation()), 10000);

    // Onto the key it came from: its own image is copied before the old files go.
    QVERIFY(source.pasteFromMimeData(copy, false));
    const QJsonObject self = page.actions().value("0,0").toObject();
    QVERIFY(self.value("ActionID").toString() != sourceID);
    // The new image needs a new name: under the old one it would be removed together with the
    // replaced action's files.
    QVERIFY(stateImage(self, 0) != QLatin1String("SOURCE.png"));
    QVERIFY(!QImage(page.path + "/Images/" + stateImage(self, 0)).isNull());
    QVERIFY(!QFileInfo::exists(page.path + "/Images/SOURCE.png"));
}

void TestKeyCellCopy::legacyImageTravels()
{
    const Page page = makeProfile(model);
    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(source, page, 2, 0);
    place(target, page, 3, 0);
    // The older layout keeps images in a folder named after the key's coordinates, so "2,0" has to
    // match where `source` is placed.
    writePng(page.path + "/2,0/CustomImages/state0.png");
    bindStored(source, page, keyAction(echoAction, QJsonArray{QJsonObject{{"Image", "state0.png"}}}));

    // Copying moves the older per-key image into Images first; the copy names it there.
    Copies copies;
    source.createCopyMimeData(copies.list);
    const QString carried = copies.list.first()->property("tbActionCustomImageFilePath0").toString();
    QVERIFY(!QImage(carried).isNull());
    QCOMPARE(QFileInfo(carried).absolutePath(), QFileInfo(page.path + "/Images/x").absolutePath());
    QVERIFY(target.pasteFromMimeData(copies.list.first(), false));
    const QString pasted = stateImage(page.actions().value("3,0").toObject(), 0);
    QVERIFY(pasted != QLatin1String("state0.png"));
    QVERIFY(!QImage(page.path + "/Images/" + pasted).isNull());
}

void TestKeyCellCopy::pastedCarouselCycles()
{
    const Page page = makeProfile(model);
    TBActionCanvasLabel source(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(source, page, 0, 0);
    place(target, page, 1, 0);
    bindStored(source, page, keyAction(prefix + "multiactions.LunBo", QJsonArray{QJsonObject()}, {{"StepTime", 700}}));
    Copies copies;
    source.createCopyMimeData(copies.list);
    // Checked before pasting, so the timer found afterwards can only come from the paste.
    QVERIFY(!target.carouselTimer);
    QVERIFY(target.pasteFromMimeData(copies.list.first(), false));
    QVERIFY(target.carouselTimer);
    QVERIFY(target.carouselTimer->isActive());
    // The interval is the StepTime of the source, 700 ms, which shows that the settings travelled
    // with the copy and were used, not a default.
    QCOMPARE(target.carouselTimer->interval(), 700);
}

// One row is refused because of the target's controller, the other because of the action itself;
// in the second row the target is an ordinary key.
void TestKeyCellCopy::pasteRefusals_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("targetController");
    QTest::newRow("a key's action onto a knob") << echoAction << "Knob";
    QTest::newRow("only inside multi-actions") << onlyInMultiActions << "Keypad";
}

void TestKeyCellCopy::pasteRefusals()
{
    QFETCH(QString, uuid);
    QFETCH(QString, targetController);
    const Page page = makeProfile(QStringLiteral("QVox-W6"));
    // No deck is opened here; the model name alone tells the cells which device they are on.
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
    TBActionCanvasLabel source(&device);
    TBActionCanvasLabel target(&device);
    place(source, page, 0, 0);
    place(target, page, 1, 0, targetController);
    bindStored(source, page, keyAction(uuid));
    // The target holds an action already, so the test can show that a refused paste leaves the old
    // action in place, both on the cell and on disk.
    bindStored(target, page, keyAction(prefix + "system.text"));
    const QString targetID = target.actionID();
    // Compared byte for byte, so even a rewrite of the manifest with equivalent content would be
    // noticed.
    const QByteArray before = TestFiles::readFile(page.path + "/manifest.json");
    const int logFrom = msgboxLog().size();

    Copies copies;
    source.createCopyMimeData(copies.list);
    QVERIFY(!target.pasteFromMimeData(copies.list.first(), true));
    QCOMPARE(target.actionID(), targetID);
    QCOMPARE(TestFiles::readFile(page.path + "/manifest.json"), before);
    // These refusals are silent: pasteFromMimeData returns false and no message box is logged,
    // unlike the folder refusals in the next tests.
    QCOMPARE(msgboxLog().mid(logFrom), QStringList());
}

void TestKeyCellCopy::folderRefusedBelowTopLevel()
{
    const QString model429 = QStringLiteral("TessaBoard[429]");
    const Page top = makeProfile(model429);
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model429);
    TBActionCanvasLabel folder(&device);
    place(folder, top, 0, 0);
    auto data = listDrag(keyAction(prefix + "profile.openchild"));
    // A drop rather than bindStored, because dropping the folder action is what creates the child
    // profile and writes its ProfileUUID into the settings.
    QVERIFY(dropOn(folder, data.get()));
    Copies copies;
    folder.createCopyMimeData(copies.list);

    // A cell showing the folder's page.
    const Page childPage = childOf(top, folder.actionData().Settings.value("ProfileUUID").toString());
    QVERIFY(QFileInfo::exists(childPage.path + "/manifest.json"));
    TBActionCanvasLabel inside(&device);
    place(inside, childPage, 1, 0);
    // The cell shows the child page while its current and main profile name the top page. Set
    // after place(), this is how a cell inside a folder is told apart from one at top level.
    inside.setCurrentProfileName(top.name);
    inside.setMainProfilePath(top.path);
    const QByteArray before = TestFiles::readFile(childPage.path + "/manifest.json");
    const int logFrom = msgboxLog().size();
    QVERIFY(!inside.pasteFromMimeData(copies.list.first(), false));
    // Exactly one entry is expected, in the form kind|title|text|buttons.
    QCOMPARE(msgboxLog().mid(logFrom),
             (QStringList{QStringLiteral("error|%1|%2|Ok")
                              .arg(translated("Error", "错误"),
                                   translated("CanNotAddDir", "无法在当前位置添加文件夹操作！"))}));
    QCOMPARE(TestFiles::readFile(childPage.path + "/manifest.json"), before);
    QVERIFY(!inside.hasAction());
}

void TestKeyCellCopy::folderTakesItsChildPages()
{
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(model);
    TBActionCanvasLabel folder(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(folder, page, 0, 0);
    place(target, page, 3, 1);
    auto data = listDrag(keyAction(prefix + "profile.openchild"));
    QVERIFY(dropOn(folder, data.get()));
    const QString child = folder.actionData().Settings.value("ProfileUUID").toString();
    const Page childPage = childOf(page, child);
    // Written to the store with no cell involved, so the coordinates and the ID, which a cell and
    // bindStored would otherwise provide, are set by hand.
    ActionData inner(keyAction(echoAction));
    inner.coordinates = QStringLiteral("1,1");
    inner.ActionID = store->getNewActionID();
    QVERIFY(store->onInsertAction(childPage.name, childPage.path, inner));
    // Kept from before the copy, to compare the duplicated page with.
    const QJsonObject childActions = childPage.actions();

    Copies copies;
    folder.createCopyMimeData(copies.list);
    QVERIFY(target.pasteFromMimeData(copies.list.first(), false));
    const QString pasted = page.actions().value("3,1").toObject().value("Settings").toObject().value("ProfileUUID").toString();
    QVERIFY(!pasted.isEmpty());
    // The pasted folder must have a page of its own. If both keys named the same child, deleting
    // one folder would delete the other's content, since deletion removes the child profile.
    QVERIFY(pasted != child);
    // The folder holding the pasted key is found by its new child.
    QCOMPARE(store->getFolderProfileData(pasted, page.path).profileName, page.name);
    const QJsonObject copiedActions = childOf(page, pasted).actions();
    // The keys are coordinates, so the copied page must fill the same places as the original,
    // "1,1" among them.
    QCOMPARE(copiedActions.keys(), childActions.keys());
    const QJsonObject copiedInner = copiedActions.value("1,1").toObject();
    QCOMPARE(copiedInner.value("UUID").toString(), echoAction);
    QVERIFY(!copiedInner.value("ActionID").toString().isEmpty());
    // Actions inside the folder get new IDs too, not just the folder key itself.
    QVERIFY(copiedInner.value("ActionID").toString() != inner.ActionID);
}

void TestKeyCellCopy::deletedFolderCannotBePasted()
{
    // With the question off, requestDeleteAction deletes at once; init turns it on again for the
    // next test.
    Utilities::setShowDeleteActionQuery(false);
    const Page page = makeProfile(model);
    TBActionCanvasLabel folder(&deck->device);
    TBActionCanvasLabel target(&deck->device);
    place(folder, page, 0, 0);
    place(target, page, 1, 0);
    bindStored(target, page, keyAction(prefix + "system.text"));
    const QString targetID = target.actionID();
    auto data = listDrag(keyAction(prefix + "profile.openchild"));
    QVERIFY(dropOn(folder, data.get()));
    Copies copies;
    // The copy has to be taken while the folder exists. It then outlives the folder, and the paste
    // must notice that the child profile is gone.
    folder.createCopyMimeData(copies.list);
    folder.requestDeleteAction();
    QVERIFY(!folder.hasAction());

    // init left the clipboard empty, so something is put there to show that the failed paste
    // clears it, even though the pasted copy comes from the test's own list.
    QGuiApplication::clipboard()->setText(QStringLiteral("something"));
    const int logFrom = msgboxLog().size();
    QVERIFY(!target.pasteFromMimeData(copies.list.first(), false));
    QCOMPARE(msgboxLog().mid(logFrom),
             (QStringList{QStringLiteral("error|%1|%2|Ok")
                              .arg(translated("Error", "错误"),
                                   translated("PasteFaild", "粘贴失败，因为动作已经被删除！"))}));
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // A cleared clipboard may give a null pointer or data without formats, depending on the
    // platform; both count as empty.
    QVERIFY(!clipboard || clipboard->formats().isEmpty());
    QCOMPARE(target.actionID(), targetID);
}

void TestKeyCellCopy::editorSlots()
{
    const Page page = makeProfile(model);
    TBActionCanvasLabel empty(&deck->device);
    TBActionCanvasLabel from(&deck->device);
    TBActionCanvasLabel to(&deck->device);
    TBActionCanvasLabel canvas(&deck->device);
    place(empty, page, 0, 0);
    place(from, page, 1, 0);
    place(to, page, 2, 0);
    place(canvas, page, 3, 0);
    // A set slot index makes these three cells editor slots that answer the copy and paste keys
    // themselves. `canvas` keeps its initial value and serves as the contrast.
    for (TBActionCanvasLabel* slot : {&empty, &from, &to})
        slot->triggerSlotIndex = 1;
    writePng(page.path + "/Images/SLOT.png");
    bindStored(from, page, keyAction(echoAction, QJsonArray{QJsonObject{{"Image", "SLOT.png"}}}));
    bindStored(canvas, page, keyAction(echoAction));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // An empty slot copies too.
    QTest::keyClick(&empty, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(clipboard->mimeData());
    QCOMPARE(clipboard->mimeData()->objectName(), QStringLiteral("tbCopyAction"));

    // A canvas cell leaves the keys to the main window.
    clipboard->setText(QStringLiteral("keep"));
    QTest::keyClick(&canvas, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("keep"));

    QTest::keyClick(&from, Qt::Key_C, Qt::ControlModifier);
    // A slot's copy names its image in a property without a state index, unlike the indexed names
    // read in the tests above, and the path uses native separators.
    QCOMPARE(clipboard->mimeData()->property("tbActionCustomImageFilePath").toString(),
             QDir::toNativeSeparators(page.path + "/Images/SLOT.png"));
    // Both handlers write to one list, so the comparison below checks the order as well: the
    // trigger slot is reported first, then the inspector is shown, once each.
    QStringList seen;
    connect(&to, &TBActionCanvasLabel::sigActionTrigger, this,
            [&](const ActionData& action) { seen << "trigger " + action.UUID; });
    connect(&to, &TBActionCanvasLabel::sigShowActionPropertyInspectorWidget, this,
            [&](TBActionCanvasLabel* sender) { seen << (sender == &to ? "inspector" : "inspector of another"); });
    QTest::keyClick(&to, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(seen, (QStringList{"trigger " + echoAction, "inspector"}));
    const QJsonObject stored = page.actions().value("2,0").toObject();
    QCOMPARE(stored.value("UUID").toString(), echoAction);
    // Pasting through the keyboard follows the same rules as pasteFromMimeData: a new ID and a
    // duplicated image file.
    QVERIFY(stored.value("ActionID").toString() != from.actionID());
    QVERIFY(stateImage(stored, 0) != QLatin1String("SLOT.png"));
    QVERIFY(!QImage(page.path + "/Images/" + stateImage(stored, 0)).isNull());
}

// ---- Deleting ----------------------------------------------------------------------------------

void TestKeyCellCopy::deleteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("cancelled") << int(QMessageBox::Cancel) << false;
    QTest::newRow("confirmed") << int(QMessageBox::Ok) << true;
}

void TestKeyCellCopy::deleteQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    const Page page = makeProfile(model);
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 0, 0);
    bindStored(cell, page, keyAction(echoAction));
    // The answer must be queued before the request, because the message box takes it while
    // requestDeleteAction is still running.
    CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
    const int logFrom = msgboxLog().size();
    cell.requestDeleteAction();
    // The question is asked in both rows, and exactly once; only the answer decides whether the
    // action goes, from the cell and from the manifest alike.
    QCOMPARE(msgboxLog().mid(logFrom),
             (QStringList{QStringLiteral("question|%1|%2|Ok,Cancel")
                              .arg(TBCoreConfiguration::getSoftwareName(),
                                   translated("SureDeleteOperation", "确定要删除此操作？"))}));
    QCOMPARE(cell.hasAction(), !deleted);
    QCOMPARE(page.actions().contains("0,0"), !deleted);
}

void TestKeyCellCopy::realDeleteDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("delete, ticked") << "deleteButton" << true;
    QTest::newRow("cancel, ticked") << "cancelButton" << false;
}

void TestKeyCellCopy::realDeleteDialog()
{
    QFETCH(QString, button);
    QFETCH(bool, deleted);
    // The seam is switched off: the real dialog runs and is answered from a timer.
    const QByteArray script = qgetenv("TB_MSGBOX_SCRIPT");
    qunsetenv("TB_MSGBOX_SCRIPT");
    const Page page = makeProfile(model);
    TBActionCanvasLabel cell(&deck->device);
    TBActionCanvasLabel next(&deck->device);
    place(cell, page, 0, 0);
    place(next, page, 1, 0);
    bindStored(cell, page, keyAction(echoAction));
    bindStored(next, page, keyAction(echoAction));

    QString text, box, confirm, cancel;
    int dialogs = 0;
    QTimer timer;
    // requestDeleteAction blocks in the dialog's own event loop, so the dialog can be answered
    // only from a timer that fires inside that loop. Until a modal widget is up, a tick does
    // nothing and the next one, 20 ms later, tries again.
    connect(&timer, &QTimer::timeout, &timer, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Counts the dialogs that were answered: a second question would raise it to 2 and fail
        // the checks below.
        ++dialogs;
        // The texts are copied out before the click, because the dialog may be gone once it has
        // been answered.
        text = dialog->findChild<QLabel*>()->text();
        auto* askNoMore = dialog->findChild<QCheckBox*>(QStringLiteral("askNoMore"));
        box = askNoMore->text();
        confirm = dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"))->text();
        cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text();
        // Ticked in both rows, so the cancel row shows that the tick alone is not saved.
        askNoMore->setChecked(true);
        dialog->findChild<QPushButton*>(button)->click();
    });
    // Must run before the request, which does not return until the dialog has been answered.
    timer.start(20);
    cell.requestDeleteAction();
    QCOMPARE(dialogs, 1);
    QCOMPARE(text, translated("SureDeleteOperation", "确定要删除此操作？"));
    QCOMPARE(box, translated("AskNoMore", "不再询问"));
    QCOMPARE(confirm, translated("Delete", "删除"));
    QCOMPARE(cancel, translated("Cancel", "取消"));
    QCOMPARE(cell.hasAction(), !deleted);
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    // The choice is stored only when the deletion was confirmed. After a cancel the key stays
    // absent, and an absent key means that the question is still asked.
    QCOMPARE(settings.contains(QStringLiteral("ShowQueryDialog/queryDeleteAction")), deleted);
    QCOMPARE(Utilities::isShowDeleteActionQuery(), !deleted);
    if (deleted) {
        // Switched off: the next deletion asks nothing.
        next.requestDeleteAction();
        QCOMPARE(dialogs, 1);
        QVERIFY(!next.hasAction());
    }
    timer.stop();
    qputenv("TB_MSGBOX_SCRIPT", script);
}

// The rows vary how the deletion starts and whether the inspector page had appeared, for the
// plugin is told that a page disappeared only if it was told that it appeared.
void TestKeyCellCopy::deleteEffects_data()
{
    QTest::addColumn<bool>("fromInspector");
    QTest::addColumn<bool>("registered");  // the inspector's page registered: the plugin heard it appear
    QTest::newRow("the menu's Delete") << false << true;
    QTest::newRow("the inspector's delete button") << true << true;
    QTest::newRow("a page that never registered") << false << false;
}

void TestKeyCellCopy::deleteEffects()
{
    QFETCH(bool, fromInspector);
    QFETCH(bool, registered);
    Utilities::setShowDeleteActionQuery(false);
    const Page page = makeProfile(model);
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 2, 1);
    writePng(page.path + "/Images/GONE.png");
    bindStored(cell, page, keyAction(echoAction, QJsonArray{QJsonObject{{"Image", "GONE.png"}}}));
    // The cell knows an inspector in all rows, even where the page never registered, so the ID
    // alone must not cause a disappear event.
    cell.setPropertyInspectorUUID(QStringLiteral("INSPECTOR1"));
    if (registered)
        cell.sendPropertyInspectorDidAppear();
    // Read before the deletion, while the cell still holds the action; the expected events carry
    // this context.
    const QString context = cell.context();
    QSignalSpy tips(&cell, &TBActionCanvasLabel::sigShowAddActionTipsWidget);
    // Counted after the appear event, so that frames from the setup stay out of the comparison.
    const int framesFrom = settledCount();
    const int logFrom = deck->process.log().size();

    // The signal stands for the inspector's delete button; both ways must lead to the same result.
    if (fromInspector)
        emit cell.sigDeleteThisAction();
    else
        cell.requestDeleteAction();

    QVERIFY(!page.actions().contains("2,1"));
    QVERIFY(!cell.hasAction());
    QCOMPARE(cell.propertyInspectorUUID(), QString());
    QCOMPARE(tips.size(), 1);
    QVERIFY(!QFileInfo::exists(page.path + "/Images/GONE.png"));
    QStringList events;
    for (const QJsonObject& frame : framesSettled(framesFrom))
        events << frame.value("event").toString() + " " + frame.value("context").toString();
    // The order matters: the key disappears first, then its inspector page, both with the context
    // of the deleted action.
    QStringList expected{"willDisappear " + context};
    if (registered)
        expected << "propertyInspectorDidDisappear " + context;
    QCOMPARE(events, expected);
    QTRY_VERIFY_WITH_TIMEOUT(deckGot(deck->process, logFrom, "clear", cell.actionLocation()), 10000);
}

void TestKeyCellCopy::deleteFolderRecursively()
{
    Utilities::setShowDeleteActionQuery(false);
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(model);
    TBActionCanvasLabel folder(&deck->device);
    place(folder, page, 0, 0);
    auto data = listDrag(keyAction(prefix + "profile.openchild"));
    QVERIFY(dropOn(folder, data.get()));
    const Page child = childOf(page, folder.actionData().Settings.value("ProfileUUID").toString());
    // A folder on the child's page, as the canvas places it there.
    TBActionCanvasLabel inner(&deck->device);
    place(inner, child, 1, 1);
    inner.setCurrentProfileName(page.name);
    inner.setMainProfilePath(page.path);
    QVERIFY(dropOn(inner, data.get()));
    // Looked up from the top page, because the inner folder's profile is stored beside its
    // parent's, not below it.
    const Page grandChild = childOf(page, inner.actionData().Settings.value("ProfileUUID").toString());
    // Although the profiles lie side by side on disk, the store must know that the grandchild
    // belongs to the child; the deletion has to follow that link to reach it.
    QCOMPARE(store->getFolderProfileData(grandChild.name, page.path).profileName, child.name);
    // Both pages must exist first, or their absence after the deletion would prove nothing.
    QVERIFY(QFileInfo::exists(child.path + "/manifest.json"));
    QVERIFY(QFileInfo::exists(grandChild.path + "/manifest.json"));

    folder.requestDeleteAction();
    QVERIFY(!QFileInfo::exists(child.path));
    QVERIFY(!QFileInfo::exists(grandChild.path));
    QVERIFY(QFileInfo::exists(page.path + "/manifest.json"));
}

// The same action is deleted once from a knob and once from a key. On a knob it goes from both
// pages, on a key only from the page where it was deleted.
void TestKeyCellCopy::deletePageKnob_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<bool>("everyPage");
    QTest::newRow("knob") << "Knob" << true;
    QTest::newRow("key") << "Keypad" << false;
}

void TestKeyCellCopy::deletePageKnob()
{
    QFETCH(QString, controller);
    QFETCH(bool, everyPage);
    Utilities::setShowDeleteActionQuery(false);
    const QString w6 = QStringLiteral("QVox-W6");
    TBProfileManager* store = TBProfileManager::instance();
    const Page page = makeProfile(w6);
    const ProfileData second = store->createPageProfile(w6, page.name, {});
    QJsonObject pages = store->getPages(page.name, page.path);
    // The page list is read, changed and written back, so its other values survive. The second
    // page has to be listed for it to count as a page of this profile.
    pages.insert("Pages", QJsonArray{page.name, second.profileName});
    store->updateProfilePages(pages, page.name, page.path);

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(w6);
    TBActionCanvasLabel cell(&device);
    place(cell, page, 1, 0, controller);
    bindStored(cell, page, keyAction(prefix + "page.change"));
    // Saved now, because the cell is emptied by the deletion and the lookups below need the
    // coordinates.
    const QString at = cell.actionData().coordinates;
    // The second page gets the same action at the same coordinates, so the two pages differ in
    // nothing that could explain the result.
    ActionData onSecond = cell.actionData();
    QVERIFY(store->onInsertAction(second.profileName, second.profilePath, onSecond));

    cell.requestDeleteAction();
    QVERIFY(!page.actions().contains(at));
    const Page secondPage{second.profileName, second.profilePath};
    QCOMPARE(secondPage.actions().contains(at), !everyPage);
}

void TestKeyCellCopy::deleteCarousel()
{
    Utilities::setShowDeleteActionQuery(false);
    const Page page = makeProfile(model);
    TBActionCanvasLabel cell(&deck->device);
    place(cell, page, 0, 0);
    auto data = listDrag(keyAction(prefix + "multiactions.LunBo"));
    QVERIFY(dropOn(cell, data.get()));
    QVERIFY(cell.carouselTimer && cell.carouselTimer->isActive());
    cell.requestDeleteAction();
    // The timer has to go with the action; left running, it would keep stepping a cell that has no
    // carousel.
    QVERIFY(!cell.carouselTimer);
    QVERIFY(!cell.hasAction());
}

// The macro creates the application object that the cells and dialogs need. The moc file is
// included below it because the class with Q_OBJECT is defined in this source file, not in a
// header.
QTEST_MAIN(TestKeyCellCopy)
#include "tst_keycellcopy.moc"
