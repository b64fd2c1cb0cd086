// Decks on the network, in the editions that have them: the server listens
// where the settings say and its events reach the canvas.
#include "mainwindow/tessaboard.h"

#include "canvas/tbactioncanvaswidget.h"
#include "core/tbcoreconfiguration.h"
#include "mainwindow/tbdebugger.h"
#include "tbtcpserver.h"
#include "utilities.h"

#include <QTcpSocket>

// Joins the network server to the canvas, so that keys and knobs of remote decks act there, and
// then starts listening at the configured address and port. The canvas must exist beforehand, and
// editions without network decks leave at once.
void TessaBoard::setupNetworkDecks()
{
    if (!TBCoreConfiguration::hasNetworkDecks() || !actionCanvasWidget)
        return;
    TBTcpServer* server = TBTcpServer::instance();
    TBActionCanvasWidget* canvas = actionCanvasWidget;
    connect(server, &TBTcpServer::sigClientConnected, canvas, &TBActionCanvasWidget::onTcpClientConnected);
    connect(server, &TBTcpServer::sigClientDisconnected, canvas, &TBActionCanvasWidget::onTcpClientDisconnected);
    // Key down and key up share one handler.
    connect(server, &TBTcpServer::sigClientKeyDown, canvas, &TBActionCanvasWidget::handleTcpClientKeyEvents);
    connect(server, &TBTcpServer::sigClientKeyUp, canvas, &TBActionCanvasWidget::handleTcpClientKeyEvents);
    connect(server, &TBTcpServer::sigClientDialPressed, canvas, [canvas](QTcpSocket* socket, int actionLocation, int) {
        canvas->handleTcpClientDialEvents(socket, actionLocation, KnobPress, false);
    });
    connect(server, &TBTcpServer::sigClientDialRotate, canvas,
            [canvas](QTcpSocket* socket, int actionLocation, int direction, bool pressed) {
                // Only 1 and -1 are turns, becoming KnobStepPlus and KnobStepMinus; other values
                // are dropped.
                if (direction == 1 || direction == -1)
                    canvas->handleTcpClientDialEvents(socket, actionLocation, direction == 1 ? KnobStepPlus : KnobStepMinus,
                                                      pressed);
            });
    if (debugger)
        connect(server, &TBTcpServer::sigPrintLog, debugger, &TBDebugger::onPrintLog);
    // Comes last, so no client can connect before the canvas is listening to the signals.
    server->startListening(Utilities::getNetworkDeckListenAddress(), Utilities::getNetworkDeckPort());
}
