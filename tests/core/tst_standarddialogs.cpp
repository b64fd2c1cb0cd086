// The file and colour dialogs' seam: answers from a script file and in
// process, the log of every dialog, and Qt's own dialog when no source answers.
#include "dialogs/tbstandarddialogs.h"

#include <QApplication>
#include <QFile>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Reads the log afresh on each call and gives an empty list if it can't be opened. Skipping empty
// parts drops the piece after the final newline, so last() is the latest dialog.
QStringList logLines()
{
    QFile file(qEnvironmentVariable("TB_DIALOG_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Should the played person miss the dialog, it is closed after 10 s rather
// than waiting for ever (until guard goes).
void closeDialogsLater(QObject& guard)
{
    // The guard is the timer's context object. Once it is destroyed the lambda no longer runs, so
    // a finished test can't close a dialog of a later one.
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
}

} // namespace

// The environment and the in-process answers belong to the whole process, so each test puts back
// what it set before the next one runs. The log is shared too, which is why the tests look only at
// its last lines.
class TestStandardDialogs : public QObject
{
    Q_OBJECT

private slots:
    // First: the script's answers are counted from the first dialog of the process.
    void scriptAnswersInOrder()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath("answers");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each line answers one dialog and a bar separates several files. Line one gives two
        // files, line two is empty and stands for a cancelled dialog, line three gives a folder.
        file.write("/tmp/a.txt|/tmp/b.txt\n\n/tmp/c\n");
        // Closing writes the buffered text out before the dialogs open the script by its path.
        file.close();
        const QByteArray before = qgetenv("TB_DIALOG_SCRIPT");
        qputenv("TB_DIALOG_SCRIPT", script.toUtf8());
        QCOMPARE(TBStandardDialogs::getOpenFileNames(nullptr, "Many", "/start", "Any (*)"),
                 (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
        QCOMPARE(TBStandardDialogs::getOpenFileName(nullptr, "One"), QString());  // the empty line
        QCOMPARE(TBStandardDialogs::getExistingDirectory(nullptr, "Folder"), QStringLiteral("/tmp/c"));
        // The three lines are used up, so this dialog and the next count as cancelled: an empty
        // path and an invalid colour. No real dialog may open here.
        QCOMPARE(TBStandardDialogs::getSaveFileName(nullptr, "Save"), QString());  // the end
        QCOMPARE(TBStandardDialogs::getColor(Qt::red, nullptr, "Colour"), QColor());
        qputenv("TB_DIALOG_SCRIPT", before);
        // A log line holds kind, title, start and filter; arguments that were not given leave
        // empty fields. Cancelled dialogs are logged as well. For a colour the third field is the
        // initial colour, so Qt::red shows as #ff0000.
        QCOMPARE(logLines().mid(logLines().size() - 5),
                 (QStringList{"openMany|Many|/start|Any (*)", "open|One||", "folder|Folder||", "save|Save||",
                              "colour|Colour|#ff0000|"}));
    }

    void inProcessAnswers_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("two files") << QStringList{"a|b"} << QStringList{"a", "b"};
        QTest::newRow("cancelled") << QStringList{""} << QStringList{};
        // An empty list still counts as a source: the dialog is cancelled and Qt's own does not
        // open.
        QTest::newRow("none left") << QStringList{} << QStringList{};
    }

    void inProcessAnswers()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, files);
        TBStandardDialogs::setTestAnswers(answers);
        QCOMPARE(TBStandardDialogs::getOpenFileNames(nullptr, "Pick|me", "/a\\b", "X (*.x);;Y (*.y)"), files);
        // Without this the answers would stay in force and the real-dialog tests below would never
        // see a dialog.
        TBStandardDialogs::clearTestAnswers();
        // Bars and backslashes inside a field get a backslash in front, so the separators stay
        // clear. The path /a\b is logged with two backslashes, which this literal writes as four.
        QCOMPARE(logLines().last(), QStringLiteral("openMany|Pick\\|me|/a\\\\b|X (*.x);;Y (*.y)"));
    }

    void colourAnswer()
    {
        TBStandardDialogs::setTestAnswers({"#112233"});
        // The two colours differ to keep answer and log apart: the call returns #112233, while the
        // log records the initial #abcdef.
        QCOMPARE(TBStandardDialogs::getColor(QColor("#abcdef"), nullptr, "Title colour"), QColor("#112233"));
        TBStandardDialogs::clearTestAnswers();
        QCOMPARE(logLines().last(), QStringLiteral("colour|Title colour|#abcdef|"));
    }

    // Without a source Qt's dialog runs; here a person is played by a timer.
    void realDialogWithoutASource()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("inner")));
        const QByteArray before = qgetenv("TB_DIALOG_SCRIPT");
        qunsetenv("TB_DIALOG_SCRIPT");
        QTimer answer;
        bool answered = false;
        // The dialog call below blocks in an event loop of its own, so the answer has to come from
        // a timer started beforehand. It tries every 50 ms until a file dialog is the active modal
        // widget.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            answered = true;
            dialog->setDirectory(dir.filePath("inner"));
            // Queued, so the dialog is accepted after this handler has returned and not in the
            // middle of it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        answer.start(50);
        QObject guard;
        closeDialogsLater(guard);
        // DontUseNativeDialog makes Qt build the dialog from its own widgets, which the timer can
        // find and steer.
        const QString chosen = TBStandardDialogs::getExistingDirectory(nullptr, "Real", dir.path(),
                                                                       QFileDialog::ShowDirsOnly
                                                                           | QFileDialog::DontUseNativeDialog);
        // Restored before the checks, because a failing check leaves the function at once.
        qputenv("TB_DIALOG_SCRIPT", before);
        QVERIFY(answered);
        // Comparing as QDir ignores differences in spelling, such as a trailing slash.
        QCOMPARE(QDir(chosen), QDir(dir.filePath("inner")));
        QCOMPARE(logLines().last(), "folder|Real|" + dir.path() + "|");
    }

    // Over a dark window the dialog keeps the window's place but not its
    // style sheet: the file list must not be black text on near-black.
    void realDialogOverADarkWindow()
    {
        QTemporaryDir dir;
        QFile picture(dir.filePath("logo.png"));
        // An empty file is enough: the dialog needs the name to exist and doesn't read the
        // picture.
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.close();
        QWidget window;
        window.setStyleSheet("QWidget { background-color: rgb(25, 25, 25); }");
        window.setGeometry(100, 100, 900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QByteArray before = qgetenv("TB_DIALOG_SCRIPT");
        qunsetenv("TB_DIALOG_SCRIPT");
        bool checked = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            answer.stop();
            // Set before the checks because a failing QVERIFY leaves only this lambda. The dialog
            // then stays open until closeDialogsLater() ends it.
            checked = true;
            QVERIFY(!dialog->parentWidget());
            // A style sheet is inherited through the parent widget, so there must be none. The
            // transient parent ties the two windows together instead.
            QCOMPARE(dialog->windowHandle()->transientParent(), window.windowHandle());
            // The distance adds both axes: 25 pixels across and 10 down make 35 and pass.
            QVERIFY((dialog->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() < 40);
            const QList<QAbstractItemView*> views = dialog->findChildren<QAbstractItemView*>();
            QVERIFY(!views.isEmpty());
            for (QAbstractItemView* view : views) {
                const QImage drawn = view->viewport()->grab().toImage();
                // Two pixels in from the bottom right corner the view should show plain
                // background. The window's rgb(25, 25, 25) has a lightness of 25 and would fail
                // the limit of 100.
                const QColor corner = drawn.pixelColor(drawn.width() - 2, drawn.height() - 2);
                QVERIFY2(corner.lightness() > 100, qPrintable(view->objectName() + " " + corner.name()));
            }
            // Qt's own dialog gives its name field this object name; accepting then takes the
            // typed file.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QTest::keyClicks(name, QStringLiteral("logo.png"));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        answer.start(50);
        QObject guard;
        closeDialogsLater(guard);
        const QString chosen = TBStandardDialogs::getOpenFileName(&window, "Logo", dir.path(), "Image (*.png)");
        qputenv("TB_DIALOG_SCRIPT", before);
        QVERIFY(checked);
        QCOMPARE(chosen, dir.filePath("logo.png"));
    }
};

QTEST_MAIN(TestStandardDialogs)
#include "tst_standarddialogs.moc"
