// The mouse-event page on its own: its fields typed into key by key, its two
// shapes, its page functions, the modifier option and its silent setters.
#include "editors/mouseeventpluginwidget.h"
#include "inspector/customselectbutton.h"
#include "inspector/tbcomboboxwidget.h"
#include "languageutilities.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Expected texts come from the same LanguageUtilities lookup for a given key, so the comparisons
// hold no fixed wording of their own. The second argument needs fromUtf8, since fromLatin1 would
// turn each Chinese character into several wrong ones.
QString tr_(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// One spy per signal of the page, by name.
std::map<QByteArray, std::unique_ptr<QSignalSpy>> spyAll(MouseEventPluginWidget* page)
{
    // The spies are held by pointer because a QSignalSpy is a QObject and cannot be copied. They
    // watch one page object, so a case has to call showAs first and take its spies afterwards.
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = page->metaObject();
    // Starting at methodOffset leaves out the signals inherited from the base classes, such as
    // destroyed, so only those declared by the page's own class are watched. The "2" put before
    // the signature below is the prefix the SIGNAL macro adds, which the string form of QSignalSpy
    // expects.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies[method.name()] = std::make_unique<QSignalSpy>(page, ("2" + method.methodSignature()).constData());
    }
    return spies;
}

}  // namespace

// Qt Test runs the private slots as cases and feeds a slot from the rows of its _data partner. A
// case starts with showAs, which builds a new page, so no text, choice or connection carries over
// from the case before. The page is used without ever being shown on screen, and its parts are
// reached by object name.
class TestMouseEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<MouseEventPluginWidget> page;

    // Finds a part by type and object name, so renaming a widget in the page breaks the cases that
    // ask for it. Callers use the result at once; the warning tells which name was missing.
    template <typename T>
    T* part(const char* name)
    {
        T* found = page->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qWarning("no %s", name);
        return found;
    }

    // isVisibleTo asks whether the part would be visible if the page were. The page is never shown
    // here, so plain isVisible would be false for every part.
    bool shown(const char* name) { return part<QWidget>(name)->isVisibleTo(page.get()); }

    // Replaces the page, which destroys the previous one along with its children; pointers and
    // spies taken earlier must not be used after this. The controller is set before the event list
    // is built because the list depends on it: two entries for "Knob", four for "Keypad".
    void showAs(const QString& controller)
    {
        page = std::make_unique<MouseEventPluginWidget>();
        page->setController(controller);
        page->setupEventList();
    }

