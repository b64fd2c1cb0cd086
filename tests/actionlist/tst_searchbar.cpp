// The bar above the action list: the search field's clear button and signals,
// the controller tabs, and which tabs each deck model shows.
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbsearchbox.h"
#include "actionlist/tbsearchwidget.h"
#include "canvas/tbcontrollerbutton.h"
#include "canvas/tbcontrollerselectioninterface.h"

// Exercises the search field, the toggle box and the controller tabs without a visible window, by
// sending events or calling methods, then reading members and counting signals. The first tests
// take the field, the toggle and the tabs singly; the later ones build the whole bar, where a deck
// model decides which tabs show and which becomes current. Each test makes its own parentless
// widgets on the stack. What they share is the TB_EDITION variable, which has to be set before a
// widget is built and removed straight afterwards.
class TestSearchBar : public QObject
{
    Q_OBJECT

private slots:
    void clearButtonFollowsTheText()
    {
        TBSearchBox field(nullptr);
        QSignalSpy changed(&field, &TBSearchBox::sigSearchContentChanged);
        QSignalSpy cancelled(&field, &TBSearchBox::sigCancelSearch);
        // isHidden instead of isVisible: the field is not shown, so isVisible would be false for
        // its children whatever their own state.
        QVERIFY(field.clearButton->isHidden());
        QTest::keyClick(&field, Qt::Key_A);
        QVERIFY(!field.clearButton->isHidden());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QString("a"));
        QTest::keyClick(&field, Qt::Key_B);
        QCOMPARE(changed.count(), 2);
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClick(&field, Qt::Key_Backspace);
        QVERIFY(field.clearButton->isHidden());
        QCOMPARE(changed.count(), 3);
        // Four edits give three changes and one cancel: "a", "ab" and "a" again are reported as
        // content, the edit that empties the field as a cancel.
        QCOMPARE(cancelled.count(), 1);

