/*
 * Puts check boxes into a combo box's popup list and paints the summary of the ticked ones itself.
 * Ticking a row updates the stored map, schedules a repaint and emits the whole map. Setting the
 * map from outside goes through the same rows and so emits too.
 */
#include "inspector/tbcomboboxwidget.h"

#include "inspector/mycheckbox.h"
#include "languageutilities.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QPainter>

TBComboBoxWidget::TBComboBoxWidget(QWidget* parent) : QComboBox(parent), m_list(new QListWidget(this))
{
    // Registering the map type lets the signal's argument travel through queued connections.
    qRegisterMetaType<QMap<QString, bool>>("QMap<QString,bool>");
    // The model goes first, so that setView finds the list already on the combo box's model; a
    // QListWidget cannot be given another one.
    setModel(m_list->model());
    setView(m_list);
    m_list->installEventFilter(this);
    for (const char* name : {"Win", "Shift", "Ctrl", "Alt"}) {
        const QString text = QString::fromLatin1(name);
        m_modifiers.insert(text, false);
        // The item has no text of its own; the check box laid over it shows the name.
        auto* item = new QListWidgetItem(m_list);
        auto* box = new MyCheckBox(text, m_list);
        m_list->setItemWidget(item, box);
        m_rows.append(box);
        connect(box, &QCheckBox::stateChanged, this, [this, text](int state) { onRowStateChanged(text, state); });
    }
}

QStringList TBComboBoxWidget::modifierNames() const
{
    QStringList names;
    for (const MyCheckBox* row : m_rows)
        names.append(row->text());
    return names;
}

void TBComboBoxWidget::setModifierSetting(const QMap<QString, bool>& modifiers)
{
    // Stored before the rows change, because each row that flips emits at once and must carry the
    // full new setting. Going from Win to Ctrl and Alt emits three times. Names absent from the
    // map are unticked.
    m_modifiers = modifiers;
    for (MyCheckBox* row : m_rows)
        row->setChecked(modifiers.value(row->text(), false));
}

void TBComboBoxWidget::onRowStateChanged(const QString& name, int state)
{
    update();
    m_modifiers[name] = state != Qt::Unchecked;
    emit sigUpdateModifierSetting(m_modifiers);
}

void TBComboBoxWidget::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QStringList on;
    for (const MyCheckBox* row : m_rows) {
        if (row->isChecked()) {
            on.append(row->text());
            m_modifiers[row->text()] = true;
        }
    }
    // The names follow the order of the rows, not of ticking: Alt ticked before Ctrl still gives
    // "Ctrl + Alt".
    m_displayText = on.isEmpty() ? LanguageUtilities::instance()->translate(QStringLiteral("SelectModifiers"),
                                                                           QStringLiteral("选择修饰键"))
                                 : on.join(QStringLiteral(" + "));
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_displayText);
}

void TBComboBoxWidget::showPopup()
{
    // The effect is a setting of the whole application, so its former value is put back after the
    // popup is shown.
    const bool animated = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QComboBox::showPopup();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animated);
}

bool TBComboBoxWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::Show) {
        // The list opens above the box.
        if (QWidget* frame = m_list->parentWidget())
            frame->move(frame->x(), mapToGlobal(QPoint(0, 0)).y() - frame->height());
    }
    return QComboBox::eventFilter(watched, event);
}