private slots:
    // A row types text into one field, presses Backspace the given number of times, and names the
    // text left, the one signal that may fire, how often it fires and the arguments of its last
    // report. A refused key changes nothing and so adds no report.
    void typing_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QVariantList>("last");
        const QByteArray coordinate = "sigCoordinateChanged";
        const QByteArray wheel = "sigAmountOfWheelMovementChanged";
        // Both coordinates travel in one signal, and an empty field counts as -1: typing 5 into x
        // with y empty reports 5, -1.
        QTest::newRow("a digit into x, y empty") << QByteArray("xField") << "5" << 0 << "5" << coordinate << 1
                                                 << QVariantList{5, -1};
        // A minus without digits is text, but not yet a number, and is reported as 0 rather than
        // as the -1 of an empty field.
        QTest::newRow("a lone minus") << QByteArray("xField") << "-" << 0 << "-" << coordinate << 1
                                      << QVariantList{0, -1};
        QTest::newRow("no zero after the minus") << QByteArray("xField") << "-0" << 0 << "-" << coordinate << 1
                                                 << QVariantList{0, -1};
        QTest::newRow("no leading zero") << QByteArray("xField") << "05" << 0 << "0" << coordinate << 1
                                         << QVariantList{0, -1};
        // Five of the six keys are accepted, each with its own report, which gives five reports
        // ending in 12345.
        QTest::newRow("no sixth digit") << QByteArray("xField") << "123456" << 0 << "12345" << coordinate << 5
                                        << QVariantList{12345, -1};
        QTest::newRow("x empty, y typed") << QByteArray("yField") << "240" << 0 << "240" << coordinate << 3
                                          << QVariantList{-1, 240};
        // The digit and the Backspace report once each, and the emptied x goes back to -1.
        QTest::newRow("x emptied") << QByteArray("xField") << "7" << 1 << "" << coordinate << 2
                                   << QVariantList{-1, -1};
        QTest::newRow("wheel: no fourth digit") << QByteArray("wheelField") << "1234" << 0 << "123" << wheel << 3
                                                << QVariantList{123};
        QTest::newRow("wheel: negative") << QByteArray("wheelField") << "-12" << 0 << "-12" << wheel << 3
                                         << QVariantList{-12};
        // Unlike a coordinate, an emptied wheel field reports 0 and not -1.
        QTest::newRow("wheel: emptied") << QByteArray("wheelField") << "5" << 1 << "" << wheel << 2
                                        << QVariantList{0};
        // The knob's increments have a signal of their own. The minus and the 5 make two reports,
        // and the empty y increment counts as -1 like a plain coordinate.
        QTest::newRow("x increment") << QByteArray("xIncrementField") << "-5" << 0 << "-5"
                                     << QByteArray("sigKnobCoordinateChanged") << 2 << QVariantList{-5, -1};
        QTest::newRow("knob wheel: no leading zero") << QByteArray("knobWheelField") << "09" << 0 << "0"
                                                     << QByteArray("sigKnobAmountOfWheelMovementChanged") << 1
                                                     << QVariantList{0};
    }

    void typing()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QString, text);
        QFETCH(QByteArray, signal);
        QFETCH(int, reports);
        QFETCH(QVariantList, last);
        // The knob shape is used for every row because the rows reach both the plain and the knob
        // fields. The spies are taken only after the pages are set up, so the counts cover the
        // typing alone.
        showAs("Knob");
        page->showKnobMovePage();
        page->showWheelPage(0);
        auto spies = spyAll(page.get());
        auto* edit = part<QLineEdit>(field);
        QTest::keyClicks(edit, typed);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), text);
        // at() throws for a name the page has no signal for, where operator[] would add an empty
        // entry and hand back null.
        QSignalSpy& spy = *spies.at(signal);
        QCOMPARE(spy.size(), reports);
        QCOMPARE(spy.last(), last);
        // The other signals must stay silent, so typing into xField may not also report a knob
        // coordinate or a wheel amount.
        for (const auto& other : spies) {
            if (other.first != signal)
                QVERIFY2(other.second->isEmpty(), other.first.constData());
        }
    }

    void knobShape()
    {
        showAs("Knob");
        // Moving and wheeling are missing from the knob's press events; in this shape they belong
        // to the rotation part, which has selectors and fields of its own.
        QCOMPARE(part<CustomSelectButton>("eventSelector")->items(),
                 (QStringList{tr_("MouseClick", "鼠标单击"), tr_("MouseDoubleClick", "鼠标双击")}));
        for (const char* name : {"knobPressHeading", "knobRotationHeading", "knobEventSelector", "knobWheelSelector",
                                 "xIncrementField", "yIncrementField", "modifierCheckBox"})
            QVERIFY2(shown(name), name);
        QVERIFY(!shown("modifierPicker"));
        // With a knob the click page has no coordinate fields, while the same call on a key shows
        // them, as the "click" row of keyPages expects.
        page->showClickPage(0);
        QVERIFY(!shown("xField") && !shown("yField"));
        QVERIFY(shown("buttonSelector"));
        page->showKnobMovePage();
        QVERIFY(shown("xIncrementField") && shown("yIncrementField"));
        QVERIFY(!shown("knobWheelField") && !shown("knobWheelSelector"));
        // The index picks the entry of the knob's wheel selector; 1 is the horizontal wheel,
        // checked by its text below.
        page->showKnobWheelPage(1);
        QVERIFY(shown("knobWheelField") && shown("knobWheelSelector"));
        QVERIFY(!shown("xIncrementField"));
        QCOMPARE(part<CustomSelectButton>("knobWheelSelector")->text(),
                 tr_("MouseHorizontalWheel", "鼠标横向滚轮"));
        QVERIFY(!shown("radioRow"));
    }

    void modifierOption_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::newRow("the user's clicks") << true;
        QTest::newRow("the setter") << false;
    }

    void modifierOption()
    {
        QFETCH(bool, byUser);
        showAs("Knob");
        auto* box = part<QCheckBox>("modifierCheckBox");
        QSignalSpy opened(page.get(), &MouseEventPluginWidget::sigOpenModifier);
        // The click lands 6 pixels from the left edge, on the check mark, because a check box
        // ignores clicks outside its mark and label and its centre may lie beyond them.
        if (byUser)
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        else
            page->setOpenModifier(2);
        // The setter reports just as a click does, once per change. The argument is the check
        // state: 2 is Qt::Checked and 0, after the second change, Qt::Unchecked.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.last().first().toInt(), 2);
        QVERIFY(shown("modifierPicker") && shown("modifierLabel"));
        if (byUser)
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        else
            page->setOpenModifier(0);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last().first().toInt(), 0);
        QVERIFY(!shown("modifierPicker") && !shown("modifierLabel"));
    }

    void keyPages_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QStringList>("rows");  // the fields and selectors shown
        QTest::addColumn<QString>("button");   // the button selector's text, "" when hidden
        const QStringList all{"eventSelector", "buttonSelector", "xField", "yField", "wheelField"};
        // The page functions are called with button index 1 in keyPages. That is the right button
        // for the two click events and the horizontal wheel for the wheel event, as one selector
        // serves both lists.
        QTest::newRow("click") << 0 << QStringList{"eventSelector", "buttonSelector", "xField", "yField"}
                               << tr_("MouseRightButton", "鼠标右键");
        QTest::newRow("double-click") << 1 << QStringList{"eventSelector", "buttonSelector", "xField", "yField"}
                                      << tr_("MouseRightButton", "鼠标右键");
        QTest::newRow("move") << 2 << QStringList{"eventSelector", "xField", "yField"} << "";
        QTest::newRow("wheel") << 3 << QStringList{"eventSelector", "buttonSelector", "wheelField"}
                               << tr_("MouseHorizontalWheel", "鼠标横向滚轮");
    }

    void keyPages()
    {
        QFETCH(int, event);
        QFETCH(QStringList, rows);
        QFETCH(QString, button);
        showAs("Keypad");
        QCOMPARE(part<CustomSelectButton>("eventSelector")->items().size(), 4);
        switch (event) {
        case 0: page->showClickPage(1); break;
        case 1: page->showDoubleClickPage(1); break;
        case 2: page->showMovePage(); break;
        default: page->showWheelPage(1); break;
        }
        // Comparing for equality catches a row that should be hidden as well as one that is
        // missing.
        for (const char* name : {"eventSelector", "buttonSelector", "xField", "yField", "wheelField"})
            QCOMPARE(shown(name), rows.contains(name));
        if (!button.isEmpty())
            QCOMPARE(part<CustomSelectButton>("buttonSelector")->text(), button);
        for (const char* name : {"knobPressHeading", "knobRotationHeading", "knobEventSelector", "knobWheelSelector",
                                 "xIncrementField", "yIncrementField", "knobWheelField", "modifierCheckBox",
                                 "modifierPicker", "radioRow"})
            QVERIFY2(!shown(name), name);
    }

    // Filling the page from code must not look like input by the user. setOpenModifier is not
    // among these setters because it does report, as modifierOption checks.
    void settersAreSilent()
    {
        showAs("Knob");
        auto spies = spyAll(page.get());
        page->setEventIndex(1);
        page->setButtonIndex(2);
        page->setRadioButtonIndex(2);
        page->setRadioButtonIndex(7);
        page->clearInputs();
        page->setXCoordinate(10);
        page->setYCoordinate(-20);
        page->setAmountOfWheelMovement(30);
        page->setKnobXCoordinate(40);
        page->setKnobYCoordinate(50);
        page->setKnobAmountOfWheelMovement(-60);
        page->setKnobEventIndex(1);
        page->setKnobButtonIndex(1);
        page->showClickPage(1);
        page->showKnobMovePage();
        for (const auto& spy : spies)
            QVERIFY2(spy.second->isEmpty(), spy.first.constData());
        QCOMPARE(part<QLineEdit>("yField")->text(), QStringLiteral("-20"));
        QCOMPARE(part<QLineEdit>("knobWheelField")->text(), QStringLiteral("-60"));
        // The choice made by setEventIndex(1) survives the later showClickPage(1): the page
        // functions switch the rows and leave the event selector alone.
        QCOMPARE(part<CustomSelectButton>("eventSelector")->text(), tr_("MouseDoubleClick", "鼠标双击"));
        page->clearInputs();
        QVERIFY(part<QLineEdit>("yField")->text().isEmpty());
    }

    void choicesReport_data()
    {
        QTest::addColumn<QByteArray>("selector");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("event") << QByteArray("eventSelector") << QByteArray("sigEventChanged");
        QTest::newRow("button") << QByteArray("buttonSelector") << QByteArray("sigButtonChanged");
        QTest::newRow("knob event") << QByteArray("knobEventSelector") << QByteArray("sigKnobEventChanged");
        QTest::newRow("knob button") << QByteArray("knobWheelSelector") << QByteArray("sigKnobButtonChanged");
    }

    // The selectors' choices leave as the page's own signals.
    void choicesReport()
    {
        QFETCH(QByteArray, selector);
        QFETCH(QByteArray, signal);
        showAs("Knob");
        auto spies = spyAll(page.get());
        // The selector's signal is emitted directly, without opening its menu, so only the link
        // from the selector to the page's signal is tested.
        emit part<CustomSelectButton>(selector)->sigIndexChanged(1);
        QCOMPARE(spies.at(signal)->size(), 1);
        QCOMPARE(spies.at(signal)->first().first().toInt(), 1);
    }

    void modifierPickerReports()
    {
        showAs("Knob");
        QSignalSpy map(page.get(), &MouseEventPluginWidget::sigUpdateModifierSetting);
        // Setting four modifiers in one call gives one report carrying the whole map, not one
        // report per modifier.
        page->modifierPicker()->setModifierSetting({{"Win", false}, {"Shift", true}, {"Ctrl", false}, {"Alt", false}});
        QCOMPARE(map.size(), 1);
        using Modifiers = QMap<QString, bool>;
        QCOMPARE(map.first().first().value<Modifiers>().value("Shift"), true);
    }

    void position()
    {
        showAs("Keypad");
        page->updateCurrentCoordinateDisplay(100, 200);
        // The first arg replaces %1 and the second %2, so 100 is expected as X and 200 as Y.
        QCOMPARE(page->coordinateLabel()->text(),
                 tr_("CurrentMouseCoordinate", "当前鼠标位置：X: %1 Y: %2").arg(100).arg(200));
    }
};

QTEST_MAIN(TestMouseEditor)
#include "tst_mouseeditor.moc"
