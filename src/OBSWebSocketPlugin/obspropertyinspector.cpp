#include "OBSWebSocketPlugin/obspropertyinspector.h"

OBSPropertyInspector::OBSPropertyInspector(QWidget* parent) : QWidget(parent)
{
}

void OBSPropertyInspector::showActionSettings(const QString&, const QString&, const QJsonObject&) {}
void OBSPropertyInspector::keyDown(QString, QJsonObject, bool) {}
void OBSPropertyInspector::keyUp(QString, QJsonObject, bool) {}
void OBSPropertyInspector::willAppear(QString, QString, QJsonObject) {}
void OBSPropertyInspector::willDisappear(QString, QString) {}
