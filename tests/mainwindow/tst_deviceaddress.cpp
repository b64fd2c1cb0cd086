// The device address page, offscreen: what typing stores in the address
// file, the marks of its four fields, and what construction leaves alone.
#include "settings/tbdeviceaddress.h"
#include "utilities.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

namespace {

// Worked out anew at each call from the configuration path, so the tests look at the place the
// page is expected to write to.
QString addressFile()
{
    return QDir(Utilities::getConfigPath()).filePath(QStringLiteral("TessaBoardDeviceAddress.json"));
}

// A file that is missing gives the same empty array as one that is empty. The typing rows use
// this: an empty expectation stands for "not written".
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY leaves just this helper, marking the test as failed. The file is closed, and so
// flushed, on return, before a page reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// QIcon has no comparison, so icons are compared by their pixels at one fixed size.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Whether the field's check mark is the ok mark (else it must be the error mark).
bool markedOk(const QLineEdit* edit, const char* actionName)
{
    for (QAction* action : edit->actions()) {
        if (action->objectName() == QLatin1String(actionName)) {
            const QImage shown = imageOf(action->icon());
            if (shown == imageOf(QIcon(":/images/check_ok_icon.png")))
                return true;
            // A false result would otherwise hide an icon that is neither mark, so that case is at
            // least reported in the test output. The same goes for an action that is not found.
            if (shown != imageOf(QIcon(":/images/check_error_icon.png")))
                qWarning() << "neither mark on" << actionName;
            return false;
        }
    }
    qWarning() << "no action" << actionName;
    return false;
}

} // namespace

class TestDeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every row as well as every test, so nothing typed in one row is there for the
    // next.
    void init()
    {
        QDir().mkpath(Utilities::getConfigPath());
        QFile::remove(addressFile());
    }

    void typing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        // The exact bytes, in compact JSON: a change in spacing or in a member's name fails the
        // row even if the values are right.
        QTest::addColumn<QByteArray>("file");  // "": not written
        QTest::addColumn<bool>("ok");
        QTest::newRow("MAC with colons") << "MACEdit" << "CheckMACAction" << "AA:BB:CC:DD:EE:FF"
                                         << QByteArray(R"({"MAC":"AA:BB:CC:DD:EE:FF"})") << true;
        QTest::newRow("MAC with hyphens") << "MACEdit" << "CheckMACAction" << "AA-BB-CC-DD-EE-FF"
                                          << QByteArray(R"({"MAC":"AA-BB-CC-DD-EE-FF"})") << true;
        // The field refuses both letters, its text stays empty, and so no file comes into being.
        QTest::newRow("lower-case MAC cannot be typed") << "MACEdit" << "CheckMACAction" << "aa" << QByteArray() << false;
        QTest::newRow("whole IP") << "IPEdit" << "CheckIPAction" << "192.168.1.10"
                                  << QByteArray(R"({"IP Address":"192.168.1.10"})") << true;
        QTest::newRow("half-typed IP is stored") << "IPEdit" << "CheckIPAction" << "192.168.1"
                                                 << QByteArray(R"({"IP Address":"192.168.1"})") << false;
        // The digits go in one by one: "2" and "25" are accepted and stored, then the 6 is refused
        // because 256 is out of range. The file keeps "25", which is no whole address, so the mark
        // is not the ok mark.
        QTest::newRow("256 cannot be typed") << "IPEdit" << "CheckIPAction" << "256"
                                             << QByteArray(R"({"IP Address":"25"})") << false;
        QTest::newRow("mask") << "MaskEdit" << "CheckMaskAction" << "255.255.255.0"
                              << QByteArray(R"({"Mask":"255.255.255.0"})") << true;
        QTest::newRow("gateway") << "GatewayEdit" << "CheckGatewayAction" << "10.0.0"
                                 << QByteArray(R"({"Gateway":"10.0.0"})") << false;
    }

    void typing()
    {
        QFETCH(QString, edit);
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QByteArray, file);
        QFETCH(bool, ok);
        TBDeviceAddress page;
        auto* field = page.findChild<QLineEdit*>(edit);
        QVERIFY(field);
        // Sends real key events instead of calling setText, so that the field can refuse single
        // characters as it would for a user.
        QTest::keyClicks(field, typed);
        QCOMPARE(readFile(addressFile()), file);
        QCOMPARE(markedOk(field, action.toLatin1()), ok);
    }

    void editingOneFieldKeepsTheOthers()
    {
        writeFile(addressFile(), R"({"MAC":"AA:BB:CC:DD:EE:FF","IP Address":"10.0.0.2","Gateway":"10.0.0.1"})");
        TBDeviceAddress page;
        QTest::keyClicks(page.findChild<QLineEdit*>("MaskEdit"), "255.0.0.0");
        // Compared as objects, since here the members matter and their order does not.
        QCOMPARE(QJsonDocument::fromJson(readFile(addressFile())).object(),
                 (QJsonObject{{"MAC", "AA:BB:CC:DD:EE:FF"}, {"IP Address", "10.0.0.2"}, {"Gateway", "10.0.0.1"},
                              {"Mask", "255.0.0.0"}}));
    }

    // The stored values are shown with their marks; nothing is written.
    void constructionShowsWhatIsStored()
    {
        // A lower-case MAC cannot be typed, yet a file may hold one. It has to be shown unchanged,
        // without the ok mark. Mask and Gateway are absent, so the Mask field is empty and not ok
        // either.
        const QByteArray bytes = R"({"MAC":"aa:bb:cc:dd:ee:ff","IP Address":"192.168.1.10"})";
        writeFile(addressFile(), bytes);
        // Taken before the page is built: equal bytes alone would not reveal a rewrite with the
        // same content, a changed time can.
        const QDateTime written = QFileInfo(addressFile()).lastModified();
        TBDeviceAddress page;
        auto* mac = page.findChild<QLineEdit*>("MACEdit");
        auto* ip = page.findChild<QLineEdit*>("IPEdit");
        QCOMPARE(mac->text(), QStringLiteral("aa:bb:cc:dd:ee:ff"));
        QVERIFY(!markedOk(mac, "CheckMACAction"));
        QVERIFY(markedOk(ip, "CheckIPAction"));
        QVERIFY(!markedOk(page.findChild<QLineEdit*>("MaskEdit"), "CheckMaskAction"));
        QCOMPARE(readFile(addressFile()), bytes);
        QCOMPARE(QFileInfo(addressFile()).lastModified(), written);
    }

    void constructionWithoutAFileWritesNothing()
    {
        TBDeviceAddress page;
        QVERIFY(!QFileInfo::exists(addressFile()));
    }

    void wellFormed_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("whole") << QByteArray(R"({"MAC":"AA:BB:CC:DD:EE:FF","IP Address":"192.168.1.10","Mask":"255.255.255.0","Gateway":"192.168.1.1"})")
                               << true;
        // An absent member is no fault, whereas one that is present has to be whole: the empty
        // gateway two rows below fails although its IP address is right.
        QTest::newRow("some members") << QByteArray(R"({"IP Address":"192.168.1.10"})") << true;
        QTest::newRow("half-typed IP") << QByteArray(R"({"IP Address":"192.168.1"})") << false;
        QTest::newRow("empty gateway") << QByteArray(R"({"IP Address":"192.168.1.10","Gateway":""})") << false;
        QTest::newRow("lower-case MAC") << QByteArray(R"({"MAC":"aa:bb:cc:dd:ee:ff"})") << false;
    }

    void wellFormed()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, wellFormed);
        // A static call on the parsed object: no page is built and no file is touched.
        QCOMPARE(TBDeviceAddress::isWellFormed(QJsonDocument::fromJson(address).object()), wellFormed);
    }
};

QTEST_MAIN(TestDeviceAddress)
#include "tst_deviceaddress.moc"
