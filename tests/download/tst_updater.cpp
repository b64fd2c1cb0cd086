// The update window in process against the local HTTP fake: the check, the
// release notes, the installer's download, verification and start.
#include "download/updater.h"

#include "browsertestkit.h"
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "fakehttpkit.h"
#include "languageutilities.h"
#include "plugins/qtcefviewwidget.h"
#include "qcefview_p.h"
#include "utilities.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QWebEngineView>

namespace {

// Milliseconds. The installer's start and the cancel test use it as it is, the page load three
// times over.
constexpr int kWait = 10000;

// Gives the text in the language set at the time of the call, so expectations follow the window's
// language. The key is read as Latin-1 and the Chinese text as UTF-8.
QString tr8(const char* key, const char* zh)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(zh));
}

} // namespace

// Each test publishes an info.json on the local server, runs checkForUpdates() on a fresh Updater
// and reads the result from its widgets, the server's log and the log of message boxes. The check,
// and a click on the start button, return when their work is done, so most results are tested
// without waiting. Settings, skipped version, language and edition are shared by the whole
// process; init() and cleanup() reset them between rows.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whichVersionIsNew_data();
    void whichVersionIsNew();
    void latestVersionNamesThePrefixedVersion();
    void skipStoresTheVersionAndCloses();
    void secondCheckWhileOneWaits();
    void failedChecks_data();
    void failedChecks();
    void releaseNotesFollowTheLanguage_data();
    void releaseNotesFollowTheLanguage();
    void releaseNotesRunNoScript_data();
    void releaseNotesRunNoScript();
    void installer_data();
    void installer();
    void failedDownloadShowsOk();
    void cancelAsksFirst();

private:
    void publish(const QJsonObject& current);
    QStringList boxLines() const;
    // The widgets are found by object name, so renaming one in the window breaks these tests at
    // run time, not when they are compiled.
    QString label(Updater& updater) const { return updater.findChild<QLabel*>("messageLabel")->text(); }
    QPushButton* button(Updater& updater, const char* name) const { return updater.findChild<QPushButton*>(name); }

    FakeHttp http;
    QTemporaryDir work;
    QString boxLog;
};

void TestUpdater::initTestCase()
{
    QVERIFY(http.start());
    boxLog = work.filePath(QStringLiteral("boxes.log"));
    // Message boxes are recorded in this file, which boxLines() reads back.
    qputenv("TB_MSGBOX_LOG", boxLog.toLocal8Bit());
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Updater/informationUrl"), http.url(QStringLiteral("info.json")));
    settings.sync();
    // A failure here keeps the tests from running, so none of them asks an address other than the
    // fake's for updates.
    QCOMPARE(Utilities::getUpdateInformationUrl(), http.url(QStringLiteral("info.json")));
}

void TestUpdater::init()
{
    // failedChecks() changes the probe host for the whole process, so it is set again for each
    // test and row.
    qputenv("TB_ONLINE_PROBE_HOST", "localhost");
    CustomMessageBox::setTestAnswers({});
    QFile::remove(boxLog);
    http.clearLog();
    http.setSwitches({});
    Utilities::setSkipVersion(QString());
    Utilities::setLanguageIndex(1); // "en" in the build's edition
}

// Runs after a failed test as well, so an edition or a list of answers set by one row does not
// reach the next.
void TestUpdater::cleanup()
{
    TBCoreConfiguration::setConfigurationPath(QString());
    CustomMessageBox::clearTestAnswers();
}

// Wraps the object as {"CurrentVersion": ...} and replaces the info.json of the test before. It
// has to be called before checkForUpdates(), which fetches the file.
void TestUpdater::publish(const QJsonObject& current)
{
    http.putFile(QStringLiteral("info.json"), QJsonDocument(QJsonObject{{"CurrentVersion", current}}).toJson());
}

