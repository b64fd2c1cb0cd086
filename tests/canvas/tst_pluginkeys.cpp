// The canvas's plugin command slots called directly, on the cells of real
// virtual decks: which keys a title or image change redraws and uploads,
// states a plugin may not set, and the alert and OK overlays on the deck.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Deck428 = QStringLiteral("TessaBoard[428V4]");
const QString PlainAction = QStringLiteral("com.test.keys.act");
// The end of an overlay is waited for this long; the overlay itself lasts five seconds.
constexpr int OverlayGuard = 30000;

// Builds the form in which onSetImage() receives a picture here: a PNG of one colour, base64
// encoded behind a data URL prefix.
QString pngDataUrl(const QColor& color)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(TestFiles::pngOf(color).toBase64());
}

} // namespace

// One virtual deck process and one canvas serve the whole run, since starting and connecting them
// happens once in initTestCase(). The upload tests share a pattern: bind() puts an action on a
// key, the log size is noted, a canvas slot is called, and linesUntilMarker() with imagesOf()
// picks out the pictures that reached the deck for that key. Test functions use different key
// numbers, so the state one leaves on its key does not disturb the next. The two tests of image
// files and knob pages build their own TBDevice and cell and never touch the deck.
class TestPluginKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<VDeckProcess> deck;
    // Declared after the deck so that even default destruction, which runs in reverse order, ends
    // the canvas first.
    std::unique_ptr<TBActionCanvasWidget> canvas;
    // Never reset, so a marker text occurs once per run and a wait cannot be satisfied by the
    // marker of an earlier test.
    int markers = 0;
    // Counts bind() calls; it makes the ActionIDs distinct and also supplies a fresh title per row
    // in the redraw test.
    int bound = 0;

    // Takes the USB ids from the catalogue row and the usage values from TessaBoard, so the canvas
    // connects with the application's own parameters for that model. The caller checks the
    // returned device for null.
    static TBDevice* open(TBActionCanvasWidget& canvas, const QString& id)
    {
        const TBModelInfo& m = TBModelCatalogue::row(id);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(id);
        return canvas.connectToDevice(m.vendorId, m.productId, QString(), p.usagePage, p.usage, p.interfaceByte);
    }

    // Returns null if no display has this id. bind() relies on a display being there, so the deck
    // must be connected before a key is bound.
    TBDeviceDisplayWidget* widgetOf(const QString& id) const
    {
        for (TBDeviceDisplayWidget* w : canvas->getDisplayWidgets()) {
            if (w->getDeviceUUID() == id)
                return w;
        }
        return nullptr;
    }

    // The n-th keypad cell of a deck, bound to a fresh action of uuid.
    TBActionCanvasLabel* bind(const QString& id, int n, const QString& uuid)
    {
        // Only cells of the Keypad controller are counted, so n is an index among the keys and not
        // in the deck's full cell list.
        QList<TBActionCanvasLabel*> keys;
        for (TBActionCanvasLabel* cell : widgetOf(id)->getActionCanvasLabels()) {
            if (cell->controller() == QLatin1String("Keypad"))
                keys.append(cell);
        }
        // value() yields null for an n past the last key, where indexing would assert; the tests
        // check for that null.
        TBActionCanvasLabel* cell = keys.value(n);
        if (!cell)
            return nullptr;
        ActionData action;
        action.UUID = uuid;
        // The counter is padded to the 12 digits of the last group: the first bind() of a run
        // gives 7e570000-0000-4000-8000-000000000001.
        action.ActionID = QStringLiteral("7e570000-0000-4000-8000-%1").arg(++bound, 12, 10, QChar('0'));
        action.Name = QStringLiteral("Key");
        // Two states, so that state 1 exists and negativeStates() can start from something other
        // than the default.
        action.States = QJsonArray{QJsonObject{{"Title", "key"}}, QJsonObject{{"Title", "two"}}};
        cell->setActionData(action);
        return cell;
    }

    // The deck's log from `from` up to a lamp command sent through the key
    // after everything before: the deck receives packets in queueing order.
    QList<QJsonObject> linesUntilMarker(VDeckProcess& on, int from, TBActionCanvasLabel* cell)
    {
        // Waiting for a marker instead of a fixed time is what lets a test claim that no picture
        // was sent: once the marker is logged, anything queued earlier has been logged too. The
        // cell must be alive and belong to the deck whose log is read.
        const QString marker = QStringLiteral("marker %1").arg(++markers);
        cell->sendLampControlText(marker);
        return on.linesUntilLamp(from, marker);
    }

    // Reads the key number from the cell, so the cell must still exist; the test that deletes one
    // keeps its number separately.
    static QList<QJsonObject> imagesOf(const QList<QJsonObject>& lines, TBActionCanvasLabel* cell)
    {
        QList<QJsonObject> images;
        for (const QJsonObject& line : lines) {
            if (line.value("cmd") == "image" && line.value("key").toInt() == cell->actionLocation())
                images.append(line);
        }
        return images;
    }

    // The sha1 of the key's normal picture as the deck last received it.
    QString uploadNormalFace(TBActionCanvasLabel* cell)
    {
        // The position is noted before the refresh so that older pictures of the key are left out.
        // An empty result means that nothing was uploaded, which callers must rule out before
        // comparing with it.
        const int from = deck->log().size();
        cell->refreshKeyOnDevice();
        const QList<QJsonObject> images = imagesOf(linesUntilMarker(*deck, from, cell), cell);
        return images.isEmpty() ? QString() : images.last().value("sha1").toString();
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TBActionCanvasLabel*>();
        deck = std::make_unique<VDeckProcess>(QStringLiteral("VPK1"));
        QVERIFY(deck->start({"--model", Deck428}));
        canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        QVERIFY(open(*canvas, Deck428));
        // The deck logs this command as part of being opened. Waiting for it keeps the start of
        // the connection out of the stretches of log that the tests examine.
        QVERIFY(deck->waitFor("clearAll"));
    }

    void cleanupTestCase()
    {
        // The canvas goes first, so its connection is closed while the deck process is still
        // running.
        canvas.reset();
        deck.reset();
    }

    // Runs before each test function and each data row. Several tests leave another model as the
    // current one in Utilities or on the canvas, and both places have to be set back, as they are
    // separate settings.
    void init()
    {
        Utilities::setCurrentDevice(Deck428);
        canvas->setCurrentDevice(Deck428, QString(), false);
    }

    void redrawFollowsTheKeyAndTheShownModel_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("shownModel");
        // The test makes two changes, one image and one title, so 2 means one upload or signal per
        // change and 0 means none at all.
        QTest::addColumn<int>("uploads");
        QTest::addColumn<int>("pixmapSignals");
        QTest::newRow("plugin key") << PlainAction << Deck428 << 2 << 2;
        // A container's face is its steps': the change stays in the cell.
        QTest::newRow("toggle multi-action") << QString(TBBuiltInActions::Toggle) << Deck428 << 0 << 0;
        // The key is still redrawn, hence two signals, but nothing is sent to the deck although
        // the key itself sits on a known model.
        QTest::newRow("shown model outside the catalogue") << PlainAction << "NoSuchDeck" << 0 << 2;
    }

    void redrawFollowsTheKeyAndTheShownModel()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, shownModel);
        QFETCH(int, uploads);
        QFETCH(int, pixmapSignals);

        TBActionCanvasLabel* cell = bind(Deck428, 0, uuid);
        QVERIFY(cell);
        // Changes only the setting in Utilities and comes after bind(), so the key is bound under
        // the real deck's model and just the two slot calls see the other one.
        Utilities::setCurrentDevice(shownModel);
        QSignalSpy pixmap(cell, &TBActionCanvasLabel::tryToUpdateChoosingLabelPixmap);
        const int from = deck->log().size();
        canvas->onSetImage(cell->context(), pngDataUrl(Qt::red), 0, -1);
        // The number differs from row to row. As the rows share key 0, a title left by the
        // previous row could not pass the comparison below, which also holds for the rows without
        // uploads.
        const QString title = QStringLiteral("changed %1").arg(bound);
        canvas->onSetTitle(cell->context(), title, 0, -1);

        QCOMPARE(cell->pluginTitle(), title);
        QCOMPARE(imagesOf(linesUntilMarker(*deck, from, cell), cell).size(), uploads);
        QCOMPARE(pixmap.count(), pixmapSignals);
    }

    // With a mode-switch model shown, keys are uploaded only while the shown
    // display is in its keystroke mode, which a display of such a model
    // enters at its first page refresh. (The cells of that model's display
    // are built elsewhere; the key here sits on another deck.)
    void modeSwitchModelUploadsInKeystrokeModeOnly()
    {
        const QString model = QStringLiteral("U753");
        TBActionCanvasLabel* cell = bind(Deck428, 5, PlainAction);
        QVERIFY(cell);
        Utilities::setCurrentDevice(model);

        // So far only Utilities names the model; the canvas has not switched to it, so its display
        // has had no page refresh and is not in keystroke mode.
        QVERIFY(!canvas->getCurrentDisplayWidget()->isInKeystrokeMode());
        int from = deck->log().size();
        canvas->onSetTitle(cell->context(), QStringLiteral("before"), 0, -1);
        QCOMPARE(imagesOf(linesUntilMarker(*deck, from, cell), cell).size(), 0);

        // Switching the canvas itself refreshes the page and so brings the display into keystroke
        // mode. The same kind of title change then gives one upload instead of none.
        canvas->setCurrentDevice(model, QString(), false);
        QCOMPARE(canvas->getCurrentDisplayWidget()->getDeviceUUID(), model);
        QVERIFY(canvas->getCurrentDisplayWidget()->isInKeystrokeMode());
        // Noted again after the switch, so that the count covers the second title change alone.
        from = deck->log().size();
        canvas->onSetTitle(cell->context(), QStringLiteral("after"), 0, -1);
        QCOMPARE(imagesOf(linesUntilMarker(*deck, from, cell), cell).size(), 1);
    }

    void negativeStates()
    {
        TBActionCanvasLabel* cell = bind(Deck428, 1, PlainAction);
        QVERIFY(cell);
        // Starts from state 1, so that a negative value wrongly taken as state 0 would show up as
        // a change.
        cell->setState(1);
        const int from = deck->log().size();

        canvas->onSetState(cell->context(), -3);
        QCOMPARE(cell->state(), 1);
        QCOMPARE(imagesOf(linesUntilMarker(*deck, from, cell), cell).size(), 0);

        // With a title, a negative state does not reject the request: the text is stored and the
        // key stays in state 1.
        canvas->onSetTitle(cell->context(), QStringLiteral("negative"), 0, -3);
        QCOMPARE(cell->pluginTitle(), QStringLiteral("negative"));
        QCOMPARE(cell->state(), 1);
    }

    // Image names come from imported manifests and from plugins: a state
    // image is deleted only inside the profile's Images folder.
    void stateImageFileDeletionStaysInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");  // relative to the profile folder
        QTest::addColumn<bool>("deleted");
        QTest::newRow("file of the Images folder") << "face.png" << "Images/face.png" << true;
        QTest::newRow("dot-dot") << "../victim.png" << "victim.png" << false;
        // The temporary folder is not known when the rows are built, so {profile} is a placeholder
        // that the test replaces with the real path.
        QTest::newRow("absolute name") << "{profile}/victim.png" << "victim.png" << false;
        // The name itself lies within the Images folder, so a check of the path text alone would
        // accept it; only resolving the link shows that its target is outside.
        QTest::newRow("link pointing out") << "link.png" << "victim.png" << false;
    }

    void stateImageFileDeletionStaysInside()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString profile = dir.filePath("P.sdProfile");
        QVERIFY(QDir().mkpath(profile + "/Images"));
        // Both files exist in each row. Otherwise a file that was never made would count as
        // deleted in the comparison at the end.
        for (const QString& made : {QStringLiteral("Images/face.png"), QStringLiteral("victim.png")}) {
            QFile f(profile + "/" + made);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        }
        QVERIFY(QFile::link(profile + "/victim.png", profile + "/Images/link.png"));

        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(Deck428);
        TBActionCanvasLabel cell(&device);
        cell.setProfilePath(profile);
        ActionData action;
        action.UUID = PlainAction;
        action.ActionID = QStringLiteral("7e570000-0000-4000-8000-0000000000ff");
        action.States = QJsonArray{QJsonObject()};
        cell.setActionData(action);
        // The name goes in through setStates() exactly as a manifest could hold it, with its dots
        // or absolute path intact.
        cell.setStates(QJsonArray{QJsonObject{{"Image", QString(name).replace("{profile}", profile)}}});

        cell.deleteStateImageFile();
        QCOMPARE(!QFile::exists(profile + "/" + file), deleted);
        // Checked in each row: the link has to survive as well as its target, even when it is the
        // very name the cell was given.
        QVERIFY(QFileInfo(profile + "/Images/link.png").isSymLink());
    }

    // A knob's page-change face is one for all pages on the models that say
    // so: a new image is stored on every page of the profile.
    void knobPageChangeImageGoesToEveryPage_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("everyPage");
        QTest::newRow("shared face") << "QVox-W8" << true;
        QTest::newRow("face of its own page") << "QVox-W6E" << false;
    }

    void knobPageChangeImageGoesToEveryPage()
    {
        QFETCH(QString, model);
        QFETCH(bool, everyPage);
        TBProfileManager* store = TBProfileManager::instance();
        const ProfileData first = store->createProfile(model, QString());
        QVERIFY(!first.isEmpty());
        // The second page is made from an empty object, so it holds no image of its own and any
        // image found there later must come from the cell's change.
        const ProfileData second = store->createPageProfile(model, first.profileName, QJsonObject());
        QVERIFY(!second.isEmpty());
        store->updateProfilePages(QJsonObject{{"Current", first.profileName},
                                              {"Pages", QJsonArray{first.profileName, second.profileName}}},
                                  first.profileName, first.profilePath);
        // The list of pages is looked up through the current device and its current profile, so
        // both are set before the count is checked. Without two known pages, the row that expects
        // an empty second page would pass without proving anything.
        Utilities::setCurrentDevice(model);
        Utilities::setDeviceCurrentProfile(model, first.profileName, first.profilePath);
        QCOMPARE(store->getAllPageProfilePaths().size(), 2);

        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(model);
        TBActionCanvasLabel cell(&device);
        cell.setController(QStringLiteral("Knob"));
        cell.setActionLocation(1);
        cell.setProfileKey(first.profileName);
        cell.setProfilePath(first.profilePath);
        ActionData action;
        action.UUID = TBBuiltInActions::PageChange;
        action.ActionID = QStringLiteral("7e570000-0000-4000-8000-0000000000fe");
        action.States = QJsonArray{QJsonObject()};
        cell.setActionData(action);
        // This is the step under test. The results are then read from the profile manager and not
        // from the cell, which would know its own image in either case.
        cell.setStateImage(QStringLiteral("knob-face.png"));

        // Looks on both pages under the same coordinates, those of the changed knob. A page
        // without the action, the state or the image yields an empty string, as each missing JSON
        // value converts to an empty one; that is the expected result for the second page of
        // QVox-W6E.
        auto imageOn = [&](const ProfileData& page) {
            const QJsonObject stored = store->getProfileData(page.profileName, page.profilePath)
                                           .manifest.object()
                                           .value("Actions")
                                           .toObject()
                                           .value(cell.actionData().coordinates)
                                           .toObject();
            return stored.value("States").toArray().at(0).toObject().value("Image").toString();
        };
        QCOMPARE(imageOn(first), QStringLiteral("knob-face.png"));
        QCOMPARE(imageOn(second), everyPage ? QStringLiteral("knob-face.png") : QString());
    }

    void overlayShowsOnTheDeckAndEnds_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("alert") << QStringList{"alert"};
        QTest::newRow("ok") << QStringList{"ok"};
        QTest::newRow("two alerts back to back") << QStringList{"alert", "alert"};
        QTest::newRow("ok during an alert") << QStringList{"alert", "ok"};
    }

    void overlayShowsOnTheDeckAndEnds()
    {
        QFETCH(QStringList, requests);
        TBActionCanvasLabel* cell = bind(Deck428, 2, PlainAction);
        QVERIFY(cell);
        // The fingerprint of the key without overlay, taken first because it serves twice: the
        // overlay picture must differ from it and the last picture must equal it.
        const QString normal = uploadNormalFace(cell);
        QVERIFY(!normal.isEmpty());

        const int from = deck->log().size();
        // The requests follow each other without the event loop running in between, so the second
        // one meets an overlay that has just begun.
        for (const QString& request : requests) {
            if (request == QLatin1String("alert"))
                canvas->onShowAlert(cell->context());
            else
                canvas->onShowOk(cell->context());
        }
        // The first request decides what the overlay shows.
        QCOMPARE(bool(cell->showingAlert), requests.first() == QLatin1String("alert"));
        QCOMPARE(bool(cell->showingOk), requests.first() == QLatin1String("ok"));

        // Runs the event loop until the cell reports its overlay as finished. Only then is the
        // marker sent, so the restoring picture is ahead of it in the queue.
        QVERIFY(QTest::qWaitFor([&]() { return !cell->overlayJobRunning; }, OverlayGuard));
        const QList<QJsonObject> images = imagesOf(linesUntilMarker(*deck, from, cell), cell);
        // One picture for the overlay and one for the restored face, also with two requests:
        // "alert" followed by "ok" gives 2 and not 4, as the second request adds no upload.
        QCOMPARE(images.size(), 2);
        QVERIFY(images.at(0).value("sha1").toString() != normal);
        QCOMPARE(images.at(1).value("sha1").toString(), normal);
        QVERIFY(!cell->showingAlert && !cell->showingOk);
    }

    // Last: it leaves a deleted cell in the deck's list.
    void overlayOfADeletedCellEndsWithIt()
    {
        TBActionCanvasLabel* a = bind(Deck428, 3, PlainAction);
        TBActionCanvasLabel* b = bind(Deck428, 4, PlainAction);
        QVERIFY(a && b);
        // Kept as a number because the check at the end needs the key after its cell is gone.
        const int aKey = a->actionLocation();
        const QString normal = uploadNormalFace(b);
        const int from = deck->log().size();
        canvas->onShowAlert(a->context());
        canvas->onShowAlert(b->context());
        // The cell is deleted only once its alert has reached the deck, so the deletion falls
        // within the overlay and its restoring picture is still to come.
        QVERIFY(QTest::qWaitFor([&]() { return !imagesOf(deck->log().mid(from), a).isEmpty(); }, 10000));
        delete a;
        const int deleted = deck->log().size();

        // The second alert was requested after the first, so by the time it has ended the restore
        // of the deleted cell would have been due as well. This gives the check for silence on
        // that key its meaning.
        QVERIFY(QTest::qWaitFor([&]() { return !b->overlayJobRunning; }, OverlayGuard));
        const QList<QJsonObject> after = linesUntilMarker(*deck, deleted, b);
        const QList<QJsonObject> restored = imagesOf(after, b);
        // The number of pictures is left open, since the alert picture of this key may be logged
        // before or after the deletion; what counts is that the last one is the normal face.
        QVERIFY(!restored.isEmpty());
        QCOMPARE(restored.last().value("sha1").toString(), normal);
        // From the deletion up to the marker, no picture may arrive for the key of the deleted
        // cell.
        for (const QJsonObject& line : after)
            QVERIFY(!(line.value("cmd") == "image" && line.value("key").toInt() == aKey));
    }
};

QTEST_MAIN(TestPluginKeys)
#include "tst_pluginkeys.moc"
