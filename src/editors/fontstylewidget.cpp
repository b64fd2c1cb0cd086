/*
 * Registers the bundled fonts and runs the popup that edits a title's look. Registration fills a
 * file-wide list and the default font's id, which the two family functions read, so it has to come
 * before the popup is built, whose family button asks for both. In the popup, user actions reach
 * private slots that update state and button looks, then send one signal per property.
 * setTitleStyle() goes the other way and writes given values into the controls and members.
 * Family, size and check state live in their controls; position, colour and the three style flags
 * live in members.
 */
#include "editors/fontstylewidget.h"

#include "core/tbcoreconfiguration.h"
#include "dialogs/tbstandarddialogs.h"
#include "editors/fontfamilyselectbutton.h"
#include "inspector/tbspinbox.h"
#include "languageutilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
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
// A zero-based index into kFontFiles; it has to change with the table when rows are inserted or
// removed above that file.
constexpr int kDefaultFontRow = 3;

// Returns the font's id, or -1 when the file can't be loaded. An id of -1 has no families, so a
// failed font stays out of the list, while the caller still gets the -1. Prepending puts the
// newest first: three files registered in turn end up as third, second, first.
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
    // A configured file is registered last, so it heads the list and takes over as default. Its id
    // replaces that of row 3 even when it is -1, and defaultFontFamily() then gives the
    // application font's family.
    const QString editionFont = TBCoreConfiguration::getDefaultFontFile();
    if (!editionFont.isEmpty())
        defaultFontId = registerFont(editionFont);
}

QString defaultFontFamily()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(defaultFontId);
    return families.isEmpty() ? QApplication::font().family() : families.first();
}

QStringList registeredFontFamilies()
{
    QStringList families;
    for (const RegisteredFont& font : qAsConst(registeredFonts))
        families.append(font.family);
    // Reached when no font could be loaded or registration has not run yet.
    if (families.isEmpty())
        families = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    return families;
}

namespace {

const char* const kSelectedLook = "QPushButton { background-color: rgb(0, 120, 255); border: none; }"
                                  "QPushButton:pressed { background-color: rgb(40, 40, 40); }";
const char* const kNormalLook = "QPushButton { background-color: rgb(85, 85, 85); border: none; }"
                                "QPushButton:hover { background-color: rgb(100, 100, 100); }"
                                "QPushButton:pressed { background-color: rgb(40, 40, 40); }";

// The title positions, as the key cell stores them (Qt alignment flags).
constexpr int kBottom = 0x44;
// Vertical centre 0x80 plus horizontal centre 0x04. kBottom has 0x40 and kTop 0x20 in place of the
// 0x80, so the three differ in the vertical part alone.
constexpr int kCenter = 0x84;
constexpr int kTop = 0x24;

QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// The buttons aren't checkable: the style sheet is what shows a selection, and the state itself is
// kept in m_alignment or the three flags. A change of state therefore needs a call here as well.
void setLook(QPushButton* button, bool selected)
{
    button->setStyleSheet(QString::fromLatin1(selected ? kSelectedLook : kNormalLook));
}

// Adds the button to the group's layout, so group has to come from buttonGroup(), which creates
// that layout.
QPushButton* groupButton(QWidget* group, const char* objectName, const char* icon, const QString& tip)
{
    auto* button = new QPushButton(group);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedSize(36, 26);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(tip);
    setLook(button, false);
    group->layout()->addWidget(button);
    return button;
}

QWidget* buttonGroup(QWidget* parent)
{
    auto* group = new QWidget(parent);
    // Three buttons of 36 by 26 fill it exactly, 3 x 36 = 108, as margins and spacing are zero.
    group->setFixedSize(108, 26);
    group->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(85, 85, 85); }"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return group;
}

}  // namespace

