/*
 * Checks the plain records for actions, plugins and image settings: what the memberwise
 * constructor stores, what JSON fills in and what a default-made record holds. The tests build
 * their own const records and compare fields, so they share no state and need no order. JSON cases
 * go in through a constructor or through ActionData::fromJson(), and the plugin case also shows
 * that the entries of a manifest's action list become action records of their own.
 */
#include <QtTest>

#include "tbtypes.h"

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the rows of a test by the _data suffix, so this name and the next have to
    // change together.
    void memberwiseConstructor_data();
    void memberwiseConstructor();
    void fromJsonReadsPresentKeysOnly();
    void fromJsonFlagsOfAnotherTypeAreFalse();
    void emptyObjectGivesTheEmptyRecord();
    void pluginDataFromManifest();
    void imageStructDefaults();
};

void TestRecords::memberwiseConstructor_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("coordinates");
    // Coordinates are joined as column, then row: 12 and 5 must give "12,5", not "5,12". The pair
    // -1,-1 is also what a record made from an empty object holds.
    QTest::newRow("unplaced") << -1 << -1 << "-1,-1";
    QTest::newRow("origin") << 0 << 0 << "0,0";
    QTest::newRow("two digits") << 12 << 5 << "12,5";
}

void TestRecords::memberwiseConstructor()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, coordinates);
    const QJsonArray states{QJsonObject{{"Image", "a.png"}}};
    // The flags are positional bools, so exchanging two of them still compiles. The compares below
    // are what ties a position to its field.
    const ActionData a(column, row, "ID-1", QJsonArray{QJsonObject{{"UUID", "sub"}}}, "icon.png",
                       "Name", "pi.html", 2, states, QJsonArray{"Keypad"}, false, true, true,
                       "tip", "com.example.action", true, false, false);
    QCOMPARE(a.coordinates, coordinates);
    QCOMPARE(a.ActionID, QString("ID-1"));
    QCOMPARE(a.Actions.size(), 1);
    QCOMPARE(a.State, 2);
    QCOMPARE(a.States, states);
    QCOMPARE(a.SupportedInMultiActions, false);
    QCOMPARE(a.OnlySupportedInMultiActions, true);
    QCOMPARE(a.reservedFlag, true);
    QCOMPARE(a.UUID, QString("com.example.action"));
    QCOMPARE(a.DisableCaching, true);
    QCOMPARE(a.VisibleInActionsList, false);
    QCOMPARE(a.UserTitleEnabled, false);
    // None of the arguments above fills these four fields, so they have to start out empty.
    QVERIFY(a.Settings.isEmpty());
    QVERIFY(a.Controller.isEmpty());
    QVERIFY(a.setTitleString.isEmpty());
    QVERIFY(a.setImageString.isEmpty());
}

void TestRecords::fromJsonReadsPresentKeysOnly()
{
    // State 4 and Controller "Knob" differ from the defaults on purpose: if fromJson() began to
    // copy them, the compares below would fail.
    const QJsonObject o{{"coordinates", "3,1"},
                        {"ActionID", "X"},
                        {"Settings", QJsonObject{{"ProfileUUID", "p"}}},
                        {"State", 4},
                        {"Controller", "Knob"},
                        {"UUID", "com.example.a"},
                        {"setTitleString", "t"}};
    const ActionData a = ActionData::fromJson(o);
    QCOMPARE(a.coordinates, QString("3,1"));
    QCOMPARE(a.ActionID, QString("X"));
    QCOMPARE(a.Settings.value("ProfileUUID").toString(), QString("p"));
    QCOMPARE(a.UUID, QString("com.example.a"));
    QCOMPARE(a.setTitleString, QString("t"));
    // Never taken from JSON: a placed action gets these from its cell.
    QCOMPARE(a.State, 0);
    QVERIFY(a.Controller.isEmpty());
    // Absent keys keep their defaults.
    QCOMPARE(a.SupportedInMultiActions, true);
    QCOMPARE(a.VisibleInActionsList, true);
    QCOMPARE(a.UserTitleEnabled, true);
    QCOMPARE(a.OnlySupportedInMultiActions, false);
}

