/*
 * Checks a process-wide translation object that instance() hands out, initLanguage() fills with
 * tables, setCurrentLanguage() switches and translate() reads. Because that object outlives a
 * single test, init() and cleanup() release it around each data row, so every row starts in
 * English without tables. A language can be chosen only once a list is loaded, so initLanguage()
 * comes before setCurrentLanguage() wherever a table text is expected. When no usable entry is
 * found, the caller's own default text is the expected answer.
 */
#include <QtTest>

#include "languageutilities.h"

// Links only the translation library, as the screen capture program does: the
// embedded tables must come with it.
class TestLanguageUtilities : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsInEnglishWithoutTables();
    void folderOfAnEdition_data();
    void folderOfAnEdition();
    void translateFallsBack_data();
    void translateFallsBack();
    void currentLanguageOnlyFromTheList();
    void brandFolderBorrowsCommonLanguages();
    void languageNames();
    void readersOnManyThreads();
};

void TestLanguageUtilities::init()
{
    // Qt Test calls this before each data row too, so a language chosen by one row can't decide
    // the result of the next.
    LanguageUtilities::release();
}

void TestLanguageUtilities::cleanup()
{
    // Runs even when a failed check has left the test early, which a release at the end of a test
    // body would not.
    LanguageUtilities::release();
}

void TestLanguageUtilities::startsInEnglishWithoutTables()
{
    LanguageUtilities* l = LanguageUtilities::instance();
    QVERIFY(l);
    QCOMPARE(LanguageUtilities::instance(), l);
    QCOMPARE(l->currentLanguage(), QString("en"));
    QVERIFY(l->languageList().isEmpty());
    // No table is loaded yet, so translate() can only return the caller's default, Chinese text
    // here, although the current language is English.
    QCOMPARE(l->translate("Ok", "确定"), QString("确定"));
}

void TestLanguageUtilities::folderOfAnEdition_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("folder");
    for (const char* brand : {"Glimmerwave", "KQT-ONE", "PELIX", "UVRA", "lumoro"})
        QTest::newRow(brand) << brand << brand;
    QTest::newRow("other") << "Velmora" << "Common";
    // Matching is case-sensitive: "UVRA" above is its own folder, "uvra" falls to Common.
    QTest::newRow("case differs") << "uvra" << "Common";
    QTest::newRow("empty") << "" << "Common";
}

void TestLanguageUtilities::folderOfAnEdition()
{
    QFETCH(QString, edition);
    QFETCH(QString, folder);
    QCOMPARE(LanguageUtilities::languageFolder(edition), folder);
}

void TestLanguageUtilities::translateFallsBack_data()
{
    // An empty language column means the current language; otherwise it is the language asked for
    // in the call.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("current language") << "en" << "Ok" << "" << "OK";
    QTest::newRow("language given") << "ko" << "Cancel" << "en" << "Cancel";
    QTest::newRow("missing key") << "en" << "NoSuchKey" << "" << "默认";
    // An unknown language does not fall back on the current one: en holds "OK" for this key, yet
    // the default is expected.
    QTest::newRow("unknown language") << "en" << "Ok" << "xx" << "默认";
    QTest::newRow("language from the common folder") << "en" << "Ok" << "ar" << "OK";
    // A key that is present with empty text counts as missing.
    QTest::newRow("empty entry") << "ko" << "EmptyEntry" << "" << "默认";
    QTest::newRow("entry not text") << "ko" << "NotText" << "" << "默认";
    // Shows that the ko table is really loaded; without this row the two above could pass merely
    // because the table is absent.
    QTest::newRow("filled entry") << "ko" << "Filled" << "" << "채워짐";
}

void TestLanguageUtilities::translateFallsBack()
{
    QFETCH(QString, current);
    QFETCH(QString, key);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    LanguageUtilities* l = LanguageUtilities::instance();
    // UVRA ships en and ja; the test adds ko; the common folder serves the rest.
    l->initLanguage("UVRA");
    l->setCurrentLanguage(current);
    QCOMPARE(l->translate(key, "默认", language), expected);
}

