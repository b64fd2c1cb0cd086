// The vMix template installer in process against the local HTTP fake: the
// download in byte ranges, unpacking and the copy into the vMix folder; the
// failures and where they leave the window; the folder from a drop or a
// dialog; closing and quitting while a download hangs.
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "fakehttpkit.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "languageutilities.h"
#include "streaming/vmixplugininstaller.h"
#include "utilities.h"
#include "zipentries.h"

#include <QApplication>
#include <QDirIterator>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Upper limit in milliseconds for waiting on downloads, unpacking and closed connections. The
// waits end as soon as their condition holds, so a large value costs time only when a test fails.
constexpr int kWait = 10000;
// The fake serves the archive under this name and the installer keeps its copy under the same one,
// which is what archivePath() relies on.
const QString Archive = QStringLiteral("TessaBoard-vMix-Template.zip");

// Expected texts come from the same translator as the window's labels, so the tests follow a
// change in the wording. The language has to be set first, which initTestCase() does before any
// data function or test calls this.
QString tr8(const char* key, const char* zh)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(zh));
}

QString notDownloaded() { return tr8("NotDownload", "未下载"); }
QString notFilled() { return tr8("NotFilled", "未填写"); }
QString notStarted() { return tr8("InstallationNotStarted", "未开始安装"); }
QString cannotInstall() { return tr8("PluginCannotBeInstalled", "无法安装插件，请确保已下载插件并且已输入插件安装目录。"); }

// The template: a top folder with three files, one of them a level down.
const QList<ZipEntry> Template = {
    {"vMixTemplate/", {}, 040755},
    {"vMixTemplate/TessaBoard.vmix", "<vmix>keys</vmix>"},
    {"vMixTemplate/readme.txt", QByteArray(70000, 'r')},
    {"vMixTemplate/Scripts/start.vb", "Sub Main\nEnd Sub\n"},
};

} // namespace

// QTest::addColumn and QFETCH need the list type to be known to the meta type system. The macro
// specialises a Qt template and has to stand at global scope, which is why the unnamed namespace
// is closed before it and opened again after it.
Q_DECLARE_METATYPE(QList<ZipEntry>)

namespace {

void setTemplateUrl(const QString& url)
{
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("vMix/templateUrl"), url);
    // Forces the value onto disk at once, so the installer finds the new address when it reads the
    // settings through an object of its own.
    settings.sync();
}

// Every file and folder below the data root, relative to it.
QStringList dataRootEntries()
{
    QStringList out;
    const QString root = Utilities::getAppDataPath();
    // Hidden and system entries are included so that dot files, and links whose target is missing,
    // show up as well; a stray file of that kind would otherwise slip through the comparisons made
    // before and after.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator gives entries in no fixed order, so they are sorted to make the result
    // repeatable.
    out.sort();
    return out;
}

// A file that cannot be opened gives a marker text and not an empty array, so a missing file is
// not mistaken for an empty one and shows plainly in a failed comparison.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void makeExecutable(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // The owner's execute bit is added to the permissions the file was created with; without it a
    // search along PATH would pass over the stub.
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
}

} // namespace

// One fake server and one temporary folder serve the whole class, while each test builds its own
// window. What the tests share, namely the server's log and switches, the stored address and the
// installer's work folder, is reset in init(). Widgets are found by object name, so renaming one
// in the window breaks the helpers below.
class TestVMixInstaller : public QObject
{
    Q_OBJECT

    FakeHttp http;
    // Not emptied between tests, so they use names of their own inside it, such as "vmix",
    // "failures-vmix" and "dialogs". The folder is deleted together with the test object.
    QTemporaryDir work;

