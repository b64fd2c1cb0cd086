#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The worker side of a key cell: the runs of its multi-action (a routine's
// steps, a toggle's next step, a carousel's shown step, with their delays and
// passes) and the long-press repeat loops of the brightness and volume keys.
//
// It is no widget. It reaches the input layer, the deck, the plugins, the
// profile store, the desktop and its cell through the interfaces below, and
// works on the cell's run state by reference, so a test hands it fakes and
// state of its own.
//
// A run never reads the cell's action from its worker: everything it needs is
// taken on the GUI thread when it starts (missing step ids made and stored, a
// toggle's next Index chosen and stored, each plugin step's event built), and
// the worker reads only that plan.
class TBMultiActionRunner : public QObject
{
    Q_OBJECT

public:
    // Simulated input; any thread.
    class Input
    {
    public:
        enum class Request { ComputerSleep, Calculator, Mail, Music, HomePage, ControlPanel };
        virtual ~Input() = default;
        virtual void sendKey(int code, bool character) = 0;
        // Press and release of a whole combination.
        virtual void keyStroke(const QList<uchar>& codes) = 0;
        virtual void request(Request request) = 0;
        virtual void toggleMicrophoneMute() = 0;
        // The mouse event of a key's settings.
        virtual void mouseEvent(const QJsonObject& settings) = 0;
    };

    // The cell's deck; any thread.
    class Deck
    {
    public:
        virtual ~Deck() = default;
        virtual void increaseBrightness(int step) = 0;
        virtual void decreaseBrightness(int step) = 0;
        virtual void screenOff() = 0;
        virtual bool isHidOpen() = 0;
        // The deck's own keyboard report, then the release of its last key.
        virtual void keyReport(const QList<QPair<uchar, bool>>& pairs) = 0;
        virtual void keyboardUp(const QPair<uchar, bool>& key) = 0;
    };

    class Plugins
    {
    public:
        virtual ~Plugins() = default;
        using Sender = std::function<void(const QJsonObject& event)>;
        // Both on the GUI thread, while a run is planned.
        virtual int userDesiredState(const QString& actionUUID) = 0;
        // What a run sends the keyDown and keyUp of its plugin steps with, from its thread.
        virtual Sender sender() = 0;
    };

    // Writes of the cell's action to the profile store; GUI thread.
    class Profile
    {
    public:
        virtual ~Profile() = default;
        virtual QString newActionId() = 0;
        virtual void storeSubActions(const QJsonArray& actions) = 0;
        virtual void storeOwnSettings(const QJsonObject& settings) = 0;
    };

    // Programs, web pages and the device registry.
    class Desktop
    {
    public:
        virtual ~Desktop() = default;
        virtual void openWebUrl(const QString& url) = 0;
        virtual void sendHttpRequest(const QString& url) = 0;
        virtual void openFile(const QString& path, bool isCmd, const QStringList& arguments) = 0;
        virtual void openApp(const QString& path) = 0;
        virtual void killProcess(const QString& path, bool force) = 0;
        // GUI thread: the id plugins know the deck of model by.
        virtual QString pluginDeviceId(const QString& model) = 0;
    };

    // The cell: what a run reads of it when it starts (GUI thread), the cell
    // operations steps use, and its signals, emitted on the calling thread.
    class Cell
    {
    public:
        virtual ~Cell() = default;
        virtual QString ownUUID() = 0;
        virtual QJsonObject ownSettings() = 0;
        virtual QJsonArray subActions() = 0;
        virtual int keyIndex() = 0;
        virtual QPoint position() = 0;
        virtual QString deviceModel() = 0;

        // Keys held down by the cell until a later step releases them.
        virtual void pressHeldKey(uchar code) = 0;
        virtual void releaseHeldKey(uchar code) = 0;
        virtual void typeText(const QString& text, bool sendEnter) = 0;
        // Both queued to the GUI thread, whose clipboard and profile store they use.
        virtual void pasteText(const QString& text, bool sendEnter, bool restoreClipboard) = 0;
        virtual void rotateProfile(const QJsonObject& settings) = 0;
        // Runs call on the GUI thread, queued; not once the cell is gone.
        virtual void post(std::function<void()> call) = 0;

