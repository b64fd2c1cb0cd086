// The scene list's construction, filling, selection, renames, removals and
// application bindings.
#include "profilepanel/tbprofileeditor.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "profilepanel/tbprofilelistwidget.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString translated(const char* key, const char* defaultText)
{
    // The keys are plain ASCII, so Latin-1 is enough for them, but the default texts are Chinese
    // literals in the source and must be read as UTF-8 or they would come out garbled.
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

const char* const IconPath = ":/images/menu_icon_24.png";

// Both placeholders are filled by a single arg() call, so every %1 and %2 is replaced in one pass.
// With "QPushButton" and "add_icon" the resting image is :/images/add_icon_6f6f6f.png and the
// hover image :/images/add_icon_888888.png; an icon needs both files in the resources.
QString iconSheet(const QString& selector, const QString& stem)
{
    return QStringLiteral("%1 { border: none; background-image: url(:/images/%2_6f6f6f.png); "
                          "background-position: center; background-repeat: no-repeat; }"
                          "%1:hover { background-image: url(:/images/%2_888888.png); }"
                          "%1:focus { outline: none; }")
        .arg(selector, stem);
}

QPushButton* barButton(QWidget* bar, const char* objectName, const QString& toolTip, const char* icon)
{
    auto* button = new QPushButton(bar);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setMinimumHeight(24);
    button->setToolTip(toolTip);
    button->setStyleSheet(iconSheet(QStringLiteral("QPushButton"), QString::fromLatin1(icon)));
    return button;
}

// A combo box dressed as an icon button: the arrow is styled away and the width fixed at 24, so
// the entry texts appear just in the popup. The position of an entry in the list is its meaning,
// because the handlers switch on currentIndex().
QComboBox* barMenu(QWidget* bar, const char* objectName, const QString& toolTip, const char* icon,
                   const QStringList& entries)
{
    auto* menu = new QComboBox(bar);
    menu->setObjectName(QString::fromLatin1(objectName));
    menu->setMinimumHeight(24);
    menu->setFixedWidth(24);
    menu->setToolTip(toolTip);
    menu->setStyleSheet(iconSheet(QStringLiteral("QComboBox"), QString::fromLatin1(icon))
                        + QStringLiteral("QComboBox::drop-down { border: none; width: 0px; }"
                                         "QComboBox::down-arrow { image: none; }"
                                         "QComboBox QAbstractItemView { min-width: 200px; border: 1px solid black; "
                                         "color: black; background-color: lightgray; "
                                         "selection-color: white; selection-background-color: blue; }"
                                         "QComboBox QAbstractItemView::item { height: 30px; }"));
    for (const QString& entry : entries) {
        menu->addItem(QIcon(), entry);
        // The entry was appended just above, so count() - 1 is its row.
        menu->setItemData(menu->count() - 1, entry, Qt::ToolTipRole);
    }
    // Qt style sheets apply the ::item rules, here the height of 30px, reliably once the combo box
    // has an explicit QListView. The combo box takes ownership of the view.
    menu->setView(new QListView());
    // Adding the first entry makes a combo box select it, so the selection has to be cleared after
    // the loop, or the first entry's text would be drawn over the icon.
    menu->setCurrentIndex(-1);
    return menu;
}

// The shown identifiers of a row: its slots without the empty ones and "None".
QStringList shownOf(QStringList identifiers)
{
    identifiers.removeAll(QString());
    identifiers.removeAll(translated("None", "无"));
    return identifiers;
}

} // namespace

