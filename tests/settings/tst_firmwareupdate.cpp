// The firmware row and the firmware update of the settings window, in process:
// virtual decks (and boot loaders) through VDeckProcess, the firmware document
// and file from tests/common/fake_http.py, and fake-flashupdater.sh standing in
// for FlashUpdater in a program folder of the test's own. Boxes are answered
// and logged through their seam; updateFirmware returns only when its update
// has ended, so what it did not do is known once it returns.
#include "../devices/openeddeck.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "fakehttpkit.h"
#include "languageutilities.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include <memory>

namespace {

// Milliseconds, the upper bound for each wait on another process or a device. The waits poll and
// return as soon as their condition holds, so the size of the value costs time only when a check
// is about to fail.
constexpr int kWait = 20000;

// Looks the text up at call time, so the result depends on the language set in initTestCase. The
// data functions may use it because Qt Test calls them after initTestCase.
QString translated(const char* key, const char* defaultText = "")
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString tmpPath(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and replaces earlier content. QVERIFY and QCOMPARE return from
// this function only: a failed write marks the test as failed, but the caller carries on with its
// next statement.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Empty lines are dropped, so a closing newline adds no entry and size() is the number of lines
// with content. A missing file gives an empty list.
QStringList fileLines(const QString& path)
{
    return QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every message of every level, the program's info lines included.
struct LogCapture
{
    // Guards lines, because Qt calls a message handler on whichever thread logs, while the test
    // reads and clears the list from its own.
    static QMutex mutex;
    static QStringList lines;
    static QtMessageHandler previous;
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            // The inner block ends the lock before the message is passed on, so other threads can
            // append while this one is still printing.
            QMutexLocker lock(&mutex);
            lines.append(text);
        }
        // Hands the message on to the handler that was there before, so the normal test output
        // keeps working alongside the capture.
        previous(type, context, text);
    }
    // Call it once per process. A second call would get handler itself back as the previous one,
    // and the next message would then call itself without end.
    static void install() { previous = qInstallMessageHandler(&LogCapture::handler); }
    static void clear()
    {
        QMutexLocker lock(&mutex);
        lines.clear();
    }
    // Looks for part inside one message at a time; text spread over two messages is not found.
    // Whatever was logged since the last clear() counts, not just the latest action.
    static bool contains(const QString& part)
    {
        QMutexLocker lock(&mutex);
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }
};
QMutex LogCapture::mutex;
QStringList LogCapture::lines;
QtMessageHandler LogCapture::previous = nullptr;

// A virtual deck of a model, under the model's own USB ids where it has them,
// and the device object the main window would hand the settings window.
struct Deck : OpenedDeck
{
    // The counter gives each deck a name of its own, VDFW1 for the first. It is raised while the
    // base class arguments are built, before the base constructor starts the deck.
    Deck(const QString& model, const QStringList& extra, const QString& fail = QString())
        : OpenedDeck(QStringLiteral("VDFW%1").arg(++count), model, extra, fail, 0x5603)
    {
    }
    // Pulled out: the device object stays, closed.
    bool unplug()
    {
        // Killing the process stands for pulling the cable. The wait keeps events running until
        // the device object notices and closes; false means it was still open after kWait, so
        // callers check the result.
        process.kill();
        return QTest::qWaitFor([this] { return !device.isHidDeviceOpen(); }, kWait);
    }

    // Shared with Attached, so a number is not used twice in a run, whichever of the two types
    // takes it.
    static int count;
};
int Deck::count = 0;

// A device attached under ids alone: a boot loader, an upgrade-mode deck.
struct Attached
{
    // The ids come as text because the process takes them as arguments. For findDevice they are
    // parsed with base 0, which honours the 0x prefix: "0xEEEF" becomes 61167. The wait starts
    // only if the process did, and ok is true only once the program has found the device.
    Attached(const char* vid, const char* pid) : process(QStringLiteral("VDFWL%1").arg(++Deck::count))
    {
        ok = process.start({"--vid", QString::fromLatin1(vid), "--pid", QString::fromLatin1(pid)})
             && QTest::qWaitFor([&] { return TBDevice::findDevice(int(QString::fromLatin1(vid).toUInt(nullptr, 0)),
                                                                  int(QString::fromLatin1(pid).toUInt(nullptr, 0))); },
                                kWait);
    }
    VDeckProcess process;
    bool ok = false;
};

// With no digest the sha256 key is left out altogether, so the document carries no digest rather
// than an empty one.
QJsonObject entry(const QString& version, const QString& url, const QString& sha256 = QString())
{
    QJsonObject e{{"Version", version}, {"downloadURL", url}};
    if (!sha256.isEmpty())
        e.insert(QStringLiteral("sha256"), sha256);
    return e;
}

// Builds the shape the update reads: CurrentVersion holds one object per model id. A document made
// for another model is therefore well formed but has no entry for the deck under test, as the "no
// entry" row uses it.
QByteArray document(const QString& model, const QJsonObject& modelEntry)
{
    return QJsonDocument(QJsonObject{{"CurrentVersion", QJsonObject{{model, modelEntry}}}}).toJson();
}

} // namespace

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT

