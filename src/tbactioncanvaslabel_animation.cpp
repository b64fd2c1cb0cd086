// Animated key images: the player of the current state's GIF, WebP or ".mbg"
// image, its frames uploaded to the deck one by one, and the temporary files
// that hold decoded animations.
#include "tbactioncanvaslabel.h"

#include <QMovie>
#include <QTemporaryFile>

// The player is stopped and cut off at once but deleted later: it may be the
// very sender whose frame led here.
void TBActionCanvasLabel::stopAnimation()
{
    if (movie) {
        movie->stop();
        movie->disconnect(this);
        movie->deleteLater();
        movie = nullptr;
    }
    delete animationFile;
    animationFile = nullptr;
    animationFrame = QImage();
}
