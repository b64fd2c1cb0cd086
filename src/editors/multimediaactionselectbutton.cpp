/*
 * Offers media actions in a popup menu and converts between menu positions and stored codes in
 * both directions. setContext() fills the menu for a controller, setCurrentAction() then shows a
 * stored code, and a left click lets the user choose another; that call and a new choice both
 * announce the code. The conversions depend on the exact order of the menu, so entries and
 * mappings must change together.
 */
#include "editors/multimediaactionselectbutton.h"

#include "core/tbbuiltinactions.h"
#include "core/tbkeyimagemodels.h"
#include "core/tbmodelcatalogue.h"
#include "editors/tbselectorstyle.h"
#include "languageutilities.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

// The knob's codes: the knob turns the volume, or the playback.
constexpr int kKnobVolume = 18;
constexpr int kKnobPlayback = 22;
// The keypad menu's separator stands at this position.
constexpr int kKeypadSeparator = 4;

QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

bool isKeypad(const QString& controller)
{
    return controller == QLatin1String("Keypad");
}

bool isKnob(const QString& controller)
{
    return controller == QLatin1String("Knob");
}

}  // namespace

MultimediaActionSelectButton::MultimediaActionSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu), m_checkIcon(QString::fromLatin1(TBSelectorStyle::SelectedIcon))
{
    m_menu->setStyleSheet(TBSelectorStyle::menuStyleSheet(TBSelectorStyle::LabelRule::Without));
    setStyleSheet(TBSelectorStyle::buttonStyleSheet());
    setToolTip(translated("MultimediaOperation", "多媒体操作"));
}

// The menu was created without a parent, so the button has to delete it itself.
MultimediaActionSelectButton::~MultimediaActionSelectButton()
{
    m_menu->clear();
    delete m_menu;
}

// A controller that is neither keypad nor knob keeps the old menu. Apart from the combined knob
// entry, the text and current code are left for setCurrentAction() to set, so it should follow.
void MultimediaActionSelectButton::setContext(const QString& controller, const QString& deviceUUID,
                                              const QString& actionUUID)
{
    namespace B = TBBuiltInActions;
    m_controller = controller;
    m_deviceModel = deviceUUID;
    m_actionUUID = actionUUID;
    if (isKeypad(controller)) {
        m_menu->clear();
        m_menu->addAction(translated("Previous", "上一曲"));
        m_menu->addAction(translated("PlayOrPause", "播放/暂停"));
        m_menu->addAction(translated("Next", "下一曲"));
        m_menu->addAction(translated("Stop", "停止"));
        m_menu->addSeparator();
        m_menu->addAction(translated("Mute", "静音"));
        m_menu->addAction(translated("IncreaseVolume", "提高音量"));
        m_menu->addAction(translated("LowerVolume", "降低音量"));
    } else if (isKnob(controller)) {
        m_menu->clear();
        const bool oneEntry = TBModelCatalogue::row(deviceUUID).knobMediaSelector;
        if (oneEntry && actionUUID == B::Multimedia) {
            m_menu->addAction(translated("PlayOrPause", "播放/暂停") + QLatin1Char('/') + translated("Previous", "上一曲")
                              + QLatin1Char('/') + translated("Next", "下一曲"));
            // Code 0 is used here for its position: 22 maps to position 1, past the end of this
            // one-entry menu, and would be turned away. Listeners hear 0 first and then 22, the
            // value that stays.
            setCurrentAction(0);
            m_currentAction = kKnobPlayback;
            emit multimediaActionChanged(kKnobPlayback);
            return;
        }
        m_menu->addAction(translated("Volume", "音量"));
        if (!(oneEntry && actionUUID == B::Volume))
            m_menu->addAction(translated("Play", "播放"));
    }
}

// The separator takes position 4, so on a keypad Mute, code 4, stands at 5, and codes 5 and 6 at 6
// and 7. Other codes fall back to the first entry.
int MultimediaActionSelectButton::positionOf(int actionCode) const
{
    if (isKeypad(m_controller)) {
        if (actionCode >= 0 && actionCode < kKeypadSeparator)
            return actionCode;
        if (actionCode >= 4 && actionCode <= 6)
            return actionCode + 1;
        return 0;
    }
    if (isKnob(m_controller))
        return actionCode == kKnobPlayback ? 1 : 0;
    return 0;
}

// The reverse of positionOf(): keypad position 7 gives code 6. The separator and positions outside
// the keypad menu give 0.
int MultimediaActionSelectButton::codeAt(int position) const
{
    namespace B = TBBuiltInActions;
    if (isKeypad(m_controller)) {
        if (position >= 0 && position < kKeypadSeparator)
            return position;
        if (position > kKeypadSeparator && position <= 7)
            return position - 1;
        return 0;
    }
    if (isKnob(m_controller)) {
        // The W6 knobs send the one code of their action whatever is chosen.
        const bool codeModel = TBKeyImageModels::isW6(m_deviceModel);
        if (codeModel && m_actionUUID == B::Multimedia)
            return kKnobPlayback;
        if ((codeModel && m_actionUUID == B::Volume) || position == 0)
            return kKnobVolume;
        return position == 1 ? kKnobPlayback : 0;
    }
    return 0;
}

// A code outside the table shows the first entry and still passes unchanged.
void MultimediaActionSelectButton::setCurrentAction(int actionCode)
{
    m_currentIndex = positionOf(actionCode);
    const QList<QAction*> actions = m_menu->actions();
    // An empty menu ends here, and so does code 22 on a knob with a single entry; text, code and
    // listeners are left untouched.
    if (m_currentIndex >= actions.size())
        return;
    setText(actions.at(m_currentIndex)->text());
    m_currentAction = actionCode;
    emit multimediaActionChanged(actionCode);
}

// The base class isn't called, so the button doesn't go down and clicked() isn't emitted by the
// mouse. The menu is made at least as wide as the button before the release opens it.
void MultimediaActionSelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void MultimediaActionSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    TBSelectorStyle::markCurrent(m_menu, m_currentIndex, text(), m_checkIcon);
    m_menu->adjustSize();
    QAction* chosen = TBSelectorStyle::runMenu(m_menu, mapToGlobal(QPoint(0, height())));
    // A menu closed without a choice and the entry already shown both end here, without a signal.
    if (!chosen || chosen->text() == text())
        return;
    setText(chosen->text());
    // actions() includes the separator, as codeAt() expects: the last keypad entry is found at 7
    // and becomes code 6.
    m_currentIndex = m_menu->actions().indexOf(chosen);
    m_currentAction = codeAt(m_currentIndex);
    emit multimediaActionChanged(m_currentAction);
}
