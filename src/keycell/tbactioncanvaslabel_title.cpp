// Titles over key pictures: the outlined text path and the title layer laid
// together from its glyphs' kept coverage, the title text and style of the
// action, image bytes brought to the key size with their title, and the
// rounded corners of the canvas picture.
#include "keycell/tbactioncanvaslabel.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/tbbuiltinactions.h"
#include "core/tbimagecache.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

QPainterPath TBActionCanvasLabel::titlePath(const QRect& rect, QFont font, QString text, QString alignment) const
{
    return titlePathFor(rect, font, text, alignment, isLargeKey());
}

namespace {

QFont titleFont(QFont font, bool largeKey)
{
    if (largeKey)
        font.setPointSizeF(font.pointSizeF() * 2);
    return font;
}

// Where each line of the title starts: its left end on its baseline, the
// lines as wide as advances (whole pixels, as QFontMetrics::horizontalAdvance).
QVector<QPoint> titleLineOrigins(const QSize& size, const QFontMetrics& metrics, const QVector<int>& advances,
                                 const QString& alignment)
{
    const int h = metrics.height();
    const int n = advances.size();
    int y0;
    if (alignment == QLatin1String("top"))
        y0 = h / 7 >= 2 ? h / 2 + h / 7 : h / 2 + 2;
    else if (alignment == QLatin1String("bottom"))
        y0 = size.height() + h / 6 - h / 4;
    else
        y0 = metrics.ascent() + (size.height() - n * h) / 2;
    const bool bottom = alignment == QLatin1String("bottom");
    QVector<QPoint> origins;
    for (int i = 0; i < n; ++i)
        origins.append(QPoint((size.width() - advances.at(i)) / 2,
                              bottom ? y0 - h * (n - 1 - i) : y0 + h * i));
    return origins;
}

// How much of each pixel a piece of the title covers, once for its outline
// and once for its fill: the outline a 2 px stroke of the piece's path, the
// fill the path with its 1 px line, as the whole title's path was once
// stroked, filled and lined on every draw.
struct Coverage {
    QPoint topLeft; // of the masks, relative to the piece's pixel position
    QSize size;
    QByteArray outline;
    QByteArray fill;
};

// Glyphs are placed to an eighth of a pixel: an edge moves by at most a
// sixteenth of a pixel from where the path would have it.
constexpr int SubPixelSteps = 8;

Coverage coverageOf(const QPainterPath& path)
{
    const QRect bounds = path.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    Coverage c;
    c.topLeft = bounds.topLeft();
    c.size = bounds.size();
    const auto masked = [&](const std::function<void(QPainter&)>& draw) {
        QImage mask(c.size, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.translate(-c.topLeft);
        draw(painter);
        painter.end();
        QByteArray alpha(c.size.width() * c.size.height(), Qt::Uninitialized);
        for (int y = 0; y < c.size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < c.size.width(); ++x)
                alpha[y * c.size.width() + x] = char(qAlpha(line[x]));
        }
        return alpha;
    };
    c.outline = masked([&](QPainter& p) { p.strokePath(path, QPen(Qt::white, 2)); });
    c.fill = masked([&](QPainter& p) {
        p.fillPath(path, Qt::white);
        p.setPen(QPen(Qt::white, 0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
    // Trimmed to what it covers: the margin above is only room for the stroke.
    QRect covered;
    for (int y = 0; y < c.size.height(); ++y)
        for (int x = 0; x < c.size.width(); ++x)
            if (c.outline.at(y * c.size.width() + x) || c.fill.at(y * c.size.width() + x))
                covered |= QRect(x, y, 1, 1);
    Coverage trimmed;
    trimmed.topLeft = c.topLeft + covered.topLeft();
    trimmed.size = covered.size();
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        trimmed.outline += c.outline.mid(y * c.size.width() + covered.left(), covered.width());
        trimmed.fill += c.fill.mid(y * c.size.width() + covered.left(), covered.width());
    }
    return trimmed;
}

// A piece's coverage at pixel position at, laid over what the title's
// earlier pieces cover; touched grows by where it lies.
void addCoverage(const Coverage& c, const QPoint& at, const QSize& size, uchar* outline, uchar* fill, QRect& touched)
{
    const QPoint origin = at + c.topLeft;
    const QRect onLayer = QRect(origin, c.size).intersected(QRect(QPoint(0, 0), size));
    touched |= onLayer;
    const uchar* fromOutline = reinterpret_cast<const uchar*>(c.outline.constData());
    const uchar* fromFill = reinterpret_cast<const uchar*>(c.fill.constData());
    for (int y = onLayer.top(); y <= onLayer.bottom(); ++y) {
        const int from = (y - origin.y()) * c.size.width() - origin.x();
        uchar* to = outline + y * size.width();
        uchar* tf = fill + y * size.width();
        for (int x = onLayer.left(); x <= onLayer.right(); ++x) {
            // Outlines of neighbouring glyphs mostly meet side by side within
            // a pixel, so their coverage adds up; fills of neighbours rarely
            // meet, and a fill meets an underline over the same part of the
            // pixel, so the fill is laid over.
            to[x] = uchar(qMin(255, to[x] + fromOutline[from + x]));
            tf[x] = uchar(tf[x] + (fromFill[from + x] * (255 - tf[x]) + 127) / 255);
        }
    }
}

// The coverage of glyphs by font (the font engine a glyph run draws with), then
// by glyph and sub-pixel position. Titles are drawn on worker threads too, so
// every thread keeps its own; a font's is emptied past a few thousand glyphs.
thread_local QHash<QRawFont, QHash<quint32, Coverage>> glyphCoverage;

// A line of a title as the text layout places its glyphs, as the title's
// path places them; its advance is the one QFontMetrics gives.
struct TitleLine {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
    qreal advance = 0;
};

// Lines laid out before, by font and text, for each thread as the glyph
// coverage: a title that changes mostly keeps some of its lines (a label over
// a changing value), and laying out a line costs more than laying together its
// glyphs' coverage. A font's are emptied past a few hundred.
thread_local QHash<QFont, QHash<QString, TitleLine>> laidOutLines;

TitleLine laidOut(const QFont& font, const QString& text)
{
    QHash<QString, TitleLine>& ofFont = laidOutLines[font];
    const auto kept = ofFont.constFind(text);
    if (kept != ofFont.constEnd())
        return *kept;
    if (ofFont.size() > 512)
        ofFont.clear();
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return *ofFont.insert(text, {layout.glyphRuns(), line.ascent(), line.horizontalAdvance()});
}

// The coverage of everything the title's path is made of: each line's glyphs
// as the text layout places them, and its underline where the font has one.
QRect addTitleCoverage(const QSize& size, const QFont& font, const QString& text, const QString& alignment,
                       uchar* outline, uchar* fill)
{
    QVector<TitleLine> lines;
    QVector<int> advances;
    for (const QString& lineText : text.split(QLatin1Char('\n'))) {
        lines.append(laidOut(font, lineText));
        advances.append(qRound(lines.last().advance));
    }
    const QVector<QPoint> origins = titleLineOrigins(size, QFontMetrics(font), advances, alignment);
    const QFontMetricsF metricsF(font);
    QRect touched;
    for (int i = 0; i < lines.size(); ++i) {
        for (const QGlyphRun& run : lines.at(i).runs) {
            const QRawFont raw = run.rawFont();
            QHash<quint32, Coverage>& ofFont = glyphCoverage[raw];
            if (ofFont.size() > 4096)
                ofFont.clear();
            const QVector<quint32> glyphs = run.glyphIndexes();
            const QVector<QPointF> positions = run.positions();
            for (int g = 0; g < glyphs.size(); ++g) {
                const QPointF exact = QPointF(origins.at(i)) + positions.at(g) - QPointF(0, lines.at(i).ascent);
                const QPoint steps((exact * SubPixelSteps).toPoint());
                const QPoint pixel(int(std::floor(double(steps.x()) / SubPixelSteps)),
                                   int(std::floor(double(steps.y()) / SubPixelSteps)));
                const QPoint fraction = steps - pixel * SubPixelSteps;
                const quint32 key = glyphs.at(g) << 6 | quint32(fraction.x()) << 3 | quint32(fraction.y());
                auto kept = ofFont.constFind(key);
                if (kept == ofFont.constEnd())
                    kept = ofFont.insert(key, coverageOf(raw.pathForGlyph(glyphs.at(g))
                                                           .translated(QPointF(fraction) / SubPixelSteps)));
                addCoverage(*kept, pixel, size, outline, fill, touched);
            }
        }
        if (font.underline()) {
            QPainterPath underline;
            underline.addRect(0, metricsF.underlinePos(), lines.at(i).advance, metricsF.lineWidth());
            addCoverage(coverageOf(underline), origins.at(i), size, outline, fill, touched);
        }
    }
    return touched;
}

} // namespace

QPainterPath TBActionCanvasLabel::titlePathFor(const QRect& rect, QFont font, const QString& text,
                                               const QString& alignment, bool largeKey)
{
    font = titleFont(font, largeKey);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetrics metrics(font);
    QVector<int> advances;
    for (const QString& line : lines)
        advances.append(metrics.horizontalAdvance(line));
    const QVector<QPoint> origins = titleLineOrigins(rect.size(), metrics, advances, alignment);
    QPainterPath path;
    for (int i = 0; i < lines.size(); ++i)
        path.addText(origins.at(i), font, lines.at(i));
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
// A title drawn afresh is laid together from the kept coverage of its glyphs:
// the outline in the colour opposite to the title's, the fill over it.
QImage TBActionCanvasLabel::titleLayerFor(const TitleLook& look)
{
    const QColor& color = look.color;
    // The font is made of the look's fields alone, so they name it.
    const QChar style[] = {look.bold ? 'b' : '-', look.italic ? 'i' : '-', look.underline ? 'u' : '-',
                           look.largeKey ? 'L' : '-'};
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|%7|")
                            .arg(QString::number(look.size.width()), QString::number(look.size.height()), look.family,
                                 QString::number(look.pointSize), QString(style, 4),
                                 QString::number(color.rgba(), 16), look.alignment)
                        + look.text;
    TBImageCache* cache = TBImageCache::instance();
    const QImage kept = cache->drawn(key);
    if (!kept.isNull())
        return kept;
    const QFont font = look.font();

    // The coverage masks of the layer's size, kept per thread all clear
    // between titles: only the part a title touched is cleared after it.
    thread_local std::vector<uchar> outline, fill;
    const int width = look.size.width();
    const size_t pixels = size_t(width) * size_t(look.size.height());
    if (outline.size() < pixels) {
        outline.resize(pixels);
        fill.resize(pixels);
    }
    const QRect touched = addTitleCoverage(look.size, titleFont(font, look.largeKey), look.text, look.alignment,
                                           outline.data(), fill.data());
    // Only the part the title covers: less to keep, to fill and to lay over.
    QImage layer(touched.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setOffset(touched.topLeft());
    const QRgb outlineColor = qRgb(255 - color.red(), 255 - color.green(), 255 - color.blue());
    const QRgb fillColor = qPremultiply(color.rgba());
    const bool opaqueFill = qAlpha(fillColor) == 255;
    // x / 255 rounded down, for x below 65535, without a division: the sums
    // below stay under 255 * 256.
    const auto below255 = [](uint x) { return (x + 1 + (x >> 8)) >> 8; };
    const auto clearEight = [](const uchar* coverage) {
        quint64 eight;
        memcpy(&eight, coverage, sizeof eight);
        return eight == 0;
    };
    for (int y = 0; y < touched.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const size_t from = size_t(touched.top() + y) * size_t(width) + size_t(touched.left());
        const uchar* o = outline.data() + from;
        const uchar* f = fill.data() + from;
        // The fill over the outline, each as much as it covers. Glyph edges mix
        // covered and clear pixels, so a pixel takes no branch of its own;
        // clear stretches between glyphs and lines go eight pixels at a time.
        for (int x = 0; x < touched.width(); ++x) {
            if (x + 8 <= touched.width() && clearEight(o + x) && clearEight(f + x)) {
                std::fill_n(line + x, 8, 0u);
                x += 7;
                continue;
            }
            // Clear pixels beside a glyph's edge, and the inside of a glyph.
            if ((o[x] | f[x]) == 0) {
                line[x] = 0;
                continue;
            }
            if (f[x] == 255 && opaqueFill) {
                line[x] = fillColor;
                continue;
            }
            const uint fillAlpha = below255(uint(qAlpha(fillColor)) * f[x]);
            const uint below = below255(o[x] * (255 - fillAlpha));
            const auto channel = [&](uint fillPart, uint outlinePart) {
                return below255(fillPart * f[x] + outlinePart * below);
            };
            line[x] = qRgba(channel(qRed(fillColor), qRed(outlineColor)), channel(qGreen(fillColor), qGreen(outlineColor)),
                            channel(qBlue(fillColor), qBlue(outlineColor)), fillAlpha + below);
        }
        std::fill_n(outline.begin() + from, touched.width(), 0);
        std::fill_n(fill.begin() + from, touched.width(), 0);
    }
    cache->keepDrawn(key, layer);
    return layer;
}

void TBActionCanvasLabel::paintTitle(QPaintDevice* target, const QSize& size, const QString& text)
{
    if (text.isEmpty())
        return;
    const QImage layer = titleLayer(size, text);
    QPainter onto(target);
    onto.drawImage(layer.offset(), layer);
}

void TBActionCanvasLabel::drawTitleOnImage(QImage& image)
{
    const QImage layer = titleLayerOver(image);
    // A kept picture with a kept title is laid together once: the canvas and
    // the deck compose the same key, and a page shown again its keys again.
    if (!layer.isNull())
        image = TBImageCache::instance()->overlaid(std::move(image), layer);
}

QImage TBActionCanvasLabel::titleLayerOver(QImage& image)
{
    if (image.isNull())
        return QImage();
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString text = titleText(false);
    if (text.isEmpty())
        return QImage();
    return titleLayer(image.size(), text);
}

void TBActionCanvasLabel::drawTitleOnPixmap(QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    paintTitle(&pixmap, pixmap.size(), titleText(true));
}

QImage TBActionCanvasLabel::imageFromDataWithTitle(const QByteArray& data)
{
    return imageFromDataWithTitleParts(data).image();
}

TBActionCanvasLabel::KeyPicture TBActionCanvasLabel::imageFromDataWithTitleParts(const QByteArray& data)
{
    TBImageCache* cache = TBImageCache::instance();
    KeyPicture parts;
    parts.base = cache->pictureFromData(data);
    const QSize target = isLargeKey() ? QSize(140, 140) : keyImageSize();
    if (!parts.base.isNull() && parts.base.size() != target)
        parts.base = cache->stretched(parts.base, target);
    parts.title = titleLayerOver(parts.base);
    return parts;
}

QPixmap TBActionCanvasLabel::pixmapFromDataWithTitle(const QByteArray& data)
{
    QPixmap pixmap = QPixmap::fromImage(TBImageCache::instance()->pictureFromData(data));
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
