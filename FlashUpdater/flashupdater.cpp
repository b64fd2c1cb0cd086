/*
 * Builds the updater's window and handles its buttons, title animation, painting and closing. The
 * constructor sets up the form and connects the timers, buttons, progress reader and relay to
 * their handlers. A block to write leaves as my_Ready_Send_Data, and the relay's my_Send_Data
 * signal ends in the slot that writes it. Cancel sets flags which the upload loops poll, and
 * closes the window a second later. The reader thread is stopped before the window goes.
 */
#include "flashupdater.h"

#include "get_data_send_percent_thread.h"
#include "mcu_update.h"
#include "flashupdaterform.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>

// The image buffer gets its full 131072 words here and is not resized later, so word 0 can be read
// before a file is loaded.
FlashUpdater::FlashUpdater()
    : QMainWindow(nullptr), m_imageWords(size_t(MaxImageWords), 0u), ui(new Ui::FlashUpdater)
{
    ui->setupUi(this);
    // No close button in the title bar: an upload is not to be cut off.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);

    m_cancel = 0;
    ui->progressBar->setValue(0);
    ui->progressBar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->Cancel_Button->setEnabled(false);
    ui->UpgradeFileLoad_Button->setEnabled(false);
    ui->UpgradeFilePath_EditLine->setEnabled(false);
    ui->UpgradeFilePath_EditLine->clear();

    m_percentReader = new Get_Data_Send_Percent_thread(this);
    m_animationTimer = new QTimer(this);

    ui->Title_Label->setStyleSheet(QStringLiteral("color:white;font-size:15px;"));
    ui->Title_Label->setText(QStringLiteral("Updating"));

    m_animationTimer->start(250);
    m_dotCount = 0;

    connect(m_animationTimer, &QTimer::timeout, this, [this] { onDotTick(); });
    connect(ui->Cancel_Button, &QPushButton::clicked, this, [this] { onClose(); });
    connect(ui->Pause_Continue_Button, &QPushButton::clicked, this, [this] { onPauseContinue(); });
    m_pauseState = 0;
    m_imageWords[0] = 0;

    m_relay = new MCU_Update(this);
    connect(this, &FlashUpdater::my_Ready_Send_Data, m_relay, &MCU_Update::my_Ready_Send_Data);
    connect(m_relay, &MCU_Update::my_Send_Data, this, &FlashUpdater::my_Send_Data);

    connect(ui->UpgradeFileLoad_Button, &QPushButton::clicked, this, [this] { onLoadImageFile(); });
    connect(m_percentReader, &Get_Data_Send_Percent_thread::Send_Data_Percent_Signal, this,
            [this](int percent) { onPercent(percent); });

    show();
}

// A QThread must not be destroyed while it runs. The reader is a child, deleted after this body,
// so it is ended here first.
FlashUpdater::~FlashUpdater()
{
    if (m_percentReader->isRunning()) {
        m_percentReader->requestInterruption();
        m_percentReader->wait();
    }
    delete ui;
}

void FlashUpdater::Set_Background_Images(const QStringList& images)
{
    m_backgroundImages = images;
    repaint();
}

// Four texts at 250 ms each make one cycle a second; the modulo keeps m_dotCount within 0 to 3,
// the bounds of the array.
void FlashUpdater::onDotTick()
{
    static const char* const texts[4] = {
        "Please don't close when updating", "Please don't close when updating..",
        "Please don't close when updating....", "Please don't close when updating......"};
    ui->Title_Label->setText(QLatin1String(texts[m_dotCount]));
    m_dotCount = (m_dotCount + 1) % 4;
}

void FlashUpdater::onPauseContinue()
{
    if (m_pauseState == 0) {
        m_pauseState = 1;
        m_animationTimer->stop();
        ui->Pause_Continue_Button->setText(QStringLiteral("Continue"));
        ui->Cancel_Button->setEnabled(true);
        return;
    }
    // The button's text tells a launch from a resume. A failed launch leaves m_pauseState at 1, so
    // Start can be pressed again.
    if (ui->Pause_Continue_Button->text() == QLatin1String("Start") && !launchUpgradeProgram())
        return;
    m_pauseState = 0;
    m_animationTimer->start(250);
    ui->Pause_Continue_Button->setText(QStringLiteral("Pause"));
    ui->Cancel_Button->setEnabled(false);
}

// The flags are set at once for the upload loops to see; close() follows a second later.
void FlashUpdater::onClose()
{
    m_closing = true;
    m_cancel = 1;
    QTimer::singleShot(1000, this, [this] { close(); });
}

void FlashUpdater::scheduleClose()
{
    QTimer::singleShot(1000, this, [this] { close(); });
}

void FlashUpdater::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (m_backgroundImages.isEmpty())
        return;
    QPainter painter(this);
    // Only the first image is drawn, stretched to the window whatever its proportions.
    painter.drawPixmap(0, 0, width(), height(), QPixmap(m_backgroundImages.first()));
}

void FlashUpdater::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        m_closing = true;
    // The reader only ends by itself at 100 %: a window closed before that ends it.
    if (m_percentReader->isRunning()) {
        m_percentReader->requestInterruption();
        m_percentReader->wait();
    }
    event->accept();
}
