// The drawn decks on a real X server, saved as pictures for a person to look
// at ($TB_CANVAS_SCREENSHOTS): the cells must be on screen at their sizes.
#include "tbactioncanvaslabel.h"
#include "tbactioncanvaswidget.h"
#include "tbdevicedisplaywidget.h"

#include <QDir>
#include <QScreen>
#include <QtTest>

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
            const QString name = QString(model).remove('[').remove(']');
            const QPixmap shot = canvas.screen()->grabWindow(canvas.winId());
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(QDir(dir).filePath(name + ".png")));
        }
    }
};

QTEST_MAIN(TestCanvasScreenshot)
#include "tst_canvasscreenshot.moc"
