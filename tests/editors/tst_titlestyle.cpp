// The title style popup and its family menu: the fonts the program registers
// (its two embedded ones, and fonts of fonts-dejavu-core placed by the test at
// the paths of the table's rows 1 and 4 and of UVRA's edition font), the
// popup's controls and what each reports.
#include "dialogs/tbstandarddialogs.h"
#include "editors/fontfamilyselectbutton.h"
#include "editors/fontstylewidget.h"
#include "inspector/tbspinbox.h"
#include "menukit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QMetaMethod>
#include <QPushButton>
#include <QResource>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Matched as a substring of a button's style sheet, so spacing and number format must agree
// exactly with what the popup writes.
const char* const SelectedLook = "background-color: rgb(0, 120, 255)";

// Puts a spy on each signal that the object's own class declares, keyed by the bare signal name,
// so a test can also prove that the other signals stayed silent. The spies sit behind unique_ptr
// because a QSignalSpy cannot be copied or moved. Two signals of one name would share a key, and
// the later spy would replace the earlier.
std::map<QByteArray, std::unique_ptr<QSignalSpy>> spyAll(QObject* object)
{
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = object->metaObject();
    // Starting at methodOffset() leaves out inherited signals such as destroyed(), which would
    // otherwise be counted as reports of the popup.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies[method.name()] = std::make_unique<QSignalSpy>(object, ("2" + method.methodSignature()).constData());
    }
    return spies;
}

bool looksSelected(QPushButton* button)
{
    return button->styleSheet().contains(SelectedLook);
}

}  // namespace

// The initial colours of the colour dialogs opened so far, from the dialog log.
static QStringList colourDialogsOpened()
{
    // A log that cannot be opened counts as no dialogs. Lines are split at '|', and one is taken
    // if it has at least three fields and starts with "colour": "colour|a|b" yields "b". The empty
    // piece after the last newline has a single field and drops out.
    QFile file(qEnvironmentVariable("TB_DIALOG_LOG"));
    QStringList initials;
    if (!file.open(QIODevice::ReadOnly))
        return initials;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('|');
        if (fields.size() >= 3 && fields.first() == "colour")
            initials << QString::fromUtf8(fields.at(2));
    }
    return initials;
}

// The order of the first tests matters, and Qt Test runs them as declared. Registered fonts belong
// to the whole process: noFontRegistered() needs a process without any, theProgramsOwnFonts() then
// adds the program's two, familyMenu() relies on exactly those, and registeredOrder() brings in
// the test's fonts last. The remaining tests each build a FontStyleWidget and reach its controls
// by object name through part().
class TestTitleStyle : public QObject
{
    Q_OBJECT

    template <typename T>
    static T* part(QWidget* w, const char* name)
    {
        // The search goes through all descendants and needs both the object name and the type to
        // match. With no match the result is null, so a control renamed in the popup must be
        // renamed in these tests too.
        return w->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy can record an argument only if its type is known to the meta-type system.
        // Without this, the check state sent by sendIsShowTitle could not be read back.
        qRegisterMetaType<Qt::CheckState>();
    }

    // Before any font is registered the menu offers the system's families
    // that write Simplified Chinese.
    void noFontRegistered()
    {
        const QStringList chinese = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
        // Without this check two empty lists would compare equal and the test would prove nothing.
        QVERIFY2(!chinese.isEmpty(), "fonts-wqy-microhei gives the system a Simplified Chinese family");
        QCOMPARE(registeredFontFamilies(), chinese);
        QCOMPARE(FontFamilySelectButton().families(), chinese);
    }

    // Before the test's fonts exist: only the program's own two register.
    void theProgramsOwnFonts()
    {
        qputenv("TB_EDITION", "ZOKA");
        registerApplicationFonts();
        // Once a font is registered, the system's Chinese families are no longer offered.
        QCOMPARE(registeredFontFamilies(), (QStringList{"Comfortaa", "Quicksand"}));
        // The two embedded families do not become the default, which stays the application font.
        // In registeredOrder(), with DejaVu Sans present, that one takes over.
        QCOMPARE(defaultFontFamily(), QApplication::font().family());
    }

