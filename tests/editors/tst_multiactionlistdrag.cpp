// Rows of the multi-action list dragged by a real pointer (XTest under the
// test's own X server): the list's own drag carries the row, the drop reorders
// the rows and the stored steps alike, and the drag's end leaves every row in
// place. The key cell stands on a device object that is never opened.

#include <QtTest>

#include <atomic>
#include <thread>

#include "editors/tbmultiactionlistwidget.h"
#include "multiactionkit.h"
#include "xtestpointer.h"

using namespace MultiActionKit;

namespace {

constexpr int kWait = 10000;
const QString model = QStringLiteral("QVox-W6");
const QString routine = QStringLiteral("com.velmora.tessaboard.multiactions.routine");

class PressWatcher : public QObject
{
public:
    std::atomic<int> presses{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Presses at from, waits until the list has seen the press, moves to `to` in
// steps and releases there.
std::thread dragInThread(const QPoint& from, const QPoint& to, const PressWatcher& watcher, int pressesBefore)
{
    return std::thread([=, &watcher] {
        XTestPointer pointer;
        pointer.moveTo(from);
        pause(50);
        pointer.button(true);
        for (int i = 0; i < kWait / 10 && watcher.presses <= pressesBefore; ++i)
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

class TestMultiActionListDrag : public QObject
{
    Q_OBJECT

private slots:
    void rowsDraggedByThePointer();
};

void TestMultiActionListDrag::rowsDraggedByThePointer()
{
    QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
    const KeyCellKit::Page page = KeyCellKit::makeProfile(model);
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    TBActionCanvasLabel cell(&device);
    KeyCellKit::place(cell, page, 0, 0);
    QJsonArray steps;
    for (const char* name : {"A0", "A1", "A2", "A3"})
        steps.append(step(QString::fromLatin1(name)));
    cell.setActionData(ActionData(QJsonObject{{"UUID", routine}, {"Name", "routine"}, {"Actions", steps},
                                              {"States", QJsonArray{QJsonObject()}}}));
    QVERIFY(TBProfileManager::instance()->onInsertAction(page.name, page.path, cell.actionData()));
    const auto stored = [&] {
        return namesOf(page.actions().value(cell.actionData().coordinates).toObject().value("Actions").toArray());
    };
    const auto rows = [](TBMultiActionListWidget& list) {
        QStringList titles;
        for (int i = 0; i < list.count(); ++i)
            titles << list.item(i)->data(TBMultiActionListWidget::TitleRole).toString();
        return titles;
    };

    TBMultiActionListWidget list;
    list.setGeometry(100, 100, 400, 300);
    list.setActionCanvasLabel(&cell);
    PressWatcher watcher;
    list.viewport()->installEventFilter(&watcher);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto at = [&list](int row, int dy) {
        const QRect r = list.visualItemRect(list.item(row));
        return list.viewport()->mapToGlobal(QPoint(r.center().x(), r.top() + dy));
    };

    // A0 onto A2's lower half.
    std::thread pointer = dragInThread(at(0, 20), at(2, 35), watcher, 0);
    QTRY_COMPARE_WITH_TIMEOUT(stored(), (QStringList{"A1", "A2", "A0", "A3"}), kWait);
    pointer.join();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons() == Qt::NoButton, kWait);
    QCOMPARE(rows(list), (QStringList{"A1", "A2", "A0", "A3"}));

    // A3 onto the lower half of the row above it moves nothing, and no row goes.
    pointer = dragInThread(at(3, 20), at(2, 35), watcher, watcher.presses.load());
    pointer.join();
    // The release ends the drag; the source's own end of it has run by then.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons() == Qt::NoButton, kWait);
    QCOMPARE(stored(), (QStringList{"A1", "A2", "A0", "A3"}));
    QCOMPARE(rows(list), (QStringList{"A1", "A2", "A0", "A3"}));

    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
}

QTEST_MAIN(TestMultiActionListDrag)
#include "tst_multiactionlistdrag.moc"
