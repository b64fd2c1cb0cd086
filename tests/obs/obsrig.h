#pragma once

// The OBS Studio panel in process, connected through its connection window to
// the stand-in server with scripted answers, its key signals spied.
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "fakeobskit.h"

namespace ObsRig {

// Connects the panel to the server on port through the window's fields.
inline void connectByWindow(OBSPropertyInspector& panel, int port)
{
    QWidget* w = panel.connectionWindow();
    w->findChild<QLineEdit*>(QStringLiteral("obsServerHost"))->setText(QStringLiteral("127.0.0.1"));
    w->findChild<QLineEdit*>(QStringLiteral("obsServerPort"))->setText(QString::number(port));
    w->findChild<QLineEdit*>(QStringLiteral("obsServerPassword"))->clear();
    w->findChild<QPushButton*>(QStringLiteral("obsConnectButton"))->click();
}

// The panel's selector of that object name.
inline OBSDropDownSelectButton* selector(QWidget* panel, const char* name)
{
    return panel->findChild<OBSDropDownSelectButton*>(QString::fromLatin1(name));
}

// The request data of every request of that type the server received, in order.
inline QList<QJsonObject> requests(const FakeObs& fake, const QString& type, QStringList* ids = nullptr)
{
    QList<QJsonObject> out;
    for (const QJsonObject& frame : fake.received()) {
        const QJsonObject d = frame.value(QStringLiteral("d")).toObject();
        if (frame.value(QStringLiteral("op")).toInt() == 6 && d.value(QStringLiteral("requestType")) == type) {
            out << d.value(QStringLiteral("requestData")).toObject();
            if (ids)
                *ids << d.value(QStringLiteral("requestId")).toString();
        }
    }
    return out;
}

// How many frames the server has sent that name that request type (answers,
// and frames a test had it send).
inline int answered(const FakeObs& fake, const QString& type)
{
    fake.received();  // reads what the server logged
    const QString needle = QStringLiteral("\"requestType\": \"%1\"").arg(type);
    int n = 0;
    for (const QJsonObject& e : fake.log)
        n += e.value(QStringLiteral("sent")).toString().contains(needle) ? 1 : 0;
    return n;
}

inline QJsonObject obsEvent(const QString& type, const QJsonObject& data)
{
    return QJsonObject{{"op", 5}, {"d", QJsonObject{{"eventType", type}, {"eventData", data}}}};
}

struct Rig
{
    FakeObs fake;
    std::unique_ptr<OBSPropertyInspector> panel;
    std::unique_ptr<QSignalSpy> states;
    std::unique_ptr<QSignalSpy> settings;
    int fences = 0;

    ~Rig()
    {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the server with these answers (per type, and per scene name for
    // the item lists), connects a new panel and waits until the handshake's
    // answers have come up to the scene collections.
    bool start(QJsonObject replies, const QJsonObject& byScene = {}, const QStringList& silent = {})
    {
        if (!fake.start({}))
            return false;
        replies.insert("GetSceneCollectionList",
                       QJsonObject{{"currentSceneCollectionName", "Coll"}, {"sceneCollections", QJsonArray{"Coll"}}});
        if (!fake.command({{"reply", replies}}))
            return false;
        if (!byScene.isEmpty() && !fake.command({{"replyByScene", byScene}}))
            return false;
        if (!silent.isEmpty() && !fake.command({{"silent", QJsonArray::fromStringList(silent)}}))
            return false;
        panel = std::make_unique<OBSPropertyInspector>();
        states = std::make_unique<QSignalSpy>(panel.get(), &OBSPropertyInspector::sigSetState);
        settings = std::make_unique<QSignalSpy>(panel.get(), &OBSPropertyInspector::sigSetSettings);
        connectByWindow(*panel, fake.port);
        auto* name = panel->findChild<QLabel*>(QStringLiteral("obsSceneCollectionName"));
        return fake.waitFor([name] { return name->text() == QLatin1String("Coll"); });
    }

    bool send(const QJsonObject& frame) { return fake.command({{"send", frame}}); }

    bool waitItems(const char* name, const QStringList& items)
    {
        OBSDropDownSelectButton* s = selector(panel.get(), name);
        return fake.waitFor([&] { return s->items() == items; });
    }

    // Everything the server sent before is handled once a new input shows in
    // the mixer selector.
    bool fence()
    {
        const QString input = QStringLiteral("fence %1").arg(++fences);
        if (!send(obsEvent("InputCreated", {{"inputKind", "pulse_input_capture"}, {"inputName", input}})))
            return false;
        OBSDropDownSelectButton* mixer = selector(panel.get(), "obsMixerSelector");
        return fake.waitFor([&] { return mixer->items().contains(input); });
    }

    // The spied states as "context state".
    QStringList stateLines(int from = 0) const
    {
        QStringList out;
        for (int i = from; i < states->size(); ++i)
            out << QStringLiteral("%1 %2").arg(states->at(i).at(0).toString()).arg(states->at(i).at(1).toInt());
        return out;
    }
};

// A scene "A" whose group "G" holds "Cam" (id 7), which "A" also holds at top
// level before the group; a scene "B"; inputs of several kinds.
inline QJsonObject mirrorReplies()
{
    return QJsonObject{
        {"GetSceneList", QJsonObject{{"currentProgramSceneName", "A"},
                                     {"currentPreviewSceneName", "B"},
                                     {"scenes", QJsonArray{QJsonObject{{"sceneName", "A"}, {"sceneIndex", 0}},
                                                           QJsonObject{{"sceneName", "B"}, {"sceneIndex", 1}}}}}},
        {"GetInputList",
         QJsonObject{{"inputs", QJsonArray{QJsonObject{{"inputKind", "pulse_input_capture"}, {"inputName", "Mic"}},
                                           QJsonObject{{"inputKind", "v4l2_input"}, {"inputName", "Cam"}},
                                           QJsonObject{{"inputKind", "browser_source"}, {"inputName", "Web"}},
                                           QJsonObject{{"inputKind", "ffmpeg_source"}, {"inputName", "Media"}},
                                           QJsonObject{{"inputKind", "wasapi_output_capture"}, {"inputName", "Desk"}},
                                           QJsonObject{{"inputKind", "pulse_output_capture"}, {"inputName", "Out"}},
                                           QJsonObject{{"inputKind", "dshow_input"}, {"inputName", "Dshow"}}}}}},
    };
}

inline QJsonObject item(int id, const QString& source, bool isGroup = false)
{
    return QJsonObject{{"sceneItemId", id},
                       {"sceneItemIndex", id},
                       {"sourceName", source},
                       {"isGroup", isGroup},
                       {"sceneItemEnabled", true}};
}

inline QJsonObject mirrorByScene()
{
    return QJsonObject{
        {"GetSceneItemList",
         QJsonObject{{"A", QJsonObject{{"sceneItems", QJsonArray{item(2, "Cam"), item(1, "G", true), item(3, "Text")}}}},
                     {"B", QJsonObject{{"sceneItems", QJsonArray{item(1, "Mic")}}}}}},
        {"GetGroupSceneItemList", QJsonObject{{"G", QJsonObject{{"sceneItems", QJsonArray{item(7, "Cam")}}}}}},
    };
}

}  // namespace ObsRig
