// The connection window and the panel's rows.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obspropertyinspectortexts.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "core/tbcoreconfiguration.h"
#include "utilities.h"

namespace {

// Makes an edit field whose input is limited by a pattern. The parent owns the field and the field
// owns its validator, so neither needs deleting by hand. Input methods are switched off, so text
// cannot be composed through one.
QLineEdit* fieldEdit(QWidget* parent, const QString& name, const QString& pattern)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedHeight(24);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The validator matches the whole text. Typing that can no longer fit is refused, while text
    // that could still become a match stays as unfinished input. Text set from code is not held
    // back by it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    return edit;
}

// The height of 24 is that of the edit fields and selectors, which keeps the rows level. A text
// that wraps beyond this height is cut off, so the width has to suit the longest caption.
QLabel* caption(QWidget* parent, const QString& text, int width)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setFixedSize(width, 24);
    return label;
}

// Equal stretches on both sides keep the widget in the middle. The row has no parent yet: the
// caller must add it to another layout, which then owns it.
QHBoxLayout* centred(QWidget* w)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(w);
    row->addStretch();
    return row;
}

}  // namespace

// Needs m_client to exist, as the fields are filled from it and write back to it. The fields are
// filled first and connected afterwards, so that loading the stored values does not send them back
// to the client one by one.
void OBSPropertyInspector::buildConnectWindow()
{
    // Without a parent this is a window of its own, so Qt does not delete it along with the panel.
    m_connectWindow = new QWidget(nullptr, Qt::WindowCloseButtonHint);
    m_connectWindow->setObjectName(QStringLiteral("obsConnectWindow"));
    // The width is fixed at 400 because both limits agree; only the height can vary, from 160 to
    // 260.
    m_connectWindow->setMinimumSize(400, 160);
    m_connectWindow->setMaximumSize(400, 260);
    m_connectWindow->setWindowIcon(QIcon(QDir::toNativeSeparators(
        Utilities::getProgramPath() + QLatin1Char('/') + TBCoreConfiguration::getSoftwareIcon())));
    m_connectWindow->setWindowTitle(QStringLiteral("OBS Studio Plugin"));

    const int width = TBCoreConfiguration::getObsCaptionWidth();
    m_hostCaption = caption(m_connectWindow, OBSTexts::serverIp(), width);
    m_portCaption = caption(m_connectWindow, OBSTexts::serverPort(), width);
    m_passwordCaption = caption(m_connectWindow, OBSTexts::serverPassword(), width);
    // IPv4 addresses only; a host name is not offered.
    m_hostEdit = fieldEdit(m_connectWindow, QStringLiteral("obsServerHost"),
                           QStringLiteral("\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
                                          "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
    // Takes 10 to 65535. A fifth digit that would make 65536 is refused; a single digit can be
    // typed but remains unfinished input. The alternatives split the range by length, then by
    // leading digits near the upper end.
    m_portEdit = fieldEdit(m_connectWindow, QStringLiteral("obsServerPort"),
                           QStringLiteral("^([1-9][0-9]|[1-9][0-9]{2}|[1-9][0-9]{3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|"
                                          "65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$"));
    // Up to 32 characters, none of them CJK ideographs (U+4E00 to U+9FA5).
    m_passwordEdit = fieldEdit(m_connectWindow, QStringLiteral("obsServerPassword"),
                               QStringLiteral("[^\\x{4e00}-\\x{9fa5}]{32}"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_hostEdit->setText(m_client->getWebSocketServerHost());
    // Port 0 stands for none set, so the field stays empty instead of showing a 0 that the pattern
    // does not take.
    if (m_client->getWebSocketServerPort() != 0)
        m_portEdit->setText(QString::number(m_client->getWebSocketServerPort()));
    m_passwordEdit->setText(m_client->getWebSocketServerPassword());
    // What is typed is the client's at once; closing the window keeps it.
    connect(m_hostEdit, &QLineEdit::textChanged, m_client, &OBSWebSocketClient::setWebSocketServerHost);
    // The client wants a number. Text that is no valid port number, such as an empty field,
    // converts to 0, which is again the value for none set.
    connect(m_portEdit, &QLineEdit::textChanged, m_client,
            [this](const QString& text) { m_client->setWebSocketServerPort(text.toUShort()); });
    connect(m_passwordEdit, &QLineEdit::textChanged, m_client, &OBSWebSocketClient::setWebSocketServerPassword);

    m_errorLabel = new QLabel(OBSTexts::serverToolTips(), m_connectWindow);
    m_errorLabel->setObjectName(QStringLiteral("obsErrorLabel"));
    m_errorLabel->setMinimumHeight(24);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the rows close up until the label is shown.
    m_errorLabel->hide();

    m_connectButton = new QPushButton(OBSTexts::connectToObs(), m_connectWindow);
    m_connectButton->setObjectName(QStringLiteral("obsConnectButton"));
    m_connectButton->setToolTip(OBSTexts::connectWithObsToolTips());
    m_connectButton->setMinimumHeight(28);
    connect(m_connectButton, &QPushButton::clicked, this, &OBSPropertyInspector::onConnectClicked);
    m_resetButton = new QPushButton(OBSTexts::resetConnect(), m_connectWindow);
    m_resetButton->setObjectName(QStringLiteral("obsResetButton"));
    m_resetButton->setToolTip(OBSTexts::resetConnectToolTips());
    m_resetButton->setMinimumHeight(28);
    connect(m_resetButton, &QPushButton::clicked, this, &OBSPropertyInspector::onResetClicked);

    auto* layout = new QVBoxLayout(m_connectWindow);
    const QList<QPair<QLabel*, QLineEdit*>> rows{
        {m_hostCaption, m_hostEdit}, {m_portCaption, m_portEdit}, {m_passwordCaption, m_passwordEdit}};
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout();
        line->addWidget(row.first);
        // The stretch gives the field all the width the caption leaves. With captions of equal
        // width, the three fields start at the same place.
        line->addWidget(row.second, 1);
        layout->addLayout(line);
    }
    layout->addLayout(centred(m_connectButton));
    layout->addLayout(centred(m_resetButton));
    layout->addWidget(m_errorLabel);
    // Takes up the spare height, so the rows stay together at the top when the window is taller
    // than they need.
    layout->addStretch();
    m_connectWindow->setStyleSheet(QStringLiteral(
        "QWidget { background-color: rgb(45, 45, 45); }QLineEdit { color: rgb(255, 255, 255); border: 1px solid "
        "rgb(122, 122, 122); }QPushButton { background-color: rgb(45, 45, 45); color: rgb(255, 255, 255); border: "
        "1px solid rgb(122, 122, 122); border-radius: 5px; padding: 5px; }QPushButton:hover { background-color: "
        "rgb(60, 60, 60); }QPushButton:focus { outline: none; }QLabel { color: rgb(255, 255, 255); }"));
    m_connectWindow->hide();
}

// Builds the status row, the options and the status label, top to bottom. It must run once per
// panel, since a widget can have only one layout.
void OBSPropertyInspector::buildPanel()
{
    m_statusCaption = caption(this, OBSTexts::status(), 80);
    m_viewConnectButton = new QPushButton(OBSTexts::viewConnectInfo(), this);
    m_viewConnectButton->setObjectName(QStringLiteral("obsViewConnectInfo"));
    m_viewConnectButton->setToolTip(OBSTexts::viewConnectInfoToolTips());
    m_viewConnectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_viewConnectButton->setFixedHeight(24);
    m_viewConnectButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(61, 61, 61); border: 1px solid rgb(122, 122, 122); color: rgb(230, "
        "230, 230); }QPushButton:hover { background-color: rgb(71, 71, 71); }"));
    connect(m_viewConnectButton, &QPushButton::clicked, this, &OBSPropertyInspector::showConnectInformation);
    m_statusLayout = new QHBoxLayout();
    m_statusLayout->addWidget(m_statusCaption);
    m_statusLayout->addWidget(m_viewConnectButton);

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("obsOptions"));
    m_options->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes each selector a child of m_options, so that hiding that one widget hides them all. The
    // common size policy lets them share the width of a row while their height stays at 24.
    auto selector = [this](const QString& name) {
        auto* button = new OBSDropDownSelectButton(m_options);
        button->setObjectName(name);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(24);
        return button;
    };
    m_sceneCollectionCaption = caption(m_options, OBSTexts::sceneCollection(), 80);
    m_sceneCollectionName = new QLabel(m_options);
    m_sceneCollectionName->setObjectName(QStringLiteral("obsSceneCollectionName"));
    m_sceneCollectionName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sceneCollectionName->setFixedHeight(24);
    m_sceneCollectionName->setWordWrap(true);
    m_sceneCollectionSelector = selector(QStringLiteral("obsSceneCollectionSelector"));
    m_sceneCaption = caption(m_options, OBSTexts::scene(), 80);
    m_sceneSelector = selector(QStringLiteral("obsSceneSelector"));
    m_sourceCaption = caption(m_options, OBSTexts::source(), 80);
    m_sourceSelector = selector(QStringLiteral("obsSourceSelector"));
    m_mixerSelector = selector(QStringLiteral("obsMixerSelector"));
    // The shared caption helper sets no object name, so these three get theirs here.
    m_sceneCollectionCaption->setObjectName(QStringLiteral("obsSceneCollectionCaption"));
    m_sceneCaption->setObjectName(QStringLiteral("obsSceneCaption"));
    m_sourceCaption->setObjectName(QStringLiteral("obsSourceCaption"));
    connect(m_sceneCollectionSelector, &OBSDropDownSelectButton::selectChange, this,
            &OBSPropertyInspector::onSelectOBSSceneCollection);
    connect(m_sceneSelector, &OBSDropDownSelectButton::selectChange, this, &OBSPropertyInspector::onSelectOBSScene);
    connect(m_sourceSelector, &OBSDropDownSelectButton::selectChange, this,
            &OBSPropertyInspector::onSelectOBSSceneItem);
    connect(m_mixerSelector, &OBSDropDownSelectButton::selectChange, this,
            &OBSPropertyInspector::onSelectOBSMixerSource);

    m_optionsLayout = new QVBoxLayout(m_options);
    // Without margins here and in each line, the options align with the status row above them.
    m_optionsLayout->setContentsMargins(0, 0, 0, 0);
    const QList<QList<QWidget*>> rows{
        {m_sceneCollectionCaption, m_sceneCollectionName, m_sceneCollectionSelector},
        {m_sceneCaption, m_sceneSelector},
        {m_sourceCaption, m_sourceSelector, m_mixerSelector}};
    // Some lines hold alternatives: the collection's name beside its selector, the source selector
    // beside the mixer selector. A hidden widget gives up its place in the line, so the one that
    // is shown gets the full width next to the caption.
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : row)
            line->addWidget(w);
        m_optionsLayout->addLayout(line);
    }
    // The panel starts without options; only the status row and the label saying that OBS is not
    // connected are to be seen.
    m_options->hide();

    m_connectStatusLabel = new QLabel(OBSTexts::notConnectWithObs(), this);
    m_connectStatusLabel->setObjectName(QStringLiteral("obsStatusLabel"));
    m_connectStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_connectStatusLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the rows at the top when the panel is higher than its content, instead of spreading
    // them over the height.
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addLayout(m_statusLayout);
    layout->addWidget(m_options);
    layout->addWidget(m_connectStatusLabel);
}
