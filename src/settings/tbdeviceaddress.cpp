/*
 * Builds a four-row form for MAC, IP, mask and gateway and writes an edited value to a JSON file
 * as the user types. The constructor fills the rows from the file, and each edit goes through one
 * slot to store(), which reads the file again, replaces one member, writes it back and updates the
 * icon in that row. Malformed text is stored too: the patterns decide the icon and the result of
 * isWellFormed(), not whether a value is kept. The slots find their line edits and icons by object
 * name, so these names tie the constructor, addRow() and store() together.
 */
#include "settings/tbdeviceaddress.h"

#include "languageutilities.h"
#include "utilities.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The default text goes through fromUtf8 because the literals hold Chinese characters; the key is
// plain ASCII.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString addressFilePath()
{
    return QDir(Utilities::getConfigPath()).filePath(QStringLiteral("TessaBoardDeviceAddress.json"));
}

// These are member names in the stored file. After a change to one, values saved under the old
// name would no longer be found.
const QString macKey = QStringLiteral("MAC");
const QString ipKey = QStringLiteral("IP Address");
const QString maskKey = QStringLiteral("Mask");
const QString gatewayKey = QStringLiteral("Gateway");

// Upper-case digits only, the whole text.
const QRegExp& macColons()
{
    // Colons and hyphens have separate patterns so that one address cannot mix them:
    // 0A:1B:2C:3D:4E:5F passes, 0A-1B:2C:3D:4E:5F passes neither.
    static const QRegExp pattern(QStringLiteral(
        "([0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2})"));
    return pattern;
}

const QRegExp& macHyphens()
{
    static const QRegExp pattern(QStringLiteral(
        "([0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2})"));
    return pattern;
}

const QRegExp& ipv4()
{
    static const QRegExp pattern(QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)"));
    return pattern;
}

// The validators let partial input through while it is typed; the patterns
// above decide the icon.
const char* macValidator =
    "\\b(?:(?:[0-9A-F][0-9A-F]?)\\:){5}(?:(?:[0-9A-F][0-9A-F]?))|(?:(?:[0-9A-F][0-9A-F]?)\\-){5}(?:(?:[0-9A-F][0-9A-F]?))\\b";
// Has the same number range as ipv4(), but the validator also accepts an unfinished match: "10.0."
// can be typed, while the 6 of "256" is refused because no number starting with 25 can continue
// with it.
const char* ipValidator =
    "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";

QIcon checkIcon(bool wellFormed)
{
    return QIcon(wellFormed ? QStringLiteral(":/images/check_ok_icon.png")
                            : QStringLiteral(":/images/check_error_icon.png"));
}

}  // namespace

// A missing or broken file gives an empty object here, so the four values are empty and the rows
// start with the error icon.
TBDeviceAddress::TBDeviceAddress(QWidget* parent) : QWidget(parent)
{
    const QJsonObject stored = readDeviceAddressFile().object();
    const QString mac = stored.value(macKey).toString();
    const QString ip = stored.value(ipKey).toString();
    const QString mask = stored.value(maskKey).toString();
    const QString gateway = stored.value(gatewayKey).toString();

    // The column must be installed before the first addRow() call, which adds its row to layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QLineEdit* macEdit = addRow(QStringLiteral("MAC："), translated("MACPlaceholderText", "请输入MAC，注意A-F为大写"),
                                mac, QString::fromLatin1(macValidator), "CheckMACAction", isMac(mac));
    QLineEdit* ipEdit = addRow(QStringLiteral("IP："), translated("IPPlaceholderText", "请输入IP"), ip,
                               QString::fromLatin1(ipValidator), "CheckIPAction", isIPv4(ip));
    QLineEdit* maskEdit = addRow(translated("Mask_", "子网掩码："), translated("MaskPlaceholderText", "请输入子网掩码"),
                                 mask, QString::fromLatin1(ipValidator), "CheckMaskAction", isIPv4(mask));
    QLineEdit* gatewayEdit =
        addRow(translated("Gateway_", "网关："), translated("GatewayPlaceholderText", "请输入网关"), gateway,
               QString::fromLatin1(ipValidator), "CheckGatewayAction", isIPv4(gateway));
    // The slots look the edits up by these names. With a changed name the text would still be
    // stored, but the icon would no longer follow it.
    macEdit->setObjectName(QStringLiteral("MACEdit"));
    ipEdit->setObjectName(QStringLiteral("IPEdit"));
    maskEdit->setObjectName(QStringLiteral("MaskEdit"));
    gatewayEdit->setObjectName(QStringLiteral("GatewayEdit"));
    // textEdited: only what the user types is stored, not the values set above.
    connect(macEdit, &QLineEdit::textEdited, this, &TBDeviceAddress::macChanged);
    connect(ipEdit, &QLineEdit::textEdited, this, &TBDeviceAddress::ipChanged);
    connect(maskEdit, &QLineEdit::textEdited, this, &TBDeviceAddress::maskChanged);
    connect(gatewayEdit, &QLineEdit::textEdited, this, &TBDeviceAddress::gatewayChanged);
    column->addStretch();
    setStyleSheet(QStringLiteral(
        "QWidget { background-color: rgb(48, 48, 48); }QLabel { color: rgb(255, 255, 255); background-color: "
        "rgb(48, 48, 48); border: none; }QLineEdit { color: rgb(255, 255, 255); background-color: rgb(48, 48, 48); "
        "border: 1px solid rgb(122, 122, 122);; }"));
}

