#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QString>

class QListWidgetItem;

// A pack's icon grid in the icon library. It reads the pack's manifest and
// index itself and holds one item per entry of the index; a left press on an
// icon chooses it, a right press on a pack the user installed offers its
// uninstallation. A pack is outside input: nothing it names leads out of its
// folder, and no picture is decoded before its header says it is small, nor
// before it is first drawn.
class TBIconListWidget : public QListWidget
{
    Q_OBJECT

public:
    // Reads <iconsFolder>/<packName> (packFolder, already checked to be that
    // folder's child) and builds the hidden grid.
    TBIconListWidget(const QString& packName, const QString& iconsFolder, const QString& packFolder, bool builtIn,
                     QWidget* parent = nullptr);

    // folder/relative when it stays inside folder once cleaned and, for an
    // existing file, once links are resolved; "" otherwise.
    static QString fileInside(const QString& folder, const QString& relative);
    // The picture of a file whose header says it is at most 4 MiB and
    // 1024 x 1024; a null pixmap otherwise (refused tells which).
    static QPixmap readPicture(const QString& file, bool* refused = nullptr);

    QList<QListWidgetItem*> items;
    bool menuShown = false;
    bool rememberedVisibility = false;
    bool builtIn = false;
    QString packName;
    QString iconsFolder;
    QString packFolder;
    QJsonArray iconIndex;
    QJsonObject manifest;

    // Out of the library: deleted later, or once its menu or question returns
    // (it is inside their loops' press event, which must not lose it).
    void release();
    // One line per pack for its pictures refused as too large.
    void notePictureRefused();

signals:
    void sigSelectIcon(QString iconFilePath, bool isIconLibrary = true);
    void sigUninstallIconPack();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showContextMenu(const QPoint& globalPos);

    bool inNestedLoop = false;
    bool released = false;
    bool pictureRefusedNoted = false;
};
