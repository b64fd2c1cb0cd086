/*
 * Builds one form for editing a mouse event and shows or hides its rows to suit a key or a knob.
 * The caller names the controller first, then has the event list set up, then picks a page and
 * fills in indexes and amounts, because the later steps read the controller and replace the lists.
 * User edits travel the other way: selectors and number fields feed signals carrying plain ints,
 * with both coordinates sent together even when one changed. The key's rows double as the knob's
 * press rows, while the knob's rotation has rows and page methods of its own.
 */
#include "editors/mouseeventpluginwidget.h"

#include "inspector/customselectbutton.h"
#include "inspector/tbcomboboxwidget.h"
#include "languageutilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// The lists are built and translated at each use, so a page shown after a
// language change speaks the new language. An entry's index is the stored value.
QStringList keyEvents()
{
    // Indexes are 0 click, 1 double-click, 2 move and 3 wheel. knobPressEvents() repeats the first
    // two in the same order, so the selector they share gives 0 and 1 one meaning for both
    // controllers.
    return {translated("MouseClick", "鼠标单击"), translated("MouseDoubleClick", "鼠标双击"),
            translated("MouseMove", "鼠标移动"), translated("MouseWheelScroll", "鼠标滚轮滚动")};
}

QStringList knobPressEvents()
{
    return {translated("MouseClick", "鼠标单击"), translated("MouseDoubleClick", "鼠标双击")};
}

// Indexes 2 and 3 are the wheel directions here; in wheels() the same two are 0 and 1.
QStringList mouseButtons()
{
    return {translated("MouseLeftButton", "鼠标左键"),       translated("MouseRightButton", "鼠标右键"),
            translated("MouseVerticalWheel", "鼠标竖向滚轮"), translated("MouseHorizontalWheel", "鼠标横向滚轮"),
            translated("MouseSideButton1", "鼠标侧键1"),      translated("MouseSideButton2", "鼠标侧键2")};
}

QStringList wheels()
{
    return {translated("MouseVerticalWheel", "鼠标竖向滚轮"), translated("MouseHorizontalWheel", "鼠标横向滚轮")};
}

// The numbering differs from keyEvents(): here the wheel is 0 and the move 1, there the move is 2
// and the wheel 3. An index from one list must not be handed to the selector of the other.
QStringList knobRotationEvents()
{
    return {translated("MouseWheelScroll", "鼠标滚轮滚动"), translated("MouseMove", "鼠标移动")};
}

// Validator A (positions and increments): 0, or up to five digits without a
// leading zero, signed. Validator B (wheel amounts): the same with three.
QValidator* positionValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(0|-?[1-9][0-9]{1,4})$")), parent);
}

QValidator* wheelValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^0|-?[1-9][0-9]{1,2}")), parent);
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedSize(80, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The Expanding policy lets a selector fill its row even with stretch 0, since the label beside it
// has a fixed size.
CustomSelectButton* selector(const char* objectName, QWidget* parent)
{
    auto* button = new CustomSelectButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(24);
    return button;
}

// The validator comes in as a function because it needs the new field as its parent, which then
// deletes it.
QLineEdit* field(const char* objectName, const QString& placeholder, QValidator* (*validator)(QObject*),
                 QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(placeholder);
    edit->setFixedHeight(24);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setValidator(validator(edit));
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }"));
    return edit;
}

// The layout has no parent yet; addLayout() in the constructor takes it over.
QHBoxLayout* row(QWidget* label, QWidget* value, int valueStretch)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0);
    layout->addWidget(value, valueStretch);
    return layout;
}

// A box layout gives no room to hidden widgets, so hiding both parts closes the gap. A label left
// visible would keep the row open.
void setRowVisible(QWidget* label, QWidget* value, bool visible)
{
    label->setVisible(visible);
    value->setVisible(visible);
}

// An empty position or increment field stands for -1 (the cursor's own place);
// what is not a number yet, such as a lone minus, for 0.
int positionValue(const QLineEdit* edit)
{
    // A failed toInt() returns 0, which is where the value of a lone minus comes from. A typed -1
    // can't be told from an empty field afterwards.
    return edit->text().isEmpty() ? -1 : edit->text().toInt(nullptr, 10);
}

// Unlike in positionValue(), an empty field is 0 here: -1 would be a real amount in a signed
// field.
int wheelValue(const QString& text)
{
    return text.isEmpty() ? 0 : text.toInt(nullptr, 10);
}

}  // namespace

