/*
 * Shows icon packs in one scrolling window, each as a clickable header with its grid of icons
 * below. Packs are read from the program folder, then from the user's folder, and can later be
 * replaced, removed, folded or filtered by tag. Two parallel lists and the layout describe the
 * same packs, so one index names the same pack in all three. Slots and loaders take the lock and
 * then call addPack, takePackAt and refreshContentHeight, which count on the caller holding it.
 * Changes end with refreshContentHeight, because the content widget has a fixed height.
 */
#include "TBStore/tbiconlibrary.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

#include "TBStore/tbiconlibrarycategory.h"
#include "TBStore/tbiconlistwidget.h"
#include "actionlist/tbsearchwidget.h"
#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "utilities.h"

namespace {

// A resource that cannot be opened yields an empty string, so the widget goes without this style
// sheet instead of failing.
QString styleSheetOf(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Brings two spellings of one folder to the same text: on Windows "C:\icons\" and "C:/icons" both
// become "C:/icons". Letter case is kept, so paths that differ in case compare as different.
QString comparable(const QString& folder)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

// A folder's creation: its birth where the file system keeps one, else the
// last change of its status.
QDateTime createdAt(const QFileInfo& info)
{
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.metadataChangeTime();
}

// Rows of 67 px under a header of width W; a narrow header still shows one
// column rather than none.
int gridHeight(int count, int width)
{
    const int columns = qMax(1, width / 66);
    // Rounds up, so a part-filled row gets its full height. 15 icons at width 478 give 7 columns
    // and (15 + 6) / 7 = 3 rows, hence 203 px; no icons give 0 rows and 2 px.
    const int rows = (count + columns - 1) / columns;
    return rows * 67 + 2;
}

}  // namespace

TBIconLibrary::TBIconLibrary(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_ShowModal);
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(480, 500);
    setWindowIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/')
                                                 + TBCoreConfiguration::getSoftwareIcon())));
    setWindowTitle(LanguageUtilities::instance()->translate(QStringLiteral("IconLibrary"), QStringLiteral("图标库")));

    searchWidget = new TBSearchWidget(this, false);
    searchWidget->setControllerFilterHidden(true);
    searchWidget->setFixedHeight(50);
    connect(searchWidget, &TBSearchWidget::sigCancelSearch, this, &TBIconLibrary::onCancelSearch);
    connect(searchWidget, &TBSearchWidget::sigSearchContentChanged, this, &TBIconLibrary::onSearchContentChanged);

    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    contentWidget = new QWidget;
    contentLayout = new QVBoxLayout(contentWidget);
    contentLayout->setAlignment(Qt::AlignTop);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    scrollArea = new QScrollArea(this);
    scrollArea->setContextMenuPolicy(Qt::NoContextMenu);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, while its height stays what
    // refreshContentHeight sets.
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet(styleSheetOf(QStringLiteral(":/qss/QScrollArea.qss")));
    scrollArea->setWidget(contentWidget);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchWidget);
    layout->addWidget(scrollArea);
    setStyleSheet(styleSheetOf(QStringLiteral(":/qss/TBIconLibrary.qss")));

    // Comes last, as addPack needs the content widget and its layout. The program folder goes
    // first, so its packs stand above the user's.
    loadIconsFolder(Utilities::getProgramPath() + QDir::separator() + QStringLiteral("icons"), true);
    loadIconsFolder(Utilities::getIconsPath(), false);
}

// Hands out a copy of the list taken under the lock. The widgets themselves stay with the window
// and may be deleted once their pack is taken out, so the pointers should not be kept.
QList<TBIconLibraryCategory*> TBIconLibrary::packHeaders() const
{
    QMutexLocker locked(&lock);
    return headers;
}

QList<TBIconListWidget*> TBIconLibrary::packGrids() const
{
    QMutexLocker locked(&lock);
    return grids;
}

void TBIconLibrary::loadIconsFolder(const QString& iconsFolder, bool builtIn)
{
    QDir folder(iconsFolder);
    if (!folder.exists())
        return;
    const QFileInfoList listed =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QList<QPair<QDateTime, QString>> packs;
    for (const QFileInfo& info : listed)
        packs.append({createdAt(info), info.fileName()});
    // Oldest first; equal times keep the alphabetical order.
    std::stable_sort(packs.begin(), packs.end(),
                     [](const QPair<QDateTime, QString>& a, const QPair<QDateTime, QString>& b) {
                         return a.first < b.first;
                     });
    // The lock is taken anew for each pack inside loadIconPack, so it must not be held around this
    // loop.
    for (const auto& pack : qAsConst(packs))
        loadIconPack(pack.second, QDir::toNativeSeparators(iconsFolder), builtIn);
}

void TBIconLibrary::loadIconPack(QString iconPackName, QString iconPackPath, bool builtIn)
{
    qInfo() << "TBIconLibrary::loadIconPack" << iconPackPath << iconPackName;
    QMutexLocker locked(&lock);
    if (addPack(iconPackName, iconPackPath, builtIn, -1))
        refreshContentHeight();
}