TBDeviceAddress::~TBDeviceAddress() = default;

// Builds one caption and edit pair, appends it to the column and returns the edit, so the order of
// the calls is the order on screen. The icon is set from the caller's test of the stored value,
// because setText() does not emit textEdited and no slot would set it.
QLineEdit* TBDeviceAddress::addRow(const QString& caption, const QString& placeholder, const QString& value,
                                   const QString& validator, const char* actionName, bool wellFormed)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, this);
    label->setFixedSize(80, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* edit = new QLineEdit(this);
    edit->setFixedHeight(30);
    edit->setText(value);
    edit->setPlaceholderText(placeholder);
    // Turns off input method composition in this field, which takes only digits, A-F and
    // separators.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(validator), edit));
    auto* action = new QAction(this);
    // store() picks the icon out of the edit's actions by this name.
    action->setObjectName(QString::fromLatin1(actionName));
    action->setCheckable(false);
    action->setVisible(true);
    action->setIcon(checkIcon(wellFormed));
    edit->addAction(action, QLineEdit::TrailingPosition);
    row->addWidget(label);
    row->addWidget(edit, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    return edit;
}

// Reading the file again before each write keeps the other members as they are on disk, including
// ones this form does not know. The whole file is rewritten at every keystroke.
void TBDeviceAddress::store(QLineEdit* edit, const QString& key, const QString& text, const char* actionName,
                            bool wellFormed)
{
    QJsonObject object = readDeviceAddressFile().object();
    object.insert(key, text);
    writeDeviceAddressFile(object);
    // The value is already written at this point; without an edit only the icon update is left
    // out.
    if (!edit)
        return;
    for (QAction* action : edit->actions()) {
        if (action->objectName() == QLatin1String(actionName))
            action->setIcon(checkIcon(wellFormed));
    }
}

// The four slots differ only in the edit, key, icon name and test they pass on. textEdited also
// fires for unfinished input, so the icon shows the error image until the last character completes
// the address.
void TBDeviceAddress::macChanged(QString macString)
{
    store(findChild<QLineEdit*>(QStringLiteral("MACEdit")), macKey, macString, "CheckMACAction", isMac(macString));
}

void TBDeviceAddress::ipChanged(QString ipString)
{
    store(findChild<QLineEdit*>(QStringLiteral("IPEdit")), ipKey, ipString, "CheckIPAction", isIPv4(ipString));
}

void TBDeviceAddress::maskChanged(QString maskString)
{
    store(findChild<QLineEdit*>(QStringLiteral("MaskEdit")), maskKey, maskString, "CheckMaskAction",
          isIPv4(maskString));
}

void TBDeviceAddress::gatewayChanged(QString gatewayString)
{
    store(findChild<QLineEdit*>(QStringLiteral("GatewayEdit")), gatewayKey, gatewayString, "CheckGatewayAction",
          isIPv4(gatewayString));
}

// Lower-case digits fail, and so do single-digit groups such as 1:2:3:4:5:6, although the
// validator lets the latter be typed.
bool TBDeviceAddress::isMac(const QString& text)
{
    return macColons().exactMatch(text) || macHyphens().exactMatch(text);
}

bool TBDeviceAddress::isIPv4(const QString& text)
{
    return ipv4().exactMatch(text);
}

// Tests the members in the order MAC, IP, mask, gateway and stops at the first failure. On success
// *firstBad is left untouched.
bool TBDeviceAddress::isWellFormed(const QJsonObject& object, QString* firstBad)
{
    const QList<QPair<QString, bool (*)(const QString&)>> members{
        {macKey, &TBDeviceAddress::isMac}, {ipKey, &TBDeviceAddress::isIPv4},
        {maskKey, &TBDeviceAddress::isIPv4}, {gatewayKey, &TBDeviceAddress::isIPv4}};
    for (const auto& member : members) {
        // An absent member is skipped, so an empty object is well-formed. A member that is not a
        // string reads as empty text and fails.
        if (object.contains(member.first) && !member.second(object.value(member.first).toString())) {
            if (firstBad)
                *firstBad = member.first;
            return false;
        }
    }
    return true;
}

QJsonDocument TBDeviceAddress::readDeviceAddressFile()
{
    QFile file(addressFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonDocument();
    return QJsonDocument::fromJson(file.readAll());
}

bool TBDeviceAddress::writeDeviceAddressFile(const QJsonObject& object)
{
    const QString path = addressFilePath();
    // Creates the configuration folder if needed, so that a first save does not fail for lack of
    // it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (Utilities::saveFile(path, QJsonDocument(object).toJson(QJsonDocument::Compact), &error))
        return true;
    qWarning().noquote() << "The device address cannot be written:" << path << "-" << error;
    return false;
}
