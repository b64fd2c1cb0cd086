#pragma once

#include <QWidget>

// The installer window of the vMix template. For now the window alone: the
// inspector opens it from the vMix page and closes it on the quit path.
class vMixPluginInstaller : public QWidget
{
    Q_OBJECT

public:
    explicit vMixPluginInstaller(QWidget* parent = nullptr);
    void showInstaller();
};
