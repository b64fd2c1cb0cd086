#pragma once

#include <QObject>

#include "qcefconfig.h"

class QCoreApplication;

// The browser engine of the process: made once by main, after the application
// object and before any view, and kept until the program ends. It starts the
// engine with the configuration (switches, log level, user agent, debugging port).
class QCefContext : public QObject
{
    Q_OBJECT
public:
    QCefContext(QCoreApplication* app, const QCefConfig* config, QObject* parent = nullptr);
    ~QCefContext() override;

    // Chooses how pages are drawn; must run before the application object.
    // With a graphics device the engine draws through OpenGL contexts shared
    // with the widgets. Where the machine has none (no render node, or
    // LIBGL_ALWAYS_SOFTWARE), OpenGL would be a software renderer of its own
    // (tens of MB resident) that draws no faster: pages are composited in
    // software then, and the process makes no OpenGL context at all.
    static void prepareRendering();

    // The context of the process, or null before main made it.
    static QCefContext* instance();

    const QCefConfig* cefConfig() const { return &m_config; }

    // The bridge object's name: the configured one, or "CallBridge" without a context.
    static QString bridgeObjectName();

    // An address inside the engine's library, for the program's memory upkeep:
    // the engine runs tens of MiB of its code to start and needs a few while
    // the program idles.
    static const void* engineLibraryAddress();

    // The flags the engine was started with (what QTWEBENGINE_CHROMIUM_FLAGS held).
    QByteArray chromiumFlags() const { return m_flags; }

private:
    void prepareEnvironment();

    QCefConfig m_config;
    QByteArray m_flags;
};
