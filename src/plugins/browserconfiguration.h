#pragma once

#include "qcefconfig.h"

// The embedded browser's configuration for the whole program, made by main before
// the browser context.
class BrowserConfiguration
{
public:
    static constexpr int kRemoteDebuggingPort = 23519;

    // User agent "TessaBoard", log level 0, bridge "CallBridge", windowless rendering
    // off, and switches that keep hidden pages (the plugin pages are never shown)
    // running at full speed. Remote debugging on port 23519 only when the debug
    // setting TB_BROWSER_REMOTE_DEBUGGING=1 is in the environment.
    static QCefConfig config();
};
