/*
 * Plays an animation as the splash's pixmap and paints up to four texts over it. Each new movie
 * frame calls updateInterface(), which swaps the pixmap and repaints, and the repaint reaches
 * drawContents(). The text setters only store their values, so a change shows with the next paint.
 */
#include "launchveil.h"

#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QVariant>

namespace {

const QColor kTextColour(213, 218, 220);

}  // namespace

LaunchVeil::LaunchVeil(const QString& movieFile) : QSplashScreen(QPixmap())
{
    if (!movieFile.isEmpty())
        setMovie(movieFile);
}

LaunchVeil::Arguments LaunchVeil::parseArguments(const QList<QByteArray>& arguments)
{
    Arguments out;
    auto utf8 = [&arguments](int i) { return QString::fromUtf8(arguments.value(i)); };
    auto local = [&arguments](int i) { return QString::fromLocal8Bit(arguments.value(i)); };
    // Each position is tested for presence so that a missing one keeps its default: without a flag
    // the texts are shown, whereas an empty flag hides them.
    if (arguments.size() > 1)
        out.movieFile = utf8(1);
    if (arguments.size() > 2)
        out.showTexts = QVariant(utf8(2)).toBool();
    if (arguments.size() > 3)
        out.title = utf8(3);
    if (arguments.size() > 4)
        out.subtitle = utf8(4);
    if (arguments.size() > 5)
        out.centreText = local(5);
    if (arguments.size() > 6)
        out.bottomText = local(6);
    return out;
}

QFont LaunchVeil::titleFont(const QString& title)
{
    QFont font(QStringLiteral("SimSong"));
    // 21 characters still get 28 points, 22 get 24.
    font.setPointSize(title.size() < 22 ? 28 : 24);
    return font;
}

QFont LaunchVeil::subtitleFont()
{
    QFont font(QStringLiteral("SimSong"));
    font.setPointSize(16);
    return font;
}

QFont LaunchVeil::centreFont(const QString& centreText)
{
    const int length = centreText.size();
    QFont font(QStringLiteral("SimSong"));
    // The box of centreBox() has a fixed width, so longer text gets a smaller font: up to 7
    // characters 10 points, 8 get 9, 9 get 8, and 10 or more get 7.
    font.setPointSize(length >= 10 ? 7 : length == 9 ? 8 : length == 8 ? 9 : 10);
    font.setWeight(75);
    return font;
}

QFont LaunchVeil::bottomFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(12);
    return font;
}

QRect LaunchVeil::centreBox(const QSize& size)
{
    // A splash of 800 by 400 gives a box at (368, 188).
    return QRect(size.width() / 2 - 32, size.height() / 2 - 12, 64, 24);
}

void LaunchVeil::setShowTexts(bool show)
{
    m_showTexts = show;
}

void LaunchVeil::setTitle(const QString& text)
{
    m_title = text;
}

void LaunchVeil::setSubtitle(const QString& text)
{
    m_subtitle = text;
}

void LaunchVeil::setCentreText(const QString& text)
{
    m_centreText = text;
}

void LaunchVeil::setBottomText(const QString& text)
{
    m_bottomText = text;
}

void LaunchVeil::setMovie(const QString& file)
{
    if (file.isEmpty())
        return;
    m_movie = new QMovie(this);
    m_movie->setFileName(file);
    // Connected before start(), which already loads the first frame and announces it.
    connect(m_movie, &QMovie::frameChanged, this, &LaunchVeil::updateInterface);
    m_movie->start();
}

void LaunchVeil::updateInterface()
{
    // setPixmap() also resizes the window to the frame, and drawContents() places the centre and
    // bottom texts by that size.
    setPixmap(m_movie ? m_movie->currentPixmap() : QPixmap());
    repaint();
}

// A click must not hide the splash, as the toolkit's splash would.
void LaunchVeil::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}

void LaunchVeil::drawContents(QPainter* painter)
{
    if (m_showTexts) {
        painter->setPen(kTextColour);
        painter->setFont(titleFont(m_title));
        // With a point, y is the baseline, so the letters stand above 80.
        painter->drawText(20, 80, m_title);
        painter->setFont(subtitleFont());
        painter->drawText(30, 120, m_subtitle);
        painter->setFont(centreFont(m_centreText));
        painter->drawText(centreBox(size()), Qt::AlignCenter, m_centreText);
        painter->setPen(Qt::white);
        painter->setFont(bottomFont());
        painter->drawText(QRect(0, 0, width() - 10, height() - 10), Qt::AlignRight | Qt::AlignBottom,
                          m_bottomText);
    }
    QSplashScreen::drawContents(painter);
}
