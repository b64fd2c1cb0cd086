// The drawn decks on a real X server, saved as pictures for a person to look
// at ($TB_CANVAS_SCREENSHOTS): the cells must be on screen at their sizes.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QScreen>
#include <QtTest>

// Puts the canvas on screen once for each model in the table and checks its layout: the number of
// key cells, the first cell's width, and that every cell is visible, square and inside the canvas.
// The data function supplies the rows and the test function runs once per row with a canvas of its
// own, so no state passes between models. Pictures are written only after these checks, and only
// when the environment variable names a directory.
class TestCanvasScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void drawsTheDecks_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("keySize");
        QTest::newRow("428") << "TessaBoard[428]" << 15 << 76;
        QTest::newRow("421") << "TessaBoard[421]" << 15 << 64;
        QTest::newRow("428S") << "TessaBoard[428S]" << 18 << 64;
        QTest::newRow("W8") << "QVox-W8" << 12 << 76;
        QTest::newRow("W8E") << "W8E" << 9 << 76;
        QTest::newRow("EH_T755") << "EH_T755" << 14 << 64;
        QTest::newRow("RJ10") << "RJ10" << 9 << 55;
        QTest::newRow("W3") << "QVox-W3" << 25 << 64;
        QTest::newRow("W7") << "QVox-W7" << 18 << 44;
        QTest::newRow("RUVOSAL") << "RUVOSAL" << 65 << 48;
        QTest::newRow("5751D") << "TessaBoard[5751D]" << 12 << 76;
        QTest::newRow("U753") << "U753" << 12 << 76;
    }

    void drawsTheDecks()
    {
        QFETCH(QString, model);
        QFETCH(int, cells);
        QFETCH(int, keySize);

        TBActionCanvasWidget canvas(nullptr);
        canvas.resize(1130, 800);
        canvas.setCurrentDevice(model, QString(), true);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));

        const QList<TBActionCanvasLabel*> labels = canvas.getCurrentActionCanvasLabels();
        QCOMPARE(labels.size(), cells);
        // Starts as a null rectangle; uniting with one gives the other operand, so the first cell
        // sets the bounds.
        QRect all;
        for (TBActionCanvasLabel* cell : labels) {
            QVERIFY(cell->isVisible());
            QCOMPARE(cell->height(), cell->width());
            all |= QRect(cell->mapTo(&canvas, QPoint(0, 0)), cell->size());
        }
        QCOMPARE(labels.first()->width(), keySize);
        // The whole deck lies inside the canvas.
        QVERIFY(canvas.rect().contains(all));

        const QString dir = qEnvironmentVariable("TB_CANVAS_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The brackets are dropped from the file name: TessaBoard[428] is saved as
            // TessaBoard428.png.
            const QString name = QString(model).remove('[').remove(']');
            // Grabs the window from the screen instead of rendering the widget, so it depends on
            // the wait for exposure above.
            const QPixmap shot = canvas.screen()->grabWindow(canvas.winId());
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(QDir(dir).filePath(name + ".png")));
        }
    }
};

QTEST_MAIN(TestCanvasScreenshot)
#include "tst_canvasscreenshot.moc"
