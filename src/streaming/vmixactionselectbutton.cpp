/*
 * Fills a menu from a fixed table and lets the user pick from it with a left click on the button.
 * The table's order becomes the order of the menu's actions, and m_index is a position in both.
 * The menu's default action doubles as the memory of which entry carries the mark, which is
 * brought up to date just before the menu opens.
 */
#include "streaming/vmixactionselectbutton.h"

#include "languageutilities.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

struct Entry
{
    const char* key;
    const char* defaultText;
};

// The order is the key cell's: position n sends the n-th key of vMix's table.
const Entry Entries[] = {
    {"vMixRecord", "开始或停止记录"},
    {"vMixOutput", "启动或停止外部输出"},
    {"vMixStream", "启动或停止流"},
    {"vMixSetStreamServer", "设置推流服务器（URL）"},
    {"vMixSetStreamPassword", "设置推流密钥"},
    {"vMixMultiCorder", "启动或停止MultiCorder"},
    {"vMixPreviousInput", "预览上一个输入"},
    {"vMixNextInput", "预览下一个输入"},
    {"QuickPlay", "快速播放"},
    {"Toggle", "切换"},
    {"PlayOrPause", "播放/暂停"},
    {"vMixRestart", "重新开始"},
    {"vMixOutputImage", "拍摄输出的图像快照"},
};

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

} // namespace

vMixActionSelectButton::vMixActionSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu), m_markIcon(QStringLiteral(":/images/selected.png"))
{
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
        "QMenu::spearator { height: 2px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 3px 3px 3px 3px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"));
    setStyleSheet(QStringLiteral(
        "QPushButton {    background-color: rgb(61, 61, 61);   background-image: url(:/images/arrow_down_icon.png);   "
        "background-origin: content;   background-position: right;   background-repeat: no-repeat;   "
        "border: 1px solid rgb(122, 122, 122);   padding-right: 4px;   padding-left: 2px;   text-align: left;   "
        "font-size: 12px;   color: rgb(255, 255, 255);}"
        "QPushButton:hover { background-color: rgb(71, 71, 71); }"));
    setToolTip(translated("vMixActionSelectToolTips", "选择vMix快捷键"));
    for (const Entry& entry : Entries)
        m_menu->addAction(translated(entry.key, entry.defaultText));
}

vMixActionSelectButton::~vMixActionSelectButton()
{
    // The menu was created without a parent, so no other object deletes it.
    delete m_menu;
}

void vMixActionSelectButton::setCurrentIndex(int index)
{
    const QList<QAction*> actions = m_menu->actions();
    if (index < 0 || index >= actions.size())
        return;
    m_index = index;
    setText(actions.at(index)->text());
}

void vMixActionSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release is not passed on to QPushButton, so it opens the menu instead of emitting
    // clicked; other mouse buttons keep the usual handling.
    if (event->button() != Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The press made the button look down; the menu takes over from here.
    setDown(false);
    const QList<QAction*> actions = m_menu->actions();
    // The icon comes off the old entry before another gets it, so at most one entry is marked,
    // however often the index has changed since the last opening.
    if (QAction* previous = m_menu->defaultAction())
        previous->setIcon(QIcon());
    QAction* marked = nullptr;
    if (m_index >= 0 && m_index < actions.size()) {
        marked = actions.at(m_index);
    } else if (text().isEmpty()) {
        marked = actions.value(0);
    } else {
        for (QAction* action : actions) {
            if (action->text() == text()) {
                marked = action;
                break;
            }
        }
    }
    if (marked) {
        marked->setIcon(m_markIcon);
        m_menu->setDefaultAction(marked);
    }
    // An entry triggered while the menu is open (keyboard, accessibility)
    // counts as chosen even when exec does not return it.
    QAction* chosen = nullptr;
    // exec runs an event loop of its own, and the lambda writes to a local variable by reference,
    // so the connection must be cut before this method returns.
    const QMetaObject::Connection heard =
        connect(m_menu, &QMenu::triggered, this, [&chosen](QAction* action) { chosen = action; });
    if (QAction* picked = m_menu->exec(mapToGlobal(rect().bottomLeft())))
        chosen = picked;
    disconnect(heard);
    // Compared by text, not by position: a fresh button has index 0 but no text, so picking entry
    // 0 still sets the text and emits 0. Picking the entry already shown, or closing the menu,
    // emits nothing.
    if (!chosen || chosen->text() == text())
        return;
    m_index = actions.indexOf(chosen);
    // Index and text are in place before the signal, so a slot that asks for currentIndex gets the
    // new value.
    setText(chosen->text());
    emit vMixShortcutIndexChanged(m_index);
}
