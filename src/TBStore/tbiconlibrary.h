#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class TBIconLibraryCategory;
class TBIconListWidget;
class TBSearchWidget;

// The icon library window: every installed icon pack as a header over a grid
// of its icons, the packs delivered with the program first, then the user's,
// each folder's oldest first. A chosen icon goes to the key being edited; a
// pack the user installed can be uninstalled here, and the store's installs,
// updates and removals show while the window is open. It deletes pack folders
// only inside the user's icons folder.
class TBIconLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit TBIconLibrary(QWidget* parent = nullptr);

    // Adds the pack <iconPackPath>/<iconPackName> at the end; builtIn packs
    // offer no uninstallation.
    void loadIconPack(QString iconPackName, QString iconPackPath, bool builtIn);
    // Reads a shown pack again from disk at its place; one not shown is added.
    void updateIconPack(QString iconPackName, QString iconPackPath);
    // Takes the pack's header and grid out and deletes the pack folder.
    void removeIconPack(QString iconPackName, QString iconPackPath);

    QWidget* contentWidget = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    TBSearchWidget* searchWidget = nullptr;
    // For tests and the benchmark: copies of the two lists.
    QList<TBIconLibraryCategory*> packHeaders() const;
    QList<TBIconListWidget*> packGrids() const;

signals:
    void sigReleaseIconLibrary();
    void sigUpdateActionIcon(QString iconFilePath, bool isIconLibrary = true);
    void sigUninstallIconLibrary(QString module, QString iconName);

public slots:
    void uninstallIconPack();
    void updateIconPackWidgetDisplayState();
    void onCancelSearch();
    void onSearchContentChanged(QString searchContent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadIconsFolder(const QString& iconsFolder, bool builtIn);
    // The pack's header and grid, inserted at index (-1: the end); false when
    // it is no pack. The caller holds the lock.
    bool addPack(const QString& name, const QString& iconsFolder, bool builtIn, int index);
    void takePackAt(int index);
    // Deletes a pack folder of the user's icons folder; anything else is left
    // and logged.
    static void deleteUserPack(const QString& name, const QString& iconsFolder);
    void refreshContentHeight();

    mutable QMutex lock;
    bool rememberAtSearch = false;
    QList<TBIconLibraryCategory*> headers;
    QList<TBIconListWidget*> grids;
};
