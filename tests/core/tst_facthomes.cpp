#include <QtTest>

#include "factcheck.h"

// Every fact of the program's tree in its one home, and no include up a floor.
class TestFactHomes : public QObject
{
    Q_OBJECT

private slots:
    void tree();
};

void TestFactHomes::tree()
{
    const QString root = QStringLiteral(TB_SOURCE_ROOT);
    const FactIds ids = FactCheck::programIds(root);
    // Ids that could not be read would let every literal pass.
    QVERIFY(!ids.models.isEmpty());
    QVERIFY(!ids.editions.isEmpty());
    QVERIFY(!ids.builtIns.isEmpty());

    const QVector<FactFault> faults = FactCheck::scan(root, ids);
    for (const FactFault& f : faults)
        qWarning().noquote() << f.toString();
    QCOMPARE(faults.size(), 0);
}

QTEST_GUILESS_MAIN(TestFactHomes)
#include "tst_facthomes.moc"
