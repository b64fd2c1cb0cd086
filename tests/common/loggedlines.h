/*
 * The constructor empties a static list and installs record, which adds to that list and calls the
 * saved handler; all() copies the list out, under a mutex because messages can come from several
 * threads.
 */
#pragma once

// The messages of at least warning level logged while a LoggedLines lives,
// passed on to the handler that was installed before it.
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

struct LoggedLines
{
    LoggedLines()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        // Only one may live at a time: a second would save record itself as the earlier handler,
        // and record would then call itself without end.
        previous() = qInstallMessageHandler(&LoggedLines::record);
    }
    ~LoggedLines() { qInstallMessageHandler(previous()); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            QMutexLocker lock(&mutex());
            lines().append(text);
        }
        previous()(type, context, text);
    }
};