// One entry for each box shown. A log that does not exist counts as no box, which is the usual
// state after init() has removed it.
QStringList TestUpdater::boxLines() const
{
    QFile f(boxLog);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The installed version is 2.10.187.1230. Type 1 is a manual check and type 2 the one at start-up;
// they differ in how many parts of the version count and in whether a skipped version is
// respected.
void TestUpdater::whichVersionIsNew_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("isNew");
    const QString plain = QStringLiteral("Velmora");
    const QString tromval = QStringLiteral("TROMVAL_DECK");
    // Just the fourth part differs, 1231 against 1230: enough for a manual check, ignored at
    // start-up.
    QTest::newRow("revision, manual") << "2.10.187.1231" << 1 << "" << plain << true;
    QTest::newRow("revision, start-up") << "2.10.187.1231" << 2 << "" << plain << false;
    QTest::newRow("minor, manual") << "2.11.0.0" << 1 << "" << plain << true;
    QTest::newRow("minor, start-up") << "2.11.0.0" << 2 << "" << plain << true;
    QTest::newRow("same, manual") << "2.10.187.1230" << 1 << "" << plain << false;
    QTest::newRow("same, start-up") << "2.10.187.1230" << 2 << "" << plain << false;
    QTest::newRow("older, manual") << "2.9.999.0" << 1 << "" << plain << false;
    QTest::newRow("older, start-up") << "2.9.999.0" << 2 << "" << plain << false;
    QTest::newRow("above a skipped minor") << "2.11.5.0" << 2 << "2.11.0.0" << plain << false;
    QTest::newRow("above a skipped minor, three parts") << "2.11.5.0" << 2 << "2.11.0.0" << tromval << true;
    // A manual check reports a version even if the user has skipped it.
    QTest::newRow("skipped, manual") << "2.11.0.0" << 1 << "2.11.0.0" << plain << true;
    QTest::newRow("short version") << "2.11" << 2 << "" << plain << true;
    // The last part, 1231, would make this newer in a manual check; the "x" makes the whole
    // version count as not new.
    QTest::newRow("non-decimal part") << "2.10.x.1231" << 1 << "" << plain << false;
    QTest::newRow("other type") << "3.0.0.0" << 3 << "" << plain << false;
}

// Through the real check: a silent check shows the window only for a new version.
void TestUpdater::whichVersionIsNew()
{
    QFETCH(QString, published);
    QFETCH(int, type);
    QFETCH(QString, skipped);
    QFETCH(QString, edition);
    QFETCH(bool, isNew);
    // Selects the edition before the Updater is made; cleanup() undoes it.
    TBCoreConfiguration::setConfigurationPath(QStringLiteral(":/editions/%1.json").arg(edition));
    Utilities::setSkipVersion(skipped);
    publish({{"Version", published}});
    Updater updater;
    updater.checkForUpdates(true, type);
    QCOMPARE(updater.isVisible(), isNew);
    // One fetch whatever the answer, so the decision rests on a single document.
    QCOMPARE(http.ranges().size(), 1);
    // A silent check that finds nothing new must not open a box.
    QCOMPARE(boxLines(), QStringList{});
    if (isNew) {
        // The label shows the version as published, so "2.11" is not filled up to four parts.
        QCOMPARE(label(updater), tr8("HaveNewVersion_", "检测到新版本：V") + published);
        QVERIFY(button(updater, "startButton")->isVisible());
        QVERIFY(!button(updater, "okButton")->isVisible());
    }
}

// Publishes the installed version itself. A check that is not silent must then still open the
// window, with OK in place of the start button.
void TestUpdater::latestVersionNamesThePrefixedVersion()
{
    TBCoreConfiguration::setConfigurationPath(QStringLiteral(":/editions/UVRA.json"));
    publish({{"Version", "2.10.187.1230"}});
    Updater updater;
    updater.checkForUpdates(false, 1);
    QVERIFY(updater.isVisible());
    // The spaces on both sides make the match cover the whole word, so the edition's "U" must
    // stand directly before the number.
    QVERIFY(label(updater).contains(QLatin1String(" U2.10.187.1230 ")));
    QVERIFY(button(updater, "okButton")->isVisible());
    QVERIFY(!button(updater, "startButton")->isVisible());
    // No browser view is made when there is no new version to show notes for.
    QVERIFY(!updater.findChild<QtCefViewWidget*>());
}

