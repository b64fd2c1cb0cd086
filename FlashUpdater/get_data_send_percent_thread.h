#pragma once

#include <QString>
#include <QThread>

// Reads the outside upgrade program's progress, the first byte of
// "Send_Data_Percent" in the user's runtime folder, every 10 ms until it is 100.
class Get_Data_Send_Percent_thread : public QThread
{
    Q_OBJECT
public:
    explicit Get_Data_Send_Percent_thread(QObject* parent = nullptr) : QThread(parent) {}

    // $XDG_RUNTIME_DIR/Send_Data_Percent (else Qt's runtime location): the
    // user's own, so no other user's object can stand in for it.
    static QString percentFilePath();

signals:
    void Send_Data_Percent_Signal(int percent);

protected:
    void run() override;
};