    QString downloadState(vMixPluginInstaller& w) const { return label(w, "downloadStateLabel"); }
    QString installDir(vMixPluginInstaller& w) const { return label(w, "installDirLabel"); }
    QString result(vMixPluginInstaller& w) const { return label(w, "installResultLabel"); }
    static QString label(vMixPluginInstaller& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
    static QPushButton* button(vMixPluginInstaller& w, const char* name) { return w.findChild<QPushButton*>(name); }
    static QLineEdit* field(vMixPluginInstaller& w) { return w.findChild<QLineEdit*>("installPathEdit"); }
    static QString archivePath() { return vMixPluginInstaller::workFolder() + '/' + Archive; }

    // Downloads and waits for the unpacked template.
    static bool downloadTemplate(vMixPluginInstaller& w)
    {
        // The click returns when the download itself is over, because the handler runs its own
        // event loop meanwhile. The wait that follows covers the unpacking, and a failure text in
        // the label ends it with false after the time limit.
        QTest::mouseClick(button(w, "downloadButton"), Qt::LeftButton);
        return QTest::qWaitFor([&] { return label(w, "downloadStateLabel") == tr8("Downloaded", "已下载"); }, kWait);
    }
    // The fake logs a range under this name when its connection is closed early. The stalled
    // downloads use it to see from the server's side that the installer really let go.
    QStringList closedConnections() const { return http.ranges(QStringLiteral("CLOSED")); }

    // Sends a drag of this mime data over the window and drops it.
    static bool dragAndDrop(vMixPluginInstaller& w, QMimeData* data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        // A refused enter event ends the attempt, as in a real drag, where a widget that refuses
        // it gets no drop. Events sent this way have no source widget, so they look like a drag
        // from another program.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &drop);
        return drop.isAccepted();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(http.start());
        QVERIFY(writeZip(http.filePath(Archive), Template));
        LanguageUtilities::instance()->initLanguage(TBCoreConfiguration::getSoftwareUUID());
        // Set explicitly after the tables are loaded, so the locale of the machine does not decide
        // which texts are compared.
        LanguageUtilities::instance()->setCurrentLanguage(QStringLiteral("en"));
        // Shipped editions name no host: nothing is fetched until the settings do.
        QCOMPARE(TBCoreConfiguration::getVMixTemplateUrl(), QString());
    }

    void init()
    {
        // The installer's online check is pointed at this machine, so the tests need no network.
        // The failures test replaces the host in its "offline" row, and this line puts it back
        // before the next test.
        qputenv("TB_ONLINE_PROBE_HOST", "localhost");
        http.clearLog();
        http.setSwitches({});
        setTemplateUrl(http.url(Archive));
        // Removes an archive or unpacked template left by the test before, so that a check for
        // their presence speaks of the current test.
        Utilities::deletePath(vMixPluginInstaller::workFolder());
        CustomMessageBox::setTestAnswers({});
    }

    void cleanup()
    {
        // Qt Test calls cleanup() after a failed test too, so prepared dialog answers do not leak
        // into the next one.
        TBStandardDialogs::clearTestAnswers();
        CustomMessageBox::clearTestAnswers();
    }

    void installsTheTemplate()
    {
        // Taken after init() has written the address, so the settings file already counts as
        // present and is not reported as something the installer added.
        const QStringList before = dataRootEntries();
        vMixPluginInstaller w;
        w.showInstaller();
        QCOMPARE(w.windowTitle(), tr8("vMixPluginInstaller", "vMix Plugin Installer"));
        QCOMPARE(w.size(), QSize(800, 600));
        QCOMPARE(downloadState(w), notDownloaded());
        QTest::mouseClick(button(w, "downloadButton"), Qt::LeftButton);
        // The call has returned with the archive whole; unpacking goes on.
        const qint64 size = QFileInfo(http.filePath(Archive)).size();
        QCOMPARE(http.ranges(QStringLiteral("HEAD")).size(), 1);
        QStringList gets = http.ranges();
        // The parts are requested in parallel and may arrive in any order, so the log is sorted
        // before it is compared.
        gets.sort();
        // The first three parts have equal length and the last takes the remainder. With 1003
        // bytes the chunk is 250 and the ranges are 0-249, 250-499, 500-749 and 750-1002; both
        // ends are inclusive, hence the "- 1".
        const qint64 chunk = size / 4;
        QCOMPARE(gets, QStringList({QStringLiteral("bytes=0-%1").arg(chunk - 1),
                                    QStringLiteral("bytes=%1-%2").arg(chunk).arg(2 * chunk - 1),
                                    QStringLiteral("bytes=%1-%2").arg(2 * chunk).arg(3 * chunk - 1),
                                    QStringLiteral("bytes=%1-%2").arg(3 * chunk).arg(size - 1)}));
        auto* bar = w.findChild<QProgressBar*>("progressBar");
        QCOMPARE(bar->maximum(), int(size));
        QCOMPARE(bar->value(), int(size));
        // This text can be checked only because no event loop has run since the click returned;
        // the unpacking reports its end through the event loop, which the next line starts.
        QCOMPARE(downloadState(w), tr8("DecompressionPlugin", "插件下载完成，正在解压..."));
        QTRY_COMPARE_WITH_TIMEOUT(downloadState(w), tr8("Downloaded", "已下载"), kWait);
        // A byte comparison shows that the parts were put together in the right order, which the
        // size alone would not.
        QCOMPARE(readAll(archivePath()), readAll(http.filePath(Archive)));
        QVERIFY(QFileInfo(vMixPluginInstaller::unpackFolder()).isDir());

        const QString target = work.filePath(QStringLiteral("vmix"));
        QTest::keyClicks(field(w), target);
        QCOMPARE(installDir(w), target);
        QTest::mouseClick(button(w, "installButton"), Qt::LeftButton);
        QCOMPARE(result(w), tr8("PluginInstallationComplete", "插件安装完成，请重启 vMix"));
        for (const ZipEntry& e : Template) {
            if (!e.name.endsWith('/'))
                QCOMPARE(readAll(target + e.name.mid(e.name.indexOf('/'))), e.content);
        }
        // A successful install puts the window back to its starting state, so a further install
        // needs a new download.
        QCOMPARE(downloadState(w), notDownloaded());
        QCOMPARE(installDir(w), notFilled());
        QCOMPARE(field(w)->text(), QString());

        // Nothing of the installer's outside its own folder.
        QStringList added;
        for (const QString& entry : dataRootEntries()) {
            if (!before.contains(entry))
                added << entry;
        }
        for (const QString& entry : added)
            QVERIFY2(entry == "update" || entry.startsWith("update/vMix"), qPrintable(entry));
        w.close();
        QVERIFY(!QFileInfo::exists(vMixPluginInstaller::unpackFolder()));
        QVERIFY(QFileInfo::exists(archivePath()));
    }

    void closingRemovesTheUnpackedTemplate()
    {
        vMixPluginInstaller w;
        w.showInstaller();
        QVERIFY(downloadTemplate(w));
        QVERIFY(QFileInfo(vMixPluginInstaller::unpackFolder()).isDir());
        // Here nothing has been installed before closing. The unpacked copy goes all the same,
        // while the archive stays; even so the label returns to "not downloaded", since there is
        // no longer a template to install from.
        w.close();
        QVERIFY(!QFileInfo::exists(vMixPluginInstaller::unpackFolder()));
        QVERIFY(QFileInfo::exists(archivePath()));
        QCOMPARE(downloadState(w), notDownloaded());
    }

    void aRetriedPartIsNoFailure()
    {
        // The second quarter's first attempt breaks off; the part is fetched again.
        const qint64 chunk = QFileInfo(http.filePath(Archive)).size() / 4;
        // The switch applies to the request starting at this offset: its connection breaks after
        // 100 bytes, once. Four parts and one repeat make the five requests counted below, and the
        // final comparison shows that the 100 bytes already received did no harm to the result.
        http.setSwitches({{"/" + Archive, QJsonObject{{"dropOnce", QJsonObject{{"start", chunk}, {"after", 100}}}}}});
        vMixPluginInstaller w;
        w.showInstaller();
        QVERIFY(downloadTemplate(w));
        QCOMPARE(http.ranges().size(), 5);
        QCOMPARE(readAll(archivePath()), readAll(http.filePath(Archive)));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("address");  // "" none; else a file on the fake
        QTest::addColumn<QString>("probeHost");
        QTest::addColumn<QList<ZipEntry>>("archive");
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("state");       // the download label afterwards
        QTest::addColumn<bool>("requests");       // anything asked of the fake
        QTest::addColumn<QString>("folder");      // typed before install ("": none)
        QTest::addColumn<QString>("installed");   // the result label after install
        using Entries = QList<ZipEntry>;
        const QString invalid = tr8("InvalidDownloadAddress", "无效的下载地址");
        const QString failed = tr8("DecompressionFailed", "插件解压失败：");
        const QString good = QStringLiteral("vmix");
        // An empty archive list means that the fake has no such file. The state is compared as a
        // prefix, because some texts carry a reason or a number after it. In the two rows without
        // a usable address no request may reach the fake.
        QTest::newRow("no address") << "" << "localhost" << Entries{} << QJsonObject{} << invalid << false << good
                                    << cannotInstall();
        QTest::newRow("an address without a file name") << "/" << "localhost" << Entries{} << QJsonObject{}
                                                        << invalid << false << good << cannotInstall();
        // The archive is there to be fetched, but names under ".invalid" do not resolve, so the
        // installer has to stop at the online check without sending a request.
        QTest::newRow("offline") << "t.zip" << "offline.invalid" << Template << QJsonObject{}
                                 << tr8("EnsureNetworkCanWork", "请确保网络能正常使用！") << false << good
                                 << cannotInstall();
        // 203 is Qt's QNetworkReply::ContentNotFoundError, the code a reply carries for HTTP
        // status 404; the label shows this number and not the HTTP one.
        QTest::newRow("not found") << "t.zip" << "localhost" << Entries{} << QJsonObject{{"status", 404}}
                                   << tr8("DownloadError_", "下载插件时出现错误：") + "203" << true << good
                                   << cannotInstall();
        // One bad entry spoils the whole archive: "top/ok.txt" is harmless, yet nothing can be
        // installed afterwards, because the template counts as not unpacked.
        QTest::newRow("an entry climbing out")
            << "t.zip" << "localhost" << Entries{{"top/", {}, 040755}, {"top/ok.txt", "ok"}, {"../evil.txt", "evil"}}
            << QJsonObject{} << failed << true << good << cannotInstall();
        // Mode 0120777 marks a symbolic link, whose content is the path it points to. The archive
        // is refused because of it, so no link from a download ends up on disk.
        QTest::newRow("a link entry")
            << "t.zip" << "localhost" << Entries{{"top/", {}, 040755}, {"top/link", "/etc/passwd", 0120777}}
            << QJsonObject{} << failed << true << good << cannotInstall();
        // The same contents as in the rows that succeed, served under a name that does not end in
        // ".zip". The download is kept and reported, but it is not unpacked and so cannot be
        // installed.
        QTest::newRow("not a zip") << "t.tar" << "localhost" << Template << QJsonObject{}
                                   << tr8("DownloadedPlugin", "已下载插件") << true << good << cannotInstall();
        QTest::newRow("no folder typed") << "t.zip" << "localhost" << Template << QJsonObject{}
                                         << tr8("Downloaded", "已下载") << true << "" << cannotInstall();
        QTest::newRow("a relative folder") << "t.zip" << "localhost" << Template << QJsonObject{}
                                           << tr8("Downloaded", "已下载") << true << "relative/vmix"
                                           << cannotInstall();
        // Download and unpacking succeed here, and the copy itself fails because a plain file has
        // the name of the target folder. This gives the installation error and not the "cannot
        // install" text of the other rows.
        QTest::newRow("a file where the folder should be")
            << "t.zip" << "localhost" << Template << QJsonObject{} << tr8("Downloaded", "已下载") << true << "file"
            << tr8("PluginInstallationError", "插件安装出错，请尝试手动安装");
    }

    void failures()
    {
        QFETCH(QString, address);
        QFETCH(QString, probeHost);
        QFETCH(QList<ZipEntry>, archive);
        QFETCH(QJsonObject, switches);
        QFETCH(QString, state);
        QFETCH(bool, requests);
        QFETCH(QString, folder);
        QFETCH(QString, installed);
        qputenv("TB_ONLINE_PROBE_HOST", probeHost.toLatin1());
        // The bool serves as an index: for "/" it is 1 and leaves an empty file name, for "t.zip"
        // it is 0 and leaves the name whole. An empty address clears the setting instead.
        setTemplateUrl(address.isEmpty() ? QString() : http.url(address.mid(address.startsWith('/'))));
        if (!archive.isEmpty())
            QVERIFY(writeZip(http.filePath(address), archive));
        else if (!address.isEmpty() && address != "/")
            QFile::remove(http.filePath(address));
        if (!switches.isEmpty())
            http.setSwitches({{"/" + address, switches}});
        const QString outside = QFileInfo(Utilities::getUpdatePath()).absolutePath();
        const QStringList before = dataRootEntries();

        vMixPluginInstaller w;
        w.showInstaller();
        QTest::mouseClick(button(w, "downloadButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(downloadState(w).startsWith(state), kWait);
        // An unpacking refusal names its reason.
        if (state == tr8("DecompressionFailed", "插件解压失败："))
            QVERIFY(downloadState(w).size() > state.size());
        // Compares both ways: rows that are turned down early must leave the log empty, and the
        // others must have reached the server.
        QCOMPARE(!http.requests().isEmpty(), requests);
        QCOMPARE(w.findChild<QLabel*>("installResultLabel")->text(), notStarted());
        QVERIFY(!QFileInfo::exists(outside + "/evil.txt"));
        for (const QString& entry : dataRootEntries()) {
            if (!before.contains(entry))
                QVERIFY2(entry == "update" || entry.startsWith("update/vMix/") || entry == "update/vMix",
                         qPrintable(entry));
            QVERIFY2(!entry.endsWith("evil.txt"), qPrintable(entry));
        }

        // An empty text and "relative/vmix" are typed as they stand. "vmix" and "file" are only
        // keywords and turn into absolute paths in the work folder, the second one occupied by a
        // real file.
        QString typed = folder;
        if (folder == "vmix") {
            typed = work.filePath(QStringLiteral("failures-vmix"));
        } else if (folder == "file") {
            typed = work.filePath(QStringLiteral("plain-file"));
            QFile plain(typed);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        field(w)->setText(typed);
        QTest::mouseClick(button(w, "installButton"), Qt::LeftButton);
        QCOMPARE(result(w), installed);
        // A refused install must not even create the target folder, so this holds for the rows
        // that typed it as well as for the others.
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("failures-vmix"))));
        if (folder == "file") {
            // Still downloaded and unpacked: a good folder now succeeds.
            field(w)->setText(work.filePath(QStringLiteral("second-try")));
            QTest::mouseClick(button(w, "installButton"), Qt::LeftButton);
            QCOMPARE(result(w), tr8("PluginInstallationComplete", "插件安装完成，请重启 vMix"));
            QCOMPARE(readAll(work.filePath(QStringLiteral("second-try/TessaBoard.vmix"))), Template.at(1).content);
        }
    }

    void drops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("folder");  // relative to the work folder
        QTest::newRow("the program") << "program" << true << "vMix";
        QTest::newRow("a link to the program") << "link" << true << "vMix";
        QTest::newRow("the folder") << "folder" << true << "vMix";
        QTest::newRow("a desktop entry") << "desktop" << true << "vMix";
        QTest::newRow("a desktop entry naming a program on PATH") << "desktop-path" << true << "vMix";
        // A file that is no program is accepted too, and its own folder is taken. Refusal is left
        // for text that names no path and for a path that does not exist.
        QTest::newRow("a plain file") << "plain" << true << "other";
        QTest::newRow("a file url") << "url" << true << "vMix";
        QTest::newRow("plain text") << "text" << false << "";
        QTest::newRow("a missing file") << "missing" << false << "";
    }