void TestUpdater::skipStoresTheVersionAndCloses()
{
    publish({{"Version", "2.11.0.0"}});
    Updater updater;
    updater.checkForUpdates(false, 1);
    QVERIFY(updater.isVisible());
    QTest::mouseClick(button(updater, "skipButton"), Qt::LeftButton);
    QVERIFY(!updater.isVisible());
    // Reads the raw keys instead of asking Utilities, which fixes their names: renaming them would
    // lose the choice users have stored.
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("TessaBoardSkipVersionInfo/isSkipThisVersion")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("TessaBoardSkipVersionInfo/SkipVersion")).toString(),
             QStringLiteral("2.11.0.0"));
}

void TestUpdater::secondCheckWhileOneWaits()
{
    // The document trickles in, so the first check waits in its fetch.
    QByteArray document = QJsonDocument(QJsonObject{{"CurrentVersion", QJsonObject{{"Version", "2.11.0.0"}}}}).toJson();
    // Spaces after the JSON leave it valid and make the throttled transfer longer, so the first
    // check is still waiting when the second one starts.
    document += QByteArray(400, ' ');
    http.putFile(QStringLiteral("info.json"), document);
    http.setSwitches({{"/info.json", QJsonObject{{"throttle", 1000}}}});
    Updater updater;
    bool firstDone = false;
    bool secondReturnedEarly = false;
    // Fires inside the first checkForUpdates(), which processes events while it waits for the
    // document. If firstDone is still false after the inner call, that call came back without
    // waiting for the first.
    QTimer::singleShot(50, this, [&] {
        updater.checkForUpdates(false, 1);
        secondReturnedEarly = !firstDone;
    });
    updater.checkForUpdates(false, 1);
    firstDone = true;
    QVERIFY(secondReturnedEarly);
    // The second call sent no request of its own, and the first still ends by showing the window.
    QCOMPARE(http.ranges().size(), 1);
    QVERIFY(updater.isVisible());
}

// A manual check explains its failure in a box, a silent one says nothing. Zero requests in the
// offline rows means that the network is probed before the document is asked for.
void TestUpdater::failedChecks_data()
{
    QTest::addColumn<QString>("probeHost");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("box"); // the text shown, "" for none
    QTest::addColumn<int>("requests");
    QTest::newRow("no document, manual") << "localhost" << false
                                         << tr8("UpdateInformationUnavailable", "无法获取更新信息。") << 1;
    QTest::newRow("no document, silent") << "localhost" << true << "" << 1;
    // The two dots leave an empty label, which a host name may not have, so the lookup fails on
    // any network.
    QTest::newRow("offline, manual") << "offline..invalid" << false << tr8("NoNetwork", "无法连接到网络！") << 0;
    QTest::newRow("offline, silent") << "offline..invalid" << true << "" << 0;
}

void TestUpdater::failedChecks()
{
    QFETCH(QString, probeHost);
    QFETCH(bool, silent);
    QFETCH(QString, box);
    QFETCH(int, requests);
    qputenv("TB_ONLINE_PROBE_HOST", probeHost.toLatin1());
    // An info.json from an earlier test may still be there; the 404 hides it. The offline rows do
    // not get as far as this switch.
    http.setSwitches({{"/info.json", QJsonObject{{"status", 404}}}});
    Updater updater;
    updater.checkForUpdates(silent, 1);
    QVERIFY(!updater.isVisible());
    QCOMPARE(http.requests().size(), requests);
    const QStringList lines = boxLines();
    if (box.isEmpty()) {
        QCOMPARE(lines, QStringList{});
    } else {
        QCOMPARE(lines.size(), 1);
        // A line in the log starts with the kind of box and its title, parted by "|". Both are
        // compared exactly, while the message has to be contained in the line.
        QVERIFY2(lines.first().startsWith(QStringLiteral("error|") + tr8("Error", "错误") + QLatin1Char('|')),
                 qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(box), qPrintable(lines.first()));
    }
}

