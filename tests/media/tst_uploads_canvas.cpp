// Uploads started where the program starts them: the canvas opens the deck
// (and learns its revision from the deck itself), its Edit button opens the
// window, the file comes through the open dialog; the picture panel is the one
// the canvas lays out.
#include "../devices/vdeckprocess.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "media/tbgifdisplayupdatewindow.h"
#include "media/tbgiforpicturelabel.h"
#include "media/tbvideoackform.h"
#include "tbdevice.h"
#include "testgif.h"
#include "utilities.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Gives the path of a file in the directory named by TB_TEST_TMP. If the variable is unset, the
// name resolves against the working directory.
QString tmpPath(const QString& name)
{
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(name);
}

template <typename T>
T* topLevel()
{
    // The first widget that casts to T wins and hidden ones count too, so a caller that needs the
    // window on screen checks isVisible() itself. Null means there is none.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(w))
            return found;
    }
    return nullptr;
}

// The commands of the log from index `from` on, images by their type.
QStringList commandsFrom(const VDeckProcess& deck, int from)
{
    // Log entries with other commands are dropped. An image entry of type 15 comes out as
    // "image15", so a test can compare a whole upload with a plain list of strings.
    QStringList out;
    const QList<QJsonObject> all = deck.log();
    for (int i = from; i < all.size(); ++i) {
        const QString cmd = all.at(i).value("cmd").toString();
        if (cmd == "image")
            out << QStringLiteral("image%1").arg(all.at(i).value("type").toInt());
        else if (cmd == "finish" || cmd == "wake")
            out << cmd;
    }
    return out;
}

} // namespace

// Each test opens its own deck process and canvas through open(), notes the log size, clicks
// through the real widgets and then checks which commands the deck logged after that point.
class TestUploadsCanvas : public QObject
{
    Q_OBJECT

    struct Opened
    {
        std::unique_ptr<VDeckProcess> deck;
        // Members are destroyed in reverse order, so the canvas goes before the deck process it is
        // connected to. The widget pointer is borrowed from the canvas and must not be used after
        // it.
        std::unique_ptr<TBActionCanvasWidget> canvas;
        TBDeviceDisplayWidget* widget = nullptr;
    };

    // A failed QVERIFY in here returns only from this helper, so callers have to check
    // currentTestFailed() before they use o.
    void open(Opened& o, const QString& model, const QStringList& extra)
    {
        o.canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        o.deck = std::make_unique<VDeckProcess>(QStringLiteral("VUC%1").arg(++serials));
        QVERIFY(o.deck->start(QStringList{"--model", model} + extra));
        Utilities::setCurrentDevice(model);
        QSignalSpy connected(o.canvas.get(), &TBActionCanvasWidget::sigDeviceConnected);
        const TBModelInfo* m = TBModelCatalogue::find(model);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
        QVERIFY(o.canvas->connectToDevice(m->vendorId, m->productId, QString(), p.usagePage, p.usage,
                                          p.interfaceByte));
        QVERIFY(connected.wait(10000));
        QVERIFY(o.deck->waitFor("finish"));
        o.canvas->setCurrentDevice(model, QString(), true);
        o.widget = o.canvas->getCurrentDisplayWidget();
        QVERIFY(o.widget);
    }

    // Incremented before use, so the decks of one run are VUC1, VUC2 and so on, and no two share a
    // serial.
    int serials = 0;

private slots:
    void init()
    {
        // Prepared answers are static and would otherwise carry over from one test to the next.
        CustomMessageBox::clearTestAnswers();
        TBStandardDialogs::clearTestAnswers();
    }

    // The video deck: its Edit button, the chosen GIF, the video path.
    void animationFromTheEditButton()
    {
        const QString gif = tmpPath("canvas.gif");
        {
            // The inner block closes the file, which flushes the GIF to disk before the window
            // reads it.
            QFile f(gif);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(TestGif::makeGif(160, 120, 5, 4));
        }
        Opened o;
        open(o, "TessaBoard[5751D]", {"--hardware-version", "V25.1"});
        if (QTest::currentTestFailed())
            return;
        // value_or(false) makes an unknown revision fail as well as a false one.
        QVERIFY(Utilities::modelRevisionFlag("TessaBoard[5751D]").value_or(false));
        const QString tip = LanguageUtilities::instance()->translate("EditGifToolTips", QStringLiteral("点击更换动图"));
        QPushButton* edit = nullptr;
        for (QPushButton* b : o.widget->findChildren<QPushButton*>()) {
            if (b->toolTip() == tip)
                edit = b;
        }
        QVERIFY(edit);
        edit->click();
        auto* window = topLevel<TBGifDisplayUpdateWindow>();
        QVERIFY(window && window->isVisible());
        // The answer has to be in place before the click, because the path is expected in the
        // field as soon as click() returns.
        TBStandardDialogs::setTestAnswers({gif});
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b != window->updateInput())
                b->click();  // the select button
        }
        QCOMPARE(window->pathInput()->text(), gif);
        const int from = o.deck->log().size();
        window->updateInput()->click();
        const auto upload = [&] {
            const QStringList all = commandsFrom(*o.deck, from);
            // Skips whatever was logged before the first image15: finish, image15, image18, finish
            // becomes the last three. The list stays empty until image15 arrives, so the wait
            // below goes on.
            return all.indexOf("image15") < 0 ? QStringList() : all.mid(all.indexOf("image15"));
        };
        QVERIFY(QTest::qWaitFor([&] { return upload().size() >= 3; }, 30000));
        // The wait ends at three or more entries; this exact comparison also rejects a wrong order
        // or an extra command.
        QVERIFY2(upload() == (QStringList{"image15", "image18", "finish"}), qPrintable(upload().join(',')));
        QVERIFY(QTest::qWaitFor([&] { return window->progress()->value() == window->progress()->maximum(); }, 30000));
    }

    // The picture panel the canvas lays out for its deck: a stored slot sent.
    void pictureFromTheCanvasPanel()
    {
        const QString picture = tmpPath("panel.png");
        QImage image(320, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        {
            // The settings object is destroyed at the end of the block, which writes the slot to
            // the file before open() builds the canvas.
            QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            settings.setValue("screensaver/2", picture);
        }
        Opened o;
        open(o, "U753", {});
        if (QTest::currentTestFailed())
            return;
        auto* panel = o.widget->findChild<TBGifOrPictureLabel*>();
        QVERIFY(panel);
        QCOMPARE(panel->slotLabel(2)->toolTip(), picture);
        const int from = o.deck->log().size();
        // Queued before the click so that it can fill in the form from the event loop while the
        // click is still being handled.
        QTimer::singleShot(0, [] {
            auto* form = topLevel<TBVideoAckForm>();
            QVERIFY(form);
            form->packetField()->setText("4");
            form->timeField()->setText("100");
            form->submitButton()->click();
        });
        panel->loadButton(2)->click();
        // The canvas may still be finishing its own page: the upload is what
        // follows the wake-up.
        const auto upload = [&] {
            const QStringList all = commandsFrom(*o.deck, from);
            // indexOf gives -1 while no wake is logged, and qMax turns that into 0, which keeps
            // the whole list. With image1, finish, wake, image2, finish the result starts at index
            // 2.
            return all.mid(qMax(0, all.indexOf("wake")));
        };
        QVERIFY(QTest::qWaitFor([&] { return upload().size() >= 3; }, 30000));
        QVERIFY2(upload() == (QStringList{"wake", "image2", "finish"}), qPrintable(upload().join(',')));
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestUploadsCanvas)
#include "tst_uploads_canvas.moc"
