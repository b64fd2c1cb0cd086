/*
 * A small label widget driven through two slots, so that a selection's size and position signals
 * can be connected to it directly.
 */
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The size label at the selection's top-left corner.
class Rect : public QWidget
{
    Q_OBJECT

public:
    explicit Rect(QWidget* parent);

    QString text() const { return m_text; }

public slots:
    void onPostionChange(int x, int y);
    void onSizeChange(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QString m_text;
};
