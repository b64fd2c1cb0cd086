#pragma once

#include <QString>

// What the answer sources of the dialogs and message boxes share: the escaping
// of their log lines and the append to the log file an environment variable
// names (nothing is written while the variable is unset).
namespace TBSeamLog {

// "\" "|" CR and LF written as \\ \| \r \n, so that a field never splits a line.
QString escaped(QString text);

// Appends `line` and a line feed, in UTF-8, to the file named by $variable.
void append(const char* variable, const QString& line);

} // namespace TBSeamLog
