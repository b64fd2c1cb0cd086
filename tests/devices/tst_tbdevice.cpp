/*
 * Opens TBDevice on virtual deck processes and judges it from two sides: the signals it emits and
 * the log in which the deck records what reached it. Many tests end their traffic with a finish
 * command, because once the deck has logged it, whatever was queued earlier has been sent or
 * dropped. The hold command stops the deck from taking packets, so the queue fills and dropping,
 * refusing and merging become visible; go lets it run again. Signals that come from the event loop
 * are waited for, and a posted marker shows that no further one is pending.
 */
#include "systemnotificationsource.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "vdeckprocess.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

// TBDevice against a real virtual deck: open, queue order, drops, close and
// loss, key events, transfers and the screen-off countdown.
class TestTBDevice : public QObject
{
    Q_OBJECT

    static constexpr int Vid = 0x1234;
    // The decks here are started without naming ids and answer to this pair, apart from the lamp
    // deck.
    static constexpr int Pid = 0x5678;

    // The same size and seed give the same bytes, so an image can be built again for comparison.
    // The size must be at least 2 for the JPEG start marker FF D8 that replaces the first two
    // bytes; the rest is noise, not a picture.
    static QByteArray jpegLike(int size, int seed)
    {
        QByteArray b(size, Qt::Uninitialized);
        QRandomGenerator gen{quint32(seed)};
        for (int i = 0; i < size; ++i)
            b[i] = char(gen.bounded(256));
        b[0] = char(0xFF);
        b[1] = char(0xD8);
        return b;
    }

    // The key is also the seed, so images for different keys have different content and a mix-up
    // shows in the hashes.
    static ImageStruct keyImage(int key, int size = 4000)
    {
        ImageStruct p;
        p.packetType = 5;
        p.keyLocation = key;
        p.data = jpegLike(size, key);
        return p;
    }

    // Called before the open. The first test expects these eight calls in the deck's log in just
    // this order, so a change here needs the same change there.
    static void setUp(TBDevice& device)
    {
        device.setScreenOffAction(TBDevice::NotifyOnly);
        device.setSoftwareUUID("Velmora");
        // The trailing space belongs to the value: the getter is expected to return it unaltered.
        device.setCurrentDeviceUUID("QVox-W8 ");
        device.setSupportAdjustBrightness(true);
        device.setSupportDisplayLogoAfterUpload(true, 3000);
        device.setSupportGetDeviceVersion(true);
        device.setIsLampControlDevice(false);
        device.setHeartbeatEnable(true);
    }

    // Reduces log entries to their command names and keeps the order.
    static QStringList commands(const QList<QJsonObject>& log)
    {
        QStringList out;
        for (const QJsonObject& o : log)
            out << o.value("cmd").toString();
        return out;
    }

    // Appends "max N", "progress N" and "uploaded" to `seen` as the device reports them.
    void recordProgress(TBDevice& device, QStringList& seen)
    {
        // One list takes the three signals so that their order among each other can be compared,
        // which separate spies would not show.
        connect(&device, &TBDevice::sigSetUploadProgressMaxSize, this, [&seen](int v) { seen << QString("max %1").arg(v); });
        connect(&device, &TBDevice::sigUpdateLogoUploadProgress, this, [&seen](int v) { seen << QString("progress %1").arg(v); });
        connect(&device, &TBDevice::sigLogoUploaded, this, [&seen] { seen << "uploaded"; });
    }

private slots:
    void openSendsSetUpThenOpenAndKeepsQueueOrder()
    {
        VDeckProcess deck("VDORDER");
        QVERIFY(deck.start({"--firmware", "V25.3.1", "--hardware-version", "V3.2"}));
        TBDevice device(nullptr);
        setUp(device);
        QSignalSpy started(&device, &TBDevice::sigWriteThreadHasStarted);

        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        // Reported later, from the event loop, never inside the call.
        QCOMPARE(started.size(), 0);
        // The device is usable as soon as the open returns, before the started signal is
        // delivered.
        QVERIFY(device.isHidDeviceOpen());
        QVERIFY(!device.isUnsupportedDevice());
        // The versions can be read because setUp switched version support on before the open.
        QCOMPARE(device.getFirmwareVersion(), QString("V25.3.1"));
        QCOMPARE(device.getHardwareFirmwareVersion(), QString("V3.2"));
        QCOMPARE(device.getSerialNumber(), QString("VDORDER"));
        QCOMPARE(device.getVid(), Vid);
        QCOMPARE(device.getCurrentDeviceUUID(), QString("QVox-W8 "));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);

