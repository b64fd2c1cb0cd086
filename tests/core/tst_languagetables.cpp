/*
 * Checks the built translation tables in two ways. everyTableIsWhole reads each table from the
 * linked resources and compares its keys, texts and placeholders with the source tables.
 * whatAUserSees goes through every edition file and each of its languages, selects the language by
 * its stored index and compares the translated tray texts with what expectedText works out from
 * the sources. The configuration path and the LanguageUtilities instance are shared by the
 * process, so cleanup resets them after each row.
 */
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The built tables as the programs read them: through the resources linked
// into the translation library, compared with the source tables they were
// built from (TB_SOURCE_ROOT).
namespace {

const QStringList kCodes = {"ar", "de", "en", "es", "fr", "it", "ja", "ko", "pl", "pt", "ru", "zh_CN", "zh_HK"};
const QStringList kSnapGrabberKeys = {"SaveScreenshot", "ExitScreenshot", "FinishScreenshot", "SavePicture",
                                      "SavePictureFailed"};
// The tray's texts, looked up as the tray does.
const QStringList kTrayKeys = {"ShowApp", "Store", "Setting", "Exit"};
// A default no table holds, so that a missing entry shows.
const QString kMiss = QStringLiteral("<missing>");

// The codes a folder has to contain: all 13 for Common, 12 without zh_HK for Glimmerwave and
// KQT-ONE, 11 for lumoro, which also lacks ar, and two for PELIX and UVRA.
QStringList folderLanguages(const QString& folder)
{
    if (folder == QLatin1String("PELIX") || folder == QLatin1String("UVRA"))
        return {"en", "ja"};
    QStringList codes = kCodes;
    if (folder != QLatin1String("Common"))
        codes.removeAll("zh_HK");
    if (folder == QLatin1String("lumoro"))
        codes.removeAll("ar");
    return codes;
}

QJsonObject readObject(const QString& path, bool* ok)
{
    QFile file(path);
    QJsonParseError error{};
    // A file that can't be opened is parsed as empty bytes, which is no JSON object, so it ends in
    // *ok = false like broken content.
    const QJsonDocument doc =
        QJsonDocument::fromJson(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

QJsonObject source(const QString& name)
{
    bool ok = false;
    const QJsonObject table =
        readObject(QStringLiteral(TB_SOURCE_ROOT "/src/resources/translations/") + name + ".json", &ok);
    // A missing table becomes an empty object, so expectedText finds no text in it and moves on to
    // the next one.
    return ok ? table : QJsonObject();
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    // Sorted because a translation may change the order: "%1 of %2" and "%2: %1" both give %1, %2.
    // Repeats are kept, so a placeholder used once too often or too seldom shows.
    found.sort();
    return found;
}

bool hasChinese(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

// What a user of a language sees in a folder: the brand's wording, else the
// language's own, else for Traditional Chinese the Chinese text, else English.
QString expectedText(const QString& folder, const QString& code, const QString& key)
{
    // For UVRA and ja the order is UVRA/ja, ja, en. For Common and zh_HK it is zh_HK, zh_CN, en,
    // since Common has no wording of its own. An empty text counts as missing.
    for (const QString& name : {folder + "/" + code, code, code == "zh_HK" ? QString("zh_CN") : QString(), QString("en")}) {
        if (name.isEmpty() || (name.contains('/') && folder == "Common"))
            continue;
        const QString text = source(name).value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// A message handler is a plain function without an object, so the lines it collects are kept at
// file level.
QStringList s_lines;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        s_lines.append(QString::number(type) + QLatin1Char(' ') + text);
}

}  // namespace

class TestLanguageTables : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void everyTableIsWhole_data();
    void everyTableIsWhole();
    void whatAUserSees_data();
    void whatAUserSees();
};

void TestLanguageTables::cleanup()
{
    LanguageUtilities::release();
    TBCoreConfiguration::setConfigurationPath(QString());
}

void TestLanguageTables::everyTableIsWhole_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("code");
    for (const char* folder : {"Common", "Glimmerwave", "KQT-ONE", "PELIX", "UVRA", "lumoro"}) {
        for (const QString& code : folderLanguages(folder))
            QTest::addRow("%s/%s", folder, qPrintable(code)) << QString(folder) << code;
    }
}

// The English source is the measure for every table. keys() is sorted, so the order of entries in
// a file does not matter, but one key too many or too few fails.
void TestLanguageTables::everyTableIsWhole()
{
    QFETCH(QString, folder);
    QFETCH(QString, code);
    const QJsonObject english = source("en");
    // An unreadable English source comes back empty; this stops the test before it compares with
    // nothing.
    QVERIFY(english.size() > 400);
    bool ok = false;
    const QJsonObject table = readObject(QStringLiteral(":/JsonLanguage/%1/%2.json").arg(folder, code), &ok);
    QVERIFY2(ok, "not a JSON object");
    QCOMPARE(table.keys(), english.keys());
    const QJsonObject own = source(code);
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const QString text = it.value().toString();
        QVERIFY2(it.value().isString() && !text.isEmpty(), qPrintable(it.key()));
        QVERIFY2(placeholders(text) == placeholders(english.value(it.key()).toString()), qPrintable(it.key()));
        // These two languages are held to their plain source table in every folder, so a fallback
        // text or a brand's different wording would fail here.
        if (code == "en" || code == "zh_CN")
            QVERIFY2(own.value(it.key()).toString() == text, qPrintable("not its own text: " + it.key()));
    }
    // The keys already equal the English ones; this makes sure that the English table has these
    // entries itself.
    for (const QString& key : kSnapGrabberKeys)
        QVERIFY2(table.contains(key), qPrintable(key));
}

void TestLanguageTables::whatAUserSees_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    const QStringList files = QDir(":/editions").entryList({"*.json"}, QDir::Files, QDir::Name);
    QVERIFY(files.size() > 30);
    for (const QString& file : files) {
        // The languages depend on the edition, so each file is put in force while the rows are
        // built. The path is reset after the loop, as cleanup runs only after a test.
        TBCoreConfiguration::setConfigurationPath(":/editions/" + file);
        const QStringList codes = TBCoreConfiguration::getLanguageCodes(TBCoreConfiguration::getSoftwareUUID());
        for (int i = 0; i < codes.size(); ++i)
            QTest::addRow("%s %s", qPrintable(file), qPrintable(codes.at(i))) << file << i << codes.at(i);
    }
    TBCoreConfiguration::setConfigurationPath(QString());
}

