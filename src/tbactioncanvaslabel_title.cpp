// Titles over key pictures: the outlined text path, the title text and style
// of the action, image bytes brought to the key size with their title, and the
// rounded corners of the canvas picture.
#include "tbactioncanvaslabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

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
    const QString uuid = m_actionData.UUID;
    if (uuid == QLatin1String("com.velmora.tessaboard.page.indicator")) {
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
    if (uuid == QLatin1String("com.velmora.tessaboard.page.goto"))
        return QString::number(pageIndex());
    // Negative targets count as large and hide the title.
    if (!isShowTitle(0) || unsigned(pluginImageFlag) > 1u)
        return QString();
    QString text = m_actionData.UserTitleEnabled ? title(0) : QString();
    if (!joinPluginTitle)
        return text.isEmpty() ? m_pluginTitle : text;
    if (!text.isEmpty() && !m_pluginTitle.isEmpty())
        text += QLatin1Char('\n');
    return text + m_pluginTitle;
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

TBActionCanvasLabel::TitleLook TBActionCanvasLabel::titleLook(const QSize& size, const QString& text) const
{
    TitleLook look;
    look.size = size;
    look.text = text;
    look.family = fontFamily(0);
    look.pointSize = fontSize(0);
    look.bold = isBold(0);
    look.italic = isItalic(0);
    look.underline = isUnderline(0);
    look.color = titleColor(0);
    look.alignment = titleAlignment(0);
    look.largeKey = isLargeKey();
    return look;
}

QImage TBActionCanvasLabel::titleLayer(const QSize& size, const QString& text)
{
    return titleLayerFor(titleLook(size, text));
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
