// The HID boot-loader upload: enter the boot loader, erase, write, verify, finish.

#include "flashupdater.h"

#include "tbflashseams.h"
#include "flashupdaterform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstring>

namespace {
constexpr quint8 EraseCommand = 0xD2;
constexpr quint8 WriteCommand = 0xD1;
constexpr quint8 VerifyCommand = 0xD3;
constexpr quint8 FinishCommand = 0xAA;
constexpr int ReportSize = 65;
constexpr int EnterReportSize = 513;
constexpr int AnswerSize = 64;
// 15 words are 60 bytes, which with the 5 bytes before them exactly fill a 65-byte report.
constexpr int BlockWords = 15;
constexpr int MinImageWords = 8;
constexpr int MaxFailedReads = 2000;
constexpr int BootLoaderPolls = 3000;
constexpr int MaxRestarts = 100;

const QString FailedTitle = QStringLiteral("failed to update");
const QString FailedText = QStringLiteral("failed to update!Please try again later!");

// Least significant byte first on every host: 0x12345678 is stored as 78 56 34 12.
void put32(unsigned char* at, quint32 v)
{
    at[0] = uchar(v);
    at[1] = uchar(v >> 8);
    at[2] = uchar(v >> 16);
    at[3] = uchar(v >> 24);
}

// The reverse of put32. Each byte is widened to quint32 before its shift, so a high top byte does
// not run into an int's sign bit.
quint32 get32(const unsigned char* at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

// Entry i is what byte i leaves after eight shifts with the reflected polynomial 0xA001, so crc16
// can take a whole byte per step. Entry 1 is 0xC0C1.
struct CrcTable
{
    quint16 entries[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            for (int b = 0; b < 8; ++b)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            entries[i] = c;
        }
    }
};
}

