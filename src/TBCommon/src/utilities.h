#pragma once

#include <QString>

// Stateless helpers of the program: settings, data folders, files, device models.
class Utilities
{
public:
    // The program folder: the executable's folder, or $TB_PROGRAM_DIR when set
    // (tests supply their own program-folder content that way).
    static QString getProgramPath();
};
