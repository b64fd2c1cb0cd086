#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QPointer>

class QNetworkAccessManager;
class QPushButton;
class TBActionCanvasLabel;

// The icon box of the property inspector: the framed picture of the key cell
// whose action the inspector edits. It holds that cell (the only place the
// inspector keeps it) and relays the cell's picture, step counter and
// hotkey-switch radio index while the cell is selected.
class TBActionPropertyInspectorLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TBActionPropertyInspectorLabel(QWidget* parent = nullptr);
    ~TBActionPropertyInspectorLabel() override;

    // Binds the box to a cell, or unbinds it with null.
    void setActionCanvasLabel(TBActionCanvasLabel* cell);
    // The box width for a controller of the bound cell.
    void setControllerLayout(const QString& controller);
    void setStepLabel(QLabel* label) { stepLabel = label; }
    void setMainWindow(QWidget* window) { mainWindow = window; }
    void setEditable(bool value) { editable = value; }
    bool isHighlighted() const { return highlighted; }
    void clearHighlight();

    // The bound cell; not owned, and null once the cell is gone (a page
    // switch deletes cells before the inspector hears of it).
    QPointer<TBActionCanvasLabel> actionCanvasLabel;

public slots:
    // The menu of picture sources; it offers nothing yet.
    void showMenu();

signals:
    void sigHotkeySwitchRadio(int index);
    // The icon library asked for, and a screenshot taken for the icon.
    void sigShowTessaBoardIconLibrary();
    void sigScreenshotCompleted();

private:
    void applyFrameStyle(bool highlight);
    void placeMenuButton();

    QLabel* stepLabel = nullptr;
    QWidget* mainWindow = nullptr;
    QPushButton* menuButton = nullptr;
    bool editable = true;
    bool highlighted = false;
    QNetworkAccessManager* networkManager = nullptr;
    QMetaObject::Connection pixmapConnection;
    QMetaObject::Connection stepConnection;
    QMetaObject::Connection radioConnection;
};
