#pragma once

#include <QMetaType>
#include <QString>

// One application a plugin or inspector wants launch notices for, with the
// running state the caller already reported.
struct ApplicationToMonitor
{
    QString application;
    bool isLaunched = false;

    ApplicationToMonitor() = default;
    ApplicationToMonitor(const QString& application, bool isLaunched)
        : application(application), isLaunched(isLaunched)
    {
    }
};

Q_DECLARE_METATYPE(ApplicationToMonitor)
