#pragma once

#include <QDialog>
#include <QPixmap>

class LanguageUtilities;
class QPushButton;

// The window of the image cropper. It deletes itself when closed and writes
// the chosen picture into *output before it closes; closing it any other way
// leaves *output as it was.
class ImageCropperDialogPrivate : public QDialog
{
    Q_OBJECT

public:
    ImageCropperDialogPrivate(LanguageUtilities* languageUtilities, const QPixmap& image, QPixmap* output, int width,
                              int height, int shape, QSize fixedSize);
    ~ImageCropperDialogPrivate() override;

private:
    LanguageUtilities* languageUtilities;
    QPixmap sourcePicture;
    QPixmap* outputImage;
    QPushButton* enlargeButton;
    QPushButton* zoomOutButton;
    QPushButton* wholePictureButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
