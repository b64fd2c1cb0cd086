#pragma once

#include <QComboBox>
#include <QMap>

class MyCheckBox;
class QListWidget;

// The modifier-key picker: a drop-down list of "Win", "Shift", "Ctrl" and "Alt"
// check boxes that opens above the box and shows the ticked ones joined by " + ".
class TBComboBoxWidget : public QComboBox
{
    Q_OBJECT

public:
    explicit TBComboBoxWidget(QWidget* parent = nullptr);

    void setModifierSetting(const QMap<QString, bool>& modifiers);
    QMap<QString, bool> modifierSetting() const { return m_modifiers; }
    QStringList modifierNames() const;

    void showPopup() override;

signals:
    void sigUpdateModifierSetting(QMap<QString, bool> map);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onRowStateChanged(const QString& name, int state);

    QListWidget* m_list = nullptr;
    QList<MyCheckBox*> m_rows;
    QMap<QString, bool> m_modifiers;
    QString m_displayText;
};
