/*
 * Builds archives with writeZip, or packs a real folder, and compares what ZipManager leaves on
 * disk. unPackage returns before it reports and then sends either unPackageFinish or
 * unPackageError, so its tests wait on signal spies. unPackageSync returns success directly and
 * gives the top folder name and the error text through optional pointers. Whole trees are
 * compared, so a refused archive that left a single file behind is noticed.
 */
#include "testfiles.h"
#include "zipentries.h"
#include "zipmanager.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Relative path -> content ("<dir>" for folders) of everything below `root`.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden and System bring in dot files and broken links, so such leftovers show up too.
    // Without FollowSymlinks the iterator does not descend into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test has to come before isDir, which follows a link and would report one to a
        // folder as a folder.
        QByteArray content = "<dir>";
        if (info.isSymLink())
            content = "<link>";
        else if (!info.isDir())
            content = TestFiles::readFile(path);
        // Keys are relative to root, so a source folder and its unpacked copy elsewhere compare
        // equal.
        files.insert(QDir(root).relativeFilePath(path), content);
    }
    return files;
}

} // namespace

// QList<ZipEntry> travels through the test data table as a variant, which needs the type declared
// to Qt.
Q_DECLARE_METATYPE(::ZipEntry)

class TestZipManager : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous folder with its content, so each test and
        // each data row starts on empty ones.
        m_work.reset(new QTemporaryDir);
        m_zips.reset(new QTemporaryDir);
        QVERIFY(m_work->isValid() && m_zips->isValid());
        m_target = m_work->filePath("target");
        QVERIFY(QDir().mkpath(m_target));
    }

    void refusesUnsafeArchives_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<qint64>("maxBytes");
        const int n = ZipManager::DefaultMaxEntries;
        const qint64 b = ZipManager::DefaultMaxTotalBytes;
        // Good entries come first: they must not be written either.
        const ZipEntry good{"pkg/good.txt", "fine"};
        QTest::newRow("dot-dot") << QList<ZipEntry>{good, {"../evil", "x"}} << n << b;
        QTest::newRow("dot-dot inside") << QList<ZipEntry>{good, {"pkg/../../evil", "x"}} << n << b;
        // On Unix a backslash is an ordinary character in a file name, yet the entry has to be
        // refused like "../evil".
        QTest::newRow("backslash dot-dot") << QList<ZipEntry>{good, {"..\\evil", "x"}} << n << b;
        // The table is built before init makes the folder for this row, so the path is a marker
        // that the test replaces.
        QTest::newRow("absolute") << QList<ZipEntry>{good, {"@WORK@/abs-evil", "x"}} << n << b;
        QTest::newRow("drive letter") << QList<ZipEntry>{good, {"C:/evil", "x"}} << n << b;
        // The third field is the Unix mode with its file type bits: 0120000 is a symlink, 0020000
        // a character device and 0010000 a fifo. The content of a symlink entry is the link's
        // target.
        QTest::newRow("symlink") << QList<ZipEntry>{good, {"pkg/link", "../../", 0120777}} << n << b;
        QTest::newRow("char device") << QList<ZipEntry>{good, {"pkg/tty", "", 0020644}} << n << b;
        QTest::newRow("fifo") << QList<ZipEntry>{good, {"pkg/fifo", "", 0010644}} << n << b;
        // Three entries against a cap of two.
        QTest::newRow("too many entries")
            << QList<ZipEntry>{good, {"pkg/a", "1"}, {"pkg/b", "2"}} << 2 << b;
        // The cap is 4096 bytes in total; this entry alone unpacks to 5000.
        QTest::newRow("too large") << QList<ZipEntry>{good, {"pkg/big", QByteArray(5000, 'z')}} << n
                                   << qint64(4096);
        QTest::newRow("empty") << QList<ZipEntry>{} << n << b;
    }
    void refusesUnsafeArchives()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(int, maxEntries);
        QFETCH(qint64, maxBytes);
        // An absolute entry points at the folder that holds the target.
        for (ZipEntry& e : entries)
            e.name.replace("@WORK@", m_work->path());
        const QString zipPath = m_zips->filePath("bad.zip");
        QVERIFY(writeZip(zipPath, entries));

        ZipManager zip;
        // The limits must be set before unPackage is called.
        zip.setLimits(maxEntries, maxBytes);
        QSignalSpy finished(&zip, &ZipManager::unPackageFinish);
        QSignalSpy failed(&zip, &ZipManager::unPackageError);
        zip.unPackage(zipPath, m_target + "/", "utf-8", QString(), true);
        QCOMPARE(failed.count() + finished.count(), 0); // never inside the call
        QVERIFY(failed.wait(10000));
        QVERIFY(!failed.first().first().toString().isEmpty());

        // A good archive on the same object is the marker that the first
        // one's report is over: still exactly one signal for it.
        QVERIFY(writeZip(m_zips->filePath("good.zip"), {{"other/x", "y"}}));
        zip.setLimits(ZipManager::DefaultMaxEntries, ZipManager::DefaultMaxTotalBytes);
        zip.unPackage(m_zips->filePath("good.zip"), m_work->filePath("second"), "utf-8", "", true);
        QVERIFY(finished.wait(10000));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.count(), 1);

        // Nothing outside the target, and nothing left inside it.
        QCOMPARE(QDir(m_work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 (QStringList{"second", "target"}));
        QCOMPARE(tree(m_target), (QMap<QString, QByteArray>{}));
    }

    // Within every cap, but more than the disk has free: refused before
    // anything is written, not once the disk is full.
    void refusesWhatTheDiskCannotHold()
    {
        const QString zipPath = m_zips->filePath("huge.zip");
        // The last field makes the archive claim 2^50 bytes for pkg/huge although it holds one, so
        // the test needs no large file.
        QVERIFY(writeZip(zipPath, {{"pkg/good.txt", "fine"}, {"pkg/huge", "x", 0100644, quint64(1) << 50}}));
        ZipManager zip;
        // Raises the byte cap out of the way, so that the check of free space is the one left to
        // refuse.
        zip.setLimits(ZipManager::DefaultMaxEntries, std::numeric_limits<qint64>::max());
        QString error;
        QVERIFY(!zip.unPackageSync(zipPath, m_target, "utf-8", QString(), true, nullptr, &error));
        // The wording tells this refusal from others, which would also return false.
        QVERIFY2(error.contains("bytes free"), qPrintable(error));
        QCOMPARE(tree(m_target), (QMap<QString, QByteArray>{}));
    }

    void packedFolderRoundTrips()
    {
        const QString source = m_work->filePath("src/my profile.sdProfile");
        TestFiles::writeFile(source + "/manifest.json", "{\"Name\": \"确定\"}");
        // The length is given because the data contains zero bytes, at which a plain string
        // conversion would stop.
        TestFiles::writeFile(source + "/Images/key 1.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\xff", 11));
        TestFiles::writeFile(source + "/.hidden", "h");
        TestFiles::writeFile(source + "/bin/run.sh", "#!/bin/sh\n");
        // Gives one file the executable bit, to check below that modes survive and are not handed
        // to the other files.
        QVERIFY(QFile::setPermissions(source + "/bin/run.sh",
                                      QFile::permissions(source + "/bin/run.sh") | QFile::ExeOwner));
        // An empty folder has no file to imply it, so it comes back only if the archive has an
        // entry for the folder itself.
        QVERIFY(QDir().mkpath(source + "/empty"));
        // A link inside the folder is left out rather than followed.
        QVERIFY(QFile::link(m_work->path(), source + "/outside"));

        ZipManager zip;
        const QString zipPath = m_zips->filePath("export.zip");
        QVERIFY(zip.package(source, zipPath));

        QSignalSpy finished(&zip, &ZipManager::unPackageFinish);
        QSignalSpy failed(&zip, &ZipManager::unPackageError);
        const QString target = m_target + "/";
        zip.unPackage(zipPath, target, QByteArray("utf-8"), "", true);
        QVERIFY(finished.wait(10000));
        // The signal gives the target exactly as passed, with its trailing slash, and then the
        // name of the top folder.
        QCOMPARE(finished.first(), (QVariantList{target, "my profile.sdProfile"}));

        QMap<QString, QByteArray> expected = tree(source);
        // tree lists the link as "<link>", while the unpacked copy must not have it.
        expected.remove("outside");
        QCOMPARE(tree(target + "my profile.sdProfile"), expected);
        QVERIFY(QFileInfo(target + "my profile.sdProfile/bin/run.sh").isExecutable());
        QVERIFY(!QFileInfo(target + "my profile.sdProfile/manifest.json").isExecutable());
        // Just the packed folder may be in the target: no working files or folders of the
        // unpacking remain.
        QCOMPARE(QDir(m_target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"my profile.sdProfile"});

        // Packing again replaces the archive with the same bytes.
        QFile first(zipPath);
        QVERIFY(first.open(QIODevice::ReadOnly));
        // Read before the second package call, which writes to the same path.
        const QByteArray before = first.readAll();
        QVERIFY(zip.package(source, zipPath));
        QFile second(zipPath);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), before);
        QCOMPARE(failed.count(), 0);
    }

    void overwriteFlagAndLinksInTheTarget()
    {
        const QString zipPath = m_zips->filePath("pkg.zip");
        QVERIFY(writeZip(zipPath, {{"pkg/", "", 040755}, {"pkg/file", "new"}}));

        // A link already in the target is replaced, not followed.
        const QString outside = m_work->filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::link(outside, m_target + "/pkg"));
        ZipManager zip;
        QString top;
        QString error;
        QVERIFY(zip.unPackageSync(zipPath, m_target, "utf-8", "", true, &top, &error));
        QCOMPARE(top, QString("pkg"));
        // Had the link been followed, pkg/file would have landed here.
        QVERIFY(QDir(outside).isEmpty());
        QVERIFY(!QFileInfo(m_target + "/pkg").isSymLink());

        // Without overwriting, an archive whose files exist is refused whole.
        TestFiles::writeFile(m_target + "/pkg/file", "mine");
        TestFiles::writeFile(m_target + "/pkg/keep", "kept");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already in"));
        QVERIFY(!zip.unPackageSync(zipPath, m_target, "utf-8", "", false, &top, &error));
        // The error names the clashing path. pkg/keep is not in the archive and so is no clash.
        QVERIFY(error.contains("pkg/file"));
        // The refused run must leave "mine" in place and not just return false.
        QCOMPARE(tree(m_target + "/pkg"), (QMap<QString, QByteArray>{{"file", "mine"}, {"keep", "kept"}}));

        // With it, files are replaced and the others stay.
        QVERIFY(zip.unPackageSync(zipPath, m_target, "utf-8", "", true, &top, &error));
        QCOMPARE(tree(m_target + "/pkg"), (QMap<QString, QByteArray>{{"file", "new"}, {"keep", "kept"}}));
    }

    void damagedOrMissingArchives()
    {
        const QString zipPath = m_zips->filePath("damaged.zip");
        QVERIFY(writeZip(zipPath, {{"pkg/a", QByteArray(4000, 'a')}, {"pkg/b", "b"}}));
        QFile f(zipPath);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The first match is the name in the entry's local header, ahead of the data. 5 skips the
        // name and 4 goes a little further in.
        const int at = bytes.indexOf("pkg/a") + 5 + 4; // into the compressed data
        bytes[at] = char(bytes[at] ^ 0x55);
        // Reading left the position at the end. Going back to 0 overwrites the bytes in place and
        // keeps the length.
        f.seek(0);
        f.write(bytes);
        f.close();

        ZipManager zip;
        QString error;
        QVERIFY(!zip.unPackageSync(zipPath, m_target, "utf-8", "", true, nullptr, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!zip.unPackageSync(m_zips->filePath("missing.zip"), m_target, "utf-8", "", true, nullptr, &error));
        QVERIFY(!zip.unPackageSync(zipPath, m_target, "no-such-codec", "", true, nullptr, &error));
        // Checked after the three failures together: pkg/b is intact in the archive, yet it must
        // not appear either.
        QCOMPARE(tree(m_target), (QMap<QString, QByteArray>{}));
    }

    void topNamePassesOverMacResourceFolder()
    {
        const QString zipPath = m_zips->filePath("mac.zip");
        QVERIFY(writeZip(zipPath, {{"__MACOSX/com.x.sdPlugin/._manifest.json", "r"},
                                   {"com.x.sdPlugin/manifest.json", "{}"}}));
        ZipManager zip;
        QString top;
        QVERIFY(zip.unPackageSync(zipPath, m_target, "utf-8", "", true, &top));
        // The __MACOSX entry comes first in the archive, so taking the first entry's folder would
        // give the wrong name.
        QCOMPARE(top, QString("com.x.sdPlugin"));
    }

private:
    // Archives live in m_zips, apart from m_work, so a listing of m_work shows just the target and
    // what unpacking made beside it.
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<QTemporaryDir> m_zips;
    QString m_target;
};

QTEST_GUILESS_MAIN(TestZipManager)
#include "tst_zipmanager.moc"
