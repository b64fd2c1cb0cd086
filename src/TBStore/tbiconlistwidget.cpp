/*
 * Builds one pack's icon grid from its index and turns mouse presses into signals. The constructor
 * checks each index path with fileInside and stores the accepted file, or an empty string, on the
 * item; the first draw decodes it through readPicture, and a left press sends it with
 * sigSelectIcon. A right press on a pack that is not built in runs a menu and a question in nested
 * event loops. When release arrives during them, it leaves the deletion to showContextMenu.
 */
#include "TBStore/tbiconlistwidget.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWidgetAction>

#include "custommessagebox.h"
#include "languageutilities.h"
#include "utilities.h"

namespace {

// A picture of a few hundred kilobytes can claim gigabytes once decoded: the
// header's size decides first.
constexpr qint64 MaximumPictureBytes = 4 * 1024 * 1024;
// Limits each side on its own; at 4 bytes a pixel, a 1024 x 1024 picture takes 4 MiB once decoded.
constexpr int MaximumPictureSide = 1024;

QString translated(const char* key, const char* text)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(text));
}

// Compares text only, so both paths must already be cleaned and use forward slashes. The added
// slash keeps a neighbour out: /p/icons2/a.png is not inside /p/icons. The folder itself does not
// count as inside either.
bool isInside(const QString& path, const QString& folder)
{
    return !path.isEmpty() && !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// An icon whose picture is decoded when it is first drawn (or asked for):
// a window of thousands of icons opens without decoding them, and a grid's
// layout reads only the fixed size hint.
class PackIconItem : public QListWidgetItem
{
public:
    explicit PackIconItem(const QString& picture) : file(picture) {}

    QVariant data(int role) const override
    {
        if (role == Qt::DecorationRole && !file.isEmpty() && !decoded) {
            // Set before the read, so a picture that is missing or refused is not tried again at
            // every repaint.
            decoded = true;
            bool refused = false;
            const QPixmap picture = TBIconListWidget::readPicture(file, &refused);
            if (!picture.isNull())
                icon = QIcon(picture);
            if (refused) {
                // listWidget() is null for an item that is in no list, and the cast then gives
                // null too, so nothing is noted.
                if (auto* grid = qobject_cast<TBIconListWidget*>(listWidget()))
                    grid->notePictureRefused();
            }
        }
        if (role == Qt::DecorationRole)
            return icon.isNull() ? QVariant() : QVariant(icon);
        return QListWidgetItem::data(role);
    }

private:
    const QString file;
    // Mutable because data() is const and yet fills both fields on the first request for the
    // picture.
    mutable bool decoded = false;
    mutable QIcon icon;
};

}  // namespace

TBIconListWidget::TBIconListWidget(const QString& name, const QString& folder, const QString& pack, bool isBuiltIn,
                                   QWidget* parent)
    : QListWidget(parent),
      builtIn(isBuiltIn),
      packName(name),
      iconsFolder(folder),
      packFolder(QDir::toNativeSeparators(pack))
{
    setViewMode(QListView::IconMode);
    setIconSize(QSize(60, 60));
    setSpacing(0);
    // The cell of a 60 px icon, whatever the picture: the library's height rule
    // counts 66 x 67 per icon, and an icon without picture keeps its place.
    setGridSize(QSize(66, 67));
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Base, QColor(38, 38, 38));
    colours.setColor(QPalette::All, QPalette::Text, QColor(230, 230, 230));
    colours.setColor(QPalette::All, QPalette::AlternateBase, QColor(38, 38, 38));
    setPalette(colours);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListWidget { color: rgb(230, 230, 230); background-color: rgb(41, 41, 41); "
                                 "border: none; padding: 0px; }"));

    manifest = Utilities::readPluginManifest(packFolder);
    iconIndex = Utilities::readIconPackIndex(packFolder);
    const QString pictures = packFolder + QDir::separator() + QStringLiteral("icons");
    int outside = 0;
    // Every entry adds an item, even one whose path is rejected, so an item's position in items
    // equals its entry's position in iconIndex.
    for (const QJsonValue& value : qAsConst(iconIndex)) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        // A path that leads out of the pack is neither shown nor chosen: the
        // chosen file is copied into the profile.
        QString file;
        if (!fileInside(pictures, path).isEmpty())
            file = pictures + QDir::separator() + path;
        else
            ++outside;
        auto* item = new PackIconItem(file);
        item->setSizeHint(gridSize());
        // An empty string here marks an icon that mousePressEvent does not choose. The roles after
        // it hold the entry's name and tags.
        item->setData(Qt::UserRole, file);
        item->setData(Qt::UserRole + 1, entry.value(QStringLiteral("name")).toString());
        item->setData(Qt::UserRole + 2, entry.value(QStringLiteral("tags")).toArray());
        addItem(item);
        items.append(item);
    }
    if (outside > 0)
        qWarning().noquote() << "icon pack" << packFolder << ":" << outside
                             << "icons lie outside its icons folder and are left out";
    hide();
}

// Called once for each refused picture; the flag reduces those calls to a single warning for the
// grid.
void TBIconListWidget::notePictureRefused()
{
    if (pictureRefusedNoted)
        return;
    pictureRefusedNoted = true;
    qWarning().noquote() << "icon pack" << packFolder << ": pictures too large to be shown are left without one";
}