// Through the calls main makes: the stored index picks the code, initLanguage
// the folder, setCurrentLanguage the table.
void TestLanguageTables::whatAUserSees()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(QString, code);
    TBCoreConfiguration::setConfigurationPath(":/editions/" + file);
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    QVERIFY(!edition.isEmpty());
    Utilities::setLanguageIndex(index);
    QCOMPARE(Utilities::getLanguageCode(edition), code);

    s_lines.clear();
    // The handler is swapped for this one call and restored before any check, because a failing
    // QVERIFY2 returns at once and would leave collect installed.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    LanguageUtilities::instance()->initLanguage(edition);
    qInstallMessageHandler(previous);
    // collect puts the type number first, so the test allows information messages only: a warning
    // while the language loads fails it.
    for (const QString& line : qAsConst(s_lines))
        QVERIFY2(line.startsWith(QString::number(QtInfoMsg) + ' '), qPrintable(line));
    LanguageUtilities::instance()->setCurrentLanguage(Utilities::getLanguageCode(edition));
    QCOMPARE(LanguageUtilities::instance()->currentLanguage(), code);

    const QString folder = LanguageUtilities::languageFolder(edition);
    for (const QString& key : kTrayKeys) {
        const QString text = LanguageUtilities::instance()->translate(key, kMiss);
        QCOMPARE(text, expectedText(folder, code, key));
        // Japanese shares this character range with Chinese, so the other languages are not tested
        // for the absence of such characters but for a text that differs from the Chinese one.
        if (code.startsWith("zh_"))
            QVERIFY2(hasChinese(text), qPrintable(text));
        else
            QVERIFY2(text != source("zh_CN").value(key).toString(), qPrintable(text));
    }
    // A key no table holds has to give back the caller's default, which is what lets kMiss reveal
    // a missing entry above.
    QCOMPARE(LanguageUtilities::instance()->translate("NoSuchKeyAnywhere", kMiss), kMiss);
}

QTEST_GUILESS_MAIN(TestLanguageTables)
#include "tst_languagetables.moc"
