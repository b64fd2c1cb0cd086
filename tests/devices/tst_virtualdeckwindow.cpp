/*
 * Runs a virtual deck, its window and a local socket client in one process and checks both
 * directions between them. Mouse and wheel input on the window's labels travels through the deck
 * as framed events, which the client collects and decodes. The other way, a framed packet with a
 * JPEG from the client ends up as the pixmap of a key label. The socket tests need a fixed order:
 * resolve the configuration, build and plug the deck, then open the client by the same serial. The
 * catalogue test looks only at the labels and needs neither plug() nor a client.
 */
#include "core/tbmodelcatalogue.h"
#include "tbdeviceframing.h"
#include "tbvirtualdecktransport.h"
#include "virtualdeck.h"
#include "virtualdeckmodel.h"
#include "virtualdeckwindow.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLocalSocket>
#include <QWheelEvent>
#include <QtTest>

// The virtual deck's window: clicks, the wheel and drags become deck events,
// and received key images are shown.
class TestVirtualDeckWindow : public QObject
{
    Q_OBJECT

    using Framing = TBDeviceFraming;

    // The client end of the deck's socket. Every frame received stays in the list, the open reply
    // included, so events() can be called repeatedly while waiting. The readyRead handler captures
    // this, so the object has to stay where it was created.
    struct Client
    {
        QLocalSocket socket;
        Framing::StreamReader reader;
        QList<Framing::Frame> frames;

        bool open(const QString& serial)
        {
            socket.connectToServer(TBVirtualDeckTransport::socketPath(serial));
            QObject::connect(&socket, &QLocalSocket::readyRead, [this] {
                reader.feed(socket.readAll());
                // One read may hold part of a frame or several: the reader keeps the remainder
                // between calls, and the loop takes out all that are complete.
                Framing::Frame f;
                while (reader.next(f))
                    frames << f;
            });
            socket.write(Framing::frame(Framing::Open, Framing::Writer().i32(1).i32(2).text("").i32(-1).i32(-1)
                                                          .i32(0).u8(0).u8(1).text("").text("").data()));
            // Succeeds only if the very first frame is the open reply; any other frame arriving
            // earlier makes it fail.
            return QTest::qWaitFor([this] { return !frames.isEmpty(); }, 10000)
                && frames.first().command == Framing::OpenReply;
        }
        QList<QPair<int, int>> events() const
        {
            QList<QPair<int, int>> out;
            for (const Framing::Frame& f : frames) {
                if (f.command != Framing::Event)
                    continue;
                Framing::FieldReader r(f.payload);
                // The fields are read in payload order, location first and then value.
                const int location = r.i32();
                out.append({location, r.i32()});
            }
            return out;
        }
    };

    // Needs the exact text and returns null if no label has it, so callers check the result before
    // using it.
    static QLabel* labelWithText(QWidget* w, const QString& text)
    {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    }