        virtual void emitStepShown(int next) = 0;
        // The image of a toggle's next step is reloaded, queued on the GUI thread.
        virtual void showToggleStep() = 0;
        virtual void emitStartAudio(int position) = 0;
        virtual void emitStopAudio() = 0;
        virtual void emitObsKeyDown(const QString& actionUUID, const QJsonObject& settings) = 0;
        virtual void emitYouTubeChatMessage(const QString& message) = 0;
        virtual void emitYouTubeViewersRequest() = 0;
        virtual void emitProgressDisplay() = 0;
        virtual void emitKnobPressedDisplay() = 0;
    };

    struct Services
    {
        Input* input = nullptr;
        Deck* deck = nullptr;
        Plugins* plugins = nullptr;
        Profile* profile = nullptr;
        Desktop* desktop = nullptr;
        Cell* cell = nullptr;
    };

    // The keep-running flags of one run. Shared with the worker, so a stop
    // reaches a run that has not started yet and a run that outlives its
    // entry writes to memory it still owns.
    struct RunFlags
    {
        std::shared_ptr<std::atomic<bool>> running;
        std::shared_ptr<std::atomic<bool>> cycling;
    };

    // The cell's run state, which the runner works on.
    struct State
    {
        // Keep-running flags of the runs, by key index in decimal.
        QMutex& runningFlagsMutex;
        QMap<QString, QList<RunFlags>>& runningFlags;
        // Held by a run from its start to its end, so that runs of one cell take turns.
        QMutex& runnerMutex;
        // The timed waits of the runs, on a mutex of their own: a wait must not
        // let the next run in.
        QMutex& runnerWaitMutex;
        QWaitCondition& runnerWait;
        // Set while a long-press repeat loop may go on.
        std::atomic<bool>& repeatRunning;
        int& subActionIndex;
    };

    // One step of a run, as planned on the GUI thread.
    struct Step
    {
        QString uuid;
        QJsonObject settings;
        int position = 0;   // in the multi-action's "Actions"
        int delay1 = 1;     // after the step
        int delay2 = 30;    // further, while steps remain queued
        QJsonObject event;  // the keyDown of a plugin step
        Plugins::Sender send;
    };

    // What a step leaves of its waits to the runner.
    enum class StepWaits { Both, OnlyDelay2, None };

    TBMultiActionRunner(const Services& services, const State& state, QObject* parent = nullptr);
    // Stops and waits for every worker.
    ~TBMultiActionRunner() override;

    // A run on a worker thread: index -1 the whole list (a toggle: its next
    // step), else only that sub-action. GUI thread.
    void start(int index);
    // A press of a routine or toggle: a cycling multi-action that runs is
    // stopped, else a run starts.
    void startOrStop();
    // Both flags of every run of the key fall and the key forgets them.
    void stop();
    bool isRunning() const;

    // The long-press loops; they go on while repeatRunning stays set.
    void startBrightnessLoop(int actionIdx);
    void startVolumeLoop(int code);

    // Every run stops waiting and does nothing more; waits for the workers.
    void shutDown();
    bool isClosing() const { return closing; }
    // Worker threads (runs and repeat loops) that have not ended.
    int runningWorkerCount() const;

    // For the steps, on the run's thread.
    const Services& services() const { return m_services; }

    // A timed wait on runnerWait; a negative time is none.
    void sleep(int milliseconds);

private:
    struct Plan;
    QString key() const;
    Step stepOf(const QJsonArray& actions, int position, const QString& deviceId,
                const Plugins::Sender& send) const;
    void startWorker(std::function<void()> body);
    void startRepeatLoop(std::function<void()> body);
    void run(const std::shared_ptr<const Plan>& plan, RunFlags flags);
    static bool isDelayAt(const Plan& plan, int position);
    void runTogglePass(const Plan& plan, int pass);
    // GUI thread: a toggle's pass at position begins; stores the next Index.
    void advanceToggle(int position, int count, bool showStep);
    void runStep(const Step& step, bool moreQueued);

    Services m_services;
    State m_state;
    QList<QPointer<QThread>> workers;
    std::atomic<bool> closing{false};
};
