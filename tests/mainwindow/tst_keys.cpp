// Keyboard commands on the keys of a deck shown in the main window, and the
// paste marks' lifetime.
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "mainwindowkit.h"
#include "pastewidget.h"
#include "tbactioncanvaslabel.h"
#include "tbactioncanvaswidget.h"
#include "tessaboard.h"
#include "utilities.h"
#include "vdeckprocess.h"

class TestKeys : public QObject
{
    Q_OBJECT

    const QString model = QStringLiteral("TessaBoard[428V4]");
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;

    QList<TBActionCanvasLabel*> cells() const { return window->actionCanvasWidget->getCurrentActionCanvasLabels(); }

    // Ctrl pressed as its own key first: the window learns of Ctrl from that press.
    void pressWithCtrl(Qt::Key key)
    {
        QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
        QTest::keyRelease(window.get(), Qt::Key_Control);
    }

private slots:
    void initTestCase()
    {
        Utilities::setShowDeleteActionQuery(false);
        MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDK1"), deck, window);
        if (QTest::currentTestFailed())
            return;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!cells().isEmpty());
    }

    void cleanupTestCase()
    {
        window.reset();
        deck.reset();
    }

    void escapeClearsTheSelection()
    {
        cells().first()->select();
        QVERIFY(cells().first()->isSelected());
        QTest::keyClick(window.get(), Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(cells().first()->isSelected());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!cells().first()->isSelected());
    }

    void ctrlFollowsTheCtrlKey()
    {
        QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(window->ctrlPressed);
        QTest::keyRelease(window.get(), Qt::Key_Control);
        QVERIFY(!window->ctrlPressed);
    }

    void copyAfterCtrlReleasedCopiesNothing()
    {
        window->clearCopiedActions();
        auto* kept = new QMimeData;
        window->copiedActions << kept;
        cells().first()->select();
        QTest::keyClick(window.get(), Qt::Key_C);
        QCOMPARE(window->copiedActions, QList<QMimeData*>{kept});
        // A new copy replaces the earlier copies, which the window deletes.
        QPointer<QMimeData> earlier = kept;
        pressWithCtrl(Qt::Key_C);
        QVERIFY(earlier.isNull());
        QVERIFY(!window->copiedActions.contains(kept));
        window->actionCanvasWidget->clearSelection();
    }

    void pasteMarksLastUntilThePageChanges()
    {
        PasteWidget* marks = window->pasteWidget;
        QVERIFY(marks);
        TBActionCanvasLabel* cell = cells().first();
        marks->showPasteMarks({cell}, 60000);
        QPointer<QTimer> first = marks->markTimer;
        QVERIFY(first && first->parent() == marks);
        QTRY_VERIFY_WITH_TIMEOUT(!marks->pasteRects.isEmpty(), 10000);
        const QPoint p = cell->mapToParent(QPoint(0, 0));
        QCOMPARE(marks->pasteRects.first(),
                 QRect(int(p.x() + cell->width() / 1.3), int(p.y() + cell->height() / 1.3), 16, 16));
        // New marks release the earlier timer.
        marks->showPasteMarks({cell}, 60000);
        QVERIFY(first.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!marks->pasteRects.isEmpty(), 10000);
        window->countChange(QStringLiteral("onPageChanged"));
        QTRY_VERIFY_WITH_TIMEOUT(marks->isHidden(), 10000);
        QVERIFY(marks->pasteRects.isEmpty());
    }

    void pasteMarksSkipACellThatIsGone()
    {
        PasteWidget* marks = window->pasteWidget;
        auto* gone = new TBActionCanvasLabel(nullptr, marks->parentWidget());
        marks->showPasteMarks({gone}, 60000);
        delete gone;
        QTest::qWait(50);
        QVERIFY(marks->pasteRects.isEmpty());
        window->countChange(QStringLiteral("onPageChanged"));
        QTRY_VERIFY_WITH_TIMEOUT(marks->isHidden(), 10000);
    }
};

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication app(argc, argv);
    TestKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keys.moc"
