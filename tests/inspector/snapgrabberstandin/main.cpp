// A stand-in of the screen capture program for the icon box tests. It writes
// its arguments as a JSON array to $TB_TEST_TMP/snapgrabber-arguments.json.
// With $TB_TEST_SNAPGRABBER_RESULT set it then puts the text
// "tessaboard_screenshot" and an "imageByteArrayData" PNG (30 x 20, orange)
// on the clipboard and keeps them until another client takes the clipboard
// (30 s at most), as the capture program does; otherwise it exits at once,
// as when the user cancels.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTimer>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFile record(QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("snapgrabber-arguments.json"));
    if (!record.open(QIODevice::WriteOnly))
        return 1;
    record.write(QJsonDocument(QJsonArray::fromStringList(app.arguments().mid(1))).toJson());
    record.close();
    if (!qEnvironmentVariableIsSet("TB_TEST_SNAPGRABBER_RESULT"))
        return 0;

    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(255, 128, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG", 100);
    auto* data = new QMimeData;
    data->setText(QStringLiteral("tessaboard_screenshot"));
    data->setData(QStringLiteral("imageByteArrayData"), bytes);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setMimeData(data);
    // Qt may miss the loss of the clipboard when both owners' times are the
    // same: the X server's owner is asked for.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Atom selection = XInternAtom(display, "CLIPBOARD", False);
    const Window ownWindow = XGetSelectionOwner(display, selection);
    QTimer owner;
    QObject::connect(&owner, &QTimer::timeout, &app, [display, selection, ownWindow] {
        if (XGetSelectionOwner(display, selection) != ownWindow)
            QApplication::quit();
    });
    owner.start(50);
    QTimer::singleShot(30000, &app, &QApplication::quit);
    const int code = app.exec();
    XCloseDisplay(display);
    return code;
}
