// The drawn decks: the cells each layout family builds, their sizes, numbers
// and controllers, the registry rules that need no deck, and the painted widgets.
#include "canvas/pastewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbfunctionbutton.h"
#include "canvas/tbknobbackground.h"
#include "canvas/tbpages.h"
#include "core/tbcoreconfiguration.h"
#include "keycell/tbactioncanvaslabel.h"
#include "utilities.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Builds deck pictures from a model id alone and checks their cells, then paints the small canvas
// widgets off screen and samples pixels. The layout tests each create their own canvas, so its
// registry of display widgets starts empty. They get a picture through createDisplayWidget, which
// returns it, or through setCurrentDevice, which also makes it the shown one. The configuration
// path is shared by the whole process: the edition test changes it before creating its canvases
// and resets it afterwards.
class TestCanvasLayout : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record a signal argument only if its type is known to the meta-object system;
    // the cell list is read back from the spy below.
    void initTestCase() { qRegisterMetaType<QList<TBActionCanvasLabel*>>(); }

    void buildsTheFamilyCells_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("keySize");
        // Runs parallel to extraLocations: entry i of both lists describes the cell at index keys
        // + i, so the two must have the same length.
        QTest::addColumn<QList<int>>("extraSizes");      // cells after the keys, in list order
        QTest::addColumn<QList<int>>("extraLocations");
        QTest::addColumn<QString>("extraController");
        QTest::addColumn<bool>("upsideDown");

        QTest::newRow("fifteen keys") << "TessaBoard[428]" << 15 << 76 << QList<int>{} << QList<int>{} << "" << false;
        QTest::newRow("fifteen keys and a small row")
            << "Y71V25" << 15 << 76 << QList<int>{50, 50, 50} << QList<int>{16, 17, 18} << "Keypad" << false;
        QTest::newRow("information cells right") << "TessaBoard[428S]" << 15 << 64 << QList<int>{64, 64, 64}
                                                 << QList<int>{16, 17, 18} << "Information" << false;
        // The extra cells come in the order 18, 17, 16, the reverse of the other information
        // decks, and the key locations are mirrored as well.
        QTest::newRow("upside down, information left") << "YT1IN7-7" << 15 << 64 << QList<int>{64, 64, 64}
                                                       << QList<int>{18, 17, 16} << "Information" << true;
        QTest::newRow("information cells on top")
            << "YT-4" << 15 << 64 << QList<int>{64, 64, 64} << QList<int>{16, 17, 18} << "Information" << false;
        // "J224" and "J-224" are different models with different key sizes, 64 and 76. The hyphen
        // matters.
        QTest::newRow("six small keys") << "J224" << 6 << 64 << QList<int>{} << QList<int>{} << "" << false;
        QTest::newRow("six keys") << "J-224" << 6 << 76 << QList<int>{} << QList<int>{} << "" << false;
        QTest::newRow("portrait fifteen") << "TessaBoard[421]" << 15 << 64 << QList<int>{} << QList<int>{} << "" << false;
    }

    void buildsTheFamilyCells()
    {
        QFETCH(QString, model);
        QFETCH(int, keys);
        QFETCH(int, keySize);
        QFETCH(QList<int>, extraSizes);
        QFETCH(QList<int>, extraLocations);
        QFETCH(QString, extraController);
        QFETCH(bool, upsideDown);

        TBActionCanvasWidget canvas(nullptr);
        // Attached before the widget is created, since the signal is emitted during creation.
        QSignalSpy wired(&canvas, &TBActionCanvasWidget::sigConnectActionCanvasLabelSignal);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget(model, QString());
        QVERIFY(widget);
        const QList<TBActionCanvasLabel*> cells = widget->getActionCanvasLabels();
        // For "Y71V25" this is 15 keys plus 3 small cells, 18 in all.
        QCOMPARE(cells.size(), keys + extraSizes.size());
        QCOMPARE(wired.size(), 1);
        // The signal must carry the same cell pointers in the same order as the widget's list, and
        // just once per picture.
        QCOMPARE(wired.at(0).at(0).value<QList<TBActionCanvasLabel*>>(), cells);

        for (int n = 0; n < keys; ++n) {
            // The lookup gives the location for an upright deck. An upside-down deck of fifteen
            // keys mirrors it around 8: location 1 becomes 15, 8 stays 8 and 15 becomes 1.
            const int looked = Utilities::getActionLocation(model, n);
            QCOMPARE(cells.at(n)->width(), keySize);
            QCOMPARE(cells.at(n)->height(), keySize);
            QCOMPARE(cells.at(n)->controller(), QString("Keypad"));
            QCOMPARE(cells.at(n)->actionLocation(), upsideDown ? 16 - looked : looked);
        }
        // The extra cells are checked against the row instead of the lookup. For "YT1IN7-7" the
        // first one is cell 15 of the list and has location 18.
        for (int i = 0; i < extraSizes.size(); ++i) {
            TBActionCanvasLabel* c = cells.at(keys + i);
            QCOMPARE(c->width(), extraSizes.at(i));
            QCOMPARE(c->height(), extraSizes.at(i));
            QCOMPARE(c->controller(), extraController);
            QCOMPARE(c->actionLocation(), extraLocations.at(i));
        }
        // Every picture has its page bar, with one page when there is no profile.
        QVERIFY(widget->getPages());
        QCOMPARE(widget->getPages()->pageCount, 1);
        QCOMPARE(canvas.getDisplayWidgets().size(), 1);
    }

    void keepsTheLayoutModeOnlyWhereTheDeckReportsIt_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::newRow("information deck, first mode") << "TessaBoard[428S]" << 0;
        QTest::newRow("information deck") << "ZUL798" << 3;
        QTest::newRow("upside-down deck") << "YT1IN7-7" << 3;
        QTest::newRow("plain deck keeps 2") << "TessaBoard[428]" << 2;
        QTest::newRow("portrait deck keeps 2") << "TessaBoard[421]" << 2;
    }

    // No deck is opened, so getMode() shows what creation alone leaves behind: 2 for the plain and
    // portrait decks, and 0 or 3 for the others, depending on the model.
    void keepsTheLayoutModeOnlyWhereTheDeckReportsIt()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        TBActionCanvasWidget canvas(nullptr);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget(model, QString());
        QVERIFY(widget);
        QCOMPARE(widget->getMode(), mode);
    }

    void modelsWithoutAPicture()
    {
        TBActionCanvasWidget canvas(nullptr);
        QSignalSpy wired(&canvas, &TBActionCanvasWidget::sigConnectActionCanvasLabelSignal);
        // Unknown ids, and a trailing blank too many, get no widget at all.
        QVERIFY(!canvas.createDisplayWidget("UnknownDevice", QString()));
        // Model ids are matched exactly. Blanks at the end are not trimmed, so this is as unknown
        // as the id above.
        QVERIFY(!canvas.createDisplayWidget("QVox-W8  ", QString()));
        // A refused model must leave no trace: no registered widget and no wiring signal for cells
        // that do not exist.
        QCOMPARE(canvas.getDisplayWidgets().size(), 0);
        QCOMPARE(wired.size(), 0);
        // A known knob deck whose picture no family draws: a widget without cells.
        TBDeviceDisplayWidget* fy37 = canvas.createDisplayWidget("FY37", QString());
        QVERIFY(fy37);
        // Callers have to tell a null widget from one with an empty cell list. This model gives
        // the latter, page bar included.
        QVERIFY(fy37->getActionCanvasLabels().isEmpty());
        QVERIFY(fy37->getPages());
        // setCurrentDevice for a model without a picture leaves none current.
        canvas.setCurrentDevice("UnknownDevice", QString(), true);
        // The "FY37" widget is still registered at this point, so this also shows that an existing
        // picture is not taken as a fallback.
        QVERIFY(!canvas.getCurrentDisplayWidget());
    }

    void setCurrentDeviceShowsOneWidget()
    {
        TBActionCanvasWidget canvas(nullptr);
        // isVisible() is true only when the parents are shown too, so the checks below depend on
        // this call.
        canvas.show();
        canvas.setCurrentDevice("TessaBoard[428]", QString(), true);
        TBDeviceDisplayWidget* first = canvas.getCurrentDisplayWidget();
        QVERIFY(first);
        canvas.setCurrentDevice("J224", QString(), true);
        TBDeviceDisplayWidget* second = canvas.getCurrentDisplayWidget();
        QVERIFY(second && second != first);
        QVERIFY(second->isVisible());
        // The previous picture is hidden, not deleted, so the pointer stays valid and the widget
        // can be shown again.
        QVERIFY(!first->isVisible());
        // Back to the first: reused, not created again.
        canvas.setCurrentDevice("TessaBoard[428]", QString(), true);
        QCOMPARE(canvas.getCurrentDisplayWidget(), first);
        QCOMPARE(canvas.getDisplayWidgets().size(), 2);
        // Cells of hidden pictures count too: 15 from the first deck and 6 from the second. The
        // call after it returns the current picture's cells alone.
        QCOMPARE(canvas.getAllActionCanvasLabels().size(), 15 + 6);
        QCOMPARE(canvas.getCurrentActionCanvasLabels(), first->getActionCanvasLabels());
        QCOMPARE(canvas.getActionCanvasLabels("J224", QString()), second->getActionCanvasLabels());
        // The registry key is model and serial number, both exactly.
        QVERIFY(canvas.getActionCanvasLabels("J224", "VD1").isEmpty());
        // The pictures were registered without a serial number, so asking for "VD1" finds no match
        // and the call reports failure.
        QVERIFY(!canvas.disconnectFromDevice(0x1200, 0x2000, "VD1"));
    }

    void selectionIsClearedOnAPress()
    {
        TBActionCanvasWidget canvas(nullptr);
        canvas.resize(600, 400);
        canvas.show();
        canvas.setCurrentDevice("J224", QString(), true);
        const QList<TBActionCanvasLabel*> cells = canvas.getCurrentActionCanvasLabels();
        // Two cells are selected so that the press has to clear the whole selection, not just one
        // cell.
        cells.at(0)->select();
        cells.at(1)->select();
        // Watches a cell other than the one pressed, and starts after the selecting so that
        // signals from select() are not counted.
        QSignalSpy tips(cells.at(0), &TBActionCanvasLabel::sigShowSelectActionTipsWidget);
        // A left press on another cell clears the selection and shows the tips.
        QTest::mousePress(cells.at(2), Qt::LeftButton);
        QVERIFY(!cells.at(0)->isSelected());
        QVERIFY(!cells.at(1)->isSelected());
        QVERIFY(tips.size() >= 1);
        // So does any press on the deck picture around the cells.
        cells.at(0)->select();
        // The point (2, 2) lies in the margin near the corner, so the press lands on the picture
        // itself. The right button shows that clearing is not tied to the left one.
        QTest::mousePress(canvas.getCurrentDisplayWidget(), Qt::RightButton, {}, QPoint(2, 2));
        QVERIFY(!cells.at(0)->isSelected());
    }

    void editionsWithTheirOwnCanvas()
    {
        const QString config = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("edition.json");
        // Writes a minimal configuration in which "SoftwareUUID" names the active entry under
        // "Software". For "UVRA" both the key and the "SoftwareName" inside it are "UVRA".
        const auto useEdition = [&config](const QString& id) {
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QJsonDocument(QJsonObject{{"SoftwareUUID", id},
                                              {"Software", QJsonObject{{id, QJsonObject{{"SoftwareName", id}}}}}})
                        .toJson());
            // Closed before the path is set, so that the configuration is complete on disk by the
            // time it is read.
            f.close();
            TBCoreConfiguration::setConfigurationPath(config);
        };

        // One edition always shows six pages, whatever the profile holds.
        useEdition("UVRA");
        {
            // The canvas is created after the switch, because the edition decides what it builds.
            // The block ends its life before the next edition is set.
            TBActionCanvasWidget canvas(nullptr);
            QVERIFY(!canvas.findChild<QWidget*>("logoDisplayWidget"));
            TBDeviceDisplayWidget* widget = canvas.createDisplayWidget("TessaBoard[428]", QString());
            // The same model without a profile has one page under the default configuration, so
            // the six come from the edition.
            QCOMPARE(widget->getPages()->pageCount, 6);
        }
        // Another shows its logo above the decks.
        useEdition("Glimmerwave");
        {
            TBActionCanvasWidget canvas(nullptr);
            QVERIFY(canvas.findChild<QWidget*>("logoDisplayWidget"));
            QVERIFY(canvas.findChild<QLabel*>("logoDisplayLabel"));
        }
        // The path is static, so without this reset the following tests would run under the last
        // edition.
        TBCoreConfiguration::setConfigurationPath(QString());
    }

    // The rows fit a face of 0.8 times the side, rounded down, placed at half the remaining space
    // plus one. For 64 that is 51 wide, and 13 / 2 + 1 gives an offset of 7. The odd sizes pin
    // down the rounding.
    void knobFaceGeometry_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("face");
        QTest::newRow("140") << 140 << QRect(15, 15, 112, 112);
        QTest::newRow("76") << 76 << QRect(9, 9, 60, 60);
        QTest::newRow("64") << 64 << QRect(7, 7, 51, 51);
        QTest::newRow("51") << 51 << QRect(6, 6, 40, 40);
    }

    void knobFaceGeometry()
    {
        QFETCH(int, side);
        QFETCH(QRect, face);
        QCOMPARE(TBKnobBackground::faceRect(QSize(side, side)), face);
        TBKnobBackground knob(QColor(45, 45, 45), nullptr);
        // 45 is 2d in hexadecimal, so the style sheet carries the colour passed to the
        // constructor.
        QCOMPARE(knob.styleSheet(), QString("QWidget { border: none; background-color: #2d2d2d; }"));
        knob.resize(side, side);
        // The face is painted in the knob colour, the corner stays clear.
        const QImage picture = knob.grab().toImage();
        // For side 140 the sampled centre is (70, 70). grab() renders the widget without showing
        // it.
        QCOMPARE(picture.pixelColor(face.center()), QColor(45, 45, 45));
    }

    void functionButtonFillsItsArea()
    {
        const QString path = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("wide.png");
        // Wider than high on purpose. Keeping the proportions in a 40 by 40 button would give a
        // picture only 20 high, and the corner samples would miss it if it were centred.
        QImage wide(20, 10, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(path));
        TBFunctionButton button(path, nullptr);
        button.resize(40, 40);
        const QImage picture = button.grab().toImage();
        // A 2:1 picture is stretched over the whole square, corners included.
        QCOMPARE(picture.pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(38, 38), QColor(Qt::red));

        // A missing file paints nothing of its own.
        TBFunctionButton missing(QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("none.png"), nullptr);
        missing.resize(40, 40);
        // Has no result to compare. It runs the paint code with no picture loaded, which must
        // simply return.
        missing.grab();
    }

    void pasteOverlayBobs()
    {
        PasteWidget overlay;
        overlay.resize(100, 100);
        overlay.grab();
        // Painting advances the phase by 0.1, even with nothing to paste. One grab is one paint,
        // so a second paint in between would break the 0.2 expected below.
        QCOMPARE(overlay.bobPhase, 0.1);
        overlay.pasteRects = {QRect(10, 10, 20, 20)};
        const QImage picture = overlay.grab().toImage();
        QCOMPARE(overlay.bobPhase, 0.2);
        // The point lies in the middle of the 20 by 20 rectangle. Only its opacity is checked,
        // which is enough to show that something was drawn there.
        QVERIFY(picture.pixelColor(20, 20).alpha() > 0);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow because
// the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_MAIN(TestCanvasLayout)
#include "tst_canvaslayout.moc"