FontStyleWidget::FontStyleWidget(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    // The popup's place beside the title style button is computed from this size.
    setFixedSize(300, 150);
    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(61, 61, 61); }"));

    // The label says DoNotShowTitle, so a tick asks for a hidden title although the member is
    // named for showing it.
    m_showTitleCheckBox = new QCheckBox(translated("DoNotShowTitle", "不显示标题"), this);
    m_showTitleCheckBox->setObjectName(QStringLiteral("showTitleCheckBox"));
    m_showTitleCheckBox->setFixedHeight(26);
    m_showTitleCheckBox->setToolTip(translated("DoNotShowTitleToolTips", "不在按键上显示标题"));
    m_showTitleCheckBox->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(255, 255, 255); }"
                                                      "QCheckBox::indicator { width: 18px; height: 18px; }"
                                                      "QCheckBox:focus { outline: none; }"));

    m_positionGroup = buttonGroup(this);
    m_bottomButton = groupButton(m_positionGroup, "bottomButton", ":/images/bottom.png",
                                 translated("Bottom", "底部居中"));
    m_centerButton = groupButton(m_positionGroup, "centerButton", ":/images/center.png",
                                 translated("Center", "居中"));
    m_topButton = groupButton(m_positionGroup, "topButton", ":/images/top.png", translated("Top", "顶部居中"));
    // Matches m_alignment, which starts at 0x44.
    setLook(m_bottomButton, true);

    m_familyButton = new FontFamilySelectButton(this);
    m_familyButton->setObjectName(QStringLiteral("familyButton"));
    m_familyButton->setFixedHeight(26);

    m_sizeSpinBox = new TBSpinBox(this);
    m_sizeSpinBox->setObjectName(QStringLiteral("sizeSpinBox"));
    m_sizeSpinBox->setSelectionGuard(true);
    m_sizeSpinBox->setFocusPolicy(Qt::NoFocus);
    m_sizeSpinBox->setFixedSize(64, 26);
    m_sizeSpinBox->setToolTip(translated("FontSize", "字号"));
    m_sizeSpinBox->setRange(6, 42);
    m_sizeSpinBox->setSingleStep(1);
    m_sizeSpinBox->setValue(16);
    m_sizeSpinBox->setPrefix(QString());
    m_sizeSpinBox->setSuffix(QStringLiteral(" pt"));
    m_sizeSpinBox->setStyleSheet(QStringLiteral(
        "QSpinBox { color: rgb(255, 255, 255); background-color: rgb(85, 85, 85); }"
        "QSpinBox::up-button { image: url(:/images/arrow_up_icon.png); background-color: rgb(85, 85, 85); "
        "border-width: 2px; }"
        "QSpinBox::up-button:hover { background-color: rgb(100, 100, 100); }"
        "QSpinBox::up-button:pressed { background-color: rgb(90, 90, 90); }"
        "QSpinBox::down-button { image: url(:/images/select_arrow_down_icon.png); background-color: rgb(85, 85, 85); "
        "border-width: 2px; }"
        "QSpinBox::down-button:hover { background-color: rgb(100, 100, 100); }"
        "QSpinBox::down-button:pressed { background-color: rgb(90, 90, 90); }"));

    m_styleGroup = buttonGroup(this);
    m_boldButton = groupButton(m_styleGroup, "boldButton", ":/images/bold.png", translated("Bold", "粗体"));
    m_italicButton = groupButton(m_styleGroup, "italicButton", ":/images/italic.png", translated("Italic", "斜体"));
    m_underLineButton = groupButton(m_styleGroup, "underLineButton", ":/images/underline.png",
                                    translated("UnderLine", "下划线"));

    m_colorButton = new QPushButton(this);
    m_colorButton->setObjectName(QStringLiteral("colorButton"));
    m_colorButton->setFixedSize(36, 26);
    m_colorButton->setToolTip(translated("Color", "颜色"));
    styleColorButton(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    auto* first = new QHBoxLayout;
    first->addWidget(m_showTitleCheckBox);
    first->addWidget(m_positionGroup);
    layout->addLayout(first);
    layout->addWidget(m_familyButton);
    auto* third = new QHBoxLayout;
    third->addWidget(m_sizeSpinBox);
    third->addSpacing(50);
    third->addWidget(m_styleGroup);
    third->addWidget(m_colorButton);
    layout->addLayout(third);

    // Connected once the controls have their starting values, so setting those runs no slot.
    connect(m_showTitleCheckBox, &QCheckBox::stateChanged, this, &FontStyleWidget::clickedNoShowTitle);
    for (QPushButton* button : {m_bottomButton, m_centerButton, m_topButton})
        connect(button, &QPushButton::clicked, this, &FontStyleWidget::clickedFontPositionButton);
    connect(m_familyButton, &FontFamilySelectButton::selectFontFamily, this, &FontStyleWidget::changedFontFamily);
    connect(m_sizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &FontStyleWidget::changedFontSize);
    connect(m_boldButton, &QPushButton::clicked, this, &FontStyleWidget::clickedBoldButton);
    connect(m_italicButton, &QPushButton::clicked, this, &FontStyleWidget::clickedItalicButton);
    connect(m_underLineButton, &QPushButton::clicked, this, &FontStyleWidget::clickedUnderLineButton);
    connect(m_colorButton, &QPushButton::clicked, this, &FontStyleWidget::changedFontColor);
}

