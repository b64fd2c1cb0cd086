/*
 * Shows a virtual deck as a grid of labels and turns mouse input on them into deck events. Images,
 * clears, lamp text and plug state arrive as signals from the deck and change the labels. In the
 * other direction, plain labels have no click signals, so the window filters their events and
 * calls sendEvent on the deck. The lookup tables filled in the constructor tie both paths
 * together. The window keeps using the deck pointer after construction, so the deck must outlive
 * its input.
 */
#include "virtualdeckwindow.h"

#include "virtualdeck.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// The knob style's 36px radius is half of this, which makes the knob round; change both together.
constexpr int CellSize = 72;
}

VirtualDeckWindow::VirtualDeckWindow(VirtualDeck* deck, QWidget* parent)
    : QWidget(parent), m_deck(deck)
{
    const VirtualDeckConfig& c = deck->config();
    setWindowTitle(QStringLiteral("VirtualDeck %1 (%2)").arg(c.model, c.serial));
    auto* outer = new QVBoxLayout(this);

    auto* grid = new QGridLayout;
    for (const VirtualDeckConfig::Key& k : c.keys) {
        auto* cell = new QLabel(QString::number(k.location));
        cell->setFixedSize(CellSize, CellSize);
        cell->setAlignment(Qt::AlignCenter);
        cell->setStyleSheet(QStringLiteral("background:#202020;color:#808080;border:1px solid #404040;"));
        cell->installEventFilter(this);
        // The property marks the label as a key for eventFilter and carries the location to
        // report.
        cell->setProperty("keyLocation", k.location);
        grid->addWidget(cell, k.row, k.column);
        // If two keys shared a location, the later cell would take the images, while clicks on
        // both would still report it.
        m_keys.insert(k.location, cell);
    }
    outer->addLayout(grid);

    if (!c.knobs.isEmpty() || !c.strips.isEmpty()) {
        auto* controls = new QHBoxLayout;
        for (int i = 0; i < c.knobs.size(); ++i) {
            auto* knob = new QLabel(QStringLiteral("knob %1").arg(i + 1));
            knob->setFixedSize(CellSize, CellSize);
            knob->setAlignment(Qt::AlignCenter);
            knob->setStyleSheet(QStringLiteral("background:#303030;color:#c0c0c0;border-radius:36px;"));
            knob->installEventFilter(this);
            // Stores the zero-based index into the config's knobs, though the label counts from 1.
            // The config is read again on each event, so its knob and strip lists must not shrink
            // while the window is in use.
            m_knobIndex.insert(knob, i);
            controls->addWidget(knob);
        }
        for (int i = 0; i < c.strips.size(); ++i) {
            auto* strip = new QLabel(QStringLiteral("strip %1: drag").arg(i + 1));
            strip->setFixedSize(CellSize * 3, CellSize / 2);
            strip->setAlignment(Qt::AlignCenter);
            strip->setStyleSheet(QStringLiteral("background:#303040;color:#c0c0c0;"));
            strip->installEventFilter(this);
            m_stripIndex.insert(strip, i);
            controls->addWidget(strip);
        }
        outer->addLayout(controls);
    }
    if (c.lamp) {
        m_lamp = new QLabel(QStringLiteral("lamp: no command yet"));
        outer->addWidget(m_lamp);
    }
    m_status = new QLabel(QStringLiteral("plugged"));
    outer->addWidget(m_status);

    connect(deck, &VirtualDeck::sigImage, this, &VirtualDeckWindow::showImage);
    connect(deck, &VirtualDeck::sigClear, this, &VirtualDeckWindow::clearKey);
    connect(deck, &VirtualDeck::sigClearAll, this, [this] {
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it)
            clearKey(it.key());
    });
    // The label exists only for a lamp config, hence the null test.
    connect(deck, &VirtualDeck::sigLamp, this, [this](const QString& text) {
        if (m_lamp)
            m_lamp->setText(QStringLiteral("lamp: %1").arg(text));
    });
    connect(deck, &VirtualDeck::sigPlugged, this, [this](bool plugged) {
        m_status->setText(plugged ? QStringLiteral("plugged") : QStringLiteral("unplugged"));
    });
}

void VirtualDeckWindow::showImage(int type, int key, const QByteArray& data)
{
    if (type != ImageStruct::KeyImage && type != ImageStruct::SecondaryScreenImage)
        return;
    // An unknown key yields a null pointer, and data that does not decode leaves the old picture
    // in place.
    QLabel* cell = m_keys.value(key);
    QPixmap pix;
    if (!cell || !pix.loadFromData(data))
        return;
    cell->setPixmap(pix.scaled(cell->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void VirtualDeckWindow::clearKey(int key)
{
    // Setting text on a QLabel also drops its pixmap, so this removes the image and brings the
    // location number back.
    if (QLabel* cell = m_keys.value(key))
        cell->setText(QString::number(key));
}

bool VirtualDeckWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Knobs and strips lack this property, so they give an invalid QVariant and fall through to
    // the lookups below.
    const QVariant key = watched->property("keyLocation");
    if (key.isValid()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_deck->sendEvent(key.toInt(), 1);
        else if (event->type() == QEvent::MouseButtonRelease)
            m_deck->sendEvent(key.toInt(), 0);
        return QWidget::eventFilter(watched, event);
    }
    if (m_knobIndex.contains(watched)) {
        const VirtualDeckConfig::Knob k = m_deck->config().knobs.at(m_knobIndex.value(watched));
        if (event->type() == QEvent::MouseButtonPress)
            m_deck->sendEvent(k.press, 1);
        else if (event->type() == QEvent::MouseButtonRelease)
            m_deck->sendEvent(k.press, 0);
        else if (event->type() == QEvent::Wheel) {
            // Only the sign matters: a delta of 120 sends one plus event and -240 one minus event.
            // A purely horizontal scroll has 0 here and sends nothing.
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (dy != 0)
                m_deck->sendEvent(dy > 0 ? k.plus : k.minus, 1);
            // Consumes the wheel event, so it does not go on to the label or its parents.
            return true;
        }
    } else if (m_stripIndex.contains(watched)) {
        const VirtualDeckConfig::Strip s = m_deck->config().strips.at(m_stripIndex.value(watched));
        // The cast pointer is read only in the press and release branches, where the event is a
        // mouse event.
        auto* me = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragStartX = me->x();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The direction comes from the distance between press and release: from x 40 to 55 is
            // 15 and sends right, from 40 to 45 is below 10 and sends nothing. One start position
            // serves all strips, as a drag begins with its own press.
            const int dx = me->x() - m_dragStartX;
            if (qAbs(dx) >= 10)
                m_deck->sendEvent(dx > 0 ? s.right : s.left, 1);
        }
    }
    return QWidget::eventFilter(watched, event);
}
