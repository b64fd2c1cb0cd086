#pragma once

// Drives the modal menus of the selector buttons as a user does: a timer of
// the menu's own event loop finds the open menu, submenus open with the
// active action and Right, Return chooses, Escape dismisses.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace MenuKit {

inline QMenu* activeMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

inline QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// The texts of the entries, separators as "".
inline QStringList texts(QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions())
        list.append(a->isSeparator() ? QString() : a->text());
    return list;
}

inline QMenu* openSubmenu(QMenu* menu, const QString& title)
{
    QAction* entry = action(menu, title);
    if (!entry || !entry->menu())
        return nullptr;
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Right);
    return activeMenu() == entry->menu() ? entry->menu() : nullptr;
}

inline bool choose(QMenu* menu, const QString& text)
{
    QAction* entry = action(menu, text);
    if (!entry)
        return false;
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}

inline void dismiss(QMenu* menu)
{
    QTest::keyClick(menu, Qt::Key_Escape);
}

// Releases (after pressing) the mouse button on widget at pos, and runs
// drive on the menu that opens; false when none opened. A menu the driver
// left open is closed after 10 s, so a broken case fails instead of hanging.
inline bool clickWithMenu(QWidget* widget, const std::function<void(QMenu*)>& drive,
                          Qt::MouseButton button = Qt::LeftButton, QPoint releaseAt = QPoint())
{
    bool opened = false;
    QElapsedTimer since;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = activeMenu();
        if (!opened && menu) {
            opened = true;
            since.start();
            drive(menu);
        } else if (opened && menu && since.hasExpired(10000)) {
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        }
    });
    poll.start(10);
    const QPoint at = releaseAt.isNull() ? widget->rect().center() : releaseAt;
    QTest::mousePress(widget, button, Qt::NoModifier, widget->rect().center());
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
    return opened;
}

}  // namespace MenuKit
