// The plugins page: the built-in OBS Studio plugin switched on or off for the
// current model through its store cache entry.
#include "settings/tbsetting.h"

#include "TBStore/tbstore.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Builds the page with a hint label and the OBS checkbox, and carries a click on that box into the
// store cache. The page is made once with the box hidden; updateDeviceSettingsDisplay later shows
// it and sets its tick for models that have the switch, so this method must run before that one. A
// click writes the cache first and announces the change to the action list only after the write
// succeeded.
void TBSetting::buildPluginsPage()
{
    pluginsPage = newPage("PluginsPage");
    if (TBCoreConfiguration::getEditionLook() == TBCoreConfiguration::EditionLook::Tromval)
        pluginsPage->setStyleSheet(QStringLiteral(
            "QWidget { background-color: #323338; }QPushButton { color: rgb(255, 255, 255); background-color: "
            "rgb(50, 50, 50); border: 1px solid rgb(122, 122, 122); border-radius: 5px 5px 0px 0px; padding: 2px; "
            "}QPushButton:hover { background-color: rgb(70, 70, 70); }QPushButton:focus { outline: none; }"));
    pluginsPage->setAcceptDrops(true);
    // Events of the page pass through this object's eventFilter first, including the drops
    // accepted above.
    pluginsPage->installEventFilter(this);
    auto* outer = new QHBoxLayout(pluginsPage);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* column = new QVBoxLayout;
    outer->addStretch();
    outer->addLayout(column, 10);
    outer->addStretch();
    LanguageUtilities* language = LanguageUtilities::instance();
    pluginsTips = new QLabel(language->translate(QStringLiteral("PluginsPageTips"),
                                                 QStringLiteral("当前设备没有可启用的内置插件")),
                             pluginsPage);
    obsPluginCheckBox = new QCheckBox(
        language->translate(QStringLiteral("EnableOBSStudsioPlugin"), QStringLiteral("启用OBS Studio插件")), pluginsPage);
    obsPluginCheckBox->setObjectName(QStringLiteral("EnableOBSStudsioPlugin"));
    obsPluginCheckBox->setStyleSheet(QStringLiteral(
        "QCheckBox { color: rgb(255, 255, 255); }QCheckBox::indicator { width: 18px; height: 18px; }QCheckBox:focus "
        "{ outline: none; }"));
    obsPluginCheckBox->hide();
    // Bound to clicked, not toggled: setChecked from code does not emit clicked, so setting the
    // box for a new model or putting it back after a failed write causes no further write.
    connect(obsPluginCheckBox, &QCheckBox::clicked, this, &TBSetting::clickEnableOBSPluginCheckBox);
    column->addWidget(pluginsTips);
    column->addWidget(obsPluginCheckBox);
    column->addStretch();
}

void TBSetting::clickEnableOBSPluginCheckBox(bool checked)
{
    const QString folder(TBBuiltInActions::ObsStudioFolder);
    // The writer refuses a file it cannot read and says why; the box then
    // shows what the file still holds.
    if (!TBStore::updateStoreCache(QStringLiteral("plugins"), QStringLiteral("OBS Studio"), folder, QString(),
                                   QString(), checked ? QStringLiteral("install") : QStringLiteral("uninstall"))) {
        // The click has already flipped the box, so the opposite of checked is its earlier state.
        obsPluginCheckBox->setChecked(!checked);
        return;
    }
    // Receivers get the plugin's folder name, the plugins path in native form and the new state:
    // true for installed, false for uninstalled.
    emit sigUpdateActionList(folder, QDir::toNativeSeparators(Utilities::getProgramPath() + QStringLiteral("/plugins")),
                             checked);
}
