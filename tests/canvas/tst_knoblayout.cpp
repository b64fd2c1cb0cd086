// The knob, strip, picture, six-knob, calculator and keyboard pictures: their
// cells in list order with numbers, controllers and sizes, the pictures that
// are not cells, the style controls and the device picture's toggle.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbfunctionbutton.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "media/tbuploaddialog.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// One expected cell: key number, controller initial (K Keypad, N Knob, B btn), side.
struct Cell
{
    int location;
    char controller;
    int size;
};

// Both ends are included: run(1, 6, 'K', 76) gives six cells, and a first number above the last
// gives none.
QList<Cell> run(int first, int last, char controller, int size)
{
    QList<Cell> cells;
    for (int k = first; k <= last; ++k)
        cells.append({k, controller, size});
    return cells;
}

QString controllerName(char c)
{
    // Any letter other than K and N counts as a Scene Shift cell.
    return c == 'K' ? QStringLiteral("Keypad") : c == 'N' ? QStringLiteral("Knob") : QStringLiteral("btn");
}

// The six-knob deck's numbering: rows of six, the outer columns knobs.
QList<Cell> sixKnobCells()
{
    // For n from 0 to 17 the knobs are n % 6 == 0 or 5, that is keys 1, 6, 7, 12, 13 and 18.
    // Number 19 is left out, so the seven Scene Shift cells 20 to 26 take list positions 18 to 24.
    QList<Cell> cells;
    for (int n = 0; n < 18; ++n)
        cells.append({n + 1, (n % 6 == 0 || n % 6 == 5) ? 'N' : 'K', 64});
    return cells + run(20, 26, 'B', 32);
}

QList<QLabel*> picturesOf(QWidget* widget)
{
    QList<QLabel*> pictures;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        // The cells are labels as well and are dropped here. The search goes through all levels,
        // so the parent check keeps out labels that sit inside other children.
        if (!qobject_cast<TBActionCanvasLabel*>(label) && label->parent() == widget)
            pictures.append(label);
    }
    return pictures;
}

} // namespace

// Needed to pass the expected cells through a test table column.
Q_DECLARE_METATYPE(QList<Cell>)

