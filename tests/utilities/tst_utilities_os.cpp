// Desktop hand-overs without a shell, and what the programs handed over
// inherit; ending processes by their executable, and the installed
// applications of the XDG data folders.
#include "core/tblog.h"
#include "tburlopener.h"
#include "utilities.h"

#include "testfiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace TestFiles;

// Takes the place of the desktop's handler for file: URLs.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Guards urls. The slot appends under it and the tests read and clear the list under it, so a
    // call arriving on another thread could not meet a list in the middle of a change.
    QMutex mutex;
    // Holds addresses in order of arrival. Tests wait on its size and clear it after their checks,
    // because an entry left over would satisfy or upset the next wait.
    QList<QUrl> urls;

public slots:
    // Found by its name, given as the string "open" to setUrlHandler. It has to stay a slot with a
    // single QUrl parameter; a rename would still compile and only fail when an address is opened.
    void open(const QUrl& url)
    {
        QMutexLocker lock(&mutex);
        urls << url;
    }
};

// The tests share one scratch folder, tmp: scripts started by Utilities leave their results there
// as files, and the tests poll for them. Qt Test runs the slots in the order written, and changes
// to PATH, the XDG variables and the current directory last for the rest of the process.
class TestUtilitiesOs : public QObject
{
    Q_OBJECT

    QString tmp;
    // Registered by pointer with QDesktopServices, so it must live as long as a handler is set. As
    // a member it outlasts every test slot.
    UrlRecorder recorder;

    // The hostile names and arguments in these tests contain "touch X" or "touch Y". If a shell
    // ever interpreted one, an empty file of that name would appear in the working directory of
    // that shell, hence the search through several likely folders. A folder listed under two names
    // reports its file twice, which does no harm as callers expect an empty list.
    QStringList strayFiles() const
    {
        QStringList found;
        for (const QString& dir : {tmp, tmp + "/bin", QDir::homePath(), QDir::currentPath()}) {
            for (const char* name : {"X", "Y"}) {
                if (QFileInfo::exists(dir + "/" + name))
                    found << dir + "/" + name;
            }
        }
        return found;
    }

    // The script writes its arguments one per line to ran.part and then renames it. A rename
    // within one folder is atomic, so waitForRun() cannot see a half-written list. The target
    // folder comes from TB_TEST_TMP, which the started program therefore has to inherit.
    QString writeScript(const QString& name)
    {
        const QString path = tmp + "/bin/" + name;
        writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$TB_TEST_TMP/ran.part\"\n"
                        "mv \"$TB_TEST_TMP/ran.part\" \"$TB_TEST_TMP/ran\"\n");
        // Adds the owner's execute bit to whatever permissions the file already has; without it
        // the script could not be started by its path.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    // Returns the arguments of one run and deletes the result, so that the next call waits for a
    // new run. A run without arguments gives an empty list, while a timeout gives a marker that
    // equals none of the expected lists.
    QStringList waitForRun()
    {
        const QString ran = tmp + "/ran";
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(ran); }, 10000))
            return {"<did not run>"};
        // The script ends each argument with a newline, so "one\n" would split into "one" and an
        // empty part. Skipping empty parts drops that tail, but also any empty argument, so tests
        // should not pass one.
        const QStringList args = QString::fromUtf8(readFile(ran)).split('\n', Qt::SkipEmptyParts);
        QFile::remove(ran);
        return args;
    }

