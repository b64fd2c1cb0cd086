#pragma once

#include <QString>

// Registers the fonts carried in the program's resources and chooses the
// application's default family. Called once by main before any window.
void registerApplicationFonts();
// The default font's first family; the application font's family when the
// default font could not be registered.
QString defaultFontFamily();
