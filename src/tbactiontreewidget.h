#pragma once

#include <QMap>
#include <QString>
#include <QTreeWidget>

class TBSearchWidget;

// The action list. For now only the per-model hiding state that the main
// window reloads after a switch.
class TBActionTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    TBActionTreeWidget(QWidget* parent, TBSearchWidget* searchWidget);

    // Plugin folder (or category) -> action or folder name -> 0 shown, 1 hidden.
    QMap<QString, QMap<QString, int>> actionStateMap;
    TBSearchWidget* searchWidget = nullptr;

signals:
    void sigUpdateMyself();

public slots:
    void onUpdateMyself();
};

// A fresh state map with every action of the built-in and installed plugins
// shown.
QMap<QString, QMap<QString, int>> collectPluginActions(TBActionTreeWidget* tree);