    void familyMenu()
    {
        FontFamilySelectButton button;
        QCOMPARE(button.text(), defaultFontFamily());
        button.show();
        QSignalSpy chosen(&button, &FontFamilySelectButton::selectFontFamily);
        // Setting the text is enough to choose which entry is marked at the next opening, and it
        // emits nothing.
        button.setText("Quicksand");
        QStringList offered;
        QString marked;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            offered = MenuKit::texts(menu);
            if (menu->defaultAction() && !menu->defaultAction()->icon().isNull())
                marked = menu->defaultAction()->text();
            MenuKit::choose(menu, "Quicksand");
        }));
        QCOMPARE(offered, (QStringList{"Comfortaa", "Quicksand"}));
        QCOMPARE(marked, QStringLiteral("Quicksand"));
        // The family chosen was already on the button, so there is no report. The next opening
        // chooses another one and gives exactly one.
        QCOMPARE(chosen.size(), 0);
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) { MenuKit::choose(menu, "Comfortaa"); }));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("Comfortaa"));
        QCOMPARE(button.text(), QStringLiteral("Comfortaa"));
        // A family no font has may stand on the button; then nothing is marked.
        button.setText("Nowhere Sans");
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            QVERIFY(!menu->defaultAction());
            MenuKit::dismiss(menu);
        }));
        // Dismissing the menu keeps the unknown family on the button and reports nothing.
        QCOMPARE(button.text(), QStringLiteral("Nowhere Sans"));
        QCOMPARE(chosen.size(), 1);
    }

    // The expected lists fix the order as well as the content. UVRA's own font goes in front of
    // the common four and becomes the default: DejaVu Sans Mono, Comfortaa, DejaVu Sans,
    // Quicksand, DejaVu Serif. Without such a font the default is DejaVu Sans, although it stands
    // second.
    void registeredOrder_data()
    {
        QTest::addColumn<QByteArray>("edition");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("defaultFamily");
        const QStringList common{"Comfortaa", "DejaVu Sans", "Quicksand", "DejaVu Serif"};
        QTest::newRow("an edition without a font of its own") << QByteArray("ZOKA") << common << "DejaVu Sans";
        QTest::newRow("UVRA") << QByteArray("UVRA") << QStringList{"DejaVu Sans Mono"} + common
                              << "DejaVu Sans Mono";
    }

    void registeredOrder()
    {
        QFETCH(QByteArray, edition);
        QFETCH(QStringList, families);
        QFETCH(QString, defaultFamily);
        // Static, so the resource file is registered once and the second data row reuses the
        // result. It happens here and not in initTestCase(), because the earlier tests must not
        // see these fonts.
        static const bool placed = QResource::registerResource(QStringLiteral(TB_TEST_FONTS_RCC));
        QVERIFY(placed);
        // The edition must be set before registerApplicationFonts(), whose result depends on it.
        qputenv("TB_EDITION", edition);
        registerApplicationFonts();
        QCOMPARE(registeredFontFamilies(), families);
        QCOMPARE(defaultFontFamily(), defaultFamily);
        FontFamilySelectButton button;
        QCOMPARE(button.families(), families);
        QCOMPARE(button.text(), defaultFamily);
    }

    // Loading a style into the popup must not look like the user editing it. The size is the
    // exception: 50 comes back as 42, and that corrected value is reported so that the owner can
    // take it over.
    void setTitleStyleReportsOnlyTheSize()
    {
        FontStyleWidget popup;
        auto spies = spyAll(&popup);
        popup.setTitleStyle(Qt::Unchecked, 0x24, "X", 50, true, false, false, QColor());
        QCOMPARE(part<TBSpinBox>(&popup, "sizeSpinBox")->value(), 42);
        // Walks all spies, so a signal added to the popup later is covered too and must stay
        // silent here.
        for (const auto& spy : spies)
            QCOMPARE(spy.second->size(), spy.first == "sendFontSize" ? 1 : 0);
        QCOMPARE(spies.at("sendFontSize")->first().first().toInt(), 42);
        QVERIFY(looksSelected(part<QPushButton>(&popup, "topButton")));
        QVERIFY(!looksSelected(part<QPushButton>(&popup, "bottomButton")));
        QVERIFY(!looksSelected(part<QPushButton>(&popup, "centerButton")));
        QVERIFY(looksSelected(part<QPushButton>(&popup, "boldButton")));
        QVERIFY(!looksSelected(part<QPushButton>(&popup, "italicButton")));
        QCOMPARE(part<QPushButton>(&popup, "familyButton")->text(), QStringLiteral("X"));
        // An invalid colour is taken as white, both in color() and on the button.
        QCOMPARE(popup.color(), QColor(255, 255, 255));
        QVERIFY(part<QPushButton>(&popup, "colorButton")->styleSheet().contains("rgb(255, 255, 255)"));
        QCOMPARE(popup.alignment(), 0x24);

        // The same size again reports nothing; a new check state reports it.
        popup.setTitleStyle(Qt::Checked, 0x99, "Y", 42, false, false, false, QColor(1, 2, 3));
        // The size passed is 42, which the spin box already holds, so the count stays at the one
        // from the first call.
        QCOMPARE(spies.at("sendFontSize")->size(), 1);
        QCOMPARE(spies.at("sendIsShowTitle")->size(), 1);
        QCOMPARE(spies.at("sendIsShowTitle")->first().first().value<Qt::CheckState>(), Qt::Checked);
        // 0x99 is not taken as an alignment: the earlier 0x24 stays, while the colour of the same
        // call is applied.
        QCOMPARE(popup.alignment(), 0x24);
        QVERIFY(part<QPushButton>(&popup, "colorButton")->styleSheet().contains("rgb(1, 2, 3)"));
    }

    // Pairs a button's object name with the name of the signal it sends; the second must be a key
    // of the map from spyAll().
    void styleButtons_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("bold") << QByteArray("boldButton") << QByteArray("sendFontBoldState");
        QTest::newRow("italic") << QByteArray("italicButton") << QByteArray("sendFontItalicState");
        QTest::newRow("underline") << QByteArray("underLineButton") << QByteArray("sendFontUnderLineState");
    }

    void styleButtons()
    {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, signal);
        FontStyleWidget popup;
        popup.show();
        auto spies = spyAll(&popup);
        auto* b = part<QPushButton>(&popup, button);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(looksSelected(b));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!looksSelected(b));
        // at() throws for an unknown name, whereas operator[] would add a null spy.
        QSignalSpy& spy = *spies.at(signal);
        // The button toggles: the first click selects it and sends true, the second clears it and
        // sends false.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).first().toBool(), true);
        QCOMPARE(spy.at(1).first().toBool(), false);
    }

    // Unlike the style buttons, the position buttons do not toggle. A second click on top reports
    // 0x24 again, and a click on centre reports 0x84 and takes the selected look away from top.
    void positions()
    {
        FontStyleWidget popup;
        popup.show();
        QSignalSpy position(&popup, &FontStyleWidget::sendFontPosition);
        QTest::mouseClick(part<QPushButton>(&popup, "topButton"), Qt::LeftButton);
        QTest::mouseClick(part<QPushButton>(&popup, "topButton"), Qt::LeftButton);
        QTest::mouseClick(part<QPushButton>(&popup, "centerButton"), Qt::LeftButton);
        QList<int> flags;
        for (const QList<QVariant>& emitted : qAsConst(position))
            flags.append(emitted.first().toInt());
        QCOMPARE(flags, (QList<int>{0x24, 0x24, 0x84}));
        QVERIFY(looksSelected(part<QPushButton>(&popup, "centerButton")));
        QVERIFY(!looksSelected(part<QPushButton>(&popup, "topButton")));
    }

    // An empty answer stands for a cancelled dialog. The chosen colour's parts 0x33, 0x66 and 0x99
    // are 51, 102 and 153, the decimal numbers expected in the style sheet.
    void colour_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QColor>("after");
        QTest::newRow("cancelled") << "" << QColor(255, 255, 255);
        QTest::newRow("chosen") << "#336699" << QColor(0x33, 0x66, 0x99);
    }

    void colour()
    {
        QFETCH(QString, answer);
        QFETCH(QColor, after);
        FontStyleWidget popup;
        popup.show();
        QSignalSpy colours(&popup, &FontStyleWidget::sendFontColor);
        auto* button = part<QPushButton>(&popup, "colorButton");
        const QString look = button->styleSheet();
        // The answer must be in place before the click, since the dialog is opened and answered
        // within it.
        TBStandardDialogs::setTestAnswers({answer});
        // The dialog takes the focus from the popup, which closes.
        popup.hide();
        // click() works on the hidden popup's button, where a simulated mouse press needs a
        // visible widget.
        button->click();
        TBStandardDialogs::clearTestAnswers();
        // The popup has to come back by itself after the dialog, whether a colour was chosen or
        // not.
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.color(), after);
        if (answer.isEmpty()) {
            QCOMPARE(colours.size(), 0);
            QCOMPARE(button->styleSheet(), look);
            // The next dialog opens at the colour the cancelled one opened at
            // (the dialog log's third field is the initial colour).
            TBStandardDialogs::setTestAnswers({QString()});
            popup.hide();
            button->click();
            TBStandardDialogs::clearTestAnswers();
            const QStringList opened = colourDialogsOpened();
            // Guards the two indexes below. The log may hold dialogs of earlier rows, so the last
            // two entries are compared and not the first two.
            QVERIFY(opened.size() >= 2);
            QCOMPARE(opened.at(opened.size() - 1), opened.at(opened.size() - 2));
        } else {
            QCOMPARE(colours.size(), 1);
            QCOMPARE(colours.first().first().value<QColor>(), after);
            QCOMPARE(button->styleSheet(), QStringLiteral("background-color: rgb(51, 102, 153);"));
        }
    }
};

QTEST_MAIN(TestTitleStyle)
#include "tst_titlestyle.moc"
