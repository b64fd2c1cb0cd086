// The icon box with real key cells on stored profiles, decks played by
// VirtualDeck and built-in manifests in a program folder of the test's own:
// how a new picture is stored and shown, the menu and its capture options,
// drops, and the web-site icon against a small HTTP responder of the test on
// the loopback interface (the online probe asks 127.0.0.1 too).
#include "iconboxkit.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "settings/tbsetting.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidgetAction>
#include <QtTest>

using namespace IconBoxKit;
using Bodies = QHash<QString, QByteArray>;

namespace {

using InspectorPageKit::translated;

// One flat colour lets a single pixel tell whether the picture arrived, and the alpha channel
// allows checks for transparent borders.
QImage filled(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// PNG loses nothing, so colours can be compared exactly after a picture has been stored and read
// back.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An icon file holding one PNG picture per entry.
QByteArray icoOf(const QList<QImage>& images)
{
    // The stream writes the header and the directory into out. The picture bodies are then
    // appended to out directly, and the stream is not used after that.
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // ICO header: a reserved zero, type 1 for icons and the number of pictures, all little-endian.
    stream << quint16(0) << quint16(1) << quint16(images.size());
    QList<QByteArray> bodies;
    for (const QImage& image : images)
        bodies.append(png(image));
    // The first picture starts behind the 6-byte header and one 16-byte entry per picture: at 22
    // for one picture, at 54 for three. Each body then moves the offset on by its size.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        // Width and height have one byte each, so sides from 1 to 255 fit as they are. After two
        // zero bytes follow one plane, 32 bits per pixel, the length of the PNG and its position.
        stream << quint8(images.at(i).width()) << quint8(images.at(i).height()) << quint8(0) << quint8(0)
               << quint16(1) << quint16(32) << quint32(bodies.at(i).size()) << offset;
        offset += bodies.at(i).size();
    }
    for (const QByteArray& body : bodies)
        out.append(body);
    return out;
}

// A small HTTP/1.0 responder: every path it was asked for, and a table of answers.
class Responder : public QObject
{
public:
    Responder()
    {
        // Port 0 lets the system pick a free port, which address() then reports.
        server.listen(QHostAddress::LocalHost, 0);
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Given without a scheme, so the box has to choose between https and http itself.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

    // Every path asked for, in order and with repeats. The tests compare the whole list, so an
    // extra request fails them as surely as a missing one.
    QStringList paths;
    QHash<QString, QByteArray> bodies;        // path -> 200 with this body
    QByteArray anyPage;                       // any other path that is not a favicon
    bool hold = false;                        // leave requests unanswered

private:
    void answer(QTcpSocket* socket)
    {
        // TCP may deliver a request in pieces, so they are collected per socket. The reference
        // points into the hash and must not be used once the entry is removed.
        QByteArray& request = pending[socket];
        request += socket->readAll();
        // A TLS hello (the https try) is no request of ours.
        if (request.size() >= 4 && !request.startsWith("GET ")) {
            // abort() drops the connection at once, so the client sees its TLS attempt fail
            // instead of waiting for a reply.
            pending.remove(socket);
            socket->abort();
            return;
        }
        // The headers are not complete yet; the next readyRead goes on from here.
        if (!request.contains("\r\n\r\n"))
            return;
        // Split before the entry is removed, because request lives in it. In "GET /f.png HTTP/1.1"
        // the word at index 1 is the path.
        const QList<QByteArray> words = request.split(' ');
        pending.remove(socket);
        const QString path = QString::fromLatin1(words.at(1));
        // Recorded before hold is looked at, so a test can see that a request arrived although it
        // gets no answer.
        paths.append(path);
        // The request is already out of pending, so clearing hold later answers new requests only.
        if (hold)
            return;
        QByteArray body;
        // The table comes first, even with an empty body. anyPage answers the other paths except
        // the favicon, which gets a 404 unless it is in the table.
        bool found = bodies.contains(path);
        if (found)
            body = bodies.value(path);
        else if (!anyPage.isEmpty() && path != QLatin1String("/favicon.ico"))
            found = true, body = anyPage;
        // With the length given and the connection closed after each answer, the client needs a
        // new connection for every path.
        socket->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n")
                      + QByteArray("Content-Length: ") + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the written bytes have gone out; the disconnected signal then deletes
        // the socket.
        socket->disconnectFromHost();
    }
    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> pending;
};

} // namespace

// The tests share one deck and one page. Most bind a cell at column 1, row 0, which stores the
// action there anew, and then check the manifest, the page's Images folder and the image lines of
// the deck. Menus and dialogs block their caller, so a zero timer started beforehand answers them
// from inside their own event loop.
class TestIconBox : public QObject
{
    Q_OBJECT

