#include "TBStore/tbstore.h"

#include <QDebug>
#include <QJsonDocument>

TBStore::TBStore(QWidget* parent) : QWidget(parent)
{
}

void TBStore::releaseWebView()
{
}

void TBStore::sendMessage(const QJsonObject& message)
{
    qInfo().noquote() << "TBStore::sendMessage " + QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void TBStore::loadStore(QString defaultDisplay)
{
    section = defaultDisplay;
}
