/*
 * Parses a capture command line for four pairs of language and edition, sets up the shared
 * translator from the result, builds the toolbar with it and compares three button tooltips with a
 * JSON table from the resources. The translator is a singleton that a row sets up, uses and
 * releases, so the toolbar has to be built after the language is set and checked before the
 * release.
 */
#include <QtTest>

#include "languageutilities.h"
#include "screenshottool.h"
#include "snapgrabberoptions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

// The capture program's toolbar in the language of its command line, set up
// as its main does: the tooltips are the built table's texts, not the Chinese
// defaults.
class TestSnapLanguage : public QObject
{
    Q_OBJECT

private slots:
    void toolbarSpeaksTheLanguage_data();
    void toolbarSpeaksTheLanguage();
};

void TestSnapLanguage::toolbarSpeaksTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("table");
    // The third column is the path of the expected table below :/JsonLanguage, here UVRA/ja.json;
    // the other rows expect the Common folder, even where an edition is named.
    QTest::newRow("UVRA in Japanese") << "ja" << "UVRA" << "UVRA/ja";
    QTest::newRow("PELIX in German, from the common folder") << "de" << "PELIX" << "Common/de";
    QTest::newRow("another edition in Traditional Chinese") << "zh_HK" << "Velmora" << "Common/zh_HK";
    QTest::newRow("another edition in Chinese") << "zh_CN" << "" << "Common/zh_CN";
}

void TestSnapLanguage::toolbarSpeaksTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, edition);
    QFETCH(QString, table);
    const SnapGrabberOptions options = SnapGrabberOptions::fromArguments(
        {"SnapGrabber", "-language", language, "-softwareUUID", edition, "-targetQSize", "100,100"});
    LanguageUtilities* translator = LanguageUtilities::instance();
    translator->initLanguage(options.editionId);
    translator->setCurrentLanguage(options.language);

    QFile file(":/JsonLanguage/" + table + ".json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
    ScreenshotTool tool(translator, nullptr);
    const std::pair<const char*, const char*> buttons[] = {
        {"save_button", "SaveScreenshot"}, {"cancel_button", "ExitScreenshot"}, {"complete_button", "FinishScreenshot"}};
    for (const auto& [name, key] : buttons) {
        auto* button = tool.findChild<QPushButton*>(name);
        QVERIFY(button);
        // A missing key reads as an empty string, which would equal an empty tooltip, so the text
        // has to exist before the comparison means anything.
        QVERIFY(!texts.value(key).toString().isEmpty());
        QCOMPARE(button->toolTip(), texts.value(key).toString());
    }
    const QString save = tool.findChild<QPushButton*>("save_button")->toolTip();
    // Both sides have to agree: the ja and de rows must not show this Chinese text, and the two
    // Chinese rows must.
    QCOMPARE(save == QStringLiteral("保存截图"), language == "zh_CN" || language == "zh_HK");
    LanguageUtilities::release();
}

QTEST_MAIN(TestSnapLanguage)
#include "tst_snaplanguage.moc"
