#pragma once

#include <QDialog>

class TBDevice;

// The upload progress dialog. For now only what the main window calls; the
// progress display comes with the media upload work.
class TBUploadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TBUploadDialog(QWidget* parent = nullptr);

    // While quitting, closing the dialog neither cancels an upload nor
    // disconnects a deck.
    void setQuitting(bool quitting);
    bool isQuitting() const { return quitting; }
    // The packets of the upload and how many went; shown with the progress
    // display.
    void setDevice(TBDevice* tmpDevice);
    TBDevice* device() const { return currentDevice; }
    void setMaxProgressSize(int size);
    void updateUploadProgress(int value);
    int maxProgressSize() const { return maximum; }
    int uploadProgress() const { return progress; }

private:
    bool quitting = false;
    TBDevice* currentDevice = nullptr;
    int maximum = 0;
    int progress = 0;
};
