// The device uploads against virtual decks: the animation window's frame and
// video paths, the screensaver window, the picture panel's slots and the
// upload dialog, with their refusals of bad input. Boxes and file dialogs are
// answered through their seams; payloads are read from the deck's image files.
#include "../devices/openeddeck.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "media/tbgifdisplaylabel.h"
#include "media/tbgifdisplayupdatewindow.h"
#include "media/tbgiforpicturelabel.h"
#include "media/tbscreensaverlabel.h"
#include "media/tbscreensaverupdatewindow.h"
#include "media/tbuploaddialog.h"
#include "media/tbvideoackform.h"
#include "tbdevice.h"
#include "tbgiftool.h"
#include "testgif.h"
#include "utilities.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// In milliseconds. The waits that take it return as soon as their condition holds, so only a
// failing run lasts this long.
constexpr int kWait = 30000;  // hang guard

// Expected texts are looked up in the shared LanguageUtilities instance at run time, so the
// comparisons follow the language in use instead of fixing one.
QString tr2(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(chinese));
}

// Places a file in the directory named by TB_TEST_TMP. With the variable unset the path is
// relative to the current directory.
QString tmpPath(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

// Runs a tool to its end and reports success only for a normal exit with code 0. The wait comes
// first in the condition: a program that can't start or takes over two minutes fails there, before
// its exit state is looked at. Output is handed over only on success, so a caller's buffer stays
// as it was otherwise.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (out)
        *out = tool.readAllStandardOutput();
    return true;
}

// ffprobe's view of the first video stream, with its frames counted.
QJsonObject probeVideo(const QString& path)
{
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_streams", "-show_format",
                         "-of", "json", path},
             &out))
        return {};
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    QJsonObject stream = doc.value("streams").toArray().first().toObject();
    // The container's duration goes under a key of its own, because the stream may carry a
    // "duration" too. A failed probe returned an empty object above, which makes the callers'
    // comparisons fail instead of crash.
    stream.insert("format_duration", doc.value("format").toObject().value("duration"));
    return stream;
}

// An empty path stands for failure, whether the file could not be opened or was written short. The
// file is closed when the function returns, so the caller can hand the path on at once.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = tmpPath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The suffix of the name picks the format: "saver.jpg" is written as JPEG, "slot.png" as PNG. An
// empty path means that saving failed.
QString writePicture(const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 90));
    const QString path = tmpPath(name);
    return image.save(path) ? path : QString();
}

QString writeGif(const QString& name, int width, int height, int frames)
{
    return writeFile(name, TestGif::makeGif(width, height, frames, 4));
}

// A PNG whose header alone claims a picture far beyond any deck.
QString writeHugePngHeader(const QString& name)
{
    const QString path = tmpPath(name);
    // The checksums are computed, so the header chunk is well formed and its 20000 x 20000 can be
    // read. The data chunk holds only 1000 zero bytes, while a full decode at four bytes a pixel
    // would take 1.6 GB; animationFrames measures memory to tell the two apart.
    const QString script = QStringLiteral(
        "import struct,sys,zlib\n"
        "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
        "ihdr=struct.pack('>IIBBBBB',20000,20000,8,2,0,0,0)\n"
        "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',ihdr)"
        "+chunk(b'IDAT',zlib.compress(b'\\0'*1000))+chunk(b'IEND',b''))\n");
    return run("python3", {"-c", script, path}) ? path : QString();
}

// An MP4 of the ffmpeg test source, at least minBytes large.
QString writeMp4(const QString& name, int seconds, const QString& bitRate)
{
    const QString path = tmpPath(name);
    // Size is the aim: "-g 1" makes each frame a key frame and "-q:v 1" keeps the compression
    // weak. "-y" lets a rerun overwrite the file instead of stopping at a question.
    return run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x480:rate=30", "-t",
                          QString::number(seconds), "-c:v", "mpeg4", "-g", "1", "-q:v", "1", "-b:v", bitRate, path})
               ? path
               : QString();
}

