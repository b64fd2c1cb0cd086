#pragma once

#include <QNetworkReply>
#include <QString>
#include <QWidget>

class Downloader;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class ZipManager;

// The window that fetches the vMix template archive, unpacks it and copies it
// into the vMix folder the user names (typed, chosen, or dropped as the
// folder, the program or a desktop entry for it); vMix is restarted after.
//
// Everything it writes stays in <update folder>/vMix: the archive, kept until
// the next download replaces it, and the unpacked template in "unpacked",
// which every reset removes. The download runs on the window's own thread
// inside the downloader's nested event loop, so the window stays usable; a
// reset or close cancels it.
class vMixPluginInstaller : public QWidget
{
    Q_OBJECT

public:
    explicit vMixPluginInstaller(QWidget* parent = nullptr);
    ~vMixPluginInstaller() override;

    // Resets to idle, then shows the window in front.
    void showInstaller();
    // For the window's owner: deletes it now, or, while a download call is
    // on the stack, cancels that download and deletes the window once the
    // call has returned.
    void deleteWhenIdle();

    // The folder of the installer's own files, and the unpacked template in it.
    static QString workFolder();
    static QString unpackFolder();

public slots:
    void clearCache();
    void downloadvMixPlugin();
    void updateTotalLength(qlonglong length);
    void updateDownloadProgress(int value);
    void downloadCompleted(QString fileName);
    void downloadError(QNetworkReply::NetworkError error);
    void unPackageFinished(QString filePath, QString fileName);
    void unPackageFailed(QString error);
    void installationPathChanged(QString path);
    QString getInstallPath();
    QString getInstallPathFromFile();
    void startInstallvMixPlugin();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildWindow();
    void openDownloadFolder();
    void openInstallFolder();
    void cancelRunningDownload();
    void showDownloadFailure(QNetworkReply::NetworkError error);
    void stopListeningToUnpacking();

    Downloader* downloader = nullptr;
    ZipManager* zipManager = nullptr;
    QString vMixPluginUrl;
    QString unPackagePath;
    QString dropPath;
    QString installPath;
    QLabel* titleLabel = nullptr;
    bool isDownloading = false;
    bool isDownloaded = false;
    bool isUnPackaging = false;
    bool isUnPackaged = false;
    QProgressBar* progressBar = nullptr;
    QPushButton* downloadButton = nullptr;
    QLineEdit* installPathEdit = nullptr;
    QPushButton* selectDirButton = nullptr;
    QPushButton* selectFileButton = nullptr;
    QTextBrowser* tipsBrowser = nullptr;
    QString scrollBarStyleSheet;
    QLabel* downloadStateCaption = nullptr;
    QLabel* downloadStateLabel = nullptr;
    QLabel* installDirCaption = nullptr;
    QLabel* installDirLabel = nullptr;
    QLabel* installResultCaption = nullptr;
    QLabel* installResultLabel = nullptr;
    QPushButton* installButton = nullptr;
    bool isInstalling = false;

    // The download call is on the stack: the window must outlive it.
    bool inDownloadCall = false;
    bool deleteAfterDownloadCall = false;
    // A reset asked the running call to stop; its failure is no error then.
    bool downloadCancelled = false;
    QNetworkReply::NetworkError lastDownloadError = QNetworkReply::NoError;
    QMetaObject::Connection unpackFinishConnection;
    QMetaObject::Connection unpackErrorConnection;
};
