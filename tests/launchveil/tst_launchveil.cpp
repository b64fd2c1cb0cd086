// The splash in process: its command line, the texts drawn over the picture
// and their fonts, and clicks that must not hide it.
#include "launchveil.h"

#include <QtTest>

class TestLaunchVeil : public QObject
{
    Q_OBJECT

    // A picture of known colours, one column band per 10 px.
    static QPixmap picture()
    {
        QImage image(400, 240, QImage::Format_RGB32);
        // Each channel stays within a byte: x = 399 gives 39 * 6 = 234 for red, and y = 239 gives
        // 40 + 119 = 159 for green.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x / 10) * 6, 40 + y / 2, 90));
        return QPixmap::fromImage(image);
    }

    // The splash as drawn, in the picture's pixels.
    static QImage drawn(LaunchVeil& veil)
    {
        // grab() renders the widget without it having to be shown. Converting to RGB32 gives the
        // result the same format as the plain picture in texts(), which the image comparison there
        // needs.
        veil.setPixmap(picture());
        return veil.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void arguments_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<bool>("showTexts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("centre");
        QTest::newRow("only the file") << QList<QByteArray>{"LaunchVeil", "a.gif"} << true << "" << "";
        // Of the values tried here, FALSE, 0 and an empty argument turn the texts off. Another
        // word such as "no" leaves them on, as does leaving the argument out.
        QTest::newRow("FALSE") << QList<QByteArray>{"LaunchVeil", "a.gif", "FALSE", "T"} << false << "T" << "";
        QTest::newRow("0") << QList<QByteArray>{"LaunchVeil", "a.gif", "0"} << false << "" << "";
        QTest::newRow("empty") << QList<QByteArray>{"LaunchVeil", "a.gif", ""} << false << "" << "";
        QTest::newRow("a negative word") << QList<QByteArray>{"LaunchVeil", "a.gif", "no"} << true << "" << "";
        // The title is taken from index 3 and the centre text from index 5, both decoded as UTF-8.
        // The version at index 4 and the empty last argument only have to be accepted, since no
        // column checks them.
        QTest::newRow("all six") << QList<QByteArray>{"LaunchVeil", "a.gif", "true", "Tessa Böard", "Version: 1",
                                                      "中心", ""}
                                 << true << QString::fromUtf8("Tessa Böard") << QString::fromUtf8("中心");
    }

    void arguments()
    {
        QFETCH(QList<QByteArray>, arguments);
        const LaunchVeil::Arguments parsed = LaunchVeil::parseArguments(arguments);
        QCOMPARE(parsed.movieFile, QStringLiteral("a.gif"));
        QTEST(parsed.showTexts, "showTexts");
        QTEST(parsed.title, "title");
        QTEST(parsed.centreText, "centre");
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("centre");
        // The centre font loses one point per character, from 10 at 7 characters to 7 at 10, and
        // is still 7 at 21 and 22. The title font steps from 28 to 24 between 21 and 22
        // characters.
        QTest::newRow("7") << QString(7, 'x') << 28 << 10;
        QTest::newRow("8") << QString(8, 'x') << 28 << 9;
        QTest::newRow("9") << QString(9, 'x') << 28 << 8;
        QTest::newRow("10") << QString(10, 'x') << 28 << 7;
        QTest::newRow("21") << QString(21, 'x') << 28 << 7;
        QTest::newRow("22") << QString(22, 'x') << 24 << 7;
    }

    void fonts()
    {
        QFETCH(QString, text);
        QTEST(LaunchVeil::titleFont(text).pointSize(), "title");
        QTEST(LaunchVeil::centreFont(text).pointSize(), "centre");
        QCOMPARE(LaunchVeil::centreFont(text).weight(), 75);
        // The box is 64 x 24 and centred: (400 - 64) / 2 = 168 and (240 - 24) / 2 = 108.
        QCOMPARE(LaunchVeil::centreBox(QSize(400, 240)), QRect(168, 108, 64, 24));
    }

    // The title's area shows the picture's own pixels unless texts are shown.
    void texts_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("untouched");
        // The flag comes from parseArguments() rather than a literal, so these rows follow an
        // argument all the way to the drawn pixels.
        QTest::newRow("FALSE") << LaunchVeil::parseArguments({"LaunchVeil", "", "FALSE"}).showTexts << true;
        QTest::newRow("0") << LaunchVeil::parseArguments({"LaunchVeil", "", "0"}).showTexts << true;
        QTest::newRow("true") << LaunchVeil::parseArguments({"LaunchVeil", "", "true"}).showTexts << false;
    }

    void texts()
    {
        QFETCH(bool, show);
        LaunchVeil veil;
        veil.setShowTexts(show);
        veil.setTitle(QStringLiteral("Panel Conductor"));
        veil.setCentreText(QStringLiteral("1.0.0"));
        const QImage image = drawn(veil);
        QCOMPARE(image.size(), QSize(400, 240));
        const QImage plain = picture().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect titleArea(20, 40, 300, 50);
        // One differing pixel in the rectangle makes the images unequal, so with texts on it is
        // enough that the title draws something there, while with texts off no pixel may change.
        QTEST(image.copy(titleArea) == plain.copy(titleArea), "untouched");
        // Outside every text the picture stays as it is.
        QCOMPARE(image.copy(0, 150, 150, 60), plain.copy(0, 150, 150, 60));
    }

    void clickLeavesItVisible()
    {
        LaunchVeil veil;
        veil.setPixmap(picture());
        veil.show();
        QVERIFY(QTest::qWaitForWindowExposed(&veil));
        QTest::mouseClick(&veil, Qt::LeftButton, {}, QPoint(100, 100));
        // Events still queued after the click are handled before the check, so a hide that was
        // merely posted would be noticed too.
        QCoreApplication::processEvents();
        QVERIFY(veil.isVisible());
    }
};

QTEST_MAIN(TestLaunchVeil)
#include "tst_launchveil.moc"
