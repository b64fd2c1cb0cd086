#include "download/downloader.h"

#include <QDebug>
#include <QEventLoop>
#include <QHostInfo>
#include <QPointer>

namespace {

const char* const ProbeHost = "www.example.com";

} // namespace

Downloader::Downloader(QObject* parent) : QObject(parent)
{
}

bool Downloader::checkIsNetworkOnline()
{
    const QString host = qEnvironmentVariableIsSet("TB_ONLINE_PROBE_HOST")
                             ? qEnvironmentVariable("TB_ONLINE_PROBE_HOST")
                             : QString::fromLatin1(ProbeHost);
    QEventLoop loop;
    bool done = false;
    bool online = false;
    QHostInfo::lookupHost(host, &loop, [&](const QHostInfo& info) {
        done = true;
        online = info.error() == QHostInfo::NoError;
        if (!online)
            qCritical().noquote() << "Lookup host failed:" << info.errorString();
        loop.quit();
    });
    if (!done)
        loop.exec();
    return online;
}
