#pragma once

#include <QPushButton>

class QLabel;

// One tab of the controller row: a push button whose text sits in a
// word-wrapping label.
class TBControllerButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TBControllerButton(QWidget* parent);

    // Sets the label's text and tool tip; an empty text hides the label.
    void setLabelText(const QString& text);

    QLabel* textLabel = nullptr;
    // Background of the tab while it is not selected.
    QString backgroundColor;
    bool selected = false;
};
