/*
 * Runs virtual decks as separate processes and checks how the program finds them: the device list,
 * arrival and removal signals, commands sent to a deck, model ids and refused starts. Real
 * hardware may be attached, so most checks go through devicesOf, which narrows the list to one
 * serial number. Listing is asked for directly, while the notifier's signals need the event loop
 * and are waited for. The environment has to supply TB_TEST_TMP for scratch files and TB_BIN_DIR
 * for the deck program.
 */
#include "core/tbmodelcatalogue.h"
#include "systemnotificationsource.h"
#include "tbdevice.h"
#include "tbdevicechangenotifier.h"
#include "tbhidtransport.h"
#include "tbvirtualdecktransport.h"
#include "testfiles.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

// Listing, hot-plug and the hidraw back end.
class TestDeviceDiscovery : public QObject
{
    Q_OBJECT

    static QList<QJsonObject> devicesOf(const QString& serial)
    {
        // Holds one entry per interface, in the order of the full list, so a deck with two
        // interfaces appears twice. An absent deck gives an empty list.
        QList<QJsonObject> out;
        for (const QJsonObject& o : TBDevice::getAllConnectedDevices())
            if (o.value("SerialNumber").toString() == serial)
                out.append(o);
        return out;
    }

private slots:
    // The rows differ in how the deck goes away; the killed one has no chance to clean up after
    // itself.
    void listsEveryInterfaceAndReportsTheRemoval_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("terminated") << "terminate";
        QTest::newRow("killed, files left behind") << "kill";
        QTest::newRow("unplug command") << "unplug";
    }

    void listsEveryInterfaceAndReportsTheRemoval()
    {
        QFETCH(QString, stop);
        const QString ifaces = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("ifaces.json");
        // 65440 is the 0xFFA0 of the expected list below.
        TestFiles::writeFile(ifaces, R"([{"UsagePage":65440,"Usage":1,"Interface":0},{"UsagePage":12,"Usage":1,"Interface":1}])");

        TBDeviceChangeNotifier notifier;
        // The spies are attached before the deck starts, so its arrival cannot slip past them.
        QSignalSpy arrived(&notifier, &TBDeviceChangeNotifier::sigDeviceArrived);
        QSignalSpy removed(&notifier, &TBDeviceChangeNotifier::sigDeviceRemoved);

        VDeckProcess deck("VD2IF");
        QVERIFY(deck.start({"--interfaces", ifaces}));
        // Interfaces are expected in file order and without their number: comparing JSON objects
        // needs equal key sets, so an extra key would fail too.
        const QList<QJsonObject> expected{
            QJsonObject{{"VID", 0x1234}, {"PID", 0x5678}, {"SerialNumber", "VD2IF"}, {"UsagePage", 0xFFA0}, {"Usage", 1}},
            QJsonObject{{"VID", 0x1234}, {"PID", 0x5678}, {"SerialNumber", "VD2IF"}, {"UsagePage", 12}, {"Usage", 1}}};
        QCOMPARE(devicesOf("VD2IF"), expected);
        QVERIFY(TBDevice::findDevice(0x1234, 0x5678));

        // Two interfaces still make one arrival, since the signal stands for the device.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);
        QCOMPARE(arrived.at(0), (QList<QVariant>{0x1234, 0x5678, QString("VD2IF")}));

        // The socket is user-only.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(TBVirtualDeckTransport::socketPath("VD2IF")).constData(), &st), 0);
        // The mask removes the file type bits that st_mode carries besides the permissions.
        QCOMPARE(int(st.st_mode & 0777), 0600);

        if (stop == "terminate")
            deck.terminate();
        else if (stop == "kill")
            deck.kill();
        else
            QVERIFY(deck.control("unplug"));

        // Asked once without a retry: the list has to be right straight away, even with the files
        // of a killed deck lying around. The removal signal may follow later.
        QVERIFY(devicesOf("VD2IF").isEmpty());
        QVERIFY(!TBDevice::findDevice(0x1234, 0x5678));
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 10000);
        QCOMPARE(removed.at(0), (QList<QVariant>{0x1234, 0x5678, QString("VD2IF")}));
        // The count is still 1, so the removal did not pass for another arrival.
        QCOMPARE(arrived.size(), 1);
    }

    void plugAgainIsAnArrival()
    {
        TBDeviceChangeNotifier notifier;
        QSignalSpy arrived(&notifier, &TBDeviceChangeNotifier::sigDeviceArrived);
        QSignalSpy removed(&notifier, &TBDeviceChangeNotifier::sigDeviceRemoved);
        VDeckProcess deck("VDPLUG");
        QVERIFY(deck.start());
        // Each step waits for its signal before the next command goes out, so the second arrival
        // cannot be mistaken for the first.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);
        QVERIFY(deck.control("unplug"));
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 10000);
        QVERIFY(deck.control("plug"));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 2, 10000);
        QCOMPARE(devicesOf("VDPLUG").size(), 1);
    }

    void systemCommandsReachTheNotificationSource()
    {
        // In force from before the source is asked for until after it is released.
        qputenv("TB_SYSNOTIFY", "inject");
        SystemNotificationSource* source = SystemNotificationSource::instance();
        QStringList got;
        connect(source, &SystemNotificationSource::sigSystemSuspend, this, [&] { got << "suspend"; });
        connect(source, &SystemNotificationSource::sigSystemResume, this, [&] { got << "resume"; });
        connect(source, &SystemNotificationSource::sigSessionLocked, this, [&] { got << "lock"; });
        connect(source, &SystemNotificationSource::sigSessionUnlocked, this, [&] { got << "unlock"; });
        connect(source, &SystemNotificationSource::sigSessionLogoff, this, [&] { got << "logoff"; });
        VDeckProcess deck("VDSYS");
        QVERIFY(deck.start());
        const QStringList sent{"suspend", "resume", "lock", "unlock", "logoff"};
        for (const QString& e : sent)
            QVERIFY(deck.control(e));
        // The command names equal the words the lambdas record, so the list of commands is also
        // the expected result, order included.
        QTRY_COMPARE_WITH_TIMEOUT(got, sent, 10000);
        SystemNotificationSource::release();
        qunsetenv("TB_SYSNOTIFY");
    }

    void controlFifoTakesCommands()
    {
        VDeckProcess deck("VDCTL");
        QVERIFY(deck.start());
        // Writes to the path itself instead of going through VDeckProcess::control. Opening a FIFO
        // for writing blocks until a reader has it open, so the deck must be running first.
        QFile ctl(TBVirtualDeckTransport::controlPath("VDCTL"));
        QVERIFY(ctl.open(QIODevice::WriteOnly));
        ctl.write("unplug\n");
        ctl.close();
        // The FIFO gives no answer back, so the effect is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(devicesOf("VDCTL").isEmpty(), 10000);
    }

    void hidrawEnumerationListsNoFakeDevices()
    {
        VDeckProcess deck("VDHID");
        QVERIFY(deck.start());
        // Whatever this machine has attached, hidapi answers, and never with a virtual deck.
        const QList<TBDeviceInterfaceInfo> hid = TBHidTransport::enumerate();
        // The list may be empty on a machine with no such hardware, and then the loop checks
        // nothing.
        for (const TBDeviceInterfaceInfo& i : hid) {
            QVERIFY(!i.isVirtual);
            QVERIFY(i.serialNumber != "VDHID");
            QVERIFY(!i.path.isEmpty());
        }
        // The one extra entry is this deck with its single interface. The sum holds as long as no
        // other virtual deck runs and the hardware stays the same between the two calls.
        QCOMPARE(TBDevice::getAllConnectedDevices().size(), hid.size() + 1);

        // With the virtual back end alone, only the virtual deck is left.
        qputenv("TB_DEVICE_BACKEND", "virtual");
        const QList<QJsonObject> all = TBDevice::getAllConnectedDevices();
        // Unset before the checks, because a failing QCOMPARE returns at once and would leave the
        // variable set for the tests after it.
        qunsetenv("TB_DEVICE_BACKEND");
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().value("SerialNumber").toString(), QString("VDHID"));
    }

    void modelIdsComeFromTheCatalogue_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("QVox-W8") << "QVox-W8";
        QTest::newRow("428V8") << "428V8";
    }

    void modelIdsComeFromTheCatalogue()
    {
        QFETCH(QString, model);
        const TBModelInfo* info = TBModelCatalogue::find(model);
        QVERIFY(info);
        VDeckProcess deck("VDMODEL");
        QVERIFY(deck.start({"--model", model}));
        const QList<QJsonObject> found = devicesOf("VDMODEL");
        QCOMPARE(found.size(), 1);
        // The command line named just the model, so the ids must have come from its catalogue row.
        QCOMPARE(found.first().value("VID").toInt(), int(info->vendorId));
        QCOMPARE(found.first().value("PID").toInt(), int(info->productId));
    }

    void anUnknownModelWithoutIdsIsRefused()
    {
        // Started as a plain process because the exit code and the error text are what is checked.
        QProcess p;
        p.start(QDir(qEnvironmentVariable("TB_BIN_DIR")).filePath("VirtualDeck"),
                {"--headless", "--model", "NoSuchModel", "--serial", "VDNONE"});
        // False both on a timeout and when the program could not be started.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("not in the catalogue"));
        QVERIFY(devicesOf("VDNONE").isEmpty());
    }

    void aSecondDeckWithTheSameSerialIsRefused()
    {
        VDeckProcess first("VDSAME");
        QVERIFY(first.start());
        VDeckProcess second("VDSAME");
        QVERIFY(!second.start());
        // The refused second start must leave the first deck listed, and listed once.
        QCOMPARE(devicesOf("VDSAME").size(), 1);
    }
};

QTEST_MAIN(TestDeviceDiscovery)
#include "tst_devicediscovery.moc"
