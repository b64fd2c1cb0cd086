/*
 * Creates the tray icon, routes its show, store, settings and exit signals to the main window, and
 * makes it visible last, so a click finds the connections in place.
 */
#include "mainwindow/tessaboard.h"

#include "mainwindow/tbsystemtrayicon.h"

void TessaBoard::createSystemTrayIcon()
{
    trayIcon = new TBSystemTrayIcon(true, true, this);
    connect(trayIcon, &TBSystemTrayIcon::sigShowTessaBoard, this, &TessaBoard::showTessaBoard);
    connect(trayIcon, &TBSystemTrayIcon::sigShowStore, this, &TessaBoard::showStoreWindow);
    connect(trayIcon, &TBSystemTrayIcon::sigShowSetting, this, &TessaBoard::showSettingWindow);
    connect(trayIcon, &TBSystemTrayIcon::sigExitTessaBoard, this, &TessaBoard::exitTessaBoard);
    trayIcon->setVisible(true);
}
