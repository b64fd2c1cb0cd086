#pragma once

// The main window in-process on a deck played by a VirtualDeck, as the tests
// of what plugins and decks see through the whole program set it up. Needs
// tests/devices on the include path.
#include <QPoint>
#include <QtTest>

#include <memory>

#include "tbactioncanvaswidget.h"
#include "tbpluginmanager.h"
#include "tbpluginserver.h"
#include "tessaboard.h"
#include "utilities.h"
#include "vdeckprocess.h"

namespace MainWindowKit {

// A key's place in a page manifest's "Actions": "column,row".
inline QString place(const QPoint& key)
{
    return QStringLiteral("%1,%2").arg(key.x()).arg(key.y());
}

// Keeps echo at the uuid of the installed echo plugin's registration, picked by
// its folder name (built-in plugins that carry code register too), for as long
// as context lives.
inline void keepEchoRegistration(QObject* context, QString& echo)
{
    QObject::connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, context, [&echo](const QString& uuid) {
        if (TBPluginManager::instance()->pluginRecord(uuid).pluginName == QLatin1String("com.test.echo.sdPlugin"))
            echo = uuid;
    });
}

// Starts a VirtualDeck of model, then the main window connected to it and
// showing its view. The caller checks QTest::currentTestFailed() after it.
inline void openWindowOnDeck(const QString& model, const QString& serial, std::unique_ptr<VDeckProcess>& deck,
                             std::unique_ptr<TessaBoard>& window)
{
    deck = std::make_unique<VDeckProcess>(serial);
    QVERIFY(deck->start({"--model", model}));
    Utilities::setCurrentDevice(model);
    window = std::make_unique<TessaBoard>();
    window->connectToDevices();
    QVERIFY(deck->waitFor("clearAll"));
    window->activateDeviceView(model);
    QVERIFY(window->actionCanvasWidget->getCurrentDisplayWidget());
}

}  // namespace MainWindowKit
