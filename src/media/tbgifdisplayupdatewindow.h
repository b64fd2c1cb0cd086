#pragma once

#include <QWidget>

class TBDevice;

// The editor window of a deck's GIF animation.
class TBGifDisplayUpdateWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TBGifDisplayUpdateWindow(QWidget* parent);
    void setDevice(TBDevice* device);

signals:
    void sigUpdateGifDisplay(int result, QString path);

private:
    TBDevice* device = nullptr;
};
