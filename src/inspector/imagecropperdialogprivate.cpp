/*
 * Builds the modal cropper window around an image label in a scroll area and turns its buttons
 * into a result. The zoom buttons act on the label directly, while the three closing buttons first
 * write a pixmap through the caller's pointer and then close. The size line above follows the
 * label through its change signal. The constructor sets everything up; afterwards only the signal
 * connections do work.
 */
#include "inspector/imagecropperdialogprivate.h"

#include "inspector/imagecropperlabel.h"
#include "languageutilities.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// output is stored as a bare pointer and written on a button click, so the pixmap behind it has to
// live until the dialog is closed.
ImageCropperDialogPrivate::ImageCropperDialogPrivate(LanguageUtilities* languageUtilities, const QPixmap& image,
                                                     QPixmap* output, int width, int height, int shape,
                                                     QSize fixedSize)
    : QDialog(nullptr, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      languageUtilities(languageUtilities),
      sourcePicture(image),
      outputImage(output)
{
    const auto tr = [languageUtilities](const char* key, const char* text) {
        return languageUtilities->translate(QString::fromLatin1(key), QString::fromUtf8(text));
    };
    // Needs the dialog to be created with new, since Qt deletes it after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("ImageCropping", "图像裁剪"));
    setMouseTracking(true);
    setModal(true);

    auto* sizeLabel = new QLabel(this);
    sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    sizeLabel->setFixedHeight(24);
    sizeLabel->setAlignment(Qt::AlignCenter);

    auto* label = new ImageCropperLabel(width, height, this);
    // Measures the cropped picture itself, not the frame; a 120 by 80 crop shows as 120*80.
    const auto showSize = [sizeLabel, label] {
        const QPixmap cropped = label->croppedImage();
        sizeLabel->setText(QStringLiteral("%1*%2").arg(cropped.width()).arg(cropped.height()));
    };
    // Connected before the picture is set, so changes reported during the set-up reach the size
    // line too.
    connect(label, &ImageCropperLabel::croppedImageChanged, this, showSize);
    label->shadeOutside = true;
    label->shadeOpacity = 0.6;
    label->setCropFrame(shape, fixedSize);
    label->setSourceImage(image);

    auto* scrollArea = new QScrollArea(this);
    scrollArea->setContextMenuPolicy(Qt::NoContextMenu);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setFrameShape(QFrame::NoFrame);
    QFile style(QStringLiteral(":/qss/ImageCropperScrollArea.qss"));
    if (style.open(QIODevice::ReadOnly))
        scrollArea->setStyleSheet(QString::fromUtf8(style.readAll()));
    // The scroll area becomes the owner of the label from here on.
    scrollArea->setWidget(label);
    scrollArea->show();

    const auto button = [this](const QString& objectName, const QString& toolTip) {
        auto* b = new QPushButton(this);
        b->setObjectName(objectName);
        b->setToolTip(toolTip);
        return b;
    };
    enlargeButton = button(QStringLiteral("enlargeButton"), tr("Enlarge", "放大"));
    enlargeButton->setIcon(QIcon(QStringLiteral(":/images/enlarge.svg")));
    zoomOutButton = button(QStringLiteral("zoomOutButton"), tr("ZoomOut", "缩小"));
    zoomOutButton->setIcon(QIcon(QStringLiteral(":/images/zoomOut.svg")));
    wholePictureButton = button(QStringLiteral("wholePictureButton"), tr("UseOriginalImage", "使用原始图像"));
    wholePictureButton->setText(tr("OriginalImage", "原图"));
    okButton = button(QStringLiteral("okButton"), tr("UseCroppedImages", "使用裁剪图像"));
    okButton->setText(tr("Ok", "确定"));
    cancelButton = button(QStringLiteral("cancelButton"), tr("DeselectImage", "取消选择图像"));
    cancelButton->setText(tr("Cancel", "取消"));

    connect(enlargeButton, &QPushButton::clicked, label, &ImageCropperLabel::zoomIn);
    connect(zoomOutButton, &QPushButton::clicked, label, &ImageCropperLabel::zoomOut);
    // Hands over the picture as it was passed in, regardless of zoom and frame.
    connect(wholePictureButton, &QPushButton::clicked, this, [this] {
        *outputImage = sourcePicture;
        close();
    });
    connect(okButton, &QPushButton::clicked, this, [this, label] {
        *outputImage = label->croppedImage();
        close();
    });
    // Writes a null pixmap, which stands for nothing chosen. Closing the window by its title bar
    // writes nothing and leaves the output as it was.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        *outputImage = QPixmap();
        close();
    });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    for (QPushButton* b : {enlargeButton, zoomOutButton, wholePictureButton, okButton, cancelButton})
        row->addWidget(b);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->addWidget(sizeLabel);
    column->addWidget(scrollArea);
    column->addLayout(row);
    // Fills the size line once even if no change signal was sent during the set-up.
    showSize();
}

ImageCropperDialogPrivate::~ImageCropperDialogPrivate() = default;
