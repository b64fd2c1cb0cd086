#pragma once

#include <QWidget>

// The icon library window. For now the window the icon box opens: it is
// application-modal and announces its closing; the icon grid and the icon
// packs come with the library's own work.
class TBIconLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit TBIconLibrary(QWidget* parent = nullptr);

signals:
    void sigReleaseIconLibrary();
    void sigUninstallIconLibrary(QString module, QString iconName);
    void sigUpdateActionIcon(QString iconFilePath, bool isIconLibrary);

protected:
    void closeEvent(QCloseEvent* event) override;
};