        // Sizes of 4000, 9000 and 17 bytes, so short and longer packets share one queue.
        const QList<ImageStruct> images{keyImage(1), keyImage(2, 9000), keyImage(3, 17)};
        device.addClearAllCommand();
        for (const ImageStruct& p : images)
            device.appendSendData(p, false);
        device.addFinishCommand();
        // With the finish logged, the entries for what was queued before it are there as well.
        QVERIFY(deck.waitFor("finish"));

        const QList<QJsonObject> log = deck.log();
        QStringList setupNames;
        for (const QJsonObject& o : log)
            if (o.value("cmd") == "setup")
                setupNames << o.value("name").toString();
        QCOMPARE(setupNames, (QStringList{"setScreenOffAction", "setSoftwareUUID", "setCurrentDeviceUUID",
                                          "setSupportAdjustBrightness", "setSupportDisplayLogoAfterUpload",
                                          "setSupportGetDeviceVersion", "setIsLampControlDevice",
                                          "setHeartbeatEnable"}));
        // value(0) gives an empty object if there is no such entry, so the comparisons below fail
        // cleanly instead of the list access asserting.
        const QJsonObject open = deck.log("open").value(0);
        QCOMPARE(open.value("usagePage").toInt(), 0xFFA0);
        QCOMPARE(open.value("usage").toInt(), 1);
        QCOMPARE(open.value("interface").toInt(), 0);
        QCOMPARE(open.value("vid").toInt(), Vid);
        QCOMPARE(open.value("openSerial").toString(), QString());

