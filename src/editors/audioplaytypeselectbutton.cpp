/*
 * Builds a fixed menu once, from a table of codes and labels, and keeps its actions, the list of
 * their codes and the current position in step. Setting a value turns a code into a position and
 * shows that label without a signal. A left release runs the menu and turns the chosen position
 * back into a code for the signal.
 */
#include "editors/audioplaytypeselectbutton.h"

#include "core/tbcoreconfiguration.h"
#include "editors/tbselectorstyle.h"
#include "languageutilities.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

struct PlayType
{
    int code;
    const char* key;
    const char* chinese;
};

constexpr int kOverlap = 1;
constexpr PlayType kPlayTypes[] = {
    {0, "PlayOrStop", "播放/停止"},
    {kOverlap, "PlayOrOverlap", "播放/重叠"},
    {2, "PlayOrReplay", "播放/重启"},
    {3, "LoopOrStop", "循环/停止"},
};

QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

}  // namespace

AudioPlayTypeSelectButton::AudioPlayTypeSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu), m_checkIcon(QString::fromLatin1(TBSelectorStyle::SelectedIcon))
{
    m_menu->setStyleSheet(TBSelectorStyle::menuStyleSheet(TBSelectorStyle::LabelRule::Without));
    const bool overlap = TBCoreConfiguration::isPlayOverlapOffered();
    for (const PlayType& type : kPlayTypes) {
        // An entry left out shifts those after it: without overlap m_codes is {0, 2, 3}, so code 2
        // stands at position 1. Action and code are added together because one position indexes
        // both.
        if (type.code == kOverlap && !overlap)
            continue;
        m_menu->addAction(translated(type.key, type.chinese));
        m_codes.append(type.code);
    }
    setStyleSheet(TBSelectorStyle::buttonStyleSheet());
    setToolTip(translated("SelectAudioPlaybackType", "选择音频播放类型"));
}

AudioPlayTypeSelectButton::~AudioPlayTypeSelectButton()
{
    m_menu->clear();
    delete m_menu;
}

void AudioPlayTypeSelectButton::setCurrentIndex(int index)
{
    const int position = m_codes.indexOf(index);
    if (position < 0)
        return;
    m_currentIndex = position;
    setText(m_menu->actions().at(position)->text());
}

void AudioPlayTypeSelectButton::mousePressEvent(QMouseEvent* event)
{
    // The menu gets at least the button's width before the release opens it.
    if (event->button() == Qt::LeftButton && m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void AudioPlayTypeSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    TBSelectorStyle::markCurrent(m_menu, m_currentIndex, text(), m_checkIcon);
    m_menu->adjustSize();
    QAction* chosen = TBSelectorStyle::runMenu(m_menu, mapToGlobal(QPoint(0, height())));
    // Labels are compared, so picking the entry already shown sends nothing.
    if (!chosen || chosen->text() == text())
        return;
    setText(chosen->text());
    m_currentIndex = m_menu->actions().indexOf(chosen);
    emit audioPlayTypeChanged(m_codes.at(m_currentIndex));
}
