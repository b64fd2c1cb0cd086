// Icon packs and store items that come and go: the icon library is told, and
// the store's cache and page keep in step.
#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "TBStore/tbiconlibrary.h"
#include "TBStore/tbstore.h"
#include "utilities.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

void TessaBoard::loadIconPack(QString iconPackName, QString iconPackPath)
{
    // With no icon library there is no list to bring up to date, so the call does nothing.
    if (iconLibrary)
        iconLibrary->loadIconPack(iconPackName, iconPackPath, false);
}

void TessaBoard::updateIconPack(QString iconPackName, QString iconPackPath)
{
    if (iconLibrary)
        iconLibrary->updateIconPack(iconPackName, iconPackPath);
}

void TessaBoard::uninstallIconPack(QString iconPackName, QString iconPackPath)
{
    // The library changes only its window; without it the pack folder goes,
    // and only from inside the icons folder.
    if (iconLibrary)
        iconLibrary->removeIconPack(iconPackName, iconPackPath);
    else
        Utilities::deleteInside(Utilities::getIconsPath(), iconPackPath + QDir::separator() + iconPackName);
}

void TessaBoard::uninstallScenes(QString scenesName, QString scenesPath)
{
    // The path and name come from the caller; deleteInside is given the profiles folder as the
    // boundary for the deletion.
    Utilities::deleteInside(Utilities::getProfilesPath(), scenesPath + QDir::separator() + scenesName);
}

void TessaBoard::onUninstallUpdateTessaBoardStoreDownloadedData(QString module, QString name)
{
    // With no store window, neither the cache nor the page is changed.
    if (!storeWindow)
        return;
    // Only plugins are looked up by device; the other modules are queried with an empty one.
    const QString device = module == QLatin1String("plugins") ? Utilities::getCurrentDevice() : QString();
    // A module other than the four below leaves this list empty, so there is no entry to find and
    // the title and both file values end up empty.
    QJsonArray entries;
    if (module == QLatin1String("plugins"))
        entries = TBStore::cachedPluginsForDevice(device);
    else if (module == QLatin1String("icons"))
        entries = TBStore::cachedIconPacksForDevice(device);
    else if (module == QLatin1String("music"))
        entries = TBStore::cachedMusicForDevice(device);
    else if (module == QLatin1String("sounds"))
        entries = TBStore::cachedSoundsForDevice(device);
    const QJsonObject entry = TBStore::entryNamed(entries, name);
    const QString title = entry.value(QStringLiteral("title")).toString();
    // The cache is updated even if the window is hidden or no title was found. The old entry must
    // be read before this call, because its title and file values are passed on.
    TBStore::updateStoreCache(module, title, name, entry.value(QStringLiteral("localFile")).toString(),
                              entry.value(QStringLiteral("serverFile")).toString(), QStringLiteral("uninstall"));
    // The page is told which item went by its title alone, so a message without one would name
    // nothing.
    if (storeWindow->isVisible() && !title.isEmpty())
        storeWindow->sendMessage({{QStringLiteral("tessaboardStoreModule"), module},
                                  {QStringLiteral("tessaboardStoreEvent"), QStringLiteral("uninstall")},
                                  {QStringLiteral("payload"), QJsonObject{{QStringLiteral("title"), title}}}});
}
