// Titles over key pictures: the outlined text path, the title text and style
// of the action, image bytes brought to the key size with their title, and the
// rounded corners of the canvas picture.
#include "tbactioncanvaslabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "tbbuiltinactions.h"
#include "tbimagecache.h"
#include "tbprofilemanager.h"
#include "utilities.h"

QPainterPath TBActionCanvasLabel::titlePath(const QRect& rect, QFont font, QString text, QString alignment) const
{
    return titlePathFor(rect, font, text, alignment, isLargeKey());
}

QPainterPath TBActionCanvasLabel::titlePathFor(const QRect& rect, QFont font, const QString& text,
                                               const QString& alignment, bool largeKey)
{
    QPainterPath path;
    if (largeKey)
        font.setPointSizeF(font.pointSizeF() * 2);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int n = lines.size();
    int y0;
    if (alignment == QLatin1String("top"))
        y0 = h / 7 >= 2 ? h / 2 + h / 7 : h / 2 + 2;
    else if (alignment == QLatin1String("bottom"))
        y0 = rect.height() + h / 6 - h / 4;
    else
        y0 = metrics.ascent() + (rect.height() - n * h) / 2;
    const bool bottom = alignment == QLatin1String("bottom");
    for (int i = 0; i < n; ++i) {
        const int x = (rect.width() - metrics.horizontalAdvance(lines.at(i))) / 2;
        const int y = bottom ? y0 - h * (n - 1 - i) : y0 + h * i;
        path.addText(QPointF(x, y), font, lines.at(i));
    }
    return path;
}

// The page number of page actions, else the title the user and the plugin gave.
// The pixmap variant joins both titles; the image variant takes the first.
QString TBActionCanvasLabel::titleText(bool joinPluginTitle) const
{
    return titleText(m_actionData, subActionIndex, m_pluginTitle, pluginImageFlag, joinPluginTitle);
}

// The title of record with sub-action subAction addressed and the plugin's
// title and target as given.
QString TBActionCanvasLabel::titleText(const ActionData& record, int subAction, const QString& pluginTitle,
                                       int pluginTarget, bool joinPluginTitle) const
{
    const QString uuid = record.UUID;
    if (uuid == TBBuiltInActions::PageIndicator) {
        TBProfileManager* store = TBProfileManager::instance();
        const QJsonObject pages = store ? store->getPages(currentProfileName, mainProfilePath) : QJsonObject();
        const QString current = pages.value(QStringLiteral("Current")).toString();
        if (current.isEmpty())
            return QStringLiteral("1");
        const QJsonArray list = pages.value(QStringLiteral("Pages")).toArray();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).toString() == current)
                return QString::number(i + 1);
        }
        return QString();
    }
    if (uuid == TBBuiltInActions::PageGoto) {
        const QString key = QStringLiteral("PageIndex");
        return QString::number(record.Settings.contains(key) ? record.Settings.value(key).toInt(0) : 1);
    }
    // Negative targets count as large and hide the title.
    if (!showsTitle(ownState(record, 0)) || unsigned(pluginTarget) > 1u)
        return QString();
    const QJsonArray states = TBKeyFace::statesOf(record, subAction);
    QString text = record.UserTitleEnabled && !states.isEmpty()
                       ? states.at(0).toObject().value(QStringLiteral("Title")).toString()
                       : QString();
    if (!joinPluginTitle)
        return text.isEmpty() ? pluginTitle : text;
    if (!text.isEmpty() && !pluginTitle.isEmpty())
        text += QLatin1Char('\n');
    return text + pluginTitle;
}

QFont TBActionCanvasLabel::TitleLook::font() const
{
    QFont font;
    font.setFamily(family);
    font.setPointSize(pointSize);
    font.setWeight(bold ? 75 : 50);
    font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setUnderline(underline);
    return font;
}

QImage TBActionCanvasLabel::titleLayer(const QSize& size, const QString& text)
{
    return titleLayerFor(titleLook(m_actionData, size, text));
}

// The outlined title on a transparent layer of the picture's size. The layer is
// kept in the shared image cache under a key of everything it is drawn from
// (text, font, colour, alignment, size, large key), so a title is drawn once
// for every key and page that shows it, and a change of any of them draws it
// afresh. It depends on the look alone, so a page about to be shown may have
// its titles drawn on worker threads (font engines are kept per thread).
QImage TBActionCanvasLabel::titleLayerFor(const TitleLook& look)
{
    const QFont font = look.font();
    const QColor& color = look.color;
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|").arg(look.size.width()).arg(look.size.height())
                            .arg(font.key(), QString::number(color.rgba(), 16), look.alignment)
                            .arg(look.largeKey ? 1 : 0)
                        + look.text;
    TBImageCache* cache = TBImageCache::instance();
    const QImage kept = cache->drawn(key);
    if (!kept.isNull())
        return kept;

    QImage layer(look.size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    const QPainterPath path =
        titlePathFor(QRect(QPoint(0, 0), look.size), font, look.text, look.alignment, look.largeKey);
    painter.strokePath(path, QPen(QColor(255 - color.red(), 255 - color.green(), 255 - color.blue(), 255), 2));
    painter.fillPath(path, QBrush(color));
    painter.setPen(QPen(color, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();

    cache->keepDrawn(key, layer);
    return layer;
}

void TBActionCanvasLabel::paintTitle(QPaintDevice* target, const QSize& size, const QString& text)
{
    if (text.isEmpty())
        return;
    const QImage layer = titleLayer(size, text);
    QPainter onto(target);
    onto.drawImage(0, 0, layer);
}

void TBActionCanvasLabel::drawTitleOnImage(QImage& image)
{
    if (image.isNull())
        return;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString text = titleText(false);
    if (text.isEmpty())
        return;
    // A kept picture with a kept title is laid together once: the canvas and
    // the deck compose the same key, and a page shown again its keys again.
    const QImage layer = titleLayer(image.size(), text);
    image = TBImageCache::instance()->overlaid(std::move(image), layer);
}

void TBActionCanvasLabel::drawTitleOnPixmap(QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    paintTitle(&pixmap, pixmap.size(), titleText(true));
}

QImage TBActionCanvasLabel::imageFromDataWithTitle(const QByteArray& data)
{
    TBImageCache* cache = TBImageCache::instance();
    QImage image = cache->pictureFromData(data);
    const QSize target = isLargeKey() ? QSize(140, 140) : keyImageSize();
    if (!image.isNull() && image.size() != target)
        image = cache->stretched(image, target);
    drawTitleOnImage(image);
    return image;
}

QPixmap TBActionCanvasLabel::pixmapFromDataWithTitle(const QByteArray& data)
{
    QPixmap pixmap;
    pixmap.loadFromData(data);
    const QSize target = keyImageSize();
    if (!pixmap.isNull() && pixmap.size() != target)
        pixmap = pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    drawTitleOnPixmap(pixmap);
    return pixmap;
}

void TBActionCanvasLabel::roundCorners(QPixmap& pixmap, double xRadius, double yRadius)
{
    if (pixmap.isNull())
        return;
    pixmap = QPixmap::fromImage(TBImageCache::round(pixmap.toImage(), xRadius, yRadius));
}
