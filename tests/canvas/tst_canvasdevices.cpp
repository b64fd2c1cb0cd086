// Decks opened through the canvas, against real virtual deck processes: the
// open parameters, the shared display widget of one model, the firmware and
// hardware revision rules, unsupported decks and the first page upload.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "mainwindow/tessaboard.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestCanvasDevices : public QObject
{
    Q_OBJECT

    static std::unique_ptr<VDeckProcess> startDeck(const QString& serial, const QString& model,
                                                   const QStringList& extra = {})
    {
        auto deck = std::make_unique<VDeckProcess>(serial);
        if (!deck->start(QStringList{"--model", model} + extra))
            return nullptr;
        return deck;
    }

    static const TBModelInfo& model(const QString& id)
    {
        const TBModelInfo* m = TBModelCatalogue::find(id);
        Q_ASSERT(m);
        return *m;
    }

    // Opens the deck of a model the way the main window does.
    static TBDevice* connect(TBActionCanvasWidget& canvas, const QString& id)
    {
        const TBModelInfo& m = model(id);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(id);
        return canvas.connectToDevice(m.vendorId, m.productId, QString(), p.usagePage, p.usage, p.interfaceByte);
    }

    static QVariant iniValue(const QString& key)
    {
        return QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).value(key);
    }