// The table is built once, at the first call. The CRC starts at 0, so empty input gives 0 and the
// single byte 0x01 gives entry 1, 0xC0C1.
quint16 FlashUpdater::crc16(const unsigned char* data, size_t length)
{
    static const CrcTable table;
    quint16 crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ table.entries[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void FlashUpdater::Set_Device_Id(quint16 vendorId, quint16 productId)
{
    m_vendorId = vendorId;
    m_productId = productId;
}

void FlashUpdater::Set_Firmware_File(const QString& path)
{
    m_firmwareFile = path;
}

void FlashUpdater::finalBox(const QString& title, const QString& text)
{
    TBFlashSeams::information(title, text, QMessageBox::Ok);
    scheduleClose();
}

void FlashUpdater::Refuse_Device_Id()
{
    finalBox(FailedTitle, FailedText);
}

// Returns 0 after a complete upload, 1 when no boot loader was reached and 2 when the upload
// failed; m_lastUploadResult then tells the step. A device already in its boot loader skips the
// enter request.
int FlashUpdater::Update_Firmware()
{
    TBFlashDevices* devices = TBFlashDevices::instance();
    m_bootLoader.reset(devices->open(BootLoaderVendorId, BootLoaderProductId));
    if (!m_bootLoader) {
        // 2 means that the deck could not be opened. Otherwise, even after a short write, its
        // handle is dropped and it gets a second to come back as the boot loader.
        if (Send_Enter_Upgrade() != 2) {
            m_runningDeck.reset();
            QThread::msleep(1000);
        }
        int polls = 0;
        for (;;) {
            m_bootLoader.reset(devices->open(BootLoaderVendorId, BootLoaderProductId));
            if (m_bootLoader)
                break;
            QThread::msleep(1);
            QCoreApplication::processEvents();
            // Each try sleeps 1 ms, so the box comes at the 3001st failed try, after three seconds
            // or more; Ok grants as many again.
            if (polls < BootLoaderPolls) {
                ++polls;
            } else {
                const QMessageBox::StandardButton answer = TBFlashSeams::information(
                    FailedTitle,
                    QStringLiteral("failed to get device!\nClick Ok to try again!\n"
                                   "Otherwise please retry after unplugging and plugging device!"),
                    QMessageBox::Ok | QMessageBox::Cancel);
                if (answer != QMessageBox::Ok) {
                    scheduleClose();
                    return 1;
                }
                polls = 0;
            }
            // onClose has already started the closing timer, so none is started here.
            if (m_cancel == 1)
                return 1;
        }
    }
    m_lastUploadResult = Upload_Firmware();
    if (m_lastUploadResult == 0)
        finalBox(QStringLiteral("Updating successfully!"), QStringLiteral("Updating successfully!!!Please click OK!"));
    else
        finalBox(FailedTitle, FailedText);
    m_bootLoader.reset();
    return m_lastUploadResult == 0 ? 0 : 2;
}

// Returns 0 when sent, 1 on a short write, 2 when no deck opened. The deck stays open in
// m_runningDeck until Update_Firmware drops it.
int FlashUpdater::Send_Enter_Upgrade()
{
    m_runningDeck.reset(TBFlashDevices::instance()->open(m_vendorId, m_productId));
    if (!m_runningDeck)
        return 2;
    unsigned char report[EnterReportSize] = {0};
    memcpy(report + 1, "CRT", 3);
    memcpy(report + 6, "APPNEW", 6);
    return m_runningDeck->write(report, EnterReportSize) == EnterReportSize ? 0 : 1;
}

// Returns 1 only when no file could be opened. Upload_Firmware does not look at the result: it
// judges the image by m_imageWordCount.
int FlashUpdater::Load_Firmware_File()
{
    QFile file(m_firmwareFile);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString chosen = TBFlashSeams::openFileName(QStringLiteral("Select upgrade file"),
                                                          QDir::currentPath(), QString());
        file.setFileName(chosen);
        if (chosen.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            finalBox(QStringLiteral("Updating Failed"), QStringLiteral("Find Updating File Failed!"));
            return 1;
        }
    }
    // Judged by its size before anything is read: a larger file would not fit
    // the boot loader's flash; left empty, the image is refused as too short.
    if (file.size() > MaxFirmwareBytes) {
        m_imageWordCount = 0;
        return 0;
    }
    // The size is tested again after reading, since a file that grew in between would overrun
    // m_imageWords.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFirmwareBytes)
        return 0;
    // Rounds up to whole words, with missing bytes left at 0xFF: 10 bytes make 3 words, and a last
    // pair 11 22 becomes 0xFFFF2211. The largest file, 524288 bytes, gives 131072 words, exactly
    // the buffer's size.
    const int count = (bytes.size() + 3) / 4;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int i = 0; i < count; ++i) {
        unsigned char w[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (int k = 0; k < 4 && 4 * i + k < bytes.size(); ++k)
            w[k] = b[4 * i + k];
        m_imageWords[size_t(i)] = get32(w);
    }
    m_imageWordCount = count;
    // Over the words' bytes, least significant first: the file and its fill.
    std::vector<unsigned char> image(size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        put32(image.data() + 4 * i, m_imageWords[size_t(i)]);
    m_imageCrc = crc16(image.data(), image.size());
    return 0;
}

void FlashUpdater::senddata()
{
    Load_Firmware_File();
}

// Returns 0 on success, 1 for a closing window or too short an image, 3 for the erase, 4 for the
// writes, 5 for the verify and 6 for the finish report.
int FlashUpdater::Upload_Firmware()
{
    Load_Firmware_File();
    // A first word of 0 costs at most six rounds of events; the length test below is what refuses
    // an image.
    for (int i = 0; i < 6 && m_imageWords[0] == 0; ++i) {
        QCoreApplication::processEvents();
        if (m_closing)
            return 1;
    }
    // 8 words take at least 29 bytes. A shorter image is cleared and loaded once more, which asks
    // for a file again if the set one does not open.
    if (m_imageWordCount < MinImageWords) {
        std::fill(m_imageWords.begin(), m_imageWords.end(), 0u);
        m_imageWordCount = 0;
        Load_Firmware_File();
        if (m_imageWordCount < MinImageWords)
            return 1;
    }
    int restarts = 0;
    const int fullBlocks = m_imageWordCount / BlockWords;
    const int rest = m_imageWordCount % BlockWords;
    // One failed block repeats the whole pass from the erase, because flash has to be erased
    // before it is written again. The 102nd failed pass, with restarts at 101, is the last.
    for (;;) {
        if (Send_Erase_Command(0, quint32(m_imageWordCount) * 4) != 0
            && Send_Erase_Command(0, quint32(m_imageWordCount) * 4) != 0)
            return 3;
        bool failed = false;
        for (int k = 0; k < fullBlocks && !failed; ++k) {
            if (Send_Write_Command(BlockWords, quint32(60 * k), &m_imageWords[size_t(BlockWords * k)]) != 0) {
                failed = true;
                break;
            }
            // 100 percent times 15 words a block makes the 1500: of 1000 words, block 66 gives
            // 1500 * 66 / 1000 = 99. The bar only moves up, so a restart does not set it back.
            const int progress = int(qint64(1500) * (k + 1) / m_imageWordCount);
            if (progress > ui->progressBar->value())
                ui->progressBar->setValue(progress);
        }
        if (!failed && rest > 0) {
            // The remainder goes out as a full block too: of 1000 words 10 are left, 5 fill words
            // follow, and the byte offset is 60 * 66 = 3960.
            quint32 last[BlockWords];
            for (int i = 0; i < BlockWords; ++i)
                last[i] = i < rest ? m_imageWords[size_t(BlockWords * fullBlocks + i)] : 0xFFFFFFFFu;
            failed = Send_Write_Command(BlockWords, quint32(60 * fullBlocks), last) != 0;
        }
        if (!failed) {
            ui->progressBar->setValue(100);
            break;
        }
        if (restarts > MaxRestarts || m_cancel == 1)
            return 4;
        ++restarts;
    }
    if (Send_Verify_Command() != 0 && Send_Verify_Command() != 0)
        return 5;
    // No answer is read for this last report; writing its full length counts as success.
    unsigned char finish[ReportSize] = {0};
    finish[4] = FinishCommand;
    finish[5] = 0x02;
    if (m_bootLoader->write(finish, ReportSize) != ReportSize)
        return 6;
    return 0;
}

// A silent device ends the wait after about five reads of one second. The failure count is for
// reads that fail at once, and ends it at the 2001st.
int FlashUpdater::readAnswer(unsigned char* answer)
{
    QElapsedTimer clock;
    clock.start();
    int failures = 0;
    for (;;) {
        const int left = CommandWaitMs - int(clock.elapsed());
        if (left > 0 && m_bootLoader->read(answer, AnswerSize, qMin(AnswerReadMs, left)) == AnswerSize)
            return 0;
        ++m_readTimeouts;
        // Tested before the cancel flag, so a wait that has run out returns 2 even after Cancel.
        if (++failures > MaxFailedReads || clock.elapsed() >= CommandWaitMs)
            return 2;
        if (m_cancel == 1)
            return 1;
        QCoreApplication::processEvents();
    }
}

// An answer holds the command at byte 3, one place earlier than the report does. For a verify,
// bytes 4 to 7 must also equal the loaded image's CRC.
int FlashUpdater::judgeAnswer(quint8 command, const unsigned char* answer) const
{
    if (answer[3] != command)
        return 1;
    if (command == VerifyCommand && get32(answer + 4) != m_imageCrc)
        return 1;
    return 0;
}

// Returns 0 for a fitting answer, -1 for a short write, 2 for no answer, and 1 for either a cancel
// or a wrong answer. m_bootLoader must be open.
int FlashUpdater::sendCommand(const unsigned char* report, quint8 command)
{
    if (m_bootLoader->write(report, ReportSize) != ReportSize)
        return -1;
    QCoreApplication::processEvents();
    unsigned char answer[AnswerSize] = {0};
    const int got = readAnswer(answer);
    if (got != 0)
        return got;
    return judgeAnswer(command, answer);
}

int FlashUpdater::Send_Erase_Command(quint32 startAddress, quint32 byteLength)
{
    unsigned char report[ReportSize] = {0};
    report[4] = EraseCommand;
    put32(report + 5, startAddress);
    put32(report + 9, byteLength);
    return sendCommand(report, EraseCommand);
}

// Sends the length in words, while the erase sends it in bytes: 1000 here against 4000 there.
int FlashUpdater::Send_Verify_Command()
{
    unsigned char report[ReportSize] = {0};
    report[4] = VerifyCommand;
    put32(report + 5, quint32(m_imageWordCount));
    put32(report + 9, m_imageCrc);
    return sendCommand(report, VerifyCommand);
}

int FlashUpdater::Send_Write_Command(int wordCount, quint32 byteOffset, const quint32* words)
{
    unsigned char report[ReportSize] = {0};
    // Three bytes of offset reach 16 MB, far beyond the 524288 bytes of the largest image.
    report[1] = uchar(byteOffset);
    report[2] = uchar(byteOffset >> 8);
    report[3] = uchar(byteOffset >> 16);
    report[4] = WriteCommand;
    for (int i = 0; i < wordCount && i < BlockWords; ++i)
        put32(report + 5 + 4 * i, words[i]);
    // The write happens in my_Send_Data, reached through the relay, and its result comes back in
    // m_writeResult. report is a local array, so it must be written before this method returns.
    emit my_Ready_Send_Data(this, report);
    QThread::msleep(1);
    QCoreApplication::processEvents();
    if (m_writeResult != ReportSize)
        return -1;
    // Cleared so that this block's 65 cannot pass for the next block's result.
    m_writeResult = 0;
    unsigned char answer[AnswerSize] = {0};
    const int got = readAnswer(answer);
    if (got != 0)
        return got;
    return judgeAnswer(WriteCommand, answer);
}

// Without an open boot loader the result is -1, so Send_Write_Command gives up before waiting for
// an answer.
void FlashUpdater::my_Send_Data(unsigned char* data)
{
    m_writeResult = m_bootLoader ? m_bootLoader->write(data, ReportSize) : -1;
}
