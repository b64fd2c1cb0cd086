/*
 * Sends simulated keys, clicks and wheel turns to a real X server and checks what a Qt window in
 * the same process receives. initTestCase shows the window, moves the pointer over it and waits
 * until it is active; the later cases rely on that focus. The window notes its events in lists
 * that init() empties before each case. Events come back through the event loop some time after
 * the call, so the cases wait for the lists to fill.
 */
#include "hotkeykeyvaluehandler.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"

#include <QCursor>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

namespace {

// A small X client that notes what reaches it.
class Receiver : public QWidget
{
public:
    struct Key {
        bool press;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QList<Key> keys;
    // Positions are in the window's own logical coordinates, not in screen pixels.
    QList<QPair<Qt::MouseButton, QPoint>> presses;
    int doubleClicks = 0;
    // Running sum of the wheel angles, 120 per notch, with horizontal turns in x.
    QPoint wheel;

    Receiver() { setFocusPolicy(Qt::StrongFocus); }

    QString typed() const
    {
        // Adds up presses only, since a release can carry the same text again.
        QString s;
        for (const Key& k : keys) {
            if (k.press)
                s += k.text;
        }
        return s;
    }

protected:
    // Autorepeat counts too: Qt calls a press that follows a release of the
    // same key within the same millisecond a repeat, as quick chords do.
    void keyPressEvent(QKeyEvent* e) override
    {
        keys << Key{true, e->key(), e->modifiers(), e->text()};
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        keys << Key{false, e->key(), e->modifiers(), e->text()};
    }
    void mousePressEvent(QMouseEvent* e) override { presses << qMakePair(e->button(), e->pos()); }
    // Qt reports the second press of a double click here. As the base class isn't called, it
    // doesn't show up in `presses` as well.
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
    void wheelEvent(QWheelEvent* e) override { wheel += e->angleDelta(); }
};

} // namespace

// Real XTest input into a real window of the test's own X server.
class TestSimulatedInputX11 : public QObject
{
    Q_OBJECT

    Receiver* w = nullptr;
    SimulatedKeyboardEvent keys;
    SimulatedMouseEvent mouse;

