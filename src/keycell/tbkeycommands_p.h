#pragma once

// The command table's rows, for its family files.

#include <QHash>
#include <QVector>

#include "keycell/tbkeycommands.h"

struct TBKeyCommands::Row
{
    QLatin1String name;
    Handler on[EventCount] = {};
    StepHandler step = nullptr;
    Traits traits;

    // The same handler for several events.
    void set(std::initializer_list<Event> events, Handler handler)
    {
        for (Event event : events)
            on[event] = handler;
    }
};

struct TBKeyCommands::Table
{
    struct Family
    {
        QLatin1String name;
        QLatin1String prefix;
        Handler handler;
    };
    struct StepFamily
    {
        QLatin1String name;
        QLatin1String prefix;
        StepHandler handler;
    };

    QHash<QString, Row> exact;
    QVector<Family> families[EventCount];
    QVector<StepFamily> stepFamilies;
    Handler anyOther[EventCount] = {};
    StepHandler anyOtherStep = nullptr;

    // The row of id, named by the family it belongs to or else by the id.
    Row& row(QLatin1String id, QLatin1String family = QLatin1String())
    {
        Row& entry = exact[QString(id)];
        if (family.size() > 0)
            entry.name = family;
        else if (entry.name.size() == 0)
            entry.name = id;
        return entry;
    }
    // The exact ids of a family, which share their handlers.
    template <typename Fill>
    void rows(QLatin1String family, std::initializer_list<QLatin1String> ids, Fill fill)
    {
        for (QLatin1String id : ids)
            fill(row(id, family));
    }
};
