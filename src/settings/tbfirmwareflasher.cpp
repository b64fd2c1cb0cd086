/*
 * Starts an external program on a worker thread, waits in short slices for its end and records how
 * it went. start() creates the thread, run() does the work there, and the owner reads outcome()
 * and takeRunningProcess() once the finished flag or sigFinished has told it that run() is done.
 * Ended processes are deleted on the worker; one that still runs moves to the GUI thread and waits
 * in a member to be taken.
 */
#include "settings/tbfirmwareflasher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

constexpr int DefaultWaitMs = 100000;
// How often the wait for the end looks whether the window still waits.
constexpr int WaitSliceMs = 100;
// The log takes the end of a long output, where an updater reports how it ended.
constexpr qint64 LoggedOutputBytes = qint64(64) << 10;

} // namespace

TBFirmwareFlasher::TBFirmwareFlasher(const QString& program, const QStringList& arguments,
                                     const QString& outputFile, int waitMs)
    : program(program), arguments(arguments), outputFile(outputFile), waitMs(waitMs),
      guiThread(QCoreApplication::instance()->thread())
{
}

// The thread uses this object's members, so it must end first. A process not taken by then is not
// deleted, since deleting a QProcess kills its program.
TBFirmwareFlasher::~TBFirmwareFlasher()
{
    waitForThread();
}

// An unset, non-numeric, zero or negative value gives the default; "5000" gives 5000 ms.
int TBFirmwareFlasher::waitMilliseconds()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TB_FLASH_WAIT_MS", &ok);
    return ok && ms > 0 ? ms : DefaultWaitMs;
}

void TBFirmwareFlasher::start()
{
    // Call once per object: a second call would overwrite the pointer to the first thread.
    thread = QThread::create([this] { run(); });
    thread->setObjectName(QStringLiteral("FirmwareFlasher"));
    thread->start(QThread::InheritPriority);
}

void TBFirmwareFlasher::waitForThread()
{
    if (!thread)
        return;
    thread->wait();
    thread->deleteLater();
    thread = nullptr;
}

// Hands the process over once; a second call returns null. Call it after run() has finished, as
// the pointer has no lock.
QProcess* TBFirmwareFlasher::takeRunningProcess()
{
    QProcess* process = running;
    running = nullptr;
    return process;
}

void TBFirmwareFlasher::run()
{
    // Both streams append below, so output of an earlier run would otherwise stay in front.
    QFile::remove(outputFile);
    // No parent: a FlashUpdater that outlives the wait keeps its object.
    auto* process = new QProcess;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(outputFile, QIODevice::Append);
    process->setStandardErrorFile(outputFile, QIODevice::Append);
    qInfo().noquote() << "TBSetting::updateFirmware" << "FlashUpdater:" << program << arguments;
    process->start(program, arguments, QIODevice::ReadOnly);

    if (!process->waitForStarted(waitMs)) {
        qCritical().noquote() << "FlashUpdater did not start:" << process->errorString();
        if (process->state() != QProcess::NotRunning) {
            // Started after all, too late to be waited for: it is left to run.
            process->moveToThread(guiThread);
            running = process;
            result = Outcome::StillRunning;
        } else {
            delete process;
            result = Outcome::NotStarted;
        }
    } else {
        // The clock starts only now, so start and end each get the full wait: up to 200 s together
        // with the default.
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        while (!abandoned.load() && clock.elapsed() < waitMs) {
            // With a wait of 250 ms the slices are about 100, 100 and 50. The minimum of 1 below
            // matters because time passes between the loop test and this line, and a negative
            // timeout would wait without limit.
            const int slice = int(qMin<qint64>(WaitSliceMs, waitMs - clock.elapsed()));
            if (process->waitForFinished(qMax(1, slice)) || process->state() == QProcess::NotRunning) {
                ended = true;
                break;
            }
        }
        if (ended) {
            logOutput(outputFile);
            if (process->exitStatus() == QProcess::CrashExit) {
                qCritical().noquote() << "FlashUpdater ended abnormally:" << process->errorString();
                result = Outcome::Crashed;
            } else {
                qInfo().noquote() << "FlashUpdater ended with exit code" << process->exitCode();
                result = Outcome::Ended;
            }
            delete process;
        } else {
            qCritical().noquote() << "FlashUpdater still running after" << clock.elapsed() << "ms; left running";
            process->moveToThread(guiThread);
            running = process;
            result = Outcome::StillRunning;
        }
    }
    // Set after result and running, so a thread that sees the flag also sees both values.
    finished.store(true);
    emit sigFinished();
}

void TBFirmwareFlasher::logOutput(const QString& outputFile)
{
    QFile file(outputFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return;
    const qint64 size = file.size();
    if (size > LoggedOutputBytes) {
        // Of 100000 bytes, reading starts at 34464, which may be in the middle of a line.
        file.seek(size - LoggedOutputBytes);
        qInfo().noquote() << "FlashUpdater output:" << size << "bytes, the last" << LoggedOutputBytes << "follow";
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        qInfo().noquote() << "FlashUpdater:" << line.trimmed();
}
