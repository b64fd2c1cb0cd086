/*
 * Lets the user pick a family from a menu that is refilled at each left release, since the marked
 * entry depends on the text then on the button. The family list is taken once, in the constructor,
 * so fonts have to be registered before the button is made. A choice that differs is stored,
 * signalled and then shown.
 */
#include "editors/fontfamilyselectbutton.h"

#include "editors/fontstylewidget.h"
#include "editors/tbselectorstyle.h"
#include "languageutilities.h"

#include <QMenu>
#include <QMouseEvent>

FontFamilySelectButton::FontFamilySelectButton(QWidget* parent)
    : QPushButton(parent),
      m_checkIcon(QString::fromLatin1(TBSelectorStyle::SelectedIcon)),
      m_menu(new QMenu),
      m_families(registeredFontFamilies())
{
    m_menu->setStyleSheet(TBSelectorStyle::menuStyleSheet(TBSelectorStyle::LabelRule::Without));
    m_currentFamily = defaultFontFamily();
    setText(m_currentFamily);
    setStyleSheet(TBSelectorStyle::buttonStyleSheet());
    setToolTip(LanguageUtilities::instance()->translate(QStringLiteral("FontFamily"), QStringLiteral("字体")));
}

FontFamilySelectButton::~FontFamilySelectButton()
{
    m_menu->clear();
    delete m_menu;
}

void FontFamilySelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void FontFamilySelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_currentFamily = text();
    m_menu->clear();
    for (const QString& family : qAsConst(m_families))
        m_menu->addAction(family);
    // The first match ends the search, so a family listed twice gets one mark. With no match this
    // stays null and the menu has no default action.
    QAction* mark = nullptr;
    for (QAction* action : m_menu->actions()) {
        if (action->text() == m_currentFamily) {
            mark = action;
            break;
        }
    }
    if (mark)
        mark->setIcon(m_checkIcon);
    m_menu->setDefaultAction(mark);
    m_menu->adjustSize();
    QAction* chosen = TBSelectorStyle::runMenu(m_menu, mapToGlobal(QPoint(0, height())));
    if (chosen && chosen->text() != m_currentFamily) {
        m_currentFamily = chosen->text();
        // The button's text follows after this signal, so a slot should take the family from the
        // argument.
        emit selectFontFamily(m_currentFamily);
    }
    setText(m_currentFamily);
}