private slots:
    void initTestCase()
    {
        tmp = qEnvironmentVariable("TB_TEST_TMP");
        // An empty value would turn paths such as tmp + "/bin" into folders at the root of the
        // file system, so nothing is written before this check.
        QVERIFY(!tmp.isEmpty());
        QDir::setCurrent(tmp);
        // From here on file: URLs end up in the recorder instead of starting a real desktop
        // program.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("file");
    }

    void openFileRunsNoShell()
    {
        // Joins command substitution in both spellings, both kinds of quote and blanks. Pasted
        // into a shell command line in any quoting, some part of it would break the line or run a
        // touch.
        const QString name = "run me $(touch X) 'q\" `touch Y`.exe";
        const QString script = writeScript(name);
        // Each argument has its own trap: a blank that would split it, a substitution, and a quote
        // that would close a single-quoted string. Arriving intact they make exactly three lines
        // in the result.
        const QStringList args{"a b", "$(touch X)", "'; touch Y; '"};
        Utilities::openFile(script, false, args, false);
        QCOMPARE(waitForRun(), args);
        Utilities::openExecutableFile(script, {"one"});
        QCOMPARE(waitForRun(), QStringList{"one"});

        // A document goes to the desktop's handler as one file URL.
        const QString document = tmp + "/bin/notes $(touch X) 'q\".txt";
        writeFile(document, "text");
        // The two calls differ only in the second argument, and both must reach the handler, which
        // gives the two entries awaited below.
        Utilities::openFile(document, true, {}, false);
        Utilities::openFile(document, false, {}, false);
        // The lock is held only for each single poll, so the slot can append between polls.
        QVERIFY(QTest::qWaitFor([&] { QMutexLocker l(&recorder.mutex); return recorder.urls.size() == 2; }, 10000));
        {
            QMutexLocker lock(&recorder.mutex);
            // Comparing the local path shows that blanks, quotes and the dollar sign survived the
            // way into a URL and back.
            QCOMPARE(recorder.urls.at(0).toLocalFile(), document);
            QCOMPARE(recorder.urls.at(1).toLocalFile(), document);
            recorder.urls.clear();
        }
        // A path that does not exist does nothing.
        Utilities::openFile(tmp + "/missing $(touch X)", false, {}, false);
        QCOMPARE(strayFiles(), QStringList());
    }

    void webAddressesAndRequests()
    {
        QDesktopServices::setUrlHandler("https", &recorder, "open");
        Utilities::openWebUrl("  https://example.invalid/a b  ");
        QVERIFY(QTest::qWaitFor([&] { QMutexLocker l(&recorder.mutex); return !recorder.urls.isEmpty(); }, 10000));
        {
            QMutexLocker lock(&recorder.mutex);
            QCOMPARE(recorder.urls.at(0), QUrl("https://example.invalid/a b"));
            recorder.urls.clear();
        }
        // The logging check that follows needs an open that fails, so the recorder must no longer
        // take https addresses.
        QDesktopServices::unsetUrlHandler("https");

        // No handler and no desktop here: the failure is logged, its secrets masked.
        QVERIFY(TBLog::install(tmp + "/logs", "openurl"));
        Utilities::openWebUrl("https://example.invalid/cb?user=u&token=SECRET1&next=1");
        QFile log(TBLog::logFilePath());
        // The file is not open yet, so size() asks the file system at each poll and gives 0 while
        // the log does not exist.
        QVERIFY(QTest::qWaitFor([&] { return log.size() > 0; }, 10000));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        // Done before the content is checked, because a failing QVERIFY returns at once and would
        // leave the log installed for the tests after this one.
        TBLog::uninstall();
        QVERIFY2(logged.contains("https://example.invalid/cb?user=u&token=***&next=1"), logged.constData());
        QVERIFY(!logged.contains("SECRET1"));

        // One request per call, the method by number, JSON content type; other schemes refused.
        QTcpServer server;
        // No port is given, so the system picks a free one; serverPort() supplies it for the
        // address below.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QStringList requestLines;
        QStringList contentTypes;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                const QByteArray head = socket->readAll();
                const QList<QByteArray> lines = head.split('\n');
                requestLines << QString::fromLatin1(lines.value(0).trimmed());
                for (const QByteArray& line : lines) {
                    // Header names ignore case in HTTP, so the line is lowered for the comparison
                    // only. The 13 used to cut off the name is the length of "content-type:".
                    if (line.toLower().startsWith("content-type:"))
                        contentTypes << QString::fromLatin1(line.mid(13).trimmed());
                }
                // Closing after each answer makes the client connect anew for the next request, so
                // newConnection fires once per request.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
        const QString base = QString("http://127.0.0.1:%1/hook").arg(server.serverPort());
        Utilities::sendHttpReqult("file:///etc/passwd", 0);
        // Each round waits for its request and takes it off the list, so an extra request would
        // surface as a wrong line in the next round. Method 3, for example, must give "PUT /hook3
        // HTTP/1.1".
        for (int method : {1, 3, 4, 0}) {
            Utilities::sendHttpReqult(base + QString::number(method), method);
            QVERIFY(QTest::qWaitFor([&] { return !requestLines.isEmpty(); }, 10000));
            const QString line = requestLines.takeFirst();
            const QString verb = method == 1 ? "POST" : method == 3 ? "PUT" : method == 4 ? "DELETE" : "GET";
            QCOMPARE(line, QString("%1 /hook%2 HTTP/1.1").arg(verb).arg(method));
            // The slot adds this entry in the same call as the request line, so it is already
            // there once the wait above has ended.
            QCOMPARE(contentTypes.takeFirst(), QStringLiteral("application/json"));
        }
    }

    void handOversEndBeforeTheApplication()
    {
        // A quit right after requests went out: each has ended by the time the
        // application object is gone, so none runs on into the process's end.
        // The server answers late, and with an error, which the request logs.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            // With the socket as context, the timer is dropped if the connection goes away within
            // the half second.
            QTimer::singleShot(500, socket, [socket] {
                socket->write("HTTP/1.1 500 Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
        QProcess helper;
        helper.start(QStringLiteral(HANDOVER_EXIT),
                     {QString("http://127.0.0.1:%1/late").arg(server.serverPort()), QStringLiteral("8")});
        // Polling keeps this thread's event loop running, which the server needs to answer. A
        // blocking waitForFinished() would leave the helper's requests without a reply.
        QVERIFY(QTest::qWaitFor([&] { return helper.state() == QProcess::NotRunning; }, 120000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("8"));
    }

    void desktopEntriesStartWithoutShell()
    {
        const QString script = writeScript("app $(touch X)");
        const QString entry = tmp + "/xdg-home/applications/org.example.Run.desktop";
        // In a desktop entry \s stands for a blank, so the unquoted flag becomes --flag=$(touch Y)
        // and splits at that blank into two arguments. The quoted "two words" stays whole, and %f
        // vanishes as no file is passed. That leaves three arguments.
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Run\nExec=\"" + script.toUtf8()
                             + "\" \"two words\" --flag=$(touch\\sY) %f\n");
        // Lets the bare id used further down resolve to the entry just written under applications.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp + "/xdg-home"));
        Utilities::OpenApp(entry);
        QCOMPARE(waitForRun(), (QStringList{"two words", "--flag=$(touch", "Y)"}));
        Utilities::OpenApp("org.example.Run.desktop"); // by its id
        // A count is enough here, as the same entry's arguments were compared above; the timeout
        // marker would give 1.
        QCOMPARE(waitForRun().size(), 3);
        QCOMPARE(strayFiles(), QStringList());
    }

    void detachedStartsInheritNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a program") << "program";
        QTest::newRow("a desktop entry") << "entry";
        QTest::newRow("the address opener") << "address";
    }

    // A program handed over runs in a session of its own with only the
    // standard streams, although the program holds a descriptor any child
    // would otherwise inherit, and leaves no zombie behind once it ends.
    void detachedStartsInheritNothing()
    {
        QFETCH(QString, how);
        // Opened without O_CLOEXEC, so it would pass through fork and exec unless the starting
        // code closes it.
        const int inheritable = ::open("/dev/null", O_RDONLY);
        // A descriptor of 0 to 2 would be hidden among the standard streams expected below, and
        // the test would prove nothing.
        QVERIFY(inheritable > 2);
        const QString pidFile = tmp + "/pid";
        // The rows share this file name; a pid left by the previous row would end the wait too
        // early.
        QFile::remove(pidFile);
        // The name matters for the address row, where the script is found through PATH; the other
        // rows start it by its full path.
        const QString script = tmp + "/bin/xdg-open";
        // exec replaces the shell without changing its pid, so the number written by echo is also
        // that of the sleep process examined later.
        writeFile(script, "#!/bin/sh\necho $$ > \"$TB_TEST_TMP/pid.part\"\nmv \"$TB_TEST_TMP/pid.part\" \"$TB_TEST_TMP/pid\"\n"
                          "exec sleep 60\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        if (how == "program") {
            Utilities::openExecutableFile(script, {});
        } else if (how == "entry") {
            const QString entry = tmp + "/xdg-home/applications/org.example.Fds.desktop";
            writeFile(entry, "[Desktop Entry]\nType=Application\nName=Fds\nExec=\"" + script.toUtf8() + "\"\n");
            Utilities::OpenApp(entry);
        } else {
            // Put in front, so that this script is found before an xdg-open of the system.
            qputenv("PATH", QFile::encodeName(tmp + "/bin:") + qgetenv("PATH"));
            TBUrlOpener::install();
            QDesktopServices::openUrl(QUrl("https://example.org/"));
            QDesktopServices::unsetUrlHandler("https");
        }
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(pidFile); }, 10000));
        const QByteArray pid = readFile(pidFile).trimmed();
        const QString proc = "/proc/" + QString::fromLatin1(pid);
        // Until exec has happened the process is still the shell, which may hold its script open
        // as a further descriptor. Looking earlier could report a false leak.
        QVERIFY(QTest::qWaitFor([&] { return readFile(proc + "/cmdline").startsWith("sleep"); }, 10000));
        ::close(inheritable);
        QCOMPARE(QDir(proc + "/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), (QStringList{"0", "1", "2"}));
        // The program name stands in parentheses and may contain blanks, so the line is cut after
        // the last one. The rest begins with a blank, which makes index 0 empty, 1 the state, 2
        // the parent, 3 the process group and 4 the session.
        const QList<QByteArray> stat = readFile(proc + "/stat").split(')').last().split(' ');
        QCOMPARE(stat.value(4), pid);  // its session
        ::kill(pid.toInt(), SIGKILL);
        // A zombie keeps its /proc entry until it is reaped, so the folder disappears only if
        // someone collected the ended process.
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(proc); }, 10000));
    }

    void killByExecutable()
    {
        QDir().mkpath(tmp + "/a");
        QDir().mkpath(tmp + "/b");
        // Two copies with the same file name in different folders show that the whole path
        // decides. Being copies, they also keep other sleep processes on the machine out of reach.
        QVERIFY(QFile::copy("/bin/sleep", tmp + "/a/sleeper"));
        QVERIFY(QFile::copy("/bin/sleep", tmp + "/b/sleeper"));
        QProcess a, b, trapper;
        a.start(tmp + "/a/sleeper", {"60"});
        b.start(tmp + "/b/sleeper", {"60"});
        QVERIFY(a.waitForStarted(10000));
        QVERIFY(b.waitForStarted(10000));
        // A process that ignores SIGTERM needs the forced kill.
        QVERIFY(QFile::copy("/bin/sh", tmp + "/a/stubborn"));
        trapper.start(tmp + "/a/stubborn", {"-c", "trap '' TERM; while :; do sleep 1; done"});
        QVERIFY(trapper.waitForStarted(10000));

        Utilities::killProcessByPath(tmp + "/a/sleeper", false);
        QVERIFY(a.waitForFinished(10000));
        QCOMPARE(b.state(), QProcess::Running);

        Utilities::killProcessByPath(tmp + "/a/stubborn", true);
        QVERIFY(trapper.waitForFinished(10000));
        QCOMPARE(trapper.exitStatus(), QProcess::CrashExit);
        // On Unix, QProcess reports the signal number as exit code after a crash exit: 9 here,
        // where SIGTERM would have given 15.
        QCOMPARE(trapper.exitCode(), int(SIGKILL)); // the plain SIGTERM did not end it

        // Never the program itself, and nothing for a missing file.
        Utilities::killProcessByPath(QCoreApplication::applicationFilePath(), true);
        Utilities::killProcessByPath(tmp + "/missing", true);
        QCOMPARE(b.state(), QProcess::Running);
        b.kill();
        QVERIFY(b.waitForFinished(10000));
    }

    void installedApplicationsFromXdgFolders()
    {
        const QString first = tmp + "/xdg1";
        const QString second = tmp + "/xdg2";
        // The extra lines go at the end, where they still belong to the [Desktop Entry] group.
        const auto entry = [](const QByteArray& name, const QByteArray& extra = {}) {
            return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\nIcon=/nonexistent.png\n" + extra;
        };
        writeFile(first + "/applications/zeta.desktop", entry("Zeta"));
        writeFile(first + "/applications/vendor/alpha.desktop", entry("alpha"));
        writeFile(first + "/applications/hidden.desktop", entry("Hidden", "NoDisplay=true\n"));
        writeFile(first + "/applications/gone.desktop", entry("Gone", "Hidden=true\n"));
        writeFile(first + "/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=http://x\n");
        writeFile(first + "/applications/notes.txt", entry("Text"));
        // Has the same id as the entry in the first folder, which takes precedence, so this name
        // must not appear in the result.
        writeFile(second + "/applications/zeta.desktop", entry("Shadowed Zeta"));
        writeFile(second + "/applications/beta.desktop", entry("Beta"));
        // Points to a folder without entries, so that those written by earlier tests under
        // xdg-home are not counted.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp + "/empty-home"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(first + ":" + second));

        // Of the eight files written, NoDisplay, Hidden, the link type, the .txt ending and the
        // shadowed id rule out five. The load comes first because the lists read below are its
        // result.
        QCOMPARE(Utilities::loadInstalledApplications(), 3);
        const Utilities::InstalledApplications apps = Utilities::installedApplications();
        // The order ignores case; a plain comparison would put "alpha" last.
        QCOMPARE(apps.names, (QStringList{"alpha", "Beta", "Zeta"}));
        QCOMPARE(apps.paths, (QStringList{first + "/applications/vendor/alpha.desktop",
                                          second + "/applications/beta.desktop",
                                          first + "/applications/zeta.desktop"}));
        // An icon file that does not exist still gets its place, which keeps the three lists
        // aligned by index.
        QCOMPARE(apps.icons.size(), 3);

        QVERIFY(Utilities::getApplicationIcon(tmp + "/missing").isNull());
    }
};

QTEST_MAIN(TestUtilitiesOs)
#include "tst_utilities_os.moc"
