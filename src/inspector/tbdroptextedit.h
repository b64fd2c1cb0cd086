#pragma once

#include <QTextEdit>

// A path field that takes a file or folder dropped from another widget or
// program; anything that is not an existing local file or folder is refused.
class TBDropTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TBDropTextEdit(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
