/*
 * Runs the page bar, a row of numbered buttons that mirrors the "Pages" list and "Current" entry
 * of a profile in the store. Edits share one path: change the stored list, the row and the button
 * list, then let updatePages tag the buttons with their page IDs, save, restyle and, if asked,
 * announce the current page. Page n is row item n but index n - 1 in both the button list and
 * "Pages", and the methods count on this. initPages has to run before updatePages, and clearPages
 * before another initPages.
 */
#include "canvas/tbpages.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Set on the bar, so it reaches the child buttons too, until their own style sheets override it.
const char* const BarStyle =
    "QWidget { background-color: rgb(45, 45, 45); }QPushButton {  color: rgb(150, 150, 150); background-color: "
    "rgb(50, 50, 50); border: 2px solid rgb(71, 71, 71); border-radius: 10px;}QPushButton:hover { "
    "background-color: rgb(60, 60, 60); }QPushButton:focus { outline: none; }";
const char* const MenuStyle =
    "QMenu {background-color: white;border: 1px solid white;}QMenu::item {background-color: "
    "transparent;padding: 2px 20px;margin: 0px 2px;border-bottom: 1px solid #DBDBDB;}QMenu::item:selected "
    "{background-color: #2dabf9;}";
const char* const CurrentPageStyle =
    "QPushButton {  color: rgb(45, 45, 45); background-color: rgb(200, 200, 200); border: 2px solid rgb(71, "
    "71, 71); border-radius: 10px; }QPushButton:focus { outline: none; }";
const char* const PageStyle =
    "QPushButton {  color: rgb(150, 150, 150); background-color: rgb(50, 50, 50); border: 2px solid rgb(71, "
    "71, 71); border-radius: 10px;}QPushButton:hover { background-color: rgb(60, 60, 60); }QPushButton:focus "
    "{ outline: none; }";
const char* const AddStyle =
    "QPushButton {    border: 2px groove gray;    border-radius: 10px;    padding: 2px 4px;    font-size: "
    "26px;    font-weight: bold;}QPushButton:pressed {    border: 2px;    border-radius: 10px;    padding: "
    "2px 4px;}";

// Without a language instance the fallback text is returned as it is. Fallbacks are read as UTF-8,
// keys as Latin-1.
QString translated(const char* key, const char* fallback)
{
    LanguageUtilities* language = LanguageUtilities::instance();
    const QString text = QString::fromUtf8(fallback);
    return language ? language->translate(QString::fromLatin1(key), text) : text;
}

} // namespace

// ---- DraggableButton ---------------------------------------------------------

DraggableButton::DraggableButton(QHBoxLayout* buttonRow, QWidget* parent) : QPushButton(parent), row(buttonRow)
{
}

void DraggableButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && draggable) {
        dragging = true;
        // The global pointer position minus the button's place in its parent. With the pointer at
        // 500 and the button at 100 this is 400, so a pointer at 530 later gives x = 130.
        dragOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
    }
    // The base class still gets the press, so that a press and release can end in a click.
    QPushButton::mousePressEvent(event);
}

void DraggableButton::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging && (event->buttons() & Qt::LeftButton) && row && parentWidget()) {
        const int s = row->spacing();
        int others = 0;
        // Stretches have no widget and add no width here, but they count in the gaps of the total
        // below.
        for (int i = 0; i < row->count(); ++i) {
            QWidget* w = row->itemAt(i)->widget();
            if (w && w != this)
                others += w->width();
        }
        const int total = others + s * (row->count() - 1);
        // Limits of the drag. With three pages, the add button, both stretches, 10 px gaps and a
        // 400 px bar, others is 96 and total 146, so lo is 10 + 127 = 137 and hi is 146 + 137 + 10
        // - 64 = 229.
        const int lo = s + (parentWidget()->width() - total) / 2;
        const int hi = total + lo + s - 2 * width();
        // qBound needs an upper limit that is not below the lower one, hence the qMax.
        const int x = qBound(lo, event->globalPos().x() - dragOffset.x(), qMax(lo, hi));
        move(x, y());
        event->accept();
        return;
    }
    QPushButton::mouseMoveEvent(event);
}