// Builds the header and grid of one pack and puts them at the given index; an index of -1 or
// beyond the end appends. It returns false, with lists and layout untouched, when the name lacks
// the suffix (matched case-sensitively) or safeChild yields no folder.
bool TBIconLibrary::addPack(const QString& name, const QString& iconsFolder, bool builtIn, int index)
{
    if (!name.endsWith(QLatin1String(".sdIconPack")))
        return false;
    const QString packFolder = Utilities::safeChild(iconsFolder, name);
    if (packFolder.isEmpty()) {
        qWarning() << "TBIconLibrary: no icon pack" << name << "in" << iconsFolder;
        return false;
    }
    auto* grid = new TBIconListWidget(name, iconsFolder, packFolder, builtIn, contentWidget);
    connect(grid, &TBIconListWidget::sigSelectIcon, this, &TBIconLibrary::sigUpdateActionIcon);
    connect(grid, &TBIconListWidget::sigUninstallIconPack, this, &TBIconLibrary::uninstallIconPack);

    auto* header = new TBIconLibraryCategory(contentWidget);
    header->setFixedHeight(50);
    // The title joins the manifest's name and the number of indexed icons: "Arrows" with 12 icons
    // reads "Arrows (12)".
    header->setHeaderText(grid->manifest.value(QStringLiteral("Name")).toString()
                          + QStringLiteral(" (%1)").arg(grid->iconIndex.size()));
    const QString icon = grid->manifest.value(QStringLiteral("Icon")).toString();
    if (!icon.isEmpty()) {
        // The manifest is pack content, so its icon path has to pass fileInside before it is read.
        // A refused icon only costs the header its picture; the pack is still added.
        const QString file = TBIconListWidget::fileInside(packFolder, icon);
        bool refused = false;
        if (file.isEmpty())
            qWarning().noquote() << "icon pack" << packFolder << ": its icon lies outside it and is left out";
        else
            header->setHeaderIcon(TBIconListWidget::readPicture(file, &refused));
        if (refused)
            qWarning().noquote() << "icon pack" << packFolder << ": its icon is too large to be shown";
    }
    connect(header, &QPushButton::clicked, this, &TBIconLibrary::updateIconPackWidgetDisplayState);

    if (index < 0 || index > grids.size())
        index = grids.size();
    grids.insert(index, grid);
    headers.insert(index, header);
    // Each pack fills two layout slots: index 2 puts the header at 4 and the grid at 5. The header
    // goes in first so that the grid's slot directly follows it.
    contentLayout->insertWidget(2 * index, header);
    contentLayout->insertWidget(2 * index + 1, grid);
    return true;
}

// Takes the pack out of both lists and the layout together, which keeps the indexes aligned; the
// index must be valid. The widgets are hidden at once because leaving a layout does not hide them.
// The header is deleted later, from the event loop, and the grid is given up through its own
// release().
void TBIconLibrary::takePackAt(int index)
{
    TBIconListWidget* grid = grids.takeAt(index);
    TBIconLibraryCategory* header = headers.takeAt(index);
    contentLayout->removeWidget(header);
    contentLayout->removeWidget(grid);
    header->hide();
    grid->hide();
    header->deleteLater();
    grid->release();
}

// Rebuilds a pack from disk in its old position and with its old builtIn flag. A pack not listed
// yet is appended as a user pack. The old widgets go before the new ones are built, so if addPack
// declines, the pack is no longer shown.
void TBIconLibrary::updateIconPack(QString iconPackName, QString iconPackPath)
{
    QMutexLocker locked(&lock);
    int index = -1;
    for (int i = 0; i < grids.size() && index < 0; ++i) {
        // Name and folder must both match, since the program folder and the user's folder can hold
        // packs of the same name.
        if (grids.at(i)->packName == iconPackName && comparable(grids.at(i)->iconsFolder) == comparable(iconPackPath))
            index = i;
    }
    bool builtIn = false;
    if (index >= 0) {
        builtIn = grids.at(index)->builtIn;
        takePackAt(index);
    }
    addPack(iconPackName, iconPackPath, builtIn, index);
    refreshContentHeight();
}

void TBIconLibrary::removeIconPack(QString iconPackName, QString iconPackPath)
{
    QMutexLocker locked(&lock);
    for (int i = 0; i < grids.size(); ++i) {
        if (grids.at(i)->packName == iconPackName && comparable(grids.at(i)->iconsFolder) == comparable(iconPackPath)) {
            takePackAt(i);
            break;
        }
    }
    // The store forgets the pack: it goes from disk even when no grid showed it.
    deleteUserPack(iconPackName, iconPackPath);
    refreshContentHeight();
}

void TBIconLibrary::uninstallIconPack()
{
    // Works only as a slot, as the pack is known from sender(). QPointer turns null if the grid is
    // destroyed while the signal below is handled.
    QPointer<TBIconListWidget> grid = qobject_cast<TBIconListWidget*>(sender());
    if (!grid)
        return;
    QString name;
    QString iconsFolder;
    {
        QMutexLocker locked(&lock);
        if (!grids.contains(grid))
            return;
        // Copied now, because the deletion below needs both values even if the grid is gone by
        // then.
        name = grid->packName;
        iconsFolder = grid->iconsFolder;
    }
    // Announced while the folder is still there; the lock is not held across
    // it, as its receivers may call back.
    emit sigUninstallIconLibrary(QStringLiteral("icons"), name);
    QMutexLocker locked(&lock);
    // Looked up again after the signal: its receivers may have removed this pack or shifted
    // others.
    const int index = grid ? grids.indexOf(grid) : -1;
    if (index >= 0)
        takePackAt(index);
    deleteUserPack(name, iconsFolder);
    refreshContentHeight();
}

