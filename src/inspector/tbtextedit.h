#pragma once

#include <QTextEdit>

// An editor for hexadecimal byte pairs ("01 0a 0F"): digits and a-f are typed
// with a space put between pairs, editing and moving keys work as usual,
// pasting does nothing and any other key is refused with an error box.
class TBTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TBTextEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
