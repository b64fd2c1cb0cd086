#pragma once

#include <QWidget>

// The image-to-image form ("commonI2IWidgetObj"): a picture, the prompt and
// numbers, and the ControlNet and style-reference sub-forms. The page reads
// its inputs by object name and the picture from the member.
class volcenginePaintingCommonXLProI2I : public QWidget
{
    Q_OBJECT

public:
    explicit volcenginePaintingCommonXLProI2I(QWidget* parent = nullptr);

    // The chosen picture: base64 of a PNG, empty while none is chosen.
    QString base64Image;

public slots:
    void onOpenFileButtonClicked();
};