    QTemporaryDir programDir;
    // Pictures and other input of the tests, kept apart from the profile folder the box writes to.
    QTemporaryDir files;
    std::unique_ptr<Deck> deck;  // "TessaBoard[428V4]": no animations
    Page page;

    // The menu's entries (texts, in order) as showMenu builds it; act runs while it is open.
    // The submenu lives while the menu is open only: act looks at it then.
    QStringList menuEntries(TBActionPropertyInspectorLabel& box, QMenu** captureOptions = nullptr,
                            const std::function<void(QMenu*)>& act = {})
    {
        // showMenu() returns only when the menu is closed. The timer therefore fires while it is
        // open, and the lambda may use the locals by reference.
        QStringList entries;
        QTimer::singleShot(0, this, [&] {
            // Without an open menu the list stays empty and the caller's comparison fails.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Entries that are widgets have no text of their own to compare, so they are left out.
            for (QAction* action : menu->actions()) {
                if (qobject_cast<QWidgetAction*>(action))
                    continue;
                entries.append(action->text() + (action->isEnabled() ? "" : " (disabled)"));
                if (action->menu() && captureOptions)
                    *captureOptions = action->menu();
            }
            // Has to run before close(), as the pointer to the submenu is good only until then.
            if (act)
                act(menu);
            menu->close();
        });
        box.showMenu();
        return entries;
    }

    // Expects every entry of the submenu to be a widget action holding a check box. The order is
    // proportional scaling, rounded corners, circular.
    static QList<QCheckBox*> optionBoxes(QMenu* options)
    {
        QList<QCheckBox*> boxes;
        for (QAction* action : options->actions())
            boxes.append(qobject_cast<QCheckBox*>(qobject_cast<QWidgetAction*>(action)->defaultWidget()));
        return boxes;
    }

    // The content is PNG whatever the suffix says, so a file such as a.gif or d.txt tests how its
    // name is treated.
    QString pictureFile(const QString& name, const QImage& image)
    {
        const QString path = files.filePath(name);
        TestFiles::writeFile(path, png(image));
        return path;
    }

private slots:
    void initTestCase()
    {
        // Comes first because it reads the built program folder from TB_PROGRAM_DIR, and
        // openBench() points that variable at programDir. The manifests have to be written before
        // openBench() too, as it loads the plugins.
        QVERIFY(linkProgramFolder(programDir));
        for (const char* suffix : {"system.website", "page.change", "multiactions.toggle", "system.hotkey"})
            builtIn(programDir, QString::fromLatin1(suffix));
        qputenv("TB_ONLINE_PROBE_HOST", "127.0.0.1");
        QVERIFY(openBench(programDir, QStringLiteral("ICONBOX1"), deck, page));
    }

    void cleanupTestCase()
    {
        closeBench(deck);
    }

    void init()
    {
        // Some tests switch the current device to another model. This puts it back before every
        // test and every data row.
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[428V4]"));
    }

    // ---- Storing ----------------------------------------------------------------