private slots:
    void initTestCase() { qRegisterMetaType<TBDevice*>(); }

    void init()
    {
        QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        settings.remove("isV25Device");
    }

    void opensWithTheModelsParameters_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("usagePage");
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("interfaceNumber");
        // A model outside the table lets the device layer choose its interface.
        QTest::newRow("not in the table") << "TessaBoard[428V4]" << -1 << -1 << 0;
        QTest::newRow("interface 4") << "J224" << 0xFFA0 << 1 << 4;
        QTest::newRow("interface 0") << "QVox-W8" << 0xFFA0 << 1 << 0;
    }

    void opensWithTheModelsParameters()
    {
        QFETCH(QString, model);
        QFETCH(int, usagePage);
        QFETCH(int, usage);
        QFETCH(int, interfaceNumber);

        const QString ifaces = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("ifaces.json");
        QFile f(ifaces);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"([{"UsagePage":65440,"Usage":1,"Interface":%1},{"UsagePage":65280,"Usage":1,"Interface":%2}])")
                    .arg(interfaceNumber).arg(interfaceNumber + 1).toUtf8());
        f.close();
        auto deck = startDeck("VDP", model, {"--interfaces", ifaces});
        QVERIFY(deck);

        TBActionCanvasWidget canvas(nullptr);
        QSignalSpy connected(&canvas, &TBActionCanvasWidget::sigDeviceConnected);
        TBDevice* device = connect(canvas, model);
        QVERIFY(device);
        QVERIFY(device->isHidDeviceOpen());
        QVERIFY(deck->waitFor("open"));
        const QList<QJsonObject> opens = deck->log("open");
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.at(0).value("usagePage").toInt(), usagePage);
        QCOMPARE(opens.at(0).value("usage").toInt(), usage);
        QCOMPARE(opens.at(0).value("interface").toInt(), interfaceNumber);
        QCOMPARE(opens.at(0).value("model").toString(), model);

        // Announced once the device layer runs, then its page goes up.
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.at(0).at(0).value<TBDevice*>(), device);
        QVERIFY(deck->waitFor("clearAll"));
        QVERIFY(deck->waitFor("finish"));
        QCOMPARE(Utilities::connectedDevices(), QStringList{model});
        // Not the settings file's current device: its picture stays hidden.
        QVERIFY(Utilities::getCurrentDevice() != model);
        QVERIFY(canvas.getDisplayWidgets().at(0)->isHidden());

        // Closing keeps the widget: the next connect reopens it.
        QSignalSpy disconnected(&canvas, &TBActionCanvasWidget::sigDeviceDisconnected);
        const TBModelInfo& m = TestCanvasDevices::model(model);
        QVERIFY(canvas.disconnectFromDevice(m.vendorId, m.productId, QString()));
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
        QVERIFY(deck->waitFor("close"));
        QCOMPARE(canvas.getDisplayWidgets().size(), 1);
        QVERIFY(Utilities::connectedDevices().isEmpty());
    }

    void twoDecksOfOneModelShareOneWidget()
    {
        auto first = startDeck("VD1", "TessaBoard[421]");
        auto second = startDeck("VD2", "TessaBoard[421]");
        QVERIFY(first && second);

        Utilities::setCurrentDevice("TessaBoard[421]");
        TBActionCanvasWidget canvas(nullptr);
        QSignalSpy connected(&canvas, &TBActionCanvasWidget::sigDeviceConnected);
        TBDevice* a = connect(canvas, "TessaBoard[421]");
        TBDevice* b = connect(canvas, "TessaBoard[421]");
        QVERIFY(a && a == b);
        QCOMPARE(canvas.getDisplayWidgets().size(), 1);
        QVERIFY(!canvas.getDisplayWidgets().at(0)->isHidden());
        // The second call finds the deck open and only wakes it.
        QTRY_VERIFY_WITH_TIMEOUT(first->log("wake").size() + second->log("wake").size() == 1, 10000);
        QCOMPARE(first->log("open").size() + second->log("open").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
    }

    void firmwareVariantReopensOnce_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<QString>("finalModel");
        QTest::addColumn<int>("opens");
        QTest::newRow("newer firmware") << "V25.3" << QVariant(true) << "KQT-TWOV25" << 2;
        QTest::newRow("older firmware") << "V1.0" << QVariant() << "KQT-TWO" << 1;
        // Names both generations: one retry, then the deck stays as it is.
        QTest::newRow("both generations") << "V2.0-V25.1" << QVariant(true) << "KQT-TWOV25" << 2;
    }

    void firmwareVariantReopensOnce()
    {
        QFETCH(QString, firmware);
        QFETCH(QVariant, flag);
        QFETCH(QString, finalModel);
        QFETCH(int, opens);

        auto deck = startDeck("VDK", "KQT-TWO", {"--firmware", firmware});
        QVERIFY(deck);
        TBActionCanvasWidget canvas(nullptr);
        TBDevice* device = connect(canvas, "KQT-TWO");
        if (opens == 1) {
            QVERIFY(device);
        } else {
            QVERIFY(!device);
            QPointer<TBDeviceDisplayWidget> discarded;
            QVERIFY(canvas.getDisplayWidgets().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(deck->log("open").size(), opens, 10000);
        }
        QCOMPARE(iniValue("isV25Device").isValid(), flag.isValid());
        if (flag.isValid())
            QCOMPARE(iniValue("isV25Device").toBool(), flag.toBool());
        QTRY_COMPARE_WITH_TIMEOUT(canvas.getDisplayWidgets().size(), 1, 10000);
        QCOMPARE(canvas.getDisplayWidgets().at(0)->getDeviceUUID(), finalModel);
        TBDevice* shown = canvas.getDisplayWidgets().at(0)->getDevice();
        QVERIFY(shown->isHidDeviceOpen());
        // Nothing further: a retry would have dropped this widget at once and
        // opened the deck again for a new one, so the deck has seen every open
        // by the time a wake sent through the shown device arrives.
        const int wakes = deck->log("wake").size();
        shown->sendWakeUpScreenPack();
        QVERIFY(deck->waitFor("wake", wakes + 1));
        QCOMPARE(deck->log("open").size(), opens);
    }

    void hardwareRevisionOfTheModeDeck_data()
    {
        QTest::addColumn<QString>("hardware");
        QTest::addColumn<bool>("newer");
        QTest::newRow("v3 in lower case") << "v3.1" << true;
        QTest::newRow("V25") << "V25.0" << true;
        QTest::newRow("older") << "V1.0" << false;
    }

    void hardwareRevisionOfTheModeDeck()
    {
        QFETCH(QString, hardware);
        QFETCH(bool, newer);
        auto deck = startDeck("VDM", "TessaBoard[5751D]", {"--hardware-version", hardware});
        QVERIFY(deck);
        TBActionCanvasWidget canvas(nullptr);
        QVERIFY(!Utilities::modelRevisionFlag("TessaBoard[5751D]").has_value());
        TBDevice* device = connect(canvas, "TessaBoard[5751D]");
        QVERIFY(device && device->isHidDeviceOpen());
        QCOMPARE(Utilities::modelRevisionFlag("TessaBoard[5751D]"), std::optional<bool>(newer));
        // This deck runs without the heartbeat once open.
        QTRY_VERIFY_WITH_TIMEOUT(!deck->log("heartbeat").isEmpty()
                                     && deck->log("heartbeat").last().value("on") == QJsonValue(false),
                                 10000);
    }

    void unsupportedDeckIsDropped()
    {
        auto deck = std::make_unique<VDeckProcess>("VDU");
        deck->setEnv("TB_VDECK_FAIL", "unsupported");
        QVERIFY(deck->start({"--model", "TessaBoard[421]"}));
        TBActionCanvasWidget canvas(nullptr);
        QSignalSpy connected(&canvas, &TBActionCanvasWidget::sigDeviceConnected);
        QVERIFY(!connect(canvas, "TessaBoard[421]"));
        QVERIFY(canvas.getDisplayWidgets().isEmpty());
        // A connection would be announced from an event the device posted
        // during the open: a marker posted now comes after it.
        bool marker = false;
        QMetaObject::invokeMethod(&canvas, [&marker] { marker = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(marker, 10000);
        QCOMPARE(connected.size(), 0);
    }
};

QTEST_MAIN(TestCanvasDevices)
#include "tst_canvasdevices.moc"
