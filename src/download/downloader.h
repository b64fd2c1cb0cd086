#pragma once

#include <QObject>

// HTTP downloads of the store, the updaters and the online probe. For now
// only the probe.
class Downloader : public QObject
{
    Q_OBJECT

public:
    explicit Downloader(QObject* parent = nullptr);

    // Looks up a stable public host name in a local event loop (other events,
    // user input included, are handled meanwhile): true when it resolves.
    // $TB_ONLINE_PROBE_HOST replaces the host, so tests answer on the loopback.
    bool checkIsNetworkOnline();
};
