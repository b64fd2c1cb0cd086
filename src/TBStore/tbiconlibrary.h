#pragma once

#include <QString>
#include <QWidget>

// The icon library window. For now the window the icon box opens: it is
// application-modal and announces its closing. Until it has its grid of
// packs, the packs the store installs, updates or removes change nothing
// here; it never touches files itself.
class TBIconLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit TBIconLibrary(QWidget* parent = nullptr);

    void loadIconPack(QString iconPackName, QString iconPackPath, bool select);
    void updateIconPack(QString iconPackName, QString iconPackPath);
    void removeIconPack(QString iconPackName, QString iconPackPath);

signals:
    void sigReleaseIconLibrary();
    void sigUninstallIconLibrary(QString module, QString iconName);
    void sigUpdateActionIcon(QString iconFilePath, bool isIconLibrary);

protected:
    void closeEvent(QCloseEvent* event) override;
};
