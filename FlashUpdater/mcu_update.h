#pragma once

#include <QObject>

class FlashUpdater;

// Relays a write report from the window back to the window on the GUI
// thread; both connections are direct, so the report buffer outlives the call.
class MCU_Update : public QObject
{
    Q_OBJECT
public:
    explicit MCU_Update(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void my_Send_Data(unsigned char* data);

public slots:
    void my_Ready_Send_Data(FlashUpdater* window, unsigned char* data);
};