// The widget works in two directions. User actions on the list and the bar arrive in the on...
// slots, which update profileItemHash and then emit a signal; calls such as addProfile and
// renameProfile bring outside changes into the rows. Each row's full record is in profileItemHash
// under its item pointer, so list and hash must gain and lose entries together.
TBProfileEditor::TBProfileEditor(QWidget* parent) : QWidget(parent)
{
    lastIdentifiers = QStringList{QString(), QString(), QString()};

    profileList = new TBProfileListWidget(this);
    // No row may be added before the bar below is built: a change of the current item runs
    // onSelectedProfileItemChanged, which uses the buttons and the export menu without checking
    // them for null.
    connectList();

    bottomBar = new QWidget(this);
    bottomBar->setFixedHeight(32);
    bottomBar->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); border-width: 1px 0px 0px "
                                            "0px; border-style: solid; border-color: black; }"));
    createButton = barButton(bottomBar, "createSceneButton", translated("CreateScene", "创建场景"), "add_icon");
    removeButton =
        barButton(bottomBar, "removeSceneButton", translated("RemoveSelectedScene", "删除选中的场景"), "remove_icon");
    renameButton =
        barButton(bottomBar, "renameSceneButton", translated("RenameSelectedScene", "重命名选中的场景"), "edit_icon");
    // Creating is only announced here; no row appears until addProfile or updateProfileListWidget
    // is called with the new profile.
    connect(createButton, &QPushButton::clicked, this, &TBProfileEditor::sigCreateProfile);
    connect(removeButton, &QPushButton::clicked, this, &TBProfileEditor::onRemoveProfile);
    connect(renameButton, &QPushButton::clicked, this, &TBProfileEditor::onRenameProfile);
    createButton->setEnabled(true);
    // Nothing is selected at the start. onSelectedProfileItemChanged switches these two buttons
    // and the export menu on and off afterwards.
    removeButton->setEnabled(false);
    renameButton->setEnabled(false);

    // The order of the entries must match the cases in onImportProfileComboBox: 0 is the folder, 1
    // the files.
    importMenu = barMenu(bottomBar, "importSceneMenu", translated("ImportScene", "导入场景"), "import_icon",
                         {translated("Import_A_Folder", "导入文件夹"),
                          translated("ImportOneOrMoreFiles", "导入一个或多个文件")});
    // activated also fires when the same entry is picked twice running, unlike
    // currentIndexChanged. The handler reads currentIndex(), so the reset to -1, which brings back
    // the bare icon, must come after it.
    connect(importMenu, QOverload<int>::of(&QComboBox::activated), this, [this] {
        onImportProfileComboBox(QString());
        importMenu->setCurrentIndex(-1);
    });
    importMenu->setEnabled(true);
    // As with the import menu, the positions are fixed by the switch in onExportProfileComboBox: 0
    // exports all scenes, 1 the selected ones.
    exportMenu = barMenu(bottomBar, "exportSceneMenu", translated("ExportSelectedScene", "导出选中的场景"),
                         "export_icon",
                         {translated("ExportAllScenarios", "导出所有场景"),
                          translated("ExportSelectedScene", "导出选中的场景")});
    connect(exportMenu, QOverload<int>::of(&QComboBox::activated), this, [this] {
        onExportProfileComboBox();
        exportMenu->setCurrentIndex(-1);
    });
    exportMenu->setEnabled(false);

    auto* bar = new QHBoxLayout(bottomBar);
    bar->setContentsMargins(3, 3, 3, 3);
    bar->addWidget(createButton);
    bar->addWidget(removeButton);
    bar->addStretch();
    bar->addWidget(renameButton);
    bar->addWidget(importMenu);
    bar->addWidget(exportMenu);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // With stretch 1 against 0 the list takes all the spare height, while the bar keeps its fixed
    // 32 pixels.
    column->addWidget(profileList, 1);
    column->addWidget(bottomBar, 0);
    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"));
}

TBProfileEditor::~TBProfileEditor() = default;

