// The calculator's screen styles and the device picture's toggle: their
// controls, the deck's style reports and what the user picks.
#include "canvas/tbdevicedisplaywidget.h"

#include "canvas/tbdevicegeometry.h"
#include "canvas/tbpages.h"
#include "imagestruct.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "media/tbuploaddialog.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {

using G = TBKnobLayoutGeometry;

const char* const StyleComboStyle =
    "QComboBox {   padding: 2px;   border-style: solid;   border-width: 1px;   border-color: #2D2D2D;   "
    "border-radius: 6px;   background-color: #3d3d3d;   color: white;}QComboBox QAbstractItemView {   "
    "background-color: #2D2D2D;   color: #FFFFFF;   border-radius: 6px;   font-size: 12px;   outline:0px;}";
const char* const StyleApplyStyle =
    "QPushButton {   border-style: outset;   border-radius: 3px;   padding: 6px;}QPushButton:hover {   "
    "background-color: #148CD2;}QPushButton:pressed {   background-color: #005CA3;}";

// The deck's display-style reports.
constexpr int KeystrokeView = 170;
// Values of the deck's reports, compared in applyDeviceMode. KeystrokeView is 170 here and 3 in
// the mode deck code; both are local to their file and must not be mixed.
constexpr int CalculatorStyles = 187;
constexpr int DigitStyles = 204;

QString stylePreviewPath(int styleMode, int index)
{
    if (styleMode == CalculatorStyles)
        return QStringLiteral(":/images/caclu-ca/caclu%1.png").arg(index + 1);
    if (styleMode == DigitStyles)
        return QStringLiteral(":/images/caclu-dig/caclu%1.png").arg(index + 1);
    return QString();
}

// The style last sent to a deck, for the whole process: the same style is not
// sent twice in a row.
int lastStyleSent = -1;
// Which of its two pictures the device picture shows, for the whole process.
bool widePicture = false;

// A layout has no visibility of its own, so its widgets are switched one by one, with recursion
// into nested layouts. A widget's inner layout is not entered, since children follow their parent.
// Spacers match neither case, and a null layout is accepted because the page bar may not exist.
void setLayoutWidgetsVisible(QLayout* layout, bool visible)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            w->setVisible(visible);
        else if (QLayout* nested = item->layout())
            setLayoutWidgetsVisible(nested, visible);
    }
}

} // namespace

// Builds the preview, the style list and the apply button, then hides them until applyDeviceMode
// gets a style report. Label, list and button have no parent yet and receive one when buildLayout
// installs the outer layout.
void TBDeviceDisplayWidget::buildStyleControls(QBoxLayout* outer)
{
    stylePreviewLabel = new QLabel;
    stylePreviewLabel->setAlignment(Qt::AlignCenter);
    stylePreviewLabel->setScaledContents(true);
    stylePreviewLabel->setFixedSize(G::StylePreviewWidth, G::StylePreviewHeight);

    styleComboBox = new QComboBox;
    for (int i = 1; i <= G::StyleCount; ++i)
        styleComboBox->addItem(QStringLiteral("Style %1").arg(i), QString());
    styleComboBox->setFixedSize(110, 30);
    // The line edit allows the current text to be centred; being read-only, it limits the user to
    // the entries of the list. The combo box takes ownership of it.
    auto* edit = new QLineEdit;
    styleComboBox->setLineEdit(edit);
    edit->setAlignment(Qt::AlignCenter);
    edit->setReadOnly(true);
    styleComboBox->setStyleSheet(QLatin1String(StyleComboStyle));
    // Restores the stored choice. This does not run onStyleChosen, because activated is emitted
    // for a pick by the user and not for an index set in code.
    styleComboBox->setCurrentIndex(Utilities::getModeStyleIndex());
    connect(styleComboBox, QOverload<int>::of(&QComboBox::activated), styleComboBox,
            [this](int index) { onStyleChosen(index); }, Qt::DirectConnection);

    uploadDialog = new TBUploadDialog(this);
    uploadDialog->hide();
    // The dialog is created just before this connection, so the slot finds it in place. With the
    // default connection type, a signal emitted from another thread is queued to this widget's
    // thread.
    connect(this, &TBDeviceDisplayWidget::sigShowUploadProgressDialog, this,
            &TBDeviceDisplayWidget::onShowUploadProgressDialog);

    styleApplyButton = new QPushButton;
    styleApplyButton->setFixedSize(28, 30);
    styleApplyButton->setIcon(QIcon(QStringLiteral(":/images/apply.png")));
    styleApplyButton->setIconSize(QSize(28, 28));
    styleApplyButton->setStyleSheet(QLatin1String(StyleApplyStyle));
    connect(styleApplyButton, &QPushButton::clicked, styleApplyButton, [this]() { onStyleApplied(); },
            Qt::DirectConnection);

    auto* previewRow = new QHBoxLayout;
    previewRow->addStretch();
    previewRow->addWidget(stylePreviewLabel);
    previewRow->addStretch();
    auto* comboRow = new QHBoxLayout;
    comboRow->setSpacing(4);
    comboRow->addStretch();
    comboRow->addWidget(styleComboBox);
    comboRow->addWidget(styleApplyButton);
    comboRow->addStretch();
    outer->addLayout(previewRow);
    outer->addLayout(comboRow);
    // The picture starts with the keys visible, so the controls stay out of sight until the deck
    // reports a style mode.
    stylePreviewLabel->hide();
    styleComboBox->hide();
    styleApplyButton->hide();
}

