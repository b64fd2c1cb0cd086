#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

class FontFamilySelectButton;
class QCheckBox;
class QPushButton;
class TBSpinBox;

// Registers the fonts carried in the program's resources and chooses the
// application's default family. Called once by main before any window.
void registerApplicationFonts();
// The default font's first family; the application font's family when the
// default font could not be registered.
QString defaultFontFamily();
// The families a title can choose: the registered fonts', newest first; the
// system's Simplified Chinese families when no font could be registered.
QStringList registeredFontFamilies();


// The title style popup of the property inspector: shown or hidden, position,
// family, size, bold, italic, underline and colour, each reported on its own.
class FontStyleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FontStyleWidget(QWidget* parent = nullptr);

    // Loads a key's title style. The check state and the size report when they
    // change (the inspector writes what it loaded back); nothing else reports.
    void setTitleStyle(Qt::CheckState showTitleState, int alignment, QString fontFamily, int fontSize, bool bold,
                       bool italic, bool underLine, const QColor& color);

    Qt::CheckState showTitleState() const;
    int alignment() const { return m_alignment; }
    QString fontFamily() const;
    int fontSize() const;
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    bool isUnderLine() const { return m_underLine; }
    QColor color() const { return m_color; }

signals:
    void sendIsShowTitle(Qt::CheckState state);
    void sendFontPosition(int flag);
    void sendFontFamily(QString fontFamily);
    void sendFontSize(int fontSize);
    void sendFontBoldState(bool isBlod);
    void sendFontItalicState(bool isItalic);
    void sendFontUnderLineState(bool isUnderLine);
    void sendFontColor(QColor color);

private slots:
    void clickedNoShowTitle(int state);
    void clickedFontPositionButton();
    void changedFontFamily(QString fontFamily);
    void changedFontSize(int value);
    void clickedBoldButton();
    void clickedItalicButton();
    void clickedUnderLineButton();
    void changedFontColor();

private:
    void selectPosition(int alignment);
    void styleColorButton(bool first);

    QCheckBox* m_showTitleCheckBox = nullptr;
    QWidget* m_positionGroup = nullptr;
    QPushButton* m_bottomButton = nullptr;
    QPushButton* m_centerButton = nullptr;
    QPushButton* m_topButton = nullptr;
    FontFamilySelectButton* m_familyButton = nullptr;
    TBSpinBox* m_sizeSpinBox = nullptr;
    QWidget* m_styleGroup = nullptr;
    QPushButton* m_boldButton = nullptr;
    QPushButton* m_italicButton = nullptr;
    QPushButton* m_underLineButton = nullptr;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underLine = false;
    QPushButton* m_colorButton = nullptr;
    QColor m_color{255, 255, 255, 255};
    int m_alignment = 0x44;
};