    // Turns a point in the window into the root pixels that simulated mouse calls take. At a ratio
    // of 2, a global position of 130, 140 becomes 260, 280.
    QPoint screenPoint(const QPoint& local) const
    {
        // Root pixels are device pixels.
        return w->mapToGlobal(local) * w->devicePixelRatioF();
    }

private slots:
    void initTestCase()
    {
        // Another platform plugin would not receive what is sent to the X server.
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        w = new Receiver;
        w->setGeometry(100, 100, 400, 300);
        w->show();
        // The window has to be on screen before its position is used to place the pointer.
        QVERIFY(QTest::qWaitForWindowExposed(w, 10000));
        // Without a window manager the focus follows the pointer.
        mouse.simulateMouseMove(screenPoint({200, 150}).x(), screenPoint({200, 150}).y(), true,
                                SimulateBySendInput);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, 10000));
        w->setFocus();
    }

    void init()
    {
        // QtTest calls init() before each data row too, so the counts in the cases start from zero
        // every time.
        w->keys.clear();
        w->presses.clear();
        w->doubleClicks = 0;
        w->wheel = {};
    }

    void combinationArrivesInOrder()
    {
        keys.implementSimulateKeyboardInput(QList<uchar>{162, 160, 65}, false, SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(w->keys.size(), 6, 10000);
        QList<int> order;
        // Releases are stored as negative key codes, so one list of numbers shows both order and
        // direction.
        for (const auto& k : w->keys)
            order << (k.press ? k.key : -k.key);
        QCOMPARE(order, (QList<int>{Qt::Key_Control, Qt::Key_Shift, Qt::Key_A, -Qt::Key_A,
                                    -Qt::Key_Shift, -Qt::Key_Control}));
        // Index 2 is the press of A, the moment when both modifiers must be down.
        QCOMPARE(w->keys.at(2).modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    }

    void typedTextArrivesWhateverTheLayoutLacks()
    {
        // The text ends in a capital, so a Shift left down would turn the q that follows into Q.
        const QString text = QString::fromUtf8("Grüße, é! Ω€ñ aZ");
        keys.sendString(text);
        QTRY_COMPARE_WITH_TIMEOUT(w->typed(), text, 10000);
        // Characters arrive without a stuck Shift.
        keys.sendString("q");
        QTRY_COMPARE_WITH_TIMEOUT(w->typed(), text + "q", 10000);
        // The release of the q is the last event this case causes: waiting for
        // it keeps it from arriving in the next case.
        QTRY_VERIFY_WITH_TIMEOUT(!w->keys.last().press && w->keys.last().key == Qt::Key_Q, 10000);
        QCOMPARE(w->keys.last().modifiers, Qt::NoModifier);
    }

    void codesReachTheClientAsTheirKeys_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Enter", "Esc", "F5", "F13", "Left", "PgDown", "Del", "NumPad 7",
                                 "NumPad Enter", "`", "/", "Volume Up", "Next Track",
                                 "Browser Back", "R-Ctrl"})
            QTest::newRow(name) << QString(name);
    }
    void codesReachTheClientAsTheirKeys()
    {
        QFETCH(QString, name);
        HotkeyKeyValueHandler* h = HotkeyKeyValueHandler::instance();
        const quint8 vk = h->getValue(name);
        keys.sendKey(vk, true);
        QTRY_COMPARE_WITH_TIMEOUT(w->keys.size(), 2, 10000);
        // The code comes from the name and the expected Qt key from the code, both through the
        // same handler. The key that went through the X server has to agree with them.
        QCOMPARE(w->keys.first().key, h->qtKeyForVk(vk));
        QVERIFY(w->keys.first().press);
        QVERIFY(!w->keys.last().press);
    }

    void heldKeysStayDownUntilReleased()
    {
        keys.sendKeyDown(162);
        keys.sendKey(67, true);
        keys.sendKeyUp(162);
        // Two events of Ctrl with the press and release of C between them. Index 1 is the press of
        // C, which must still see Ctrl held.
        QTRY_COMPARE_WITH_TIMEOUT(w->keys.size(), 4, 10000);
        QCOMPARE(w->keys.at(1).key, int(Qt::Key_C));
        QCOMPARE(w->keys.at(1).modifiers, Qt::ControlModifier);
    }

    void clickLandsAtThePosition_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("qtButton");
        QTest::addColumn<QPoint>("local");
        QTest::newRow("left") << int(MouseLeftButton) << int(Qt::LeftButton) << QPoint(30, 40);
        QTest::newRow("right") << int(MouseRightButton) << int(Qt::RightButton) << QPoint(350, 250);
        QTest::newRow("wheel click") << int(MouseVerticalWheel) << int(Qt::MiddleButton)
                                     << QPoint(5, 290);
        QTest::newRow("side 1") << int(MouseSideButton1) << int(Qt::BackButton) << QPoint(200, 10);
        QTest::newRow("side 2") << int(MouseSideButton2) << int(Qt::ForwardButton) << QPoint(20, 100);
    }
    void clickLandsAtThePosition()
    {
        QFETCH(int, button);
        QFETCH(int, qtButton);
        QFETCH(QPoint, local);
        const QPoint at = screenPoint(local);
        mouse.simulateMouseClick(MouseButton(button), at.x(), at.y(), true, true, true,
                                 SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(w->presses.size(), 1, 10000);
        QCOMPARE(int(w->presses.first().first), qtButton);
        // The click went out in root pixels and must come back as the logical point it started
        // from.
        QCOMPARE(w->presses.first().second, local);
        QCOMPARE(SimulatedMouseEvent::cursorPos(), at);
        // QCursor reports logical coordinates, so they are scaled up before they are compared with
        // root pixels.
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos() * w->devicePixelRatioF(), QPointF(at), 10000);
    }

    void doubleClickIsOne()
    {
        const QPoint at = screenPoint({120, 120});
        mouse.simulateMouseDoubleClick(MouseLeftButton, at.x(), at.y(), true, SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(w->doubleClicks, 1, 10000);
    }

    void wheelTurnsByNotches()
    {
        const QPoint at = screenPoint({200, 150});
        mouse.simulateMouseMove(at.x(), at.y(), true, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, 240, SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(w->wheel.y(), 240, 10000);
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, -360, SimulateBySendInput);
        // The sum goes on from the 240 before: 240 - 360 = -120.
        QTRY_COMPARE_WITH_TIMEOUT(w->wheel.y(), -120, 10000);
        mouse.simulateMouseWheelMovement(MouseHorizontalWheel, 120, SimulateBySendInput);
        // Checks only that the horizontal axis moved, leaving its direction open.
        QTRY_VERIFY_WITH_TIMEOUT(w->wheel.x() != 0, 10000);
    }

    void workerThreadsMayUseHandles()
    {
        // Handles are made per use, on any thread, side by side.
        QList<QThread*> threads;
        for (int i = 0; i < 4; ++i) {
            threads << QThread::create([] { SimulatedKeyboardEvent().sendChord({65}, 5); });
            threads.last()->start();
        }
        for (QThread* t : threads) {
            // Waiting comes before the delete because destroying a QThread that still runs aborts
            // the program. This thread handles no events meanwhile, so the keys are counted
            // afterwards.
            QVERIFY(t->wait(10000));
            delete t;
        }
        // 4 threads with 5 chords each make 20 presses and 20 releases.
        QTRY_COMPARE_WITH_TIMEOUT(w->keys.size(), 40, 10000);
        QCOMPARE(w->typed(), QString(20, QLatin1Char('a')));
    }

    // The window has no parent that would delete it. If setup stopped before creating it, the
    // pointer is still null and the delete does nothing.
    void cleanupTestCase() { delete w; }
};

// Creates a full QApplication, which a QWidget needs.
QTEST_MAIN(TestSimulatedInputX11)
#include "tst_simulatedinput_x11.moc"