void FontStyleWidget::setTitleStyle(Qt::CheckState showTitleState, int alignment, QString fontFamily, int fontSize,
                                    bool bold, bool italic, bool underLine, const QColor& color)
{
    // This can emit at once, before the lines below have run, so a slot that reads the getters
    // then still finds the previous position, family, size and flags.
    m_showTitleCheckBox->setCheckState(showTitleState);
    // Another value, such as 0x04 alone, leaves both the highlight and m_alignment as they were.
    if (alignment == kBottom || alignment == kCenter || alignment == kTop)
        selectPosition(alignment);
    m_familyButton->setText(fontFamily);
    // The spin box clamps to its range of 6 to 42: a stored 60 shows as 42, and if the box held
    // another size before, changedFontSize() sends 42.
    m_sizeSpinBox->setValue(fontSize);
    m_bold = bold;
    m_italic = italic;
    m_underLine = underLine;
    setLook(m_boldButton, m_bold);
    setLook(m_italicButton, m_italic);
    setLook(m_underLineButton, m_underLine);
    // An invalid colour keeps the one already held.
    if (color.isValid()) {
        m_color = color;
        styleColorButton(false);
    }
}

Qt::CheckState FontStyleWidget::showTitleState() const
{
    return m_showTitleCheckBox->checkState();
}

QString FontStyleWidget::fontFamily() const
{
    return m_familyButton->text();
}

int FontStyleWidget::fontSize() const
{
    return m_sizeSpinBox->value();
}

// Restyles all three buttons, so one of the known values lights its own button and dims the other
// two. It sends nothing, which lets setTitleStyle() use it as well as the click slot.
void FontStyleWidget::selectPosition(int alignment)
{
    m_alignment = alignment;
    setLook(m_bottomButton, alignment == kBottom);
    setLook(m_centerButton, alignment == kCenter);
    setLook(m_topButton, alignment == kTop);
}

// The channels of m_color fill the placeholders in turn, white giving rgb(255, 255, 255); alpha is
// not shown. The constructor's form is a QPushButton rule that also removes the border. The later
// form sets just a background and replaces the whole earlier sheet.
void FontStyleWidget::styleColorButton(bool first)
{
    const QString look = first ? QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); border: none; }")
                               : QStringLiteral("background-color: rgb(%1, %2, %3);");
    m_colorButton->setStyleSheet(look.arg(m_color.red()).arg(m_color.green()).arg(m_color.blue()));
}

void FontStyleWidget::clickedNoShowTitle(int)
{
    // The signal carries a Qt::CheckState, so the slot's int is ignored and the box is read, which
    // already holds its new state.
    emit sendIsShowTitle(m_showTitleCheckBox->checkState());
}

// The selected position reports again when clicked: the inspector writes it.
void FontStyleWidget::clickedFontPositionButton()
{
    const QObject* button = sender();
    // Whatever isn't the bottom or centre button counts as top, even the null sender of a direct
    // call, so a further position needs its own test here.
    const int alignment = button == m_bottomButton ? kBottom : button == m_centerButton ? kCenter : kTop;
    selectPosition(alignment);
    emit sendFontPosition(alignment);
}

void FontStyleWidget::changedFontFamily(QString fontFamily)
{
    emit sendFontFamily(fontFamily);
}

void FontStyleWidget::changedFontSize(int value)
{
    emit sendFontSize(value);
}

void FontStyleWidget::clickedBoldButton()
{
    // The flag is flipped first because look and signal both use the new value: from false, the
    // button turns blue and true is sent. Italic and underline work alike.
    m_bold = !m_bold;
    setLook(m_boldButton, m_bold);
    emit sendFontBoldState(m_bold);
}

void FontStyleWidget::clickedItalicButton()
{
    m_italic = !m_italic;
    setLook(m_italicButton, m_italic);
    emit sendFontItalicState(m_italic);
}

void FontStyleWidget::clickedUnderLineButton()
{
    m_underLine = !m_underLine;
    setLook(m_underLineButton, m_underLine);
    emit sendFontUnderLineState(m_underLine);
}

// The dialog takes the focus and so closes the popup; it comes back after.
void FontStyleWidget::changedFontColor()
{
    const QColor chosen = TBStandardDialogs::getColor(m_color, nullptr, translated("SelectColor", "选择颜色"),
                                                      QColorDialog::ColorDialogOptions());
    // Without a valid colour m_color stays and nothing is sent, yet show() below runs on both
    // paths.
    if (chosen.isValid()) {
        m_color = chosen;
        styleColorButton(false);
        emit sendFontColor(m_color);
    }
    show();
}
