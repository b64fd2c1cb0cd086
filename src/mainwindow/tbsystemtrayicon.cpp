/*
 * Builds the tray icon's menu and turns clicks on the icon or its entries into signals. The
 * constructor fills the menu, leaving out the store and settings entries when the caller's flags
 * say so, and connects activated to the slot below. That slot opens the menu on a context click
 * and asks for the main window on a plain or double click.
 */
#include "mainwindow/tbsystemtrayicon.h"

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QIcon>
#include <QMenu>

TBSystemTrayIcon::TBSystemTrayIcon(bool showStore, bool showSetting, QObject* parent)
    : QSystemTrayIcon(parent)
{
    setIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/')
                                           + TBCoreConfiguration::getSoftwareIcon())));
    setToolTip(TBCoreConfiguration::getSoftwareName());

    LanguageUtilities* language = LanguageUtilities::instance();
    // A QMenu takes only a widget as parent and this class is none, so the menu has no owner and
    // the destructor has to release it.
    trayMenu = new QMenu();
    showAction = trayMenu->addAction(
        language->translate(QStringLiteral("ShowApp"), QStringLiteral("显示主界面")));
    connect(showAction, &QAction::triggered, this, [this] { emit sigShowTessaBoard(); });
    trayMenu->addSeparator();
    // Without the flag storeAction stays null, and the entry's separator is left out with it;
    // settingAction follows the same rule.
    if (showStore) {
        storeAction = trayMenu->addAction(
            language->translate(QStringLiteral("Store"), QStringLiteral("商店")));
        connect(storeAction, &QAction::triggered, this,
                [this] { emit sigShowStore(QStringLiteral("discover")); });
        trayMenu->addSeparator();
    }
    if (showSetting) {
        settingAction = trayMenu->addAction(
            language->translate(QStringLiteral("Setting"), QStringLiteral("设置")));
        connect(settingAction, &QAction::triggered, this, [this] { emit sigShowSetting(); });
        trayMenu->addSeparator();
    }
    exitAction = trayMenu->addAction(
        language->translate(QStringLiteral("Exit"), QStringLiteral("退出")));
    connect(exitAction, &QAction::triggered, this, [this] { emit sigExitTessaBoard(); });

    connect(this, &QSystemTrayIcon::activated, this, &TBSystemTrayIcon::activatedSystemTrayIcon);
}

TBSystemTrayIcon::~TBSystemTrayIcon()
{
    // The menu owns the actions added to it, so they go with it, once the event loop gets to the
    // deferred deletion.
    trayMenu->deleteLater();
}

void TBSystemTrayIcon::activatedSystemTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    // A double click can arrive as Trigger and then DoubleClick, so one gesture may emit
    // sigShowTessaBoard twice. Other reasons, such as a middle click, do nothing.
    switch (reason) {
    case QSystemTrayIcon::Context:
        trayMenu->exec(QCursor::pos());
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
        emit sigShowTessaBoard();
        break;
    default:
        break;
    }
}
