/*
 * Works out byte sizes and validity from the sample type, channel count and rate; a default-made
 * format stays invalid until all three are set.
 */
#pragma once

// The form of decoded audio samples: always interleaved, one of four sample
// types, a rate and a channel count.
class QAVAudioFormat
{
public:
    enum SampleFormat { Unknown, UInt8, Int16, Int32, Float };

    QAVAudioFormat() = default;
    QAVAudioFormat(SampleFormat format, int sampleRate, int channelCount)
        : m_format(format), m_sampleRate(sampleRate), m_channelCount(channelCount)
    {
    }

    SampleFormat sampleFormat() const { return m_format; }
    void setSampleFormat(SampleFormat format) { m_format = format; }
    int sampleRate() const { return m_sampleRate; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int channelCount() const { return m_channelCount; }
    void setChannelCount(int channels) { m_channelCount = channels; }

    int bytesPerSample() const
    {
        switch (m_format) {
        case UInt8: return 1;
        case Int16: return 2;
        case Int32:
        case Float: return 4;
        // Unknown has no size, and through bytesPerFrame() this zero makes the whole format
        // invalid.
        default: return 0;
        }
    }
    // One frame holds a sample for every channel: Int16 in stereo gives 2 * 2 = 4 bytes. The
    // result can be 0, so test it before dividing by it.
    int bytesPerFrame() const { return bytesPerSample() * m_channelCount; }
    bool isValid() const { return bytesPerFrame() > 0 && m_sampleRate > 0; }

    bool operator==(const QAVAudioFormat& other) const
    {
        return m_format == other.m_format && m_sampleRate == other.m_sampleRate
            && m_channelCount == other.m_channelCount;
    }
    bool operator!=(const QAVAudioFormat& other) const { return !(*this == other); }

private:
    SampleFormat m_format = Unknown;
    int m_sampleRate = 0;
    int m_channelCount = 0;
};
