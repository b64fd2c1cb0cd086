#pragma once

#include <QString>
#include <QWidget>

// The icon library window. Until it has its grid of packs, the packs the
// store installs, updates or removes change nothing here; it never touches
// files itself.
class TBIconLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit TBIconLibrary(QWidget* parent = nullptr);

    void loadIconPack(QString iconPackName, QString iconPackPath, bool select);
    void updateIconPack(QString iconPackName, QString iconPackPath);
    void removeIconPack(QString iconPackName, QString iconPackPath);
};
