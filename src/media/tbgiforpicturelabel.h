#pragma once

#include "imagestruct.h"

#include <QLabel>
#include <QTimer>
#include <QVector>

#include <memory>

class QAVTranscoder;
class QListWidget;
class QPushButton;
class QTemporaryDir;
class TBDevice;
class TBUploadDialog;

// The picture panel: four screensaver slots of the deck, kept in the settings
// file ("screensaver/<row>") across runs. Slot 0 takes a GIF or an MP4 video,
// slots 1 to 3 a 320 x 480 picture; "Load" sends a slot's file to the deck
// with its own upload dialog showing the progress.
class TBGifOrPictureLabel : public QLabel
{
    Q_OBJECT

public:
    TBGifOrPictureLabel(QWidget* parent, TBDevice* device);
    ~TBGifOrPictureLabel() override;

    static constexpr int SlotCount = 4;
    // What the device layer queues at most; a larger video is refused before
    // it is read.
    static constexpr qint64 MaxVideoBytes = 32 * 1024 * 1024;
    // The pauses of a video transfer: the dialog after the header, the file
    // after the dialog.
    static constexpr int VideoDialogDelayMs = 1000;
    static constexpr int VideoSendDelayMs = 1000;

    QLabel* slotLabel(int row) const { return fileLabels.value(row); }
    QPushButton* loadButton(int row) const { return loadButtons.value(row); }
    QPushButton* upDelButton(int row) const { return upDelButtons.value(row); }
    TBUploadDialog* uploadDialog() const { return dialog; }

private:
    void buildSlotRows();
    void chooseOrDeleteSlotFile(int row);
    void uploadSlotFile(int row);
    bool uploadScreensaverFile(const QString& path, int row);

    void sendStill(const QString& path, int row);
    void sendVideo(const QByteArray& data, int packetNumber, int waitTime);
    void onGifConverted(int job, const QByteArray& data, int packetNumber, int waitTime);
    void onDialogDelayEnded();
    void onSendDelayEnded();
    void dropPendingVideo();
    void showSlot(int row, const QString& path);

    TBDevice* device = nullptr;
    TBUploadDialog* dialog = nullptr;
    QListWidget* list = nullptr;
    QVector<QLabel*> fileLabels;
    QVector<QPushButton*> loadButtons;
    QVector<QPushButton*> upDelButtons;

    QAVTranscoder* converter = nullptr;
    int generation = 0;
    QTimer dialogDelay;
    QTimer sendDelay;
    ImageStruct pendingVideo;
    bool videoPending = false;
};
