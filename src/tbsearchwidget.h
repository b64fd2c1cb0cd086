#pragma once

#include <QWidget>

class ImagebtnBox;

// The action list's search bar. For now its action-hiding toggle and what the
// device switch calls.
class TBSearchWidget : public QWidget
{
    Q_OBJECT

public:
    // The main window's bar has the toggle; the icon library's has none.
    TBSearchWidget(QWidget* parent, bool showToggle);

    void setDeviceModel(const QString& deviceUUID);

    // Null when the bar was made without it.
    ImagebtnBox* imagebtnBox = nullptr;
};
