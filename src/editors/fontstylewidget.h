#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// Registers the fonts carried in the program's resources and chooses the
// application's default family. Called once by main before any window.
void registerApplicationFonts();
// The default font's first family; the application font's family when the
// default font could not be registered.
QString defaultFontFamily();


// The title style popup of the property inspector. For now it keeps the style
// it is given and declares what it reports; its controls come with the title
// editors.
class FontStyleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FontStyleWidget(QWidget* parent = nullptr);

    void setTitleStyle(Qt::CheckState showTitleState, int alignment, QString fontFamily, int fontSize, bool bold,
                       bool italic, bool underLine, const QColor& color);

    Qt::CheckState showTitleState() const { return m_showTitleState; }
    int alignment() const { return m_alignment; }
    QString fontFamily() const { return m_fontFamily; }
    int fontSize() const { return m_fontSize; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    bool isUnderLine() const { return m_underLine; }
    QColor color() const { return m_color; }

signals:
    void sendIsShowTitle(Qt::CheckState state);
    void sendFontPosition(int flag);
    void sendFontFamily(QString fontFamily);
    void sendFontSize(int value);
    void sendFontBoldState(bool isBlod);
    void sendFontItalicState(bool isItalic);
    void sendFontUnderLineState(bool isUnderLine);
    void sendFontColor(QColor color);

private:
    Qt::CheckState m_showTitleState = Qt::Unchecked;
    int m_alignment = 0;
    QString m_fontFamily;
    int m_fontSize = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underLine = false;
    QColor m_color;
};
