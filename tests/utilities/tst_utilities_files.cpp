// Copying and deleting: the refusals that keep a removal inside what the program
// owns, and the copy results the callers act on.
#include "utilities.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace TestFiles;

// init() deletes the program's whole data root and writes into the home folder, so these tests
// must run with home and data directories of their own. The marker file stands for everything the
// program does not own: the removal tests check that it is still there afterwards.
class TestUtilitiesFiles : public QObject
{
    Q_OBJECT

    QString root; // the data root
    // A file directly in the home folder, which no removal may take.
    QString marker;

private slots:
    // Runs before every data row, so the links and folders of the previous row are gone. The root
    // is emptied first, then given one profile, which the refusals must leave alone.
    void init()
    {
        root = Utilities::getAppDataPath();
        QDir(root).removeRecursively();
        writeFile(Utilities::getProfilesPath() + "/A.sdProfile/manifest.json", "{}");
        marker = QDir::homePath() + "/keep.txt";
        writeFile(marker, "keep");
    }

    void deletionRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("root") << QStringLiteral("/");
        // Cleans up to "/", so a comparison with the text as given would miss it.
        QTest::newRow("root, spelled long") << QStringLiteral("/tmp/..//");
        QTest::newRow("home") << QDir::homePath();
        QTest::newRow("home with a trailing separator") << QDir::homePath() + "/";
        // Removing the parent would take the data root along with it.
        QTest::newRow("holder of the data root") << QFileInfo(Utilities::getAppDataPath()).path();
        QTest::newRow("data home") << qEnvironmentVariable("XDG_DATA_HOME");
        // What a relative path means depends on the working directory, so it is refused whether or
        // not it exists.
        QTest::newRow("relative") << QStringLiteral("config");
        QTest::newRow("relative dot") << QStringLiteral(".");
    }

    // Both removal functions get the same path. No result of clearDirectory is looked at, so the
    // surviving files are what judge it.
    void deletionRefusals()
    {
        QFETCH(QString, path);
        QVERIFY(!Utilities::deletePath(path));
        Utilities::clearDirectory(path);
        QVERIFY(QFileInfo::exists(marker));
        QVERIFY(QFileInfo::exists(Utilities::getProfilesPath() + "/A.sdProfile/manifest.json"));
    }

    // A stored name must be one path component that resolves inside the profiles folder. The
    // accepted column tells what safeChild should answer.
    void storedNamesStayInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("profile") << "A.sdProfile" << true;
        QTest::newRow("model id") << "TessaBoard[428]" << true;
        // The target need not exist, since a name is also checked before something is created
        // under it.
        QTest::newRow("not yet there") << "B C.sdProfile" << true;
        QTest::newRow("up twice") << "../.." << false;
        QTest::newRow("up") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("empty") << "" << false;
        // Begins with a real folder but ends two levels above the profiles folder.
        QTest::newRow("nested") << "A.sdProfile/../../.." << false;
        QTest::newRow("absolute") << "/etc" << false;
        // An ordinary character in a Unix file name but a separator on Windows, so it is refused
        // as well.
        QTest::newRow("backslash") << "..\\.." << false;
        QTest::newRow("control") << "a\nb" << false;
        // A single harmless-looking component; only following the link shows that it leads to the
        // home folder. The next row's link stays within the profiles folder and is accepted.
        QTest::newRow("link outside") << "out" << false;
        QTest::newRow("link inside") << "in" << true;
    }

    void storedNamesStayInside()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const QString profiles = Utilities::getProfilesPath();
        QFile::link(QDir::homePath(), profiles + "/out");
        QFile::link(profiles + "/A.sdProfile", profiles + "/in");
        // A refused name comes back as an empty string, an accepted one as the folder and the name
        // joined.
        const QString child = Utilities::safeChild(profiles, name);
        QCOMPARE(!child.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(child, profiles + "/" + name);
        // The same name handed to the checked removal never leaves the folder.
        const bool removed = Utilities::deleteInside(profiles, profiles + "/" + name);
        // Only paths that leave the folder once cleaned must be refused. "." and "" clean to the
        // folder itself, without the trailing slash, and count as leaving; "/etc" becomes
        // profiles/etc and lies inside, so its result is left open.
        if (!QDir::cleanPath(profiles + "/" + name).startsWith(profiles + "/"))
            QVERIFY(!removed);
        QVERIFY(QFileInfo::exists(marker));
        QVERIFY(QFileInfo::exists(profiles));
    }

    void removalsDoWhatTheySay()
    {
        const QString profiles = Utilities::getProfilesPath();
        // A link goes, never what it points to.
        QVERIFY(QFile::link(QDir::homePath(), profiles + "/link"));
        QVERIFY(Utilities::deletePath(profiles + "/link"));
        // isSymLink looks at the link itself, whereas exists would follow it to the target.
        QVERIFY(!QFileInfo(profiles + "/link").isSymLink());
        QVERIFY(QFileInfo::exists(marker));

        // Read-only folders and files inside a tree do not stop the removal.
        writeFile(profiles + "/B.sdProfile/Images/x.png", "x");
        // On Unix, removing an entry needs write permission on the folder that holds it, so Images
        // without that permission blocks the deletion of x.png until the removal restores it.
        QFile::setPermissions(profiles + "/B.sdProfile/Images/x.png", QFileDevice::ReadOwner);
        QFile::setPermissions(profiles + "/B.sdProfile/Images", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(Utilities::deletePath(profiles + "/B.sdProfile"));
        QVERIFY(!QFileInfo::exists(profiles + "/B.sdProfile"));

        // clearDirectory takes the folder itself, never its parents.
        writeFile(Utilities::getUpdatePath() + "/tmp/a/b.bin", "b");
        Utilities::clearDirectory(Utilities::getUpdatePath() + "/tmp/a");
        QVERIFY(!QFileInfo::exists(Utilities::getUpdatePath() + "/tmp/a"));
        QVERIFY(QFileInfo::exists(Utilities::getUpdatePath() + "/tmp"));

        // deleteInside refuses a folder outside the data root as its root.
        QTemporaryDir outside;
        // The file does lie inside the folder that is passed, so the refusal can come only from
        // the folder being outside the data root.
        writeFile(outside.path() + "/f", "f");
        QVERIFY(!Utilities::deleteInside(outside.path(), outside.path() + "/f"));
        QVERIFY(QFileInfo::exists(outside.path() + "/f"));
        QVERIFY(Utilities::deleteInside(profiles, profiles + "/A.sdProfile"));
        QVERIFY(!Utilities::deleteInside(profiles, profiles)); // strictly inside

        // deleteFile takes plain files only; the full reset may remove the data root.
        QVERIFY(!Utilities::deleteFile(QString()));
        QVERIFY(!Utilities::deleteFile(profiles));
        // Comes last because it takes away everything the steps above work on.
        QVERIFY(Utilities::deletePath(root));
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(QFileInfo::exists(marker));
    }

    // The last argument allows overwriting. Without it an existing target makes the copy fail,
    // unless source and target are the same file.
    void copyFile()
    {
        const QString dir = Utilities::getDataPath();
        writeFile(dir + "/a", "new");
        writeFile(dir + "/b", "old");
        QVERIFY(Utilities::copyFile(dir + "/a", dir + "/a", false)); // same file
        // The same file spelled differently. A copy that cleared its target first would destroy
        // the source here, so the content is checked next.
        QVERIFY(Utilities::copyFile(dir + "/a", dir + "/./a", true));
        QCOMPARE(readFile(dir + "/a"), QByteArray("new"));
        QVERIFY(!Utilities::copyFile(dir + "/missing", dir + "/c", true));
        QVERIFY(!Utilities::copyFile(dir + "/a", dir + "/b", false));
        QCOMPARE(readFile(dir + "/b"), QByteArray("old"));
        QVERIFY(Utilities::copyFile(dir + "/a", dir + "/b", true));
        QCOMPARE(readFile(dir + "/b"), QByteArray("new"));
        // A target that cannot be replaced stays as it was.
        writeFile(dir + "/d/inner", "inner");
        // The target is a folder with a file in it, which a plain file cannot replace even with
        // overwriting allowed.
        QVERIFY(!Utilities::copyFile(dir + "/a", dir + "/d", true));
        QCOMPARE(readFile(dir + "/d/inner"), QByteArray("inner"));
        // The two are a and b; d is a folder and c was never made.
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 2); // no partial copy left behind
    }

    void copyDirectory()
    {
        const QString from = Utilities::getDataPath() + "/from";
        const QString to = Utilities::getDataPath() + "/to";
        writeFile(from + "/one.txt", "1");
        writeFile(from + "/sub/two.txt", "2");
        // Qt's folder listings skip hidden files unless asked for them, so this one shows that the
        // copy asks, at depth as well.
        writeFile(from + "/sub/deeper/.hidden", "3");
        QVERIFY(Utilities::copyDirectory(from, to, false));
        QCOMPARE(readFile(to + "/sub/deeper/.hidden"), QByteArray("3"));

        // The changed text tells the old copy from the new one in the checks that follow.
        writeFile(from + "/one.txt", "1b");
        QVERIFY(!Utilities::copyDirectory(from, to, false)); // existing targets count as failures
        QCOMPARE(readFile(to + "/one.txt"), QByteArray("1"));
        QVERIFY(Utilities::copyDirectory(from, to, true));
        QCOMPARE(readFile(to + "/one.txt"), QByteArray("1b"));

        // One target file that cannot be written fails the copy; the rest is copied.
        QFile::remove(to + "/sub/two.txt");
        // Turns two.txt in the target into a folder that is not empty, so the source file of that
        // name cannot take its place.
        QDir().mkpath(to + "/sub/two.txt/blocker");
        writeFile(from + "/sub/three.txt", "3");
        QVERIFY(!Utilities::copyDirectory(from, to, true));
        QCOMPARE(readFile(to + "/sub/three.txt"), QByteArray("3"));

        // A target folder that cannot be created, a missing source, a copy into itself.
        writeFile(Utilities::getDataPath() + "/file", "f");
        // The parent in this target path is a plain file, so no folder can be made below it.
        QVERIFY(!Utilities::copyDirectory(from, Utilities::getDataPath() + "/file/x", true));
        QVERIFY(!Utilities::copyDirectory(from + "/missing", to, true));
        // Copying into a folder below the source would keep meeting its own output. The refusal
        // has to come before the target is created, as the next check shows.
        QVERIFY(!Utilities::copyDirectory(from, from + "/sub/inner", true));
        QVERIFY(!QFileInfo::exists(from + "/sub/inner"));
    }

    // The newer column is true only when the second version is later than the first.
    void jsonAndVersions_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("newer");
        QTest::newRow("newer patch") << "1.2.3" << "1.2.4" << true;
        // The parts 9 and 10 are compared as numbers; as text "10" would sort before "9" and the
        // update would be missed.
        QTest::newRow("numbers, not text") << "1.9" << "1.10" << true;
        QTest::newRow("older") << "2.0" << "1.99" << false;
        QTest::newRow("equal") << "1.0" << "1.0" << false;
        QTest::newRow("missing part is 0") << "1.0" << "1.0.0" << false;
        QTest::newRow("longer and newer") << "1.0" << "1.0.1" << true;
        // An empty version is not treated as 0, which would make 1.0 newer. With either side empty
        // the answer is false.
        QTest::newRow("empty current") << "" << "1.0" << false;
        QTest::newRow("empty other") << "1.0" << "" << false;
    }

    void jsonAndVersions()
    {
        QFETCH(QString, current);
        QFETCH(QString, other);
        QFETCH(bool, newer);
        QCOMPARE(Utilities::compareVersion(current, other), newer);

        const QString file = Utilities::getDataPath() + "/x.json";
        writeFile(file, R"({"Category":"Tools","n":3,"com.a.b":{"Name":"Run"}})");
        QCOMPARE(Utilities::readJsonFileValue(file, "Category"), QStringLiteral("Tools"));
        // Only strings are returned: a number gives an empty string, as does a missing file.
        QCOMPARE(Utilities::readJsonFileValue(file, "n"), QString());
        QCOMPARE(Utilities::readJsonFileValue(file + "x", "Category"), QString());
        // The dots belong to the key and are not a path through nested objects.
        QCOMPARE(Utilities::readJsonFileSubValue(file, "com.a.b", "Name"), QStringLiteral("Run"));
        QCOMPARE(Utilities::readJsonFileSubValue(file, "com.a.c", "Name"), QString());
    }
};

QTEST_GUILESS_MAIN(TestUtilitiesFiles)
#include "tst_utilities_files.moc"
