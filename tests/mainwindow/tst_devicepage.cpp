// The settings window's device page in process, on real virtual decks: the
// screen-off time, brightness, rotation and large icons stored and sent, the
// per-model controls, the serial number, the reset of the current model's
// scenes, and the boot logo (still pictures and animations) as the deck
// receives it. Boxes and the picture come through their seams, settings are
// read back through QSettings.
#include "../devices/vdeckprocess.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dataformatconversion.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "testgif.h"
#include "utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>

namespace {

// Expected texts go through the same translator as the program's, so the comparisons do not depend
// on the language loaded. The default text is read as UTF-8 because it holds Chinese characters.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Relies on TB_TEST_TMP being set. Without it the path is relative to the working directory.
QString tmpPath(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

// Names an edition and gives it an empty entry of its own. Call it before the window is built, so
// that the page is set up under that edition. cleanup() takes the path back.
void useEdition(const QString& edition)
{
    const QString path = tmpPath(QStringLiteral("edition.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        QJsonDocument(QJsonObject{{"SoftwareUUID", edition}, {"Software", QJsonObject{{edition, QJsonObject{}}}}})
            .toJson());
    // Closed before the path is handed over, so that a reader finds the complete file.
    file.close();
    TBCoreConfiguration::setConfigurationPath(path);
}

// Opens the settings file anew for each read and so sees what was stored rather than the page's
// state. An absent key gives an invalid QVariant, which the tests take as "nothing kept".
QVariant stored(const QString& key)
{
    return QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).value(key);
}

void store(const QString& key, const QVariant& value)
{
    // The temporary object writes the file when it is destroyed at the end of this statement, so a
    // page built next finds the value.
    QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).setValue(key, value);
}

// Gives null when there is no child of that type and name. Callers use the result directly, so a
// renamed control ends in a crash rather than in a failed comparison.
template <typename T>
T* child(const QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// A log that does not exist reads as no lines. Since init() deletes the logs, an empty list means
// that no box or dialog came up during the test.
QStringList logLines(const char* variable)
{
    QFile file(qEnvironmentVariable(variable));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString escaped(QString text)
{
    // The backslash has to be first. "a|b" becomes "a\|b"; were backslashes doubled last, the one
    // just added would be doubled too. Bars separate the fields of a log line and line breaks end
    // it, hence their escapes.
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("\r", "\\r").replace("\n", "\\n");
}

QString tipsLine(const QString& text)
{
    return QStringLiteral("information|%1|%2|Ok").arg(escaped(translated("Tips", "提示")), escaped(text));
}

// The choice decides how well a picture compresses: Solid and Gradient give small JPEGs, Noise
// gives large ones. The tests use this to stay below a size limit or to exceed it.
enum class Fill { Solid, Gradient, Noise };

// Gives the path of the saved picture, or an empty string when saving fails. The file format
// follows from the suffix of the name.
QString picture(const QString& name, const QSize& size, Fill fill)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed yields the same noise on every call, which keeps encoded sizes repeatable.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            switch (fill) {
            case Fill::Solid:
                line[x] = qRgb(30, 120, 200);
                break;
            case Fill::Gradient:
                // Each channel runs from 0 to just below 255: at a width of 800 the last column
                // gives 799 * 255 / 800 = 254.
                line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 128);
                break;
            case Fill::Noise:
                // The random value fills all 32 bits, so the top byte is forced to full opacity,
                // as the RGB32 format expects.
                line[x] = random.generate() | 0xff000000u;
                break;
            }
        }
    }
    const QString path = tmpPath(name);
    if (!image.save(path))
        return {};
    return path;
}

// Writes the bytes untouched and keeps the case of the name, which upperCaseGifIsAStillPicture
// depends on.
QString gifFile(const QString& name, const QByteArray& bytes)
{
    const QString path = tmpPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(bytes);
    return path;
}

// A virtual deck of a model under ids of the test's own, and the device object
// the main window would hand the settings window.
struct Deck
{
    Deck(const QString& model, const QString& serial, const QString& hardwareVersion = QStringLiteral("V1.0"))
        : process(serial), device(LanguageUtilities::instance())
    {
        // The process is given the ids and the serial that openHidDevice looks for below, so the
        // two sets have to stay the same.
        ok = process.start({"--model", model, "--vid", "0x1234", "--pid", "0x5601", "--hardware-version",
                            hardwareVersion});
        device.setSupportGetDeviceVersion(true);
        device.setSupportAdjustBrightness(true);
        device.setCurrentDeviceUUID(model);
        // A constructor cannot report failure, so the outcome is kept in ok, and tests check it
        // before going on. The chain stops at the first failure: a process that did not start is
        // not opened or waited for.
        ok = ok && device.openHidDevice(0x1234, 0x5601, serial) && process.waitFor("open");
    }

    // The lines after the open up to a brightness marker sent now: what the
    // deck had received by then.
    QList<QJsonObject> untilMarker(int marker = 77)
    {
        // Used to show that something was not sent. The marker is sent after everything the test
        // caused, so once it is in the log, whatever is missing before it did not come. This
        // spares a fixed delay.
        device.addAdjustBrightnessPack(marker, false);
        QList<QJsonObject> lines;
        (void)QTest::qWaitFor(
            [&] {
                lines = process.log();
                // The list is cut at the first line with the marker's value, so the value must
                // differ from any brightness sent earlier. The lines run from the start of the
                // log; callers drop their own beginning with mid(start).
                for (int i = 0; i < lines.size(); ++i) {
                    if (lines.at(i).value("cmd") == "brightness" && lines.at(i).value("value").toInt() == marker) {
                        lines = lines.mid(0, i);
                        return true;
                    }
                }
                return false;
            },
            10000);
        // When the marker does not come within ten seconds, this is the whole log instead of a
        // part of it.
        return lines;
    }