void DraggableButton::mouseReleaseEvent(QMouseEvent* event)
{
    dragging = false;
    QPushButton::mouseReleaseEvent(event);
}

// ---- TBPages -------------------------------------------------------------------

TBPages::TBPages(QWidget* parent) : QWidget(parent)
{
    // A QWidget subclass needs this attribute to paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(BarStyle));
    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);

    contextMenu = new QMenu(this);
    contextMenu->setStyleSheet(QString::fromLatin1(MenuStyle));
    deleteAction = contextMenu->addAction(translated("PageDelete", "页面删除"));
    contextMenu->addSeparator();
    copyAction = contextMenu->addAction(translated("PageCopy", "页面复制"));
    pasteAction = contextMenu->addAction(translated("PagePaste", "页面粘贴"));
    // Stays disabled until a page is copied.
    pasteAction->setEnabled(false);
    connect(deleteAction, &QAction::triggered, this, &TBPages::onDeletePage);
    connect(copyAction, &QAction::triggered, this, &TBPages::onCopyPage);
    connect(pasteAction, &QAction::triggered, this, &TBPages::onPastePage);
}

// Needed before the pages are read: the lookup of the device's current profile and the creation of
// pages both use it.
void TBPages::setDeviceUUID(const QString& id)
{
    deviceUUID = id;
}

bool TBPages::isFixedEdition() const
{
    return TBCoreConfiguration::getFixedPageCount() > 0;
}

