#pragma once

#include <QObject>

// The program creates this server at start-up and releases it at the end;
// nothing else is asked of it, so it holds no socket and opens no port.
class TBWebsocketServer : public QObject
{
    Q_OBJECT

public:
    static TBWebsocketServer* instance();
    static void release();

private:
    TBWebsocketServer();
    ~TBWebsocketServer() override;

    static TBWebsocketServer* self;
};
