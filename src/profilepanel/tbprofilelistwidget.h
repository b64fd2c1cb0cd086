#pragma once

#include <QListWidget>
#include <QPoint>

class QMenu;

// The list of one model's scenes on the settings window's scene page: one row
// per profile with its icon, name and the marks of its bound applications.
// It owns the presentation, renaming in place, the context menu and the rule
// by which a dragged row finds its new place; the profile work is its editor's.
class TBProfileListWidget : public QListWidget
{
    Q_OBJECT

public:
    // The item data of a row.
    enum Role {
        IconRole = Qt::UserRole + 1,
        NameRole = Qt::UserRole + 2,
        FirstAppRole = Qt::UserRole + 3, // then the second and third
    };

    explicit TBProfileListWidget(QWidget* parent = nullptr);
    ~TBProfileListWidget() override;

    QListWidgetItem* addProfileItem(QString iconPath, QString name, QStringList appIdentifiers);
    void setItemAppIdentifiers(QListWidgetItem* item, QStringList appIdentifiers);
    void emitProfileNameChanged(QListWidgetItem* item, QString newProfileName);
    int rowHeight() const { return itemHeight; }

public slots:
    void onTriggeredRenameProfile();
    void onTriggeredDeleteProfile();
    void onTriggeredExportProfile();

signals:
    // oldIndex: the row the item had; newIndex: its row counted without it,
    // the former row count meaning the end.
    void sigProfileItemPositionChanged(int oldIndex, int newIndex);
    void sigProfileNameChanged(QListWidgetItem* item, QString newProfileName);
    void sigRemoveProfile();
    void sigExportProfile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showContextMenu(const QPoint& globalPosition);
    void handleDrop(QDropEvent* dropEvent);

    QMenu* contextMenu = nullptr;
    int itemHeight = 40;
    QPoint pressPosition;
    int pressedRow = 0;
};