void TBPages::clearPages()
{
    // takeAt hands over the item, and deleting the item does not delete its widget, so both are
    // deleted. For a stretch the widget is null, and deleting null does nothing.
    while (QLayoutItem* item = buttonRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers left here refer to deleted buttons and must be dropped.
    buttons.clear();
    addButton = nullptr;
    lastAddedButton = nullptr;
    contextButton = nullptr;
}

// The caller must put the new button into both the row and the list; eventFilter passes over
// buttons that are not in the list.
DraggableButton* TBPages::createPageButton(int number)
{
    auto* button = new DraggableButton(buttonRow, this);
    button->setFixedSize(32, 32);
    button->setText(QString::number(number));
    button->setProperty("index", number);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    // The slot reads the button's properties when it is clicked, so renumbering needs no new
    // connection.
    connect(button, &QPushButton::clicked, this, [this, button] { onPageClicked(button); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button] {
        // Remembered for the delete, copy and paste slots, which run while exec blocks here.
        contextButton = button;
        contextMenu->exec(QCursor::pos());
    });
    button->installEventFilter(this);
    return button;
}

void TBPages::initPages(int count)
{
    buttonRow->addStretch();
    if (count <= 0)
        count = 1;
    pageCount = count;
    for (int i = 1; i <= count; ++i) {
        DraggableButton* button = createPageButton(i);
        buttons.append(button);
        buttonRow->addWidget(button);
    }
    addButton = new QPushButton(QStringLiteral("+"), this);
    addButton->setObjectName(QStringLiteral("addPageButton"));
    addButton->setFixedSize(32, 32);
    addButton->setStyleSheet(QString::fromLatin1(AddStyle));
    connect(addButton, &QPushButton::clicked, this, &TBPages::onAddPage);
    buttonRow->addWidget(addButton);
    if (isFixedEdition()) {
        addButton->hide();
        addButton->setEnabled(false);
    }
    buttonRow->addStretch();
    // The row layout survives clearPages, so it and the spacing below it are added on the first
    // call only.
    if (mainLayout->indexOf(buttonRow) < 0)
        mainLayout->addLayout(buttonRow);
    if (!spacingAdded) {
        mainLayout->addSpacing(15);
        spacingAdded = true;
    }
}

// Tags the buttons with page IDs by position and creates profiles for buttons that have none. An
// empty object means the stored pages are read first.
void TBPages::updatePages(QJsonObject pages, bool notify)
{
    if (pages.isEmpty())
        pages = readPages();
    QJsonArray ids = pages.value(QStringLiteral("Pages")).toArray();
    TBProfileManager* store = TBProfileManager::instance();
    // position must equal ids.size() at the call, so that the appended ID lands at the same index
    // as its button.
    auto addPageFor = [&](int position) {
        const ProfileData page =
            store ? store->createPageProfile(deviceUUID, m_profileName, QJsonObject()) : ProfileData();
        ids.append(page.profileName);
        buttons.at(position)->setProperty("PageID", page.profileName);
        pageIndexMap.insert(page.profileName, position + 1);
    };

    if (!ids.isEmpty()) {
        currentPageId = pages.value(QStringLiteral("Current")).toString();
        pageIndexMap.clear();
        // Stored pages beyond the buttons stay in the list without a button, such as pages 4 and 5
        // with a fixed count of 3.
        const int known = qMin(ids.size(), buttons.size());
        for (int i = 0; i < known; ++i) {
            const QString id = ids.at(i).toString();
            buttons.at(i)->setProperty("PageID", id);
            pageIndexMap.insert(id, i + 1);
        }
        // 0 when the current page has no button.
        currentIndex = pageIndexMap.value(currentPageId, 0);
        // With 3 stored IDs, 4 buttons and pageCount 4, w starts at 3 and one page is made, for
        // the fourth button.
        for (int w = ids.size(); w < pageCount && w < buttons.size(); ++w)
            addPageFor(w);
    } else {
        // With no stored pages the profile itself becomes page 1 and the current page; further
        // buttons get new pages.
        pageIndexMap.clear();
        currentPageId = m_profileName;
        pages.insert(QStringLiteral("Current"), m_profileName);
        ids.append(m_profileName);
        if (!buttons.isEmpty()) {
            buttons.first()->setProperty("PageID", m_profileName);
            pageIndexMap.insert(m_profileName, 1);
        }
        for (int i = 1; i < buttons.size(); ++i)
            addPageFor(i);
        currentIndex = 1;
    }

    // Runs backwards, so a removal does not shift entries still to be checked. An empty ID arises,
    // for one, when a page is added without a store.
    for (int i = ids.size() - 1; i >= 0; --i) {
        if (!ids.at(i).isString() || ids.at(i).toString().isEmpty())
            ids.removeAt(i);
    }
    // Set by onAddPage: the page just appended becomes the current one.
    if (pageAdded) {
        pageAdded = false;
        currentIndex = ids.size();
        if (!ids.isEmpty()) {
            currentPageId = ids.last().toString();
            pages.insert(QStringLiteral("Current"), currentPageId);
        }
    }
    // ids is a copy, so the changed list has to be put back into the object.
    pages.insert(QStringLiteral("Pages"), ids);
    // Saved before the signal, so a slot that reads the store finds the new list.
    savePages(pages);
    restyle();
    if (notify)
        emit sigPageChanged(currentPageId);
}

void TBPages::onAddPage()
{
    if (pageCount >= MaxPages) {
        refuse("AddFailed", "添加失败", "AddFailedTip", "目前只能添加10个");
        return;
    }
    // Button and count go up first; updatePages then finds one ID too few and creates the missing
    // page profile.
    DraggableButton* button = createPageButton(pageCount + 1);
    ++pageCount;
    buttonRow->insertWidget(buttonRow->indexOf(addButton), button);
    buttons.append(button);
    pageAdded = true;
    updatePages(QJsonObject(), true);
    lastAddedButton = button;
}

// A click on the current page does nothing. For another page the choice is stored before the
// signal goes out.
void TBPages::onPageClicked(DraggableButton* button)
{
    if (!button)
        return;
    const QString id = button->property("PageID").toString();
    if (id == currentPageId)
        return;
    currentPageId = id;
    currentIndex = pageIndexMap.value(id, 0);
    restyle();
    QJsonObject pages = readPages();
    pages.insert(QStringLiteral("Current"), id);
    savePages(pages);
    emit sigPageChanged(id);
    currentIndex = button->property("index").toInt();
}

// With "/p" and "abc" the folder meant is "/p/profiles/abc". Callers take an empty result as no
// usable folder.
QString TBPages::pageFolder(const QString& mainProfilePath, const QString& id)
{
    // An empty path makes a relative root, which safeChild refuses.
    return Utilities::safeChild(QDir(mainProfilePath).filePath(QStringLiteral("profiles")), id);
}

void TBPages::onDeletePage()
{
    if (!contextButton)
        return;
    const int c = contextButton->property("index").toInt();
    QJsonObject pages = readPages();
    QJsonArray ids = pages.value(QStringLiteral("Pages")).toArray();
    if (ids.size() <= 1) {
        refuse("DeleteFailed", "删除失败", "DeleteFailedTip", "至少留存一个");
        return;
    }
    if (c < 1 || c > ids.size())
        return;
    const QString id = ids.at(c - 1).toString();
    // The profile itself is page 1 of its own pages: it is never a page folder.
    const QString folder = id == m_profileName ? QString() : pageFolder(m_profilePath, id);
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        Utilities::deletePath(folder);
    ids.removeAt(c - 1);
    pages.insert(QStringLiteral("Pages"), ids);

    // Button and ID leave together, so that positions in the list, the row and "Pages" still match
    // for updatePages.
    buttons.removeOne(contextButton);
    buttonRow->removeWidget(contextButton);
    // Deferred, because this slot runs inside the menu's exec, which was started from a signal of
    // this very button.
    contextButton->deleteLater();
    contextButton = nullptr;
    // Deleting page 2 of A, B, C while it is the current one leaves A, C and makes A current.
    // Otherwise "Current" stays as stored.
    if (c == currentIndex) {
        currentIndex = 1;
        pages.insert(QStringLiteral("Current"), ids.first());
    }
    renumber();
    --pageCount;
    updatePages(pages, true);
}

void TBPages::onCopyPage()
{
    if (!contextButton)
        return;
    pasteAction->setEnabled(true);
    const int c = contextButton->property("index").toInt();
    const QJsonArray ids = readPages().value(QStringLiteral("Pages")).toArray();
    TBProfileManager* store = TBProfileManager::instance();
    if (c < 1 || c > ids.size() || !store)
        return;
    const QString id = ids.at(c - 1).toString();
    const QStringList paths = store->getAllPageProfilePaths();
    const QString base = paths.isEmpty() ? m_profilePath : paths.first();
    // Page 1 is the profile itself and is copied from the base path; another page comes from its
    // folder below it.
    copiedPagePath = id == m_profileName ? QDir::toNativeSeparators(base) : pageFolder(base, id);
    // The actions are taken now, but the pictures are read from copiedPagePath at paste time, so
    // that folder must still be there then.
    copiedPageActions = copiedPagePath.isEmpty() ? QJsonObject()
                                                 : store->getProfileData(id, copiedPagePath)
                                                       .manifest.object()
                                                       .value(QStringLiteral("Actions"))
                                                       .toObject();
}

void TBPages::onPastePage()
{
    if (!contextButton)
        return;
    if (pageCount >= MaxPages) {
        refuse("AddFailed", "添加失败", "AddFailedTip", "目前只能添加10个");
        return;
    }
    TBProfileManager* store = TBProfileManager::instance();
    if (!store)
        return;
    const int c = contextButton->property("index").toInt();
    QJsonObject pages = readPages();
    QJsonArray ids = pages.value(QStringLiteral("Pages")).toArray();
    currentPageId = pages.value(QStringLiteral("Current")).toString();
    const ProfileData page = store->createPageProfile(deviceUUID, m_profileName, copiedPageActions);
    // Nothing in the bar has changed yet, so a failed creation leaves it as it was.
    if (page.profileName.isEmpty())
        return;
    DraggableButton* button = createPageButton(pageCount + 1);
    ++pageCount;
    // c counts from 1, so list index c and row item c + 1 both lie right after the clicked button:
    // for c = 2, index 2 and item 3.
    buttons.insert(c, button);
    buttonRow->insertWidget(c + 1, button);
    // With A, B and c = 2 the list becomes A, new, B. The new button need not sit at the same
    // place, since updatePages tags the buttons again by position.
    ids.insert(qBound(0, c - 1, ids.size()), page.profileName);
    pages.insert(QStringLiteral("Pages"), ids);
    if (!copiedPagePath.isEmpty())
        Utilities::copyDirectory(QDir(copiedPagePath).filePath(QStringLiteral("Images")),
                                 QDir(page.profilePath).filePath(QStringLiteral("Images")), true);
    currentIndex = c;
    // Index c now holds the page that was clicked, B in that example, and it becomes the current
    // one.
    if (c < ids.size())
        pages.insert(QStringLiteral("Current"), ids.at(c));
    renumber();
    updatePages(pages, true);
}

// Takes numbers from 1 and ignores those outside the row. It uses click(), so the change follows
// the same path as a mouse click.
void TBPages::clickPage(int n)
{
    if (n >= 1 && n <= buttons.size())
        buttons.at(n - 1)->click();
}

void TBPages::nextPage()
{
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->property("PageID").toString() == currentPageId) {
            // Wraps at the end: from index 2 of 3 buttons, (2 + 1) % 3 = 0.
            buttons.at((i + 1) % buttons.size())->click();
            return;
        }
    }
}