// The handles are kept so that disconnectList can cut exactly these connections and no others on
// the list. A second call without disconnectList in between would overwrite the handles while the
// old connections stay live, and every list signal would then arrive twice.
void TBProfileEditor::connectList()
{
    listConnections = {
        connect(profileList, &TBProfileListWidget::sigProfileItemPositionChanged, this,
                &TBProfileEditor::sigProfileItemPositionChanged),
        connect(profileList, &QListWidget::currentItemChanged, this, &TBProfileEditor::onSelectedProfileItemChanged),
        connect(profileList, &TBProfileListWidget::sigProfileNameChanged, this, &TBProfileEditor::onProfileNameChanged),
        connect(profileList, &TBProfileListWidget::sigRemoveProfile, this, &TBProfileEditor::onRemoveProfile),
        connect(profileList, &TBProfileListWidget::sigExportProfile, this, &TBProfileEditor::onExportProfile),
    };
}

void TBProfileEditor::disconnectList()
{
    for (const QMetaObject::Connection& connection : qAsConst(listConnections))
        disconnect(connection);
    listConnections.clear();
}

void TBProfileEditor::clearProfileListWidget()
{
    // The change of the current item that the clear makes is nobody's news.
    disconnectList();
    profileList->clear();
    // clear() has deleted the items, so every key of the hash is now a dangling pointer. The hash
    // must be emptied before the signals are connected again and handlers start looking items up.
    profileItemHash = {};
    connectList();
}

// Rebuilds the list for one device, in the stored order. Profiles are matched by profileName, not
// by the display name in name, so renaming a scene doesn't lose its place.
void TBProfileEditor::initProfileListWidget(QString device)
{
    clearProfileListWidget();
    TBProfileManager* store = TBProfileManager::instance();
    const QList<ProfileInformation> profiles =
        store ? store->getProfileInformationHash().value(device) : QList<ProfileInformation>();
    QStringList names;
    for (const ProfileInformation& information : profiles)
        names.append(information.profileName);
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    QStringList order = Utilities::getProfileSortList(edition, device, names);
    // Profiles the stored order doesn't know go to the end. If the order is C, X, A and the
    // profiles are A, B, C, it becomes C, X, A, B here; the next loop drops X, which has no
    // profile, and C, A, B is stored and shown.
    for (const QString& name : qAsConst(names)) {
        if (!order.contains(name))
            order.append(name);
    }
    QStringList kept;
    QList<ProfileInformation> list;
    for (const QString& name : qAsConst(order)) {
        for (const ProfileInformation& information : profiles) {
            if (information.profileName == name) {
                kept.append(name);
                list.append(information);
                // A name stands for one row: if two profiles share a profileName, the first one
                // found is taken.
                break;
            }
        }
    }
    Utilities::setProfileSortList(edition, device, kept);
    addProfile(list);
}

// An added profile also becomes the current item, which runs onSelectedProfileItemChanged and so
// announces its bindings. addProfile has filled the hash by then, so the lookup there finds the
// record.
void TBProfileEditor::updateProfileListWidget(ProfileInformation profileInformation, bool isRemove)
{
    if (isRemove) {
        removeProfile(profileInformation);
        return;
    }
    profileList->setCurrentItem(addProfile(profileInformation));
}

// The row shows the display name, while the hash keeps the whole record, including the profileName
// and profilePath that later identify it. The item must exist first, because its pointer is the
// key.
QListWidgetItem* TBProfileEditor::addProfile(ProfileInformation profileInformation)
{
    QListWidgetItem* item = profileList->addProfileItem(QString::fromLatin1(IconPath), profileInformation.name,
                                                        profileInformation.appIdentifiers);
    profileItemHash.insert(item, profileInformation);
    return item;
}

void TBProfileEditor::addProfile(QList<ProfileInformation> profileInformationList)
{
    for (const ProfileInformation& information : qAsConst(profileInformationList))
        addProfile(information);
}