void TestLanguageUtilities::currentLanguageOnlyFromTheList()
{
    LanguageUtilities* l = LanguageUtilities::instance();
    l->setCurrentLanguage("zh_CN");  // no list yet
    QCOMPARE(l->currentLanguage(), QString("en"));
    l->initLanguage("Velmora");
    // QCOMPARE goes element by element, so the sorted order of the codes is checked too.
    QCOMPARE(l->languageList(),
             QStringList({"ar", "de", "en", "es", "fr", "it", "ja", "ko", "pl", "pt", "ru",
                          "zh_CN", "zh_HK"}));
    l->setCurrentLanguage("zh_CN");
    QCOMPARE(l->currentLanguage(), QString("zh_CN"));
    QCOMPARE(l->translate("Ok", "x"), QString("确定"));
    // Both calls are refused, one for a code not in the list and one for its case, and the earlier
    // choice stays.
    l->setCurrentLanguage("zh_TW");
    l->setCurrentLanguage("EN");
    QCOMPARE(l->currentLanguage(), QString("zh_CN"));
}

void TestLanguageUtilities::brandFolderBorrowsCommonLanguages()
{
    LanguageUtilities* l = LanguageUtilities::instance();
    // lumoro ships neither ar nor zh_HK: one information line each, no critical one.
    static QStringList lines;
    // A message handler is a plain function pointer, so its lambda can't capture and writes to a
    // static list, which has to be emptied by hand.
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            lines.append(QString::number(type) + QLatin1Char(' ') + text);
        });
    l->initLanguage("lumoro");
    // Restored before the first comparison: a failed QCOMPARE returns at once and would leave the
    // capturing handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(lines, QStringList({QString::number(QtInfoMsg) + " No ar table in lumoro, reading the common one",
                                 QString::number(QtInfoMsg) + " No zh_HK table in lumoro, reading the common one"}));
    // The same count as the common list, so borrowing has filled both gaps.
    QCOMPARE(l->languageList().size(), 13);
    l->setCurrentLanguage("zh_HK");
    QCOMPARE(l->currentLanguage(), QString("zh_HK"));
    QCOMPARE(l->translate("Ok", "x"), QString("确定"));
    QCOMPARE(l->translate("Ok", "x", "ar"), QString("OK"));
}

void TestLanguageUtilities::languageNames()
{
    QCOMPARE(LanguageUtilities::languageName("zh_CN"), QString("中文"));
    QCOMPARE(LanguageUtilities::languageName("zh_HK"), QString("繁体中文"));
    QCOMPARE(LanguageUtilities::languageName("pt"), QString("Portugués"));
    QCOMPARE(LanguageUtilities::languageName("ar"), QString("العربية"));
    QCOMPARE(LanguageUtilities::languageName("xx"), QString());
    QCOMPARE(LanguageUtilities::languageCode("한국어"), QString("ko"));
    QCOMPARE(LanguageUtilities::languageCode("Klingon"), QString());
}

void TestLanguageUtilities::readersOnManyThreads()
{
    LanguageUtilities* l = LanguageUtilities::instance();
    l->initLanguage("Velmora");
    l->setCurrentLanguage("en");
    // Workers only count mismatches, since a failed QCOMPARE would return from the lambda and not
    // from the test.
    QAtomicInt wrong;
    QList<QThread*> threads;
    for (int i = 0; i < 8; ++i) {
        threads.append(QThread::create([l, &wrong] {
            for (int n = 0; n < 2000; ++n) {
                if (l->translate("Cancel", "取消") != QLatin1String("Cancel"))
                    wrong.ref();
            }
        }));
        threads.last()->start();
    }
    // Writes the value already set, so the readers compete with a writer while the expected text
    // stays the same.
    for (int n = 0; n < 200; ++n)
        l->setCurrentLanguage("en");
    for (QThread* t : threads) {
        // A QThread must have finished before it is deleted.
        QVERIFY(t->wait(10000));
        delete t;
    }
    QCOMPARE(wrong.loadRelaxed(), 0);
}

QTEST_GUILESS_MAIN(TestLanguageUtilities)
#include "tst_languageutilities.moc"