void TestRecords::fromJsonFlagsOfAnotherTypeAreFalse()
{
    // A key that is present with another type reads as false, even where an absent key would leave
    // true. The string "true", the number 1 and null all count as present. DisableCaching holds a
    // real bool and shows that those still get through.
    const ActionData a(QJsonObject{{"SupportedInMultiActions", "true"},
                                   {"VisibleInActionsList", 1},
                                   {"UserTitleEnabled", QJsonValue::Null},
                                   {"DisableCaching", true}});
    QCOMPARE(a.SupportedInMultiActions, false);
    QCOMPARE(a.VisibleInActionsList, false);
    QCOMPARE(a.UserTitleEnabled, false);
    QCOMPARE(a.DisableCaching, true);
}

void TestRecords::emptyObjectGivesTheEmptyRecord()
{
    const ActionData a = ActionData::fromJson(QJsonObject());
    // The default has to be "-1,-1" because "0,0" is a real position, the origin row above.
    QCOMPARE(a.coordinates, QString("-1,-1"));
    QVERIFY(a.UUID.isEmpty());
    QVERIFY(a.Actions.isEmpty());
    QCOMPARE(a.State, 0);
}

void TestRecords::pluginDataFromManifest()
{
    // Nested values land in flat fields: Version inside Nodejs becomes NodejsVersion and must not
    // overwrite the top-level Version, "1.2" here.
    const QJsonObject manifest{
        {"Name", "Echo"},
        {"Version", "1.2"},
        {"Category", "Tests"},
        {"PrivateAPI", true},
        {"SDKVersion", 2},
        {"Software", QJsonObject{{"MinimumVersion", "2.9"}}},
        {"Nodejs", QJsonObject{{"Version", "20"}}},
        {"Actions", QJsonArray{QJsonObject{{"UUID", "a.one"}, {"VisibleInActionsList", false}},
                               QJsonObject{{"UUID", "a.two"}}}}};
    const PluginData p(manifest);
    QCOMPARE(p.Name, QString("Echo"));
    QCOMPARE(p.Version, QString("1.2"));
    QCOMPARE(p.Category, QString("Tests"));
    QCOMPARE(p.PrivateAPI, true);
    QCOMPARE(p.SDKVersion, 2);
    QCOMPARE(p.SoftwareMinimumVersion, QString("2.9"));
    QCOMPARE(p.NodejsVersion, QString("20"));
    QCOMPARE(p.Actions.size(), 2);
    QCOMPARE(p.Actions.at(0).UUID, QString("a.one"));
    QCOMPARE(p.Actions.at(0).VisibleInActionsList, false);
    // The second entry has neither coordinates nor flags, so it gets the defaults and nothing
    // carries over from the entry before it.
    QCOMPARE(p.Actions.at(1).coordinates, QString("-1,-1"));
    QVERIFY(p.pluginFolderName.isEmpty());
    QVERIFY(p.pluginsPath.isEmpty());

    // Without an Actions key the list stays empty instead of holding one default action.
    const PluginData none(QJsonObject{{"Name", "Bare"}});
    QVERIFY(none.Actions.isEmpty());
    QCOMPARE(none.PrivateAPI, false);
}

void TestRecords::imageStructDefaults()
{
    const ImageStruct s;
    // Entry i belongs to the param numbered i + 1, so index 4 checks param5. A new param needs an
    // entry in both arrays and a higher loop bound.
    const int expected[] = {3000, 20000, 300000, 20000, 0x500000, 10000, 30000, 3000, 5000};
    const int actual[] = {s.param1, s.param2, s.param3, s.param4, s.param5,
                          s.param6, s.param7, s.param8, s.param9};
    for (int i = 0; i < 9; ++i)
        QCOMPARE(actual[i], expected[i]);
    QCOMPARE(s.packetType, 0);
    QCOMPARE(s.flag, false);
    QCOMPARE(s.keyLocation, 0);
    QVERIFY(s.region.isNull());
    QCOMPARE(s.value1, 0);
    QCOMPARE(s.value2, 0);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
