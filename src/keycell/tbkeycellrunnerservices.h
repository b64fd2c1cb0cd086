/*
 * Joins a multi-action run to one key cell: a single object implements six interfaces of the
 * runner on behalf of the cell it refers to. The step handlers of the command table reach such
 * services through runner.services() and call them by role, as input, deck or cell, so a handler
 * needs no knowledge of the cell class. Calls follow the order of the steps, and some depend on an
 * earlier one, such as the release of a key that a previous step left held.
 */
#pragma once

#include "keycell/tbmultiactionrunner.h"

class TBActionCanvasLabel;

// What a key cell's runner is given: the input layer, the cell's deck, the
// plugin server, the profile store, the desktop calls and the cell itself.
class TBKeyCellRunnerServices : public TBMultiActionRunner::Input,
                                public TBMultiActionRunner::Deck,
                                public TBMultiActionRunner::Plugins,
                                public TBMultiActionRunner::Profile,
                                public TBMultiActionRunner::Desktop,
                                public TBMultiActionRunner::Cell
{
public:
    // Only binds the reference and calls nothing on the cell, so it can run while the cell is
    // still being constructed.
    explicit TBKeyCellRunnerServices(TBActionCanvasLabel& cell) : cell(cell) {}

    TBMultiActionRunner::Services services();
    TBMultiActionRunner::State state();

    // Input
    void sendKey(int code, bool character) override;
    void keyStroke(const QList<uchar>& codes) override;
    void request(Request request) override;
    void toggleMicrophoneMute() override;
    void mouseEvent(const QJsonObject& settings) override;
    // Deck
    void increaseBrightness(int step) override;
    void decreaseBrightness(int step) override;
    void screenOff() override;
    bool isHidOpen() override;
    // The super hotkey step asks isHidOpen first, sends the report, sleeps 50 ms and then passes
    // the last pair to keyboardUp; with no pairs it skips the release.
    void keyReport(const QList<QPair<uchar, bool>>& pairs) override;
    void keyboardUp(const QPair<uchar, bool>& key) override;
    // Plugins
    int userDesiredState(const QString& actionUUID) override;
    Sender sender() override;
    // Profile
    QString newActionId() override;
    void storeSubActions(const QJsonArray& actions) override;
    void storeOwnSettings(const QJsonObject& settings) override;
    // Desktop
    void openWebUrl(const QString& url) override;
    void sendHttpRequest(const QString& url) override;
    void openFile(const QString& path, bool isCmd, const QStringList& arguments) override;
    void openApp(const QString& path) override;
    void killProcess(const QString& path, bool force) override;
    QString pluginDeviceId(const QString& model) override;
    // Cell
    QString ownUUID() override;
    QJsonObject ownSettings() override;
    QJsonArray subActions() override;
    int keyIndex() override;
    QPoint position() override;
    QString deviceModel() override;
    // A hotkey step of mode 2 presses its codes one by one, 20 ms apart, and leaves them down. The
    // later step of mode 3 releases the codes in its own settings, so both steps must name the
    // same keys.
    void pressHeldKey(uchar code) override;
    void releaseHeldKey(uchar code) override;
    void typeText(const QString& text, bool sendEnter) override;
    // The text steps pass restoreClipboard as true just for the password ids.
    void pasteText(const QString& text, bool sendEnter, bool restoreClipboard) override;
    void rotateProfile(const QJsonObject& settings) override;
    void post(std::function<void()> call) override;
    void emitStepShown(int next) override;
    void showToggleStep() override;
    void emitStartAudio(int position) override;
    void emitStopAudio() override;
    void emitObsKeyDown(const QString& actionUUID, const QJsonObject& settings) override;
    void emitYouTubeChatMessage(const QString& message) override;
    void emitYouTubeViewersRequest() override;
    void emitProgressDisplay() override;
    void emitKnobPressedDisplay() override;

private:
    // Not owned: the cell must outlive this object.
    TBActionCanvasLabel& cell;
};
