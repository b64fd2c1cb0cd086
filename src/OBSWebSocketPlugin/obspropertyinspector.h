#pragma once

#include <QJsonObject>
#include <QWidget>

// The OBS Studio panel. For now it declares what it hears and reports; its
// connection and action rows come with the OBS service.
class OBSPropertyInspector : public QWidget
{
    Q_OBJECT

public:
    explicit OBSPropertyInspector(QWidget* parent = nullptr);

    // No stored server settings are marked available before the OBS service.
    bool isConnectionAvailable() const { return false; }
    void showActionSettings(const QString& actionUUID, const QString& context, const QJsonObject& settings);
    void showConnectInformation() {}

public slots:
    void keyDown(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void keyUp(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void willAppear(QString actionUUID, QString context, QJsonObject settings);
    void willDisappear(QString actionUUID, QString context);

signals:
    void sigSetSettings(QString context, QJsonObject settings);
    void sigSetState(QString context, int state);
};
