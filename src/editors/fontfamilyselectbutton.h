#pragma once

#include <QIcon>
#include <QPushButton>
#include <QStringList>

class QMenu;

// The font family button of the title style popup: its menu lists the
// families registered at start-up and marks the one on the button.
class FontFamilySelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FontFamilySelectButton(QWidget* parent = nullptr);
    ~FontFamilySelectButton() override;

    QStringList families() const { return m_families; }

signals:
    void selectFontFamily(QString fontFamily);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QIcon m_checkIcon;
    // The family set from outside is the button's text; a release takes it.
    QString m_currentFamily;
    QMenu* m_menu = nullptr;
    QStringList m_families;
};
