#pragma once

// The key-cell tests' neighbours: a TBDevice opened on a deck played by a
// VirtualDeck, the echo test plugin behind the real plugin server, and the
// frames it logged. Needs tests/plugins and tests/devices on the include path.
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtTest>

#include <functional>

#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "simulatedkeyboardevent.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

namespace KeyCellKit {

// A page of a profile: its folder and what its manifest holds under "Actions".
struct Page
{
    QString name;
    QString path;
    QJsonObject actions() const
    {
        return TestFiles::readJson(path + QStringLiteral("/manifest.json")).value("Actions").toObject();
    }
};

// A new profile of model, made the model's current profile and the device shown.
inline Page makeProfile(const QString& model)
{
    const ProfileData profile = TBProfileManager::instance()->createProfile(model, QString());
    Utilities::setCurrentDevice(model);
    Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    return {profile.profileName, profile.profilePath};
}

// Places the cell at column,row of the page and clears it.
inline void place(TBActionCanvasLabel& cell, const Page& page, int column, int row,
                  const QString& controller = QStringLiteral("Keypad"))
{
    cell.setController(controller);
    cell.setActionLocation(Utilities::getKeyIndex(cell.deviceUUID(), column, row));
    cell.setProfileKey(page.name);
    cell.setProfilePath(page.path);
    cell.setCurrentProfileName(page.name);
    cell.setMainProfilePath(page.path);
    cell.resetAction();
}

// A deck of one model played by a VirtualDeck, and the TBDevice opened on it.
struct Deck
{
    explicit Deck(const QString& model, const QString& serial) : process(serial), device(nullptr)
    {
        const TBModelInfo* info = TBModelCatalogue::find(model);
        started = info && process.start({"--model", model});
        device.setCurrentDeviceUUID(model);
        if (started)
            opened = device.openHidDevice(info->vendorId, info->productId, serial);
    }

    // The images the deck has received so far.
    int images() const { return process.log("image").size(); }

    VDeckProcess process;
    TBDevice device;
    bool started = false;
    bool opened = false;
};

// Installs a copy of the echo plugin in folder with changes to its manifest,
// loads it and waits for its registration; the plugin's uuid, empty when it did
// not register.
inline QString startEcho(TBPluginManager* manager, const QString& folder, const QJsonObject& changes)
{
    QString registered;
    const QMetaObject::Connection connection = QObject::connect(
        TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin,
        [&registered](const QString& uuid) { registered = uuid; });
    manager->loadPlugin(PluginHostKit::installEcho(folder, changes));
    (void)QTest::qWaitFor([&]() { return !registered.isEmpty(); }, 10000);
    QObject::disconnect(connection);
    return registered;
}

// The frames the plugin logged, in order.
inline QStringList frames(const PluginHostKit::EchoLog& log, const QString& pluginUUID)
{
    QStringList out;
    for (const QJsonObject& entry : log.entries(QStringLiteral("frame"), pluginUUID))
        out.append(entry.value(QStringLiteral("frame")).toString());
    return out;
}

// The frames the plugin received from `from` up to a marker (a property
// inspector event of action on device, whose context is marker) sent now
// straight through the server to the same plugin socket: what came before it
// is everything sent before.
inline QStringList framesUpToMarker(const PluginHostKit::EchoLog& log, const QString& pluginUUID,
                                    const QString& action, const QString& device, const QString& marker, int from)
{
    TBPluginServer::instance()->sendPropertyInspectorDidAppear(action, marker, device);
    QStringList received;
    const bool seen = QTest::qWaitFor(
        [&]() {
            received = frames(log, pluginUUID).mid(from);
            for (int i = 0; i < received.size(); ++i) {
                if (QJsonDocument::fromJson(received.at(i).toUtf8()).object().value("context").toString() == marker) {
                    received = received.mid(0, i);
                    return true;
                }
            }
            return false;
        },
        10000);
    return seen ? received : QStringList{QStringLiteral("(no marker)")};
}

// framesUpToMarker with each frame parsed; one {"event": "(no marker)"} when
// the marker did not come back.
inline QList<QJsonObject> frameObjectsUpToMarker(const PluginHostKit::EchoLog& log, const QString& pluginUUID,
                                                 const QString& action, const QString& device,
                                                 const QString& marker, int from)
{
    const QStringList received = framesUpToMarker(log, pluginUUID, action, device, marker, from);
    if (received == QStringList{QStringLiteral("(no marker)")})
        return {QJsonObject{{QStringLiteral("event"), QStringLiteral("(no marker)")}}};
    QList<QJsonObject> out;
    for (const QString& frame : received)
        out.append(QJsonDocument::fromJson(frame.toUtf8()).object());
    return out;
}

// A key the tests never press otherwise: sent through the input layer after
// the events under test, it marks where they end in the record.
constexpr int markerKey = 250;

// The tokens of recorded (the record in a test's own form, "<vk>↓" for a key
// down) from `from` up to a marker key sent now.
inline QStringList recordedUpToMarker(const std::function<QStringList()>& recorded, int from)
{
    SimulatedKeyboardEvent().sendKey(markerKey, true);
    QStringList tokens = recorded().mid(from);
    const int at = tokens.lastIndexOf(QString::number(markerKey) + QStringLiteral("↓"));
    return at >= 0 ? tokens.mid(0, at) : QStringList{QStringLiteral("(no marker)")};
}

}  // namespace KeyCellKit
