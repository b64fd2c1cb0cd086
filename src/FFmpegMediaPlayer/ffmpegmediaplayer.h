#pragma once

// The soundboard's media object for one action: it wraps the kit's player and
// an audio output on the chosen device, and reports playing and stopping by
// the action id.
#include "FFmpegMediaPlayer/QtAVPlayer/qavaudiooutput.h"
#include "qavplayer.h"

#include <QAudioDeviceInfo>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractVideoSurface;

class FFmpegMediaPlayer : public QObject
{
    Q_OBJECT
public:
    explicit FFmpegMediaPlayer(QObject* parent = nullptr);
    ~FFmpegMediaPlayer() override;

    void setActionID(const QString& actionID);
    QString actionID() const;
    QString currentActionID() const { return actionID(); }
    // Also names the file to the player.
    void setMediaFile(const QString& path);
    void setFilePath(const QString& path) { setMediaFile(path); }
    QString mediaFile() const;

    void setVolume(double volume);
    void setAudioOutputDevice(const QAudioDeviceInfo& device);
    void setPlayOnce(int playOnce);
    void setDetached(bool detached);
    bool isDetached() const;
    void setVideoOutputEnabled(bool enabled);

    int state() const;
    void play();
    void stop();

signals:
    void sigStartPlaying(QString actionID);
    void sigPausePlay(QString actionID);
    void sigStopPlaying(QString actionID);

private:
    void onAudioFrame(const QAVAudioFrame& frame);
    void onVideoFrame(const QAVVideoFrame& frame);
    void onStateChanged(QAVPlayer::State state);
    void onMediaStatusChanged(QAVPlayer::MediaStatus status);
    void onErrorOccurred(QAVPlayer::Error error, const QString& text);

    bool m_audioEnabled = true;
    bool m_videoEnabled = true;
    QMetaObject::Connection m_videoConnection;
    // Nothing in this program attaches a video target.
    QPointer<QAbstractVideoSurface> m_videoSurface;
    QAVPlayer* m_player;
    QAVAudioOutput* m_audioOutput;
    int m_playOnce = 0;
    bool m_detached = false;
    QString m_mediaFile;
    QString m_actionID;
};
