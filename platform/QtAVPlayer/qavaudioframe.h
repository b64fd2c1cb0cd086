#pragma once

// One block of decoded audio in interleaved form. Copies share the bytes.
#include "qavaudioformat.h"

#include <QByteArray>
#include <QMetaType>

class QAVAudioFrame
{
public:
    QAVAudioFrame() = default;
    QAVAudioFrame(const QAVAudioFormat& format, const QByteArray& data, double time = 0.0)
        : m_format(format), m_data(data), m_time(time)
    {
    }

    bool isValid() const { return m_format.isValid() && !m_data.isEmpty(); }
    QAVAudioFormat format() const { return m_format; }
    QByteArray data() const { return m_data; }
    int frameCount() const { return m_format.bytesPerFrame() > 0 ? m_data.size() / m_format.bytesPerFrame() : 0; }
    // Presentation time in seconds from the start of the media.
    double time() const { return m_time; }

private:
    QAVAudioFormat m_format;
    QByteArray m_data;
    double m_time = 0.0;
};

Q_DECLARE_METATYPE(QAVAudioFrame)