        // The set-up entries were compared above; without them the open and the queued commands
        // remain, in the order of the calls.
        QStringList order = commands(log);
        order.removeAll("setup");
        QCOMPARE(order, (QStringList{"open", "clearAll", "image", "image", "image", "finish"}));
        const QList<QJsonObject> got = deck.log("image");
        // The content is checked twice: by the hash in the log and by the file the deck stored
        // under packet type and key.
        for (int i = 0; i < images.size(); ++i) {
            QCOMPARE(got.at(i).value("key").toInt(), images.at(i).keyLocation);
            QCOMPARE(got.at(i).value("len").toInt(), images.at(i).data.size());
            QCOMPARE(got.at(i).value("sha1").toString(),
                     QString(QCryptographicHash::hash(images.at(i).data, QCryptographicHash::Sha1).toHex()));
            QFile file(deck.imagePath(5, images.at(i).keyLocation, "jpg"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), images.at(i).data);
        }
    }

    void openMatchesUsagePageUsageAndInterface_data()
    {
        QTest::addColumn<int>("usagePage");
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("iface");
        QTest::addColumn<bool>("opens");
        // -1 stands for page and usage in this row, and the open succeeds although interface 0 in
        // the file has usage page 12. The other rows name all three values and open just when they
        // fit one entry: 0xFFA0, 1 and 4 do, but number 2 or usage 2 does not.
        QTest::newRow("first deck interface") << -1 << -1 << 0 << true;
        QTest::newRow("exact second interface") << 0xFFA0 << 1 << 4 << true;
        QTest::newRow("interface number differs") << 0xFFA0 << 1 << 2 << false;
        QTest::newRow("usage differs") << 0xFFA0 << 2 << 4 << false;
    }

    void openMatchesUsagePageUsageAndInterface()
    {
        QFETCH(int, usagePage);
        QFETCH(int, usage);
        QFETCH(int, iface);
        QFETCH(bool, opens);
        const QString ifaces = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("j224.json");
        // 65440 is 0xFFA0. That interface comes second and has number 4, so its position and its
        // number differ.
        TestFiles::writeFile(ifaces, R"([{"UsagePage":12,"Usage":1,"Interface":0},{"UsagePage":65440,"Usage":1,"Interface":4}])");
        VDeckProcess deck("VDMATCH");
        QVERIFY(deck.start({"--interfaces", ifaces}));
        TBDevice device(nullptr);
        QCOMPARE(device.openHidDevice(Vid, Pid, "", usagePage, usage, uchar(iface)), opens);
        QCOMPARE(device.isHidDeviceOpen(), opens);
        if (opens) {
            QVERIFY(deck.waitFor("open"));
            // The deck logs the request as it was made, so the first row finds -1 here and not the
            // page of the interface that was opened.
            QCOMPARE(deck.log("open").first().value("usagePage").toInt(), usagePage);
            QCOMPARE(deck.log("open").first().value("interface").toInt(), iface);
        }
    }

    void clearAllDataDropsOnlyWhatIsUnsent()
    {
        VDeckProcess deck("VDDROP");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        setUp(device);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        // Without the hold the deck could take the images as fast as they are queued, leaving
        // nothing to drop.
        QVERIFY(deck.control("hold"));
        for (int key = 1; key <= 50; ++key)
            device.appendSendData(keyImage(key, 32768), false);
        // The fifty images before this call may be dropped; key 99 and the finish come after it
        // and must get through.
        device.clearAllData();
        device.appendSendData(keyImage(99, 100), false);
        device.addFinishCommand();
        QVERIFY(deck.control("go"));
        QVERIFY(deck.waitFor("finish"));

        QList<int> before, after;
        bool dropSeen = false;
        int dropped = -1;
        for (const QJsonObject& o : deck.log()) {
            if (o.value("cmd") == "clearAllData") {
                // A second drop entry fails here, as one call must be logged once.
                QVERIFY(!dropSeen);
                dropSeen = true;
                dropped = o.value("dropped").toInt();
            } else if (o.value("cmd") == "image") {
                (dropSeen ? after : before).append(o.value("key").toInt());
            }
        }
        QVERIFY(dropSeen);
        // How many images got out before the hold took effect depends on timing, so the test asks
        // for some drop and not for a fixed number.
        QVERIFY(dropped > 0);
        // A prefix of the queue, then the drop, then only what came after it.
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(before.at(i), i + 1);
        // Each image was either delivered or counted as dropped: with 7 delivered, for instance,
        // 43 must be reported.
        QCOMPARE(before.size() + dropped, 50);
        QCOMPARE(after, QList<int>{99});

        QSignalSpy closed(&device, &TBDevice::sigClosedHidDeviceConnection);
        QSignalSpy lost(&device, &TBDevice::sigClosedHidDeviceConnectionOnError);
        device.sendDisconnectCommand();
        device.sendScreenOffPack();
        device.closeHidDevice();
        // The close itself emits nothing; the signal comes from the event loop, so a caller is not
        // re-entered from within its own call.
        QCOMPARE(closed.size(), 0);
        QVERIFY(!device.isHidDeviceOpen());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        // A queued marker after the close shows that no second signal is on its way.
        bool marker = false;
        QMetaObject::invokeMethod(&device, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(marker, 10000);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(lost.size(), 0);
        QVERIFY(deck.waitFor("close"));
        QStringList tail = commands(deck.log()).mid(commands(deck.log()).indexOf("finish") + 1);
        // Commands queued just before the close still reach the deck, and in order, ahead of the
        // close.
        QCOMPARE(tail, (QStringList{"disconnect", "screenOff", "close"}));
    }

    void lossOfTheDeckGivesTheErrorSignal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("process killed") << "kill";
        QTest::newRow("unplugged") << "unplug";
        QTest::newRow("I/O error") << "ioerror";
        QTest::newRow("I/O error after two packets") << "ioerror-after";
    }

    void lossOfTheDeckGivesTheErrorSignal()
    {
        QFETCH(QString, how);
        VDeckProcess deck("VDLOSS");
        // Set before the start, because a process takes its environment over when it is started.
        if (how == "ioerror-after")
            deck.setEnv("TB_VDECK_FAIL", "ioerror-after:2");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", -1, -1, 0));
        QSignalSpy closed(&device, &TBDevice::sigClosedHidDeviceConnection);
        QSignalSpy lost(&device, &TBDevice::sigClosedHidDeviceConnectionOnError);
        // The last fault needs traffic to set it off, so three images are queued, one more than
        // the two packets in its setting. The other ways act by themselves, through a kill or a
        // command.
        if (how == "kill")
            deck.kill();
        else if (how == "ioerror-after")
            for (int key = 1; key <= 3; ++key)
                device.appendSendData(keyImage(key), false);
        else
            QVERIFY(deck.control(how));
        // Nobody closes the device in this test: it has to notice the loss by itself and then
        // count as not open.
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 10000);
        QVERIFY(!device.isHidDeviceOpen());
        // The signal carries the path of the lost deck, here that of its socket.
        QCOMPARE(lost.at(0).at(0).toString(), TBVirtualDeckPathFor("VDLOSS"));
        // The two closing signals exclude each other: a loss gives the error signal alone, an
        // ordinary close the other one.
        QCOMPARE(closed.size(), 0);
        // Calls on a lost device only drop and log.
        QCOMPARE(device.appendSendData(keyImage(1), false), -1);
    }

    void aStuckDeckIsReportedAndTheQueueIsBounded()
    {
        VDeckProcess deck("VDSTUCK");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QSignalSpy pending(&device, &TBDevice::sigErrorIOPending);
        QSignalSpy full(&device, &TBDevice::sigTooMuchDataWaitingToBeSent);
        QVERIFY(deck.control("hold"));
        // Forty images of 1 MiB go to a deck that takes nothing, so somewhere below 40 MiB the
        // queue has to refuse. appendSendData then returns 0, unlike the -1 it gives on a lost
        // device.
        const int mib = 1 << 20;
        int refused = 0;
        for (int i = 0; i < 40; ++i)
            refused += device.appendSendData(keyImage(i + 1, mib), false) == 0 ? 1 : 0;
        QVERIFY(refused > 0);
        // One signal is expected however many images were refused.
        QTRY_COMPARE_WITH_TIMEOUT(full.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pending.size(), 1, 10000);
        // The backlog is dropped before the deck runs again, so the finish does not have to wait
        // behind megabytes of images.
        device.clearAllData();
        QVERIFY(deck.control("go"));
        device.addFinishCommand();
        QVERIFY(deck.waitFor("finish"));
        // A stuck deck is reported but does not count as lost, so the connection must survive.
        QVERIFY(device.isHidDeviceOpen());
    }

    void closeWakesTheWaitingReadThread_data()
    {
        QTest::addColumn<bool>("holding");
        QTest::newRow("idle deck") << false;
        QTest::newRow("deck that takes nothing") << true;
    }

    // The read thread waits on the deck with no timeout of its own: the close
    // has to wake it, also while a write is stuck. A hang guard, no time asserted.
    void closeWakesTheWaitingReadThread()
    {
        QFETCH(bool, holding);
        VDeckProcess deck("VDQUIET");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QSignalSpy closed(&device, &TBDevice::sigClosedHidDeviceConnection);
        if (holding) {
            QSignalSpy pending(&device, &TBDevice::sigErrorIOPending);
            QVERIFY(deck.control("hold"));
            for (int key = 1; key <= 8; ++key)
                device.appendSendData(keyImage(key, 1 << 20), false);
            // The close must meet a write that is already stuck, and this signal shows that it is.
            // Eight images of 1 MiB are queued to bring that about.
            QVERIFY(pending.wait(10000));
        } else {
            // A logged finish means that nothing is left to write, so the close meets an idle
            // connection.
            device.addFinishCommand();
            QVERIFY(deck.waitFor("finish"));
        }
        // Closed from a thread of its own so that a hang can be noticed here instead of blocking
        // the test itself.
        QThread* closer = QThread::create([&device] { device.closeHidDevice(); });
        closer->start();
        // A hung thread still uses the local device, so returning from the function is no way out;
        // qFatal ends the process.
        if (!closer->wait(10000))
            qFatal("closing a device whose read thread waits did not return");
        delete closer;
        QVERIFY(!device.isHidDeviceOpen());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        // Asked of the idle deck alone, since the other one is still on hold and takes nothing.
        if (!holding)
            QVERIFY(deck.waitFor("close"));
    }

    void callsFromWorkerThreadsKeepEachThreadsOrder()
    {
        VDeckProcess deck("VDTHREADS");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value, as the loop variable changes while the threads run. Thread
            // and position are packed into the key: 203 is the fourth image of thread 2.
            threads << QThread::create([&device, t] {
                for (int i = 0; i < 25; ++i)
                    device.appendSendData(keyImage(t * 100 + i, 500), false);
            });
            threads.last()->start();
        }
        // The threads are joined before the finish is queued, so it stands behind all 100 images.
        for (QThread* t : threads) {
            QVERIFY(t->wait(10000));
            delete t;
        }
        device.addFinishCommand();
        QVERIFY(deck.waitFor("finish"));
        // Starts at -1 so that position 0 passes the comparison below.
        QList<int> last{-1, -1, -1, -1};
        int count = 0;
        for (const QJsonObject& o : deck.log("image")) {
            const int key = o.value("key").toInt();
            // Threads may interleave freely, but within one of them positions must rise: after key
            // 203, key 204 passes while 202, or 203 again, fails. The total of 100 then shows that
            // none was lost.
            QVERIFY(key % 100 > last[key / 100]);
            last[key / 100] = key % 100;
            ++count;
        }
        QCOMPARE(count, 100);
    }

    void deckEventsArriveOnTheGuiThreadInOrder()
    {
        VDeckProcess deck("VDKEYS");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QList<QPair<int, int>> events;
        bool onGui = true;
        // A direct connection runs the lambda on the emitting thread, so the thread seen here is
        // the one the signal was emitted on. The default kind would queue it to the GUI thread and
        // hide a wrong one.
        connect(&device, &TBDevice::sigHandleKeyEvents, this, [&](int location, int code) {
            onGui = onGui && QThread::currentThread() == qApp->thread();
            events.append({location, code});
        }, Qt::DirectConnection);
        QVERIFY(deck.control("press 3"));
        QVERIFY(deck.control("release 3"));
        QVERIFY(deck.control("event 0x33 255"));
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 10000);
        QVERIFY(onGui);
        // A press arrives as code 1 and a release as 0, while the event command passes both of its
        // numbers through as given.
        QCOMPARE(events, (QList<QPair<int, int>>{{3, 1}, {3, 0}, {0x33, 255}}));
    }

    // The rows have the same transfer and differ in the fault set on the deck and the ending that
    // must follow.
    void transferReportsProgressThenItsEnd_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("end");
        QTest::newRow("uploaded") << "" << "uploaded";
        QTest::newRow("refused with a reason") << "upload-error:bad logo" << "error";
        QTest::newRow("too large") << "size-limit" << "size";
    }

    void transferReportsProgressThenItsEnd()
    {
        QFETCH(QString, fail);
        QFETCH(QString, end);
        VDeckProcess deck("VDLOGO");
        deck.setEnv("TB_VDECK_FAIL", fail);
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));

        QStringList seen;
        recordProgress(device, seen);
        connect(&device, &TBDevice::sigLogoUploadError, this, [&](const QString& t) { seen << "error " + t; });
        connect(&device, &TBDevice::sigExceededLogoSizeLimit, this, [&] { seen << "size"; });

        QList<ImageStruct> logo;
        // The sizes are 1000, 2000 and 3000 bytes, which makes the announced maximum 6000.
        // Progress adds up: 1000, 3000, 6000.
        for (int i = 0; i < 3; ++i) {
            ImageStruct p;
            p.packetType = 2;
            p.keyLocation = i;
            p.data = jpegLike(1000 * (i + 1), i);
            logo << p;
        }
        device.updateUploadLogoState(true, true);
        device.appendSendData(logo, true);
        // Waits until the newest entry is neither a maximum nor progress, which means that one of
        // the three endings has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && !seen.last().startsWith("progress") && !seen.last().startsWith("max"), 10000);
        QStringList expected{"max 6000", "progress 1000", "progress 3000", "progress 6000"};
        // The entries before the ending are the same in each row: a refused or too large logo also
        // reports its full progress first.
        expected << (end == "uploaded" ? QString("uploaded") : end == "error" ? QString("error bad logo") : QString("size"));
        QCOMPARE(seen, expected);
        // The second argument of appendSendData shows up at the deck as sendFlag.
        QCOMPARE(deck.log("image").first().value("sendFlag").toBool(), true);
    }

    void progressUnitsPerTransferKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        // The unit is packets here: two images, one packet of type 10 and the finished command
        // make 4.
        QTest::newRow("storage upload counts packets")
            << "settings" << QStringList{"max 4", "progress 1", "progress 2", "progress 3", "progress 4", "uploaded"};
        // The unit is bytes: the frames have 100 and 200, so progress reads 100 and then 300.
        QTest::newRow("animated logo frames announce no maximum")
            << "frames" << QStringList{"progress 100", "progress 300", "uploaded"};
        QTest::newRow("key images report nothing") << "keys" << QStringList{};
    }

    void progressUnitsPerTransferKind()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        VDeckProcess deck("VDUNITS");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QStringList seen;
        recordProgress(device, seen);

        QList<ImageStruct> list;
        if (kind == "settings") {
            for (int key = 1; key <= 2; ++key) {
                ImageStruct p;
                p.packetType = 7;
                p.value1 = key;
                p.value2 = 1;
                p.data = jpegLike(500, key);
                p.bytes1 = R"({"action":"x"})";
                list << p;
            }
            ImageStruct net;
            net.packetType = 10;
            net.bytes1 = R"({"ip":"10.0.0.2"})";
            // The finished command goes last and counts as a packet itself, so "uploaded" is
            // expected after progress 4.
            list << net << device.getUploadFinishedCommand();
            device.insertSettings(list);
        } else if (kind == "frames") {
            for (int i = 1; i <= 2; ++i) {
                ImageStruct p;
                p.packetType = 20;
                p.keyLocation = i;
                // Set on the last frame alone.
                p.flag = i == 2;
                p.data = jpegLike(100 * i, i);
                list << p;
            }
            device.appendSendData(list, false);
        } else {
            list << keyImage(1) << keyImage(2);
            device.appendSendData(list, false);
        }
        device.addFinishCommand();
        QVERIFY(deck.waitFor("finish"));
        // With nothing expected, a wait for size 0 would succeed at once and prove nothing; that
        // row relies on the finish and the marker below.
        if (!expected.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(seen.size(), expected.size(), 10000);
        // A queued marker: nothing else is on its way.
        bool marker = false;
        QMetaObject::invokeMethod(&device, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(marker, 10000);
        QCOMPARE(seen, expected);
        if (kind == "settings") {
            // insertSettings hands the list over as one transfer, and the deck logs its packet
            // count.
            QCOMPARE(deck.log("settings").first().value("count").toInt(), 4);
            QCOMPARE(deck.log("image").first().value("array1").toString(), QString(R"({"action":"x"})"));
            // value1 of the packet is logged as int1 and bytes1 as array1.
            QCOMPARE(deck.log("image").first().value("int1").toInt(), 1);
            QCOMPARE(deck.log("uploadFinished").size(), 1);
        }
    }

    // The page is queued first but has to arrive last: while a logo transfer is announced,
    // ordinary images wait until it is over and the refresh signal has been given.
    void logoTransferHoldsThePageBack()
    {
        // Set before the start so that the deck process inherits it, and kept until the device is
        // open.
        qputenv("TB_VDECK_TIME_SCALE", "1000");
        VDeckProcess deck("VDLOGOPAGE");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        device.setSupportDisplayLogoAfterUpload(true, 3000);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        qunsetenv("TB_VDECK_TIME_SCALE");
        QStringList seen;
        connect(&device, &TBDevice::sigLogoUploaded, this, [&] { seen << "uploaded"; });
        connect(&device, &TBDevice::sigRefreshDisplay, this, [&] { seen << "refresh"; });

        // This call announces the transfer and so has to come before the page; without it the page
        // would not be held back.
        device.updateUploadLogoState(true, true);
        device.appendSendData(keyImage(4), false);
        device.addFinishCommand();
        ImageStruct logo;
        logo.packetType = 2;
        logo.data = jpegLike(2000, 9);
        device.appendSendData(QList<ImageStruct>{logo}, true);
        // Belongs to the logo, so it must not wait with the page: it is the first finish in the
        // expected order.
        device.appendSendData(device.getFinishCommand(), false);
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"uploaded", "refresh"}), 10000);
        // Two finishes are due, one for the logo and one for the page, and the log is complete
        // with the second.
        QVERIFY(deck.waitFor("finish", 2));
        QStringList order;
        for (const QJsonObject& o : deck.log()) {
            const QString cmd = o.value("cmd").toString();
            if (cmd == "image")
                order << QString("image %1").arg(o.value("type").toInt());
            else if (cmd == "finish" || cmd == "transferEnd")
                order << cmd;
        }
        // Queued were image 5, finish, image 2, finish. The logo's pair passes the page's pair,
        // with the end of the transfer between image and finish.
        QCOMPARE(order, (QStringList{"image 2", "transferEnd", "finish", "image 5", "finish"}));
    }

    void cancelUploadDropsTheRestOfTheTransfer()
    {
        VDeckProcess deck("VDCANCEL");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QVERIFY(deck.control("hold"));
        QList<ImageStruct> video;
        // Forty packets of 16 KiB make 640 KiB; with the deck on hold, a part of them must still
        // be unsent when the cancel comes.
        for (int i = 0; i < 40; ++i) {
            ImageStruct p;
            p.packetType = 18;
            p.flag = true;
            p.data = jpegLike(16384, i);
            video << p;
        }
        device.appendSendData(video, false);
        device.cancelUpload();
        device.appendSendData(keyImage(7), false);
        device.addFinishCommand();
        QVERIFY(deck.control("go"));
        QVERIFY(deck.waitFor("finish"));
        const QStringList order = commands(deck.log());
        const int cancel = order.indexOf("cancelUpload");
        // Above 0 means both that the entry exists, as a missing one gives -1, and that something
        // such as the open stands before it.
        QVERIFY(cancel > 0);
        QVERIFY(deck.log("cancelUpload").first().value("dropped").toInt() > 0);
        // Nothing of the video may follow the cancel, while packets queued after it pass as usual.
        QCOMPARE(order.mid(cancel + 1), (QStringList{"image", "finish"}));
        QCOMPARE(deck.log("image").last().value("key").toInt(), 7);
    }

    void brightnessIsClampedAndCoalesced()
    {
        VDeckProcess deck("VDBRIGHT");
        QVERIFY(deck.start({"--brightness", "90"}));
        TBDevice device(nullptr);
        device.setSupportAdjustBrightness(true);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        // The starting value is the deck's own, read during the open, and not a fixed default.
        QCOMPARE(device.getCurrentBrightness(), 90);
        device.increaseBrightness(5);
        // 90 + 5 gives 95, and 95 + 50 would be 145, which is cut to 100.
        device.increaseBrightness(50);
        QCOMPARE(device.getCurrentBrightness(), 100);
        QVERIFY(deck.control("hold"));
        device.appendSendData(keyImage(1, 4 << 20), false);  // keeps the next packets unsent
        // These 31 values meet a busy queue, where a newer brightness may take the place of one
        // still unsent.
        for (int v = 10; v <= 40; ++v)
            device.addAdjustBrightnessPack(v, false);
        device.addFinishCommand();
        QVERIFY(deck.control("go"));
        QVERIFY(deck.waitFor("finish"));
        QList<int> values;
        for (const QJsonObject& o : deck.log("brightness"))
            values << o.value("value").toInt();
        // The two earlier changes were each sent, and the second carries the clamped value.
        QCOMPARE(values.mid(0, 2), (QList<int>{95, 100}));
        // Without merging there would be 2 + 31 = 33 entries. How many are merged depends on
        // timing, so fewer is all that is asked, but the last value, 40, has to arrive.
        QVERIFY(values.size() < 2 + 31);
        QCOMPARE(values.last(), 40);
        QCOMPARE(device.getCurrentBrightness(), 40);
    }

    void handshakeFaults_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("unsupported");
        QTest::addColumn<QString>("firmware");
        // The first two rows both fail to open, but only the unknown protocol marks the device as
        // unsupported. A deck that gives no version still opens and leaves the firmware text
        // empty.
        QTest::newRow("open refused") << "open" << false << false << "";
        QTest::newRow("unknown protocol") << "unsupported" << false << true << "";
        QTest::newRow("no version answer") << "noversion" << true << false << "";
        QTest::newRow("healthy") << "" << true << false << "V1.0.0";
    }

    void versionsNeedVersionSupport()
    {
        VDeckProcess deck("VDVERSION");
        QVERIFY(deck.start({"--hardware-version", "V2.1"}));
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        // The deck has a version, but support was off during the open, so the getter returns an
        // empty string.
        QCOMPARE(device.getHardwareFirmwareVersion(), QString());
        device.closeHidDevice();
        // Switched on between close and reopen; the same object can be opened again after a close.
        device.setSupportGetDeviceVersion(true);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QCOMPARE(device.getHardwareFirmwareVersion(), QString("V2.1"));
        // An older revision: the caller switches the support off after the open.
        device.setSupportGetDeviceVersion(false);
        QCOMPARE(device.getHardwareFirmwareVersion(), QString());
        QCOMPARE(device.getFirmwareVersion(), QString());
    }

    void handshakeFaults()
    {
        QFETCH(QString, fail);
        QFETCH(bool, opens);
        QFETCH(bool, unsupported);
        QFETCH(QString, firmware);
        VDeckProcess deck("VDFAULT");
        deck.setEnv("TB_VDECK_FAIL", fail);
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        device.setSupportGetDeviceVersion(true);
        // The state is read right after the call, so the result of the handshake must be settled
        // when the open returns.
        QCOMPARE(device.openHidDevice(Vid, Pid, "", -1, -1, 0), opens);
        QCOMPARE(device.isUnsupportedDevice(), unsupported);
        QCOMPARE(device.getFirmwareVersion(), firmware);
    }

    void screenOffCountdownExpiresScaled()
    {
        // Speeds time up so that the countdown of 60000 below ends well within the wait of ten
        // seconds.
        qputenv("TB_VDECK_TIME_SCALE", "100000");
        VDeckProcess deck("VDSLEEP");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QSignalSpy off(&device, &TBDevice::sigTurnOffTheScreen);
        device.resetScreenOffTimer(60000);
        QTRY_COMPARE_WITH_TIMEOUT(off.size(), 1, 10000);
        QVERIFY(device.isDeviceSleeping());
        device.sendWakeUpScreenPack();
        // The device counts as awake as soon as the call returns; the deck logs the wake later.
        QVERIFY(!device.isDeviceSleeping());
        qunsetenv("TB_VDECK_TIME_SCALE");
        QVERIFY(deck.waitFor("wake"));
        // The deck is told the value as the caller gave it, not the scaled one.
        QCOMPARE(deck.log("screenOffTimer").first().value("value").toInt(), 60000);

        // -10087 follows the system's idle state instead of a countdown.
        device.resetScreenOffTimer(TBDevice::ScreenOffFollowSystem);
        QVERIFY(deck.control("system-idle on"));
        // The spy still holds the expiry from the countdown, so the idle state brings the count to
        // 2.
        QTRY_COMPARE_WITH_TIMEOUT(off.size(), 2, 10000);
        QVERIFY(device.isDeviceSleeping());
    }

    void followingTheSystemTakesTheScreenSaverFromTheNotificationSource()
    {
        VDeckProcess deck("VDSAVER");
        QVERIFY(deck.start());
        TBDevice device(nullptr);
        QVERIFY(device.openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        QSignalSpy off(&device, &TBDevice::sigTurnOffTheScreen);
        device.resetScreenOffTimer(TBDevice::ScreenOffFollowSystem);
        // The device starts following from the event loop; a marker posted now runs after that.
        bool following = false;
        QMetaObject::invokeMethod(&device, [&following] { following = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(following, 10000);

        SystemNotificationSource* source = SystemNotificationSource::instance();
        // Emitted by the test in place of the desktop. The result is checked without waiting, so
        // the device has to react within the emit; an inactive screen saver must not turn the
        // screen off.
        emit source->sigScreenSaverActiveChanged(false);
        QCOMPARE(off.size(), 0);
        emit source->sigScreenSaverActiveChanged(true);
        QCOMPARE(off.size(), 1);
        QVERIFY(device.isDeviceSleeping());
    }

    void lampPassesCommandsThrough()
    {
        VDeckProcess deck("VDLAMP");
        QVERIFY(deck.start({"--lamp"}));
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID("");
        device.setIsLampControlDevice(true);
        // The ids fit but the serial number does not, so the open must fail. The next line shows
        // that the serial number made the difference.
        QVERIFY(!device.openHidDevice(0x6603, 0x0001, "OTHER"));
        QVERIFY(device.openHidDevice(0x6603, 0x0001, "VDLAMP"));
        // Text and raw bytes are the two forms of a lamp command, and the deck logs them under
        // "text" and "bytes".
        device.addLampControlCommand(QString("on:red"), false);
        device.addLampControlCommand(QList<quint8>{1, 255, 0}, true);
        QVERIFY(deck.waitFor("lamp", 2));
        const QList<QJsonObject> lamp = deck.log("lamp");
        QCOMPARE(lamp.at(0).value("text").toString(), QString("on:red"));
        QCOMPARE(lamp.at(1).value("bytes").toArray(), (QJsonArray{1, 255, 0}));
        QCOMPARE(lamp.at(1).value("flag").toBool(), true);
    }

    void destroyingAnOpenDeviceStopsItsThreads()
    {
        VDeckProcess deck("VDGONE");
        QVERIFY(deck.start());
        // The device is deleted through its parent and without a close, so its destructor has to
        // end the connection, here with images possibly still queued.
        auto* parent = new QObject;
        auto* device = new TBDevice(nullptr, parent);
        QVERIFY(device->openHidDevice(Vid, Pid, "", 0xFFA0, 1, 0));
        for (int key = 1; key <= 20; ++key)
            device->appendSendData(keyImage(key), false);
        parent->deleteLater();
        // Either entry will do: the deck may log an orderly close or just see the connection end,
        // depending on how far the queue got.
        QTRY_VERIFY_WITH_TIMEOUT(deck.log("close").size() == 1 || deck.log("disconnected").size() == 1, 10000);
    }

private:
    // Spelled out by hand instead of asking the transport class, so the test also pins down where
    // the socket lies.
    static QString TBVirtualDeckPathFor(const QString& serial)
    {
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tessaboard-vdeck/" + serial + ".sock";
    }
};

QTEST_MAIN(TestTBDevice)
#include "tst_tbdevice.moc"
