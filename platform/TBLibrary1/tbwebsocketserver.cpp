/*
 * Keeps one instance behind a static pointer, created on first use; after release, the next
 * instance call builds a new one.
 */
#include "tbwebsocketserver.h"

TBWebsocketServer* TBWebsocketServer::self = nullptr;

TBWebsocketServer* TBWebsocketServer::instance()
{
    if (!self)
        self = new TBWebsocketServer();
    return self;
}

void TBWebsocketServer::release()
{
    delete self;
    self = nullptr;
}

TBWebsocketServer::TBWebsocketServer() = default;

TBWebsocketServer::~TBWebsocketServer()
{
    if (self == this)
        self = nullptr;
}
