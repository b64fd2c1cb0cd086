#pragma once

// One soundboard player: it decodes a whole sound file into memory and plays
// it through a WaveOut in 100 ms chunks on a pool of its own. The widget is
// invisible and lets the mouse through; while a sound plays it repaints
// itself every 10 ms.
//
// play and waitForStop are called on the GUI thread; the playback, update
// and loop jobs run on the sound pool. Every way out of a playback clears
// playing and updating and emits sigStop once, and every wait is bounded, so
// a machine without sound never holds a player busy.
#include <QFuture>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWidget>

#include <atomic>

class QThreadPool;
class TessaBoard;
class WaveOut;

class FTWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FTWidget(QWidget* parent = nullptr);
    ~FTWidget() override;

    // Starts a playback of the file at volume 0..100; false when this player
    // is still busy or the file cannot be played (one critical line names it).
    bool play(const QString& path, int volume);
    // Ends the running playback and waits for it (at most a bounded while).
    void waitForStop();
    // Keeps replaying path while looping is set: each replay is posted to
    // this player and starts once it is idle.
    void startLoop(const QString& path, int volume);
    // The volume of the running playback, 0..100.
    void setOutputVolume(int volume);
    // The level of the last playback's output (0.0 to 1.0); -1 without one.
    double outputVolume() const;

    // The whole file as interleaved stereo 16-bit samples at its own rate.
    // False (why tells) when it cannot be opened or decoded, has no audio, or
    // is longer than kMaxSampleBytes.
    static bool decodeAudioFile(const QString& path, QVector<qint16>& samples, int& sampleRate,
                                QString* why = nullptr);
    // Ten minutes at 48 kHz: a longer sound is refused.
    static constexpr qint64 kMaxSampleBytes = 115200000;

    // The pool of the sound jobs, apart from the shared one: a sound holds two
    // threads for its length.
    static QThreadPool* soundPool();

    // The output device by name; empty or gone: the default.
    QString outputDeviceName;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> updating{false};
    std::atomic<bool> looping{false};
    QVector<qint16> pcmData;
    int sampleRate = 0;
    qint64 startPosition = 0;
    QString actionID;
    TessaBoard* mainWindow = nullptr;

signals:
    void sigUpdateThis();
    void sigStart(QString actionID);
    void sigStop(QString actionID);

public slots:
    void onUpdateThis();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void runPlayback(int volume, QString actionIdentifier);
    void runUpdates();
    void runLoop(QString path, int volume);
    // Drops the output of the previous playback once its job has ended.
    void releaseOutput();
    // Waits, bounded, until neither playing nor updating is set.
    bool waitForIdle(int limitMs);
    // Drops the current output's buffers, so that a job waiting on it ends.
    void resetOutput();
    // Asks the playback to stop and waits, bounded, for it; an output that
    // reads nothing has its buffers dropped so that the job ends.
    void stopAndWait();

    // The output of the last playback; the job sets it, the GUI thread reads it.
    mutable QMutex waveOutMutex;
    WaveOut* waveOut = nullptr;
    std::atomic<bool> cutTail{false};
    std::atomic<bool> chunkWritten{false};
    QFuture<void> updateJob;
    QFuture<void> playbackJob;
    QFuture<void> loopJob;
};
