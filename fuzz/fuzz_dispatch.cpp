// The plugin server's message handling, fed in-process as its sockets' message
// signals feed it: one registered plugin, one registered property inspector and
// one socket that never registered. The sockets are never connected, so what the
// server sends back goes nowhere.
//
// Input: frames separated by NUL bytes. A frame's first byte picks the sender
// (low two bits: 0 the plugin, 1 the inspector, 2 and 3 the stranger) and whether
// the rest arrives as a text or a binary message (bit 2); the rest is the message.

#include <QWebSocket>

#include "fuzzkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

namespace {

const QString pluginUUID = QStringLiteral("PLUGINUUID");
const QString inspectorUUID = QStringLiteral("INSPECTORUUID");

TBPluginServer* server = nullptr;
TBPluginManager* manager = nullptr;
QWebSocket* sockets[3] = {};

// The two registered records as they stand before every input, so that what one
// input registered or replaced does not carry over into the next.
void resetRecords()
{
    PluginRuntimeRecord plugin;
    plugin.pluginUUID = pluginUUID;
    // A code path marks a plugin the manager started; no folder name, so a
    // registration reads no manifest (there is none in this data root).
    plugin.codePath = QStringLiteral("/nonexistent/plugin");
    plugin.socket = sockets[0];
    plugin.registered = true;
    manager->setPluginRecord(pluginUUID, plugin);

    PluginRuntimeRecord inspector;
    inspector.pluginUUID = inspectorUUID;
    inspector.isPropertyInspector = true;
    inspector.socket = sockets[1];
    inspector.registered = true;
    manager->setPluginRecord(inspectorUUID, inspector);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzKit::start(argc, argv);
    manager = TBPluginManager::instance();
    server = TBPluginServer::instance();
    // The capture commands drive the screen and the sound system, not the
    // parser: a sleeping system refuses them.
    server->setSystemSleeping(true);
    for (QWebSocket*& socket : sockets)
        socket = new QWebSocket();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    resetRecords();
    const QList<QByteArray> frames = FuzzKit::parts(data, size);
    for (const QByteArray& frame : frames) {
        if (frame.isEmpty())
            continue;
        const int selector = static_cast<unsigned char>(frame.at(0));
        QWebSocket* socket = sockets[qMin(selector & 3, 2)];
        const QByteArray message = frame.mid(1);
        if (selector & 4)
            server->onBinaryMessageReceived(socket, message);
        else
            server->onTextMessageReceived(socket, QString::fromUtf8(message));
    }
    FuzzKit::runEvents();
    return 0;
}
