#pragma once

#include <QString>
#include <QStringList>

// The system clipboard. Callable from any thread: the work is done on the GUI
// thread, and a caller on another thread waits for it.
class WinClipboard
{
public:
    // The text stays on the clipboard afterwards.
    static void copy(const QString& text);
    static void clearClipboard();
    // The key names (as the key-name table spells them) of the combination
    // that pastes into the focused application.
    static QStringList getPasteCommand();
};