// The message boxes logged so far, one "kind|title|text|buttons" each.
QStringList boxes()
{
    // A log that doesn't exist reads as no boxes, which is the state init() leaves behind before
    // each test.
    QFile f(qEnvironmentVariable("TB_MSGBOX_LOG"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    lines.removeAll(QString());
    return lines;
}

// Field 2, counted from zero, is the text. Boxes are joined, so comparing with one text also fails
// when a second box came up, and comparing with an empty string is how the tests ask for no box.
QString boxTexts()
{
    QStringList texts;
    for (const QString& line : boxes())
        texts << line.section('|', 2, 2);
    return texts.join(" / ");
}

// VmHWM is the highest resident size the process has reached. It does not fall when memory is
// freed, so the difference of two readings also shows a large buffer that came and went between
// them. A line such as "VmHWM:   51200 kB" gives 51200. Without /proc the result is 0.
qint64 peakMemoryKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// A virtual deck of a model and the open device object the canvas would make.
struct Deck : OpenedDeck
{
    // The counter gives every deck in the run a name of its own, VDUP1, VDUP2 and so on. The base
    // class is built before the body sets current, so until then the revision rule in
    // initTestCase() has no deck to answer for.
    Deck(const QString& model, const QStringList& extra = {}, const QString& fail = QString())
        : OpenedDeck(QStringLiteral("VDUP%1").arg(++count), model, extra, fail, 0x5604)
    {
        Utilities::setCurrentDevice(model);
        current = this;
    }
    // Clearing the pointer keeps the revision rule, which outlives each test, from reading a
    // destroyed device. It also means that only one Deck may exist at a time: a second would take
    // over current, and the end of either would clear it.
    ~Deck() { current = nullptr; }

    QList<QJsonObject> lines(const QString& cmd) const { return process.log(cmd); }
    // Lists the logged commands in order, with an image's type joined to its name: type 18 becomes
    // "image18". Opening, heartbeat and setup are left out, so that the tests compare only what an
    // upload sends.
    QStringList commands() const
    {
        QStringList out;
        for (const QJsonObject& o : process.log()) {
            const QString cmd = o.value("cmd").toString();
            if (cmd == "image")
                out << QStringLiteral("image%1").arg(o.value("type").toInt());
            else if (cmd != "open" && cmd != "heartbeat" && cmd != "setup")
                out << cmd;
        }
        return out;
    }
    // Reads back what the deck stored for an image type and key. A missing file gives an empty
    // array, so check the size before reading single bytes with le16().
    QByteArray payload(int type, int key, const QString& ext) const
    {
        QFile f(process.imagePath(type, key, ext));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static int count;
    static Deck* current;
};
int Deck::count = 0;
Deck* Deck::current = nullptr;

// Reads two bytes, low byte first; the caller must make sure that at + 1 lies inside the array. E0
// 01 gives 0xE0 + 256 = 480. The cast to quint8 matters there: as a signed char, E0 would spread
// its sign bit over the high byte.
quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8));
}

// Answers the acknowledgement form once it shows: the two numbers and a click
// on its button, or a close when packet is "close". Stops after the first form.
void answerAckForm(const QString& packet, const QString& time)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Everything is captured by value, since the function has returned long before the timer first
    // fires. It has to be called before the click that opens the form, because that click may not
    // return until the form is gone.
    QObject::connect(timer, &QTimer::timeout, [timer, packet, time] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TBVideoAckForm*>(w);
            if (!form || !form->isVisible())
                continue;
            // The timer stops before the form is touched: closing or clicking can run further
            // events, and another tick would then answer the same form twice.
            timer->stop();
            timer->deleteLater();
            if (packet == QLatin1String("close")) {
                form->close();
                return;
            }
            form->packetField()->setText(packet);
            form->timeField()->setText(time);
            form->submitButton()->click();
            // A refused entry leaves the form up: leave it.
            if (form->isVisible())
                form->close();
            return;
        }
    });
    timer->start();
}