    void drops()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("vMix/vMix64"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("vMix"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
        makeExecutable(program);
        // The link, the desktop entries and the notes lie in "other", while the program lies in
        // "vMix". If a link or an entry were not followed to its program, the field would show
        // "other" and the row would fail.
        QVERIFY(QFile::link(program, dir.filePath(QStringLiteral("other/vMix-link"))));
        QFile plain(dir.filePath(QStringLiteral("other/notes.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const auto desktop = [&](const QString& name, const QString& exec) {
            const QString path = dir.filePath("other/" + name + ".desktop");
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Desktop entries usually end the command with a placeholder such as %U, which has to
            // be dropped before the program is looked up. The file is closed, and so written out,
            // when the function returns.
            f.write("[Desktop Entry]\nType=Application\nName=vMix\nExec=" + exec.toUtf8() + " %U\n");
            return path;
        };
        const QByteArray oldPath = qgetenv("PATH");
        // The folder of the stub goes to the front of PATH, so the bare name "vMix64" in one of
        // the desktop entries can be found.
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("vMix"))) + ":" + oldPath);

        const QMap<QString, QString> dropped{
            {"program", "file://" + program},
            {"link", "file://" + dir.filePath(QStringLiteral("other/vMix-link"))},
            {"folder", "file://" + dir.filePath(QStringLiteral("vMix"))},
            {"desktop", "file://" + desktop("vmix", program)},
            {"desktop-path", "file://" + desktop("vmix-on-path", QStringLiteral("vMix64"))},
            {"plain", "file://" + dir.filePath(QStringLiteral("other/notes.txt"))},
            {"text", "just some words"},
            {"missing", "file://" + dir.filePath(QStringLiteral("vMix/gone"))},
        };
        vMixPluginInstaller w;
        w.showInstaller();
        QMimeData data;
        if (kind == "url")
            data.setUrls({QUrl::fromLocalFile(program)});
        else
            data.setText(dropped.value(kind));
        const bool result = dragAndDrop(w, &data);
        // Put back before the first comparison, because a failed QCOMPARE leaves the function at
        // once and later tests would run with the changed PATH.
        qputenv("PATH", oldPath);
        QCOMPARE(result, accepted);
        // The temporary folder may itself be reached through a link, and the window reports
        // resolved paths, so the expected one is resolved too.
        const QString expected = folder.isEmpty() ? QString() : QDir(dir.path()).canonicalPath() + "/" + folder;
        QCOMPARE(field(w)->text(), expected);
        QCOMPARE(installDir(w), expected.isEmpty() ? notFilled() : expected);
    }

#ifdef TB_REAL_DRAG
    // Only a drag the toolkit runs has a source; the display's drag loop runs it.
    void aDragFromTheWindowItselfIsRefused()
    {
        vMixPluginInstaller w;
        w.showInstaller();
        auto* data = new QMimeData;
        data->setText("file://" + work.path());
        // The field is named as the drag's source, so the window can tell that the drag began
        // inside itself. The drag takes over the mime data in setMimeData().
        auto* drag = new QDrag(field(w));
        drag->setMimeData(data);
        bool fromTheWindow = false;
        bool accepted = true;
        // The timer fires inside the event loop that exec() runs. Only there is a drag in
        // progress, so the event built here reports the field as its source. Escape then ends the
        // drag and lets exec() return. The two flags start with the wrong values, so the test
        // fails if this code does not run.
        QTimer::singleShot(0, &w, [&] {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &enter);
            fromTheWindow = enter.source() == field(w);
            accepted = enter.isAccepted();
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        drag->exec(Qt::CopyAction);
        QVERIFY(fromTheWindow);
        QVERIFY(!accepted);
        QCOMPARE(field(w)->text(), QString());
    }
#endif

    void dialogsFillTheField_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");      // relative to the work folder
        QTest::addColumn<QString>("folder");      // the field afterwards
        QTest::addColumn<QString>("remembered");  // the open-file folder afterwards
        // The folder dialog fills in the chosen folder but remembers the one above it, so
        // "dialogs/vMix" leaves "dialogs/" for the next dialog.
        QTest::newRow("folder dialog") << "selectDirButton" << "dialogs/vMix" << "dialogs/vMix" << "dialogs/";
        QTest::newRow("file dialog, the program") << "selectFileButton" << "dialogs/vMix/vMix64" << "dialogs/vMix"
                                                  << "dialogs/vMix/";
        // The two results part ways for a link: the field gets the folder of the program it points
        // to, while the remembered folder is the one where the link was picked.
        QTest::newRow("file dialog, a link") << "selectFileButton" << "dialogs/link" << "dialogs/vMix"
                                             << "dialogs/";
        QTest::newRow("cancelled") << "selectDirButton" << "" << "" << "";
    }

