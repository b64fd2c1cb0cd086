#include "editors/fontstylewidget.h"

#include "core/tbcoreconfiguration.h"

#include <QApplication>
#include <QFontDatabase>
#include <QList>

#include <iterator>

namespace {

struct RegisteredFont
{
    int fontId;
    QString family;
};

QList<RegisteredFont> registeredFonts;
int defaultFontId = 0;

// In registration order; the fourth is the application's default font.
const char* const kFontFiles[] = {
    ":/fonts/Remem/Remem-Regular.ttf",
    ":/fonts/Quicksand/Quicksand-Regular.ttf",
    ":/fonts/Merienda/Merienda-Regular.ttf",
    ":/fonts/HarmonyOS Sans/HarmonyOS_Sans/HarmonyOS_Sans_Regular.ttf",
    ":/fonts/FZFreeFont/FZFangSong-Z02S.ttf",
    ":/fonts/FZFreeFont/FZHei-B01S.ttf",
    ":/fonts/FZFreeFont/FZKai-Z03S.ttf",
    ":/fonts/FZFreeFont/FZShuSong-Z01S.ttf",
    ":/fonts/Erial.ttf",
    ":/fonts/Comfortaa/Comfortaa-Regular.ttf",
    ":/fonts/Chromate.ttf",
    ":/fonts/Archivo/Archivo-Regular.ttf",
    ":/fonts/AlibabaPuHuiTi-3/AlibabaPuHuiTi-3-105-Heavy.ttf",
    ":/fonts/AlibabaPuHuiTi-3/AlibabaPuHuiTi-3-115-Black.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Black.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Bold.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-HeavyItalic.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-LightItalic.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-MediumItalic.ttf",
};
constexpr int kDefaultFontRow = 3;

int registerFont(const QString& file)
{
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        registeredFonts.prepend(RegisteredFont{id, families.first()});
    return id;
}

}  // namespace

void registerApplicationFonts()
{
    registeredFonts.clear();
    for (int row = 0; row < int(std::size(kFontFiles)); ++row) {
        const int id = registerFont(QString::fromUtf8(kFontFiles[row]));
        if (row == kDefaultFontRow)
            defaultFontId = id;
    }
    const QString editionFont = TBCoreConfiguration::getDefaultFontFile();
    if (!editionFont.isEmpty())
        defaultFontId = registerFont(editionFont);
}

QString defaultFontFamily()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(defaultFontId);
    return families.isEmpty() ? QApplication::font().family() : families.first();
}

FontStyleWidget::FontStyleWidget(QWidget* parent) : QWidget(parent)
{
    // The popup's place beside the title style button is computed from this size.
    setFixedSize(300, 150);
}

void FontStyleWidget::setTitleStyle(Qt::CheckState showTitleState, int alignment, QString fontFamily, int fontSize,
                                    bool bold, bool italic, bool underLine, const QColor& color)
{
    m_showTitleState = showTitleState;
    m_alignment = alignment;
    m_fontFamily = fontFamily;
    m_fontSize = fontSize;
    m_bold = bold;
    m_italic = italic;
    m_underLine = underLine;
    m_color = color;
}