// Changes the preview and stores the index, but sends nothing. The deck learns of the choice when
// the apply button is pressed.
void TBDeviceDisplayWidget::onStyleChosen(int index)
{
    stylePreviewLabel->setPixmap(QPixmap(stylePreviewPath(styleMode, index)));
    Utilities::setModeStyleIndex(index);
}

void TBDeviceDisplayWidget::onStyleApplied()
{
    const int index = styleComboBox->currentIndex();
    // The remembered value starts at -1, which is no list index, so the first choice passes.
    // Pressing apply again with the same index ends here.
    if (index == lastStyleSent)
        return;
    lastStyleSent = index;
    if (!device)
        return;
    ImageStruct packet;
    packet.packetType = ImageStruct::CommandPacket;
    packet.keyLocation = index + 1;
    // The style travels as one raw byte after the three letters, counted from 1. Index 2 gives the
    // four bytes 'M', '_', 'V' and 0x03, and the same 3 in keyLocation.
    packet.data = QByteArray("M_V") + char(index + 1);
    // Held until the function returns, so the append happens under the send mutex. The packet is
    // built beforehand to keep the locked part short.
    QMutexLocker lock(&deviceSendMutex());
    device->appendSendData(QList<ImageStruct>{packet}, false);
}

void TBDeviceDisplayWidget::onShowUploadProgressDialog()
{
    uploadDialog->setDevice(device);
    uploadDialog->show();
}

// Puts the toggle at the left edge and centres the given layout in the remaining width with a
// stretch on either side. The returned row has no parent, so the caller must install it.
QLayout* TBDeviceDisplayWidget::wrapWithPictureToggle(QLayout* outer)
{
    pictureToggleButton = new QPushButton(this);
    pictureToggleButton->setFixedSize(G::PictureToggleWidth, G::PictureToggleHeight);
    pictureToggleButton->setIcon(QIcon(QStringLiteral(":/images/RJ10_btn1.png")));
    pictureToggleButton->setIconSize(QSize(G::PictureToggleWidth, G::PictureToggleHeight));
    connect(pictureToggleButton, &QPushButton::clicked, this, &TBDeviceDisplayWidget::onPictureToggled);
    auto* wrapper = new QHBoxLayout;
    wrapper->setContentsMargins(0, 0, 0, 0);
    wrapper->addWidget(pictureToggleButton);
    wrapper->addStretch();
    wrapper->addLayout(outer);
    wrapper->addStretch();
    return wrapper;
}

