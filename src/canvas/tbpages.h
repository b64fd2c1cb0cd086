#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPushButton>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;

// A page button of the page bar that the user can drag along the row.
class DraggableButton : public QPushButton
{
    Q_OBJECT

public:
    DraggableButton(QHBoxLayout* row, QWidget* parent);

    QPoint dragOffset;
    bool dragging = false;
    bool draggable = true;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* row = nullptr;
};

// The row of numbered page buttons under a deck's keys. The pages of a
// profile are listed in its manifest's "Pages" object ("Pages": ids in display
// order, "Current": the id shown); every change is written back there, and a
// page switch is announced with sigPageChanged.
class TBPages : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxPages = 10;

    explicit TBPages(QWidget* parent = nullptr);

    void setDeviceUUID(const QString& deviceUUID);
    void setProfileName(const QString& name) { m_profileName = name; }
    void setProfilePath(const QString& path) { m_profilePath = path; }
    void setPageProfileName(const QString& name) { m_pageProfileName = name; }
    void setPageProfilePath(const QString& path) { m_pageProfilePath = path; }
    QString profileName() const { return m_profileName; }
    QString profilePath() const { return m_profilePath; }
    QString pageProfileName() const { return m_pageProfileName; }
    QString pageProfilePath() const { return m_pageProfilePath; }

    void clearPages();
    void initPages(int count);
    void updatePages(QJsonObject pages, bool notify);
    void clickPage(int n);
    void nextPage();
    void previousPage();
    void movePage(int from, int to);

    // The folder a page or folder id of a manifest names below the "profiles"
    // folder of its main profile, and nothing else: "" for an id that would
    // leave it.
    static QString pageFolder(const QString& mainProfilePath, const QString& id);

    QList<DraggableButton*> pageButtons() const { return buttons; }
    QString currentPage() const { return currentPageId; }

    // Read by the paste of the main window.
    QPushButton* addButton = nullptr;
    DraggableButton* lastAddedButton = nullptr;
    int pageCount = 0;
    int currentIndex = 0;

signals:
    void sigPageChanged(QString PageID);

public slots:
    void onPageClicked(DraggableButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DraggableButton* createPageButton(int number);
    void onAddPage();
    void onDeletePage();
    void onCopyPage();
    void onPastePage();
    void swapPages(int rowA, int rowB);
    void renumber();
    void restyle();
    void refuse(const char* titleKey, const char* title, const char* textKey, const char* text);
    // The "Pages" object of the shown profile, and saving it (the profile is
    // chosen first when none is set).
    void ensureProfile();
    QJsonObject readPages();
    void savePages(const QJsonObject& pages);
    bool isFixedEdition() const;

    QString deviceUUID;
    QString m_pageProfileName;
    QString m_pageProfilePath;
    QString m_profileName;
    QString m_profilePath;
    QString currentPageId;
    QList<DraggableButton*> buttons;
    QHBoxLayout* buttonRow = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QMenu* contextMenu = nullptr;
    QAction* deleteAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    DraggableButton* contextButton = nullptr;
    QMap<QString, int> pageIndexMap;
    bool spacingAdded = false;
    QJsonObject copiedPageActions;
    QString copiedPagePath;
    bool reordered = false;
    bool pageAdded = false;
};
