/*
 * Builds a panel whose rows are fed by one YouTube client, and turns the client's signals into
 * label texts, button states and signals of the panel itself. A chat or viewer request sets its
 * busy flag, shows a waiting text and goes to the client; the matching result signal later shows
 * the outcome and clears the flag. The login state has no flag here: it shows in which of the two
 * account buttons is visible, switched by the client's status signal and by logout.
 */
#include "youtube/youtubepluginwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "languageutilities.h"

namespace {

// Keys are plain ASCII, while the defaults hold Chinese characters and have to be decoded as
// UTF-8; read as Latin-1 they would come out garbled.
QString text(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Shared by the constructor and logout(), so a logged-out panel reads the same as a new one.
QString pleaseLogin()
{
    return text("PleaseLogin", "请登录");
}

// The fixed width lines up whatever follows the captions from row to row.
QLabel* titleLabel(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setFixedSize(80, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* button(const QString& caption, const QString& toolTip, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setFixedSize(60, 24);
    b->setToolTip(toolTip);
    return b;
}

// Passing the row to the constructor installs the layout on it. Zero margins keep the row flush
// with the account row, which is a bare layout.
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLabel* resultLabel(const QString& initial, QWidget* parent)
{
    auto* label = new QLabel(initial, parent);
    label->setFixedHeight(24);
    // A child widget starts out 100 pixels wide and setElidedText() cuts to the current width, so
    // this leaves more room for a result that arrives before the first layout pass. The layout
    // sets the final width.
    label->resize(290, 24);
    return label;
}

const char* const kStyleSheet =
    "QLabel { color: rgb(255, 255, 255); border: none; }"
    "QPushButton { color: rgb(255, 255, 255); background-color: rgb(50, 50, 50); border: 1px solid rgb(71, 71, 71); "
    "border-radius: 5px 5px 0px 0px; }"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QTextEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }";

}  // namespace

// The client is a member that also gets this widget as parent. Members are destroyed before the
// QWidget base deletes its remaining children, so it is not deleted twice.
YouTubePluginWidget::YouTubePluginWidget(QWidget* parent) : QWidget(parent), youTube(this)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // A bare layout is enough here because the account row stays visible in both modes. The parts
    // below sit in widgets of their own, so that one hide() or show() call switches a whole part.
    auto* accountRow = new QHBoxLayout();
    accountRow->setContentsMargins(0, 0, 0, 0);
    accountRow->addWidget(titleLabel(text("Account_", "账号："), this));
    accountLabel = new QLabel(pleaseLogin(), this);
    accountLabel->setObjectName(QStringLiteral("youTubeAccount"));
    accountLabel->setFixedHeight(24);
    // The label has the only stretch factor in the row, so it takes the spare width beside the
    // fixed-size buttons.
    accountRow->addWidget(accountLabel, 2);
    loginButton = button(text("Login", "登录"), text("LoginYouTube", "登录YouTube账号"), this);
    loginButton->setObjectName(QStringLiteral("youTubeLogin"));
    accountRow->addWidget(loginButton);
    logoutButton = button(text("Logout", "注销"), text("LogoutYouTube", "退出当前登录的YouTube账号"), this);
    logoutButton->setObjectName(QStringLiteral("youTubeLogout"));
    // The panel starts as logged out; showLoginStatus() swaps the buttons once an account is
    // reported.
    logoutButton->hide();
    accountRow->addWidget(logoutButton);
    layout->addLayout(accountRow);

    messageWidget = new QWidget(this);
    auto* messageColumn = new QVBoxLayout(messageWidget);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    auto* messageRow = new QHBoxLayout();
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->addWidget(titleLabel(text("Message_", "消息："), messageWidget));
    messageEdit = new QPlainTextEdit(messageWidget);
    messageEdit->setObjectName(QStringLiteral("youTubeMessage"));
    messageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    messageEdit->setPlaceholderText(text("YouTubeMessagePlaceholderText", "在此输入 YouTube 聊天消息。"));
    messageRow->addWidget(messageEdit);
    messageColumn->addLayout(messageRow);
    counterLabel = new QLabel(QStringLiteral("0/200"), messageWidget);
    counterLabel->setObjectName(QStringLiteral("youTubeCounter"));
    counterLabel->setFixedHeight(24);
    counterLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counterLabel->setFocusPolicy(Qt::NoFocus);
    messageColumn->addWidget(counterLabel);
    layout->addWidget(messageWidget);

    viewersRow = new QWidget(this);
    QHBoxLayout* viewers = rowLayout(viewersRow);
    viewers->addWidget(titleLabel(text("ViewersCounts_", "观众人数："), viewersRow));
    viewersCountLabel = new QLabel(viewersRow);
    viewersCountLabel->setObjectName(QStringLiteral("youTubeViewersCount"));
    viewersCountLabel->setToolTip(text("ViewersCountsTips", "在此显示观众人数"));
    viewersCountLabel->setFixedHeight(24);
    viewers->addWidget(viewersCountLabel);
    layout->addWidget(viewersRow);

    chatResultRow = new QWidget(this);
    QHBoxLayout* chatResult = rowLayout(chatResultRow);
    QLabel* chatTitle = titleLabel(text("OperationResult_", "操作结果："), chatResultRow);
    chatTitle->setToolTip(text("ChatMessageOperationResultToolTips", "最后一次执行“聊天消息”操作返回的结果。"));
    chatResult->addWidget(chatTitle);
    chatResultLabel = resultLabel(text("NonExecutionChatMessageOperation", "未执行“聊天消息”操作。"), chatResultRow);
    chatResultLabel->setObjectName(QStringLiteral("youTubeChatResult"));
    chatResult->addWidget(chatResultLabel);
    layout->addWidget(chatResultRow);

    viewersResultRow = new QWidget(this);
    QHBoxLayout* viewersResult = rowLayout(viewersResultRow);
    QLabel* viewersTitle = titleLabel(text("OperationResult_", "操作结果："), viewersResultRow);
    viewersTitle->setToolTip(text("ViewCountOperationResultToolTips", "最后一次执行“观众”操作返回的结果。"));
    viewersResult->addWidget(viewersTitle);
    viewersResultLabel = resultLabel(text("NonExecutionViewCountOperation", "未执行“观众”操作。"), viewersResultRow);
    viewersResultLabel->setObjectName(QStringLiteral("youTubeViewersResult"));
    viewersResult->addWidget(viewersResultLabel);
    layout->addWidget(viewersResultRow);

    setStyleSheet(QString::fromLatin1(kStyleSheet));

    // The lambda drops the checked flag that clicked carries and supplies the grant flow that
    // doOAuth() needs. The connections come last because the slots use the labels and buttons
    // without a null check.
    connect(loginButton, &QPushButton::clicked, this, [this] { youTube.doOAuth(O2::GrantFlowAuthorizationCode); });
    connect(logoutButton, &QPushButton::clicked, this, &YouTubePluginWidget::logout);
    connect(messageEdit, &QPlainTextEdit::textChanged, this, &YouTubePluginWidget::onMessageEdited);
    connect(&youTube, &YouTube::linkingFailed, this, &YouTubePluginWidget::onLinkingFailed);
    connect(&youTube, &YouTube::linkingSucceeded, this, &YouTubePluginWidget::onLinkingSucceeded);
    connect(&youTube, &YouTube::updateLoginStatus, this, &YouTubePluginWidget::showLoginStatus);
    connect(&youTube, &YouTube::updateViewersCounts, this, &YouTubePluginWidget::showViewersCounts);
    connect(&youTube, &YouTube::updateGetViewersCountsRequestResult, this, &YouTubePluginWidget::setViewersCountResult);
    connect(&youTube, &YouTube::updateSendChatMessageRequestResult, this, &YouTubePluginWidget::setChatMessageResult);
}

void YouTubePluginWidget::refreshAccount()
{
    // The stored tokens are read without waiting: until they are known, the
    // account cannot say whether it is linked, and one check waits for them.
    if (refreshWaiting)
        return;
    // Set before the call, because the callback runs at once when the tokens are already known.
    // Set afterwards, the flag would stay true and block later refreshes.
    refreshWaiting = true;
    youTube.whenTokensKnown(this, [this] {
        refreshWaiting = false;
        // An account that is not linked is left to the login button, and one whose email is
        // already held needs no new sign-in.
        if (youTube.getLinked() && youTube.getEmail().isEmpty())
            youTube.doOAuth(O2::GrantFlowAuthorizationCode);
    });
}

void YouTubePluginWidget::setChatMessage(const QString& message, int length)
{
    // The text comes from the key's settings: it is not written back.
    const QSignalBlocker blocker(messageEdit);
    messageEdit->setPlainText(message);
    // With the edit's signals blocked onMessageEdited() does not run, so the counter is set here,
    // to the caller's length and not to one measured from the text.
    setCounter(length);
}

// Until this or showViewersCountControls() is called, the chat part and the viewer part are both
// visible. Each method hides the other part before it shows its own.
void YouTubePluginWidget::showChatMessageControls()
{
    viewersRow->hide();
    viewersResultRow->hide();
    messageWidget->show();
    chatResultRow->show();
}

void YouTubePluginWidget::showViewersCountControls()
{
    messageWidget->hide();
    chatResultRow->hide();
    viewersRow->show();
    viewersResultRow->show();
}

void YouTubePluginWidget::sendChatMessage(const QString& message)
{
    if (chatBusy)
        return;
    // Raised before the client is called, so that a result emitted during the call still clears
    // it.
    chatBusy = true;
    setElidedText(chatResultLabel, text("ExecutingChatMessageOperationToolTips", "正在执行“聊天消息”操作，请稍候..."));
    // A message passed in wins over the edit; the typed text is used only when none is given.
    const QString toSend = message.isEmpty() ? messageEdit->toPlainText() : message;
    youTube.sendChatMessage(QString(), toSend);
}

void YouTubePluginWidget::getViewersCounts()
{
    if (viewersBusy)
        return;
    viewersBusy = true;
    viewersResultLabel->setText(text("ExecutingViewCountOperationToolTips", "正在执行“观众”操作，请稍候..."));
    youTube.getViewersCounts(QString());
}

void YouTubePluginWidget::onLinkingFailed()
{
    setAccountText(QStringLiteral("User login failure!"));
}

void YouTubePluginWidget::showLoginStatus(const QString& status)
{
    // Status texts that are not an account. The comparison is by prefix, so details may follow the
    // known text. A new progress or error text of the client has to be added here, or it would be
    // shown as a logged-in account.
    static const QStringList messages{QStringLiteral("Unable to get google user information!"),
                                      QStringLiteral("Account response is undefined or null."),
                                      QStringLiteral("正在登录，请稍候..."),
                                      QStringLiteral("Logging in, please wait...")};
    for (const QString& m : messages) {
        if (status.startsWith(m)) {
            // The buttons are left alone, so a sign-in in progress or failed does not change which
            // of them is offered.
            setAccountText(status);
            return;
        }
    }
    // What remains is taken as the name of the linked account.
    loginButton->hide();
    logoutButton->show();
    accountLabel->setText(status);
    accountLabel->setToolTip(QString());
}

void YouTubePluginWidget::setAccountText(const QString& text)
{
    setElidedText(accountLabel, text);
}

void YouTubePluginWidget::logout()
{
    youTube.logoutCurrentAccount();
    accountLabel->setText(pleaseLogin());
    // An earlier status may have left its full text in the tooltip, which would outlive the
    // label's change.
    accountLabel->setToolTip(QString());
    logoutButton->hide();
    loginButton->show();
}

void YouTubePluginWidget::onMessageEdited()
{
    // The edit keeps what was typed; only the first 200 characters count.
    const QString message = messageEdit->toPlainText().left(maximumMessageLength);
    // Lengths are in UTF-16 units, so an emoji outside the basic plane counts as two. With 250
    // units typed, the message is cut to 200, the counter reads 200/200 and the signal carries the
    // cut text.
    setCounter(message.size());
    emit chatMessageChanged(message);
}

void YouTubePluginWidget::showViewersCounts(const QString& counts)
{
    viewersCountLabel->setText(counts);
    emit viewersCountsChanged(counts);
}

void YouTubePluginWidget::setChatMessageResult(const QString& result)
{
    setElidedText(chatResultLabel, result);
    // The only place that clears the flag; until a result arrives here, further sends are ignored.
    chatBusy = false;
}

void YouTubePluginWidget::setViewersCountResult(const QString& result)
{
    setElidedText(viewersResultLabel, result);
    viewersBusy = false;
}

void YouTubePluginWidget::setElidedText(QLabel* label, const QString& text)
{
    // The cut is made for the width at this moment and is not redone when the label is resized;
    // the tooltip keeps the full text available.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}

void YouTubePluginWidget::setCounter(int length)
{
    counterLabel->setText(QStringLiteral("%1/%2").arg(length).arg(maximumMessageLength));
}
