#pragma once

#include <QDialog>
#include <QMetaObject>

class QLabel;
class QProgressBar;
class QPushButton;
class TBDevice;

// The progress dialog of a longer transfer to a deck (a profile, a logo, a
// screensaver of the picture panel): follows the upload signals of one device
// while shown, offers Close once the transfer has ended, and cancels an
// unfinished transfer when it is closed.
class TBUploadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TBUploadDialog(QWidget* parent = nullptr);

    // While quitting, closing the dialog neither cancels an upload nor
    // disconnects a deck.
    void setQuitting(bool quitting);
    bool isQuitting() const { return quitting; }
    void setDevice(TBDevice* tmpDevice);
    TBDevice* device() const { return currentDevice; }
    QPushButton* closeButton() const { return closeBtn; }

signals:
    void sigUploadFinihed();

public slots:
    void exceededLogoSizeLimit();
    void setMaxProgressSize(int size);
    void updateUploadProgress(int progress);
    void uploadFinished();
    void uploadError(QString errorString);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void disconnectDevice();
    static QString tr2(const char* key, const char* chineseDefault);

    bool quitting = false;
    TBDevice* currentDevice = nullptr;
    QList<QMetaObject::Connection> connections;
    // The maximum the device announced; 0 before any.
    int announcedMaximum = 0;
    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* closeBtn = nullptr;
};