// The children are created once and stay for the life of the page; later calls switch their
// visibility, lists and texts. The rows don't match a controller until setupEventList() and a page
// method have run.
MouseEventPluginWidget::MouseEventPluginWidget(QWidget* parent) : QWidget(parent)
{
    // The radios: press and release alone are kept in the settings, but the
    // row is never shown, so the stored choice stays what it was.
    m_radioRow = new QWidget(this);
    m_radioRow->setObjectName(QStringLiteral("radioRow"));
    m_clickRadio = new QRadioButton(translated("OneClick", "按一下"), m_radioRow);
    m_pressRadio = new QRadioButton(translated("Press", "按下"), m_radioRow);
    m_releaseRadio = new QRadioButton(translated("PutUp", "抬起"), m_radioRow);
    auto* radios = new QButtonGroup(this);
    // These ids are what sigButtonClicked carries, and they match the array order in
    // setRadioButtonIndex().
    radios->addButton(m_clickRadio, 0);
    radios->addButton(m_pressRadio, 1);
    radios->addButton(m_releaseRadio, 2);
    m_pressRadio->setChecked(true);
    auto* radioLayout = new QHBoxLayout(m_radioRow);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    radioLayout->addStretch();
    radioLayout->addWidget(m_clickRadio);
    radioLayout->addWidget(m_pressRadio);
    radioLayout->addWidget(m_releaseRadio);
    radioLayout->addStretch();
    // buttonClicked comes from a click and not from setChecked(), so loading a stored choice
    // reports nothing.
    connect(radios, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &MouseEventPluginWidget::sigButtonClicked);
    m_radioRow->hide();

    m_buttonLabel = rowLabel(translated("MouseButton_", "按键："), this);
    m_buttonSelector = selector("buttonSelector", this);
    m_eventLabel = rowLabel(translated("Event_", "事件："), this);
    m_eventSelector = selector("eventSelector", this);
    m_eventSelector->setItems(keyEvents());
    connect(m_eventSelector, &CustomSelectButton::sigIndexChanged, this, &MouseEventPluginWidget::sigEventChanged);
    m_buttonSelector->setItems(mouseButtons());
    connect(m_buttonSelector, &CustomSelectButton::sigIndexChanged, this, &MouseEventPluginWidget::sigButtonChanged);

    m_xLabel = rowLabel(translated("xCoordinate_", "横坐标："), this);
    m_xField = field("xField", translated("xCoordinateToolTips", "横坐标"), positionValidator, this);
    m_yLabel = rowLabel(translated("yCoordinate_", "纵坐标："), this);
    m_yField = field("yField", translated("yCoordinateToolTips", "纵坐标"), positionValidator, this);
    // textEdited, unlike textChanged, stays quiet on setText() and clear(), so loading stored
    // values doesn't echo them back as edits.
    connect(m_xField, &QLineEdit::textEdited, this, &MouseEventPluginWidget::coordinateChanged);
    connect(m_yField, &QLineEdit::textEdited, this, &MouseEventPluginWidget::coordinateChanged);

    m_wheelLabel = rowLabel(translated("AmountOfWheelMovement_", "滚动量："), this);
    m_wheelField = field("wheelField", translated("AmountOfWheelMovementToolTips", "鼠标滚轮移动量"),
                         wheelValidator, this);
    connect(m_wheelField, &QLineEdit::textEdited, this, &MouseEventPluginWidget::amountOfWheelMovementChanged);

    // An empty label that indents the cursor text to the value column.
    auto* positionSpacer = rowLabel(QString(), this);
    m_positionLabel = new QLabel(this);
    m_positionLabel->setObjectName(QStringLiteral("currentCoordinateLabel"));
    m_positionLabel->setWordWrap(true);
    QFont bold = m_positionLabel->font();
    bold.setWeight(75);
    m_positionLabel->setFont(bold);
    m_positionLabel->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); }"));
    // Fetched once, so a cursor update only fills in the numbers; the text must hold the markers
    // %1 and %2.
    m_positionFormat = translated("CurrentMouseCoordinate", "当前鼠标位置：X: %1 Y: %2");

    m_knobPressHeading = rowLabel(translated("KnobClick", "旋钮点击 "), this);
    m_knobPressHeading->setObjectName(QStringLiteral("knobPressHeading"));
    m_knobRotationHeading = rowLabel(translated("KnobRotation", "旋钮旋转 "), this);
    m_knobRotationHeading->setObjectName(QStringLiteral("knobRotationHeading"));

    m_knobEventLabel = rowLabel(translated("Event_", "事件："), this);
    m_knobEventSelector = selector("knobEventSelector", this);
    m_knobEventSelector->setItems(knobRotationEvents());
    connect(m_knobEventSelector, &CustomSelectButton::sigIndexChanged, this,
            &MouseEventPluginWidget::sigKnobEventChanged);
    m_knobButtonLabel = rowLabel(translated("MouseButton_", "按键："), this);
    m_knobWheelSelector = selector("knobWheelSelector", this);
    m_knobWheelSelector->setItems(wheels());
    connect(m_knobWheelSelector, &CustomSelectButton::sigIndexChanged, this,
            &MouseEventPluginWidget::sigKnobButtonChanged);

    // The increments are named the same in every language.
    const QString xIncrement = QStringLiteral("x 增长量");
    const QString yIncrement = QStringLiteral("y 增长量");
    m_xIncrementLabel = rowLabel(xIncrement, this);
    m_xIncrementField = field("xIncrementField", xIncrement, positionValidator, this);
    m_yIncrementLabel = rowLabel(yIncrement, this);
    m_yIncrementField = field("yIncrementField", yIncrement, positionValidator, this);
    // The signal carries the pair, so both fields are read whichever was edited: 10 typed in x
    // with y empty emits (10, -1).
    const auto incrementChanged = [this] {
        emit sigKnobCoordinateChanged(positionValue(m_xIncrementField), positionValue(m_yIncrementField));
    };
    connect(m_xIncrementField, &QLineEdit::textEdited, this, incrementChanged);
    connect(m_yIncrementField, &QLineEdit::textEdited, this, incrementChanged);

    m_knobWheelLabel = rowLabel(translated("AmountOfWheelMovement_", "滚动量："), this);
    m_knobWheelField = field("knobWheelField", translated("AmountOfWheelMovementToolTips", "鼠标滚轮移动量"),
                             wheelValidator, this);
    connect(m_knobWheelField, &QLineEdit::textEdited, this,
            &MouseEventPluginWidget::knobAmountOfWheelMovementChanged);

    m_modifierCheckBox = new QCheckBox(translated("AddModifier", "启用修饰键"), this);
    m_modifierCheckBox->setObjectName(QStringLiteral("modifierCheckBox"));
    m_modifierLabel = rowLabel(translated("Modifier", "修饰键"), this);
    m_modifierLabel->setObjectName(QStringLiteral("modifierLabel"));
    m_modifierPicker = new TBComboBoxWidget(this);
    m_modifierPicker->setObjectName(QStringLiteral("modifierPicker"));
    m_modifierPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_modifierPicker->setFixedHeight(24);
    // stateChanged also fires when setOpenModifier() changes the box, so this serves user and
    // caller alike. The value passed on is Qt's check state: 2 for ticked, 0 for unticked.
    connect(m_modifierCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        setRowVisible(m_modifierLabel, m_modifierPicker, state != 0);
        emit sigOpenModifier(state);
    });
    connect(m_modifierPicker, &TBComboBoxWidget::sigUpdateModifierSetting, this,
            &MouseEventPluginWidget::sigUpdateModifierSetting);
    // The box starts unticked and has sent no stateChanged yet, so the row has to be hidden by
    // hand.
    setRowVisible(m_modifierLabel, m_modifierPicker, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of these calls is the order on screen. Rows of different events can follow one
    // another because those hidden by the current page take no space.
    layout->addWidget(m_radioRow);
    layout->addWidget(m_knobPressHeading);
    layout->addLayout(row(m_eventLabel, m_eventSelector, 0));
    layout->addLayout(row(m_buttonLabel, m_buttonSelector, 0));
    layout->addLayout(row(m_xLabel, m_xField, 1));
    layout->addLayout(row(m_yLabel, m_yField, 1));
    layout->addLayout(row(m_wheelLabel, m_wheelField, 1));
    layout->addWidget(m_knobRotationHeading);
    layout->addLayout(row(m_knobEventLabel, m_knobEventSelector, 0));
    layout->addLayout(row(m_knobButtonLabel, m_knobWheelSelector, 0));
    layout->addLayout(row(m_xIncrementLabel, m_xIncrementField, 1));
    layout->addLayout(row(m_yIncrementLabel, m_yIncrementField, 1));
    layout->addLayout(row(m_knobWheelLabel, m_knobWheelField, 1));
    layout->addWidget(m_modifierCheckBox);
    layout->addLayout(row(m_modifierLabel, m_modifierPicker, 1));
    layout->addLayout(row(positionSpacer, m_positionLabel, 1));
}