// Takes over a rename made elsewhere. The profile is recognised by profileName and profilePath,
// and only its display name changes, in the hash as well as in the row. It emits no
// sigRenameProfile itself, and an unknown profile changes nothing.
void TBProfileEditor::renameProfile(ProfileInformation newProfileInformation)
{
    for (auto it = profileItemHash.begin(); it != profileItemHash.end(); ++it) {
        if (it.value().profileName == newProfileInformation.profileName
            && it.value().profilePath == newProfileInformation.profilePath) {
            it.value().name = newProfileInformation.name;
            it.key()->setData(TBProfileListWidget::NameRole, newProfileInformation.name);
            return;
        }
    }
}

QListWidgetItem* TBProfileEditor::getSelectedProfileItem()
{
    return profileList->currentItem();
}

// Runs for user clicks as well as for setCurrentItem calls in this class. The bindings come from
// the hash, empty slots included, and not from the row, which holds a compacted list.
void TBProfileEditor::onSelectedProfileItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(previous)
    const bool selected = current != nullptr;
    removeButton->setEnabled(selected);
    renameButton->setEnabled(selected);
    exportMenu->setEnabled(selected);
    if (selected)
        emit sigSelectItemList(profileItemHash.value(current).appIdentifiers);
    else
        emit sigDeselectItem();
}

// The list does the renaming itself; a new name it reports through sigProfileNameChanged is
// handled by onProfileNameChanged.
void TBProfileEditor::onRenameProfile()
{
    profileList->onTriggeredRenameProfile();
}

void TBProfileEditor::onProfileNameChanged(QListWidgetItem* item, QString newProfileName)
{
    if (!item)
        return;
    // value() returns a copy, so the changed record has to be inserted again. This is done before
    // the signal, so that a receiver that reaches back into this widget meets the new name.
    // profileName stays as it was, since renameProfile and removeProfile identify the record by
    // it.
    ProfileInformation information = profileItemHash.value(item);
    information.name = newProfileName;
    profileItemHash.insert(item, information);
    emit sigRenameProfile(information);
}

