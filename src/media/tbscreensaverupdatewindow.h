#pragma once

#include <QWidget>

class TBDevice;

// The editor window of a deck's screensaver.
class TBScreensaverUpdateWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TBScreensaverUpdateWindow(QWidget* parent);
    void setDevice(TBDevice* device);

signals:
    void sigUpdateScreensaver(int result, QString path);

private:
    TBDevice* device = nullptr;
};
