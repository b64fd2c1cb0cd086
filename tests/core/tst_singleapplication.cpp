/*
 * Talks to a running SingleApplication over its local socket, the way another instance would, and
 * checks which messages come out as signals. The application object is made in main before the
 * test object and has to outlive the test run, since app() casts the current instance. Client
 * sockets and server live in the same process, so the tests must let the event loop run between
 * writing and checking. The redaction rows need only a static function, while the last test sends
 * mouse events to real widgets.
 */
#include <QtTest>

#include "SingleApplication/singleapplication.h"

#include <QLocalSocket>
#include <QWidget>

#include <sys/stat.h>

namespace {

// Builds one wire message: magic, four-byte length, payload. The length is an argument of its own
// so that a row can announce more than it carries. For "TBSA", 4, "next" the result is 12 bytes,
// with 00 00 00 04 in the middle.
QByteArray frame(const QByteArray& magic, quint32 length, const QByteArray& payload)
{
    QByteArray bytes = magic;
    // Append puts the length behind the magic; opening for plain writing would start at byte 0, on
    // top of it.
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::BigEndian);
    out << length;
    return bytes + payload;
}

}  // namespace

// Runs inside a SingleApplication of its own (see main below), which is the
// primary instance of the test's private runtime folder.
class TestSingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void isPrimaryInAFreshRuntimeFolder();
    void socketIsTheUsersOnly();
    void fragmentedMessageArrivesWhole();
    void foreignOrOversizedFramesAreDropped_data();
    void foreignOrOversizedFramesAreDropped();
    void redaction_data();
    void redaction();
    void pressOnAWindowIsReportedOnce();
};

static SingleApplication* app()
{
    // The unchecked cast holds only because main creates a SingleApplication and no other
    // application object.
    return static_cast<SingleApplication*>(QCoreApplication::instance());
}

void TestSingleApplication::isPrimaryInAFreshRuntimeFolder()
{
    QVERIFY(app()->isPrimary());
    QVERIFY(SingleApplication::socketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    QVERIFY(QFile::exists(SingleApplication::lockFilePath()));
    // The primary gets false when it tries to send to itself.
    QVERIFY(!app()->sendMessage("to myself"));
}

void TestSingleApplication::socketIsTheUsersOnly()
{
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(SingleApplication::socketPath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // The mask 077 keeps the group and other bits. Mode 0700 leaves 0 and passes, 0660 leaves 060
    // and fails.
    QCOMPARE(int(st.st_mode & 077), 0);
}

void TestSingleApplication::fragmentedMessageArrivesWhole()
{
    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    QLocalSocket client;
    client.connectToServer(SingleApplication::socketPath());
    QVERIFY(client.waitForConnected(10000));
    const QByteArray message = QStringLiteral("/bin/prog;a b;ü").toUtf8();
    // The length counts bytes, not characters: ü takes two in UTF-8, so these 15 characters are
    // announced as 16.
    const QByteArray bytes = frame("TBSA", quint32(message.size()), message);
    // Three bytes end inside the four-byte magic, so the receiver has to keep an incomplete header
    // until the rest comes.
    client.write(bytes.left(3));
    client.flush();
    QTest::qWait(50);  // let the first piece arrive alone
    client.write(bytes.mid(3));
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(1).toByteArray(), message);
    QVERIFY(received.at(0).at(0).toUInt() >= 1);
}

void TestSingleApplication::foreignOrOversizedFramesAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("foreign magic") << frame("HTTP", 4, "GET ");
    // The announced length is one byte over 64 KiB and only 16 bytes follow, so the frame has to
    // be refused on its header, without waiting for a payload that never completes.
    QTest::newRow("oversized") << frame("TBSA", 64 * 1024 + 1, QByteArray(16, 'x'));
}

void TestSingleApplication::foreignOrOversizedFramesAreDropped()
{
    QFETCH(QByteArray, bytes);
    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    QLocalSocket bad;
    bad.connectToServer(SingleApplication::socketPath());
    QVERIFY(bad.waitForConnected(10000));
    QSignalSpy closed(&bad, &QLocalSocket::disconnected);
    bad.write(bytes);
    bad.flush();
    // The test never closes this socket itself, so the disconnect has to come from the server.
    QVERIFY(closed.wait(10000));

    // The guard still serves the next instance.
    QLocalSocket good;
    good.connectToServer(SingleApplication::socketPath());
    QVERIFY(good.waitForConnected(10000));
    good.write(frame("TBSA", 4, "next"));
    good.flush();
    // The spy has listened since before the bad frame, so a count of 1 also proves that the bad
    // frame gave no signal.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("next"));
}

void TestSingleApplication::redaction_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("callback")
        << "/p;tessaboard://cb?event=login&token=abc.DEF-1&productID=7"
        << "/p;tessaboard://cb?event=login&token=***&productID=7";
    // Key names match in any case and with a prefix, as Client_Secret and access_token show, but
    // state is not a secret and keeps its 5.
    QTest::newRow("key names")
        << "x?access_token=1&Client_Secret=2&password=3&code=4&state=5"
        << "x?access_token=***&Client_Secret=***&password=***&code=***&state=5";
    QTest::newRow("argument form") << "/p;token=zzz;other" << "/p;token=***;other";
    QTest::newRow("empty value") << "a?token=&b=1" << "a?token=***&b=1";
    // Here the secret is the argument after the option, so the mask has to reach across the
    // semicolon.
    QTest::newRow("option and its value") << "/p;--token;zzz;--x" << "/p;--token;***;--x";
    // The word token without an equals sign, inside a path, must not trigger the mask.
    QTest::newRow("nothing secret") << "/p;/home/u/my token.TBProfile"
                                    << "/p;/home/u/my token.TBProfile";
}

void TestSingleApplication::redaction()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(SingleApplication::redactedMessage(message), expected);
}

void TestSingleApplication::pressOnAWindowIsReportedOnce()
{
    QWidget window;
    QWidget* child = new QWidget(&window);
    // The press at 5,5 inside the child is at 15,15 in the window, so both widgets lie under it.
    child->setGeometry(10, 10, 50, 50);
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy pressed(app(), &SingleApplication::pressedWindow);
    // One press travels through the child and its parent: still one report.
    QTest::mousePress(child, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(child, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
}

int main(int argc, char* argv[])
{
    // The names are set first so that the application's constructor can already see them.
    QCoreApplication::setOrganizationName("VelMora");
    QCoreApplication::setApplicationName("TessaBoard");
    SingleApplication app(argc, argv);
    TestSingleApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleapplication.moc"
