// The icon box's screen capture: the companion program SnapGrabber lets the
// user pick a screen region and hands it over on the clipboard.
//
// On X11 the clipboard's content lives in its owner: once SnapGrabber has
// exited it is gone unless a clipboard manager keeps it. So the box watches
// the clipboard while a capture runs and takes the result while SnapGrabber
// still owns it (it keeps its item until another client takes the
// clipboard); at the program's end it looks once more, for a clipboard
// manager that held it.
#include "inspector/tbactionpropertyinspectorlabel.h"

#include "core/tbcoreconfiguration.h"
#include "keycell/tbactioncanvaslabel.h"
#include "settings/tbsetting.h"
#include "tbchildprocess.h"
#include "utilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QTimer>

namespace {

QString flag(QCheckBox* TBSetting::*option)
{
    TBSetting* settings = TBSetting::instance();
    return settings && settings->*option && (settings->*option)->isChecked() ? QStringLiteral("true")
                                                                            : QStringLiteral("false");
}

} // namespace

void TBActionPropertyInspectorLabel::startScreenCapture()
{
    if (mainWindow)
        mainWindow->showMinimized();
    // The minimised window must be off the screen before the screen is frozen.
    QTimer::singleShot(250, this, &TBActionPropertyInspectorLabel::runSnapGrabber);
}

void TBActionPropertyInspectorLabel::runSnapGrabber()
{
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    const QSize target = actionCanvasLabel ? actionCanvasLabel->size() : QSize(100, 100);
    const QStringList arguments = {QStringLiteral("-language"),     Utilities::getLanguageCode(edition),
                                   QStringLiteral("-softwareUUID"), edition,
                                   QStringLiteral("-targetQSize"),
                                   QStringLiteral("%1,%2").arg(target.width()).arg(target.height()),
                                   QStringLiteral("-isRoundRect"),  flag(&TBSetting::roundedCornersCheckBox),
                                   QStringLiteral("-isTBScale"),    flag(&TBSetting::proportionalScalingCheckBox),
                                   QStringLiteral("-isEllipse"),    flag(&TBSetting::circularScreenshotCheckBox)};
    const QString folder = Utilities::getProgramPath();
    const QString program = QDir::toNativeSeparators(folder + QStringLiteral("/SnapGrabber"));

    auto* process = new TBChildProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(folder);
    // Its output goes to the program log: a pipe nobody reads would stall it.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, process, [process] {
        while (process->canReadLine())
            qInfo().noquote() << "SnapGrabber:" << QString::fromLocal8Bit(process->readLine()).trimmed();
    });
    captureResultTaken = false;
    disconnect(clipboardConnection);
    clipboardConnection = connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
                                  &TBActionPropertyInspectorLabel::takeSnapGrabberClipboard);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process] { readSnapGrabberResult(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCritical().noquote() << "cannot start" << program << process->errorString();
        disconnect(clipboardConnection);
        process->deleteLater();
        // The capture minimised the main window: it comes back.
        emit sigScreenshotCompleted();
    });
    process->start();
}

void TBActionPropertyInspectorLabel::readSnapGrabberResult(QProcess* process)
{
    disconnect(clipboardConnection);
    emit sigScreenshotCompleted();
    takeSnapGrabberClipboard();
    process->deleteLater();
}

void TBActionPropertyInspectorLabel::takeSnapGrabberClipboard()
{
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (captureResultTaken || !data || data->text() != QLatin1String("tessaboard_screenshot"))
        return;
    captureResultTaken = true;
    QPixmap picture;
    picture.loadFromData(data->data(QStringLiteral("imageByteArrayData")), "PNG");
    // Replacing the content ends SnapGrabber's ownership, and with it its wait.
    auto* replacement = new QMimeData;
    replacement->setText(QString());
    replacement->setImageData(picture.toImage());
    clipboard->clear();
    clipboard->setMimeData(replacement);
    loadPixmap(picture);
}
