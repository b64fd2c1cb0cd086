#pragma once

#include <QJsonObject>
#include <QWidget>

class TBActionCanvasLabel;

// The property inspector. For now only what the key cells are wired to; the
// panels it shows come with the inspector's own work.
class TBPropertyInspectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBPropertyInspectorWidget(QWidget* parent = nullptr);

public slots:
    void showSelectActionTipsWidget();
    void showAddActionTipsWidget();
    void showActionPropertyInspectorWidget(TBActionCanvasLabel* sigSender);
    void updatePropertyInspectorActionCanvasLabelPixmap(TBActionCanvasLabel* sigSender);
    void sendYouTubeChatMessage(QString message);
    void getYouTubeViewersCounts();

signals:
    // Forwarded from every key cell for the built-in plugins' own panels.
    void sigKeyDownForPrivatePluginAction(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void sigKeyUpForPrivatePluginAction(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void sigWillAppearForPrivatePluginAction(QString actionUUID, QString context, QJsonObject settings);
    void sigWillDisappearForPrivatePluginAction(QString actionUUID, QString context);
    void viewersCountsChanged(QString viewersCounts);
};