void TBPages::previousPage()
{
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->property("PageID").toString() == currentPageId) {
            // Adding the size keeps the index from going negative: from 0 of 3 buttons, (0 + 3 -
            // 1) % 3 = 2.
            buttons.at((i + buttons.size() - 1) % buttons.size())->click();
            return;
        }
    }
}

// Exchanges two pages given by zero-based positions and leaves those between in place: 0 and 2 in
// A, B, C give C, B, A. The current page stays the same, so no change is announced.
void TBPages::movePage(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= buttons.size() || to >= buttons.size())
        return;
    DraggableButton* a = buttons.at(from);
    DraggableButton* b = buttons.at(to);
    const int c = buttonRow->indexOf(a);
    const int d = buttonRow->indexOf(b);
    if (c < 0 || d < 0)
        return;
    swapPages(c, d);
    renumber();
    updatePages(QJsonObject(), false);
    buttonRow->update();
}

// Sees a button's events before the button does. While one is dragged it is swapped with the
// neighbour it covers; the stored order changes at once, the numbers on release.
bool TBPages::eventFilter(QObject* watched, QEvent* event)
{
    auto* dragged = qobject_cast<DraggableButton*>(watched);
    if (dragged && buttons.contains(dragged)) {
        if (event->type() == QEvent::MouseMove && dragged->dragging) {
            // Consuming the move keeps the button from following the pointer.
            if (isFixedEdition())
                return true;
            const QRect own(dragged->mapToGlobal(QPoint(0, 0)), dragged->size());
            for (DraggableButton* other : qAsConst(buttons)) {
                if (other == dragged)
                    continue;
                const QRect theirs(other->mapToGlobal(QPoint(0, 0)), other->size());
                // A neighbour counts as reached at half its width: 16 px of overlap for a 32 px
                // button.
                if (own.intersected(theirs).width() < other->width() / 2)
                    continue;
                const int b = buttonRow->indexOf(other);
                const int d = buttonRow->indexOf(dragged);
                if (b < 0 || d < 0)
                    break;
                swapPages(b, d);
                reordered = true;
                break;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragged->dragging = false;
            if (reordered) {
                renumber();
                updatePages(QJsonObject(), false);
                reordered = false;
            }
            // The drag placed the button by hand; a new layout pass returns it to its slot.
            buttonRow->invalidate();
            buttonRow->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Row index = list position + 1 (the leading stretch is item 0). The two
// buttons change places in the row and the list, their pages in "Pages".
void TBPages::swapPages(int rowA, int rowB)
{
    QWidget* a = buttonRow->itemAt(rowA)->widget();
    QWidget* b = buttonRow->itemAt(rowB)->widget();
    buttonRow->removeWidget(a);
    buttonRow->removeWidget(b);
    // The lower index goes first, so the higher one is valid again when its turn comes. For rows 1
    // and 3, b goes to 1 and then a to 3.
    buttonRow->insertWidget(qMin(rowA, rowB), rowA < rowB ? b : a);
    buttonRow->insertWidget(qMax(rowA, rowB), rowA < rowB ? a : b);
    buttons.swapItemsAt(rowA - 1, rowB - 1);

    QJsonObject pages = readPages();
    QJsonArray ids = pages.value(QStringLiteral("Pages")).toArray();
    const int i = rowA - 1;
    const int j = rowB - 1;
    // The stored list can be shorter than the row, so it is changed only when both entries exist.
    if (i < ids.size() && j < ids.size() && !ids.at(i).isNull() && !ids.at(j).isNull()) {
        const QJsonValue first = ids.at(i);
        ids.replace(i, ids.at(j));
        ids.replace(j, first);
        pages.insert(QStringLiteral("Pages"), ids);
        savePages(pages);
    }
}

// The delete, copy and paste slots take their position from "index", so this has to follow a
// change in the button order.
void TBPages::renumber()
{
    for (int i = 0; i < buttons.size(); ++i) {
        buttons.at(i)->setProperty("index", i + 1);
        buttons.at(i)->setText(QString::number(i + 1));
    }
}

// Finds the current button by its PageID and not by position, so the buttons must be tagged before
// this runs.
void TBPages::restyle()
{
    for (DraggableButton* button : qAsConst(buttons)) {
        const bool current = button->property("PageID").toString() == currentPageId;
        button->setStyleSheet(QString::fromLatin1(current ? CurrentPageStyle : PageStyle));
    }
}

void TBPages::refuse(const char* titleKey, const char* title, const char* textKey, const char* text)
{
    setStyleSheet(styleSheet() + QStringLiteral("QMessageBox QLabel { color: white; }"));
    CustomMessageBox::showCritical(LanguageUtilities::instance(), this, translated(titleKey, title), translated(textKey, text));
}

// If either half is missing the pair is looked up again: the device's stored profile, else the
// first one listed, else a new one. A fallback is stored for the device.
void TBPages::ensureProfile()
{
    if (!m_profileName.isEmpty() && !m_profilePath.isEmpty())
        return;
    Utilities::getDeviceCurrentProfile(deviceUUID, m_profileName, m_profilePath);
    if (!m_profileName.isEmpty() && !m_profilePath.isEmpty())
        return;
    TBProfileManager* store = TBProfileManager::instance();
    if (!store)
        return;
    const QList<ProfileInformation> profiles = store->getProfileInformationList(deviceUUID);
    if (!profiles.isEmpty()) {
        m_profileName = profiles.first().profileName;
        m_profilePath = profiles.first().profilePath;
    } else {
        const ProfileData created = store->createProfile(deviceUUID, QString());
        m_profileName = created.profileName;
        m_profilePath = created.profilePath;
    }
    Utilities::setDeviceCurrentProfile(deviceUUID, m_profileName, m_profilePath);
}

// Without a store the result is an empty object, which updatePages treats like a profile that has
// no pages yet.
QJsonObject TBPages::readPages()
{
    ensureProfile();
    TBProfileManager* store = TBProfileManager::instance();
    return store ? store->getPages(m_profileName, m_profilePath) : QJsonObject();
}

void TBPages::savePages(const QJsonObject& pages)
{
    // Makes sure there is a profile to write to; without a store nothing is written.
    ensureProfile();
    if (TBProfileManager* store = TBProfileManager::instance())
        store->updateProfilePages(pages, m_profileName, m_profilePath);
}