// Any answer but Yes, closing the box included, counts as a refusal.
bool TBProfileEditor::askRemoval(const QString& names)
{
    const QString text = translated("RemoveSceneToolTips", "确定要删除场景“%1”吗？").arg(names);
    return CustomMessageBox::showQuestion(LanguageUtilities::instance(), nullptr, translated("Scene", "场景"), text,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
           == QMessageBox::Yes;
}

// The record is taken out of the hash first because it is still needed for the signal once the key
// has gone. Taking it first also makes isEmpty() answer for the state after the removal: of two
// scenes removed in one go, the first reports false and the second true.
void TBProfileEditor::removeItem(QListWidgetItem* item)
{
    const ProfileInformation information = profileItemHash.take(item);
    emit sigRemoveProfile(information, profileItemHash.isEmpty());
    // Deleting a QListWidgetItem also takes it out of its list, and the view may then make a
    // neighbour current. Clearing the current item afterwards leaves no scene selected.
    delete item;
    profileList->setCurrentItem(nullptr);
}

void TBProfileEditor::onRemoveProfile()
{
    // This list is a copy made before anything is deleted, so the loop below isn't disturbed by
    // the selection changing with each removal.
    const QList<QListWidgetItem*> selected = profileList->selectedItems();
    QString names;
    // Each name starts on its own line of the question: scenes A and B give "\nA\nB".
    for (QListWidgetItem* item : selected)
        names += QLatin1Char('\n') + item->data(TBProfileListWidget::NameRole).toString();
    if (!askRemoval(names))
        return;
    for (QListWidgetItem* item : selected)
        removeItem(item);
}

void TBProfileEditor::removeProfile(ProfileInformation profileInformation)
{
    // Both paths are brought to native separators before they are compared, so that on Windows
    // C:/p/a and C:\p\a count as the same profile.
    const QString path = QDir::toNativeSeparators(profileInformation.profilePath);
    for (auto it = profileItemHash.cbegin(); it != profileItemHash.cend(); ++it) {
        if (it.value().profileName != profileInformation.profileName
            || QDir::toNativeSeparators(it.value().profilePath) != path)
            continue;
        QListWidgetItem* item = it.key();
        if (item && askRemoval(item->data(TBProfileListWidget::NameRole).toString()))
            removeItem(item);
        // removeItem has taken the entry out of the hash, which invalidates the iterator; going on
        // with the loop would use it.
        break;
    }
    // The count is the number of records left, so it is also right when the user refused or no
    // profile matched.
    if (TBProfileManager* store = TBProfileManager::instance())
        store->profileCount = profileItemHash.size();
}

void TBProfileEditor::setShownIdentifiers(QListWidgetItem* item, const QStringList& identifiers)
{
    // The list passed on is compacted and may be shorter than before, so the three roles are
    // blanked first and none keeps an old identifier. If the slots go from a, b, empty to empty,
    // b, empty, the row is given just b.
    for (int i = 0; i < 3; ++i)
        item->setData(TBProfileListWidget::FirstAppRole + i, QString());
    profileList->setItemAppIdentifiers(item, shownOf(identifiers));
}

// Binds a program to slot i of the current scene, then takes the same program away from every
// other scene in the list. For each scene it touches, the hash is updated first, then the store,
// then the signal is sent.
void TBProfileEditor::onAppIdentifierChanged(QString appIdentifier, int i)
{
    QListWidgetItem* current = profileList->currentItem();
    if (!current || i < 0 || i > 2)
        return;
    ProfileInformation information = profileItemHash.value(current);
    // A record may come with fewer than three slots. One holding just a.exe becomes a.exe, empty,
    // empty, which makes index i valid for the accesses below.
    while (information.appIdentifiers.size() < 3)
        information.appIdentifiers.append(QString());
    // A value the slot already holds ends here, so a repeated report causes no store write, no
    // signal and no search for conflicts.
    if (information.appIdentifiers.at(i) == appIdentifier)
        return;
    information.appIdentifier = appIdentifier;
    information.appIdentifiers[i] = appIdentifier;
    lastIdentifiers = information.appIdentifiers;
    shownIdentifiers = shownOf(lastIdentifiers);
    profileList->setItemAppIdentifiers(current, shownIdentifiers);
    profileItemHash.insert(current, information);
    TBProfileManager* store = TBProfileManager::instance();
    if (store)
        store->setProfileAppIdentifier(information);
    emit sigProfileAppIdentifierChanged(information);

    // One application, and one default scene, per model.
    if (appIdentifier.isEmpty() || appIdentifier == translated("None", "无"))
        return;
    // Empty and "None" have returned above, since many scenes may hold them at once and that is no
    // conflict. The inner loop doesn't stop at a match: a scene holding the program in two slots
    // loses both.
    for (int row = 0; row < profileList->count(); ++row) {
        QListWidgetItem* item = profileList->item(row);
        if (item == current)
            continue;
        ProfileInformation other = profileItemHash.value(item);
        for (int j = 0; j < other.appIdentifiers.size(); ++j) {
            if (other.appIdentifiers.at(j) != appIdentifier)
                continue;
            other.appIdentifier.clear();
            other.appIdentifiers[j].clear();
            // Example: when b.exe is bound to the current scene, another one with a.exe, b.exe,
            // empty is left with a.exe, empty, empty, and its row shows a.exe alone.
            setShownIdentifiers(item, other.appIdentifiers);
            profileItemHash.insert(item, other);
            if (store)
                store->setProfileAppIdentifier(other);
            emit sigProfileAppIdentifierChanged(other);
            // Rows count from 0 but the message counts from 1, so row 0 is reported as scene 1.
            emit sigConflictReminder(
                translated("DefaultSceneClashToolTips",
                           "检测到第%1个场景“%2”关联的应用与此场景冲突，已解除前者与该应用的关联。")
                    .arg(QString::number(row + 1), item->data(TBProfileListWidget::NameRole).toString()));
        }
    }
}