// No temporary video of the conversions is left where they could land.
QStringList leftVideos()
{
    QStringList found;
    // The three roots may lie inside one another, and a file would then be listed twice. That does
    // no harm, as the callers compare only with an empty list.
    for (const QString& root : {QDir::currentPath(), QDir::tempPath(), qEnvironmentVariable("TB_TEST_TMP")}) {
        QDirIterator it(root, {"output.mp4", "output.mov"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    return found;
}

} // namespace

// Each test writes its input files, opens a Deck, works a window through its own fields and
// buttons, and then compares three things: the commands the deck logged, the payloads it stored
// and the message boxes logged. The deck is declared before the window that uses it, so the window
// is destroyed first and does not outlive its device.
class TestUploads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The canvas's rule for the video deck: its hardware version names a
        // revision that plays video.
        Utilities::setModelRevisionFlagProvider([](const QString& id) -> std::optional<bool> {
            // No opinion is given for any id but that of the open deck. For that one the version
            // is read at each call: "V25.1" contains "V25" and gives true, and any version
            // containing "V3" does too.
            if (!Deck::current || id != Deck::current->device.getCurrentDeviceUUID())
                return std::nullopt;
            const QString version = Deck::current->device.getHardwareFirmwareVersion();
            return version.contains("V25") || version.contains("V3");
        });
    }

    // Qt Test runs this before every test function and every data row. Removing the log makes
    // boxes() start from nothing, and clearing the answers keeps one row's unused replies from
    // being given in the next. Stored settings are not touched here.
    void init()
    {
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        CustomMessageBox::clearTestAnswers();
        TBStandardDialogs::clearTestAnswers();
    }

    void movDataRule_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("problem");
        // The limit is inclusive: 512 * 1024 = 524288 bytes pass, and 524289 is the first size
        // refused. Zero has a message of its own.
        QTest::newRow("512 KiB") << qint64(524288) << QString();
        QTest::newRow("one byte more") << qint64(524289) << QStringLiteral("movData Size Bigger then 512KB.!");
        QTest::newRow("empty") << qint64(0) << QStringLiteral("movData Size is Err.!");
    }
    void movDataRule()
    {
        QFETCH(qint64, size);
        QFETCH(QString, problem);
        // The rule is a static function of the size alone, so its borders are tested without a
        // deck. The texts are compared to the letter and are not translated.
        QCOMPARE(TBGifDisplayUpdateWindow::movDataProblem(size), problem);
    }

    // The frame path and the refusals before anything reaches the deck.
    void animationFrames_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("file");  // a kind made below
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("box");   // the box's text, empty: none
        QTest::addColumn<int>("frames");    // of the block sent, 0: nothing sent
        QTest::addColumn<QSize>("block");   // a frame's size in the block

        const QString tip = tr2("GifFrameNumberToolTips", "动图帧数大于%1帧，可能无法达到预期的显示效果").arg(30);
        const QString size480 = tr2("MakeSureImageResolutionIs", "请确保图像分辨率为%1*%2！").arg(480).arg(320);
        const QString device = tr2("MakeSureDeviceConnedted", "请确保设备已连接！");
        const QString unreadable = tr2("PictureNotReadable", "无法读取图片。");
        // This row and the next stand on both sides of the limit: 31 frames bring the tip and are
        // cut to 30, while 30 go without one. The file lies at 480 x 320 and the block stands at
        // 320 x 480, so the sent frames have width and height swapped.
        QTest::newRow("31 frames: the tip, 30 sent") << "E8" << "gif480x320x31" << false << tip << 30 << QSize(320, 480);
        QTest::newRow("30 frames, no tip") << "E8" << "gif480x320x30" << false << "" << 30 << QSize(320, 480);
        QTest::newRow("wrong size") << "E8" << "gif320x240x3" << false << size480 << 0 << QSize();
        QTest::newRow("video deck without its flag")
            << "TessaBoard[5751D]" << "gif320x240x3" << false << "" << 3 << QSize(240, 320);
        QTest::newRow("another model") << "QVox-W8" << "gif320x240x3" << false << device << 0 << QSize();
        QTest::newRow("closed deck") << "E8" << "gif480x320x30" << true << device << 0 << QSize();
        QTest::newRow("cut inside its first frame")
            << "E8" << "cut" << false << tr2("GifNoFrames", "无法读取该GIF。") << 0 << QSize();
        QTest::newRow("text named .gif") << "E8" << "text" << false << unreadable << 0 << QSize();
        QTest::newRow("no picture") << "E8" << "noise" << false << unreadable << 0 << QSize();
        QTest::newRow("header of 20000 x 20000") << "E8" << "huge" << false << size480 << 0 << QSize();
    }
    void animationFrames()
    {
        QFETCH(QString, model);
        QFETCH(QString, file);
        QFETCH(bool, closed);
        QFETCH(QString, box);
        QFETCH(int, frames);
        QFETCH(QSize, block);

        QString path;
        if (file.startsWith("gif")) {
            // The file column holds the dimensions: "gif480x320x31" loses its first three letters
            // and splits into 480, 320 and 31 frames.
            const QStringList n = file.mid(3).split('x');
            path = writeGif(file + ".gif", n[0].toInt(), n[1].toInt(), n[2].toInt());
        } else if (file == "cut") {
            const QByteArray whole = TestGif::makeGif(480, 320, 1, 4);
            // Just past the first frame's descriptor: no picture data yet.
            path = writeFile("cut.gif", whole.left(64));
        } else if (file == "text") {
            path = writeFile("text.gif", "not a picture at all\n");
        } else if (file == "noise") {
            path = writeFile("noise.gif", QByteArray(4096, '\x5a'));
        } else {
            path = writeHugePngHeader("huge.gif");
        }
        QVERIFY(!path.isEmpty());

        Deck deck(model);
        QVERIFY(deck.ok);
        if (closed) {
            // Only the device side is closed. The deck's log can still be read, which is how the
            // test shows that nothing was sent.
            deck.device.closeHidDevice();
            QVERIFY(!deck.device.isHidDeviceOpen());
        }
        TBGifDisplayUpdateWindow window(nullptr);
        window.setDevice(&deck.device);
        window.show();
        window.pathInput()->setText(path);
        // Taken just before the click, so memory used to build the picture file, the deck and the
        // window is not charged to the upload.
        const qint64 memoryBefore = peakMemoryKiB();
        window.updateInput()->click();

        if (frames > 0) {
            QVERIFY(deck.process.waitFor("finish"));
            QCOMPARE(deck.commands().filter(QRegularExpression("^(image|finish)")),
                     (QStringList{"image4", "finish"}));
            const QJsonObject image = deck.lines("image").first();
            QCOMPARE(image.value("key").toInt(), 1);
            const QByteArray data = deck.payload(4, 1, "bin");
            // The header takes 12 bytes, and the size must be known before le16() reads from it.
            QVERIFY(data.size() >= 12);
            QCOMPARE(int(le16(data, 0)), frames);
            QCOMPARE(int(le16(data, 2)), block.width());
            QCOMPARE(int(le16(data, 4)), block.height());
            QCOMPARE(int(le16(data, 6)), 16);
            // Two bytes a pixel follow the header. For 30 frames of 320 x 480 that is 12 + 30 *
            // 320 * 480 * 2 = 9216012 bytes, so a lost or doubled frame shows in the size.
            QCOMPARE(data.size(), 12 + frames * block.width() * block.height() * 2);
            // The deck has logged "finish" by now, but the window learns of it through its event
            // loop, so its bar and fields need a further wait.
            QVERIFY(QTest::qWaitFor([&] { return window.progress()->value() == window.progress()->maximum(); }, kWait));
            QVERIFY(window.updateInput()->isEnabled() && window.pathInput()->isEnabled());
        } else {
            // Nothing signals that an upload did not happen, so the test gives a wrong one 200 ms
            // to show up before looking at the log.
            QTest::qWait(200);
            QVERIFY2(deck.lines("image").isEmpty(), qPrintable(deck.commands().join(',')));
        }
        QCOMPARE(boxTexts(), box);
        // A picture's header alone never makes the window decode its claimed size.
        QVERIFY(peakMemoryKiB() - memoryBefore < 200 * 1024);
    }

    // The video path: the header, the pause, the MOV the deck plays.
    void animationVideo()
    {
        const int frames = 12;
        const QString path = writeGif("video.gif", 200, 150, frames);
        // The hardware version is what sends this GIF down the video path: "V25.1" makes the rule
        // from initTestCase() answer true. The same model without it takes the frame path in
        // animationFrames.
        Deck deck("TessaBoard[5751D]", {"--hardware-version", "V25.1"});
        QVERIFY(deck.ok);
        TBGifDisplayUpdateWindow window(nullptr);
        window.setDevice(&deck.device);
        window.show();
        window.pathInput()->setText(path);
        window.updateInput()->click();
        // The conversion runs elsewhere; the window says so and waits.
        QVERIFY(!window.updateInput()->isEnabled());
        // Read straight after the click, with no event loop run by the test in between. A wait
        // placed before these checks could let the conversion end and the text change.
        QCOMPARE(window.status()->text(), tr2("ConvertingAnimation", "正在转换动图…"));

        QVERIFY(deck.process.waitFor("finish"));
        QCOMPARE(deck.commands().filter(QRegularExpression("^(image|finish)")),
                 (QStringList{"image15", "image18", "finish"}));
        const QJsonObject header = deck.lines("image").at(0);
        QCOMPARE(header.value("flag").toBool(), true);
        QCOMPARE(deck.payload(15, 0, "bin"), QByteArray("\x4D\x5F\x56\xAA", 4));
        const QJsonObject video = deck.lines("image").at(1);
        QCOMPARE(video.value("flag").toBool(), true);
        QCOMPARE(video.value("p3").toInt(), 7000);
        QCOMPARE(video.value("p5").toInt(), 163840);
        QCOMPARE(video.value("p7").toInt(), 20000);
        // The same 524288 bytes that movDataProblem() accepts as the largest file.
        QVERIFY(video.value("len").toInt() <= 524288);

        const QString mov = deck.process.imagePath(18, 0, "bin");
        const QJsonObject probed = probeVideo(mov);
        QCOMPARE(probed.value("codec_name").toString(), QStringLiteral("mjpeg"));
        QCOMPARE(probed.value("width").toInt(), 320);
        QCOMPARE(probed.value("height").toInt(), 240);
        // ffprobe writes the counted frames and the duration as JSON strings, but width and height
        // as numbers. toInt() on the JSON value itself would give 0 here, hence the step through
        // toString().
        QCOMPARE(probed.value("nb_read_frames").toString().toInt(), frames);
        const double duration = probed.value("duration").toString().toDouble();
        // Twelve frames at 30 a second last 0.4 s. The result may be off by one frame, about 0.033
        // s, and the 1e-6 absorbs rounding in the printed value.
        QVERIFY2(qAbs(duration - frames / 30.0) <= 1 / 30.0 + 1e-6, qPrintable(QString::number(duration)));
        QVERIFY(QTest::qWaitFor([&] { return window.updateInput()->isEnabled(); }, kWait));
        QCOMPARE(leftVideos(), QStringList());
        QCOMPARE(boxTexts(), QString());
    }

    // Closed during the pause after the header: the file never goes.
    void animationVideoClosedInThePause()
    {
        const QString path = writeGif("pause.gif", 160, 120, 4);
        Deck deck("TessaBoard[5751D]", {"--hardware-version", "V25.1"});
        QVERIFY(deck.ok);
        TBGifDisplayUpdateWindow window(nullptr);
        window.setDevice(&deck.device);
        window.show();
        window.pathInput()->setText(path);
        window.updateInput()->click();
        // The header is the first image command, so this returns at the start of the pause.
        // Closing any earlier would test the conversion instead.
        QVERIFY(deck.process.waitFor("image"));
        window.close();
        QVERIFY(deck.process.waitFor("cancelUpload"));
        // Waits out the whole pause and a little more, so that a send still pending after the
        // close would have happened before the log is compared.
        QTest::qWait(TBGifDisplayUpdateWindow::VideoPauseMs + 300);
        QCOMPARE(deck.commands().filter(QRegularExpression("^(image|finish)")), QStringList{"image15"});
    }

    void screensaver_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("deckArguments");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("sent");  // "raw" 16-bit, "jpeg" turned, empty: nothing
        const QString size = tr2("MakeSureImageResolutionIs", "请确保图像分辨率为%1*%2！").arg(320).arg(240);
        QTest::newRow("raw frame") << "U753" << QStringList() << QSize(320, 240) << "" << "raw";
        QTest::newRow("standing picture refused") << "U753" << QStringList() << QSize(240, 320) << size << "";
        QTest::newRow("video deck takes it turned")
            << "TessaBoard[5751D]" << QStringList{"--hardware-version", "V25.1"} << QSize(320, 240) << "" << "jpeg";
        QTest::newRow("video deck refuses a standing one")
            << "TessaBoard[5751D]" << QStringList{"--hardware-version", "V25.1"} << QSize(240, 320) << size << "";
    }
    void screensaver()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, deckArguments);
        QFETCH(QSize, picture);
        QFETCH(QString, box);
        QFETCH(QString, sent);
        // The name ends in .jpg, so even the raw row starts from a JPEG: its 16-bit frame has to
        // come from decoding the picture, not from copying the file.
        const QString path = writePicture("saver.jpg", picture.width(), picture.height());
        Deck deck(model, deckArguments);
        QVERIFY(deck.ok);
        TBScreensaverUpdateWindow window(nullptr);
        window.setDevice(&deck.device);
        window.show();
        // The box counts from 0 and the deck's keys from 1, so index 2 has to arrive as key 3.
        window.positionBox()->setCurrentIndex(2);
        window.pathInput()->setText(path);
        window.updateInput()->click();
        if (sent.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(deck.lines("image").isEmpty());
        } else {
            QVERIFY(deck.process.waitFor("finish"));
            QCOMPARE(deck.commands().filter(QRegularExpression("^(image|finish)")), (QStringList{"image3", "finish"}));
            const QJsonObject image = deck.lines("image").first();
            QCOMPARE(image.value("key").toInt(), 3);
            if (sent == "raw") {
                // 320 * 240 pixels at two bytes each make 153600 bytes.
                QCOMPARE(image.value("len").toInt(), 153600);
            } else {
                // The picture was 320 x 240 and must come back as 240 x 320. The payload is
                // decoded again, as the size of a JPEG file says nothing about its dimensions.
                const QImage turned = QImage::fromData(deck.payload(3, 3, "jpg"), "JPG");
                QCOMPARE(turned.size(), QSize(240, 320));
            }
        }
        QCOMPARE(boxTexts(), box);
    }

    // What the deck answers ends in the window's status; closing mid-way cancels.
    void screensaverDeckResults_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<bool>("closeMidway");
        QTest::addColumn<QString>("status");
        // The part after the colon is the deck's own reason, and the status is expected to show it
        // right behind the translated text.
        QTest::newRow("upload error") << "upload-error:Timeout" << false
                                      << tr2("FailedToUpload", "上传失败") + QStringLiteral("Timeout");
        QTest::newRow("size limit") << "size-limit" << false
                                    << tr2("FileSizeExceededLimitSize", "文件大小已超过限制大小！");
        QTest::newRow("closed mid-way") << "" << true << "";
    }
    void screensaverDeckResults()
    {
        QFETCH(QString, fail);
        QFETCH(bool, closeMidway);
        QFETCH(QString, status);
        const QString path = writePicture("saver.png", 320, 240);
        Deck deck("U753", {}, fail);
        QVERIFY(deck.ok);
        TBScreensaverUpdateWindow window(nullptr);
        window.setDevice(&deck.device);
        window.show();
        window.pathInput()->setText(path);
        // The deck is held before the click, so the upload can't finish ahead of the close.
        if (closeMidway)
            QVERIFY(deck.process.control("hold"));
        window.updateInput()->click();
        if (closeMidway) {
            // The disabled button tells that the upload has begun; closing before that would leave
            // nothing to cancel.
            QVERIFY(QTest::qWaitFor([&] { return !window.updateInput()->isEnabled(); }, kWait));
            window.close();
            // The deck goes on only after the window has closed, and its log must then show the
            // cancel.
            QVERIFY(deck.process.control("go"));
            QVERIFY(deck.process.waitFor("cancelUpload"));
            return;
        }
        // Waits for the status to become visible rather than for its text, so a wrong text fails
        // in the comparison below, with both strings printed, and not as a bare timeout.
        QVERIFY(QTest::qWaitFor([&] { return window.status()->isVisible(); }, kWait));
        QCOMPARE(window.status()->text(), status);
        QVERIFY(!window.progress()->isVisible());
        QVERIFY(window.updateInput()->isEnabled());
    }

    // A slot keeps its file across panels; Up/Del asks before clearing it.
    void pictureSlots()
    {
        const QString picture = writePicture("slot.png", 320, 480);
        const QString wrong = writePicture("wrong.png", 480, 320);
        Deck deck("U753");
        QVERIFY(deck.ok);
        {
            // This panel lives only inside the braces. The second one further down is a new
            // object, so a file it shows must have come from the settings and not from memory.
            TBGifOrPictureLabel panel(nullptr, &deck.device);
            // The answers are for the two clicks in turn. The first picks 480 x 320, which is
            // refused with a box and leaves the slot empty; the second picks the fitting 320 x
            // 480.
            TBStandardDialogs::setTestAnswers({wrong, picture});
            panel.upDelButton(1)->click();
            QCOMPARE(boxTexts(), tr2("MakeSureImageResolutionIs", "请确保图像分辨率为%1*%2！").arg(320).arg(480));
            QVERIFY(panel.slotLabel(1)->toolTip().isEmpty());
            panel.upDelButton(1)->click();
        }
        QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("screensaver/1").toString(), picture);

        TBGifOrPictureLabel panel(nullptr, &deck.device);
        QCOMPARE(panel.slotLabel(1)->toolTip(), picture);
        QVERIFY(!panel.slotLabel(1)->text().isEmpty());
        // With a file in the slot the same button clears instead of picking. No must leave the
        // file in place, and Yes must remove it from both the label and the settings.
        CustomMessageBox::setTestAnswers({QMessageBox::No});
        panel.upDelButton(1)->click();
        QCOMPARE(panel.slotLabel(1)->toolTip(), picture);
        CustomMessageBox::setTestAnswers({QMessageBox::Yes});
        panel.upDelButton(1)->click();
        QVERIFY(panel.slotLabel(1)->toolTip().isEmpty());
        // This object has read the key before; syncing picks up changes made through other
        // QSettings objects before the key is looked for again.
        settings.sync();
        QVERIFY(!settings.contains("screensaver/1"));
        // An empty slot has nothing to send.
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        // The log was emptied just above, so the questions answered earlier don't mix with the one
        // text expected now.
        panel.loadButton(1)->click();
        QCOMPARE(boxTexts(), tr2("FileTips", "无法选中空文件"));
    }

    void pictureUploads_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("answers");  // "packets,time", or "close"
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("box");     // the last box, empty: none beyond the form's own
        QTest::addColumn<QString>("status");  // the upload dialog's, empty: not checked
        const QString tooLarge = tr2("FileSizeExceededLimitSize", "文件大小已超过限制大小！");
        const QString done = tr2("UploadSuccessful", "上传成功");
        const QStringList video{"image15", "image18"};
        const QStringList none;
        QTest::newRow("still picture") << "U753" << 1 << "png" << "10,2000" << "" << QStringList{"wake", "image2", "finish"}
                                       << "" << done;
        QTest::newRow("12a keeps the form") << "U753" << 1 << "png" << "12a,5" << "" << none << "请输入有效的数字！"
                                            << "";
        // One more than 2147483647, the largest 32-bit signed int, so it is a valid number that
        // does not fit the parameter.
        QTest::newRow("above the parameters' range")
            << "U753" << 1 << "png" << "2147483648,5" << "" << none << "请输入有效的数字！" << "";
        QTest::newRow("form closed") << "U753" << 1 << "png" << "close" << "" << none << "" << "";
        // The rows use slot 0 for moving files and slot 1 for still pictures. The expected
        // commands differ accordingly: a header and a video for slot 0, a wake and one image for
        // slot 1.
        QTest::newRow("GIF becomes a video") << "U753" << 0 << "gif" << "10,2000" << "" << video << "" << "";
        QTest::newRow("MP4 sent whole") << "U753" << 0 << "mp4" << "10,2000" << "" << video << "" << "";
        QTest::newRow("deck refuses the size") << "U753" << 1 << "png" << "10,2000" << "size-limit"
                                               << QStringList{"wake", "image2", "finish"} << "" << tooLarge;
        QTest::newRow("another model") << "E8" << 1 << "png" << "10,2000" << "" << none
                                       << tr2("MakeSureDeviceConnedted", "请确保设备已连接！") << "";
        QTest::newRow("33 MiB MP4") << "U753" << 0 << "big.mp4" << "1,2" << "" << none << tooLarge << "";
        QTest::newRow("empty MP4") << "U753" << 0 << "empty.mp4" << "1,2" << "" << none << "movData Size is Err.!"
                                   << "";
        QTest::newRow("text named .mp4") << "U753" << 0 << "text.mp4" << "1,2" << "" << none
                                         << tr2("VideoNotReadable", "无法读取视频。") << "";
    }
    // Puts the file in the slot through the settings, presses the slot's load button and lets
    // answerAckForm() fill in the form. Rows that send something are checked at the deck; the
    // others must leave its image log empty.
    void pictureUploads()
    {
        QFETCH(QString, model);
        QFETCH(int, slot);
        QFETCH(QString, file);
        QFETCH(QString, answers);
        QFETCH(QString, fail);
        QFETCH(QStringList, sent);
        QFETCH(QString, box);
        QFETCH(QString, status);

        QString path;
        if (file == "png") {
            path = writePicture("slot.png", 320, 480);
        } else if (file == "gif") {
            path = writeGif("slot.gif", 120, 90, 6);
        } else if (file == "mp4") {
            path = writeMp4("slot.mp4", 3, "8M");
            // Makes sure the file exceeds the 524288 bytes allowed for the animation window's
            // video. Arriving whole, it shows that this path does not apply that limit.
            QVERIFY(QFileInfo(path).size() > 600 * 1024);
        } else if (file == "big.mp4") {
            path = tmpPath("big.mp4");
            QFile f(path);
            // resize() gives the file its length without the test having to build and write 33 MiB
            // of content; only the size counts in this row.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(33 * 1024 * 1024));
        } else if (file == "empty.mp4") {
            path = writeFile("empty.mp4", QByteArray());
            QFile(path).open(QIODevice::WriteOnly);
        } else {
            path = writeFile("text.mp4", "no video in here\n");
        }
        QVERIFY(!path.isEmpty());
        {
            // The braces end the settings object, which writes the value out before the panel
            // below is built and reads its slots.
            QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("screensaver/%1").arg(slot), path);
        }

        Deck deck(model, {}, fail);
        QVERIFY(deck.ok);
        TBGifOrPictureLabel panel(nullptr, &deck.device);
        // "10,2000" splits into 10 and 2000; "close" has no second part, which then is empty. The
        // timer must be running before the click below.
        answerAckForm(answers.section(',', 0, 0), answers.section(',', 1, 1));
        panel.loadButton(slot)->click();

        if (!sent.isEmpty()) {
            // Waits for at least as many commands as expected, and the comparison below looks only
            // at that many from the start. Commands that follow later don't make the row fail, but
            // a wrong order does.
            QVERIFY(QTest::qWaitFor(
                [&] { return deck.commands().filter(QRegularExpression("^(image|finish|wake)")).size() >= sent.size(); },
                kWait));
            if (!status.isEmpty()) {
                auto* label = panel.uploadDialog()->findChild<QLabel*>();
                QVERIFY(QTest::qWaitFor([&] { return label->text() == status; }, kWait));
            }
            QStringList seen = deck.commands().filter(QRegularExpression("^(image|finish|wake)"));
            QCOMPARE(seen.mid(0, sent.size()), sent);
            const QList<QJsonObject> images = deck.lines("image");
            if (sent.contains("image2")) {
                QCOMPARE(images.first().value("flag").toBool(), true);
                QCOMPARE(images.first().value("key").toInt(), slot);
                // The still picture keeps its 320 x 480, unlike the turned screensaver on the
                // video deck.
                QCOMPARE(QImage::fromData(deck.payload(2, slot, "jpg"), "JPG").size(), QSize(320, 480));
            } else {
                QCOMPARE(deck.payload(15, 0, "bin"), QByteArray("\x4D\x5F\x56\xAA", 4));
                const QJsonObject data = images.at(1);
                // The two numbers typed into the form, 10 and 2000, must reach the deck as p5 and
                // p6, in that order.
                QCOMPARE(data.value("p5").toInt(), 10);
                QCOMPARE(data.value("p6").toInt(), 2000);
                QCOMPARE(data.value("p7").toInt(), 5000);
                QVERIFY(!data.contains("region"));
                const QString stored = deck.process.imagePath(18, 0, "bin");
                if (file == "mp4") {
                    // Length and SHA-1 of the original are compared with what the deck reports, so
                    // a file converted or cut on the way would be noticed.
                    QFile original(path);
                    QVERIFY(original.open(QIODevice::ReadOnly));
                    QCOMPARE(data.value("len").toInt(), int(original.size()));
                    QCOMPARE(data.value("sha1").toString(),
                             QString::fromLatin1(
                                 QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha1).toHex()));
                } else {
                    // A GIF is converted first, here to MPEG-4, whereas the animation window's
                    // video is expected as Motion JPEG.
                    QCOMPARE(probeVideo(stored).value("codec_name").toString(), QStringLiteral("mpeg4"));
                }
                QCOMPARE(leftVideos(), QStringList());
            }
        } else {
            QTest::qWait(300);
            QVERIFY2(deck.lines("image").isEmpty(), qPrintable(deck.commands().join(',')));
        }
        // Only the last box is compared, as the form may have shown others before it. An empty
        // column checks nothing.
        if (!box.isEmpty())
            QCOMPARE(boxes().last().section('|', 2, 2), box);
    }

    void uploadDialog_data()
    {
        QTest::addColumn<int>("maximum");  // announced by the device, 0: none
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("mid-way") << 10 << 5 << false << false << true;
        // With no maximum announced there is no upload to break off, so closing must not send a
        // cancel.
        QTest::newRow("before any maximum") << 0 << 0 << false << false << false;
        QTest::newRow("at the maximum") << 10 << 5 << true << false << false;
        QTest::newRow("while quitting") << 10 << 5 << false << true << false;
    }
    // The device's signals are raised by hand, so every progress state can be set exactly, without
    // a real upload. The deck is needed only to log what closing the dialog sends.
    void uploadDialog()
    {
        QFETCH(int, maximum);
        QFETCH(int, progress);
        QFETCH(bool, finished);
        QFETCH(bool, quitting);
        QFETCH(bool, cancelled);
        Deck deck("E8");
        QVERIFY(deck.ok);
        TBUploadDialog dialog;
        QSignalSpy done(&dialog, &TBUploadDialog::sigUploadFinihed);
        dialog.setDevice(&deck.device);
        dialog.show();
        dialog.hide();
        dialog.show();  // shown twice: still one reaction per signal
        auto* bar = dialog.findChild<QProgressBar*>();
        if (maximum > 0)
            emit deck.device.sigSetUploadProgressMaxSize(maximum);
        emit deck.device.sigUpdateLogoUploadProgress(progress);
        QTest::qWait(0);
        QCOMPARE(bar->value(), progress);
        // With a maximum of 10 and progress 5, reporting 10 must leave the bar at 5. It reaches
        // the end only through sigLogoUploaded, which the "at the maximum" row raises next.
        emit deck.device.sigUpdateLogoUploadProgress(maximum);
        QCOMPARE(bar->value(), progress);  // the last step is the deck's confirmation
        if (finished) {
            emit deck.device.sigLogoUploaded();
            QCOMPARE(bar->value(), bar->maximum());
            // The dialog's own signal must come later than the deck's confirmation, not within it.
            // The 50 ms after the wait would reveal a second one, as a connection doubled by
            // showing twice would cause.
            QCOMPARE(done.count(), 0);
            QVERIFY(done.wait(kWait));
            QTest::qWait(50);
            QCOMPARE(done.count(), 1);
        }
        dialog.setQuitting(quitting);
        dialog.close();
        // An ordinary close lets go of the device, whereas closing while quitting keeps it, so
        // that the end of the upload is still heard.
        QCOMPARE(dialog.device(), quitting ? &deck.device : nullptr);
        // A marker after the close: what the close sent comes before it.
        deck.device.sendWakeUpScreenPack();
        QVERIFY(deck.process.waitFor("wake"));
        // The wake has been logged, so a cancel sent by the close is in the log as well, and a
        // count of 0 is final without a timed wait.
        QCOMPARE(deck.lines("cancelUpload").size(), cancelled ? 1 : 0);
        if (quitting) {
            // Still following the deck: its end still reaches the dialog.
            emit deck.device.sigLogoUploaded();
            QVERIFY(done.wait(kWait));
        }
    }

    // The GIF label plays what its decoder reports, frame after frame.
    void gifLabelPlaysTheReport()
    {
        TBGifDisplayLabel label(nullptr);
        GifInfo info;
        for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
            QImage frame(8, 8, QImage::Format_RGB32);
            frame.fill(colour);
            info.frames << frame;
        }
        info.interval = 5;
        QList<QRgb> shown;
        // The decoder's signal is raised with a finished report, so no GIF file is read and only
        // the playing is tested.
        emit label.decoder()->sigGifDecodeFinished(info);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The argument picks the overload that returns a pixmap by value; the older one
                // returns a pointer.
                const QPixmap pixmap = label.pixmap(Qt::ReturnByValue);
                if (!pixmap.isNull()) {
                    const QRgb colour = pixmap.toImage().pixel(0, 0);
                    // The same frame is seen by several polls, so only a change of colour is
                    // noted. Four entries are awaited because the fourth, red again, proves that
                    // playing starts over after the last of the three frames.
                    if (shown.isEmpty() || shown.last() != colour)
                        shown << colour;
                }
                return shown.size() >= 4;
            },
            kWait));
        QCOMPARE(shown.mid(0, 4), (QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)}));
    }

    // Only an editable screensaver label offers "ChangeImage" on a right click.
    void screensaverLabelMenu_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("editable") << true;
        QTest::newRow("as the canvas makes it") << false;
    }
    void screensaverLabelMenu()
    {
        QFETCH(bool, editable);
        TBScreensaverLabel label(nullptr, editable);
        label.resize(100, 60);
        label.show();
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(10, 10));
        auto* menu = label.findChild<QMenu*>();
        // The menu is looked up as a child of the label, so a label that is not editable must not
        // have created one at all.
        QCOMPARE(menu != nullptr, editable);
        if (menu) {
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().first()->text(), tr2("ChangeImage", "更换图像"));
            menu->actions().first()->trigger();  // changes nothing
            menu->close();
        }
    }

    void uploadDialogCloseHint_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("closeHint");
        QTest::newRow("picture panel deck") << "U753" << false;
        QTest::newRow("other deck") << "E8" << true;
    }
    void uploadDialogCloseHint()
    {
        QFETCH(QString, model);
        QFETCH(bool, closeHint);
        // No virtual deck is started: the model's name alone must decide the flag, when the dialog
        // is given the device. A new device and dialog for each row keep one model's flags from
        // reaching the other.
        TBDevice device(LanguageUtilities::instance());
        device.setCurrentDeviceUUID(model);
        TBUploadDialog dialog;
        dialog.setDevice(&device);
        QCOMPARE(bool(dialog.windowFlags() & Qt::WindowCloseButtonHint), closeHint);
    }
};

// Supplies main() with the application object that the widgets need. The include after it brings
// in the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestUploads)
#include "tst_uploads.moc"
