#pragma once

// Plays one media file: a thread of its own opens it, decodes its audio (and
// its video while someone receives it) and hands the frames out at their
// presentation time. Every signal comes from that thread.
#include "qavaudioframe.h"
#include "qavvideoframe.h"

#include <QObject>
#include <QString>
#include <memory>

class QAVPlayerPrivate;

class QAVPlayer : public QObject
{
    Q_OBJECT
public:
    enum State { StoppedState, PlayingState, PausedState };
    Q_ENUM(State)
    enum MediaStatus { NoMedia, LoadedMedia, EndOfMedia, InvalidMedia };
    Q_ENUM(MediaStatus)
    enum Error { NoError, ResourceError, FormatError };
    Q_ENUM(Error)

    explicit QAVPlayer(QObject* parent = nullptr);
    ~QAVPlayer() override;

    // A new source stops what plays and clears a failure of the previous one.
    void setSource(const QString& path);
    QString source() const;

    State state() const;
    MediaStatus mediaStatus() const;

public slots:
    void play();
    void pause();
    // Returns once the thread has ended.
    void stop();

signals:
    void audioFrame(const QAVAudioFrame& frame);
    void videoFrame(const QAVVideoFrame& frame);
    void stateChanged(QAVPlayer::State state);
    void mediaStatusChanged(QAVPlayer::MediaStatus status);
    void errorOccurred(QAVPlayer::Error error, const QString& text);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    friend class QAVPlayerPrivate;
    std::unique_ptr<QAVPlayerPrivate> d;
};
