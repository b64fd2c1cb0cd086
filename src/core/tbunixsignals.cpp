/*
 * Feeds the read end of the signal self-pipe into the Qt event loop: the constructor opens the
 * pipe and watches its descriptor, and each byte read back goes out as one sigUnixSignal.
 */
#include "core/tbunixsignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include "signalselfpipe.h"

namespace {

TBUnixSignals* s_instance = nullptr;

}  // namespace

TBUnixSignals* TBUnixSignals::instance()
{
    if (!s_instance)
        s_instance = new TBUnixSignals;
    return s_instance;
}

void TBUnixSignals::release()
{
    delete s_instance;
    s_instance = nullptr;
}

TBUnixSignals::TBUnixSignals()
{
    QString error;
    if (!SignalSelfPipe::open(&error)) {
        qWarning().noquote() << "TBUnixSignals: no signal pipe:" << error;
        // Without a pipe the object still exists but has no notifier, so it never emits.
        return;
    }
    m_notifier = new QSocketNotifier(SignalSelfPipe::readDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
}

TBUnixSignals::~TBUnixSignals()
{
    // The notifier goes before the descriptor it watches.
    delete m_notifier;
    SignalSelfPipe::close();
}

void TBUnixSignals::onReadable()
{
    unsigned char bytes[16];
    qint64 n;
    // One activation may stand for several bytes, so reading goes on until nothing comes.
    while ((n = SignalSelfPipe::read(bytes, sizeof bytes)) > 0) {
        for (qint64 i = 0; i < n; ++i)
            emit sigUnixSignal(bytes[i]);
    }
}
