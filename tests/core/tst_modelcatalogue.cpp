#include <QtTest>

#include "tbmodelcatalogue.h"

#include <QSet>

class TestModelCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void usbIdToModel_data();
    void usbIdToModel();
    void sharedUsbIdFollowsTheEdition();
    void idsAreUniqueAndExact();
    void displayNames();
};

void TestModelCatalogue::usbIdToModel_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("isV25Device");
    QTest::addColumn<QString>("model");

    QTest::newRow("plain") << 0x6602 << 0x1000 << false << "QVox-W8";
    QTest::newRow("id with a trailing blank") << 0x6603 << 0x1002 << false << "QVox-W8 ";
    QTest::newRow("bracketed id") << 0x5548 << 0x6667 << false << "TessaBoard[5751D]";
    QTest::newRow("four-digit vendor") << 0x3142 << 0x0007 << false << "R3";
    QTest::newRow("v25 flag off") << 0x0B00 << 0x1001 << false << "KQT-TWO";
    QTest::newRow("v25 flag on") << 0x0B00 << 0x1001 << true << "KQT-TWOV25";
    QTest::newRow("flag ignored elsewhere") << 0x0B00 << 0x1000 << true << "KQT-ONE";
    QTest::newRow("shared pair, first listed") << 0x5548 << 0x6670 << false << "TessaBoard[428S]";
    QTest::newRow("light-control device") << 0x6603 << 0x0001 << false << "UnknownDevice";
    QTest::newRow("boot loader") << 0xEEEF << 0x2929 << false << "UnknownDevice";
    QTest::newRow("upgrade mode") << 0x2E3C << 0xAF01 << false << "UnknownDevice";
    QTest::newRow("unknown pair") << 0x1234 << 0x5678 << false << "UnknownDevice";
    QTest::newRow("zero") << 0 << 0 << false << "UnknownDevice";
    QTest::newRow("out of range") << 0x16602 << 0x1000 << false << "UnknownDevice";
    QTest::newRow("negative") << -1 << -1 << false << "UnknownDevice";
}

void TestModelCatalogue::usbIdToModel()
{
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, isV25Device);
    QFETCH(QString, model);
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(vid, pid, isV25Device), model);
}

void TestModelCatalogue::sharedUsbIdFollowsTheEdition()
{
    QCOMPARE(TBModelCatalogue::modelIdsForUsbId(0x5548, 0x6672),
             QStringList({"ZUL179", "U-Arc"}));
    const auto onlyUArc = [](const QString& m) { return m == "U-Arc"; };
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(0x5548, 0x6672, false, onlyUArc),
             QString("U-Arc"));
    const auto none = [](const QString&) { return false; };
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(0x5548, 0x6672, false, none), QString("ZUL179"));
    // The firmware generation decides before the edition does.
    const auto onlyOld = [](const QString& m) { return m == "KQT-TWO"; };
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(0x0B00, 0x1001, true, onlyOld),
             QString("KQT-TWOV25"));
}

void TestModelCatalogue::idsAreUniqueAndExact()
{
    const QStringList ids = TBModelCatalogue::modelIds();
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    QVERIFY(TBModelCatalogue::contains("QVox-W8"));
    QVERIFY(TBModelCatalogue::contains("QVox-W8 "));
    QVERIFY(!TBModelCatalogue::contains("qvox-w8"));
    QVERIFY(!TBModelCatalogue::contains("UnknownDevice"));
    QVERIFY(!TBModelCatalogue::contains(""));
    // Models reached only by name have no USB id.
    const TBModelInfo* network = TBModelCatalogue::find("RUVOSAL");
    QVERIFY(network);
    QVERIFY(!network->hasUsbId());
}

void TestModelCatalogue::displayNames()
{
    QCOMPARE(TBModelCatalogue::modelIdForDisplayName("TessaBoard[428]"),
             QString("TessaBoard[428]"));
    QCOMPARE(TBModelCatalogue::modelIdForDisplayName("QVox-W8E "), QString("QVox-W8E "));
    QVERIFY(TBModelCatalogue::modelIdForDisplayName("No Such Deck").isEmpty());
}

QTEST_GUILESS_MAIN(TestModelCatalogue)
#include "tst_modelcatalogue.moc"