MouseEventPluginWidget::~MouseEventPluginWidget() = default;

// Anything but the exact, case-sensitive name counts as a key, including the empty name held
// before setController() is called.
bool MouseEventPluginWidget::isKnob() const
{
    return m_controller == QLatin1String("Knob");
}

// The first arg() fills %1 and the second %2, so a translation may place Y before X without a
// change here.
void MouseEventPluginWidget::updateCurrentCoordinateDisplay(int x, int y)
{
    m_positionLabel->setText(m_positionFormat.arg(x).arg(y));
}

// The argument is ignored, as it holds just the edited field's text. With x at 120 and y empty
// this emits (120, -1).
void MouseEventPluginWidget::coordinateChanged(QString)
{
    emit sigCoordinateChanged(positionValue(m_xField), positionValue(m_yField));
}

// Typing -50 emits 0, -5 and -50 in turn, so listeners must cope with half-typed amounts.
void MouseEventPluginWidget::amountOfWheelMovementChanged(QString value)
{
    emit sigAmountOfWheelMovementChanged(wheelValue(value));
}

void MouseEventPluginWidget::knobAmountOfWheelMovementChanged(const QString& value)
{
    emit sigKnobAmountOfWheelMovementChanged(wheelValue(value));
}

// Only records the name; it has to come before setupEventList() and the page methods, which read
// it.
void MouseEventPluginWidget::setController(const QString& controller)
{
    m_controller = controller;
}

