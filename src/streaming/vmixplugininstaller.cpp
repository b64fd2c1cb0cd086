#include "streaming/vmixplugininstaller.h"

vMixPluginInstaller::vMixPluginInstaller(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vMixPluginInstaller"));
}

void vMixPluginInstaller::showInstaller()
{
    show();
    raise();
    activateWindow();
}
