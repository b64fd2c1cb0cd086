#pragma once

#include <QPushButton>

// The media action menu button. For now it keeps its context and current
// action and declares what it reports; its menu comes with the media editors.
class MultimediaActionSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MultimediaActionSelectButton(QWidget* parent = nullptr);

    void setContext(const QString& controller, const QString& deviceUUID, const QString& actionUUID);
    void setCurrentAction(int actionIndex) { m_currentAction = actionIndex; }
    int currentAction() const { return m_currentAction; }
    QString controller() const { return m_controller; }
    QString deviceUUID() const { return m_deviceUUID; }
    QString actionUUID() const { return m_actionUUID; }

signals:
    void multimediaActionChanged(int actionIndex);

private:
    QString m_controller;
    QString m_deviceUUID;
    QString m_actionUUID;
    int m_currentAction = 0;
};
