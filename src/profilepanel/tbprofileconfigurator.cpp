/*
 * Binds the selected scene to programs, or makes it the default scene, and reports each change as
 * sigAppIdentifierChanged with a value and a slot number. The menus are filled once through
 * setRunningApplications; after that showAppIdentifier or showAppIdentifierList loads a scene's
 * values, and showSelectSceneTips replaces the controls with a hint. Slot 0 and the check box are
 * two views of one value, where "*" means checked, so a change to either one updates the other.
 * Conflicts are found elsewhere and only displayed here.
 */
#include "profilepanel/tbprofileconfigurator.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "profilepanel/appidentifierselectbutton.h"
#include "utilities.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The program's own processes and the system's are never offered.
bool offered(const QString& path)
{
    // Also rejects paths that no longer exist, because QFileInfo reports them as not executable.
    if (!QFileInfo(path).isExecutable())
        return false;
    const QString native = QDir::toNativeSeparators(path);
    // Both sides use native separators, so the text search does not depend on how the path was
    // written. For example, C:\Windows\explorer.exe is dropped because it contains \Windows\.
    return !native.contains(QDir::toNativeSeparators(Utilities::getProgramPath()))
           && !native.contains(QLatin1String("\\Windows\\")) && !native.contains(QLatin1String("/Windows/"));
}

}  // namespace

TBProfileConfigurator::TBProfileConfigurator(QWidget* parent) : QWidget(parent)
{
    // The hint is a sibling of the area, not part of it, so it remains visible while the area is
    // hidden.
    selectHint = new QLabel(translated("SelectScene", "选择场景"), this);
    selectHint->setAlignment(Qt::AlignCenter);
    area = new QWidget(this);

    const QString product = TBCoreConfiguration::getSoftwareName();
    // Both place markers receive the product name. The two-argument form replaces them in one
    // pass, so a percent sign in the name would not be taken for another marker.
    workingTip = new QLabel(translated("WorkingPrincipleTips",
                                       "当%1应用程序窗口关闭且以下应用程序在前台时，%2将自动切换到此场景。")
                                .arg(product, product),
                            area);
    Utilities::setLabelWordWrap(workingTip);

    QHBoxLayout* rows[3] = {};
    for (int slot = 0; slot < 3; ++slot) {
        // Captions count from 1 while slots count from 0, so slot 1 is labelled with a 2; the
        // first slot has a caption without a number.
        const QString caption = slot == 0 ? translated("App_", "应用：")
                                          : translated("App", "应用") + QStringLiteral(" %1：").arg(slot + 1);
        appLabels[slot] = new QLabel(caption, area);
        selectors[slot] = new AppIdentifierSelectButton(area);
        selectors[slot]->setFixedHeight(24);
        rows[slot] = new QHBoxLayout;
        rows[slot]->addWidget(appLabels[slot], 0);
        rows[slot]->addWidget(selectors[slot], 1);
    }
    // Slot 0 goes through a method of its own because the check box has to follow it. The other
    // slots have no such partner and just pass their value on.
    connect(selectors[0], &AppIdentifierSelectButton::sigOptionsChanged, this,
            &TBProfileConfigurator::onSelectAppIdentifier);
    // Slots 2 and 3 are kept working though nobody sees them.
    for (int slot = 1; slot < 3; ++slot) {
        connect(selectors[slot], &AppIdentifierSelectButton::sigOptionsChanged, this,
                [this, slot](const QString& item) { emit sigAppIdentifierChanged(item, slot); });
    }

    warningIcon = new QLabel(area);
    warningIcon->setFixedSize(32, 32);
    warningIcon->setPixmap(QPixmap(QStringLiteral(":/images/warning.png")));
    warningIcon->setScaledContents(true);
    conflictText = new QLabel(area);
    conflictText->setMinimumHeight(32);
    Utilities::setLabelWordWrap(conflictText);
    auto* warningRow = new QHBoxLayout;
    warningRow->addWidget(warningIcon, 0);
    warningRow->addWidget(conflictText, 1);

    defaultCheckBox = new QCheckBox(translated("SetDefaultScene", "将此场景设置为默认场景"), area);
    connect(defaultCheckBox, &QCheckBox::stateChanged, this,
            &TBProfileConfigurator::onDefaultProfileCheckBoxStateChanged);
    defaultTip = new QLabel(translated("SetDefaultSceneTips", "如果您未为待处理的应用程序设置场景，将显示此场景。"), area);
    Utilities::setLabelWordWrap(defaultTip);

    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setAlignment(Qt::AlignTop);
    areaLayout->addWidget(workingTip, 1);
    areaLayout->addLayout(rows[0], 1);
    areaLayout->addLayout(warningRow, 1);
    areaLayout->addWidget(defaultCheckBox, 1);
    areaLayout->addWidget(defaultTip, 1);
    // Only the first row was added to the area. Deleting the other two layouts frees them without
    // deleting their widgets, which stay as hidden children of the area.
    for (int slot = 1; slot < 3; ++slot) {
        appLabels[slot]->hide();
        selectors[slot]->hide();
        delete rows[slot];
    }
    area->show();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(selectHint);
    column->addWidget(area);
    setStyleSheet(QStringLiteral(
        "QWidget { background-color: rgb(45, 45, 45); }QLabel { color: rgb(150, 150, 150); }QCheckBox { color: "
        "rgb(230, 230, 230); }"));
}