// The published notes exist for en and zh_CN. Index 2 is a language without an entry and has to
// fall back to the English page.
void TestUpdater::releaseNotesFollowTheLanguage_data()
{
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<QString>("fetched");
    QTest::newRow("zh_CN") << 0 << "/notes_zh.html";
    QTest::newRow("en") << 1 << "/notes_en.html";
    QTest::newRow("unlisted pt") << 2 << "/notes_en.html";
}

void TestUpdater::releaseNotesFollowTheLanguage()
{
    QFETCH(int, languageIndex);
    QFETCH(QString, fetched);
    Utilities::setLanguageIndex(languageIndex);
    http.putFile(QStringLiteral("notes_zh.html"), "<html><body>zh</body></html>");
    http.putFile(QStringLiteral("notes_en.html"), "<html><body>en</body></html>");
    publish({{"Version", "2.11.0.0"},
             {"ReleaseNotes", QJsonObject{{"en", http.url(QStringLiteral("notes_en.html"))},
                                          {"zh_CN", http.url(QStringLiteral("notes_zh.html"))}}}});
    Updater updater;
    updater.checkForUpdates(false, 1);
    QVERIFY(updater.isVisible());
    QStringList paths;
    for (const QJsonObject& r : http.requests())
        paths << r.value(QLatin1String("path")).toString();
    // The whole list is compared: the document comes first, then one page. Fetching the other
    // language as well, or the same page twice, would fail.
    QCOMPARE(paths, (QStringList{QStringLiteral("/info.json"), fetched}));
}

void TestUpdater::releaseNotesRunNoScript_data()
{
    QTest::addColumn<int>("padding");
    QTest::newRow("inline") << 0;
    // 3,145,728 bytes of padding put the page above the 2 MB that QWebEngineView::setHtml can
    // take, so large notes are covered too.
    QTest::newRow("above 2 MB") << 3 * 1024 * 1024;
}

void TestUpdater::releaseNotesRunNoScript()
{
    QFETCH(int, padding);
    // The padding sits in an HTML comment and changes nothing that is shown. The script stands
    // after it, so it is reached when the page has been read to its end. If it ran, the title
    // would turn from "kept" to "changed".
    const QByteArray page = "<html><head><title>kept</title></head><body><p>notes</p><!-- " + QByteArray(padding, 'x')
                            + " --><script>document.title = 'changed';</script></body></html>";
    http.putFile(QStringLiteral("notes.html"), page);
    publish({{"Version", "2.11.0.0"}, {"ReleaseNotes", QJsonObject{{"en", http.url(QStringLiteral("notes.html"))}}}});
    Updater updater;
    updater.checkForUpdates(false, 1);
    auto* view = updater.findChild<QtCefViewWidget*>();
    QVERIFY(view);
    // The view exists as soon as the check has returned, but its page loads later through the
    // event loop, so the spy can be attached here and still see the end. The title is meaningful
    // only after that.
    QSignalSpy ends(view, &QCefView::loadEnd);
    QVERIFY(ends.wait(3 * kWait));
    QCOMPARE(QCefViewPrivate::engineView(*view)->title(), QStringLiteral("kept"));
    // No events are processed between this call and the next line, so the view must have left the
    // window's children when releaseWebView() returns.
    updater.releaseWebView();
    QVERIFY(!updater.findChild<QtCefViewWidget*>());
}

// The refused rows stand before the accepted ones on purpose: the latter also check that no script
// of the former has started in the meantime.
void TestUpdater::installer_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("hash"); // "right", "wrong" or "missing"
    QTest::addColumn<bool>("ranges"); // the server offers byte ranges
    QTest::newRow("wrong hash") << "wrong" << "wrong" << true;
    QTest::newRow("missing hash") << "missing" << "missing" << true;
    QTest::newRow("right hash") << "right" << "right" << true;
    QTest::newRow("right hash, one stream") << "stream" << "right" << false;
}

