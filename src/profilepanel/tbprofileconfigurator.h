#pragma once

#include <QStringList>
#include <QWidget>

class AppIdentifierSelectButton;
class QCheckBox;
class QLabel;

// The right column of the settings window's scene page: the program that
// brings the deck back to the selected scene, and whether the scene is the
// deck's default. Every change leaves as sigAppIdentifierChanged for the
// scene list, which stores it.
class TBProfileConfigurator : public QWidget
{
    Q_OBJECT

public:
    explicit TBProfileConfigurator(QWidget* parent = nullptr);
    ~TBProfileConfigurator() override;

    // Fills the three selectors once: "None", the running programs the filter
    // keeps, the extra entries, "Other...".
    void setRunningApplications(QStringList runningApps, QStringList extra);
    // No scene selected: the hint instead of the settings.
    void showSelectSceneTips();
    // The selected scene's three program slots.
    void showAppIdentifierList(QStringList appIdentifiers);
    void showAppIdentifier(QString appIdentifier);
    // The scene list found the program bound to another scene.
    void showConflictReminder(QString text);

    AppIdentifierSelectButton* selector(int slot) const;
    QCheckBox* defaultSceneCheckBox() const { return defaultCheckBox; }
    QLabel* selectSceneHint() const { return selectHint; }
    QWidget* configurationWidget() const { return area; }
    QLabel* conflictLabel() const { return conflictText; }

signals:
    void sigAppIdentifierChanged(QString appIdentifier, int i = 0);

public slots:
    void onSelectAppIdentifier(QString appIdentifier);
    void onDefaultProfileCheckBoxStateChanged(int newState);

private:
    void showSelected();

    QLabel* selectHint = nullptr;
    QWidget* area = nullptr;
    QLabel* workingTip = nullptr;
    QLabel* appLabels[3] = {};
    AppIdentifierSelectButton* selectors[3] = {};
    QLabel* warningIcon = nullptr;
    QLabel* conflictText = nullptr;
    QCheckBox* defaultCheckBox = nullptr;
    QLabel* defaultTip = nullptr;
};