TBProfileConfigurator::~TBProfileConfigurator() = default;

// Null for a slot outside 0 to 2.
AppIdentifierSelectButton* TBProfileConfigurator::selector(int slot) const
{
    return slot >= 0 && slot < 3 ? selectors[slot] : nullptr;
}

// Builds the same menu for all three selectors: "None", the running programs, the extra ones, then
// "Other...". Entries are only appended and nothing is cleared first, so this is meant for a
// single call.
void TBProfileConfigurator::setRunningApplications(QStringList runningApps, QStringList extra)
{
    const QString none = translated("None", "无");
    for (AppIdentifierSelectButton* button : selectors)
        button->appendBaseItem(none);
    int kept = 0;
    for (const QString& app : runningApps) {
        if (!offered(app))
            continue;
        ++kept;
        for (AppIdentifierSelectButton* button : selectors)
            button->appendBaseItem(app);
    }
    // "None" has index 0 and the running programs follow it. With three of them kept, the
    // separator index is 4, the first entry after that group. Counting runningApps instead would
    // be off by every program that offered turned down.
    for (AppIdentifierSelectButton* button : selectors)
        button->setSeparatorIndex(kept + 1);
    for (const QString& app : extra) {
        if (!offered(app))
            continue;
        for (AppIdentifierSelectButton* button : selectors)
            button->appendBaseItem(app);
    }
    const QString other = translated("Other...", "其他...");
    for (AppIdentifierSelectButton* button : selectors)
        button->appendBaseItem(other);
}

void TBProfileConfigurator::showSelectSceneTips()
{
    selectHint->show();
    area->hide();
}

// Shows the controls, with the default-scene option only for models that have profile buttons. The
// hint is not hidden here; the callers do that.
void TBProfileConfigurator::showSelected()
{
    area->show();
    const bool defaultOffered = !TBModelCatalogue::row(Utilities::getCurrentDevice()).noProfileButtons;
    defaultCheckBox->setVisible(defaultOffered);
    defaultTip->setVisible(defaultOffered);
}

void TBProfileConfigurator::showAppIdentifierList(QStringList appIdentifiers)
{
    selectHint->hide();
    // An old warning has to go before onSelectAppIdentifier emits its signal: a receiver may
    // answer with showConflictReminder, and hiding afterwards would wipe out the new warning.
    warningIcon->hide();
    conflictText->hide();
    const QString none = translated("None", "无");
    for (int slot = 0; slot < 3; ++slot) {
        const QString value = appIdentifiers.value(slot);
        // A list shorter than three yields empty values for the rest. The selector ignores an
        // empty value, so "None" is set explicitly; otherwise the program of the scene shown
        // before would remain.
        selectors[slot]->setCurrentItem(value.isEmpty() ? none : value);
    }
    // Loading a scene also sends sigAppIdentifierChanged for slot 0. It carries the raw value, so
    // an unbound scene is reported as an empty string and not as the translated "None".
    onSelectAppIdentifier(appIdentifiers.value(0));
    showSelected();
}

// Loads slot 0 only; the hidden slots keep the values they had.
void TBProfileConfigurator::showAppIdentifier(QString appIdentifier)
{
    selectHint->hide();
    warningIcon->hide();
    conflictText->hide();
    selectors[0]->setCurrentItem(appIdentifier.isEmpty() ? translated("None", "无") : appIdentifier);
    onSelectAppIdentifier(appIdentifier);
    showSelected();
}

// The warning stays until the next scene is loaded through showAppIdentifier or
// showAppIdentifierList.
void TBProfileConfigurator::showConflictReminder(QString text)
{
    conflictText->setText(text);
    warningIcon->show();
    conflictText->show();
}

void TBProfileConfigurator::onSelectAppIdentifier(QString appIdentifier)
{
    // The box follows slot 0 silently: only the user's clicks on it count.
    disconnect(defaultCheckBox, &QCheckBox::stateChanged, this,
               &TBProfileConfigurator::onDefaultProfileCheckBoxStateChanged);
    // Choosing a program while the box is checked unchecks it here. With the handler still
    // connected, that would set the selector to "None" and report an empty value, losing the
    // program just chosen.
    const Qt::CheckState wanted = appIdentifier == QLatin1String("*") ? Qt::Checked : Qt::Unchecked;
    if (defaultCheckBox->checkState() != wanted)
        defaultCheckBox->setCheckState(wanted);
    connect(defaultCheckBox, &QCheckBox::stateChanged, this,
            &TBProfileConfigurator::onDefaultProfileCheckBoxStateChanged);
    emit sigAppIdentifierChanged(appIdentifier, 0);
}

// The selector emits nothing when set from code, so the change is reported here, once. Unchecking
// reports an empty value while the selector shows "None"; checking uses "*" for both. A partly
// checked state is ignored.
void TBProfileConfigurator::onDefaultProfileCheckBoxStateChanged(int newState)
{
    if (newState == Qt::Unchecked) {
        selectors[0]->setCurrentItem(translated("None", "无"));
        emit sigAppIdentifierChanged(QString(), 0);
    } else if (newState == Qt::Checked) {
        selectors[0]->setCurrentItem(QStringLiteral("*"));
        emit sigAppIdentifierChanged(QStringLiteral("*"), 0);
    }
}
