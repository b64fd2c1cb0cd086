// Real drags onto key cells under X: the pointer is moved by XTest as a
// person's mouse would move it, and Qt's own drag and drop carries the data.
// A drag runs Qt's nested loop, so the pointer is driven from a thread of its
// own while the test waits.

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QtTest>

#include "keycell/tbactioncanvaslabel.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "xtestpointer.h"

#include <atomic>
#include <thread>

namespace {

constexpr int kWait = 10000;
const QString model = QStringLiteral("TessaBoard[428V4]");
const QString hotkey = QStringLiteral("com.velmora.tessaboard.system.hotkey");

// A row of the action list as a drag source: it starts the drag the list
// starts, with the list's drag data.
class ListRow : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        auto* data = new QMimeData;
        data->setObjectName(QStringLiteral("tbAction"));
        data->setProperty("tbActionData",
                          QVariant(QJsonObject{{"UUID", hotkey}, {"Name", "Hotkey"},
                                               {"States", QJsonArray{QJsonObject()}}}));
        data->setProperty("tbPluginData", QVariant(QJsonObject()));
        data->setProperty("tbPluginDirPath", QString());
        data->setProperty("tbPluginName", QStringLiteral("Hotkey"));
        QDrag drag(this);
        drag.setMimeData(data);
        drag.exec(Qt::CopyAction | Qt::MoveAction);
    }
};

// Sees presses, unpressed moves and drag enters of one widget.
class Watcher : public QObject
{
public:
    std::atomic<int> presses{0};
    int freeMoves = 0;
    int dragEnters = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            ++freeMoves;
        else if (event->type() == QEvent::DragEnter)
            ++dragEnters;
        return false;
    }
};

// One XTest connection of the thread that uses it.
using Pointer = XTestPointer;

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Presses at from, waits until the program has seen the press, moves to `to` in
// steps and releases there.
std::thread dragInThread(const QPoint& from, const QPoint& to, const Watcher& pressedAt, int pressesBefore)
{
    return std::thread([=, &pressedAt] {
        Pointer pointer;
        pointer.moveTo(from);
        pause(50);
        pointer.button(true);
        for (int i = 0; i < kWait / 10 && pressedAt.presses <= pressesBefore; ++i)
            pause(10);
        for (int i = 1; i <= 20; ++i) {
            pointer.moveTo(from + (to - from) * i / 20);
            pause(30);
        }
        pause(100);
        pointer.button(false);
    });
}

}  // namespace

class TestKeyCellRealDrag : public QObject
{
    Q_OBJECT

private slots:
    void dragsFromTheListAndBetweenKeys();
};

void TestKeyCellRealDrag::dragsFromTheListAndBetweenKeys()
{
    Utilities::setShowReplaceActionQuery(false);
    const ProfileData profile = TBProfileManager::instance()->createProfile(model, QString());
    const QString manifest = profile.profilePath + QStringLiteral("/manifest.json");
    const auto actions = [&] { return TestFiles::readJson(manifest).value("Actions").toObject(); };

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    QWidget window;
    window.setGeometry(100, 100, 420, 140);
    ListRow row(QStringLiteral("Hotkey"), &window);
    row.setGeometry(10, 10, 100, 100);
    TBActionCanvasLabel first(&device, &window);
    TBActionCanvasLabel second(&device, &window);
    first.setGeometry(160, 20, 80, 80);
    second.setGeometry(300, 20, 80, 80);
    for (auto [cell, column] : {std::pair<TBActionCanvasLabel*, int>{&first, 0}, {&second, 1}}) {
        cell->setActionLocation(Utilities::getKeyIndex(model, column, 0));
        cell->setProfileKey(profile.profileName);
        cell->setProfilePath(profile.profilePath);
        cell->setCurrentProfileName(profile.profileName);
        cell->setMainProfilePath(profile.profilePath);
        cell->resetAction();
    }
    Watcher atRow, atFirst, atSecond, atWindow;
    row.installEventFilter(&atRow);
    // The window sees drags over the row and refuses them.
    window.setAcceptDrops(true);
    window.installEventFilter(&atWindow);
    first.installEventFilter(&atFirst);
    second.installEventFilter(&atSecond);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto centre = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };

    // From the list onto the first key.
    std::thread pointer = dragInThread(centre(&row), centre(&first), atRow, 0);
    QTRY_COMPARE_WITH_TIMEOUT(first.actionUUID(), hotkey, kWait);
    pointer.join();
    QCOMPARE(actions().value("0,0").toObject().value("UUID").toString(), hotkey);

    // The first key onto the empty second one: moved.
    pointer = dragInThread(centre(&first), centre(&second), atFirst, atFirst.presses.load());
    QTRY_COMPARE_WITH_TIMEOUT(second.actionUUID(), hotkey, kWait);
    pointer.join();
    QVERIFY(!first.hasAction());
    QTRY_VERIFY_WITH_TIMEOUT(!actions().contains("0,0") && actions().contains("1,0"), kWait);

    // The second key dragged onto the list row, which takes nothing: cancelled.
    const int windowEnters = atWindow.dragEnters;
    pointer = dragInThread(centre(&second), centre(&row), atSecond, atSecond.presses.load());
    QTRY_VERIFY_WITH_TIMEOUT(atWindow.dragEnters > windowEnters, kWait);
    pointer.join();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons() == Qt::NoButton, kWait);
    QCOMPARE(second.actionUUID(), hotkey);

    // Afterwards a move over the key without a pressed button starts no drag:
    // a drag would enter the key at once.
    // Tracking lets moves without a button reach the key, as they do under a
    // hovering parent.
    second.setMouseTracking(true);
    const int enters = atSecond.dragEnters;
    const int moves = atSecond.freeMoves;
    // A drag started now would never see a release: the guard ends it.
    bool dragRan = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &guard, [&dragRan] {
        dragRan = true;
        QDrag::cancel();
    });
    guard.start(kWait);
    const QPoint over = centre(&second);
    std::thread([over] {
        Pointer free;
        for (int i = 0; i <= 10; ++i) {
            free.moveTo(over + QPoint(i * 3 - 15, 0));
            pause(20);
        }
    }).join();
    QTRY_VERIFY_WITH_TIMEOUT(atSecond.freeMoves > moves, kWait);
    QTest::qWait(0);
    guard.stop();
    QVERIFY(!dragRan);
    QCOMPARE(atSecond.dragEnters, enters);
    Utilities::setShowReplaceActionQuery(true);
}

QTEST_MAIN(TestKeyCellRealDrag)
#include "tst_keycellrealdrag.moc"