    // A deck of no catalogue model: its size and ids are given.
    static VirtualDeckConfig testDeck(const QString& serial, int columns, int rows)
    {
        VirtualDeckConfig config;
        config.model = "TestDeck";
        config.serial = serial;
        config.vid = 1;
        config.pid = 2;
        config.columns = columns;
        config.rows = rows;
        return config;
    }

private slots:
    void clicksWheelAndDragsBecomeEvents()
    {
        VirtualDeckConfig config = testDeck("VDWIN", 3, 2);
        // The expected list below shows the roles: 0x33 is the knob's press, 0x50 a wheel step
        // down and 0x51 a step up. For the strip, 0x40 is the drag to the left.
        config.knobs.append({0x33, 0x50, 0x51});
        config.strips.append({0x40, 0x41});
        QString error;
        QVERIFY(resolveVirtualDeckModel(config, &error));
        // No key list was given, so resolving has to fill one in from the grid: 3 columns by 2
        // rows make 6 keys.
        QCOMPARE(config.keys.size(), 6);
        VirtualDeck deck(config);
        QVERIFY(deck.plug());
        VirtualDeckWindow window(&deck);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Client client;
        QVERIFY(client.open("VDWIN"));

        QLabel* key4 = labelWithText(&window, "4");
        QVERIFY(key4);
        QTest::mousePress(key4, Qt::LeftButton);
        QTest::mouseRelease(key4, Qt::LeftButton);

        QLabel* knob = labelWithText(&window, "knob 1");
        QVERIFY(knob);
        // A delta of 120 is one wheel notch. Sending the event directly delivers it before the
        // next line runs, which keeps the order of events fixed.
        QWheelEvent up(QPointF(5, 5), knob->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob, &up);
        QWheelEvent down(QPointF(5, 5), knob->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob, &down);
        QTest::mouseClick(knob, Qt::LeftButton);

        QLabel* strip = labelWithText(&window, "strip 1: drag");
        QVERIFY(strip);
        // The pointer moves 80 pixels left, from x 100 to x 20, and that must give the single
        // event {0x40, 1}.
        QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));

        // Keys and knob presses send 1 and then 0, while wheel steps and drags send only a 1.
        // Waiting for at least this many and then comparing the whole list also catches surplus
        // events that have already arrived.
        const QList<QPair<int, int>> expected{{4, 1}, {4, 0}, {0x51, 1}, {0x50, 1}, {0x33, 1}, {0x33, 0}, {0x40, 1}};
        QVERIFY(QTest::qWaitFor([&] { return client.events().size() >= expected.size(); }, 10000));
        QCOMPARE(client.events(), expected);
    }

    void receivedKeyImagesAreShown()
    {
        VirtualDeckConfig config = testDeck("VDSHOW", 3, 1);
        QString error;
        QVERIFY(resolveVirtualDeckModel(config, &error));
        VirtualDeck deck(config);
        QVERIFY(deck.plug());
        VirtualDeckWindow window(&deck);
        window.show();
        Client client;
        QVERIFY(client.open("VDSHOW"));

        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG");
        ImageStruct p;
        p.packetType = 5;
        p.keyLocation = 2;
        p.data = jpeg;
        // The label is looked up before the image is sent, because a QLabel loses its text when it
        // is given a pixmap.
        QLabel* key2 = labelWithText(&window, "2");
        QVERIFY(key2);
        client.socket.write(Framing::frame(Framing::Packet, Framing::encodePacket(p, false)));
        QVERIFY(QTest::qWaitFor([&] { return !key2->pixmap(Qt::ReturnByValue).isNull(); }, 10000));
        // JPEG is lossy, so the red channel is compared with a threshold and not with exactly 255.
        QVERIFY(key2->pixmap(Qt::ReturnByValue).toImage().pixelColor(20, 20).red() > 200);
    }

    // Uses the first catalogue model that has both a USB id and a key map, so the test is not tied
    // to one device.
    void catalogueKeyMapsLayTheKeysOut()
    {
        const TBModelInfo* info = nullptr;
        for (const TBModelInfo& m : TBModelCatalogue::models()) {
            if (m.hasUsbId() && !m.keys.isEmpty()) {
                info = &m;
                break;
            }
        }
        QVERIFY(info);
        VirtualDeckConfig config;
        config.model = info->modelId;
        config.serial = "VDMAP";
        QString error;
        // Only the model and a serial are set; the vendor id and the keys checked next must come
        // from the catalogue.
        QVERIFY2(resolveVirtualDeckModel(config, &error), qPrintable(error));
        QCOMPARE(config.vid, int(info->vendorId));
        QCOMPARE(config.keys.size(), info->keys.size());
        VirtualDeck deck(config);
        VirtualDeckWindow window(&deck);
        // The message names the key number whose label is missing.
        for (const TBKeyCell& k : info->keys)
            QVERIFY2(labelWithText(&window, QString::number(k.key)), qPrintable(QString::number(k.key)));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestVirtualDeckWindow)
#include "tst_virtualdeckwindow.moc"
