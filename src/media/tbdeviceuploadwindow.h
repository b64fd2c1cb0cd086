#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTemporaryDir;
class QAVTranscoder;
class TBDevice;

// What the animation and screensaver windows share: the dark 480 x 160 window
// with its path, progress and update rows, the device's five upload signals
// followed while the window is shown, the four progress states (idle,
// transferring, finished, failed) and the cancel on close.
class TBDeviceUploadWindow : public QWidget
{
    Q_OBJECT

public:
    ~TBDeviceUploadWindow() override;
    void setDevice(TBDevice* device);
    TBDevice* currentDevice() const { return device; }
    QLineEdit* pathInput() const { return pathField; }
    QPushButton* updateInput() const { return updateButton; }
    QProgressBar* progress() const { return progressBar; }
    QLabel* status() const { return statusLabel; }

    // The deck of the current model takes the animation as a whole video file:
    // the model's column and the deck's revision flag (unknown: no).
    static bool videoPathFor(const QString& modelId, const TBDevice* device);

public slots:
    void exceededLogoSizeLimit();
    void setMaxProgressSize(int size);
    void updateUploadProgress(int progress);
    void uploadFinished();
    void uploadError(QString errorString);

protected:
    struct Texts
    {
        const char* titleKey;
        const char* titleDefault;
        const char* placeholderKey;
        const char* placeholderDefault;
        const char* selectKey;
        const char* selectDefault;
        const char* locationKey;
        const char* locationDefault;
        const char* updateKey;
        const char* updateDefault;
    };
    // Builds the rows; `location` is the second row's own widget.
    TBDeviceUploadWindow(const Texts& texts, QWidget* location);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Inputs off while a conversion or a paused transfer runs, the status
    // showing why; back on with the idle look.
    void setBusy(const QString& status);
    void setInputsEnabled(bool enabled);
    void showStatus(const QString& text);
    // A fresh private folder for the conversion's files (0700, removed with
    // the object); null when none can be made.
    static std::shared_ptr<QTemporaryDir> makeWorkFolder();
    // The converter of this window, made on first use (its own thread).
    QAVTranscoder* transcoder();
    // Waits for the converter's thread and ends it (the windows' destructors
    // call it before their own members go).
    void finishConversions();

    // Ends work of the window's own that is still under way (a conversion,
    // a packet waiting for its pause); true when something was dropped.
    virtual bool dropPendingWork() { return false; }

    static QString tr2(const char* key, const char* chineseDefault);

    TBDevice* device = nullptr;
    bool signalsConnected = false;
    QLineEdit* pathField = nullptr;
    QPushButton* selectButton = nullptr;
    QWidget* locationWidget = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* updateButton = nullptr;

private:
    QList<QMetaObject::Connection> connections;
    // The maximum the device announced for the transfer under way; 0 before
    // any (the bar itself keeps a range it can draw).
    int announcedMaximum = 0;
    QAVTranscoder* converter = nullptr;
};
