#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "tbtypes.h"

class QLabel;
class QMimeData;
class QMouseEvent;
class ZipManager;
class TBActionTreeWidgetItemDelegate;
class TBMainWindowServices;
class TBSearchWidget;

// The action list: top-level rows are categories, their children the actions
// of the built-in and installed plugins that the user drags onto a deck. Every
// row that was ever added stays in the tree; the rebuild only shows and hides
// rows for the model shown, the chosen controller, the search text and the
// editing mode.
//
// Split by concern: tbactiontreewidget.cpp (construction, rows, names),
// tbactiontreewidget_models.cpp (which built-in action is offered on which
// model, and the built-in categories), tbactiontreewidget_input.cpp (press,
// toggling and the drag), tbactiontreewidget_filter.cpp (the rebuild and its
// entry points), tbactiontreewidget_packages.cpp (plugin packages: install,
// update, show, hide, uninstall and the rows' context menu).
class TBActionTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    // Data of column 0 of every row.
    enum ItemRole {
        IsCategoryRole = Qt::UserRole,  // bool
        IconPathRole,                   // icon file or resource
        DisplayNameRole,                // category name or localised action name
        ExpandedRole,                   // category rows: the expanded state
        ActionJsonRole = ExpandedRole,  // action rows: the manifest's action object
        PluginManifestRole,             // the plugin's whole manifest
        PluginsFolderRole,              // the folder that holds the plugin folder
        PluginFolderRole,               // the plugin folder name (on the Custom row: its first plugin)
        DeviceModelsRole                // models the action is offered for
    };

    TBActionTreeWidget(QWidget* parent, TBSearchWidget* searchWidget);

    // The main window the list lays the stored hiding state by and has redraw
    // the deck shown; used only while it is the list's parent. Without it the
    // list acts as outside a main window.
    void setMainWindowServices(TBMainWindowServices* services) { mainWindowServices = services; }

    // Localised names of the actions of a plugin folder: built-in first, then
    // installed (duplicates kept).
    QStringList pluginActionNames(const QString& pluginFolderName) const;

    // What a drag of an action row carries: no MIME formats, recognised by the
    // object name "tbAction", with the properties "tbActionData" (the
    // manifest's action object), "tbPluginData" (the manifest), "tbPluginDirPath"
    // and "tbPluginName". The caller owns the result.
    static QMimeData* createActionDragData(const QTreeWidgetItem* row);

    void enterMultiActionMode();
    void enterKnobOperatingGroupMode();
    void leaveMultiActionMode();
    bool isInMultiActionMode() const { return multiActionMode; }
    bool isInKnobGroupMode() const { return knobGroupMode; }
    // Shows and hides every row; result gets one {"pluginName", "pluginPath"}
    // per plugin with a shown action row, in the order of their first rows.
    void rebuildActionList(QJsonArray& result, const QString& deviceModel);

    // ---- Plugin packages (tbactiontreewidget_packages.cpp) ----------------

    // The context menu of an action row: the plugin's name and version and
    // its uninstall entry.
    void showPluginContextMenu(QTreeWidgetItem* row, const QPoint& globalPos);
    // Copies a plugin package next to the installed plugins and unpacks it;
    // false when the path is empty, missing, not a package or cannot be copied.
    bool importThirdPartyPlugins(const QString packagePath);
    // What an unpacked package becomes: installed, or an older installation
    // replaced, when it holds one plugin folder and is newer.
    void installUnpackedPlugin(QString filePath, QString dirName);

    QString pressedRowName;
    QPoint pressPoint;
    // Plugin folder (or category) -> action or folder name -> 0 shown, 1 hidden.
    QMap<QString, QMap<QString, int>> actionStateMap;
    TBSearchWidget* searchWidget = nullptr;
    QString searchText;
    QString currentController;
    QStringList allDeckModels;
    QStringList baseKeypadModels;
    QStringList series421Models;
    QStringList series5751DModels;
    QStringList knobModels;
    QStringList secondaryScreenModels;
    bool builtInCategoriesBuilt = false;
    bool dragArmed = false;
    QPoint dragStartPos;
    QTreeWidgetItem* dragItem = nullptr;
    QRect dragItemRect;
    bool multiActionMode = false;
    bool knobGroupMode = false;
    TBActionTreeWidgetItemDelegate* itemDelegate = nullptr;

