/*
 * Plays one media file for an action and turns the player's progress into signals that carry the
 * action id. The player calls the handlers directly: audio frames go on to the audio output,
 * pictures to a video surface when there is one, and state changes become start, pause or stop
 * signals. The end of the file leads to another run unless play-once is set. The id should be set
 * before playing, because each signal carries the id held at the moment it is emitted.
 */
#include "FFmpegMediaPlayer/ffmpegmediaplayer.h"

#include <QAbstractVideoSurface>
#include <QTimer>
#include <QVideoSurfaceFormat>
#include <QtDebug>

FFmpegMediaPlayer::FFmpegMediaPlayer(QObject* parent)
    : QObject(parent), m_player(new QAVPlayer(this)), m_audioOutput(new QAVAudioOutput(this))
{
    // Direct connections: the handlers run on the player's own thread.
    connect(m_player, &QAVPlayer::audioFrame, this, &FFmpegMediaPlayer::onAudioFrame, Qt::DirectConnection);
    connect(m_player, &QAVPlayer::stateChanged, this, &FFmpegMediaPlayer::onStateChanged, Qt::DirectConnection);
    connect(m_player, &QAVPlayer::mediaStatusChanged, this, &FFmpegMediaPlayer::onMediaStatusChanged,
            Qt::DirectConnection);
    connect(m_player, &QAVPlayer::errorOccurred, this, &FFmpegMediaPlayer::onErrorOccurred, Qt::DirectConnection);
    // m_videoEnabled already starts as true, but the frame connection does not exist yet; this
    // call makes it.
    setVideoOutputEnabled(true);
}

FFmpegMediaPlayer::~FFmpegMediaPlayer()
{
    // Stops while the members still live: the player is a child that QObject's destructor deletes
    // later, and the handlers it calls use m_actionID and m_audioOutput.
    m_player->stop();
}

void FFmpegMediaPlayer::setActionID(const QString& actionID)
{
    m_actionID = actionID;
}

QString FFmpegMediaPlayer::actionID() const
{
    return m_actionID;
}

void FFmpegMediaPlayer::setMediaFile(const QString& path)
{
    m_mediaFile = path;
    m_player->setSource(path);
}

QString FFmpegMediaPlayer::mediaFile() const
{
    return m_mediaFile;
}

void FFmpegMediaPlayer::setVolume(double volume)
{
    m_audioOutput->setVolume(volume);
}

void FFmpegMediaPlayer::setAudioOutputDevice(const QAudioDeviceInfo& device)
{
    m_audioOutput->setOutputDevice(device);
}

void FFmpegMediaPlayer::setPlayOnce(int playOnce)
{
    m_playOnce = playOnce;
}

void FFmpegMediaPlayer::setDetached(bool detached)
{
    m_detached = detached;
}

bool FFmpegMediaPlayer::isDetached() const
{
    return m_detached;
}

void FFmpegMediaPlayer::setVideoOutputEnabled(bool enabled)
{
    m_videoEnabled = enabled;
    // The kit decodes pictures only while someone receives them, so the
    // connection lives only while pictures are wanted.
    if (enabled && !m_videoConnection)
        m_videoConnection = connect(m_player, &QAVPlayer::videoFrame, this, &FFmpegMediaPlayer::onVideoFrame,
                                    Qt::DirectConnection);
    else if (!enabled && m_videoConnection)
        disconnect(m_videoConnection);
}

int FFmpegMediaPlayer::state() const
{
    return int(m_player->state());
}

void FFmpegMediaPlayer::play()
{
    m_player->play();
}

void FFmpegMediaPlayer::stop()
{
    m_player->stop();
}

void FFmpegMediaPlayer::onAudioFrame(const QAVAudioFrame& frame)
{
    if (m_audioEnabled)
        m_audioOutput->play(frame);
}

void FFmpegMediaPlayer::onVideoFrame(const QAVVideoFrame& frame)
{
    QAbstractVideoSurface* surface = m_videoSurface.data();
    // Checked before convertTo, so a picture that has no surface to go to is not converted.
    if (!m_videoEnabled || !surface)
        return;
    const QVideoFrame picture = frame.convertTo();
    // A surface is started for one frame size, so a change from 1280x720 to 1920x1080 stops it and
    // starts it with the new format.
    if (!surface->isActive() || surface->surfaceFormat().frameSize() != picture.size()) {
        surface->stop();
        surface->start(QVideoSurfaceFormat(picture.size(), picture.pixelFormat(), picture.handleType()));
    }
    // start can fail, and present needs an active surface.
    if (surface->isActive())
        surface->present(picture);
}

void FFmpegMediaPlayer::onStateChanged(QAVPlayer::State state)
{
    switch (state) {
    case QAVPlayer::StoppedState: emit sigStopPlaying(m_actionID); break;
    case QAVPlayer::PlayingState: emit sigStartPlaying(m_actionID); break;
    case QAVPlayer::PausedState: emit sigPausePlay(m_actionID); break;
    }
}

void FFmpegMediaPlayer::onMediaStatusChanged(QAVPlayer::MediaStatus status)
{
    // Zero in m_playOnce means repeat; with any other value playback ends here.
    if ((status == QAVPlayer::EndOfMedia || status == QAVPlayer::InvalidMedia) && m_playOnce == 0) {
        QPointer<QAVPlayer> player(m_player);
        // The zero timer starts the next run from the event loop of this object's thread, instead
        // of calling play inside the player's own notification.
        QTimer::singleShot(0, this, [player]() {
            if (player)
                player->play();
        });
    }
}

void FFmpegMediaPlayer::onErrorOccurred(QAVPlayer::Error error, const QString& text)
{
    qCritical().noquote() << error << ":" << text;
}
