// Pages of the loaded libraries taken out of the resident set: that they
// leave, that writable pages stay, and that the code runs the same afterwards.

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include "core/tbloadedlibraries.h"

namespace {

// KiB of the process's file-backed mappings, those of one library when a name
// is given: resident in the read-only ones (which may go), anonymous in the
// writable ones (relocated constants and data, which must stay).
struct Mappings
{
    qint64 readOnlyResident = 0;
    qint64 writableAnonymous = 0;
};

Mappings mappings(const QString& library = {})
{
    static const QRegularExpression header(
        QStringLiteral("^[0-9a-f]+-[0-9a-f]+ (\\S{4}) \\S+ \\S+ (\\d+)\\s*(.*)$"));
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    Mappings sums;
    bool counted = false, writable = false;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        const QRegularExpressionMatch match = header.match(line);
        if (match.hasMatch()) {
            counted = match.captured(2) != QLatin1String("0")
                      && (library.isEmpty() || match.captured(3).contains(library));
            writable = match.captured(1).contains(QLatin1Char('w'));
            continue;
        }
        if (!counted)
            continue;
        const qint64 kib = line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty)
                               .section(QLatin1Char(' '), 0, 0).toLongLong();
        if (!writable && line.startsWith(QLatin1String("Rss:")))
            sums.readOnlyResident += kib;
        else if (writable && line.startsWith(QLatin1String("Anonymous:")))
            sums.writableAnonymous += kib;
    }
    return sums;
}

// A key-sized picture through QtGui's code and its relocated virtual tables:
// a gradient, text, a turn.
QImage drawn()
{
    QImage image(96, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 64);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::darkRed);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("K1 12:00"));
    painter.end();
    return image.transformed(QTransform().rotate(90));
}

} // namespace

class TestLoadedLibraries : public QObject
{
    Q_OBJECT
private slots:
    void relocationTablesLeaveAndTheCodeRunsTheSame();
    void readOnlyPagesOfOneLibraryLeaveAndComeBack();
    void addressesOutsideLibrariesReleaseNothing_data();
    void addressesOutsideLibrariesReleaseNothing();
};

void TestLoadedLibraries::relocationTablesLeaveAndTheCodeRunsTheSame()
{
    const QImage before = drawn();
    const Mappings loaded = mappings();
    const std::size_t released = TBLoadedLibraries::releaseRelocationTables();
    const Mappings after = mappings();
    // Qt's libraries and this program carry well over a MiB of tables, all
    // read by the dynamic linker at start.
    QVERIFY2(released > 1024 * 1024, qPrintable(QString::number(released)));
    QVERIFY2(loaded.readOnlyResident - after.readOnlyResident >= qint64(released / 1024 / 2),
             qPrintable(QStringLiteral("%1 KiB -> %2 KiB, %3 KiB released")
                            .arg(loaded.readOnlyResident).arg(after.readOnlyResident).arg(released / 1024)));
    QVERIFY(after.writableAnonymous >= loaded.writableAnonymous);
    QCOMPARE(drawn(), before);
}

void TestLoadedLibraries::readOnlyPagesOfOneLibraryLeaveAndComeBack()
{
    const QString gui = QStringLiteral("libQt5Gui");
    const QImage before = drawn();
    const Mappings loaded = mappings(gui);
    using TrueMatrix = QTransform (*)(const QTransform&, int, int);
    const std::size_t released = TBLoadedLibraries::releaseReadOnlyPages(
        reinterpret_cast<const void*>(static_cast<TrueMatrix>(&QImage::trueMatrix)));
    const Mappings after = mappings(gui);
    QVERIFY2(released > 4 * 1024 * 1024, qPrintable(QString::number(released)));
    QVERIFY2(after.readOnlyResident * 4 < loaded.readOnlyResident,
             qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(loaded.readOnlyResident).arg(after.readOnlyResident)));
    QVERIFY(after.writableAnonymous >= loaded.writableAnonymous);
    QCOMPARE(drawn(), before);
    QVERIFY(mappings(gui).readOnlyResident > after.readOnlyResident);
}

void TestLoadedLibraries::addressesOutsideLibrariesReleaseNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("null") << 0;
    QTest::newRow("the heap") << 1;
    QTest::newRow("the stack") << 2;
}

void TestLoadedLibraries::addressesOutsideLibrariesReleaseNothing()
{
    QFETCH(int, kind);
    const auto heap = std::make_unique<int>(1);
    int stack = 2;
    const void* address = kind == 0 ? nullptr : kind == 1 ? static_cast<const void*>(heap.get()) : &stack;
    const Mappings loaded = mappings();
    QCOMPARE(TBLoadedLibraries::releaseReadOnlyPages(address), std::size_t(0));
    QCOMPARE(*heap, 1);
    QCOMPARE(stack, 2);
    QVERIFY(mappings().readOnlyResident >= loaded.readOnlyResident - 64);
}

QTEST_MAIN(TestLoadedLibraries)
#include "tst_loadedlibraries.moc"
