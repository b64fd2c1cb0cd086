/*
 * Declares a widget that reports its button clicks as signals and moves itself when it is told of
 * a new reference rectangle.
 */
#pragma once

#include <QRect>
#include <QWidget>

class LanguageUtilities;
class QPushButton;

// The toolbar under the selection: save to a file, cancel, complete.
class ScreenshotTool : public QWidget
{
    Q_OBJECT

public:
    ScreenshotTool(LanguageUtilities* translator, QWidget* parent);

signals:
    void sig_completeCapture();
    void sig_cancelCapture();
    void sig_saveCapture();

public slots:
    void completeCapture();
    void cancelCapture();
    void saveCapture();
    void onReferRectChanged(QRect rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Not owned. Passing null to the constructor selects the shared LanguageUtilities instance, so
    // this is set once construction is done.
    LanguageUtilities* m_translator = nullptr;
    QPushButton* m_completeButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_spareButton = nullptr;
};
