#pragma once

#include <QString>

class QWidget;

namespace AIPictureChoice {

// The picture of the two image forms: a file the user picks, cropped, as the
// base64 text of a PNG; empty when the dialog or the cropper is cancelled or
// the file is no picture (then no cropper opens).
QString chooseBase64Png(QWidget* parent);

} // namespace AIPictureChoice
