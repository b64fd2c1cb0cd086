#pragma once

#include <QHash>
#include <QLabel>
#include <QWidget>

class VirtualDeck;

// The deck on screen: the key images it received, and press and release on
// mouse clicks; knobs turn with the wheel and press with a click, strips take
// a horizontal drag.
class VirtualDeckWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VirtualDeckWindow(VirtualDeck* deck, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showImage(int type, int key, const QByteArray& data);
    void clearKey(int key);

    VirtualDeck* m_deck;
    QHash<int, QLabel*> m_keys;       // key location -> cell
    QHash<QObject*, int> m_knobIndex;
    QHash<QObject*, int> m_stripIndex;
    int m_dragStartX = 0;
    QLabel* m_lamp = nullptr;
    QLabel* m_status = nullptr;
};