void TBIconLibrary::deleteUserPack(const QString& name, const QString& iconsFolder)
{
    // Names come from the store page and from messages: only a child of the
    // user's icons folder is ever deleted, never a pack of the program folder.
    const QString userIcons = Utilities::getIconsPath();
    const QString pack = Utilities::safeChild(userIcons, name);
    // The folder check matters when both folders hold a pack of one name: the name alone would
    // resolve to the user's copy, and a request for the program's pack would delete it.
    if (comparable(iconsFolder) != comparable(userIcons) || pack.isEmpty()) {
        qWarning() << "TBIconLibrary: not deleting the icon pack" << name << "of" << iconsFolder;
        return;
    }
    Utilities::deleteInside(userIcons, pack);
}

void TBIconLibrary::updateIconPackWidgetDisplayState()
{
    QMutexLocker locked(&lock);
    const int index = headers.indexOf(qobject_cast<TBIconLibraryCategory*>(sender()));
    if (index < 0)
        return;
    TBIconLibraryCategory* header = headers.at(index);
    TBIconListWidget* grid = grids.at(index);
    // isHidden tells whether the grid itself was folded. isVisible would also be false while the
    // window is not shown, and so could not serve as the fold state.
    if (!grid->isHidden()) {
        grid->hide();
    } else {
        // Set before showing, as refreshContentHeight adds up the heights of unfolded grids. A
        // header 480 px wide gives 478 / 66 = 7 columns.
        grid->setFixedHeight(gridHeight(grid->count(), header->width() - 2));
        grid->show();
    }
    header->setExpanded(!grid->isHidden());
    refreshContentHeight();
}

// Hides tagged icons without a match and unfolds the packs that have one; packs without a match
// disappear with their header, including those whose icons carry no tags at all. Matching is by
// case-sensitive substring, and one fitting tag is enough.
void TBIconLibrary::onSearchContentChanged(QString searchContent)
{
    QMutexLocker locked(&lock);
    for (int i = 0; i < grids.size(); ++i) {
        TBIconListWidget* grid = grids.at(i);
        TBIconLibraryCategory* header = headers.at(i);
        // Only the first change of a search saves the fold state. Later changes would save what
        // the filter left showing instead of what the user had open.
        if (rememberAtSearch)
            grid->rememberedVisibility = !grid->isHidden();
        bool matched = false;
        for (QListWidgetItem* item : qAsConst(grid->items)) {
            const QJsonArray tags = item->data(Qt::UserRole + 2).toJsonArray();
            // An icon without tags keeps what it was and matches nothing.
            if (tags.isEmpty())
                continue;
            bool found = false;
            for (const QJsonValue& tag : tags) {
                if (tag.toString().contains(searchContent)) {
                    found = true;
                    break;
                }
            }
            item->setHidden(!found);
            matched = matched || found;
        }
        if (matched) {
            grid->setFixedHeight(gridHeight(grid->count(), header->width()));
            grid->show();
            header->show();
        } else {
            grid->hide();
            header->hide();
        }
        header->setExpanded(!grid->isHidden());
    }
    refreshContentHeight();
    // Cleared after the loop, so that the first pass saves the state of every pack and not just
    // the first.
    rememberAtSearch = false;
}

// Shows every icon and header again, puts each grid back to the fold state saved when the search
// began, and lets the next search save it afresh.
void TBIconLibrary::onCancelSearch()
{
    QMutexLocker locked(&lock);
    for (int i = 0; i < grids.size(); ++i) {
        TBIconListWidget* grid = grids.at(i);
        TBIconLibraryCategory* header = headers.at(i);
        for (QListWidgetItem* item : qAsConst(grid->items))
            item->setHidden(false);
        grid->setFixedHeight(gridHeight(grid->count(), header->width()));
        grid->setVisible(grid->rememberedVisibility);
        header->setExpanded(!grid->isHidden());
        header->show();
    }
    refreshContentHeight();
    rememberAtSearch = true;
}

void TBIconLibrary::refreshContentHeight()
{
    // 50 is the fixed header height set in addPack, and the two must change together. Three
    // headers and one open grid of 203 px give 353.
    int height = 50 * headers.size();
    for (TBIconListWidget* grid : qAsConst(grids)) {
        if (!grid->isHidden())
            height += grid->height();
    }
    contentWidget->setFixedHeight(height);
}

void TBIconLibrary::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class handles the event, so directly connected receivers run while
    // the window is still open.
    emit sigReleaseIconLibrary();
    QWidget::closeEvent(event);
}

void TBIconLibrary::paintEvent(QPaintEvent* event)
{
    // The window's style sheet paints its background only through the style.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
