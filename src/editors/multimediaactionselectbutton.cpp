#include "editors/multimediaactionselectbutton.h"

MultimediaActionSelectButton::MultimediaActionSelectButton(QWidget* parent) : QPushButton(parent)
{
}

void MultimediaActionSelectButton::setContext(const QString& controller, const QString& deviceUUID,
                                              const QString& actionUUID)
{
    m_controller = controller;
    m_deviceUUID = deviceUUID;
    m_actionUUID = actionUUID;
}
