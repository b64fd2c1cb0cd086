#pragma once

// What every fuzz target shares: a private data root and program folder, a
// silent log and the one application object.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzKit {

// Points HOME, the XDG folders and the program folder into a fresh temporary
// folder (removed at exit), so a target never touches the user's data however
// it is started; drops Qt's log lines (fatal ones still abort) and creates the
// QCoreApplication. Call once, from LLVMFuzzerInitialize.
void start(int* argc, char*** argv);

// The input split at NUL bytes: JSON text holds none, so one input can carry
// several frames or files.
QList<QByteArray> parts(const uint8_t* data, size_t size);

// Delivers what the code under test posted (queued signals, deferred
// deletions) as the program's event loop would between two messages.
void runEvents();

// Writes bytes to path, creating its folder; false when that fails.
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace FuzzKit
