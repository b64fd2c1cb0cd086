/*
 * Lays out four icon buttons in a centred row and routes their clicks. Store and tutorials share
 * one signal and differ only in the string it carries, and settings has a signal of its own. The
 * forum button is handled here: openForumPage takes the edition and its language index, has
 * forumPageUrl build the address, and opens it unless it is empty.
 */
#include "mainwindow/tbtoolbarwidget.h"

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QBoxLayout>
#include <QDebug>
#include <QIcon>
#include <QPushButton>

namespace {

// Index 0 leaves the code to the edition. An index without a case of its own, such as 1, 3 or a
// negative one, gives "en".
QString languageCode(const QString& editionId, int languageIndex)
{
    switch (languageIndex) {
    case 0:
        return TBCoreConfiguration::getForumFirstLanguageCode(editionId);
    case 2:
        return QStringLiteral("pt");
    case 5:
        return QStringLiteral("de");
    case 6:
        return QStringLiteral("fr");
    case 7:
        return QStringLiteral("ja");
    default:
        return QStringLiteral("en");
    }
}

}  // namespace

TBToolbarWidget::TBToolbarWidget(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("ToolbarWidget")));
    LanguageUtilities* language = LanguageUtilities::instance();
    // Each button is a child of the strip, which deletes it. The key goes through QLatin1String,
    // so it has to stay within Latin-1.
    auto makeButton = [this, language](const char* key, const QString& defaultText, const char* icon) {
        auto* button = new QPushButton(this);
        button->setFixedSize(32, 32);
        button->setToolTip(language->translate(QLatin1String(key), defaultText));
        button->setIcon(QIcon(QLatin1String(icon)));
        return button;
    };
    forumButton = makeButton("Forum", QStringLiteral("论坛"), ":/images/forum.png");
    storeButton = makeButton("Store", QStringLiteral("商店"), ":/images/Store/store.png");
    tutorialsButton = makeButton("Tutorials", QStringLiteral("教程"), ":/images/question_icon.png");
    settingButton = makeButton("Setting", QStringLiteral("设置"), ":/images/setting.png");

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(5);
    buttons->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // This list sets the order on screen. The default tab order follows creation instead, so the
    // focus reaches the forum button before the store button.
    for (QPushButton* button : {storeButton, forumButton, tutorialsButton, settingButton})
        buttons->addWidget(button);

    connect(storeButton, &QPushButton::clicked, this,
            [this] { emit sigShowTessaBoardStoreInterface(QStringLiteral("discover")); });
    connect(forumButton, &QPushButton::clicked, this, &TBToolbarWidget::openForumPage);
    // The same signal as the store button's; the receiver can tell them apart only by this string.
    connect(tutorialsButton, &QPushButton::clicked, this,
            [this] { emit sigShowTessaBoardStoreInterface(QStringLiteral("tutorials")); });
    connect(settingButton, &QPushButton::clicked, this, &TBToolbarWidget::sigShowTessaBoardSettingInterface);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 1, 0);
    outer->setSpacing(0);
    outer->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    outer->addLayout(buttons);
    setFixedHeight(50);
}

QString TBToolbarWidget::forumPageUrl(const QString& editionId, int languageIndex)
{
    // The partner page wins over the forum and ignores languageIndex.
    if (TBCoreConfiguration::isForumPartnerPage(editionId))
        return TBCoreConfiguration::getPartnerPageUrl();
    const QString forum = TBCoreConfiguration::getForumUrl();
    // Returning early keeps the address empty; with "?lang=" appended it would pass the emptiness
    // check in openForumPage.
    if (forum.isEmpty())
        return QString();
    // Index 2 appends "?lang=pt", for example, and index 4 falls back to "?lang=en".
    return forum + QStringLiteral("?lang=") + languageCode(editionId, languageIndex);
}

void TBToolbarWidget::openForumPage()
{
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    const QString url = forumPageUrl(edition, Utilities::getLanguageIndex(edition));
    // An empty partner page address ends here too, since both kinds come back through the same
    // string.
    if (url.isEmpty()) {
        qWarning().noquote() << "The edition gives no forum address; nothing is opened";
        return;
    }
    Utilities::openWebUrl(url);
}

void TBToolbarWidget::setForumButtonHidden(bool hidden)
{
    // The row's layout skips a hidden button, so the remaining ones close up and leave no gap.
    // This works before the strip is first shown as well: a button hidden explicitly stays hidden
    // when its parent appears.
    forumButton->setHidden(hidden);
}

void TBToolbarWidget::setStoreButtonHidden(bool hidden)
{
    storeButton->setHidden(hidden);
}

void TBToolbarWidget::setTutorialsButtonHidden(bool hidden)
{
    tutorialsButton->setHidden(hidden);
}
