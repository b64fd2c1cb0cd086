#pragma once

#include <QWidget>

// The action list's search bar. For now only what the device switch calls.
class TBSearchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBSearchWidget(QWidget* parent = nullptr);

    void setDeviceModel(const QString& deviceUUID);
};
