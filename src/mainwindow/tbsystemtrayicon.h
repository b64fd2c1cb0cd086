#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;

// The notification-area icon: the way back to the hidden main window and the
// way to quit. It only emits signals; the main window decides what they do.
class TBSystemTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    TBSystemTrayIcon(bool showStore, bool showSetting, QObject* parent = nullptr);
    ~TBSystemTrayIcon() override;

    QMenu* menu() const { return trayMenu; }

signals:
    void sigShowTessaBoard();
    void sigShowStore(QString defaultDisplay);
    void sigShowSetting();
    void sigExitTessaBoard();

public slots:
    void activatedSystemTrayIcon(QSystemTrayIcon::ActivationReason reason);

private:
    QMenu* trayMenu = nullptr;
    QAction* showAction = nullptr;
    QAction* storeAction = nullptr;
    QAction* settingAction = nullptr;
    QAction* exitAction = nullptr;
};
