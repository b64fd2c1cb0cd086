#pragma once

#include "media/tbdeviceuploadwindow.h"

class QComboBox;

// The "UpdateScreensaver" window: a JPEG or PNG picture becomes one of the
// deck's three screensavers.
class TBScreensaverUpdateWindow : public TBDeviceUploadWindow
{
    Q_OBJECT

public:
    explicit TBScreensaverUpdateWindow(QWidget* parent);

    QComboBox* positionBox() const { return position; }

signals:
    void sigUpdateScreensaver(int page, QString newScreensaver);

public slots:
    void selectScreensaver();
    void startUpload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* position = nullptr;
};