        // The clear button lights up under the pointer.
        auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        const QImage plain = image(QIcon(":/images/cancel_icon_e6e6e6.png"));
        const QImage lit = image(QIcon(":/images/cancel_icon_ffffff.png"));
        // Guards the comparisons below: if both resources failed to load or looked alike, the
        // hover checks would pass without proving anything.
        QVERIFY(plain != lit);
        QCOMPARE(image(field.clearButton->icon()), plain);
        QEvent enter(QEvent::Enter);
        // sendEvent delivers at once and needs no real pointer, so the icon can be compared on the
        // next line.
        QApplication::sendEvent(field.clearButton, &enter);
        QCOMPARE(image(field.clearButton->icon()), lit);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(field.clearButton, &leave);
        QCOMPARE(image(field.clearButton->icon()), plain);
    }

    void togglePainting()
    {
        ImagebtnBox toggle;
        // grab renders the widget even while it is not shown. The fixed pixel format keeps the
        // comparisons about content.
        auto picture = [&toggle] { return toggle.grab().toImage().convertToFormat(QImage::Format_ARGB32); };
        const QImage idle = picture();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&toggle, &enter);
        QVERIFY(toggle.isHovered);
        const QImage hovered = picture();
        QVERIFY(hovered != idle);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&toggle, &leave);
        QCOMPARE(picture(), idle);
        // Checked, it shows "OK" in blue, hovered or not.
        toggle.setChecked(true);
        QVERIFY(toggle.isEditing);
        const QImage checked = picture();
        bool blue = false;
        // Both loops stop at the first hit. Asking for high blue and low red rules out white and
        // grey: a pixel of 200, 200, 200 has enough blue but too much red.
        for (int y = 0; y < checked.height() && !blue; ++y)
            for (int x = 0; x < checked.width() && !blue; ++x)
                blue = qBlue(checked.pixel(x, y)) > 150 && qRed(checked.pixel(x, y)) < 80;
        QVERIFY(blue);
        QApplication::sendEvent(&toggle, &enter);
        QCOMPARE(picture(), checked);
    }

    void currentTabReportsAgain()
    {
        TBControllerSelectionInterface tabs(nullptr);
        QSignalSpy changed(&tabs, &TBControllerSelectionInterface::sigControllerChanged);
        // Before the first choice there is no current tab, and the tabs are unstyled.
        QVERIFY(!tabs.currentTab && tabs.knobTab->styleSheet().isEmpty());
        tabs.setCurrentController("Knob");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tabs.currentTab, tabs.knobTab);
        QVERIFY(tabs.knobTab->selected && !tabs.keypadTab->selected);
        QVERIFY(tabs.knobTab->styleSheet().contains("border-bottom"));
        QVERIFY(tabs.keypadTab->styleSheet().contains(tabs.keypadTab->backgroundColor));
        // Again: reported, not restyled.
        tabs.knobTab->setStyleSheet("marker");
        tabs.setCurrentController("Knob");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), QString("Knob"));
        // A restyle would have replaced the marker text, so its survival shows that the repeated
        // choice left the style alone.
        QCOMPARE(tabs.knobTab->styleSheet(), QString("marker"));

        // A click on the current tab, or an unknown name, does nothing.
        tabs.onclickController("Knob");
        // Names match by exact case: "Knob" and "Keypad" are tabs, "knob" and "keypad" are not.
        tabs.onclickController("keypad");
        tabs.onclickController("InfoBoard");
        tabs.setCurrentController("knob");
        // Still 2, although the current tab was clicked: setCurrentController repeats the signal
        // for the current tab, onclickController does not.
        QCOMPARE(changed.count(), 2);
        tabs.onclickController("Information");
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().first().toString(), QString("Information"));
        QTest::mouseClick(tabs.secondaryScreenTab, Qt::LeftButton);
        QCOMPARE(changed.last().first().toString(), QString("SecondaryScreen"));
    }

    void tabBackgroundPerEdition()
    {
        TBControllerSelectionInterface plain(nullptr);
        // The edition counts while the tabs are being built, so the variable is set for this one
        // constructor. It goes before the first comparison, because a failing QCOMPARE returns and
        // would leave it set for later tests.
        qputenv("TB_EDITION", "TROMVAL_DECK");
        TBControllerSelectionInterface dark(nullptr);
        qunsetenv("TB_EDITION");
        QCOMPARE(plain.knobTab->backgroundColor, QString("#2D2D2D"));
        QCOMPARE(dark.knobTab->backgroundColor, QString("#323338"));
        // The background reaches the style sheet with the first choice, so one tab has to be
        // chosen before the other can be checked.
        dark.setCurrentController("Keypad");
        QVERIFY(dark.knobTab->styleSheet().contains("background-color: #323338;"));
    }

    void tabsPerModel_data()
    {
        QTest::addColumn<QString>("model");
        // The order must stay that of the list in tabsPerModel, which compares by index.
        QTest::addColumn<QList<bool>>("shown");  // Keypad, Information, SecondaryScreen, Knob
        QTest::addColumn<QString>("current");
        QTest::newRow("W8 with blank") << "QVox-W8 " << QList<bool>{true, false, false, true} << "Keypad";
        QTest::newRow("428S") << "TessaBoard[428S]" << QList<bool>{true, true, false, false} << "Keypad";
        // With Keypad hidden, the current tab is the first one shown in the column's order.
        QTest::newRow("423") << "TessaBoard[423]" << QList<bool>{false, false, true, false} << "SecondaryScreen";
        QTest::newRow("428") << "TessaBoard[428]" << QList<bool>{true, false, false, false} << "Keypad";
    }
    void tabsPerModel()
    {
        QFETCH(QString, model);
        QFETCH(QList<bool>, shown);
        QFETCH(QString, current);
        TBSearchWidget bar(nullptr, true);
        TBControllerSelectionInterface* tabs = bar.controllerSelection;
        QSignalSpy changed(&bar, &TBSearchWidget::sigControllerChanged);
        bar.setDeviceModel(model);
        const QList<TBControllerButton*> all = {tabs->keypadTab, tabs->informationTab, tabs->secondaryScreenTab,
                                                tabs->knobTab};
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(!all[i]->isHidden(), shown[i]);
        // One signal for the whole model change, however many tabs it shows or hides.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), current);

        // A model in no group changes nothing.
        bar.setDeviceModel("NoSuchModel");
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(!all[i]->isHidden(), shown[i]);
        QCOMPARE(changed.count(), 1);

        // A hidden tab can still be chosen; the canvas's choice reaches the tabs.
        tabs->setCurrentController("Knob");
        QCOMPARE(tabs->currentTab, tabs->knobTab);
        // Signals are public members in Qt, so the test can emit the bar's own signal in the
        // canvas's place.
        emit bar.sigOnclickController("Information");
        QCOMPARE(tabs->currentTab, tabs->informationTab);
        QCOMPARE(changed.last().first().toString(), QString("Information"));
    }

    void toggleOnlyWhenAsked()
    {
        TBSearchWidget withToggle(nullptr, true);
        TBSearchWidget without(nullptr, false);
        QVERIFY(withToggle.imagebtnBox && !withToggle.imagebtnBox->isHidden());
        // The toggle is built in both cases and merely hidden when not asked for, so the pointer
        // is valid either way.
        QVERIFY(without.imagebtnBox && without.imagebtnBox->isHidden());
        without.setControllerFilterHidden(true);
        QVERIFY(without.controllerSelection->isHidden());
        // One edition keeps the toggle out of the field's row.
        qputenv("TB_EDITION", "UVRA");
        TBSearchWidget placed(nullptr, true);
        qunsetenv("TB_EDITION");
        // Showing the bar activates its layouts. A toggle in the field's row would be moved by
        // that, so one that stays at 400, 400 is outside the row.
        placed.show();
        QCOMPARE(placed.imagebtnBox->pos(), QPoint(400, 400));
        QVERIFY(withToggle.imagebtnBox->pos() != QPoint(400, 400));
    }
};

QTEST_MAIN(TestSearchBar)
#include "tst_searchbar.moc"
