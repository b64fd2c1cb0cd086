// What the capture produces: the clipboard item of complete, and the picture
// file of save.
#include "screen.h"

#include "languageutilities.h"
#include "screenshot.h"
#include "tbdialogseam.h"
#include "tbmessageboxseam.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <cmath>

namespace {

const char* const kMarker = "tessaboard_screenshot";
const char* const kImageFormat = "imageByteArrayData";
const char* const kFilter = "PNG ( *.png );;JPEG ( *.jpg *.jpeg )";

// The extension decides, whatever its case: "a.JPG" gives JPG, while a name with another extension
// or none gives PNG.
QString formatOf(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        return QStringLiteral("JPG");
    if (fileName.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return QStringLiteral("JPEG");
    return QStringLiteral("PNG");
}

// The dialogs of the capture sit above the overlay, which stays above every
// managed window.
void keepAbove(QWidget* dialog)
{
    // Changing the flags hides a visible widget, so this has to run before the dialog is executed.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
}

}  // namespace

QString Screen::defaultFileName()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
}

// Converts the selection to snapshot pixels and drops fractions: at a ratio of 1.5, x 101 becomes
// 151 and width 33 becomes 49. An empty rectangle would make QPixmap::copy return the whole
// snapshot.
QRect Screen::cropRect() const
{
    const qreal dpr = devicePixelRatioF();
    return QRect(int(m_selection.x() * dpr), int(m_selection.y() * dpr), int(m_selection.width() * dpr),
                 int(m_selection.height() * dpr));
}

QPixmap Screen::roundedClip(QPixmap source, int radius, const QString& format, const QRect& selection,
                            const QString& fileName, bool save)
{
    const qreal dpr = devicePixelRatioF();
    // The pixmap was passed by value, so replacing it with the crop leaves the caller's snapshot
    // untouched.
    source = source.copy(int(selection.x() * dpr), int(selection.y() * dpr), int(selection.width() * dpr),
                         int(selection.height() * dpr));
    QPixmap result(source.size());
    // A new pixmap has undefined content; the fill is what makes the area outside the clip path
    // transparent.
    result.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is saved or returned.
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, source.width(), source.height()), radius * dpr, radius * dpr,
                            Qt::AbsoluteSize);
        painter.setClipPath(path);
        const QPixmap scaled = source.scaled(int(std::lround(source.width() * dpr)),
                                             int(std::lround(source.height() * dpr)), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
        painter.drawPixmap(0, 0, scaled);
    }
    if (save)
        result.save(fileName, format.toLocal8Bit().constData());
    return result;
}

void Screen::onSaveScreen()
{
    Screenshot* o = overlay();
    // The selection may still be hidden: in ellipse mode a click without a drag sets only a 1 by 1
    // rectangle and does not show the widget.
    if (isVisible())
        publishCornerValues();
    auto* data = new QMimeData;
    data->setText(QLatin1String(kMarker));
    QPixmap image = m_snapshot.copy(cropRect());
    // The radius is the one last published for this selection, cut to a whole number, so 7.9
    // becomes 7.
    if (o && o->isRoundRect)
        image = roundedClip(m_snapshot, int(o->effectiveCornerRadius), QStringLiteral("PNG"), m_selection,
                            QString(), false);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png", 100))
        qCritical() << "Screen::onSaveScreen" << "Can't convert QPixmap to png";
    buffer.close();
    // The PNG bytes lie under a format name of their own, so a receiver has to ask for exactly
    // this name; the marker is what it gets as plain text.
    data->setData(QLatin1String(kImageFormat), bytes);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    // This reads the current clipboard owner, so it must follow setMimeData; earlier it would
    // record the previous owner.
    Screenshot::setResultOnClipboard();
    closeAll();
}

// Asks for a file name, writes the picture and closes the capture only after a successful write.
// The clipboard is not touched on this path.
void Screen::onSaveScreenOther()
{
    const QString caption = m_translator ? m_translator->translate(QStringLiteral("SavePicture"),
                                                                   QStringLiteral("保存图片"))
                                         : QStringLiteral("保存图片");
    const QString proposed = defaultFileName();
    const QString filter = QLatin1String(kFilter);
    QString fileName;
    // When the seam supplies an answer, no dialog opens and the grabs stay as they are.
    if (!TBDialogSeam::logAndTakeAnswer("save", caption, proposed, filter, &fileName)) {
        Screenshot* o = overlay();
        if (o)
            o->releaseGrabs();
        QFileDialog dialog(this, caption, proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        keepAbove(&dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            fileName = dialog.selectedFiles().constFirst();
        // The grabs come back whether the dialog was accepted or cancelled, since the capture may
        // go on.
        if (o)
            o->takeGrabs();
    }
    // Keeps the part before the first bar: "a.png|b" becomes "a.png", and a name without a bar is
    // unchanged.
    fileName = fileName.section(QLatin1Char('|'), 0, 0);
    // A cancelled dialog leaves the name empty, and the user returns to the same selection.
    if (fileName.isEmpty())
        return;

    const QString format = formatOf(fileName);
    Screenshot* o = overlay();
    if (isVisible())
        publishCornerValues();
    bool saved;
    if (o && o->isRoundRect) {
        // Saving is left out of roundedClip here, because it returns only the pixmap and would not
        // tell whether the write succeeded.
        const QPixmap shaped =
            roundedClip(m_snapshot, int(o->effectiveCornerRadius), format, m_selection, fileName, false);
        saved = shaped.save(fileName, format.toLocal8Bit().constData());
    } else {
        saved = m_snapshot.copy(cropRect()).save(fileName, format.toLocal8Bit().constData(), 100);
    }
    // A failed write keeps the capture, so that the user can choose again.
    if (!saved) {
        warnSaveFailed();
        return;
    }
    closeAll();
}

void Screen::warnSaveFailed()
{
    // Without a translator the built-in text is used. It goes through fromUtf8 because it is not
    // ASCII, while the keys are.
    auto tr = [this](const char* key, const char* text) {
        return m_translator ? m_translator->translate(QLatin1String(key), QString::fromUtf8(text))
                            : QString::fromUtf8(text);
    };
    const QString title = tr("SavePicture", "保存图片");
    const QString text = tr("SavePictureFailed", "图片保存失败！");
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // An answer from the seam replaces the box, so the grabs need no release.
    if (TBMessageBoxSeam::logAndTakeAnswer("warning", title, text, QMessageBox::Ok, &answer))
        return;
    Screenshot* o = overlay();
    if (o)
        o->releaseGrabs();
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    // Keeps Qt from guessing that a translated text is rich text.
    box.setTextFormat(Qt::PlainText);
    keepAbove(&box);
    box.exec();
    if (o)
        o->takeGrabs();
}
