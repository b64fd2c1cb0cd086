#pragma once

#include <QPushButton>

class QLabel;

// A pack's header in the icon library: the arrow that says whether the pack's
// grid is open, the pack's icon and its name with the icon count. The library
// owns the open state; the header only shows it.
class TBIconLibraryCategory : public QPushButton
{
    Q_OBJECT

public:
    explicit TBIconLibraryCategory(QWidget* parent = nullptr);

    // The text is shown as it is: a pack's name is outside input, never markup.
    void setHeaderText(const QString& text);
    void setHeaderIcon(const QPixmap& pixmap);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded; }

    QLabel* arrowLabel = nullptr;
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshArrow();

    bool hovered = false;
    bool expanded = false;
};