// Checks in two steps: first the cleaned text of the path, then, if something is there, its real
// location. A file that does not exist passes on its text alone, so a result does not mean that
// the file can be read.
QString TBIconListWidget::fileInside(const QString& folder, const QString& relative)
{
    if (folder.isEmpty() || relative.isEmpty() || QDir::isAbsolutePath(QDir::fromNativeSeparators(relative)))
        return QString();
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // Cleaning resolves the dots before the comparison: with root /p/icons, "a/../b.png" becomes
    // /p/icons/b.png and passes, while "a/../../b.png" becomes /p/b.png and is refused.
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + QDir::fromNativeSeparators(relative));
    if (!isInside(path, root))
        return QString();
    const QFileInfo info(path);
    // exists() follows links and is false for a broken one, so isSymLink() is asked as well. The
    // canonical path of a broken link is empty, which isInside refuses.
    if (info.exists() || info.isSymLink()) {
        // A link inside the pack may point anywhere.
        const QString rootLocation = QFileInfo(root).canonicalFilePath();
        if (!isInside(info.canonicalFilePath(), rootLocation))
            return QString();
    }
    return QDir::toNativeSeparators(path);
}

QPixmap TBIconListWidget::readPicture(const QString& file, bool* refused)
{
    if (refused)
        *refused = false;
    const QFileInfo info(file);
    if (!info.isFile())
        return QPixmap();
    QImageReader reader(file);
    // Asks for the size before read() decodes anything. A format that cannot tell its size gives
    // an invalid one and is turned away below.
    const QSize size = reader.size();
    if (info.size() > MaximumPictureBytes || !size.isValid() || size.width() > MaximumPictureSide
        || size.height() > MaximumPictureSide) {
        // Tells a picture over the limits from an unreadable one: a 2000 x 10 picture sets
        // refused, a small text file named .png does not.
        if (refused)
            *refused = info.size() > MaximumPictureBytes || size.isValid();
        return QPixmap();
    }
    return QPixmap::fromImage(reader.read());
}

void TBIconListWidget::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton: {
        if (menuShown) {
            // The press that dismisses the context menu chooses nothing.
            menuShown = false;
            event->ignore();
            return;
        }
        // A slot connected to sigSelectIcon may delete this grid, so the base handler runs only if
        // the grid is still there.
        QPointer<TBIconListWidget> self(this);
        if (QListWidgetItem* item = itemAt(event->pos())) {
            const QString file = item->data(Qt::UserRole).toString();
            if (!file.isEmpty())
                emit sigSelectIcon(file, true);
        }
        if (self)
            QListWidget::mousePressEvent(event);
        return;
    }
    case Qt::RightButton:
        if (!builtIn) {
            menuShown = true;
            showContextMenu(event->globalPos());
        }
        event->ignore();
        return;
    default:
        QListWidget::mousePressEvent(event);
    }
}

void TBIconListWidget::showContextMenu(const QPoint& globalPos)
{
    // The menu and the question run loops of their own, during which the store
    // may remove this pack: after each, a grid that is gone does nothing.
    QPointer<TBIconListWidget> self(this);
    const QString name = manifest.value(QStringLiteral("Name")).toString();
    QMenu menu;
    menu.setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } QMenu::spearator { height: 2px; } QMenu::item { "
        "color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 6px; "
        "}QMenu::item:selected { background-color: rgb(0, 120, 255); }QMenu::item QLabel { color: rgb(120, 120, "
        "120); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 3px; }"));
    // The widget action takes ownership of the label and the menu owns the action, so both go when
    // the menu leaves the stack.
    auto* label = new QLabel(name + QLatin1Char(' ') + manifest.value(QStringLiteral("Version")).toString());
    label->setTextFormat(Qt::PlainText);
    auto* title = new QWidgetAction(&menu);
    title->setDefaultWidget(label);
    title->setEnabled(false);
    menu.addAction(title);
    QAction* uninstall = menu.addAction(translated("Uninstall", "卸载..."));
    // Set before the menu opens, so a release() that arrives while it is shown only marks the grid
    // and does not schedule its deletion.
    inNestedLoop = true;
    QAction* chosen = menu.exec(globalPos);
    if (!self)
        return;
    // Stays NoButton when the menu is dismissed or no question is asked, so the test at the end
    // emits nothing.
    CustomMessageBox::Button answer = QMessageBox::NoButton;
    // A pack released while its menu was open is already out of the library, so the question is
    // not asked.
    if (chosen == uninstall && !released) {
        LanguageUtilities* language = LanguageUtilities::instance();
        const QString text = translated("UninstallIconLibraryInfo", "确定要卸载图标库“%1”？").arg(name);
        answer = CustomMessageBox::showWarning(language, nullptr, translated("UninstallIconLibrary", "卸载图标库"),
                                               text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (!self)
            return;
    }
    inNestedLoop = false;
    // Carries out the deletion that release() put off, and drops the user's answer, since the pack
    // has already been taken out.
    if (released) {
        deleteLater();
        return;
    }
    // Emitted as the last step: the receiver may release this grid, and no member is touched
    // afterwards.
    if (answer == QMessageBox::Ok)
        emit sigUninstallIconPack();
}

void TBIconListWidget::release()
{
    hide();
    released = true;
    if (!inNestedLoop)
        deleteLater();
}
