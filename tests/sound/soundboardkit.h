#pragma once

// The canvas in process with one virtual deck whose keys are bound to sound
// actions as a drop binds them (the built-in folder's states), pressed the
// way the key cell asks for a sound.
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "media/ftwidget.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

#include <memory>

class SoundboardKit
{
public:
    static inline const QString Deck = QStringLiteral("TessaBoard[428V4]");

    // The built-in plugin folders, whose pictures the keys show.
    static bool loadPlugins()
    {
        TBPluginManager* manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
        return manager && !manager->privatePluginManifests().isEmpty();
    }
    static void releasePlugins()
    {
        TBPluginManager::release();
        TBPluginServer::release();
    }

    bool start()
    {
        qRegisterMetaType<TBActionCanvasLabel*>();
        deck = std::make_unique<VDeckProcess>(QStringLiteral("VSND1"));
        if (!deck->start({"--model", Deck}))
            return false;
        canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        const TBModelInfo& m = TBModelCatalogue::row(Deck);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(Deck);
        if (!canvas->connectToDevice(m.vendorId, m.productId, QString(), p.usagePage, p.usage, p.interfaceByte))
            return false;
        Utilities::setCurrentDevice(Deck);
        canvas->setCurrentDevice(Deck, QString(), false);
        return deck->waitFor("clearAll");
    }

    void stop()
    {
        canvas.reset();
        deck.reset();
    }

    QList<TBActionCanvasLabel*> keys() const
    {
        QList<TBActionCanvasLabel*> out;
        for (TBActionCanvasLabel* cell : canvas->getCurrentActionCanvasLabels()) {
            if (cell->controller() == QLatin1String("Keypad"))
                out.append(cell);
        }
        return out;
    }

    // The built-in folder's entry of an action.
    static QJsonObject manifestEntry(const QString& uuid)
    {
        const QString folder = QDir(Utilities::getProgramPath()).filePath(
            QStringLiteral("plugins/") + TBBuiltInActions::SoundboardFolder + QStringLiteral("/manifest.json"));
        for (const QJsonValue& value : TestFiles::readJson(folder).value("Actions").toArray()) {
            if (value.toObject().value("UUID").toString() == uuid)
                return value.toObject();
        }
        return {};
    }

    static QString newActionID()
    {
        static int bound = 0;
        return QStringLiteral("50a4d000-0000-4000-8000-%1").arg(++bound, 12, 10, QChar('0'));
    }

    // Key n bound to a sound action with these settings (over the preset).
    TBActionCanvasLabel* bindSound(int n, const QJsonObject& settings)
    {
        TBActionCanvasLabel* cell = keys().value(n);
        if (!cell)
            return nullptr;
        const QJsonObject entry = manifestEntry(TBBuiltInActions::PlayAudio);
        ActionData action;
        action.UUID = TBBuiltInActions::PlayAudio;
        action.ActionID = newActionID();
        action.Name = QStringLiteral("Play Audio");
        action.States = entry.value("States").toArray();
        QJsonObject merged = entry.value("Settings").toObject();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            merged.insert(it.key(), it.value());
        action.Settings = merged;
        cell->setActionData(action);
        cell->setState(0);
        return cell;
    }

    // Key n bound to a routine whose steps are these (UUID and Settings each).
    TBActionCanvasLabel* bindRoutine(int n, const QList<QPair<QString, QJsonObject>>& steps)
    {
        TBActionCanvasLabel* cell = keys().value(n);
        if (!cell)
            return nullptr;
        QJsonArray actions;
        for (const auto& step : steps) {
            actions.append(QJsonObject{{"UUID", step.first}, {"ActionID", newActionID()},
                                       {"Name", "step"}, {"Settings", step.second},
                                       {"States", QJsonArray{QJsonObject{{"Image", ""}}}}});
        }
        ActionData action;
        action.UUID = TBBuiltInActions::Routine;
        action.ActionID = newActionID();
        action.Name = QStringLiteral("Routine");
        action.States = QJsonArray{QJsonObject{{"Image", ""}}};
        action.Actions = actions;
        cell->setActionData(action);
        return cell;
    }

    static void press(TBActionCanvasLabel* cell, int index = -1) { emit cell->sigStartAudioPlay(cell, index); }

    // Lets the queued starts and ends of the players reach the keys.
    static void settle() { QTest::qWait(50); }

    static QList<QJsonObject> imagesOf(const QList<QJsonObject>& lines, const TBActionCanvasLabel* cell)
    {
        QList<QJsonObject> images;
        for (const QJsonObject& line : lines) {
            if (line.value("cmd") == "image" && line.value("key").toInt() == cell->actionLocation())
                images.append(line);
        }
        return images;
    }

    // The deck's lines from `from` up to a lamp command sent after everything before.
    QList<QJsonObject> linesUntilMarker(int from, TBActionCanvasLabel* cell)
    {
        const QString marker = QStringLiteral("marker %1").arg(++markers);
        cell->sendLampControlText(marker);
        return deck->linesUntilLamp(from, marker);
    }

    // The sha1 the deck receives for the key's face in that state.
    QString faceOf(TBActionCanvasLabel* cell, int state)
    {
        const int before = cell->state();
        cell->setState(state);
        cell->loadActionImage();
        const int from = deck->log().size();
        cell->refreshKeyOnDevice();
        const QList<QJsonObject> images = imagesOf(linesUntilMarker(from, cell), cell);
        cell->setState(before);
        cell->loadActionImage();
        return images.isEmpty() ? QString() : images.last().value("sha1").toString();
    }

    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TBActionCanvasWidget> canvas;
    int markers = 0;
};