void TestUpdater::installer()
{
    QFETCH(QString, row);
    QFETCH(QString, hash);
    QFETCH(bool, ranges);
    const QString marker = work.filePath(QStringLiteral("started-") + row);
    // Stands in for an installer and leaves proof of its start: its working directory on the first
    // line and the number of its arguments on the second. The marker's name holds the row, so the
    // rows cannot be taken for one another.
    QByteArray script = "#!/bin/sh\n{ pwd; echo $#; } > '" + marker.toUtf8() + "'\n";
    // Makes the file longer, so that each of the eight parts has a fair number of bytes.
    for (int i = 0; i < 100; ++i)
        script += "# an installer would unpack itself here\n";
    QDir().mkpath(http.filePath(row));
    http.putFile(row + QStringLiteral("/Setup.run"), script);
    // The installer is served at downloadURL. The host in fileURL is not the fake's, so fetching
    // from there would fail the test.
    QJsonObject current{{"Version", "2.11.0.0"},
                        {"fileURL", "http://x/Setup.run"},
                        {"downloadURL", http.url(row + QStringLiteral("/Setup.run"))}};
    const QByteArray right = QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex();
    // A row marked "missing" matches neither branch, so the document has no sha256 at all. The
    // wrong one has the full 64 hex digits, so it is turned down for its value and not for its
    // length.
    if (hash == QLatin1String("right"))
        current.insert(QStringLiteral("sha256"), QString::fromLatin1(right));
    else if (hash == QLatin1String("wrong"))
        current.insert(QStringLiteral("sha256"), QString(64, QLatin1Char('0')));
    publish(current);
    if (!ranges)
        http.setSwitches({{"/" + row + "/Setup.run", QJsonObject{{"acceptRanges", QJsonValue()}}}});

    Updater updater;
    QSignalSpy starts(&updater, &Updater::sigStartInstallNewVersion);
    updater.checkForUpdates(false, 1);
    QVERIFY(updater.isVisible());
    // Drops the fetch of info.json from the log, so the counts below are those of the installer
    // alone.
    http.clearLog();
    QFile::remove(boxLog);
    // The click returns when the download, the hash check and the start or refusal are over, which
    // is why the lines below need no wait.
    QTest::mouseClick(button(updater, "startButton"), Qt::LeftButton);

    const QStringList asked = http.ranges();
    if (ranges) {
        // The updater asks for eight parts, and an empty string in the list would be a GET without
        // a range. A server without ranges gets exactly one such GET.
        QCOMPARE(asked.size(), 8);
        QVERIFY(!asked.contains(QString()));
    } else {
        QCOMPARE(asked, QStringList{QString()});
    }
    const QString folder = Utilities::getUpdatePath() + QStringLiteral("/DownloaderTool");
    const QString file = folder + QStringLiteral("/Setup.run");
    if (hash == QLatin1String("right")) {
        QCOMPARE(starts.size(), 1);
        // A downloaded file is not executable by itself, so the updater has to set this before the
        // script can be started.
        QVERIFY(QFileInfo(file).permissions() & QFileDevice::ExeOwner);
        // The installer runs as a process of its own, so this result does need a wait. The shell
        // creates the marker before it writes to it, hence the test for a size above zero.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && QFileInfo(marker).size() > 0, kWait);
        QFile m(marker);
        QVERIFY(m.open(QIODevice::ReadOnly));
        // The installer has to run in its own folder and without arguments. The path is made
        // canonical because the temporary folder may be reached through a link.
        QCOMPARE(QString::fromUtf8(m.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QDir(folder).canonicalPath(), QStringLiteral("0")}));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("started-wrong"))));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("started-missing"))));
        QCOMPARE(boxLines(), QStringList{});
    } else {
        QCOMPARE(starts.size(), 0);
        // A file that fails the check is removed, so it cannot be started by hand or taken up
        // later.
        QVERIFY(!QFile::exists(file));
        const QStringList lines = boxLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(tr8("UpdateInstallerRefused", "下载的安装程序未通过校验，不会启动。")),
                 qPrintable(lines.first()));
        // After a refusal the window stays open and offers the start button again, so the user can
        // try once more.
        QVERIFY(updater.isVisible());
        QVERIFY(button(updater, "startButton")->isVisible());
        QVERIFY(!button(updater, "cancelButton")->isVisible());
    }
}

