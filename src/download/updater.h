#pragma once

#include <QWidget>

// The update window of the program. For now it only remembers the last check
// it was asked for; fetching the update information and offering the update
// come with the downloads and application updates.
class Updater : public QWidget
{
    Q_OBJECT

public:
    explicit Updater(QWidget* parent = nullptr);

    // silent hides the "already the latest version" and "no network" notices;
    // type 1 is the settings window's button, 2 the start-up check that honours
    // a skipped version.
    void checkForUpdates(bool silent, int type);
    // The release notes' web view goes; nothing while there is none.
    void releaseWebView();

    // The last check asked for; -1 for the type before the first.
    bool lastCheckSilent() const { return checkSilent; }
    int lastCheckType() const { return checkType; }
    int checkCount() const { return checks; }

signals:
    // The downloaded installer has been started: the program quits.
    void sigStartInstallNewVersion();

private:
    bool checkSilent = false;
    int checkType = -1;
    int checks = 0;
};