private:
    FakeHttp http;
    // TB_PROGRAM_DIR points into this folder, and it is deleted together with the test object, so
    // it has to be a member and not a local of initTestCase.
    QTemporaryDir programDir;
    QString boxLog;
    // 15 bytes repeated 700 times, 10500 in all. The same bytes are served as fw.bin, hashed for
    // the digest row and compared with the file handed to FlashUpdater.
    const QByteArray firmware = QByteArray("firmware image ").repeated(700);

    QString updateFolder() const { return QDir::fromNativeSeparators(Utilities::getUpdatePath()); }

    // The edition name appears twice, as SoftwareUUID and as the key under Software, and the two
    // have to agree for the entry to be found. The file is written before its path is set, so the
    // configuration never points at the previous edition's content.
    void useEdition(const QString& edition, const QString& documentUrl)
    {
        const QString path = tmpPath(QStringLiteral("edition.json"));
        writeFile(path, QJsonDocument(QJsonObject{
                                          {"SoftwareUUID", edition},
                                          {"Software", QJsonObject{{edition, QJsonObject{
                                                                                 {"SoftwareIcon", "images/icon.png"},
                                                                                 {"FirmwareInformationUrl", documentUrl},
                                                                             }}}},
                                      })
                            .toJson());
        TBCoreConfiguration::setConfigurationPath(path);
    }

    // The model is set as the current one before the window is built, then the window gets its
    // device, then the display is refreshed for the model. device may be null, which is how the
    // "no deck" row runs. The window gets a plain pointer, so the caller keeps the deck alive.
    std::unique_ptr<TBSetting> window(const QString& model, TBDevice* device)
    {
        Utilities::setCurrentDevice(model);
        auto settings = std::make_unique<TBSetting>();
        settings->setCurrentDevice(device);
        settings->updateDeviceSettingsDisplay(model);
        return settings;
    }

    // A QVox-W6 on 1.0.4 offered 1.0.5 with FlashUpdater in the mode, and its
    // settings window (none when the deck did not start).
    struct OfferedUpdate
    {
        // Held by pointer so that the deck stays at one address when this struct is moved; the
        // window has been given the address of its device. As settings is declared after it, the
        // window is destroyed first, while the device still exists.
        std::unique_ptr<Deck> deck;
        std::unique_ptr<TBSetting> settings;
    };
    // The document and the mode are in place before the deck starts. Check deck->ok before using
    // settings, which stays null when the deck did not start.
    OfferedUpdate offerUpdate(const QByteArray& mode)
    {
        http.putFile(QStringLiteral("doc.json"),
                     document(QStringLiteral("QVox-W6"), entry(QStringLiteral("1.0.5"), http.url(QStringLiteral("fw.bin")))));
        flashMode(mode);
        OfferedUpdate offered{std::make_unique<Deck>(QStringLiteral("QVox-W6"), QStringList{"--hardware-version", "1.0.4"}),
                              nullptr};
        if (offered.deck->ok)
            offered.settings = window(QStringLiteral("QVox-W6"), &offered.deck->device);
        return offered;
    }

    QStringList boxes() const { return fileLines(boxLog); }
    // A log line holds kind, title and text separated by '|', and section 2 is the text: in
    // "error|Error|message" it is "message". The whole text has to match the translation of key,
    // so a box with other wording is not counted.
    int boxCount(const char* key) const
    {
        const QString text = translated(key);
        int n = 0;
        for (const QString& line : boxes())
            n += line.section(QLatin1Char('|'), 2, 2) == text ? 1 : 0;
        return n;
    }
    // One argument per line in the order given: vendor id and product id as decimal numbers, the
    // firmware file, the icon.
    QStringList flashArguments() const { return fileLines(tmpPath(QStringLiteral("flash-args.txt"))); }
    int flashRuns() const { return fileLines(tmpPath(QStringLiteral("flash-runs.txt"))).size(); }
    // Path is a prefix: "/fw.bin" also counts a longer path beginning that way, and "/" counts
    // every request. An empty method takes any method, so a length probe and the download of one
    // file count as two.
    int requestsFor(const QString& path, const QString& method = QString()) const
    {
        int n = 0;
        for (const QJsonObject& r : http.requests())
            n += r.value("path").toString().startsWith(path) && (method.isEmpty() || r.value("method") == method);
        return n;
    }
    // One or more words separated by spaces, as in "noisy wait". Write it before the update starts
    // FlashUpdater.
    void flashMode(const QByteArray& words) { writeFile(tmpPath(QStringLiteral("flash-mode")), words); }
    qint64 flasherPid() const { return fileBytes(tmpPath(QStringLiteral("flash.pid"))).trimmed().toLongLong(); }
    // Signal 0 sends nothing and only asks whether the process exists. The pid > 0 test has to
    // come first: kill with 0 addresses the caller's own process group and would succeed. A
    // process that has ended but was not yet reaped still counts as alive, which stillRunning
    // makes use of.
    static bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    // Runs updateFirmware and, while it waits, call when `trigger` holds.
    void updateWhile(TBSetting& settings, const std::function<bool()>& trigger, const std::function<void()>& action)
    {
        // The timer can only tick inside the event loop that updateFirmware runs while it waits,
        // so the action happens in the middle of the update, on the same thread.
        QTimer timer;
        bool fired = false;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, [&] {
            if (!fired && trigger()) {
                // Set before the action, not after it: unplug or a nested updateFirmware may run
                // events themselves, and a tick during that time would start the action a second
                // time.
                fired = true;
                action();
            }
        });
        timer.start();
        settings.updateFirmware();
        // Catches an update that ended before the trigger ever held; without it, the checks after
        // the call would pass judgement on a situation that never arose.
        QVERIFY(fired);
    }