void TestUpdater::failedDownloadShowsOk()
{
    publish({{"Version", "2.11.0.0"},
             {"fileURL", "http://x/Setup.run"},
             {"downloadURL", http.url(QStringLiteral("absent/Setup.run"))},
             {"sha256", QString(64, QLatin1Char('0'))}});
    Updater updater;
    QSignalSpy starts(&updater, &Updater::sigStartInstallNewVersion);
    updater.checkForUpdates(false, 1);
    QTest::mouseClick(button(updater, "startButton"), Qt::LeftButton);
    // Unlike other texts here, this prefix is compared as plain English and does not go through
    // tr8().
    QVERIFY2(label(updater).startsWith(QLatin1String("Download error: ")), qPrintable(label(updater)));
    QVERIFY(button(updater, "okButton")->isVisible());
    QVERIFY(!button(updater, "cancelButton")->isVisible());
    // A failed download leaves OK as the way out: both the cancel button and the progress bar are
    // gone.
    QVERIFY(!updater.findChild<QProgressBar*>("progressBar")->isVisible());
    QCOMPARE(starts.size(), 0);
}

void TestUpdater::cancelAsksFirst()
{
    // 80,000 bytes in eight parts; the third never comes.
    http.putFile(QStringLiteral("big.run"), QByteArray(80000, 'a'));
    // 80,000 / 8 is 10,000 bytes a part, so the part that starts at 20000 asks for
    // "bytes=20000-29999", the range the poll waits for. As it stalls, the download stays open
    // until it is cancelled.
    http.setSwitches({{"/big.run", QJsonObject{{"stallAt", 20000}}}});
    publish({{"Version", "2.11.0.0"},
             {"fileURL", "http://x/big.run"},
             {"downloadURL", http.url(QStringLiteral("big.run"))},
             {"sha256", QString(64, QLatin1Char('0'))}});
    Updater updater;
    QSignalSpy starts(&updater, &Updater::sigStartInstallNewVersion);
    updater.checkForUpdates(false, 1);
    bool keptAfterCancel = false;
    bool guardFired = false;
    int step = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // step is set before the clicks, because a box or the cancel may process events and let
        // the timer fire again; without it the clicks could be repeated.
        if (step == 0 && http.ranges().contains(QStringLiteral("bytes=20000-29999"))) {
            step = 1;
            // The first answer declines, so the window and its cancel button have to stay and the
            // download goes on. The second answer confirms. Each has to be set before its click,
            // since the box takes it at once.
            CustomMessageBox::setTestAnswers({QMessageBox::Cancel});
            QTest::mouseClick(button(updater, "cancelButton"), Qt::LeftButton);
            keptAfterCancel = updater.isVisible() && button(updater, "cancelButton")->isVisible();
            CustomMessageBox::setTestAnswers({QMessageBox::Ok});
            QTest::mouseClick(button(updater, "cancelButton"), Qt::LeftButton);
        }
    });
    poll.start(20);
    QTimer::singleShot(kWait, this, [&] {
        guardFired = true;
        updater.close();
    });
    // Does not return until the download has ended, so the poll does its work inside this call.
    // The results it leaves in the locals are checked afterwards.
    QTest::mouseClick(button(updater, "startButton"), Qt::LeftButton);
    poll.stop();
    QVERIFY(!guardFired);
    QVERIFY(keptAfterCancel);
    QVERIFY(!updater.isVisible());
    QCOMPARE(starts.size(), 0);
    const QString folder = Utilities::getUpdatePath() + QStringLiteral("/DownloaderTool");
    // The pattern covers the target and any part file whose name begins with it, so a cancelled
    // download leaves neither behind.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("big.run*")}, QDir::Files), QStringList{});
    // One question for each press of the cancel button, and no further box about the cancelled
    // download.
    QCOMPARE(boxLines().size(), 2);
}

TB_BROWSER_TEST_MAIN(TestUpdater)
#include "tst_updater.moc"
