// The image cropper under the offscreen platform: the frame as the picture
// opens, zoom steps and their limits, frame drags, and what each way of
// leaving the dialog returns. The dialog is driven from a zero-delay timer
// once it runs modally, as a user would.
#include "inspector/imagecropperdialog.h"
#include "inspector/imagecropperdialogprivate.h"
#include "inspector/imagecropperlabel.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "languageutilities.h"
#include "testfiles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using InspectorPageKit::translated;

// Delivers the event synchronously, so the widget's state can be read as soon as this returns. The
// held buttons are empty on release because that field describes the state after the event.
void mouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The zoom and drag tests build an ImageCropperLabel directly and read its size and frame. The
// others go through the dialog's static function, which blocks until the dialog is closed, so
// run() queues the user's actions before calling it.
class TestImageCropper : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString picturePath;

    // Opens the picture in the cropper, lets act drive the dialog and returns its result.
    QPixmap run(const std::function<void(QDialog*, ImageCropperLabel*)>& act)
    {
        // Becomes true only once the modal dialog was found, so a run in which getCroppedImage()
        // returned without showing it can't pass unnoticed.
        bool acted = false;
        // Fires inside the dialog's own event loop. act has to end by closing the dialog, or
        // getCroppedImage() never returns.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<ImageCropperDialogPrivate*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            acted = true;
            act(dialog, dialog->findChild<ImageCropperLabel*>());
        });
        const QPixmap result = ImageCropperDialog::getCroppedImage(LanguageUtilities::instance(), picturePath, 480,
                                                                   360, 1, QSize());
        // QVERIFY holds a plain return, which a function returning QPixmap can't contain, so the
        // lambda gives it a void scope. A failure is recorded, but run() still returns its result.
        [&] { QVERIFY(acted); }();
        return result;
    }

    static void click(QDialog* dialog, const char* name)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        picturePath = dir.filePath("picture.png");
        // PNG is lossless, which lets later tests compare the cropped pixels exactly with the
        // pattern.
        QVERIFY(TestFiles::positionPattern().save(picturePath));
    }

    void opensWithCentredFrame()
    {
        QString sizeText;
        QRect frame;
        run([&](QDialog* dialog, ImageCropperLabel* label) {
            sizeText = dialog->findChild<QLabel*>("sizeLabel")->text();
            frame = label->cropFrame();
            QCOMPARE(label->size(), QSize(480, 360));
            dialog->close();
        });
        // Centred both ways: (480 - 180) / 2 = 150 and (360 - 180) / 2 = 90.
        QCOMPARE(frame, QRect(150, 90, 180, 180));
        QCOMPARE(sizeText, QStringLiteral("180*180"));
    }

    void zoomSteps()
    {
        ImageCropperLabel label(480, 360, nullptr);
        label.setCropFrame(1, QSize());
        label.setSourceImage(QPixmap::fromImage(TestFiles::positionPattern()));
        label.zoomIn();
        // One step adds a twentieth of the opening size, 24 by 18. The frame grows alike, from 180
        // to 189, while its top-left corner stays at 150,90.
        QCOMPARE(label.size(), QSize(504, 378));
        QCOMPARE(label.cropFrame(), QRect(150, 90, 189, 189));
        QCOMPARE(label.croppedImage().size(), QSize(189, 189));
        // Counts from 1 because one step was taken above; 20 more make 21 and give 984 by 738,
        // where a further call changes nothing.
        for (int i = 1; i < 21; ++i)
            label.zoomIn();
        const QSize largest = label.size();
        QCOMPARE(largest, QSize(480 + 24 * 21, 360 + 18 * 21));
        label.zoomIn();
        QCOMPARE(label.size(), largest);

        // 21 steps lead back to 480 by 360 and 16 more down to 96 by 72. Each step takes off the
        // same 24 by 18, not a share of the current size.
        for (int i = 0; i < 21 + 16; ++i)
            label.zoomOut();
        const QSize smallest = label.size();
        QCOMPARE(smallest, QSize(480 - 24 * 16, 360 - 18 * 16));
        label.zoomOut();
        QCOMPARE(label.size(), smallest);
    }

    void drags_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QRect>("frame");
        // A drag is a series of moves; the part under the cursor is fixed by
        // the first one. Moves of 10 pixels to the right and 1 down: the
        // frame's right edge stops at the picture's while it keeps moving down.
        QList<QPoint> rightwards;
        // The last move is at 440,200, which is 200 right and 20 down. The frame can go only 150
        // right, to 480 - 180 = 300, yet takes all 20 down, from 90 to 110.
        for (int i = 1; i <= 20; ++i)
            rightwards.append(QPoint(240 + 10 * i, 180 + i));
        QTest::newRow("inside beyond the right edge") << QPoint(240, 180) << rightwards << QRect(300, 110, 180, 180);
        // The frame's last pixel is 329,269, as 150 + 180 - 1 = 329. Following the cursor to x =
        // 160 would leave a width of 11, which is refused, so the width stays 180; the height
        // still grows by 31 to 211.
        QTest::newRow("bottom-right corner near the left")
            << QPoint(329, 269) << QList<QPoint>{QPoint(329, 270), QPoint(160, 300)} << QRect(150, 90, 180, 211);
        // The opposite edge stays put, so moving the left one from 150 to 130 widens the frame
        // from 180 to 200.
        QTest::newRow("left edge by -20") << QPoint(150, 180) << QList<QPoint>{QPoint(149, 180), QPoint(130, 180)}
                                          << QRect(130, 90, 200, 180);
        QTest::newRow("top edge up by 30") << QPoint(240, 90) << QList<QPoint>{QPoint(240, 89), QPoint(240, 60)}
                                           << QRect(150, 60, 180, 210);
        // The press lies left of and above the frame, which starts at 150,90, so no part of it is
        // taken hold of.
        QTest::newRow("press outside the picture moves nothing")
            << QPoint(10, 10) << QList<QPoint>{QPoint(600, 10)} << QRect(150, 90, 180, 180);
    }

    void drags()
    {
        QFETCH(QPoint, from);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QRect, frame);
        ImageCropperLabel label(480, 360, nullptr);
        label.setCropFrame(1, QSize());
        label.setSourceImage(QPixmap::fromImage(TestFiles::positionPattern()));
        // Hover, press, moves, release is the order a real pointer gives. moves needs at least one
        // point, since the release repeats the last one and so adds no movement.
        mouse(&label, QEvent::MouseMove, from);
        mouse(&label, QEvent::MouseButtonPress, from);
        for (const QPoint& to : moves)
            mouse(&label, QEvent::MouseMove, to);
        mouse(&label, QEvent::MouseButtonRelease, moves.last());
        QCOMPARE(label.cropFrame(), frame);
    }

    void okGivesTheFramedPart()
    {
        const QPixmap result = run([](QDialog* dialog, ImageCropperLabel*) { click(dialog, "okButton"); });
        // QImage comparison also looks at the pixel format, and a pixmap may come back in another
        // one, hence the conversion.
        QCOMPARE(result.toImage().convertToFormat(QImage::Format_RGB32),
                 TestFiles::positionPattern().copy(150, 90, 180, 180));
    }

    void okAfterZoomGivesTheEnlargedPart()
    {
        const QPixmap result = run([](QDialog* dialog, ImageCropperLabel*) {
            click(dialog, "enlargeButton");
            click(dialog, "okButton");
        });
        // The part is cut from the enlarged picture, so one step gives 180 * 1.05 = 189 pixels a
        // side, not 180.
        QCOMPARE(result.size(), QSize(189, 189));
    }

    void originalGivesTheOpenedPicture()
    {
        const QPixmap result = run([](QDialog* dialog, ImageCropperLabel*) {
            // Enlarging first shows that the whole picture comes back at its own size, whatever
            // the zoom and frame.
            click(dialog, "enlargeButton");
            auto* original = dialog->findChild<QPushButton*>("wholePictureButton");
            QCOMPARE(original->text(), translated("OriginalImage", "原图"));
            click(dialog, "wholePictureButton");
        });
        QCOMPARE(result.toImage().convertToFormat(QImage::Format_RGB32), TestFiles::positionPattern());
    }

    void cancelAndCloseGiveNothing()
    {
        QVERIFY(run([](QDialog* dialog, ImageCropperLabel*) { click(dialog, "cancelButton"); }).isNull());
        QVERIFY(run([](QDialog* dialog, ImageCropperLabel*) { dialog->close(); }).isNull());
    }

    void unreadableFileGivesNothing()
    {
        const QString path = dir.filePath("broken.png");
        TestFiles::writeFile(path, "not a picture");
        // An entry left from an earlier message could otherwise satisfy the check below.
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        // Called without run(), as nothing is there to close a dialog: the call has to report the
        // failure and return by itself.
        QVERIFY(ImageCropperDialog::getCroppedImage(LanguageUtilities::instance(), path, 10, 10, 1, QSize()).isNull());
        const QString log = QString::fromUtf8(TestFiles::readFile(qEnvironmentVariable("TB_MSGBOX_LOG")));
        QVERIFY2(log.contains("critical|" + translated("Error", "错误") + "|"
                              + translated("FailedToLoadPicture", "图片加载失败！") + "|Ok,Cancel"),
                 qPrintable(log));
    }
};

QTEST_MAIN(TestImageCropper)
#include "tst_imagecropper.moc"
