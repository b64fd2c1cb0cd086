// A page about to be shown: the pictures its keys will compose, made ahead on
// worker threads. A page's first showing otherwise decodes, fits and titles
// every key one after the other on the GUI thread while binding.
#include "tbactioncanvaslabel.h"

#include "tbimagecache.h"

TBActionCanvasLabel::Preparation TBActionCanvasLabel::preparationFor(const ActionData& record)
{
    // The record takes the place of the cell's action for the moment, as
    // resetAction and setActionData would put it, so that the functions that
    // compose the key name its picture and title; everything is put back, and
    // nothing is emitted, written or shown meanwhile.
    const ActionData ownAction = m_actionData;
    const QString ownPluginPath = pluginPath;
    const QString ownPluginTitle = m_pluginTitle;
    const int ownSubActionIndex = subActionIndex;
    const int ownPluginImageFlag = pluginImageFlag;
    const int ownColumn = m_column;
    const int ownRow = m_row;

    subActionIndex = -1;
    m_pluginTitle.clear();
    pluginImageFlag = 0;
    adoptRecord(record);

    Preparation preparation;
    const QString name = stateImage(state(), false);
    if (!name.isEmpty())
        preparation.picturePath = imagesFolder() + name;
    preparation.target = pictureTargetSize();
    preparation.cornerRadius = canvasCornerRadius(preparation.target.width());
    const QString text = titleText(false);
    if (!text.isEmpty())
        preparation.title = titleLook(preparation.target, text);

    m_actionData = ownAction;
    pluginPath = ownPluginPath;
    m_pluginTitle = ownPluginTitle;
    subActionIndex = ownSubActionIndex;
    pluginImageFlag = ownPluginImageFlag;
    m_column = ownColumn;
    m_row = ownRow;
    return preparation;
}

// The same cache calls composition makes, so composition finds their results.
// A guess that composition does not follow only costs the work: everything is
// kept under the full description of what it was made from.
void TBActionCanvasLabel::Preparation::prepare(bool drawTitle) const
{
    TBImageCache* cache = TBImageCache::instance();
    QImage picture = picturePath.isEmpty() ? QImage() : cache->picture(picturePath);
    if (!picture.isNull())
        picture = cache->fitted(picture, target);
    if (drawTitle && !title.text.isEmpty()) {
        const QImage layer = titleLayerFor(title);
        if (!picture.isNull())
            picture = cache->overlaid(picture, layer);
    } else if (!title.text.isEmpty()) {
        return;  // the picture the canvas shows gets its title on the GUI thread
    }
    if (!picture.isNull())
        cache->rounded(picture, cornerRadius);
}
