#pragma once

// One decoded picture, already in 32-bit BGRA byte order (B, G, R, A in
// memory), which Qt calls Format_ARGB32 on a little-endian machine.
#include <QMetaType>
#include <QSize>
#include <QVideoFrame>

class QAVVideoFrame
{
public:
    QAVVideoFrame() = default;
    QAVVideoFrame(const QVideoFrame& frame, double time) : m_frame(frame), m_time(time) {}

    bool isValid() const { return m_frame.isValid(); }
    QSize size() const { return m_frame.size(); }
    double time() const { return m_time; }
    // The picture in memory as 32-bit BGRA.
    QVideoFrame convertTo() const { return m_frame; }
    operator QVideoFrame() const { return m_frame; }

private:
    QVideoFrame m_frame;
    double m_time = 0.0;
};

Q_DECLARE_METATYPE(QAVVideoFrame)
