#pragma once

#include <QWidget>

class ImagebtnBox;
class TBControllerSelectionInterface;
class TBSearchBox;

// The bar above the action list: the search field, the action-hiding toggle
// and the controller tabs. It only relays; the main window connects its
// signals to the list.
class TBSearchWidget : public QWidget
{
    Q_OBJECT

public:
    // The main window's bar shows the toggle; the icon library's does not.
    TBSearchWidget(QWidget* parent, bool showToggle);

    // Shows the tabs the model has controls for and selects one; a model in
    // no group changes nothing.
    void setDeviceModel(const QString& deviceModel);
    void setControllerFilterHidden(bool hidden);

    ImagebtnBox* imagebtnBox = nullptr;
    TBSearchBox* searchBox = nullptr;
    TBControllerSelectionInterface* controllerSelection = nullptr;

signals:
    void sigCancelSearch();
    void sigSearchContentChanged(QString searchContent);
    void sigControllerChanged(QString controller);
    void sigOnclickController(QString controller);
};