    void dialogsFillTheField()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        QFETCH(QString, folder);
        QFETCH(QString, remembered);
        const QString root = QDir(work.path()).canonicalPath() + "/";
        QVERIFY(QDir().mkpath(root + "dialogs/vMix"));
        // The rows share the work folder and QFile::link() fails if the name exists, so the
        // program and its link are created for the first row alone.
        if (!QFileInfo::exists(root + "dialogs/vMix/vMix64")) {
            makeExecutable(root + "dialogs/vMix/vMix64");
            QVERIFY(QFile::link(root + "dialogs/vMix/vMix64", root + "dialogs/link"));
        }
        // A known value to start from: a cancelled dialog must leave it untouched. It reads back
        // as "elsewhere/", because the getter adds the slash.
        Utilities::setOpenFilePath(root + "elsewhere");
        TBStandardDialogs::setTestAnswers(answer.isEmpty() ? QStringList{} : QStringList{root + answer});
        vMixPluginInstaller w;
        w.showInstaller();
        // The fetched column named "button" hides the helper of that name in this function, so the
        // widget is looked up directly.
        QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(field(w)->text(), folder.isEmpty() ? QString() : root + folder);
        QCOMPARE(Utilities::getOpenFilePath(), remembered.isEmpty() ? root + "elsewhere/" : root + remembered);
    }

    void closingCancelsAStalledDownload()
    {
        // The archive's second quarter never comes.
        const qint64 chunk = QFileInfo(http.filePath(Archive)).size() / 4;
        http.setSwitches({{"/" + Archive, QJsonObject{{"stallAt", chunk}}}});
        vMixPluginInstaller w;
        w.showInstaller();
        bool guardFired = false;
        QTimer poll;
        // The click further down does not return while the download hangs, but its inner event
        // loop still serves this timer. Waiting for four logged ranges makes sure that the
        // requests are under way when the window closes, and the visibility test keeps it from
        // being closed twice.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (w.isVisible() && http.ranges().size() == 4)
                w.close();
        });
        poll.start(20);
        QTimer::singleShot(kWait, this, [&] {
            guardFired = true;
            w.close();
        });
        QTest::mouseClick(button(w, "downloadButton"), Qt::LeftButton);
        poll.stop();
        QVERIFY(!guardFired);
        QVERIFY(!w.isVisible());
        // The fake notices the closed connection a little later than the window does, so this is
        // waited for and not checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(closedConnections().contains(QStringLiteral("bytes=%1-%2").arg(chunk).arg(2 * chunk - 1)),
                                 kWait);
        // The parts received before the close must not stay behind, since an incomplete archive
        // could be taken for a finished one.
        QCOMPARE(QDir(vMixPluginInstaller::workFolder()).entryList(QDir::Files), QStringList{});
        QCOMPARE(downloadState(w), notDownloaded());

        // Opened again it starts from idle and downloads afresh.
        http.setSwitches({});
        // The log is emptied so that the four ranges counted below belong to the second download
        // alone; a part carried over from the cancelled one would make them fewer.
        http.clearLog();
        w.showInstaller();
        QVERIFY(downloadTemplate(w));
        QCOMPARE(http.ranges().size(), 4);
        QCOMPARE(readAll(archivePath()), readAll(http.filePath(Archive)));
    }

    void quittingDuringAStalledDownload()
    {
        const qint64 chunk = QFileInfo(http.filePath(Archive)).size() / 4;
        http.setSwitches({{"/" + Archive, QJsonObject{{"stallAt", chunk}}}});
        // Created on the heap because it is deleted in the middle of the test, from within the
        // installer's download call.
        auto* inspector = new TBPropertyInspectorWidget;
        inspector->findChild<QPushButton*>(QStringLiteral("vMixPluginsInstallButton"))->click();
        QPointer<vMixPluginInstaller> installer;
        // The inspector does not hand out its installer, so it is picked from the top-level
        // windows by type. The QPointer turns null when the window is deleted, which the checks
        // below use to follow its lifetime.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<vMixPluginInstaller*>(window))
                installer = found;
        }
        QVERIFY(installer);
        QVERIFY(installer->isVisible());
        bool guardFired = false;
        bool keptDuringTheCall = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Setting the pointer to null after the deletion keeps a later tick of this timer from
            // using the inspector again.
            if (inspector && http.ranges().size() == 4) {
                // As the quit path does: close the installer, then the inspector goes.
                inspector->closeVMixPluginInstaller();
                delete inspector;
                inspector = nullptr;
                // Its download call is still below on the stack.
                keptDuringTheCall = !installer.isNull();
            }
        });
        poll.start(20);
        QTimer::singleShot(kWait, this, [&] {
            guardFired = true;
            if (installer)
                installer->close();
        });
        QTest::mouseClick(button(*installer, "downloadButton"), Qt::LeftButton);
        poll.stop();
        QVERIFY(!guardFired);
        QVERIFY(!inspector);
        // The installer must outlive its owner here: deleting it together with the inspector would
        // pull the object away from under the running click handler, which still has to return
        // through it.
        QVERIFY(keptDuringTheCall);
        // Deleted once the download call has returned.
        QTRY_VERIFY_WITH_TIMEOUT(!installer, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!closedConnections().isEmpty(), kWait);
        QCOMPARE(QDir(vMixPluginInstaller::workFolder()).entryList(QDir::Files), QStringList{});
    }
};

// Runs on a full QApplication, which the windows, drag events and dialogs need. The moc file
// follows because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestVMixInstaller)
#include "tst_vmixinstaller.moc"
