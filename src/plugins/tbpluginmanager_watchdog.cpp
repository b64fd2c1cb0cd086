// What the plugin watchdog's thread may ask of the manager.

#include "plugins/tbpluginmanager.h"

bool TBPluginManager::copyRecordsUnlessQuitting(QHash<QString, PluginRuntimeRecord>& records)
{
    // The lock that release() holds while it sets the flag and clears the
    // instance: a manager found here is not being destroyed.
    QMutexLocker locker(&recordLock);
    if (quittingFlag || !self)
        return false;
    records = self->records;
    return true;
}
