#pragma once

#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QWidget>

class Downloader;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QtCefViewWidget;

// The update window: finds out whether a newer version is published for the
// edition, shows its release notes, downloads the installer, checks it against
// the published hash and size, starts it and lets the program quit for it.
class Updater : public QWidget
{
    Q_OBJECT

public:
    explicit Updater(QWidget* parent = nullptr);
    ~Updater() override;

    // silent hides the "already the latest version" and "no network" notices;
    // type 1 is the settings window's button, 2 the start-up check that honours
    // a skipped version (and announces only a new major or minor version).
    void checkForUpdates(bool silent, int type);
    // The release notes' web view goes; nothing while there is none.
    void releaseWebView();

    // Whether version is above other in its first parts (1 to 4); missing or
    // non-decimal parts read as 0, an empty version is never above.
    static bool isVersionAbove(const QString& version, const QString& other, int parts);
    // Whether a check of this type announces published, with skipped the
    // version the user skipped ("" for none).
    static bool isNewVersion(const QString& published, int type, const QString& skipped);

    // The last check asked for; -1 for the type before the first.
    bool lastCheckSilent() const { return checkSilent; }
    int lastCheckType() const { return checkType; }
    int checkCount() const { return checks; }

public slots:
    void startUpdate();
    void skipThisVersion();
    void cancelUpdate();
    void doNotUpdate();
    void downloadCompleted(QString fileName);
    void updateTotalLength(qlonglong length);
    void updateDownloadProgress(int value);
    void downloadError(QNetworkReply::NetworkError error, QString errorString);

signals:
    // The downloaded installer has been started: the program quits.
    void sigStartInstallNewVersion();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showUpdateInformation(bool isNew, const QString& shownVersion, const QString& releaseNotes);
    void showNewVersionButtons();
    void showDownloadEnded();
    bool startInstaller(const QString& fileName, QString* why);
    void setButtonText(QPushButton* button, const QString& text);

    bool checking = false;
    QLabel* messageLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* skipButton = nullptr;
    QString version;
    QPushButton* startButton = nullptr;
    QPushButton* laterButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* okButton = nullptr;
    Downloader* downloader = nullptr;
    QString updateInformationUrl;
    QJsonObject updateInformation;
    QPointer<QtCefViewWidget> releaseNotesView;
    QVBoxLayout* textLayout = nullptr;

    qint64 announcedLength = 0;
    bool checkSilent = false;
    int checkType = -1;
    int checks = 0;
};
