/*
 * Checks FactCheck in two steps. The lexer rows feed short sources to tokens() and compare the
 * literals and includes it finds. The fixture tree then goes through scan() with the program's
 * real ids and has to give exactly the planted faults.
 */
#include <QtTest>

#include "factcheck.h"

// The fact check itself, on a fixture tree with one planted fault of each kind
// and the cases it must let pass; the program's tree is checked by tst_facthomes.
class TestFactCheck : public QObject
{
    Q_OBJECT

private slots:
    void lexer_data();
    void lexer();
    void fixtureTree();
};

void TestFactCheck::lexer_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("tokens");  // "line:text", "line:#name" for an include

    QTest::newRow("plain") << "f(\"KQT-ONE\");" << QStringList{"1:KQT-ONE"};
    QTest::newRow("escaped quote") << R"(a = "x\"y"; b = "z";)" << QStringList{R"(1:x\"y)", "1:z"};
    QTest::newRow("escaped backslash") << R"("x\\" "y")" << QStringList{R"(1:x\\)", "1:y"};
    QTest::newRow("character literals") << R"(c = '"'; d = '\''; "x"; e = '\\'; "y")"
                                        << QStringList{"1:x", "1:y"};
    // The inner )" does not end the literal, because the delimiter d is missing between the two
    // characters; the text is a)"b.
    QTest::newRow("raw with delimiter") << R"--(R"d(a)"b)d" "z")--" << QStringList{R"x(1:a)"b)x", "1:z"};
    QTest::newRow("raw over lines") << "R\"(a\nb)\"\n\"c\"" << QStringList{"1:a\nb", "3:c"};
    QTest::newRow("prefixes") << R"--(u8"a" L"b" u"c" u8R"(d)" LR"(e)" UR"(f)")--"
                              << QStringList{"1:a", "1:b", "1:c", "1:d", "1:e", "1:f"};
    QTest::newRow("comments") << "// \"a\"\n/* \"b\"\n \"c\" */ \"d\"" << QStringList{"3:d"};
    QTest::newRow("line comment carried on") << "// x \\\n\"a\"\n\"b\"" << QStringList{"3:b"};
    QTest::newRow("comment markers in a literal") << R"("//" "/*" x "*/")" << QStringList{"1://", "1:/*", "1:*/"};
    // An apostrophe taken for the start of a character literal would swallow the "a" after it.
    QTest::newRow("digit separators") << "n = 1'000'000; \"a\"; m = 0x1'F;" << QStringList{"1:a"};
    QTest::newRow("includes") << "#include \"a.h\"\n  #  include \"b/c.h\"\n#include <d>\n#define X \"e\""
                              << QStringList{"1:#a.h", "2:#b/c.h", "4:e"};
    // The # follows other code on its line, so "b" is a plain literal.
    QTest::newRow("include in a comment") << "/*\n#include \"a.h\"\n*/ x # \"b\"" << QStringList{"3:b"};
}

void TestFactCheck::lexer()
{
    QFETCH(QString, source);
    QFETCH(QStringList, tokens);

    QStringList got;
    // The last two values are filled in by one call, so a "%1" inside a literal's text is not
    // taken for a placeholder.
    for (const FactCheck::Token& t : FactCheck::tokens(source))
        got << QStringLiteral("%1:%2%3").arg(t.line).arg(t.kind == FactCheck::Token::Include ? "#" : "", t.text);
    QCOMPARE(got, tokens);
}

void TestFactCheck::fixtureTree()
{
    // The program's own ids: the fixture plants some of them.
    const FactIds ids = FactCheck::programIds(QStringLiteral(TB_SOURCE_ROOT));
    QVERIFY(ids.models.contains("QVox-W3") && ids.models.contains("KQT-ONE"));
    QVERIFY(ids.editions.contains("UVRA") && ids.editions.contains("KQT-ONE"));
    // The fixture plants only the end of this id, "multiactions.routine", which is reported as a
    // built-in suffix.
    QVERIFY(ids.builtIns.contains("com.velmora.tessaboard.multiactions.routine"));

    QStringList got;
    for (const FactFault& f : FactCheck::scan(QStringLiteral(TB_TEST_FIXTURES "/factcheck"), ids)) {
        qInfo().noquote() << f.toString();
        got << QStringLiteral("%1:%2: \"%3\" %4").arg(f.file).arg(f.line).arg(f.text, f.kind);
    }
    // Compared as a list: a missing, additional or reordered fault fails the test.
    const QStringList expected{
        R"(src/canvas/tbfixturecanvas.cpp:6: "QVox-W3" model id)",
        R"(src/core/tbcoreconfiguration.cpp:1: "profiles/tbfixtureprofile.h" upward include)",
        R"(src/inspector/tbfixtureinspector.cpp:5: "UVRA" edition id)",
        R"(src/plugins/tbfixtureplugins.cpp:5: "multiactions.routine" built-in suffix)",
    };
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestFactCheck)
#include "tst_factcheck.moc"
