#pragma once

#include <QWidget>

// The image-edit form ("seedEditWidgetObj"): a picture, the prompt and
// numbers. The page reads its inputs by object name and the picture from the
// member.
class volcenginePaintingSeedEdit : public QWidget
{
    Q_OBJECT

public:
    explicit volcenginePaintingSeedEdit(QWidget* parent = nullptr);

    // The chosen picture: base64 of a PNG, empty while none is chosen.
    QString base64Image;

public slots:
    void onOpenFileButtonClicked();
};
