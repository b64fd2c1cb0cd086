#pragma once

#include <QPushButton>

// The search bar's toggle of the action-hiding mode: on, the action list shows
// a check box per action; off, the choices are applied and stored per model.
class ImagebtnBox : public QPushButton
{
    Q_OBJECT

public:
    explicit ImagebtnBox(QWidget* parent = nullptr);

    // The value last passed to onToggled (read by the list's painting).
    bool isEditing = false;
    // The check-mark indent the list's painting leaves while editing.
    int indent = 0;
    bool isHovered = false;

public slots:
    void onToggled(bool checked);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