// The selector keeps its text and index across the new list: the caller sets
// the index after.
void MouseEventPluginWidget::setupEventList()
{
    show();
    const bool knob = isKnob();
    m_eventSelector->setItems(knob ? knobPressEvents() : keyEvents());
    m_knobPressHeading->setVisible(knob);
    m_knobRotationHeading->setVisible(knob);
    // For a knob this opens rows of both rotation events; showKnobWheelPage() or
    // showKnobMovePage() then keeps those of the chosen one. The knob's amount row is left alone
    // here for a knob, since those two methods set it either way.
    setRowVisible(m_knobButtonLabel, m_knobWheelSelector, knob);
    setRowVisible(m_knobEventLabel, m_knobEventSelector, knob);
    setRowVisible(m_xIncrementLabel, m_xIncrementField, knob);
    setRowVisible(m_yIncrementLabel, m_yIncrementField, knob);
    m_modifierCheckBox->setVisible(knob);
    // Closed even if the box is still ticked from the previous item; setOpenModifier() opens it
    // again.
    setRowVisible(m_modifierLabel, m_modifierPicker, false);
    if (!knob)
        setRowVisible(m_knobWheelLabel, m_knobWheelField, false);
}

void MouseEventPluginWidget::setEventIndex(int index)
{
    m_eventSelector->setCurrentIndex(index);
}

// What an index means depends on the list of the last page shown: 0 is the left button on a click
// page and the vertical wheel on the wheel page.
void MouseEventPluginWidget::setButtonIndex(int index)
{
    m_buttonSelector->setCurrentIndex(index);
}

// An id outside 0 to 2 is ignored and the present choice stays. The group is exclusive, so
// checking one radio unchecks the others.
void MouseEventPluginWidget::setRadioButtonIndex(int id)
{
    QRadioButton* const radios[] = {m_clickRadio, m_pressRadio, m_releaseRadio};
    if (id >= 0 && id < 3)
        radios[id]->setChecked(true);
}

// Nothing is emitted, so an emptied position isn't sent out as -1 while an item is loading. A
// field whose setter isn't called afterwards stays empty.
void MouseEventPluginWidget::clearInputs()
{
    for (QLineEdit* edit : {m_xField, m_yField, m_wheelField, m_xIncrementField, m_yIncrementField, m_knobWheelField})
        edit->clear();
}

// setText() isn't held to the validator, so any stored number can be shown. A stored -1 appears as
// text rather than as an empty field, and both read back as -1.
void MouseEventPluginWidget::setXCoordinate(int x)
{
    m_xField->setText(QString::number(x));
}

void MouseEventPluginWidget::setYCoordinate(int y)
{
    m_yField->setText(QString::number(y));
}

void MouseEventPluginWidget::setAmountOfWheelMovement(int amount)
{
    m_wheelField->setText(QString::number(amount));
}

void MouseEventPluginWidget::setKnobXCoordinate(int x)
{
    m_xIncrementField->setText(QString::number(x));
}

void MouseEventPluginWidget::setKnobYCoordinate(int y)
{
    m_yIncrementField->setText(QString::number(y));
}

