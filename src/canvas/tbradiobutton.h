#pragma once

#include <QRadioButton>

class QLabel;

// A radio button whose text wraps: an inner label shows it beside the
// indicator, which stays vertically centred; the whole widget is clickable.
class TBRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit TBRadioButton(QWidget* parent);

    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QLabel* label = nullptr;
};
