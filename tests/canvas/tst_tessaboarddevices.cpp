// The main window's deck discovery in-process, with real virtual decks: the
// edition's model list decides which decks are opened, and every new key cell
// is wired to the property inspector.
#include "canvas/tbactioncanvaswidget.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

class TestTessaBoardDevices : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheEditionsModelsAreOpened()
    {
        // An edition that lists one model only.
        const QString config = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("edition.json");
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QJsonObject entry{{"SoftwareName", "Panel Conductor"},
                                {"SupportDevice", QJsonArray{"TessaBoard[421]"}},
                                {"HideDevice", QJsonArray{}},
                                {"DeviceNames", QJsonObject{}}};
        f.write(QJsonDocument(QJsonObject{{"SoftwareUUID", "Velmora"},
                                          {"Software", QJsonObject{{"Velmora", entry}}}})
                    .toJson());
        f.close();
        TBCoreConfiguration::setConfigurationPath(config);

        VDeckProcess listed("VDL");
        VDeckProcess unlisted("VDN");
        QVERIFY(listed.start({"--model", "TessaBoard[421]"}));
        QVERIFY(unlisted.start({"--model", "J224"}));

        TessaBoard window;
        window.connectToDevices();
        QVERIFY(listed.waitFor("open"));
        QCOMPARE(listed.log("open").size(), 1);
        QCOMPARE(unlisted.log("open").size(), 0);
        TBCoreConfiguration::setConfigurationPath(QString());
    }

    void aDeviceCallInsideAHandlerRunsAfterIt()
    {
        VDeckProcess first("VDR1");
        VDeckProcess second("VDR2");
        QVERIFY(first.start({"--model", "TessaBoard[421]"}));
        QVERIFY(second.start({"--model", "TessaBoard[421]"}));
        const TBModelInfo* m = TBModelCatalogue::find("TessaBoard[421]");

        TessaBoard window;
        // A handler of the connection (the second deck finds the model's deck
        // open and is announced at once) asks for another connection: it must
        // neither block nor run inside the first.
        int announced = 0;
        int announcedDuringTheCall = -1;
        connect(window.actionCanvasWidget, &TBActionCanvasWidget::sigDeviceConnected, this, [&] {
            if (announced++ == 0) {
                window.connectToDevice(m->vendorId, m->productId, QString());
                announcedDuringTheCall = announced;
            }
        });
        window.connectToDevices();
        QCOMPARE(announcedDuringTheCall, 1);
        const auto wakes = [&] { return first.log("wake").size() + second.log("wake").size(); };
        QTRY_COMPARE_WITH_TIMEOUT(wakes(), 2, 10000);
        QVERIFY(announced >= 2);
        QCOMPARE(first.log("open").size() + second.log("open").size(), 1);
    }

    void newCellsAreWiredToTheInspector()
    {
        TessaBoard window;
        QVERIFY(window.actionCanvasWidget);
        TBPropertyInspectorWidget inspector;
        window.propertyInspector = &inspector;
        window.actionCanvasWidget->setCurrentDevice("J224", QString(), true);
        const QList<TBActionCanvasLabel*> cells = window.actionCanvasWidget->getCurrentActionCanvasLabels();
        QCOMPARE(cells.size(), 6);

        QSignalSpy keyDown(&inspector, &TBPropertyInspectorWidget::sigKeyDownForPrivatePluginAction);
        emit cells.last()->sigKeyDownForPrivatePluginAction("com.example.action", QJsonObject{{"a", 1}}, false);
        QCOMPARE(keyDown.size(), 1);
        QCOMPARE(keyDown.at(0).at(0).toString(), QString("com.example.action"));
        // The inspector's viewer counts reach every cell (they act only on their own action).
        emit inspector.viewersCountsChanged("12");
    }
};

QTEST_MAIN(TestTessaBoardDevices)
#include "tst_tessaboarddevices.moc"