    bool waitForLine(const QString& cmd, const QString& field, int value, int count = 1)
    {
        return QTest::qWaitFor(
            [&] {
                // Counts from zero at each poll because process.log() gives all lines so far. A
                // count above one lets a test wait for a repeat of a value already sent, as
                // fullBrightnessEditionSendsOneHundred does.
                int n = 0;
                for (const QJsonObject& o : process.log(cmd))
                    n += o.value(field).toInt() == value ? 1 : 0;
                return n >= count;
            },
            10000);
    }

    // Declared before the device, so it is destroyed after it: the device goes while its deck is
    // still running.
    VDeckProcess process;
    TBDevice device;
    bool ok = false;
};

// Keeps order and repetitions, so one comparison covers which of the wanted commands came, how
// often and in what sequence. Other commands are passed over.
QStringList commands(const QList<QJsonObject>& lines, const QStringList& wanted)
{
    QStringList out;
    for (const QJsonObject& o : lines) {
        if (wanted.contains(o.value("cmd").toString()))
            out << o.value("cmd").toString();
    }
    return out;
}

// The full log lines are kept, as the tests go on to read their key, flag and len.
QList<QJsonObject> imagesOfType(const QList<QJsonObject>& lines, int type)
{
    QList<QJsonObject> out;
    for (const QJsonObject& o : lines) {
        if (o.value("cmd") == "image" && o.value("type").toInt() == type)
            out << o;
    }
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Has to stand outside every namespace and ahead of the first test table that uses Fill as a
// column type.
Q_DECLARE_METATYPE(Fill)

class TestDevicePage : public QObject
{
    Q_OBJECT

private:
    // The model is made current before the page is built, and the device is handed over before the
    // display is updated, so that the update can already use it. A null device stands for no deck.
    // Tests declare the deck first, so the page is destroyed before it.
    std::unique_ptr<TBSetting> window(const QString& model, TBDevice* device)
    {
        Utilities::setCurrentDevice(model);
        auto settings = std::make_unique<TBSetting>();
        settings->setCurrentDevice(device);
        settings->updateDeviceSettingsDisplay(model);
        return settings;
    }

private slots:
    void initTestCase() { qRegisterMetaType<TBDevice*>(); }

    void init()
    {
        // Settings and both logs are removed before each row, so the tests can compare a whole log
        // and can tell an absent setting from one left behind.
        QFile::remove(Utilities::getSettingsFilePath());
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        QFile::remove(qEnvironmentVariable("TB_DIALOG_LOG"));
        TBCoreConfiguration::setConfigurationPath(QString());
    }

    // Also runs after a failed test, so unused answers and a chosen edition do not reach the next
    // one.
    void cleanup()
    {
        CustomMessageBox::clearTestAnswers();
        TBStandardDialogs::clearTestAnswers();
        TBCoreConfiguration::setConfigurationPath(QString());
    }

    void screenOffEntryOfTheStoredTime_data()
    {
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("entry");
        QTest::newRow("15 minutes") << QVariant(900000) << translated("15Minute", "15分钟");
        QTest::newRow("1 hour") << QVariant(3600000) << translated("1Hour", "1小时");
        QTest::newRow("never") << QVariant(0) << translated("Never", "永不");
        // Without a stored value the entry is the same as for a stored 0, whereas a time that is
        // not in the list, such as 12345, shows the same entry as -10087.
        QTest::newRow("nothing stored") << QVariant() << translated("Never", "永不");
        QTest::newRow("follow the system") << QVariant(-10087) << translated("FollowSystem", "跟随系统");
        QTest::newRow("unlisted") << QVariant(12345) << translated("FollowSystem", "跟随系统");
    }

    void screenOffEntryOfTheStoredTime()
    {
        QFETCH(QVariant, time);
        QFETCH(QString, entry);
        // The "nothing stored" row must leave the key out altogether instead of storing an invalid
        // value.
        if (time.isValid())
            store("ScreenOffTime/TessaBoard[428]", time);
        auto settings = window("TessaBoard[428]", nullptr);
        QCOMPARE(child<QComboBox>(settings.get(), "ScreenOffCombo")->currentText(), entry);
    }

    void screenOffChoiceSentAndKept_data()
    {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("ms");
        QTest::newRow("follow the system") << QVariant() << 7 << -10087;
        // Starts from 15 minutes for a reason: without a stored time the box already shows this
        // entry, and setting a combo box to its current index emits no change, so nothing would be
        // sent.
        QTest::newRow("never") << QVariant(900000) << 6 << 0;
        QTest::newRow("30 minutes") << QVariant() << 3 << 1800000;
    }

    void screenOffChoiceSentAndKept()
    {
        QFETCH(QVariant, before);
        QFETCH(int, index);
        QFETCH(int, ms);
        if (before.isValid())
            store("ScreenOffTime/CastingTileOne", before);
        Deck deck("CastingTileOne", "VDOFF");
        QVERIFY(deck.ok);
        {
            // The inner block ends the life of the first page before the second is built, so what
            // the second shows comes from the settings file and not from a page still open.
            auto settings = window("CastingTileOne", &deck.device);
            child<QComboBox>(settings.get(), "ScreenOffCombo")->setCurrentIndex(index);
            QVERIFY(deck.waitForLine("screenOffTimer", "value", ms));
            QCOMPARE(stored("ScreenOffTime/CastingTileOne").toLongLong(), qint64(ms));
        }
        // Needs no deck: showing the stored choice again depends on the settings alone.
        auto again = window("CastingTileOne", nullptr);
        QCOMPARE(child<QComboBox>(again.get(), "ScreenOffCombo")->currentIndex(), index);
    }

    void screenOffWithoutADeckKeepsNothing()
    {
        auto settings = window("TessaBoard[428]", nullptr);
        // Index 7 is the choice that is stored when a deck is open, so it is the missing deck that
        // keeps it out of the settings.
        child<QComboBox>(settings.get(), "ScreenOffCombo")->setCurrentIndex(7);
        QVERIFY(!stored("ScreenOffTime/TessaBoard[428]").isValid());
    }

    void brightnessStepsSentAndKept_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("start");
        QTest::newRow("default edition") << QString() << 25;
        QTest::newRow("DRAXU_ru") << "DRAXU_ru" << 50;
    }

    void brightnessStepsSentAndKept()
    {
        QFETCH(QString, edition);
        QFETCH(int, start);
        // Precedes the deck and the page, so that both come up under the edition whose starting
        // brightness is tested.
        if (!edition.isEmpty())
            useEdition(edition);
        Deck deck("TessaBoard[428]", "VDLIGHT");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        auto* slider = child<QSlider>(settings.get(), "BrightnessSlider");
        QVERIFY(!slider->isHidden());
        QVERIFY(!child<QLabel>(settings.get(), "Brightness_")->isHidden());
        QCOMPARE(slider->value(), start);
        // Created after the page, so signals from building it are not among the three counted
        // below.
        QSignalSpy shown(settings.get(), &TBSetting::sigUpdateDeviceBrightnessDisplay);
        // Every key press moves the slider by one: from 25 the deck must be told 26, 27 and 28.
        // Waiting at each step shows that single steps are sent, not just the last, and 28 is what
        // stays stored.
        for (int step = 1; step <= 3; ++step) {
            QTest::keyClick(slider, Qt::Key_Right);
            QVERIFY(deck.waitForLine("brightness", "value", start + step));
        }
        QCOMPARE(shown.count(), 3);
        QCOMPARE(stored("DeviceBrightness/TessaBoard[428]").toInt(), start + 3);
    }

    void brightnessWithoutADeckStillSignals()
    {
        auto settings = window("TessaBoard[428]", nullptr);
        QSignalSpy shown(settings.get(), &TBSetting::sigUpdateDeviceBrightnessDisplay);
        // The signal keeps other displays in step even without a deck, while storing is tied to
        // one.
        settings->updateDeviceBrightnessDisplay(60);
        QCOMPARE(shown.count(), 1);
        QVERIFY(!stored("DeviceBrightness/TessaBoard[428]").isValid());
    }

    void fullBrightnessEditionSendsOneHundred()
    {
        useEdition("TROMVAL_DECK");
        Deck deck("TessaBoard[428]", "VDFULL");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        QVERIFY(child<QSlider>(settings.get(), "BrightnessSlider")->isHidden());
        QVERIFY(child<QLabel>(settings.get(), "Brightness_")->isHidden());
        QVERIFY(deck.waitForLine("brightness", "value", 100));
        // Building the page may already have sent the value more than once, so the lines so far
        // are counted and the wait below asks for one more. Otherwise an old line would satisfy
        // it.
        int sent = 0;
        for (const QJsonObject& o : deck.process.log("brightness"))
            sent += o.value("value").toInt() == 100 ? 1 : 0;
        settings->updateDeviceSettingsDisplay("TessaBoard[428]");
        QVERIFY(deck.waitForLine("brightness", "value", 100, sent + 1));
        // The forced value is not a choice of the user and must not replace or create a stored
        // brightness.
        QVERIFY(!stored("DeviceBrightness/TessaBoard[428]").isValid());
    }

    void rotationOnlyWhereOffered_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("offered");
        QTest::newRow("CastingTileOne") << "CastingTileOne" << true;
        QTest::newRow("TessaBoard[428]") << "TessaBoard[428]" << false;
        QTest::newRow("UVRA-STREAM") << "UVRA-STREAM" << false;
    }

    void rotationOnlyWhereOffered()
    {
        QFETCH(QString, model);
        QFETCH(bool, offered);
        auto settings = window(model, nullptr);
        // isHidden asks for the control's own state. The page is not shown in these tests, so
        // isVisible would be false for every control, offered or not.
        QCOMPARE(!child<QComboBox>(settings.get(), "RotateCombo")->isHidden(), offered);
        QCOMPARE(!child<QLabel>(settings.get(), "Rotate")->isHidden(), offered);
    }

    void rotationStoredAndAnnounced()
    {
        Deck deck("CastingTileOne", "VDTURN");
        QVERIFY(deck.ok);
        auto settings = window("CastingTileOne", &deck.device);
        QSignalSpy turned(settings.get(), &TBSetting::sigDisplayAngleChanged);
        // Selects the entry by its text. init() has removed the stored angle, so this is a change
        // and the signal fires once.
        child<QComboBox>(settings.get(), "RotateCombo")->setCurrentText(QStringLiteral("180°"));
        QCOMPARE(stored("RotationAngle/angle").toInt(), 180);
        QCOMPARE(turned.count(), 1);
        // The signal has to carry the very device the page was given, so that its receiver turns
        // the right deck.
        QCOMPARE(turned.at(0).at(0).value<TBDevice*>(), &deck.device);
        auto again = window("CastingTileOne", nullptr);
        // The second page has no deck: the angle alone, read from the settings, leads to index 2.
        QCOMPARE(child<QComboBox>(again.get(), "RotateCombo")->currentIndex(), 2);
    }

    void largeIconsOnlyWhereOffered_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("offered");
        QTest::newRow("TessaBoard[428]") << "TessaBoard[428]" << true;
        QTest::newRow("TessaBoard[429]") << "TessaBoard[429]" << true;
        QTest::newRow("428V8") << "428V8" << false;
        QTest::newRow("QVox-W8") << "QVox-W8" << false;
    }

    void largeIconsOnlyWhereOffered()
    {
        QFETCH(QString, model);
        QFETCH(bool, offered);
        auto settings = window(model, nullptr);
        // As with the rotation, the control is created for each model and hidden where it does not
        // apply.
        QCOMPARE(!child<QCheckBox>(settings.get(), "LargeIcons")->isHidden(), offered);
    }

    void largeIconsClearAndRedrawTheDeck()
    {
        Deck deck("TessaBoard[428]", "VDLARGE");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        // Watched on the device rather than on the page, as it is the device that asks for the
        // redraw.
        QSignalSpy redraw(&deck.device, &TBDevice::sigRefreshDisplay);
        child<QCheckBox>(settings.get(), "LargeIcons")->click();
        QCOMPARE(stored("TessaBoardIconMode/LargeIcon").toBool(), true);
        QVERIFY(deck.process.waitFor("clearAllData"));
        // Exactly one redraw for one click: the keys were cleared from the deck and have to be
        // sent again in the new size.
        QCOMPARE(redraw.count(), 1);
    }

    void bootLogoButtonText_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("text");
        const QString replace = translated("ReplaceBootLogo", "更换开机Logo");
        const QString resolution = translated("Resolution", "(分辨率%1*%2)");
        // The arguments fill %1 and %2 in turn, width before height, so this row expects 800*480
        // in the text.
        QTest::newRow("TessaBoard[428]") << "TessaBoard[428]" << replace + resolution.arg(800).arg(480);
        QTest::newRow("FY89") << "FY89" << replace + resolution.arg(272).arg(480);
        QTest::newRow("J224") << "J224"
                              << translated("ReplaceBtnBootLogo", "更换开机Logo") + resolution.arg(240).arg(320);
        // An empty text marks a model that has no button. bootLogoButtonText then checks that it
        // is hidden and leaves its text alone.
        QTest::newRow("TessaBoard[5751D]") << "TessaBoard[5751D]" << QString();
    }

    void bootLogoButtonText()
    {
        QFETCH(QString, model);
        QFETCH(QString, text);
        auto settings = window(model, nullptr);
        auto* button = child<QPushButton>(settings.get(), "BootLogoButton");
        QCOMPARE(button->isHidden(), text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(button->text(), text);
    }

    void touchOptionsStayHidden()
    {
        // Of the two options just this one is stored. The slide box must follow it and be
        // unchecked, while the click box, with nothing stored, must be checked. Both hold although
        // neither is shown.
        store("QVoxW6/enableTouchSlide", false);
        auto settings = window("QVox-W6", nullptr);
        auto* slide = child<QCheckBox>(settings.get(), "TouchSlide");
        auto* click = child<QCheckBox>(settings.get(), "TouchClick");
        QVERIFY(slide->isHidden());
        QVERIFY(click->isHidden());
        QVERIFY(!slide->isChecked());
        QVERIFY(click->isChecked());
    }

    void serialNumberOfTheDeck()
    {
        Deck deck("TessaBoard[428]", "VD7");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        auto* serial = child<QLabel>(settings.get(), "SerialNumberText");
        QCOMPARE(serial->text(), QStringLiteral("VD7"));
        // A device object whose deck is closed and no device object at all are separate cases and
        // must give the same text. The display is updated after each change because it is the
        // update that reads the state.
        deck.device.closeHidDevice();
        settings->updateDeviceSettingsDisplay("TessaBoard[428]");
        QCOMPARE(serial->text(), translated("DeviceNotDetected", "未检测到设备！"));
        settings->setCurrentDevice(nullptr);
        settings->updateDeviceSettingsDisplay("TessaBoard[428]");
        QCOMPARE(serial->text(), translated("DeviceNotDetected", "未检测到设备！"));
    }

    // The device page's model groups are the logo sizes: one column serves both.
    void catalogueLogoColumns()
    {
        // Ids are matched exactly: "QVox-W8" and "QVox-W8 " with a trailing blank are two entries,
        // and J-224 and J224 differ in orientation as well as in spelling.
        const QList<QPair<QSize, QStringList>> groups{
            {{800, 480},
             {"TessaBoard[428]", "428V8", "BX995V3", "428V8E", "VL-G8957", "TessaBoard[428V4]", "428V49",
              "RapidTapsPro", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25",
              "QVox-W6E", "EH_T755", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "QTV428-ARA",
              "QTV428_O", "TessaBoard[429]"}},
            {{272, 480}, {"FY89"}},
            {{480, 272}, {"Y71V25"}},
            {{480, 800}, {"QTV421_QF"}},
            {{480, 854},
             {"ZUL179", "U-Arc", "YT-7", "TessaBoard[421]", "tessaboard421", "PK718", "QVox-W7", "OT7", "TB73W7V25",
              "QVox-W7E", "YT-4"}},
            {{854, 480},
             {"TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7", "YT1IN7-7", "UVRA-STREAM", "RapidTapsProV2",
              "JU-996", "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E",
              "ZUL798R", "PK779", "GH57", "ZOKA_R79", "Talsen_R79", "QVox-W3", "VUNE"}},
            {{320, 240},
             {"QVox-W8", "W8-R", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
              "PK73W8", "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R",
              "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "J-224"}},
            {{240, 320}, {"J224", "RJ10"}},
        };
        int withLogo = 0;
        for (const TBModelInfo& model : TBModelCatalogue::models()) {
            // Stays invalid for a model in none of the groups, and then equals the resolution of a
            // model without a logo. One comparison thus covers both kinds of model.
            QSize group;
            for (const auto& g : groups) {
                if (g.second.contains(model.modelId))
                    group = g.first;
            }
            QVERIFY2(model.logoResolution == group, qPrintable(model.modelId));
            // A resolution without an encoder, or an encoder without a resolution, would offer a
            // logo that cannot be sent or hide one that can.
            const bool encoded = model.stillLogo.encoder != TBLogoEncoding::None;
            QVERIFY2(encoded == model.logoResolution.isValid(), qPrintable(model.modelId));
            // The limit has to hold for exactly the two JPEG encodings; the raw kinds have a
            // length fixed by the resolution.
            QCOMPARE(model.stillLogo.sizeLimited, model.stillLogo.encoder == TBLogoEncoding::PixmapJpeg
                                                      || model.stillLogo.encoder == TBLogoEncoding::ImageJpeg);
            withLogo += model.logoResolution.isValid() ? 1 : 0;
        }
        // The groups list 24 + 1 + 1 + 1 + 11 + 22 + 23 + 2 = 85 ids. The loop walks the
        // catalogue, so an id that is listed here but missing there would show up just in this
        // count.
        QCOMPARE(withLogo, 85);
    }

    void resetOfTheCurrentDeck_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(QMessageBox::Ok);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        // Closing the box without a button must have the same outcome as Cancel.
        QTest::newRow("closed") << int(QMessageBox::NoButton);
    }

    void resetOfTheCurrentDeck()
    {
        QFETCH(int, answer);
        const QString profiles = Utilities::getAppDataPath() + QStringLiteral("/profiles");
        // Starts from an empty folder, since the list compared below has to be complete.
        QDir(profiles).removeRecursively();
        auto scene = [&](const QString& name, const QByteArray& manifest) {
            QDir().mkpath(profiles + "/" + name);
            QFile file(profiles + "/" + name + "/manifest.json");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(manifest);
        };
        // A and D belong to the current model, D without a name. B belongs to another model, C
        // names the right model but is not valid JSON, and E has no manifest. The result must be A
        // and D alone.
        scene("A.sdProfile", R"({"DeviceUUID": "TessaBoard[428]", "Name": "A"})");
        scene("B.sdProfile", R"({"DeviceUUID": "QVox-W8", "Name": "B"})");
        scene("C.sdProfile", R"({"DeviceUUID": "TessaBoard[428]", )");
        scene("D.sdProfile", R"({"DeviceUUID": "TessaBoard[428]"})");
        QDir().mkpath(profiles + "/E.sdProfile");
        auto settings = window("TessaBoard[428]", nullptr);
        QVERIFY(!settings->mainWindow);
        CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
        // Announced before the click and just for Ok, because Qt Test fails a test whose expected
        // message does not come.
        if (answer == QMessageBox::Ok)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("TBSetting::ResetCurrentDev.*重置当前设备数据"));
        child<QPushButton>(settings.get(), "resetCurrentDevBtn")->click();
        QCOMPARE(logLines("TB_MSGBOX_LOG"),
                 QStringList{QStringLiteral("warning|%1|%2|Ok,Cancel")
                                 .arg(escaped(translated("Warning", "警告")),
                                      escaped(translated("ResetCurrentDataToolTips",
                                                         "当前操作将清除当前设备数据并重启程序！")))});
        // Neither key may exist: a flag left behind without consent would ask for the reset at the
        // next start.
        if (answer != QMessageBox::Ok) {
            QVERIFY(!stored("ResetCurrentDataState/resetCurrentData").isValid());
            QVERIFY(!stored("ResetCurrentDataState/pluginName").isValid());
            return;
        }
        QCOMPARE(stored("ResetCurrentDataState/resetCurrentData").toBool(), true);
        QStringList listed = stored("ResetCurrentDataState/pluginName").toStringList();
        // The order in which a folder lists its entries is not fixed, so the names are sorted
        // before the comparison.
        listed.sort();
        const QString native = QDir::toNativeSeparators(profiles);
        QCOMPARE(listed, (QStringList{native + "/A.sdProfile", native + "/D.sdProfile"}));
    }

    void profileFoldersOfAMissingFolder()
    {
        // A static function, so neither a page nor a deck is needed: a folder that does not exist
        // has to give an empty list.
        QVERIFY(TBSetting::profileFoldersOfDevice(tmpPath("nowhere"), "TessaBoard[428]").isEmpty());
    }

    void stillLogo_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("length");  // -1: a JPEG
        QTest::newRow("pixmap JPEG") << "TessaBoard[428]" << Fill::Gradient << 0 << -1;
        QTest::newRow("image JPEG") << "QVox-W6" << Fill::Solid << 1 << -1;
        // Three bytes a pixel make 1152000 bytes whatever the content. That is well above the
        // 512kb which stops a JPEG logo, and it must go through, as raw logos are not limited in
        // size.
        QTest::newRow("raw bitmap, noise") << "TessaBoard[428V4]" << Fill::Noise << 1 << 800 * 480 * 3;
    }

    void stillLogo()
    {
        QFETCH(QString, model);
        QFETCH(Fill, fill);
        QFETCH(int, key);
        QFETCH(int, length);
        Deck deck(model, "VDLOGO");
        QVERIFY(deck.ok);
        auto settings = window(model, &deck.device);
        // The log already holds the opening and what the page sent while it was built. Cutting at
        // this point leaves the lines that changedLogo caused.
        const int start = deck.process.log().size();
        QSignalSpy dialog(settings.get(), &TBSetting::sigShowUploadProgressDialog);
        const QString path = picture("logo.png", {800, 480}, fill);
        // The queued path takes the place of the user's choice in the file dialog, so it has to be
        // set before changedLogo asks for it.
        TBStandardDialogs::setTestAnswers({path});
        settings->changedLogo();
        QVERIFY(deck.process.waitFor("finish"));
        const QList<QJsonObject> lines = deck.process.log().mid(start);
        // The order is part of the check: the deck is cleared and woken before the picture is
        // sent, and the end is announced after it.
        QCOMPARE(commands(lines, {"clearAllData", "wake", "image", "finish"}),
                 (QStringList{"clearAllData", "wake", "image", "finish"}));
        const QList<QJsonObject> images = imagesOfType(lines, 2);
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.at(0).value("flag").toBool(), false);
        QCOMPARE(images.at(0).value("key").toInt(), key);
        // The length of a JPEG depends on the encoder, so the start of the file is checked
        // instead: a JPEG begins with the bytes FF D8. A raw bitmap can be checked by its exact
        // length.
        if (length < 0)
            QVERIFY(fileBytes(deck.process.imagePath(2, key, "jpg")).startsWith("\xFF\xD8"));
        else
            QCOMPARE(images.at(0).value("len").toInt(), length);
        QCOMPARE(dialog.count(), 1);
        QCOMPARE(dialog.at(0), (QList<QVariant>{model, QStringLiteral("VDLOGO")}));
        QCOMPARE(logLines("TB_MSGBOX_LOG"), QStringList());
        QCOMPARE(logLines("TB_DIALOG_LOG").size(), 1);
        // This model takes no animation, so the dialog must not offer gif files. Compare the
        // filter in animatedLogoFramesOnV25.
        QVERIFY(logLines("TB_DIALOG_LOG").at(0).endsWith(QStringLiteral("( *.jpg *.jpeg *.png )")));
        // The folder of the choice is remembered, with a trailing slash, for the next dialog.
        QCOMPARE(Utilities::getOpenFilePath(), QFileInfo(path).absolutePath() + "/");
    }

    void stillLogoOfAnotherSizeIsRefused()
    {
        Deck deck("TessaBoard[428]", "VDSIZE");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        const int start = deck.process.log().size();
        QSignalSpy dialog(settings.get(), &TBSetting::sigShowUploadProgressDialog);
        // One pixel too wide is enough, as a still picture has to match the logo size exactly.
        TBStandardDialogs::setTestAnswers({picture("wide.png", {801, 480}, Fill::Solid)});
        settings->changedLogo();
        const QList<QJsonObject> lines = deck.untilMarker().mid(start);
        QCOMPARE(logLines("TB_MSGBOX_LOG"),
                 QStringList{tipsLine(translated("MakeSureImageResolutionIs", "请确保图片分辨率为%1*%2！").arg(800).arg(480))});
        // The deck must not have been cleared when the picture is refused. The one command that
        // reaches it is logoState, with both of its values false.
        QCOMPARE(commands(lines, {"clearAllData", "image", "logoState"}), QStringList{"logoState"});
        for (const QJsonObject& o : lines) {
            if (o.value("cmd") == "logoState") {
                QCOMPARE(o.value("a").toBool(), false);
                QCOMPARE(o.value("b").toBool(), false);
            }
        }
        QCOMPARE(dialog.count(), 0);
    }

    void stillJpegOverTheLimitIsRefused()
    {
        Deck deck("TessaBoard[428]", "VDBIG");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        const int start = deck.process.log().size();
        QSignalSpy logged(settings.get(), &TBSetting::sigPrintLog);
        QSignalSpy closed(settings.get(), &TBSetting::sigCloseUploadProgressDialog);
        QSignalSpy redraw(&deck.device, &TBDevice::sigRefreshDisplay);
        // The size of the picture is right, so it passes that check, and its noise makes the
        // encoded JPEG exceed the limit. The refusal therefore comes at a later stage than in the
        // test before.
        TBStandardDialogs::setTestAnswers({picture("noise.png", {800, 480}, Fill::Noise)});
        settings->changedLogo();
        QCOMPARE(logged.count(), 1);
        QCOMPARE(logged.at(0).at(0).toString(), QStringLiteral("数据过大 不能处理 "));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(logLines("TB_MSGBOX_LOG"),
                 QStringList{QStringLiteral("warning|File Too Large|%1|Ok,Cancel")
                                 .arg(escaped(translated("LogoFileSizeWarning", "所选文件处理后的数据大小大于512kb")))});
        // The deck's display has to be drawn again after the refusal, although no logo was sent.
        QCOMPARE(redraw.count(), 1);
        // The marker makes sure that a logo sent by mistake would already be in the log.
        QVERIFY(imagesOfType(deck.untilMarker().mid(start), 2).isEmpty());
    }

    void stillLogoWithoutAnOpenDeck_data()
    {
        QTest::addColumn<bool>("deck");
        QTest::newRow("no deck") << false;
        QTest::newRow("closed deck") << true;
    }

    void stillLogoWithoutAnOpenDeck()
    {
        QFETCH(bool, deck);
        // Constructed and not opened: a device object may exist without a deck behind it, and a
        // check for null alone would let it pass.
        TBDevice closedDevice(LanguageUtilities::instance());
        auto settings = window("TessaBoard[428]", deck ? &closedDevice : nullptr);
        settings->changedLogo();
        QCOMPARE(logLines("TB_MSGBOX_LOG"),
                 QStringList{QStringLiteral("error|%1|%2|Ok")
                                 .arg(escaped(translated("Tips", "提示")),
                                      escaped(translated("MakeSureDeviceConnedted", "请确保设备已连接！")))});
        // The refusal has to come before the dialog, so that no picture is asked for in vain.
        QCOMPARE(logLines("TB_DIALOG_LOG"), QStringList());
    }

    void cancelledPictureDoesNothing()
    {
        Deck deck("TessaBoard[428]", "VDCANCEL");
        QVERIFY(deck.ok);
        auto settings = window("TessaBoard[428]", &deck.device);
        const int start = deck.process.log().size();
        // No answer was queued, so the dialog gives no path, as if the user had cancelled. The
        // dialog log still holds one line, proving that it was asked.
        settings->changedLogo();
        QCOMPARE(logLines("TB_DIALOG_LOG").size(), 1);
        QCOMPARE(commands(deck.untilMarker().mid(start), {"clearAllData", "image", "logoState", "wake"}),
                 QStringList());
        QCOMPARE(logLines("TB_MSGBOX_LOG"), QStringList());
    }

    // Only a lower-case "gif" is an animation: "photo.GIF" must match the logo
    // size exactly and goes as a still picture of its first frame.
    void upperCaseGifIsAStillPicture()
    {
        Deck deck("UVRA-STREAM", "VDUPPER", "V25.0.1");
        QVERIFY(deck.ok);
        auto settings = window("UVRA-STREAM", &deck.device);
        const int start = deck.process.log().size();
        // Both frames have the full logo size. A smaller one would do for an animation, but here
        // the rule for still pictures applies.
        TBStandardDialogs::setTestAnswers({gifFile("photo.GIF", TestGif::makeGif(854, 480, 2, 10))});
        settings->changedLogo();
        QVERIFY(deck.process.waitFor("finish"));
        const QList<QJsonObject> lines = deck.process.log().mid(start);
        QVERIFY(imagesOfType(lines, 20).isEmpty());
        const QList<QJsonObject> still = imagesOfType(lines, 2);
        QCOMPARE(still.size(), 1);
        // The length of a raw bitmap, 854 * 480 * 3 = 1229760 bytes, shows that one whole frame
        // was sent.
        QCOMPARE(still.at(0).value("len").toInt(), 854 * 480 * 3);
    }

    void tutorialWithoutAnAddressOpensNothing()
    {
        auto settings = window("TessaBoard[428]", nullptr);
        // Expects the message as well as silencing it: if the click does not lead to the function,
        // the test fails.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("TBSetting::openTutorial"));
        child<QPushButton>(settings.get(), "CheckOutTutorial")->click();
    }

    void animatedLogoFramesOnV25()
    {
        Deck deck("UVRA-STREAM", "VDANIM", "V25.0.1");
        QVERIFY(deck.ok);
        auto settings = window("UVRA-STREAM", &deck.device);
        const int start = deck.process.log().size();
        QSignalSpy maximum(&deck.device, &TBDevice::sigSetUploadProgressMaxSize);
        // Smaller than the logo on purpose: an animation may be, and the placing on the black
        // ground is checked below.
        TBStandardDialogs::setTestAnswers({gifFile("three.gif", TestGif::makeGif(400, 200, 3, 10))});
        settings->changedLogo();
        QVERIFY(deck.process.waitFor("finish"));
        const QList<QJsonObject> lines = deck.process.log().mid(start);
        QVERIFY(logLines("TB_DIALOG_LOG").at(0).endsWith(QStringLiteral("( *.jpg *.jpeg *.png *.gif )")));
        const QList<QJsonObject> frames = imagesOfType(lines, 20);
        QCOMPARE(frames.size(), 3);
        int total = 0;
        for (int i = 0; i < 3; ++i) {
            // Frames are numbered from 1 in their key, and the flag marks the last, which tells
            // the deck that the animation is complete.
            QCOMPARE(frames.at(i).value("key").toInt(), i + 1);
            QCOMPARE(frames.at(i).value("flag").toBool(), i == 2);
            // The three frames share 3145728 bytes equally, so none may exceed 1048576.
            QVERIFY(frames.at(i).value("len").toInt() <= 3145728 / 3);
            total += frames.at(i).value("len").toInt();
        }
        QCOMPARE(commands(lines, {"image", "finish"}).last(), QStringLiteral("finish"));
        QCOMPARE(maximum.count(), 1);
        // The progress maximum has to equal the bytes sent for all frames together, or the bar
        // would end short of or past its full length.
        QCOMPARE(maximum.at(0).at(0).toInt(), total);
        const QImage first = QImage::fromData(fileBytes(deck.process.imagePath(20, 1, "jpg")));
        QCOMPARE(first.size(), QSize(854, 480));
        QVERIFY(qGray(first.pixel(0, 0)) < 16);
        // Centred at (227, 140); frame 1 is red. The corners border on black,
        // which the JPEG blurs a little.
        for (const QPoint& p : {QPoint(227, 140), QPoint(626, 339)}) {
            // The second point is the last pixel of the picture: 227 + 399 = 626 and 140 + 199 =
            // 339. The bounds are wide because of the blur at the border.
            const QRgb c = first.pixel(p);
            QVERIFY2(qRed(c) > 128 && qGreen(c) < 80 && qBlue(c) < 80, qPrintable(QString::number(c, 16)));
        }
        // Far from any border there is no blur, so the bounds for red are much closer here.
        const QRgb centre = first.pixel(426, 239);
        QVERIFY2(qRed(centre) > 230 && qGreen(centre) < 30 && qBlue(centre) < 30, qPrintable(QString::number(centre, 16)));
        // Each point lies five pixels outside a corner in one direction, such as 222 = 227 - 5 and
        // 344 = 339 + 5. Still being dark there, the picture is neither larger than it should be
        // nor shifted.
        for (const QPoint& p : {QPoint(222, 140), QPoint(227, 135), QPoint(631, 339), QPoint(626, 344)})
            QVERIFY2(qGray(first.pixel(p)) < 40, qPrintable(QString::number(first.pixel(p), 16)));
    }

    void convertedAnimationTakesFiftyFrames()
    {
        Deck deck("ZUL179", "VDZUL");
        QVERIFY(deck.ok);
        auto settings = window("ZUL179", &deck.device);
        const int start = deck.process.log().size();
        TBStandardDialogs::setTestAnswers({gifFile("eighty.gif", TestGif::makeGif(48, 85, 80, 10))});
        settings->changedLogo();
        // The box is a notice, not a refusal: with 80 frames it appears, and the upload goes on
        // afterwards.
        QCOMPARE(logLines("TB_MSGBOX_LOG"),
                 QStringList{tipsLine(translated("GifFrameNumberToolTips",
                                                 "GIF的帧数大于%1时，可能达不到预期的显示效果").arg(50))});
        QVERIFY(deck.process.waitFor("finish"));
        const QList<QJsonObject> blocks = imagesOfType(deck.process.log().mid(start), 4);
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks.at(0).value("key").toInt(), 1);
        const QByteArray payload = fileBytes(deck.process.imagePath(4, 1, "bin"));
        QVERIFY(payload.size() >= 2);
        // The payload starts with the number of frames in two bytes, the low one first: 50 is
        // stored as 50 and 0. The shift binds tighter than the bitwise or, so no brackets are
        // needed.
        QCOMPARE(quint8(payload.at(0)) | quint8(payload.at(1)) << 8, 50);
    }

    void framePacketsTakeTheBestQualityThatFits_data()
    {
        QTest::addColumn<QList<Fill>>("fills");
        QTest::addColumn<bool>("noneFits");
        QTest::newRow("calm frames fit at full quality") << QList<Fill>{Fill::Solid, Fill::Gradient} << false;
        QTest::newRow("busy frames") << QList<Fill>{Fill::Noise, Fill::Noise, Fill::Noise} << false;
        // Mixes the kinds so that a quality found for a busy frame cannot pass unnoticed as the
        // one for a calm frame after it, or the other way round.
        QTest::newRow("calm after busy")
            << QList<Fill>{Fill::Noise, Fill::Gradient, Fill::Noise, Fill::Solid, Fill::Noise} << false;
        QList<Fill> many;
        // With 100 frames each share is 3145728 / 100 = 31457 bytes, which is too little for noise
        // at even the lowest quality tried.
        for (int i = 0; i < 100; ++i)
            many << Fill::Noise;
        QTest::newRow("nothing fits") << many << true;
    }

    // Each frame is the best of the qualities 100, 96 ... 8 that fits its share
    // of the budget, as a search from the top finds it; the encoder's default
    // when none does.
    void framePacketsTakeTheBestQualityThatFits()
    {
        QFETCH(QList<Fill>, fills);
        QFETCH(bool, noneFits);
        // One picture for each kind of fill, as the fixed seed makes repeated ones equal. This way
        // the slow search below runs once for a kind instead of once for a frame.
        QHash<int, QImage> pictures;
        QList<QImage> frames;
        for (Fill fill : fills) {
            if (!pictures.contains(int(fill)))
                pictures.insert(int(fill), QImage(picture(QStringLiteral("frame%1.png").arg(int(fill)), {854, 480}, fill)));
            frames << pictures.value(int(fill));
        }
        // The share depends on the number of frames and not on their content: 2 frames get 1572864
        // bytes each, 5 get 629145.
        const int budget = 3145728 / frames.size();
        QHash<int, QByteArray> expected;
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
            QByteArray chosen;
            // Tries 24 qualities from the top and stops at the first that fits, which is the best
            // of them. It is slow but plain, and so serves as the measure for the search in
            // logoFramePackets.
            for (int quality = 100; quality >= 8 && chosen.isEmpty(); quality -= 4) {
                const QByteArray bytes =
                    DataFormatConversion::QImageToQByteArray(it.value(), "JPG", quality, false, 0.0, true, true);
                if (bytes.size() <= budget)
                    chosen = bytes;
            }
            // Checks the test's own data: in the row where nothing fits the noise must really fail
            // at each quality, and elsewhere every kind must find one. A changed encoder would
            // otherwise empty the test of its meaning.
            QCOMPARE(chosen.isEmpty(), noneFits && it.key() == int(Fill::Noise));
            if (chosen.isEmpty())
                chosen = DataFormatConversion::QImageToQByteArray(it.value(), "JPG", -1, false, 0.0, true, true);
            expected.insert(it.key(), chosen);
        }
        int total = 0;
        const QList<ImageStruct> packets = TBSetting::logoFramePackets(frames, &total);
        QCOMPARE(packets.size(), frames.size());
        int sum = 0;
        for (int i = 0; i < frames.size(); ++i) {
            const QByteArray& wanted = expected.value(int(fills.at(i)));
            // Compared byte by byte, so a different quality that also fits the share is still an
            // error.
            QVERIFY2(packets.at(i).data == wanted, qPrintable(QString::number(i)));
            QCOMPARE(packets.at(i).packetType, int(ImageStruct::LogoFrames));
            QCOMPARE(packets.at(i).keyLocation, i + 1);
            QCOMPARE(packets.at(i).flag, i == frames.size() - 1);
            sum += wanted.size();
        }
        // The total handed back has to be the sum of the packets, since it is what the upload
        // progress is measured against.
        QCOMPARE(total, sum);
    }

    void animationsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tips");
        QTest::addColumn<bool>("lowered");
        QTest::newRow("over 3 MB") << "big" << translated("FileSizeExceededLimitSize", "文件大小已超过限制大小！") + "3MB"
                                   << true;
        QTest::newRow("no frame") << "empty" << translated("GifNoFrames", "无法读取该GIF。") << true;
        QTest::newRow("larger than the logo")
            << "large"
            << translated("MakeSureImageResolutionLessThanOrEqualTo", "请确保GIF的分辨率小于或等于%1*%2！").arg(854).arg(480)
            << true;
    }

    void animationsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, tips);
        QFETCH(bool, lowered);
        Deck deck("UVRA-STREAM", "VDREFUSE", "V25.0.1");
        QVERIFY(deck.ok);
        auto settings = window("UVRA-STREAM", &deck.device);
        const int start = deck.process.log().size();
        QSignalSpy dialog(settings.get(), &TBSetting::sigShowUploadProgressDialog);
        QByteArray bytes;
        // Each kind breaks one rule. "big" is a valid small GIF with 3145728 bytes added, so the
        // file alone is too large. "empty" has a header and an end but no frame; its length is
        // given because it contains zero bytes, at which a plain string would end. "large" is 855
        // wide, one more than the logo.
        if (kind == "big")
            bytes = TestGif::makeGif(16, 16, 2, 10) + QByteArray(3145728, '\0');
        else if (kind == "empty")
            bytes = QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00;", 14);
        else
            bytes = TestGif::makeGif(855, 2, 1, 10);
        TBStandardDialogs::setTestAnswers({gifFile("refused.gif", bytes)});
        settings->changedLogo();
        QCOMPARE(logLines("TB_MSGBOX_LOG"), QStringList{tipsLine(tips)});
        // A refused file must not bring up the progress dialog.
        QCOMPARE(dialog.count(), 0);
        const QList<QJsonObject> lines = deck.untilMarker().mid(start);
        // As lowered is true, logoState is the one command of these four to arrive: the deck is
        // neither cleared nor woken for an animation that is refused.
        QCOMPARE(commands(lines, {"clearAllData", "image", "logoState", "wake"}),
                 lowered ? QStringList{"logoState"} : QStringList());
    }
};

QTEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
