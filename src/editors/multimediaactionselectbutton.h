#pragma once

#include <QIcon>
#include <QPushButton>

class QMenu;

// The media action menu button. A key chooses one of seven media and volume
// keys; a knob whether it turns the volume or the playback. The value is the
// stored action code, which a menu position maps to.
class MultimediaActionSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MultimediaActionSelectButton(QWidget* parent = nullptr);
    ~MultimediaActionSelectButton() override;

    // Builds the menu of the cell's controller, model and action. A knob whose
    // model offers the combined entry for the media action announces the
    // playback code at once.
    void setContext(const QString& controller, const QString& deviceUUID, const QString& actionUUID);
    // Shows the code's entry and announces the code as passed in.
    void setCurrentAction(int actionCode);
    int currentAction() const { return m_currentAction; }
    QString controller() const { return m_controller; }
    QString deviceUUID() const { return m_deviceModel; }
    QString actionUUID() const { return m_actionUUID; }

signals:
    void multimediaActionChanged(int actionIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int positionOf(int actionCode) const;
    int codeAt(int position) const;

    QMenu* m_menu = nullptr;
    QIcon m_checkIcon;
    int m_currentIndex = 0;  // among the menu's actions, a separator counting
    QString m_controller;
    QString m_deviceModel;
    QString m_actionUUID;
    int m_currentAction = 0;
};
