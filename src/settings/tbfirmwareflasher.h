#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QProcess;
class QThread;

// Runs FlashUpdater once, on a thread of its own, from values decided before
// the start: it never looks at a deck, which may be gone by the time the
// program ends. The window waits for sigFinished (queued, so connected before
// start) and, for an end reported before its loop began, reads isFinished().
//
// A firmware write must never be cut off: FlashUpdater's input is closed and
// its output goes to a file (no pipe to fill up or to break when this program
// ends), and a FlashUpdater still running after the wait, or when the window
// stops waiting, is handed to the GUI thread alive (takeRunningProcess) rather
// than killed with its process object.
class TBFirmwareFlasher : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        NotStarted,    // missing, or not started within the wait
        Ended,         // started and ended by itself
        Crashed,       // started and ended by a signal
        StillRunning,  // the wait ran out, or abandon() came first
    };

    // program and arguments as started; outputFile receives its output and errors.
    TBFirmwareFlasher(const QString& program, const QStringList& arguments, const QString& outputFile,
                      int waitMs);
    ~TBFirmwareFlasher() override;

    // Starts the thread; sigFinished follows on every path.
    void start();
    bool isFinished() const { return finished.load(); }
    // Asks the thread to stop waiting soon; FlashUpdater runs on.
    void abandon() { abandoned.store(true); }
    // Waits for the thread to end (soon after sigFinished or abandon()).
    void waitForThread();
    Outcome outcome() const { return result; }
    // The still-running FlashUpdater, now owned by the caller's thread; null
    // after any other outcome.
    QProcess* takeRunningProcess();

    // Writes the output file into the log (its last part when it is long).
    static void logOutput(const QString& outputFile);
    // The wait for the start and for the end: $TB_FLASH_WAIT_MS, else 100 s.
    static int waitMilliseconds();

signals:
    void sigFinished();

private:
    void run();

    const QString program;
    const QStringList arguments;
    const QString outputFile;
    const int waitMs;
    QThread* const guiThread;
    QThread* thread = nullptr;
    QProcess* running = nullptr;
    Outcome result = Outcome::NotStarted;
    std::atomic<bool> finished{false};
    std::atomic<bool> abandoned{false};
};
