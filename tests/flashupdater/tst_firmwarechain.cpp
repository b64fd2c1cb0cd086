// The whole firmware chain: the settings window checks the firmware document,
// downloads the file from a loopback server and hands it to the real
// FlashUpdater, which restarts a --flashable virtual deck into its boot loader
// and writes the image.
#include "../devices/vdeckprocess.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "fakehttpkit.h"
#include "languageutilities.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QtTest>

namespace {
QString tmpPath(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

// Creates missing parent folders first, which "images/icon.png" in the new program folder needs.
// It returns true only if all bytes were accepted.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives an empty array, just like an empty file, so callers must
// compare the content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

// A single test runs the chain across processes: the settings window here, the updater and the
// virtual deck outside. They are tied together by environment variables, by files in the test's
// folder and by the deck's log, so the settings below must be in place before updateFirmware() is
// called.
class tst_firmwarechain : public QObject
{
    Q_OBJECT
    FakeHttp http;
    // Removed with its content when the test object goes, so it outlasts the objects local to the
    // test function.
    QTemporaryDir programDir;

private slots:
    void updateThroughTheBootLoader()
    {
        LanguageUtilities::instance()->initLanguage(QString());
        LanguageUtilities::instance()->setCurrentLanguage(QStringLiteral("en"));
        // Must come before http.url(), whose addresses go into the two documents below.
        QVERIFY(http.start());
        // The real updater in the program folder of the test.
        QVERIFY(QFile::link(QDir(qEnvironmentVariable("TB_BIN_DIR")).filePath("FlashUpdater"),
                            programDir.filePath("FlashUpdater")));
        QVERIFY(writeFile(programDir.filePath("images/icon.png"), "icon"));
        qputenv("TB_PROGRAM_DIR", programDir.path().toLocal8Bit());
        const QString boxLog = tmpPath("chain-boxes.log");
        // A started process inherits the environment, so boxes of the updater land in the same log
        // as those of this process.
        qputenv("TB_MSGBOX_LOG", boxLog.toLocal8Bit());

        // 2626 words, the last one two bytes of file and two of fill.
        const QByteArray firmware = QByteArray("firmware image ").repeated(700) + "EN";
        http.putFile("fw.bin", firmware);
        // The version offered, 1.0.5, is above the 1.0.4 that the deck is started with, which
        // gives the settings window an update to install.
        http.putFile("doc.json", QJsonDocument(QJsonObject{{"CurrentVersion", QJsonObject{{"QVox-W6", QJsonObject{
            {"Version", "1.0.5"}, {"downloadURL", http.url("fw.bin")}}}}}}).toJson());
        const QString edition = tmpPath("edition.json");
        QVERIFY(writeFile(edition, QJsonDocument(QJsonObject{
            {"SoftwareUUID", "Velmora"},
            {"Software", QJsonObject{{"Velmora", QJsonObject{{"SoftwareIcon", "images/icon.png"},
                                                              {"FirmwareInformationUrl", http.url("doc.json")}}}}},
        }).toJson()));
        // The edition document leads to the firmware document, and that one to the image. It is
        // set before the device and the settings window are built.
        TBCoreConfiguration::setConfigurationPath(edition);

        // The ids come from the catalogue, so the device is opened under the ids the program knows
        // for this model.
        const TBModelInfo& row = TBModelCatalogue::row(QStringLiteral("QVox-W6"));
        VDeckProcess deck("CHAIN1");
        QVERIFY(deck.start({"--model", "QVox-W6", "--flashable", "--hardware-version", "1.0.4"}));
        TBDevice device(LanguageUtilities::instance());
        device.setSupportGetDeviceVersion(true);
        device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
        QVERIFY(device.openHidDevice(row.vendorId, row.productId, deck.serial()));
        // Waits until the deck itself has seen the connection, before the settings window starts
        // to use it.
        QVERIFY(deck.waitFor("open"));

        Utilities::setCurrentDevice(QStringLiteral("QVox-W6"));
        TBSetting settings;
        // The window is given a pointer to the device. Since the device is declared first, it is
        // destroyed after the window.
        settings.setCurrentDevice(&device);
        settings.updateDeviceSettingsDisplay(QStringLiteral("QVox-W6"));
        settings.updateFirmware();

        // The deck logs this from its own process, so the test has to wait for it.
        QVERIFY(deck.waitFor("blFinish"));
        // One request to restart into the boot loader, with no repeat.
        QCOMPARE(deck.log("enterUpgrade").size(), 1);
        // The file has 15 * 700 + 2 = 10502 bytes. At four bytes a word that makes 2626 words or
        // 10504 bytes, so the deck must hold the file followed by two 0xFF bytes.
        QCOMPARE(fileBytes(QDir(tmpPath("CHAIN1-images")).filePath("CHAIN1-firmware.bin")),
                 firmware + QByteArray("\xFF\xFF"));
        const QString boxes = QString::fromUtf8(fileBytes(boxLog));
        QVERIFY2(boxes.contains("Updating successfully!!!Please click OK!"), qPrintable(boxes));
        // Looked up in the current language, as the box text is, so a reworded translation does
        // not break the test.
        const QString reinsert = LanguageUtilities::instance()->translate(QStringLiteral("ReinsertDevice"), QString());
        QVERIFY2(boxes.contains(reinsert), qPrintable(boxes));
        TBCoreConfiguration::setConfigurationPath(QString());
    }
};

QTEST_MAIN(tst_firmwarechain)
#include "tst_firmwarechain.moc"
