#include "virtualdeckmodel.h"

bool resolveVirtualDeckModel(VirtualDeckConfig& config, QString* error)
{
    if (config.lamp) {
        // Light-control devices have one fixed identity and no keys.
        if (config.vid < 0)
            config.vid = 0x6603;
        if (config.pid < 0)
            config.pid = 0x0001;
        return true;
    }
    if (config.vid < 0 || config.pid < 0) {
        *error = QStringLiteral("model \"%1\" is not in the catalogue; give --vid and --pid").arg(config.model);
        return false;
    }
    if (config.columns <= 0 || config.rows <= 0) {
        config.columns = 5;
        config.rows = 3;
    }
    return true;
}
