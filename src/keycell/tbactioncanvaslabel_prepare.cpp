// A page about to be shown: the pictures its keys will compose, made ahead on
// worker threads. A page's first showing otherwise decodes, fits and titles
// every key one after the other on the GUI thread while binding.
#include "keycell/tbactioncanvaslabel.h"

#include "core/tbimagecache.h"

TBActionCanvasLabel::Preparation TBActionCanvasLabel::preparationFor(const ActionData& record)
{
    // The values of the face as resetAction and setActionData put the cell:
    // no sub-action addressed, no image, title or target from the plugin. The
    // sound levels are left to binding, which asks the sound server once.
    QString pluginFolder;
    const ActionData bound = boundRecord(record, pluginFolder);
    Preparation preparation;
    preparation.face = faceValues(bound, pluginFolder, false, false);
    preparation.face.subActionIndex = -1;
    preparation.face.pluginImageBytes.clear();
    preparation.target = pictureTargetSize();
    preparation.cornerRadius = canvasCornerRadius(preparation.target.width());
    const QString text = titleText(bound, -1, QString(), 0, false);
    if (!text.isEmpty())
        preparation.title = titleLook(bound, preparation.target, text);
    return preparation;
}

// The same cache calls composition makes, so composition finds their results.
// A guess that composition does not follow only costs the work: everything is
// kept under the full description of what it was made from.
void TBActionCanvasLabel::Preparation::prepare(bool drawTitle) const
{
    // Picture files are what a page's first showing decodes; the other kinds
    // of face are bytes the cell holds or pictures shown as they are.
    const TBKeyFace resolved = TBKeyFace::resolve(face);
    if (resolved.kind != TBKeyFace::Kind::Picture)
        return;
    TBImageCache* cache = TBImageCache::instance();
    QImage picture = cache->fitted(resolved.picture, target);
    if (!title.text.isEmpty()) {
        if (!drawTitle)
            return;  // the picture the canvas shows gets its title on the GUI thread
        picture = cache->overlaid(picture, titleLayerFor(title));
    }
    cache->rounded(picture, cornerRadius);
}
