/*
 * A click on one of the wired buttons runs a public slot, and that slot only emits the matching
 * signal, so calling the slot directly has the same effect as a click. No capturing or saving
 * happens here. The constructor translates the tooltips once and fixes the widget's size.
 * onReferRectChanged later needs that size to place the widget beside the rectangle it is given.
 */
#include "screenshottool.h"

#include "languageutilities.h"
#include "snapgeometry.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>

namespace {

// The parent owns the button. A null name, an empty tip or a null icon skips its setting.
QPushButton* toolButton(QWidget* parent, const char* name, const QString& tip, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFixedSize(24, 24);
    if (name)
        button->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        button->setToolTip(tip);
    if (icon) {
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setIconSize(QSize(24, 24));
    }
    return button;
}

}  // namespace

ScreenshotTool::ScreenshotTool(LanguageUtilities* translator, QWidget* parent)
    : QWidget(parent), m_translator(translator ? translator : LanguageUtilities::instance())
{
    setMouseTracking(true);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(3, 2, 3, 2);
    // Hides QObject::tr inside the constructor, so these texts come from the translator's own
    // tables, with the Chinese text as the fallback.
    auto tr = [this](const char* key, const char* text) {
        return m_translator->translate(QLatin1String(key), QString::fromUtf8(text));
    };
    m_saveButton = toolButton(this, "save_button", tr("SaveScreenshot", "保存截图"), ":/images/save.png");
    m_cancelButton = toolButton(this, "cancel_button", tr("ExitScreenshot", "退出截图"), ":/images/cancel.png");
    m_completeButton =
        toolButton(this, "complete_button", tr("FinishScreenshot", "完成截图"), ":/images/complete.png");
    // A hidden widget takes no room in the layout, so this button does not widen the row.
    m_spareButton = toolButton(this, nullptr, QString(), nullptr);
    m_spareButton->hide();
    for (QPushButton* button : {m_saveButton, m_cancelButton, m_completeButton, m_spareButton})
        layout->addWidget(button);
    connect(m_saveButton, &QPushButton::clicked, this, &ScreenshotTool::saveCapture);
    connect(m_cancelButton, &QPushButton::clicked, this, &ScreenshotTool::cancelCapture);
    connect(m_completeButton, &QPushButton::clicked, this, &ScreenshotTool::completeCapture);
    // The QWidget selector also matches the buttons, since they are children of this widget.
    setStyleSheet(QStringLiteral("QWidget{ background-color: rgba(255, 255, 255, 160); }"));
    // Three visible buttons give a width of 3 + 24 + 5 + 24 + 5 + 24 + 3 = 88 and a height of 2 +
    // 24 + 2 = 28.
    adjustSize();
}

void ScreenshotTool::completeCapture()
{
    emit sig_completeCapture();
}

void ScreenshotTool::cancelCapture()
{
    emit sig_cancelCapture();
}

void ScreenshotTool::saveCapture()
{
    emit sig_saveCapture();
}

void ScreenshotTool::onReferRectChanged(QRect rect)
{
    // Covers the whole virtual desktop, so a selection reaching past the primary screen is not
    // limited to that screen.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    move(SnapGeometry::toolbarPlace(rect, size(), desktop));
}

void ScreenshotTool::paintEvent(QPaintEvent* event)
{
    // Without this a plain widget ignores its style sheet's background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

void ScreenshotTool::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}