void MouseEventPluginWidget::setKnobAmountOfWheelMovement(int amount)
{
    m_knobWheelField->setText(QString::number(amount));
}

// The index counts in knobRotationEvents(). The rows that go with the event are chosen separately,
// by the knob page methods.
void MouseEventPluginWidget::setKnobEventIndex(int index)
{
    m_knobEventSelector->setCurrentIndex(index);
}

void MouseEventPluginWidget::setKnobButtonIndex(int index)
{
    m_knobWheelSelector->setCurrentIndex(index);
}

// setChecked() signals only a change, so the row is set here as well: after setupEventList() has
// hidden it, a box that is still ticked would otherwise leave it hidden. When the box does change,
// the signal carries Qt's value, so 1 passed in goes out as 2.
void MouseEventPluginWidget::setOpenModifier(int state)
{
    m_modifierCheckBox->setChecked(state != 0);
    setRowVisible(m_modifierLabel, m_modifierPicker, state != 0);
}

// The click and double-click pages are the same: a knob's press has no place.
void MouseEventPluginWidget::showButtonPage(int buttonIndex)
{
    const bool knob = isKnob();
    m_radioRow->hide();
    setRowVisible(m_eventLabel, m_eventSelector, true);
    setRowVisible(m_buttonLabel, m_buttonSelector, true);
    setRowVisible(m_xLabel, m_xField, !knob);
    setRowVisible(m_yLabel, m_yField, !knob);
    setRowVisible(m_wheelLabel, m_wheelField, false);
    // The wheel page may have left its two-entry list here, so the full one is put back before the
    // index is set; index 4, for example, exists only in the full list.
    m_buttonSelector->setItems(mouseButtons());
    m_buttonSelector->setCurrentIndex(buttonIndex);
}

void MouseEventPluginWidget::showClickPage(int buttonIndex)
{
    showButtonPage(buttonIndex);
}

void MouseEventPluginWidget::showDoubleClickPage(int buttonIndex)
{
    showButtonPage(buttonIndex);
}

// The button list and index are left as they were, since their row is hidden; the next click or
// wheel page sets both.
void MouseEventPluginWidget::showMovePage()
{
    m_radioRow->hide();
    setRowVisible(m_eventLabel, m_eventSelector, true);
    setRowVisible(m_xLabel, m_xField, true);
    setRowVisible(m_yLabel, m_yField, true);
    setRowVisible(m_buttonLabel, m_buttonSelector, false);
    setRowVisible(m_wheelLabel, m_wheelField, false);
}

// buttonIndex counts in wheels(), so the horizontal wheel is 1 here although it is 3 on the click
// pages. The list is therefore swapped before the index is applied.
void MouseEventPluginWidget::showWheelPage(int buttonIndex)
{
    m_radioRow->hide();
    setRowVisible(m_eventLabel, m_eventSelector, true);
    setRowVisible(m_buttonLabel, m_buttonSelector, true);
    setRowVisible(m_wheelLabel, m_wheelField, true);
    setRowVisible(m_xLabel, m_xField, false);
    setRowVisible(m_yLabel, m_yField, false);
    m_buttonSelector->setItems(wheels());
    m_buttonSelector->setCurrentIndex(buttonIndex);
}

// Touches the rotation rows only, so it can be combined with a page method for the knob's press.
void MouseEventPluginWidget::showKnobWheelPage(int buttonIndex)
{
    setRowVisible(m_knobEventLabel, m_knobEventSelector, true);
    setRowVisible(m_knobButtonLabel, m_knobWheelSelector, true);
    setRowVisible(m_knobWheelLabel, m_knobWheelField, true);
    setRowVisible(m_xIncrementLabel, m_xIncrementField, false);
    setRowVisible(m_yIncrementLabel, m_yIncrementField, false);
    m_knobWheelSelector->setItems(wheels());
    m_knobWheelSelector->setCurrentIndex(buttonIndex);
}

// Counterpart of showKnobWheelPage(): both set the same five rows, so switching between them
// leaves nothing of the previous rotation page.
void MouseEventPluginWidget::showKnobMovePage()
{
    m_radioRow->hide();
    setRowVisible(m_knobEventLabel, m_knobEventSelector, true);
    setRowVisible(m_xIncrementLabel, m_xIncrementField, true);
    setRowVisible(m_yIncrementLabel, m_yIncrementField, true);
    setRowVisible(m_knobButtonLabel, m_knobWheelSelector, false);
    setRowVisible(m_knobWheelLabel, m_knobWheelField, false);
}
