#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The page bar under a deck's keys. For now it only shows one numbered button
// per page; choosing pages comes with the page bar's own work.
class TBPages : public QWidget
{
    Q_OBJECT

public:
    explicit TBPages(QWidget* parent = nullptr);

    void setDeviceUUID(const QString& deviceUUID);
    void clearPages();
    void initPages(int count, bool selectFirst);
    void updatePages(const QJsonObject& pages, bool keepSelection);
    void clickPage(int page);
    void nextPage();
    void previousPage();

    int pageCount() const { return buttons.size(); }

signals:
    void sigPageChanged(QString pageID);

private:
    QString deviceUUID;
    QHBoxLayout* buttonLayout = nullptr;
    QList<QPushButton*> buttons;
};
