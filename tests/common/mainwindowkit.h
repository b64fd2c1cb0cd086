#pragma once

// The main window in-process on a deck played by a VirtualDeck, as the tests
// of what plugins and decks see through the whole program set it up. Needs
// tests/devices on the include path.
#include <QPoint>
#include <QtTest>

#include <memory>

#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profileinformation.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

namespace MainWindowKit {

// The keypad cell at key (column, row) of a shown deck, or null.
inline TBActionCanvasLabel* keypadCell(TBDeviceDisplayWidget* shown, const QPoint& key)
{
    for (TBActionCanvasLabel* cell : shown->getActionCanvasLabels()) {
        if (cell->controller() == QLatin1String("Keypad") && cell->column() == key.x() && cell->row() == key.y())
            return cell;
    }
    return nullptr;
}

// The profile the deck of model is on, as the profile panel hands it over.
inline ProfileInformation currentProfile(const QString& model)
{
    QString name;
    QString path;
    Utilities::getDeviceCurrentProfile(model, name, path);
    ProfileInformation information;
    information.profileName = name;
    information.profilePath = path;
    information.deviceUUID = model;
    return information;
}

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

// A queued packet of its own to the window's deck of onModel: once the deck
// has it, it has every packet queued before (the page uploads the GUI has
// scheduled too). Its line's index in the deck's log, -1 when it never arrives.
inline int queuedMarker(TessaBoard& window, VDeckProcess& on, const QString& onModel)
{
    QCoreApplication::processEvents();
    const int before = on.log("keyboardUp").size();
    window.actionCanvasWidget->getDevice(onModel, QString())->addKeyboardUpCommand({{uchar(0), false}});
    if (!on.waitFor("keyboardUp", before + 1))
        return -1;
    const QList<QJsonObject> all = on.log();
    int seen = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).value("cmd") == "keyboardUp" && ++seen == before + 1)
            return i;
    }
    return -1;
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
