#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class LanguageUtilities;

// The entry of the image cropper: the user takes a framed part of a picture
// file, the whole picture, or nothing.
class ImageCropperDialog
{
public:
    // The chosen picture; null when nothing was chosen or the file is no picture.
    static QPixmap getCroppedImage(LanguageUtilities* languageUtilities, const QString& imagePath, int width,
                                   int height, int shape, QSize fixedSize);
};