private slots:
    void initTestCase()
    {
        // Installed first so that the messages of the set-up below are captured and the handler is
        // in place before any test.
        LogCapture::install();
        LanguageUtilities::instance()->initLanguage(QString());
        LanguageUtilities::instance()->setCurrentLanguage(QStringLiteral("en"));
        QVERIFY(http.start());
        QVERIFY(programDir.isValid());
        const QString flasher = programDir.filePath(QStringLiteral("FlashUpdater"));
        QVERIFY(QFile::copy(qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/tests/settings/fake-flashupdater.sh"),
                            flasher));
        // The copy takes over the permissions of the source file, so the right to execute is set
        // here and does not depend on how the sources were checked out.
        QVERIFY(QFile::setPermissions(flasher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeFile(programDir.filePath(QStringLiteral("images/icon.png")), "icon");
        qputenv("TB_PROGRAM_DIR", programDir.path().toLocal8Bit());
        boxLog = tmpPath(QStringLiteral("boxes.log"));
        qputenv("TB_MSGBOX_LOG", boxLog.toLocal8Bit());
        http.putFile(QStringLiteral("fw.bin"), firmware);
    }

    // Runs before every data row, not just once per test function. It does not touch the files on
    // the server: a test that replaces fw.bin puts it back, and each test that needs doc.json
    // writes it.
    void init()
    {
        qputenv("TB_ONLINE_PROBE_HOST", "localhost");
        qunsetenv("TB_FLASH_WAIT_MS");
        CustomMessageBox::setTestAnswers({});
        // Leftovers here would mislead the next test. An old flash.pid would fire the triggers at
        // once, and the flash-release that cleanup writes would let a "wait" run through without
        // waiting.
        for (const char* name : {"boxes.log", "flash-args.txt", "flash.pid", "flash-runs.txt", "flash-mode",
                                 "flash-release", "flash-done"})
            QFile::remove(tmpPath(QString::fromLatin1(name)));
        QDir(updateFolder()).removeRecursively();
        http.clearLog();
        http.setSwitches({});
        LogCapture::clear();
        useEdition(QStringLiteral("Velmora"), http.url(QStringLiteral("doc.json")));
        // The one text spelled out in full. The other expected texts come from the same translate
        // call the program uses, so on their own they could agree even with no translations
        // loaded.
        QCOMPARE(translated("ReinsertDevice"), QStringLiteral("If the device does not connect properly after the "
                                                              "firmware upgrade is complete, reseat the device"));
    }

    void cleanup()
    {
        // A stand-in left waiting by a failed check must not outlive the test.
        writeFile(tmpPath(QStringLiteral("flash-release")), "");
        CustomMessageBox::clearTestAnswers();
        TBCoreConfiguration::setConfigurationPath(QString());
    }

    void versionDisplay_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("deck");  // "open", "closed" or "none"
        QTest::addColumn<QStringList>("deckArguments");
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QStringList>("attached");  // vid, pid of a device attached beside it
        QTest::addColumn<bool>("rowShown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("button");
        const QStringList none;
        const QStringList w6{"--hardware-version", "1.0.4"};
        const QStringList loader{"0xEEEF", "0x2929"};
        // With the row hidden, versionDisplay does not compare the text, so the empty string here
        // is no expectation.
        QTest::newRow("not capable") << "VL-G8957" << "Velmora" << "open" << none << "" << none << false << "" << false;
        QTest::newRow("no deck") << "QVox-W6" << "Velmora" << "none" << none << "" << none << true
                                 << translated("DeviceNotFound") << false;
        // The version on show is the one the deck reports through --hardware-version, without a
        // prefix in this edition; the next row has the same kind of deck show "U" in front under
        // another edition.
        QTest::newRow("hardware version") << "QVox-W6" << "Velmora" << "open" << w6 << "" << none << true << "1.0.4"
                                          << true;
        QTest::newRow("edition prefix") << "QVox-W6" << "UVRA" << "open" << QStringList{"--hardware-version", "1.2.3"}
                                        << "" << none << true << "U1.2.3" << true;
        QTest::newRow("no version") << "QVox-W6" << "Velmora" << "open" << w6 << "noversion" << none << true
                                    << "1.0.0.0" << true;
        // The deck is closed and a boot loader sits beside it, so the row speaks of update mode
        // instead of a missing device. Compare the next row: the same closed deck without the
        // loader shows the not-found text, though it keeps its button, unlike "no deck".
        QTest::newRow("closed, boot loader") << "QVox-W6" << "Velmora" << "closed" << w6 << "" << loader << true
                                             << "Update mode" << true;
        QTest::newRow("closed, nothing attached") << "QVox-W6" << "Velmora" << "closed" << w6 << "" << none << true
                                                  << translated("DeviceNotFound") << true;
        // The button is offered even though the catalogue has no USB ids to flash this model by;
        // the "no flashing ids" row of failures shows that the click then ends in a box.
        QTest::newRow("capable, no flashing ids") << "ZUL58R" << "Velmora" << "open" << w6 << "" << none << true
                                                  << "1.0.4" << true;
        // This model shows its version from --firmware rather than the hardware version, and has
        // no update button, whether it is open or, as in the next row, closed with a device under
        // the other ids attached.
        QTest::newRow("own boot loader model") << "TessaBoard[428]" << "Velmora" << "open"
                                               << QStringList{"--firmware", "V2.7"} << ""
                                               << none << true << "V2.7" << false;
        QTest::newRow("own boot loader attached") << "TessaBoard[428]" << "Velmora" << "closed" << none << ""
                                                  << QStringList{"0x2E3C", "0xAF01"} << true << "V1.428" << false;
    }

    void versionDisplay()
    {
        QFETCH(QString, model);
        QFETCH(QString, edition);
        QFETCH(QString, deck);
        QFETCH(QStringList, deckArguments);
        QFETCH(QString, fail);
        QFETCH(QStringList, attached);
        QFETCH(bool, rowShown);
        QFETCH(QString, text);
        QFETCH(bool, button);
        // This test only looks at the display, so the edition gets no document address.
        useEdition(edition, QString());
        std::unique_ptr<Deck> vdeck;
        if (deck != QLatin1String("none")) {
            vdeck = std::make_unique<Deck>(model, deckArguments, fail);
            QVERIFY(vdeck->ok);
            if (deck == QLatin1String("closed"))
                QVERIFY(vdeck->unplug());
        }
        std::unique_ptr<Attached> other;
        if (!attached.isEmpty()) {
            // qPrintable points into a temporary that lives to the end of the statement. That is
            // enough here, because the constructor uses the two pointers only while it runs.
            other = std::make_unique<Attached>(qPrintable(attached.at(0)), qPrintable(attached.at(1)));
            QVERIFY(other->ok);
        }
        auto settings = window(model, vdeck ? &vdeck->device : nullptr);
        // As the main window calls it when a boot loader comes or goes.
        settings->updateFirmwareVersionDisplay(QString());
        auto* label = settings->findChild<QLabel*>(QStringLiteral("FirmwareVersionText"));
        auto* update = settings->findChild<QPushButton*>(QStringLiteral("UpdateFirmware"));
        // isHidden tells the widget's own state. isVisible would not do, since the window is not
        // shown in this test and its children would count as invisible either way.
        QCOMPARE(!settings->findChild<QLabel*>(QStringLiteral("FirmwareVersion_"))->isHidden(), rowShown);
        QCOMPARE(!label->isHidden(), rowShown);
        QCOMPARE(!update->isHidden(), button);
        QVERIFY(settings->findChild<QPushButton*>(QStringLiteral("CheckOutTutorial"))->isHidden());
        if (rowShown)
            QCOMPARE(label->text(), text);
    }

    // The whole road: the check, the backup, the download, the file handed over.
    void update()
    {
        // Three files tell what the backup does: a loose file moves into backup and replaces the
        // one of the same name there, while a subfolder such as keep stays where it is.
        writeFile(updateFolder() + QStringLiteral("/old.bin"), "newer old");
        writeFile(updateFolder() + QStringLiteral("/keep/inside.txt"), "stays");
        writeFile(updateFolder() + QStringLiteral("/backup/old.bin"), "older old");
        const OfferedUpdate offered = offerUpdate("noisy");
        QVERIFY(offered.deck->ok);
        TBSetting* settings = offered.settings.get();
        settings->updateFirmware();

        QCOMPARE(fileBytes(updateFolder() + QStringLiteral("/backup/old.bin")), QByteArray("newer old"));
        QCOMPARE(fileBytes(updateFolder() + QStringLiteral("/keep/inside.txt")), QByteArray("stays"));
        QVERIFY(!QFile::exists(updateFolder() + QStringLiteral("/old.bin")));
        // The download ends up under the .ud name only: fw.bin is gone and fw.ud has the same
        // bytes.
        QVERIFY(!QFile::exists(updateFolder() + QStringLiteral("/fw.bin")));
        QCOMPARE(fileBytes(updateFolder() + QStringLiteral("/fw.ud")), firmware);
        // 26114 is 0x6602 and 4097 is 0x1001, the ids of QVox-W6 in the table of catalogueTables,
        // passed in decimal.
        QCOMPARE(flashArguments(), (QStringList{"26114", "4097", updateFolder() + QStringLiteral("/fw.ud"),
                                                programDir.path() + QStringLiteral("/images/icon.png")}));
        QCOMPARE(fileBytes(tmpPath(QStringLiteral("flash-done"))), QByteArray("done\n"));
        QCOMPARE(boxCount("ReinsertDevice"), 1);
        QCOMPARE(boxes().size(), 1);
        QVERIFY(settings->findChild<QPushButton*>(QStringLiteral("UpdateFirmware"))->isEnabled());
        // The program logs these lines in Chinese whatever the interface language, so they are
        // matched literally and not through translated().
        QVERIFY(LogCapture::contains(QStringLiteral("点击更新固件按键")));
        QVERIFY(LogCapture::contains(QStringLiteral("开始更新固件")));
        QVERIFY(LogCapture::contains(QStringLiteral("FlashUpdater: xxxx")));
    }

    void versionsAndNetwork_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("deckVersion");
        QTest::addColumn<QByteArray>("doc");  // "" for a 404
        QTest::addColumn<QString>("probeHost");
        QTest::addColumn<bool>("bootLoader");
        QTest::addColumn<QString>("box");
        // The port is known only once the server runs, which holds here because data functions
        // come after initTestCase.
        const QString fw = QStringLiteral("http://127.0.0.1:%1/fw.bin").arg(http.port);
        auto doc = [&](const QString& model, const QString& version) { return document(model, entry(version, fw)); };
        const QString latest = QStringLiteral("FirmwareIsLatestVersion");
        const QString flashed = QStringLiteral("ReinsertDevice");
        const QString unavailable = QStringLiteral("FirmwareInformationUnavailable");
        QTest::newRow("same four parts") << "CastingTileOne" << "V3.1.0.7" << doc("CastingTileOne", "V3.1.0.7")
                                         << "localhost" << false << latest;
        QTest::newRow("newer third part") << "CastingTileOne" << "V3.1.0.9" << doc("CastingTileOne", "V3.1.1.0")
                                          << "localhost" << false << flashed;
        // 1.0.5 is higher than 1.0.4, yet nothing is flashed, because this model expects four
        // parts. The next row has the same two numbers on a three-part model and does flash.
        QTest::newRow("three parts, four-part model") << "TessaBoard[428V4]" << "1.0.4"
                                                      << doc("TessaBoard[428V4]", "1.0.5") << "localhost" << false
                                                      << latest;
        QTest::newRow("three parts, three-part model") << "QVox-W6" << "1.0.4" << doc("QVox-W6", "1.0.5")
                                                       << "localhost" << false << flashed;
        // A readable document without an entry for the model counts as up to date, here and in the
        // next row. Only a document that cannot be fetched or parsed, as in the rows after that,
        // gives the unavailable box.
        QTest::newRow("no CurrentVersion") << "QVox-W6" << "1.0.4" << QByteArray("{\"Other\": {}}") << "localhost"
                                           << false << latest;
        QTest::newRow("no entry") << "QVox-W6" << "1.0.4" << doc("QVox-W8", "1.0.9") << "localhost" << false
                                  << latest;
        QTest::newRow("404") << "QVox-W6" << "1.0.4" << QByteArray() << "localhost" << false << unavailable;
        QTest::newRow("not JSON") << "QVox-W6" << "1.0.4" << QByteArray("<html>") << "localhost" << false
                                  << unavailable;
        QTest::newRow("404, boot loader") << "QVox-W6" << "1.0.4" << QByteArray() << "localhost" << true
                                          << unavailable;
        // The empty label between the two dots makes this no valid host name, so looking it up
        // fails.
        QTest::newRow("offline") << "QVox-W6" << "1.0.4" << doc("QVox-W6", "1.0.5") << "offline..invalid" << false
                                 << "NoNetwork";
    }

    void versionsAndNetwork()
    {
        QFETCH(QString, model);
        QFETCH(QString, deckVersion);
        QFETCH(QByteArray, doc);
        QFETCH(QString, probeHost);
        QFETCH(bool, bootLoader);
        QFETCH(QString, box);
        qputenv("TB_ONLINE_PROBE_HOST", probeHost.toUtf8());
        // The server keeps its files between rows, so the previous document has to go first. For a
        // row with an empty doc this removal is what produces the 404.
        QFile::remove(http.filePath(QStringLiteral("doc.json")));
        if (!doc.isEmpty())
            http.putFile(QStringLiteral("doc.json"), doc);
        Deck deck(model, {"--hardware-version", deckVersion});
        QVERIFY(deck.ok);
        std::unique_ptr<Attached> loader;
        if (bootLoader) {
            QVERIFY(deck.unplug());
            loader = std::make_unique<Attached>("0xEEEF", "0x2929");
            QVERIFY(loader->ok);
        }
        auto settings = window(model, &deck.device);
        settings->updateFirmware();
        // Exactly one box, and it is the expected one: a second message after the first would fail
        // here even if the right one was among them.
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxCount(qPrintable(box)), 1);
        const bool flashes = box == QLatin1String("ReinsertDevice");
        QCOMPARE(requestsFor(QStringLiteral("/fw.bin")) > 0, flashes);
        QCOMPARE(flashRuns(), flashes ? 1 : 0);
        // The online probe comes before the document is fetched, so offline not a single request
        // reaches the server.
        if (probeHost != QLatin1String("localhost"))
            QCOMPARE(http.requests().size(), 0);
    }

    // A deck in its boot loader, and one that could not tell its version, are
    // updated without a newer version.
    void forced_data()
    {
        QTest::addColumn<bool>("bootLoader");
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QStringList>("ids");
        // 0xEEEF and 0x2929 in decimal, the ids of the attached boot loader. In the other row the
        // deck itself is flashed, under its catalogue ids 0x6602 and 0x1001.
        QTest::newRow("boot loader") << true << "" << QStringList{"61167", "10537"};
        QTest::newRow("unknown version") << false << "noversion" << QStringList{"26114", "4097"};
    }

    void forced()
    {
        QFETCH(bool, bootLoader);
        QFETCH(QString, fail);
        QFETCH(QStringList, ids);
        // The offered version equals the one the deck is started with, so a flash cannot come from
        // the version comparison.
        http.putFile(QStringLiteral("doc.json"),
                     document(QStringLiteral("QVox-W6"), entry(QStringLiteral("1.0.4"), http.url(QStringLiteral("fw.bin")))));
        Deck deck(QStringLiteral("QVox-W6"), {"--hardware-version", "1.0.4"}, fail);
        QVERIFY(deck.ok);
        std::unique_ptr<Attached> loader;
        if (bootLoader) {
            QVERIFY(deck.unplug());
            loader = std::make_unique<Attached>("0xEEEF", "0x2929");
            QVERIFY(loader->ok);
        }
        auto settings = window(QStringLiteral("QVox-W6"), &deck.device);
        settings->updateFirmware();
        QCOMPARE(flashArguments().mid(0, 2), ids);
        QCOMPARE(boxCount("ReinsertDevice"), 1);
    }

    // A click during the wait for FlashUpdater changes nothing.
    void secondClickWhileBusy()
    {
        const OfferedUpdate offered = offerUpdate("wait");
        QVERIFY(offered.deck->ok);
        TBSetting* settings = offered.settings.get();
        auto* button = settings->findChild<QPushButton*>(QStringLiteral("UpdateFirmware"));
        bool disabledMeanwhile = false;
        updateWhile(
            *settings, [this] { return flasherPid() > 0; },
            [&] {
                disabledMeanwhile = !button->isEnabled();
                settings->updateFirmware();
                writeFile(tmpPath(QStringLiteral("flash-release")), "");
            });
        QVERIFY(disabledMeanwhile);
        // A single document request shows that the second call turned back before any network
        // work, not merely before flashing.
        QCOMPARE(requestsFor(QStringLiteral("/doc.json")), 1);
        QCOMPARE(flashRuns(), 1);
        QCOMPARE(boxCount("ReinsertDevice"), 1);
        QVERIFY(button->isEnabled());
    }

    // A FlashUpdater that outlives the wait is left to finish its write.
    void stillRunning()
    {
        qputenv("TB_FLASH_WAIT_MS", "200");
        const OfferedUpdate offered = offerUpdate("noisy wait");
        QVERIFY(offered.deck->ok);
        TBSetting* settings = offered.settings.get();
        settings->updateFirmware();
        QCOMPARE(boxCount("FirmwareUpdaterStillRunning"), 1);
        QCOMPARE(boxCount("ReinsertDevice"), 0);
        const qint64 pid = flasherPid();
        QVERIFY(alive(pid));
        QVERIFY(settings->findChild<QPushButton*>(QStringLiteral("UpdateFirmware"))->isEnabled());

        settings->updateFirmware();
        QCOMPARE(boxCount("FirmwareUpdaterStillRunning"), 2);
        QCOMPARE(flashRuns(), 1);
        QCOMPARE(requestsFor(QStringLiteral("/doc.json")), 1);

        writeFile(tmpPath(QStringLiteral("flash-release")), "");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmpPath(QStringLiteral("flash-done"))), kWait);
        // Reaped by its process object, which lives on until the end.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(QStringLiteral("FlashUpdater ended after the wait")), kWait);
    }

    void safety_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<bool>("flashes");
        const QString port = QString::number(http.port);
        // Computed over the same bytes initTestCase put on the server, as 64 lower-case hex
        // digits.
        const QByteArray right = QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex();
        QTest::newRow("any address") << "http://0.0.0.0:" + port + "/fw.bin" << QJsonObject() << "" << false;
        // The first address is acceptable; only the target of the redirect is not. This shows that
        // the address is judged again after a redirect and not just as written in the document.
        QTest::newRow("redirect to any address")
            << "http://127.0.0.1:" + port + "/moved.bin"
            << QJsonObject{{"/moved.bin", QJsonObject{{"redirect", "http://0.0.0.0:" + port + "/fw.bin"}}}} << ""
            << false;
        // Decoded, the last part of the path reads ../../evil.bin. Used as a file name, it would
        // lie two levels above the update folder.
        QTest::newRow("encoded way out") << "http://127.0.0.1:" + port + "/..%2F..%2Fevil.bin" << QJsonObject() << ""
                                         << false;
        QTest::newRow("no file name") << "http://127.0.0.1:" + port + "/" << QJsonObject() << "" << false;
        // 64 digits is the full length of a SHA-256 in hex, so the refusal comes from the
        // comparison and not from the shape of the value.
        QTest::newRow("wrong digest") << "http://127.0.0.1:" + port + "/fw.bin" << QJsonObject()
                                      << QString(64, QLatin1Char('0')) << false;
        QTest::newRow("right digest") << "http://127.0.0.1:" + port + "/fw.bin" << QJsonObject()
                                      << QString::fromLatin1(right) << true;
    }

    void safety()
    {
        QFETCH(QString, url);
        QFETCH(QJsonObject, switches);
        QFETCH(QString, sha256);
        QFETCH(bool, flashes);
        http.setSwitches(switches);
        http.putFile(QStringLiteral("doc.json"),
                     document(QStringLiteral("QVox-W6"), entry(QStringLiteral("1.0.5"), url, sha256)));
        // Shows how far an update got: the two rows with an unusable file name must leave it in
        // place, which means they ended before the backup moved anything.
        writeFile(updateFolder() + QStringLiteral("/old.bin"), "earlier");
        Deck deck(QStringLiteral("QVox-W6"), {"--hardware-version", "1.0.4"});
        QVERIFY(deck.ok);
        auto settings = window(QStringLiteral("QVox-W6"), &deck.device);
        settings->updateFirmware();
        QCOMPARE(flashRuns(), flashes ? 1 : 0);
        QCOMPARE(boxCount("ReinsertDevice"), flashes ? 1 : 0);
        QCOMPARE(boxCount("FirmwareFileRefused"), flashes ? 0 : 1);
        if (!flashes) {
            // Pins the kind and title of the box as well, the two fields that boxCount does not
            // look at.
            QVERIFY(boxes().first().startsWith(QStringLiteral("error|%1|").arg(translated("Error"))));
            // The log names the address as the document gave it, in the redirect row too, where
            // the refused one is the target.
            QVERIFY(LogCapture::contains(url));
            if (!sha256.isEmpty())
                QVERIFY(LogCapture::contains(sha256));
        }
        for (const QJsonObject& r : http.requests())
            QVERIFY2(!r.value("host").toString().startsWith(QLatin1String("0.0.0.0")), qPrintable(r.value("host").toString()));
        const QStringList left = QDir(updateFolder()).entryList(QDir::Files);
        if (url.endsWith(QLatin1String("evil.bin")) || url.endsWith(QLatin1Char('/'))) {
            // "/" is a prefix of every path, so the second count covers all HEAD requests: not
            // even a length probe was sent. The first covers a request for the encoded name.
            QCOMPARE(requestsFor(QStringLiteral("/..")) + requestsFor(QStringLiteral("/"), QStringLiteral("HEAD")), 0);
            QCOMPARE(left, QStringList{"old.bin"});
            QVERIFY(!QFile::exists(QDir(updateFolder()).absoluteFilePath(QStringLiteral("../../evil.bin"))));
        } else if (!flashes) {
            // The other refused rows may have got further, so old.bin is not checked there; what
            // counts is that neither the download nor its renamed copy remains.
            QVERIFY2(!left.contains(QStringLiteral("fw.bin")) && !left.contains(QStringLiteral("fw.ud")),
                     qPrintable(left.join(',')));
        }
        // /fw.bin is where the redirect leads, so no request for it means the redirect was not
        // followed.
        if (switches.contains(QStringLiteral("/moved.bin")))
            QCOMPARE(requestsFor(QStringLiteral("/fw.bin")), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("mode");  // unplug, noprogram, or the stand-in's flash-mode
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("box");
        // The server holds its answer for fw.bin until releaseHeld, which leaves time to pull the
        // deck out in the middle of the transfer.
        QTest::newRow("unplugged during the download")
            << "QVox-W6" << "unplug" << QJsonObject{{"/fw.bin", QJsonObject{{"holdUntilLine", true}}}}
            << "MakeSureDeviceConnedted";
        QTest::newRow("no flashing ids") << "ZUL58R" << "" << QJsonObject() << "FirmwareUpdateNotSupported";
        QTest::newRow("no FlashUpdater") << "QVox-W6" << "noprogram" << QJsonObject() << "FirmwareUpdaterFailed";
        QTest::newRow("FlashUpdater crashes") << "QVox-W6" << "segv" << QJsonObject() << "FirmwareUpdaterFailed";
        QTest::newRow("short body") << "QVox-W6" << "" << QJsonObject{{"/fw.bin", QJsonObject{{"shortBy", 500}}}}
                                    << "FirmwareFileDotNoExists";
    }

    void failures()
    {
        QFETCH(QString, model);
        QFETCH(QString, mode);
        QFETCH(QJsonObject, switches);
        QFETCH(QString, box);
        http.setSwitches(switches);
        // A body of 1000 bytes to cut 500 from. It replaces the shared fw.bin, which is put back
        // further down.
        if (switches.value(QStringLiteral("/fw.bin")).toObject().contains(QStringLiteral("shortBy")))
            http.putFile(QStringLiteral("fw.bin"), QByteArray(1000, 'f'));
        // Four parts, newer for every model.
        http.putFile(QStringLiteral("doc.json"),
                     document(model, entry(QStringLiteral("1.0.0.5"), http.url(QStringLiteral("fw.bin")))));
        flashMode(mode.toLatin1());
        QTemporaryDir empty;
        // An empty folder as program folder means that no FlashUpdater can be found there.
        if (mode == QLatin1String("noprogram"))
            qputenv("TB_PROGRAM_DIR", empty.path().toLocal8Bit());
        Deck deck(model, {"--hardware-version", "1.0.0.4"});
        QVERIFY(deck.ok);
        auto settings = window(model, &deck.device);
        if (mode == QLatin1String("unplug")) {
            updateWhile(
                *settings, [this] { return requestsFor(QStringLiteral("/fw.bin")) > 0; },
                [&] {
                    // The deck goes first and the answers are released after it, so the download
                    // ends with the device already closed. Inside the lambda, QVERIFY returns from
                    // the lambda only.
                    QVERIFY(deck.unplug());
                    // The length probe and the download.
                    http.releaseHeld(2);
                });
        } else {
            settings->updateFirmware();
        }
        // Both shared settings are restored ahead of the checks, because a failed check returns
        // from the function at once and init restores neither.
        qputenv("TB_PROGRAM_DIR", programDir.path().toLocal8Bit());
        http.putFile(QStringLiteral("fw.bin"), firmware);
        QCOMPARE(boxCount(qPrintable(box)), 1);
        QCOMPARE(boxCount("ReinsertDevice"), 0);
        QCOMPARE(boxes().size(), 1);
        if (mode != QLatin1String("segv"))
            QCOMPARE(flashRuns(), 0);
        QVERIFY(LogCapture::contains(QStringLiteral("TBSetting::updateFirmware")));
    }

    // The catalogue's columns against the lists the firmware update names.
    void catalogueTables()
    {
        // Written out by hand so that a change in the catalogue has to be repeated here. A
        // trailing space belongs to the id: "QVox-W8 " and "QVox-W8" are two models with different
        // USB ids below.
        const QStringList capable{
            "TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "TessaBoard[428V4]", "428V49", "RapidTapsPro",
            "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "FY37", "QTV428-ARA", "QTV428_O",
            "TessaBoard[428S]", "G8958A", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996", "QVox-W8",
            "W8-R", "J224", "RJ10", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
            "428S-R", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R",
            "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25",
            "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755", "QVox-W3", "KQT-ONE", "VB795",
            "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57",
            "ZOKA_R79", "Talsen_R79", "TessaBoard[421]", "QVox-W7", "OT7", "TB73W7V25", "tessaboard421", "QVox-W7E",
            "ZUL179", "U-Arc", "YT-7", "PK718", "VUNE", "YT1IN7", "QTV421_QF", "TessaBoard[5751D]", "U753", "PK74P1",
            "JU-9982", "TessaBoard[847D]", "E8"};
        const QStringList threePart{"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25",
                                    "TB76W6V25", "QVox-W6E", "QVox-W8", "QVox-W8E", "QVox-W8 ", "TB74W8V25",
                                    "LP554", "UVRADIALV25", "G8953A", "QVox-W8E "};
        // vendor id, then model and product id pairs.
        const QList<QPair<int, QList<QPair<QString, int>>>> flashing{
            {0x0100, {{"CastingTileOne", 0x1000}, {"JU-996", 0x1001}, {"JU-9982", 0x1002}, {"YT-7", 0x1003},
                      {"YT1IN7", 0x1004}, {"YT1IN7-7", 0x1005}, {"YT-4", 0x1006}}},
            {0x0200, {{"BX-995", 0x1000}, {"W8E", 0x2000}, {"BX995V3", 0x3000}, {"W6V25", 0x3001}}},
            {0x0300, {{"ZUL58", 0x1001}, {"ZUL58E", 0x1002}, {"ZUL798E", 0x1010}, {"ZUL798R", 0x1020},
                      {"ZUL58V25", 0x3001}, {"ZUL58EV25", 0x3002}, {"ZUL58RV25", 0x3003}, {"ZUL59EV25", 0x3004},
                      {"ZUL59RV25", 0x3005}, {"ZUL59V25", 0x3006}}},
            {0x0400, {{"PK779", 0x1000}, {"PK718", 0x1001}, {"PK73W8", 0x1002}, {"PK74P1", 0x1003},
                      {"PK75W6V25", 0x3001}, {"PK73W8V25", 0x3002}}},
            {0x0500, {{"FY89", 0x1000}, {"GH57", 0x1001}, {"FY37", 0x1002}}},
            {0x0600, {{"ZOKA_R79", 0x1000}, {"Talsen_R79", 0x1000}, {"U753", 0x3001}}},
            {0x0700, {{"QTV428-ARA", 0x1000}, {"QTV428S-ARA", 0x1001}}},
            {0x0800, {{"QTV421_QF", 0x1000}}},
            {0x0900, {{"QTV428_O", 0x1000}}},
            {0x0A00, {{"DirectorModuleOptic02", 0x1000}, {"DirectorModuleOptic01", 0x1001}}},
            {0x0B00, {{"KQT-ONE", 0x1000}, {"KQT-TWO", 0x1001}, {"KQT-TWOV25", 0x1001}, {"TB74W8V25", 0x3000},
                      {"OT7", 0x3000}, {"TB76W6V25", 0x3001}, {"TB73W7V25", 0x3002}}},
            {0x0C00, {{"VB795", 0x1000}}},
            {0x0D00, {{"EH_T755", 0x1000}}},
            {0x0E00, {{"RapidTapsPro", 0x1000}, {"RapidTapsProV2", 0x1001}, {"RapidTapsProKB", 0x1002}}},
            {0x1000, {{"UVRA-STREAM", 0x1000}, {"UVRADIALV25", 0x3000}}},
            {0x1100, {{"428S-R", 0x1000}, {"W8-R", 0x1001}}},
            {0x1200, {{"J224", 0x2000}, {"RJ10", 0x2000}}},
            {0x1500, {{"G8958A", 0x1000}, {"G8953A", 0x3000}, {"LP554", 0x3001}}},
            {0x3142, {{"R3", 0x0007}}},
            {0x5500, {{"TessaBoard[428V4]", 0x1001}}},
            {0x5548, {{"TessaBoard[847D]", 0x6665}, {"E8", 0x6666}, {"TessaBoard[5751D]", 0x6667},
                      {"TessaBoard[421]", 0x6668}, {"tessaboard421", 0x6669}, {"TessaBoard[428S]", 0x6670},
                      {"VL-G8958A", 0x6670}, {"QVox-W3", 0x6671}, {"ZUL179", 0x6672}, {"U-Arc", 0x6672},
                      {"VUNE", 0x6673}, {"ZUL798", 0x6674}}},
            {0x6602, {{"QVox-W8", 0x1000}, {"QVox-W6", 0x1001}, {"QVox-W8E", 0x1002}}},
            {0x6603, {{"QVox-W7E", 0x1000}, {"QVox-W8 ", 0x1002}, {"QVox-W8E ", 0x1003}, {"428V8", 0x1005},
                      {"428V8E", 0x1006}, {"QVox-W6E", 0x1007}, {"Y71V25", 0x1009}, {"428V49", 0x1010},
                      {"QVox-W7", 0x1011}}},
        };
        QStringList catalogueCapable;
        QStringList catalogueThreePart;
        for (const TBModelInfo& m : TBModelCatalogue::models()) {
            if (m.firmwareVersion)
                catalogueCapable << m.modelId;
            if (m.threePartFirmwareVersion)
                catalogueThreePart << m.modelId;
        }
        // QCOMPARE on lists minds the order, and the catalogue's order is not under test. Sorting
        // keeps duplicates, so a model listed twice still fails.
        auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };
        QCOMPARE(sorted(catalogueCapable), sorted(capable));
        QCOMPARE(sorted(catalogueThreePart), sorted(threePart));

        QStringList listed;
        for (const auto& vendor : flashing) {
            for (const auto& model : vendor.second) {
                listed << model.first;
                const TBModelInfo& row = TBModelCatalogue::row(model.first);
                // Checked before the ids, so a missing row entry is reported with the model's name
                // and not as a bare number mismatch. Ids may repeat: ZOKA_R79 and Talsen_R79 share
                // both of theirs.
                QVERIFY2(row.hasUsbId(), qPrintable(model.first));
                QCOMPARE(int(row.vendorId), vendor.first);
                QCOMPARE(int(row.productId), model.second);
            }
        }
        // Guards the table itself: a pair dropped by mistake would otherwise just mean one model
        // checked less.
        QCOMPARE(listed.size(), 86);
        // The capable models outside the list have no ids to flash them by.
        for (const QString& model : capable) {
            if (!listed.contains(model))
                QVERIFY2(!TBModelCatalogue::row(model).hasUsbId(), qPrintable(model));
        }
        // 88 capable models less the 86 listed. The two left over are TessaBoard[428] and ZUL58R.
        QCOMPARE(capable.size() - listed.size(), 2);
    }

    // Last: once the program quits, no event loop of this process runs again.
    void quitDuringTheWait()
    {
        const OfferedUpdate offered = offerUpdate("wait");
        QVERIFY(offered.deck->ok);
        TBSetting* settings = offered.settings.get();
        updateWhile(
            *settings, [this] { return flasherPid() > 0; }, [] { QCoreApplication::exit(0); });
        const qint64 pid = flasherPid();
        // Quitting must not take FlashUpdater down in the middle of its write; the release at the
        // end then lets it finish by itself.
        QVERIFY(alive(pid));
        QCOMPARE(boxCount("ReinsertDevice"), 0);
        // The worker thread ends (it may still be winding down as the quit
        // returns): no thread of that name is left.
        const auto flasherThreadLeft = [] {
            // Linux lists one folder per thread here, with the thread's name in comm. Names are
            // cut at 15 characters, which "FirmwareFlasher" just fits; a longer name would never
            // match in full. A thread that ends between listing and reading gives empty bytes and
            // counts as gone.
            for (const QFileInfo& task :
                 QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (fileBytes(task.filePath() + QStringLiteral("/comm")).trimmed() == "FirmwareFlasher")
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!flasherThreadLeft(), kWait);
        writeFile(tmpPath(QStringLiteral("flash-release")), "");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmpPath(QStringLiteral("flash-done"))), kWait);
    }
};

// Qt Test runs the slots in the order they are declared, which is what keeps quitDuringTheWait
// last; add new tests above it.
QTEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
