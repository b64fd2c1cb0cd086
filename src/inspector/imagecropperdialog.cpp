/*
 * Loads the picture file, runs the cropper dialog modally and hands back the pixmap the dialog
 * wrote into a local variable.
 */
#include "inspector/imagecropperdialog.h"

#include "custommessagebox.h"
#include "inspector/imagecropperdialogprivate.h"
#include "languageutilities.h"

#include <QPointer>

QPixmap ImageCropperDialog::getCroppedImage(LanguageUtilities* languageUtilities, const QString& imagePath, int width,
                                            int height, int shape, QSize fixedSize)
{
    const QPixmap picture(imagePath);
    if (picture.isNull()) {
        CustomMessageBox::showCritical(languageUtilities, nullptr,
                                       languageUtilities->translate(QStringLiteral("Error"), QStringLiteral("错误")),
                                       languageUtilities->translate(QStringLiteral("FailedToLoadPicture"),
                                                                    QStringLiteral("图片加载失败！")),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        return {};
    }
    // The dialog deletes itself on close, after writing into result.
    QPixmap result;
    // exec blocks until the dialog is closed, so result outlives the pointer handed in. The dialog
    // must not be touched after exec, as it is gone by then, and closing it without a choice
    // leaves result null.
    auto* dialog = new ImageCropperDialogPrivate(languageUtilities, picture, &result, width, height, shape, fixedSize);
    dialog->exec();
    return result;
}
