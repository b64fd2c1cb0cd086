#pragma once

#include <QFont>
#include <QRect>
#include <QSplashScreen>
#include <QString>
#include <QStringList>

class QMovie;

// The start-up splash: a frameless, centred window that plays the edition's
// animation and draws its texts over it. It never ends by itself: the main
// program ends the process once its main window stands.
class LaunchVeil : public QSplashScreen
{
    Q_OBJECT

public:
    explicit LaunchVeil(const QString& movieFile = QString());

    // What the command line gives, position 1 the animation file.
    struct Arguments
    {
        QString movieFile;
        bool showTexts = true;
        QString title;
        QString subtitle;
        QString centreText;
        QString bottomText;
    };
    // Positions 1 to 4 are UTF-8, 5 and 6 in the local 8-bit encoding; the
    // flag is false for "", "0" and "false" in any case.
    static Arguments parseArguments(const QList<QByteArray>& arguments);

    // The fonts of the texts; families fall back to what the system has.
    static QFont titleFont(const QString& title);
    static QFont subtitleFont();
    static QFont centreFont(const QString& centreText);
    static QFont bottomFont();
    // The box the centre text is drawn centred in.
    static QRect centreBox(const QSize& size);

    void setShowTexts(bool show);
    void setTitle(const QString& text);
    void setSubtitle(const QString& text);
    void setCentreText(const QString& text);
    void setBottomText(const QString& text);
    void setMovie(const QString& file);

public slots:
    void updateInterface();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawContents(QPainter* painter) override;

private:
    bool m_showTexts = true;
    QString m_title;
    QString m_subtitle;
    QString m_centreText;
    QString m_bottomText;
    QMovie* m_movie = nullptr;
};