signals:
    void sigUpdateTessaBoardStoreDownloadedData(QString module, QString pluginName);
    void sigInstallPlugin(QString tbPluginName, QString tbPluginPath);
    void sigClickUninstallPlugin(QString tbPluginName, QString tbPluginPath);
    void sigUninstallPlugin(QString tbPluginName, QString tbPluginPath, bool deleteKey = true);
    void sigUpdateMyself();

public slots:
    void onUpdateMyself();
    void loadPlugin(QString tbPluginName, QString tbPluginPath);
    void onUpdateActionList(QString pluginName, QString pluginPath, bool isEnable);
    void requestUninstallPlugin(QString tbPluginName, QString tbPluginPath);
    void requestHidePlugin(QString tbPluginName, QString tbPluginPath);
    void requestShowPlugin(QString tbPluginName, QString tbPluginPath);
    void requestUpdatePlugin(QString tbPluginName, QString tbPluginPath);
    void displayConfirmationUninstallPluginWindow(PluginData pluginData);
    QJsonArray setCurrentController(QString controller);
    void onSearchContentChanged(QString searchContent);
    void onCancelSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // tbactiontreewidget_models.cpp
    void fillModelLists();
    QStringList builtInDeviceModels(const QString& actionUUID, const QString& categoryName) const;
    void buildBuiltInCategories();

    static QString builtInPluginsFolder();
    QTreeWidgetItem* addCategoryRow(const QString& iconPath, const QString& name);
    void addBuiltInFolderRows(QTreeWidgetItem* category, const QJsonObject& manifest,
                              const QString& pluginsFolder, const QString& folderName);
    void addPluginRows(const QJsonObject& manifest, const QString& pluginsFolder, const QString& folderName);
    void addActionRow(QTreeWidgetItem* category, const QJsonObject& action, const QJsonObject& manifest,
                      const QString& pluginsFolder, const QString& folderName, const QJsonObject& language,
                      const QStringList& deviceModels);

    void handlePress(QMouseEvent* event);
    void handleMove(QMouseEvent* event);
    void clearDragState();
    void rebuild();
    void setToggleHidden(bool hidden);

    // tbactiontreewidget_packages.cpp
    void startNextImport();
    void finishImport();
    // The first category holding rows of the plugin, null when none does.
    QTreeWidgetItem* pluginCategory(const QString& pluginName, const QString& pluginsPath) const;
    // Takes the plugin's rows out of the first category holding any (a
    // private plugin's only when it is not kept), and that category too unless
    // it is the Custom one with other rows left; false when no row was taken.
    bool takePluginRows(const QString& pluginName, const QString& pluginsPath, bool keepPrivate);
    // Loads and starts an installed folder and adds its rows; false when the
    // plugin manager gives no manifest for it.
    bool addInstalledPlugin(const QString& dirName);
    bool replaceInstalledPlugin(const QString& unpackedFolder, const QString& dirName);

    // Created on the first rebuild; shown while a search finds nothing.
    QLabel* searchFailureBanner = nullptr;
    // Package copies waiting to be unpacked; one unpacks at a time, as they
    // share the extraction folder.
    QStringList pendingImports;
    QPointer<ZipManager> runningImport;

    // The handed-over main window while it is the list's parent, else null.
    TBMainWindowServices* parentMainWindow() const;
    TBMainWindowServices* mainWindowServices = nullptr;
};

// A fresh state map with every action of the built-in and installed plugins
// shown.
QMap<QString, QMap<QString, int>> collectPluginActions(TBActionTreeWidget* tree);
