#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The strip of four icon buttons above the profile panel: store, forum,
// tutorials and settings. The store, tutorials and settings buttons only
// signal; the forum button opens the forum in the user's language.
class TBToolbarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBToolbarWidget(QWidget* parent = nullptr);

    // The page openForumPage opens: the forum address with "?lang=" and the
    // language's code, or the partner page for the edition that has one.
    static QString forumPageUrl(const QString& editionId, int languageIndex);
    void openForumPage();
    void setForumButtonHidden(bool hidden);
    void setStoreButtonHidden(bool hidden);
    void setTutorialsButtonHidden(bool hidden);

    QPushButton* forumButton = nullptr;
    QPushButton* storeButton = nullptr;
    QPushButton* tutorialsButton = nullptr;
    QPushButton* settingButton = nullptr;

signals:
    void sigShowTessaBoardStoreInterface(QString defaultDisplay);
    void sigShowTessaBoardSettingInterface();
};
