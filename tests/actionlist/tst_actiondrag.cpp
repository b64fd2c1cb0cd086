// Dragging an action out of the list with real pointer input (XTest) under a
// window manager: a widget that accepts "tbAction" receives the four
// properties, and a later move over the list without a button starts nothing.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <memory>

#include "actionlist/tbsearchwidget.h"
#include "actionlistfixture.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"

#include "xtestpointer.h"

using namespace ActionListFixture;

namespace {
constexpr int kWait = 10000;

class Pointer : public XTestPointer
{
public:
    // Moves in small steps from a timer, and releases the button at the end
    // when asked: a drag runs a nested event loop inside the list's move
    // handler, where the test's own code does not run until it ends.
    void glide(const QPoint& from, const QPoint& to, bool release)
    {
        auto* timer = new QTimer;
        auto step = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, step, from, to, release] {
            if (++*step <= 20) {
                moveTo(from + (to - from) * *step / 20);
                return;
            }
            if (release)
                button(false);
            timer->deleteLater();
            finished = true;
        });
        finished = false;
        timer->start(30);
        QTRY_VERIFY_WITH_TIMEOUT(finished, kWait);
    }
    bool finished = false;
};

// Takes what the action list drags, as a key cell does.
class DropTarget : public QWidget
{
public:
    DropTarget() { setAcceptDrops(true); }
    int enters = 0;
    QVariantMap received;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        ++enters;
        if (event->mimeData()->objectName() == QLatin1String("tbAction"))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        for (const char* name : {"tbActionData", "tbPluginData", "tbPluginDirPath", "tbPluginName"})
            received.insert(QString::fromLatin1(name), event->mimeData()->property(name));
        event->acceptProposedAction();
    }
};
} // namespace

class TestActionDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(prepare()); }

    void dropReceivesTheAction()
    {
        Pointer pointer;
        QVERIFY(pointer.isOpen());
        Utilities::setCurrentDevice("TessaBoard[428]");
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        TBSearchWidget bar(nullptr, true);
        auto* tree = new TBActionTreeWidget(&window, &bar);
        auto* target = new DropTarget;
        target->setFixedSize(200, 200);
        layout->addWidget(tree);
        layout->addWidget(target);
        tree->setCurrentController("Keypad");
        QTreeWidgetItem* hotkey = actionRow(*tree, prefix + "system.hotkey");
        hotkey->parent()->setExpanded(true);
        window.setGeometry(100, 100, 600, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const QPoint from = tree->viewport()->mapToGlobal(tree->visualItemRect(hotkey).center());
        const QPoint to = target->mapToGlobal(target->rect().center());
        pointer.moveTo(from);
        QTest::qWait(50);
        pointer.button(true);
        QTRY_VERIFY_WITH_TIMEOUT(tree->dragArmed, kWait);
        pointer.glide(from, to, true);
        QTRY_COMPARE_WITH_TIMEOUT(target->received.size(), 4, kWait);

        const QJsonObject manifest =
            TBPluginManager::instance()->privatePluginManifests().value(prefix + "system.hotkey.sdPlugin");
        QCOMPARE(target->received["tbActionData"].toJsonObject(), manifest["Actions"].toArray().first().toObject());
        QCOMPARE(target->received["tbPluginData"].toJsonObject(), manifest);
        QCOMPARE(target->received["tbPluginDirPath"].toString(),
                 QDir::toNativeSeparators(Utilities::getProgramPath() + "/plugins"));
        QCOMPARE(target->received["tbPluginName"].toString(), prefix + "system.hotkey.sdPlugin");
        QVERIFY(!tree->dragArmed);
        QTRY_VERIFY_WITH_TIMEOUT(!tree->findChild<QDrag*>(), kWait);

        // Back over the list and out again without a button: no second drag.
        const int enters = target->enters;
        pointer.glide(to, from, false);
        pointer.glide(from, to, false);
        QTest::qWait(200);
        QVERIFY(!tree->findChild<QDrag*>());
        QCOMPARE(target->enters, enters);
        QCOMPARE(target->received.size(), 4);
    }
};

QTEST_MAIN(TestActionDrag)
#include "tst_actiondrag.moc"