    void stillPictureBecomesTheKeyImage()
    {
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0);
        // Binding the cell may already have sent images to this key, so only growth beyond this
        // count shows that the new picture was uploaded.
        const int before = deck->imageLines(cell->actionLocation());
        box.loadPixmap(QPixmap::fromImage(filled(QSize(40, 30), Qt::green)));

        const QString name = page.stateImage("1,0");
        QVERIFY2(isNewImageName(name, "png"), qPrintable(name));
        const QImage file(page.path + "/Images/" + name);
        // The picture keeps its own 40 x 30 pixels in the file and is not scaled to the key.
        QCOMPARE(file.size(), QSize(40, 30));
        QCOMPARE(file.pixelColor(5, 5), QColor(Qt::green));
        // The deck is another process and its log fills with a delay, so the count is polled.
        QTRY_VERIFY_WITH_TIMEOUT(deck->imageLines(cell->actionLocation()) > before, 10000);
        QVERIFY(!box.pixmap(Qt::ReturnByValue).isNull());
    }

    void nullPictureChangesNothing()
    {
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0);
        // This also makes the message compulsory: the test fails if it is not logged with exactly
        // this text.
        QTest::ignoreMessage(QtCriticalMsg, "自定义图标数据不能为空！");
        box.loadPixmap(QPixmap());
        QCOMPARE(page.stateImage("1,0"), QStringLiteral("Images/default"));
    }

    void animationIsCopiedUnchanged()
    {
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0);
        const QString gif = files.filePath("moving.gif");
        QVERIFY(QFile::copy(":/images/drawBoard.gif", gif));
        // Stored byte for byte even though this deck plays no animations.
        box.loadMotionGraph(gif);
        const QString name = page.stateImage("1,0");
        QVERIFY2(isNewImageName(name, "gif"), qPrintable(name));
        QCOMPARE(TestFiles::readFile(page.path + "/Images/" + name), TestFiles::readFile(gif));

        // A .gif suffix is not enough. A file that holds no animation is refused like an empty
        // picture, and the key keeps the one stored before.
        const QString junk = files.filePath("junk.gif");
        TestFiles::writeFile(junk, "no animation");
        QTest::ignoreMessage(QtCriticalMsg, "自定义图标数据不能为空！");
        box.loadMotionGraph(junk);
        QCOMPARE(page.stateImage("1,0"), name);
    }

    void libraryPictureOnAKnobStripIsCentred()
    {
        const QString model = QStringLiteral("QVox-W6");
        const Page knobPage = makeProfile(model);
        // Not opened on any deck: the model's name is enough for the strip size, and nothing is
        // uploaded here.
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(model);
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &device, knobPage, stored("system.hotkey"), 1, 0, QStringLiteral("Knob"));
        // The last argument marks a picture from the icon library. It is fitted into the strip and
        // centred on a transparent ground; with false, as further down, the picture keeps its own
        // size.
        box.loadCustomImage(pictureFile("square.png", filled(QSize(50, 50), Qt::red)), true);

        const QImage file(knobPage.path + "/Images/" + knobPage.stateImage("1,0"));
        const QSize size = Utilities::getKeyImageSize(model, QStringLiteral("Knob"), box.size());
        // On a square strip the picture would leave no border and the checks of the corners would
        // mean nothing.
        QVERIFY(size.width() != size.height());
        QCOMPARE(file.size(), size);
        // The square picture is scaled to the shorter side. On a strip of 200 x 100 that is 100,
        // so red would run from x = 50 to 149, with transparent columns on both sides.
        const int side = qMin(size.width(), size.height());
        QCOMPARE(file.pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::red));
        QCOMPARE(file.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(file.pixelColor(size.width() - 1, size.height() - 1).alpha(), 0);
        QCOMPARE(file.pixelColor((size.width() - side) / 2, (size.height() - side) / 2), QColor(Qt::red));

        // The same picture from a file is stored as it is.
        box.loadCustomImage(files.filePath("square.png"), false);
        QCOMPARE(QImage(knobPage.path + "/Images/" + knobPage.stateImage("1,0")).size(), QSize(50, 50));
    }

    void pageKnobPictureGoesIntoEveryPage()
    {
        const QString model = QStringLiteral("QVox-W8");
        // Two further pages, three with the first, which is the number of folders expected below.
        const Page knobPage = makeProfile(model, 2);
        TBDevice device(nullptr);
        device.setCurrentDeviceUUID(model);
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &device, knobPage, stored("page.change"), 1, 0, QStringLiteral("Knob"));
        box.loadPixmap(QPixmap::fromImage(filled(QSize(20, 20), Qt::blue)));

        // The name is read from the first page only; a file of that name then has to lie in the
        // Images folder of each page.
        const QString name = knobPage.stateImage("1,0");
        QVERIFY(isNewImageName(name, "png"));
        const QStringList pages = TBProfileManager::instance()->getAllPageProfilePaths();
        QCOMPARE(pages.size(), 3);
        for (const QString& path : pages)
            QVERIFY2(QFileInfo::exists(path + "/Images/" + name), qPrintable(path));
    }

    void resetBringsBackTheDefault()
    {
        TBActionPropertyInspectorLabel box;
        // A name that does not start with "Images/" counts as a custom image, and bindCell()
        // writes a small file for it.
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey", "custom.png"), 1, 0);
        QVERIFY(cell->hasCustomStateImage());
        const int before = deck->imageLines(cell->actionLocation());
        box.resetToDefaultIcon();
        QCOMPARE(page.stateImage("1,0"), QStringLiteral("Images/default"));
        QVERIFY(!cell->hasCustomStateImage());
        // Going back to the default must reach the deck as well, not just the manifest.
        QTRY_VERIFY_WITH_TIMEOUT(deck->imageLines(cell->actionLocation()) > before, 10000);
    }

    // ---- Mouse, menu and capture options --------------------------------------------

    void menuEntries_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("edition");
        // Texts in menu order, with " (disabled)" appended where an entry cannot be chosen.
        QTest::addColumn<QStringList>("entries");
        const QString local = translated("SelectLocalFile", "选择本地文件");
        const QString library = translated("OpenIconLibrary", "打开图标库");
        const QString capture = translated("ScreenCapture", "截图");
        const QString options = translated("ScreenSettingButton", "截图设置");
        const QString reset = translated("ResetToDefault", "重置为默认");
        // A default image has nothing to reset, so the last entry is missing here and present in
        // the next row.
        QTest::newRow("default image") << true << "Images/default" << "" << QStringList{local, library, capture, options};
        QTest::newRow("custom image") << true << "custom.png" << ""
                                      << QStringList{local, library, capture, options, reset};
        // Without a cell there is no key to receive a screenshot, yet its options can still be
        // opened.
        QTest::newRow("no bound cell") << false << "" << ""
                                       << QStringList{local, library, capture + " (disabled)", options};
        // This edition has the screenshot entry but no submenu with its options.
        QTest::newRow("UVRA") << true << "custom.png" << "UVRA" << QStringList{local, library, capture, reset};
    }

    void menuEntries()
    {
        QFETCH(bool, bound);
        QFETCH(QString, image);
        QFETCH(QString, edition);
        QFETCH(QStringList, entries);
        const QString configuration = files.filePath("edition.json");
        // Only a row with an edition writes a configuration. Its path is set before the box is
        // made.
        if (!edition.isEmpty()) {
            TestFiles::writeJson(configuration, {{"SoftwareUUID", edition}, {"Software", QJsonObject{{edition, QJsonObject()}}}});
            TBCoreConfiguration::setConfigurationPath(configuration);
        }
        TBActionPropertyInspectorLabel box;
        std::unique_ptr<TBActionCanvasLabel> cell;
        if (bound)
            cell = bindCell(box, &deck->device, page, stored("system.hotkey", image), 1, 0);
        const QStringList shown = menuEntries(box);
        // Reset ahead of the comparison, since a failing QCOMPARE returns at once and would leave
        // this configuration to the rows after it.
        TBCoreConfiguration::setConfigurationPath(QString());
        QCOMPARE(shown, entries);
    }

    void captureOptionsFollowTheSettingsWindow()
    {
        TBSetting settings;
        // Switched on in the settings window before the menu is built, so the submenu has to show
        // it ticked when it opens.
        settings.circularScreenshotCheckBox->setChecked(true);
        TBActionPropertyInspectorLabel box;
        QMenu* options = nullptr;
        // Filled while the menu is open and compared after it has closed. A check that fails
        // inside the lambda leaves just the lambda, not the test.
        QList<bool> afterScaling, afterCircular;
        menuEntries(box, &options, [&](QMenu*) {
            const QList<QCheckBox*> boxes = optionBoxes(options);
            QCOMPARE(boxes.size(), 3);
            QCOMPARE(boxes.at(0)->text(), translated("Proportional_scaling", "等比缩放: "));
            QVERIFY(boxes.at(2)->isChecked());
            // The options exclude each other: ticking proportional scaling has to clear the
            // circular one, in the submenu and in the settings window alike.
            boxes.at(0)->click();
            afterScaling = {boxes.at(0)->isChecked(), boxes.at(1)->isChecked(), boxes.at(2)->isChecked(),
                            settings.proportionalScalingCheckBox->isChecked(),
                            settings.roundedCornersCheckBox->isChecked(),
                            settings.circularScreenshotCheckBox->isChecked()};
            boxes.at(1)->click();
            boxes.at(2)->click();
            afterCircular = {boxes.at(0)->isChecked(), boxes.at(1)->isChecked(), boxes.at(2)->isChecked(),
                             settings.proportionalScalingCheckBox->isChecked(),
                             settings.roundedCornersCheckBox->isChecked(),
                             settings.circularScreenshotCheckBox->isChecked()};
        });
        // The first three values come from the submenu and the last three from the settings
        // window, so both halves must be equal.
        QCOMPARE(afterScaling, (QList<bool>{true, false, false, true, false, false}));
        QCOMPARE(afterCircular, (QList<bool>{false, false, true, false, false, true}));
    }

    void clicksHighlightAndOpenTheMenu_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<bool>("menu");
        QTest::newRow("key") << "Keypad" << true;
        // On this controller a right click still highlights the box but opens no menu.
        QTest::newRow("secondary screen") << "SecondaryScreen" << false;
    }

    void clicksHighlightAndOpenTheMenu()
    {
        QFETCH(QString, controller);
        QFETCH(bool, menu);
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0, controller);
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            if (auto* popup = QApplication::activePopupWidget()) {
                opened = true;
                popup->close();
            }
        });
        QTest::mouseClick(&box, Qt::RightButton);
        QVERIFY(box.isHighlighted());
        // If no menu opened, the timer has not fired yet. It has to run here, while the locals it
        // refers to still exist and before opened is compared.
        QCoreApplication::processEvents();
        QCOMPARE(opened, menu);
        // Cleared so that the left click has to set the highlight by itself.
        box.clearHighlight();
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(box.isHighlighted());
    }

    // ---- Drops ----------------------------------------------------------------------

    void drops_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("accepted");
        // %1 stands for the folder of the files. arg() replaces only the lowest marker, so %25
        // survives and has to be decoded to the "%" of the file name.
        QTest::newRow("escaped percent") << "a%b.png" << "file://%1/a%25b.png" << "TessaBoard[428V4]" << true;
        QTest::newRow("tif in tiff") << "a.tif" << "file://%1/a.tif" << "TessaBoard[428V4]" << true;
        // The same file is refused here and accepted in the next row: the current model decides
        // whether a GIF may be dropped.
        QTest::newRow("gif on a still deck") << "a.gif" << "file://%1/a.gif" << "TessaBoard[428V4]" << false;
        QTest::newRow("gif on an animating deck") << "a.gif" << "file://%1/a.gif" << "428V8" << true;
        // b.png exists but the text names another file, so the drag is refused on entering.
        QTest::newRow("no such file") << "b.png" << "file://%1/missing.png" << "TessaBoard[428V4]" << false;
        QTest::newRow("no file URL") << "c.png" << "%1/c.png" << "TessaBoard[428V4]" << false;
        QTest::newRow("unknown suffix") << "d.txt" << "file://%1/d.txt" << "TessaBoard[428V4]" << false;
    }

    void drops()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, model);
        QFETCH(bool, accepted);
        pictureFile(file, filled(QSize(60, 40), Qt::yellow));
        // Set before the box is made and the drag enters; init() restores the usual model for the
        // next row.
        Utilities::setCurrentDevice(model);
        TBActionPropertyInspectorLabel box;
        QMimeData data;
        data.setText(text.arg(files.path()));
        // Only the entering is sent. Whether a drop would be welcome is decided here, without a
        // bound cell.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
    }

    void droppedFileGoesThroughTheCropper()
    {
        const QString path = pictureFile("a%b.png", filled(QSize(60, 40), Qt::yellow));
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0);
        QMimeData data;
        // The "%" in the name is escaped by hand, as a file manager would send it.
        data.setText("file://" + path.toUtf8().replace("%", "%25"));
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &enter);
        QVERIFY(enter.isAccepted());
        bool cropped = false;
        // The cropper opens inside the drop event and blocks it, so the timer has to be waiting
        // before the event is sent.
        QTimer::singleShot(0, this, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                cropped = true;
                QTest::mouseClick(dialog->findChild<QPushButton*>("wholePictureButton"), Qt::LeftButton);
            }
        });
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &drop);
        QVERIFY(cropped);
        const QImage stored(page.path + "/Images/" + page.stateImage("1,0"));
        // Taking the whole picture keeps its 60 x 40 pixels.
        QCOMPARE(stored.size(), QSize(60, 40));
        // The drop also makes the file's folder the one remembered for opening files.
        QCOMPARE(QDir(Utilities::getOpenFilePath()), QDir(files.path()));
    }

    // A large photo still goes through the cropper; a picture whose header
    // claims gigabytes is refused before it is decoded, with one warning.
    void droppedPictureWithinBounds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("4000 x 3000 photo") << QSize(4000, 3000) << true;
        // At four bytes per pixel this would decode to 3.6 GB, against 48 MB for the photo.
        QTest::newRow("30000 x 30000 PNG") << QSize(30000, 30000) << false;
    }

    void droppedPictureWithinBounds()
    {
        QFETCH(QSize, size);
        QFETCH(bool, taken);
        const QString path = files.filePath("dropped.png");
        TestFiles::writeFile(path, TestFiles::blackPng(size.width(), size.height()));
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0);
        const QString before = page.stateImage("1,0");
        QMimeData data;
        data.setText("file://" + path);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &enter);
        // Both rows are welcome on entering; the size only counts at the drop.
        QVERIFY(enter.isAccepted());
        bool cropped = false;
        // Goes with the row: a refused picture opens no cropper for it to answer.
        QTimer answer;
        answer.setSingleShot(true);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                cropped = true;
                QTest::mouseClick(dialog->findChild<QPushButton*>("wholePictureButton"), Qt::LeftButton);
            }
        });
        answer.start(0);
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(": refused a picture of 30000 x 30000 pixels"));
        // The peak only ever rises, so it is reset first. Otherwise the memory taken by the photo
        // row could hide what this drop needs.
        QVERIFY(TestFiles::resetPeakResident());
        const qint64 resident = TestFiles::peakResident();
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &drop);
        QCOMPARE(cropped, taken);
        if (taken) {
            // QImageReader takes the size from the header, which spares decoding the large picture
            // again.
            QCOMPARE(QImageReader(page.path + "/Images/" + page.stateImage("1,0")).size(), size);
        } else {
            QCOMPARE(page.stateImage("1,0"), before);
            // Decoding the refused picture would add gigabytes, so a limit of 50 MB leaves room
            // for ordinary work and still catches it.
            const qint64 grown = TestFiles::peakResident() - resident;
            QVERIFY2(grown < 50 * 1024 * 1024, qPrintable(QString::number(grown)));
        }
    }

    void doubleClickPicksAFileThroughTheCropper()
    {
        const QString path = pictureFile("picked.png", filled(QSize(80, 60), Qt::darkGreen));
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 1, 0);
        QStringList filters;
        bool cropped = false;
        // The file dialog is answered with this path and does not appear, so the modal window
        // found by the timer is the cropper.
        TBStandardDialogs::setTestAnswers({path});
        QTimer::singleShot(0, this, [&] {
            if (QWidget* cropper = QApplication::activeModalWidget()) {
                cropped = true;
                QTest::mouseClick(cropper->findChild<QPushButton*>("okButton"), Qt::LeftButton);
            }
        });
        // A double click as a window system delivers it.
        QTest::mousePress(&box, Qt::LeftButton);
        QTest::mouseRelease(&box, Qt::LeftButton);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &doubleClick);
        QTest::mouseRelease(&box, Qt::LeftButton);
        TBStandardDialogs::clearTestAnswers();
        // Each dialog adds a line to this log, with fields separated by "|": the kind comes first
        // and the filters start at the fourth. Earlier tests may have written to it, so the last
        // line is the one that counts.
        QFile log(qEnvironmentVariable("TB_DIALOG_LOG"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList dialogs = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!dialogs.isEmpty());
        QCOMPARE(dialogs.last().section('|', 0, 0), QStringLiteral("open"));
        filters = dialogs.last().section('|', 3).split(";;");
        // A single filter, without *.gif because the current deck plays no animations.
        QCOMPARE(filters, QStringList{translated("Image", "图像")
                                      + " (*.jpg *.jpeg *.png *.bmp *.xpm *.ico *.icns *.tiff *.mbg)"});
        QVERIFY(cropped);
        // Ok takes the frame: half the shorter side, square.
        QCOMPARE(QImage(page.path + "/Images/" + page.stateImage("1,0")).size(), QSize(30, 30));
    }

    // ---- The web-site icon ----------------------------------------------------------

    void webIcon_data()
    {
        // bodies and anyPage set up the responder, and paths is the exact order of requests
        // expected from the box.
        QTest::addColumn<Bodies>("bodies");
        QTest::addColumn<QByteArray>("anyPage");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QSize>("icon");  // empty: the default image comes back
        const QByteArray icon = png(filled(QSize(24, 24), Qt::magenta));
        // The page names an icon, so the favicon is never asked for.
        QTest::newRow("icon link") << Bodies{{"/", R"(<html><link rel="icon" href="/f.png"></html>)"},
                                                                 {"/f.png", icon}}
                                   << QByteArray() << QStringList{"/", "/f.png"} << QSize(24, 24);
        // Without a link the favicon is tried, and its 404 makes the box give up and show the
        // default image.
        QTest::newRow("nothing found") << Bodies{{"/", "<html></html>"}} << QByteArray()
                                       << QStringList{"/", "/favicon.ico"} << QSize();
        // The page itself is a 404 here, which must not keep the box from trying the favicon.
        QTest::newRow("favicon only") << Bodies{{"/favicon.ico", icoOf({filled(QSize(16, 16), Qt::cyan)})}}
                                      << QByteArray() << QStringList{"/", "/favicon.ico"} << QSize(16, 16);
        // Every page links on to "/next", which the box appends to the page it is on. It follows
        // two links, stops at "/next/next" and falls back to the favicon, which is a 404.
        QTest::newRow("two hops at most")
            << Bodies{} << QByteArray(R"(<html><link rel="shortcut icon" href="/next"></html>)")
            << QStringList{"/", "/next", "/next/next", "/favicon.ico"} << QSize();
        // Of the pictures with 16, 32 and 48 pixels a side, the last one is stored.
        QTest::newRow("last picture of an icon file")
            << Bodies{{"/", R"(<html><link rel="icon" href="/f.ico"></html>)"},
                                          {"/f.ico", icoOf({filled(QSize(16, 16), Qt::red), filled(QSize(32, 32), Qt::green),
                                                            filled(QSize(48, 48), Qt::blue)})}}
            << QByteArray() << QStringList{"/", "/f.ico"} << QSize(48, 48);
    }

    void webIcon()
    {
        QFETCH(Bodies, bodies);
        QFETCH(QByteArray, anyPage);
        QFETCH(QStringList, paths);
        QFETCH(QSize, icon);
        Responder responder;
        responder.bodies = bodies;
        responder.anyPage = anyPage;
        TBActionPropertyInspectorLabel box;
        // Starting from a custom image makes both outcomes visible: the name has to change either
        // to the default or to a new one.
        auto cell = bindCell(box, &deck->device, page, stored("system.website", "custom.png"), 1, 0);
        box.tryToGetWebUrlIconUseLink(responder.address());
        QTRY_COMPARE_WITH_TIMEOUT(responder.paths, paths, 20000);
        if (icon.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(page.stateImage("1,0"), QStringLiteral("Images/default"), 20000);
        } else {
            // "custom.png" does not match the pattern of new names, so this cannot succeed before
            // the icon is stored.
            QTRY_VERIFY_WITH_TIMEOUT(isNewImageName(page.stateImage("1,0"), "png"), 20000);
            QCOMPARE(QImage(page.path + "/Images/" + page.stateImage("1,0")).size(), icon);
        }
        // Nothing more is asked for.
        QTest::qWait(200);
        QCOMPARE(responder.paths, paths);
    }

    void webIconOfflineAsksNothing()
    {
        // Names under .invalid never resolve, so the probe finds no connection.
        qputenv("TB_ONLINE_PROBE_HOST", "nonexistent.invalid");
        Responder responder;
        // An icon is on offer, so an empty list of paths shows that the box did not ask, not that
        // it found nothing.
        responder.bodies = {{"/favicon.ico", icoOf({filled(QSize(16, 16), Qt::cyan)})}};
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.website", "custom.png"), 1, 0);
        box.tryToGetWebUrlIconUseLink(responder.address());
        // Restored ahead of the checks, so that a failure cannot leave the later tests offline.
        qputenv("TB_ONLINE_PROBE_HOST", "127.0.0.1");
        QTest::qWait(200);
        QVERIFY(responder.paths.isEmpty());
        // Being offline keeps the custom image, unlike a search that finds nothing, which brings
        // back the default.
        QCOMPARE(page.stateImage("1,0"), QStringLiteral("custom.png"));
    }

    void webIconAfterUnbindingChangesNothing()
    {
        Responder responder;
        // Keeps the first request unanswered, so the search is still under way when the cell is
        // unbound.
        responder.hold = true;
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.website", "custom.png"), 1, 0);
        box.tryToGetWebUrlIconUseLink(responder.address());
        // Unbinding has to wait until the request has really arrived; any earlier and there would
        // be no search to interrupt.
        QTRY_COMPARE_WITH_TIMEOUT(responder.paths, QStringList{"/"}, 20000);
        box.setActionCanvasLabel(nullptr);
        responder.hold = false;
        QTest::qWait(200);
        // No favicon request may follow, and the key the box has let go of keeps its image.
        QCOMPARE(responder.paths, QStringList{"/"});
        QCOMPARE(page.stateImage("1,0"), QStringLiteral("custom.png"));
    }
};

// Creates the QApplication and runs the slots; as the class lives in this source file, its moc
// output is included after it.
QTEST_MAIN(TestIconBox)
#include "tst_iconbox.moc"
