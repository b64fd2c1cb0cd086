// The vMix shortcut selector: its thirteen entries, the mark of the current
// one, what choosing reports, and the inspector's vMix page writing the
// chosen position into the key's stored settings.
#include "core/tbcoreconfiguration.h"
#include "inspectorbench.h"
#include "streaming/vmixactionselectbutton.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// What the menu showed when it opened. The defaults stand for "no menu seen": no texts, and -1,
// which is also what indexOf() gives when the menu has no default action.
struct Offered
{
    QStringList texts;
    int marked = -1;
    bool markHasIcon = false;
};

// Clicks the button, reads the menu it opens and triggers entry `pick`
// (-1: dismisses the menu).
Offered clickAndPick(QPushButton* button, int pick)
{
    // Filled by the timer's lambda, not by the click itself. It is returned as soon as
    // mouseClick() is, so the timer has to fire while the click is still being handled, in the
    // event loop the open menu runs.
    Offered offered;
    QTimer reader;
    reader.setSingleShot(true);
    QObject::connect(&reader, &QTimer::timeout, button, [&] {
        // The menu is not handed to the test, so it is found as the popup currently open. With
        // none open, the defaults are returned and the caller's comparisons fail.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions)
            offered.texts << action->text();
        offered.marked = actions.indexOf(menu->defaultAction());
        offered.markHasIcon = menu->defaultAction() && !menu->defaultAction()->icon().isNull();
        // trigger() does not close the popup, so close() follows in either case; without it the
        // menu's loop would go on and the click would not return.
        if (pick >= 0 && pick < actions.size())
            actions.at(pick)->trigger();
        menu->close();
    });
    // Started before the click: once the menu is open, control is back here only after it has
    // closed.
    reader.start(0);
    QTest::mouseClick(button, Qt::LeftButton);
    return offered;
}

// Looks the text up in the language current at the call, so setCurrentLanguage() has to come
// first.
QString tr8(const char* key, const char* zh)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(zh));
}

} // namespace

class TestVMixSelector : public QObject
{
    Q_OBJECT

    InspectorBench::Bench b;

private slots:
    void initTestCase()
    {
        LanguageUtilities::instance()->initLanguage(TBCoreConfiguration::getSoftwareUUID());
    }
    void cleanupTestCase() { b.stop(); }

    void freshButtonMarksTheFirstEntry()
    {
        LanguageUtilities::instance()->setCurrentLanguage(QStringLiteral("zh_CN"));
        vMixActionSelectButton button;
        QSignalSpy reports(&button, &vMixActionSelectButton::vMixShortcutIndexChanged);
        QCOMPARE(button.text(), QString());
        QCOMPARE(button.toolTip(), QString::fromUtf8("选择vMix快捷键"));
        const Offered offered = clickAndPick(&button, 0);
        QCOMPARE(offered.texts.size(), 13);
        QCOMPARE(offered.texts.first(), QString::fromUtf8("开始或停止记录"));
        QCOMPARE(offered.texts.last(), QString::fromUtf8("拍摄输出的图像快照"));
        // Entry 0 is marked although the button is still blank: the mark follows the index, not
        // the text.
        QCOMPARE(offered.marked, 0);
        QVERIFY(offered.markHasIcon);
        // The text was empty, so the first entry counts as a change.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().first().toInt(), 0);
        QCOMPARE(button.text(), offered.texts.first());
    }

    // With thirteen entries the valid positions are 0 to 12, so 13 and -1 are the nearest invalid
    // ones. Both leave the button blank at index 0, with entry 0 marked. In "another entry" the
    // button is set to 1, the menu marks 1, entry 4 is picked, and 4 is both reported and current.
    void choosing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("set");       // setCurrentIndex before the click
        QTest::addColumn<int>("pick");      // -1: the menu is dismissed
        QTest::addColumn<int>("marked");    // the entry marked in the menu
        QTest::addColumn<int>("reported");  // -1: nothing emitted
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("shown");
        const QString password = QString::fromUtf8("设置推流密钥");
        QTest::newRow("another entry") << "zh_CN" << 1 << 4 << 1 << 4 << 4 << password;
        QTest::newRow("the shown entry") << "zh_CN" << 4 << 4 << 4 << -1 << 4 << password;
        QTest::newRow("dismissed") << "zh_CN" << 2 << -1 << 2 << -1 << 2 << QString::fromUtf8("启动或停止流");
        QTest::newRow("past the end is ignored") << "zh_CN" << 13 << -1 << 0 << -1 << 0 << QString();
        QTest::newRow("below the start is ignored") << "zh_CN" << -1 << -1 << 0 << -1 << 0 << QString();
        QTest::newRow("English table") << "en" << 0 << 4 << 0 << 4 << 4 << "Set the stream key";
        QTest::newRow("English, the last entry") << "en" << 3 << 12 << 3 << 12 << 12
                                                 << "Take a snapshot of the output";
    }

    void choosing()
    {
        QFETCH(QString, language);
        QFETCH(int, set);
        QFETCH(int, pick);
        QFETCH(int, marked);
        QFETCH(int, reported);
        QFETCH(int, current);
        QFETCH(QString, shown);
        LanguageUtilities::instance()->setCurrentLanguage(language);
        vMixActionSelectButton button;
        // Made before setCurrentIndex(), so the counts below also prove that setting the index
        // from code emits nothing.
        QSignalSpy reports(&button, &vMixActionSelectButton::vMixShortcutIndexChanged);
        button.setCurrentIndex(set);
        const Offered offered = clickAndPick(&button, pick);
        QCOMPARE(offered.marked, marked);
        QCOMPARE(reports.size(), reported < 0 ? 0 : 1);
        if (reported >= 0)
            QCOMPARE(reports.first().first().toInt(), reported);
        QCOMPARE(button.currentIndex(), current);
        QCOMPARE(button.text(), shown);
        // Choosing what is shown now reports nothing.
        if (!shown.isEmpty()) {
            // The spy counts from the start of the row, so the total must stay as it was. Blank
            // buttons are left out, because for them even entry 0 is a change.
            clickAndPick(&button, button.currentIndex());
            QCOMPARE(reports.size(), reported < 0 ? 0 : 1);
        }
    }

    void inspectorPageStoresTheChoice()
    {
        LanguageUtilities::instance()->setCurrentLanguage(QStringLiteral("zh_CN"));
        QVERIFY(b.start(QStringLiteral("VMIXS001")));
        b.show(InspectorBench::action(QStringLiteral("vmix.shortcut"), {{"shortcutIdx", 7}}), false);
        auto* button = b.part<vMixActionSelectButton>(QStringLiteral("vMixShortcutSelectButton"));
        QVERIFY(button);
        QVERIFY(b.visible(QStringLiteral("vMixPage")));
        // The page has to load 7 from the settings first; otherwise the later 2 would not prove a
        // change.
        QCOMPARE(button->currentIndex(), 7);
        QCOMPARE(button->text(), tr8("vMixNextInput", "预览下一个输入"));
        const Offered offered = clickAndPick(button, 2);
        QCOMPARE(offered.marked, 7);
        // The choice has to reach both the stored settings and the live cell.
        QCOMPARE(b.storedSettings().value(QStringLiteral("shortcutIdx")).toInt(), 2);
        QCOMPARE(b.cell->shortcutIdx(), 2);
    }
};

QTEST_MAIN(TestVMixSelector)
#include "tst_vmixselector.moc"
