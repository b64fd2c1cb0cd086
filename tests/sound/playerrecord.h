/*
 * Gathers a player's signals into lists and a frame total that a test can look at from another
 * thread. The constructor connects the handlers directly, so they run on whichever thread emits
 * the signal and lock the mutex before writing; a reader of the fields has to lock it too, as
 * stopped() does. A separate helper counts the threads of the process.
 */
#pragma once

// What a QAVPlayer reports, recorded on its own thread.
#include "qavplayer.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVector>

struct PlayerRecord
{
    // Mutable so that the const stopped() can lock it.
    mutable QMutex mutex;
    qint64 frames = 0;
    QVector<QAVAudioFormat::SampleFormat> formats;
    QVector<QAVPlayer::State> states;
    QVector<QAVPlayer::MediaStatus> statuses;
    QStringList errors;
    QVector<QAVVideoFrame> pictures;

    explicit PlayerRecord(QAVPlayer& player, bool pictures = false)
    {
        // The handlers keep a pointer to this record and are tied to the player's lifetime, so the
        // record has to outlive the player's signals.
        QObject::connect(&player, &QAVPlayer::audioFrame, &player, [this](const QAVAudioFrame& frame) {
            QMutexLocker lock(&mutex);
            frames += frame.frameCount();
            // Formats are kept without repeats, in the order of first appearance, unlike the
            // states and statuses, which keep repeats.
            if (!formats.contains(frame.format().sampleFormat()))
                formats.append(frame.format().sampleFormat());
        }, Qt::DirectConnection);
        QObject::connect(&player, &QAVPlayer::stateChanged, &player, [this](QAVPlayer::State state) {
            QMutexLocker lock(&mutex);
            states.append(state);
        }, Qt::DirectConnection);
        QObject::connect(&player, &QAVPlayer::mediaStatusChanged, &player, [this](QAVPlayer::MediaStatus status) {
            QMutexLocker lock(&mutex);
            statuses.append(status);
        }, Qt::DirectConnection);
        QObject::connect(&player, &QAVPlayer::errorOccurred, &player, [this](QAVPlayer::Error, const QString& text) {
            QMutexLocker lock(&mutex);
            errors.append(text);
        }, Qt::DirectConnection);
        if (pictures) {
            QObject::connect(&player, &QAVPlayer::videoFrame, &player, [this](const QAVVideoFrame& frame) {
                QMutexLocker lock(&mutex);
                // The constructor's flag hides the member of the same name, hence this->.
                this->pictures.append(frame);
            }, Qt::DirectConnection);
        }
    }

    bool stopped() const
    {
        QMutexLocker lock(&mutex);
        return states.contains(QAVPlayer::StoppedState);
    }
};

// The threads of this process.
inline int threadCount()
{
    // Linux lists one directory per thread here, the calling thread included.
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
