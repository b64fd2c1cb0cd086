#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

#include "tbflashdevices.h"

class Get_Data_Send_Percent_thread;
class MCU_Update;
namespace Ui {
class FlashUpdater;
}

// The updater's one window. With a deck's ids and a firmware file it writes
// the firmware through the deck's HID boot loader (the upload runs inside
// main, before the event loop, and keeps the window alive by processing
// events); otherwise it is the front end of the outside upgrade program for
// image-mode devices.
class FlashUpdater : public QMainWindow
{
    Q_OBJECT
public:
    // The boot loader's ids, the image-mode device's ids, and the limits.
    static constexpr quint16 BootLoaderVendorId = 0xEEEF;
    static constexpr quint16 BootLoaderProductId = 0x2929;
    static constexpr quint16 ImageDeviceVendorId = 0x33C3;
    static constexpr quint16 ImageDeviceProductId = 0x6677;
    static constexpr int MaxImageWords = 131072;
    static constexpr qint64 MaxFirmwareBytes = qint64(MaxImageWords) * 4;
    // A boot loader that stops answering must not hold the program: one read
    // waits this long, one command this long in all.
    static constexpr int AnswerReadMs = 1000;
    static constexpr int CommandWaitMs = 5000;

    FlashUpdater();
    ~FlashUpdater() override;

    void Set_Background_Images(const QStringList& images);

    // HID mode.
    void Set_Device_Id(quint16 vendorId, quint16 productId);
    void Set_Firmware_File(const QString& path);
    int Update_Firmware();
    int Send_Enter_Upgrade();
    int Load_Firmware_File();
    int Upload_Firmware();
    int Send_Erase_Command(quint32 startAddress, quint32 byteLength);
    int Send_Write_Command(int wordCount, quint32 byteOffset, const quint32* words);
    int Send_Verify_Command();
    // Ids that are no USB id: the failure box, no device is touched.
    void Refuse_Device_Id();

    // Image mode.
    void Check_Image_Device();

    bool isClosing() const { return m_closing; }
    // What the last Upload_Firmware returned (-1 before any).
    int lastUploadResult() const { return m_lastUploadResult; }
    // Answer reads that ended without an answer, since the window was made.
    int readTimeouts() const { return m_readTimeouts; }
    // Image words, their CRC and count, as the last load left them.
    quint32 imageWord(int i) const { return m_imageWords[size_t(i)]; }
    quint32 imageCrc() const { return m_imageCrc; }
    int imageWordCount() const { return m_imageWordCount; }

    // CRC-16/ARC over bytes, as the boot loader checks the image.
    static quint16 crc16(const unsigned char* data, size_t length);

signals:
    void Start_Update_Request(FlashUpdater* window);
    void my_Ready_Send_Data(FlashUpdater* window, unsigned char* data);

public slots:
    void my_Send_Data(unsigned char* data);
    void senddata();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onDotTick();
    void onPauseContinue();
    void onClose();
    void onLoadImageFile();
    void onPercent(int percent);
    bool launchUpgradeProgram();
    // An answer of the boot loader: 0 read, 1 the wait ended on the cancel
    // flag, 2 none came.
    int readAnswer(unsigned char* answer);
    int judgeAnswer(quint8 command, const unsigned char* answer) const;
    int sendCommand(const unsigned char* report, quint8 command);
    // The final boxes close the window a second after they are dismissed.
    void finalBox(const QString& title, const QString& text);
    void scheduleClose();

    std::unique_ptr<TBFlashHidDevice> m_runningDeck;
    std::unique_ptr<TBFlashHidDevice> m_bootLoader;
    int m_dotCount = 0;
    int m_pauseState = 0;
    QTimer* m_animationTimer = nullptr;
    int m_writeResult = 0;
    bool m_closing = false;
    quint16 m_vendorId = 0;
    quint16 m_productId = 0;
    QString m_firmwareFile;
    QStringList m_backgroundImages;
    QString m_imageFile;
    Get_Data_Send_Percent_thread* m_percentReader = nullptr;
    int m_cancel = 0;
    // On the heap: half a megabyte is no stack variable.
    std::vector<quint32> m_imageWords;
    quint32 m_imageCrc = 0;
    int m_imageWordCount = 0;
    Ui::FlashUpdater* ui = nullptr;
    MCU_Update* m_relay = nullptr;
    int m_lastUploadResult = -1;
    int m_readTimeouts = 0;
};