class TestKnobLayout : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheCells_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<Cell>>("cells");
        // The three-row knob deck's third row uses 10..12: indices 6..8 are never looked up.
        QTest::newRow("three-row knob deck")
            << "QVox-W8" << run(1, 6, 'K', 76) + run(10, 12, 'K', 76) + QList<Cell>{{7, 'N', 112}, {8, 'N', 60}, {9, 'N', 60}};
        QTest::newRow("two-row knob deck")
            << "W8E" << run(1, 6, 'K', 76) + QList<Cell>{{7, 'N', 112}, {8, 'N', 60}, {9, 'N', 60}};
        // The size is the height; the test expects this deck's knob segments to be 100 wide and 64
        // high.
        QTest::newRow("strip deck") << "QVox-W6" << run(1, 10, 'K', 64) + run(11, 14, 'N', 64);
        QTest::newRow("four knobs") << "EH_T755" << run(1, 10, 'K', 64) + run(11, 14, 'N', 64);
        QTest::newRow("device picture") << "RJ10" << run(1, 6, 'K', 55) + run(7, 9, 'N', 45);
        QTest::newRow("six knobs") << "QVox-W3" << sixKnobCells();
        // The list order differs from the numbering: 16, 17 and 18 come before 1 to 15, and the
        // test compares position by position.
        QTest::newRow("calculator") << "QVox-W7"
                                    << QList<Cell>{{16, 'K', 44}, {17, 'K', 44}, {18, 'N', 44}} + run(1, 15, 'K', 56);
        QTest::newRow("keyboard") << "RUVOSAL"
                                  << run(1, 40, 'K', 48) + run(41, 45, 'N', 48) + run(46, 65, 'K', 48);
    }

    void buildsTheCells()
    {
        QFETCH(QString, model);
        QFETCH(QList<Cell>, cells);
        TBActionCanvasWidget canvas(nullptr);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget(model, QString());
        QVERIFY(widget);
        const QList<TBActionCanvasLabel*> built = widget->getActionCanvasLabels();
        // Compared first, as the loop below indexes the built list by the positions of the
        // expected one.
        QCOMPARE(built.size(), cells.size());
        for (int i = 0; i < cells.size(); ++i) {
            const Cell& want = cells.at(i);
            TBActionCanvasLabel* cell = built.at(i);
            QCOMPARE(cell->actionLocation(), want.location);
            // The controller name is checked along with the number, because the same number may be
            // a key on one deck and a knob on another: 7 is a key on QVox-W6 and a knob on W8E.
            QCOMPARE(cell->controller(), controllerName(want.controller));
            QCOMPARE(cell->height(), want.size);
            // The strip's segments are wider than high.
            QCOMPARE(cell->width(), model == "QVox-W6" && want.controller == 'N' ? 100 : want.size);
            // Only the Scene Shift cells refuse drops.
            QCOMPARE(cell->acceptDrops(), want.controller != 'B');
        }
        QVERIFY(widget->getPages());
    }

    void sceneShiftPictures_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("functionButtons");
        QTest::addColumn<int>("styledLabels");
        QTest::newRow("three rows: none") << "QVox-W8" << 0 << 0;
        QTest::newRow("pictures") << "W8E" << 3 << 0;
        QTest::newRow("styled labels") << "PK73W8" << 0 << 3;
    }

    void sceneShiftPictures()
    {
        QFETCH(QString, model);
        QFETCH(int, functionButtons);
        QFETCH(int, styledLabels);
        TBActionCanvasWidget canvas(nullptr);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget(model, QString());
        // Just the labels directly on the widget count, so the size check below applies to each of
        // them, whether it falls into one of the two groups or into neither.
        const QList<QLabel*> pictures = picturesOf(widget);
        int buttons = 0;
        int styled = 0;
        for (QLabel* p : pictures) {
            QCOMPARE(p->size(), QSize(76, 76));
            // The button class is tested first, so a picture that also had the style sheet would
            // be counted once.
            if (qobject_cast<TBFunctionButton*>(p))
                ++buttons;
            else if (p->styleSheet().contains("Scene.jpg"))
                ++styled;
        }
        QCOMPARE(buttons, functionButtons);
        QCOMPARE(styled, styledLabels);
    }

    void sceneShiftCellsCarryTheirAction()
    {
        TBActionCanvasWidget canvas(nullptr);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget("QVox-W3", QString());
        // The name it returns has to be the one that the widget's cells already carry, so this
        // call must lead to the same profile as the one behind the widget.
        const ProfileData btn = TBProfileManager::instance()->createBtnProfile("QVox-W3", QString());
        const QList<TBActionCanvasLabel*> cells = widget->getActionCanvasLabels();
        // Positions 18 to 24 are the cells numbered 20 to 26, after the eighteen keys and knobs.
        for (int i = 18; i < 25; ++i) {
            QCOMPARE(cells.at(i)->actionData().UUID, QString("com.velmora.tessaboard.profile.rotate"));
            QCOMPARE(cells.at(i)->actionData().Name, QString("Scene Shift"));
            QCOMPARE(cells.at(i)->profileKey(), btn.profileName);
        }
    }

    void keyboardPicturesComeFromTheProgramFolder()
    {
        // Started from elsewhere, the pictures are still found.
        const QString before = QDir::currentPath();
        // Moves away from the start folder, so a path relative to the working directory would find
        // no picture.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        TBActionCanvasWidget canvas(nullptr);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget("RUVOSAL", QString());
        // Set back before anything is checked, so that a failure cannot leave later tests in the
        // temporary folder.
        QDir::setCurrent(before);
        int loaded = 0;
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            // A picture whose file is not found stays null and is not counted, which makes the
            // total fall short of 82.
            if (!qobject_cast<TBActionCanvasLabel*>(label) && label->pixmap() && !label->pixmap()->isNull())
                ++loaded;
        }
        // Logo, knob screen and the eight decorative rows of ten keys.
        QCOMPARE(loaded, 2 + 8 * 10);
    }

    void pictureToggleSwitchesThePicture()
    {
        QWidget window;
        // Declared after the window, so it is destroyed first; in the other order the window would
        // delete this child, which lives on the stack.
        TBActionCanvasWidget canvas(&window);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget("RJ10", QString());
        // Set by hand, because the toggle also changes the minimum size of the main window, which
        // is checked below.
        widget->mainWindow = &window;
        QLabel* picture = nullptr;
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            // The picture has no name to search for, so its size before the toggle identifies it.
            if (label->size() == QSize(450, 327))
                picture = label;
        }
        QVERIFY(picture);
        QVERIFY(!picture->pixmap()->isNull());
        QPushButton* toggle = widget->findChild<QPushButton*>();
        QVERIFY(toggle);
        QCOMPARE(toggle->size(), QSize(20, 92));
        toggle->click();
        QCOMPARE(picture->size(), QSize(972, 327));
        // The pixmap is checked as well as the label, since resizing the label alone would leave
        // the old picture in it.
        QCOMPARE(picture->pixmap()->size(), QSize(972, 327));
        QCOMPARE(window.minimumSize(), QSize(1450, 800));
        toggle->click();
        QCOMPARE(picture->size(), QSize(450, 327));
        QCOMPARE(picture->pixmap()->size(), QSize(450, 327));
    }

    void calculatorStyleControls_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none stored") << QVariant() << "Style 1";
        // The stored number counts from zero, so 4 selects the fifth entry; with nothing stored
        // the first is shown.
        QTest::newRow("stored 4") << QVariant(4) << "Style 5";
    }

    void calculatorStyleControls()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        {
            // The block ends the settings object's life, which writes its changes out before the
            // widget reads them.
            QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            if (stored.isValid())
                settings.setValue("ttcomboBox", stored);
            else
                settings.remove("ttcomboBox");
        }
        TBActionCanvasWidget canvas(nullptr);
        TBDeviceDisplayWidget* widget = canvas.createDisplayWidget("QVox-W7", QString());
        auto* combo = widget->findChild<QComboBox*>();
        QVERIFY(combo);
        // The count is checked along with the text, so the stored 4 is known to pick the last
        // entry.
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentText(), shown);
        // Asks for the combo's own hidden state; isVisible() would be false here anyway, as the
        // canvas is not shown.
        QVERIFY(combo->isHidden());
        // No other family gets the controls.
        QVERIFY(!canvas.createDisplayWidget("QVox-W8", QString())->findChild<QComboBox*>());
    }

    // The calculator's upload dialog: hidden until its widget asks for it,
    // then with the widget's deck, and gone with the widget.
    void calculatorUploadDialog()
    {
        QSet<int> families;
        for (const TBModelInfo& m : TBModelCatalogue::models()) {
            // One model stands for each layout family, and the calculator's own family is left
            // out.
            if (m.layoutFamily == TBModelInfo::W7Family || families.contains(m.layoutFamily))
                continue;
            families.insert(m.layoutFamily);
            TBDeviceDisplayWidget other(m.modelId, QString(), nullptr);
            other.buildLayout(m.modelId, 2);
            QVERIFY2(!other.findChild<TBUploadDialog*>(), qPrintable(m.modelId));
        }
        // Keeps the loop from proving nothing, for example with a nearly empty catalogue.
        QVERIFY(families.size() > 10);

        // Built without a canvas and held by a pointer, so the test itself decides when the widget
        // goes.
        auto widget = std::make_unique<TBDeviceDisplayWidget>("QVox-W7", QString(), nullptr);
        widget->buildLayout("QVox-W7", 2);
        const QList<TBUploadDialog*> dialogs = widget->findChildren<TBUploadDialog*>();
        QCOMPARE(dialogs.size(), 1);
        // Turns null by itself when the dialog is destroyed, which makes the last check possible
        // without touching a deleted object.
        QPointer<TBUploadDialog> dialog = dialogs.first();
        QVERIFY(dialog->isHidden());
        // The deck is handed over when the dialog is asked for, not when it is built.
        QVERIFY(!dialog->device());
        emit widget->sigShowUploadProgressDialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->device(), widget->getDevice());
        // The dialog must go with its owner; if it stayed behind, the pointer below would not be
        // null.
        widget.reset();
        QVERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestKnobLayout)
#include "tst_knoblayout.moc"
