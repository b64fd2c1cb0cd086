#pragma once

#include <QDialog>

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

private:
    bool quitting = false;
};