void TBDeviceDisplayWidget::onPictureToggled()
{
    if (mainWindow && devicePictureLabel) {
        // The state being switched to. Icon, picture and window sizes below all follow from it,
        // and widePicture itself changes at the end.
        const bool wide = !widePicture;
        pictureToggleButton->setIcon(
            QIcon(wide ? QStringLiteral(":/images/RJ10_btn2.png") : QStringLiteral(":/images/RJ10_btn1.png")));
        devicePictureLabel->setFixedSize(wide ? G::WidePictureWidth : G::PictureWidth, G::PictureHeight);
        devicePictureLabel->setPixmap(
            QPixmap(wide ? QStringLiteral(":/images/RJ10_2.png") : QStringLiteral(":/images/RJ10_1.png")));
        // The minimum is set before the animation starts. On the way back it must drop from 1450
        // to 1200 first, or the window could not shrink that far. On the way out a window 1200
        // wide is raised to 1450 at once, and the animation covers the rest up to 1600.
        mainWindow->setMinimumSize(wide ? QSize(1450, 800) : QSize(1200, 800));
        auto* animation = new QPropertyAnimation(mainWindow, "size", mainWindow);
        animation->setDuration(120);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(mainWindow->size());
        animation->setEndValue(wide ? QSize(1600, 800) : QSize(1200, 800));
        // The lambda captures this copy and not the widget, so the animation can go on if this
        // widget is destroyed. The window is both parent and context, so the animation and its
        // connection end with it.
        QWidget* window = mainWindow;
        connect(animation, &QPropertyAnimation::valueChanged, window, [window]() { window->update(); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        // Keeps the overlay at the picture's right edge. It relies on the new fixed width set
        // above, which width() already returns here.
        devicePictureOverlay->move(devicePictureLabel->width() - G::PictureOverlayWidth, 0);
    }
    widePicture = !widePicture;
}

// Acts on a style report from the deck. Report 170 brings back keys and page bar, while 187 and
// 204 replace them with the style controls. Another value is stored in styleMode and changes
// nothing else.
void TBDeviceDisplayWidget::applyDeviceMode(int mode)
{
    // Stored first, because onStyleChosen uses it to find the preview folder when the user picks
    // an entry later.
    styleMode = mode;
    QLayout* pageBar = pages ? pages->layout() : nullptr;
    if (mode == KeystrokeView) {
        refreshDisplay();
        for (QWidget* w : {static_cast<QWidget*>(stylePreviewLabel), static_cast<QWidget*>(styleComboBox),
                           static_cast<QWidget*>(styleApplyButton)}) {
            // The controls are built for one layout family only, so the pointers may be null for
            // other models.
            if (w)
                w->hide();
        }
        showLayoutWidgets(mainLayout);
        showLayoutWidgets(pageBar);
        // Set before loadCurrentProfile, so the flag already has its new value while the profile
        // loads.
        rebuildPageBar = true;
        loadCurrentProfile();
        if (propertyInspector)
            propertyInspector->showSelectActionTipsWidget();
    } else if (mode == CalculatorStyles || mode == DigitStyles) {
        hideLayoutWidgets(mainLayout);
        hideLayoutWidgets(pageBar);
        if (stylePreviewLabel && styleComboBox && styleApplyButton) {
            // The preview is reloaded even if the index is unchanged, since the two style modes
            // use different folders. At index 0 a change from 187 to 204 goes from
            // caclu-ca/caclu1.png to caclu-dig/caclu1.png.
            stylePreviewLabel->setPixmap(QPixmap(stylePreviewPath(mode, styleComboBox->currentIndex())));
            stylePreviewLabel->show();
            styleComboBox->show();
            styleApplyButton->show();
        }
        rebuildPageBar = false;
        if (propertyInspector)
            propertyInspector->resetToSelectActionTips();
    }
}

void TBDeviceDisplayWidget::hideLayoutWidgets(QLayout* layout)
{
    setLayoutWidgetsVisible(layout, false);
}

void TBDeviceDisplayWidget::showLayoutWidgets(QLayout* layout)
{
    setLayoutWidgetsVisible(layout, true);
}

// Follows a mode change reported by the deck. The values 49, 50 and 51 equal 0x31, 0x32 and 0x33,
// the bytes switchMode sends. Another value selects no button and is ignored.
void TBDeviceDisplayWidget::syncModeButton(int keyValue)
{
    QAbstractButton* button = keyValue == 49   ? screensaverModeButton
                              : keyValue == 50 ? keystrokeModeButton
                              : keyValue == 51 ? gifDisplayModeButton
                                               : nullptr;
    // The flag is cleared only for a switch that happens: left cleared, it
    // would keep the user's next switch from the deck.
    if (!button || button->isChecked())
        return;
    // Must come before setChecked, which runs onModeChanged and normally switchMode before it
    // returns. For 49 the screensaver view opens without 0x31 going back to the deck; for 50 the
    // byte is sent regardless, because the keystroke branch does not consult the flag.
    sendModeCommand = false;
    button->setChecked(true);
}
