/*
 * A button that lets the user pick an application from a menu rebuilt at each opening. baseItems
 * holds the entries appended by the caller, and items is the same list with the current item
 * inserted second unless it is the first entry. The menu's actions are created in the order of
 * items, so the index of the chosen action leads back to its value. The order of appending
 * matters: the "None" entry comes first, the one that opens the file dialog last, and at least one
 * entry must be there before setCurrentItem is called.
 */
#include "profilepanel/appidentifierselectbutton.h"

#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "utilities.h"
#include "utilitieswindows.h"

#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The default texts are Chinese literals and need fromUtf8; the keys are plain ASCII.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The program a desktop entry starts, found as the desktop finds it: an
// absolute Exec program as it is, a bare name on PATH.
QString desktopEntryProgram(const QString& path)
{
    // splitCommand respects quotes, so "/opt/My App/run" %U in quotes gives /opt/My App/run as its
    // first part. Placeholders and arguments after it are dropped.
    const QStringList command = QProcess::splitCommand(UtilitiesWindows::readDesktopEntry(path).exec);
    if (command.isEmpty())
        return {};
    const QString program = command.first();
    if (QFileInfo(program).isAbsolute())
        return program;
    // Gives an empty string when PATH has no such program, which isProgram then rejects.
    return QStandardPaths::findExecutable(program);
}

// Directories carry the executable bit too, so isFile() is needed beside it.
bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

AppIdentifierSelectButton::AppIdentifierSelectButton(QWidget* parent) : QPushButton(parent)
{
    menu = new QMenu(this);
    menu->setMinimumSize(160, height());
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
        "QMenu::separator { height: 2px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 3px 3px 3px 3px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
        "QMenu QLabel { color: rgb(150, 150, 150); background-color: rgb(71, 71, 71); }"));
    setStyleSheet(QStringLiteral(
        "QPushButton {    background-color: rgb(61, 61, 61);   background-image: url(:/images/select_arrow_down_icon.png);   "
        "background-origin: content;   background-position: right;   background-repeat: no-repeat;   border: 1px "
        "solid rgb(122, 122, 122);   padding-right: 4px;   padding-left: 2px;   text-align: left;   font-size: "
        "12px;   color: rgb(255, 255, 255);}QPushButton:hover { background-color: rgb(71, 71, 71); }"));
}

AppIdentifierSelectButton::~AppIdentifierSelectButton()
{
    menu->clear();
    menu->deleteLater();
}

// Goes into both lists, so the menu is complete even before a current item is set.
void AppIdentifierSelectButton::appendBaseItem(const QString& item)
{
    items.append(item);
    baseItems.append(item);
}

QString AppIdentifierSelectButton::shownText(const QString& item) const
{
    if (!items.isEmpty() && item == items.first())
        return item;
    if (item == QLatin1String("*"))
        return translated("DefaultScene", "默认场景");
    return Utilities::readFileCompleteBaseName(item);
}

void AppIdentifierSelectButton::setCurrentItem(QString item)
{
    if (item.isEmpty())
        return;
    const int k = items.indexOf(item);
    // Starting again from the base list removes the item that the previous call inserted, so items
    // is at most one longer than baseItems.
    items = baseItems;
    current = item;
    if (k == 0) {
        setText(items.value(0));
        setToolTip(QString());
        return;
    }
    // With the base list None, A, Other, setting /usr/bin/x gives None, /usr/bin/x, A, Other.
    items.insert(1, item);
    if (item == QLatin1String("*")) {
        setText(translated("DefaultScene", "默认场景"));
        setToolTip(QString());
        return;
    }
    setText(Utilities::readFileCompleteBaseName(item));
    setToolTip(item);
}

void AppIdentifierSelectButton::showMenu()
{
    if (items.isEmpty())
        return;
    menu->clear();
    QList<QAction*> actions;
    for (const QString& item : items) {
        QAction* action = nullptr;
        // A path that exists is shown by its file name; other entries, such as the first and last
        // captions, keep their text.
        if (item == QLatin1String("*"))
            action = menu->addAction(QIcon(QStringLiteral(":/images/app.png")), translated("DefaultScene", "默认场景"));
        else if (QFileInfo::exists(item))
            action = menu->addAction(QIcon(Utilities::getApplicationIcon(item)), Utilities::readFileCompleteBaseName(item));
        else
            action = menu->addAction(QIcon(Utilities::getApplicationIcon(item)), item);
        actions.append(action);
    }
    // The first group: "None", with the current item on top of the rest when
    // it is another.
    const int firstGroup = current == items.first() ? 1 : 2;
    // In None, /usr/bin/x, A, Other with x current, the line goes above A; with None current it
    // goes right below None. Separators enter only the menu, not actions, so the indexes still
    // match items.
    if (firstGroup < actions.size())
        menu->insertSeparator(actions.at(firstGroup));
    // The running programs end at the separator index, counted in the base
    // items; the current item inserted second moves them down by one.
    const int runningEnd = separatorIndex + (items.size() - baseItems.size());
    // With a separatorIndex of 5 the line goes before action 5, or before action 6 when a current
    // item was inserted. The range test leaves out a line at the very top or past the end.
    if (runningEnd > 0 && runningEnd < actions.size())
        menu->insertSeparator(actions.at(runningEnd));

    // Brought up to date before the menu opens, because the choice is compared with the button's
    // text below.
    setText(shownText(current));

    int longest = 0;
    for (int i = 1; i < actions.size(); ++i) {
        if (actions.at(i)->text().size() > actions.at(longest)->text().size())
            longest = i;
    }
    // The longest entry is picked by character count and only that one is measured. The 64 extra
    // pixels leave room beside the text, and the menu is never narrower than the button.
    menu->setMinimumWidth(qMax(menu->fontMetrics().horizontalAdvance(actions.at(longest)->text()) + 64, width()));
    menu->adjustSize();

    // Blocks until the menu closes and returns null when it is dismissed.
    QAction* chosen = menu->exec(mapToGlobal(rect().bottomLeft()));
    if (!chosen || chosen->text() == text())
        return;
    const int index = actions.indexOf(chosen);
    QString value;
    // The last entry is recognised by its position, not its text, and opens the file dialog
    // instead of being a value itself.
    if (index == actions.size() - 1)
        value = chooseOtherProgram();
    else if (index >= 0)
        value = items.at(index);
    if (value.isEmpty())
        return;
    setCurrentItem(value);
    // Emitted here and not in setCurrentItem, so setting the item from code raises no signal.
    emit sigOptionsChanged(current);
}

// Returns an empty string both when the dialog is cancelled and when the file is unsuitable, the
// latter after an error message. showMenu then keeps the current item.
QString AppIdentifierSelectButton::chooseOtherProgram()
{
    const QString filters = translated("AllFile", "所有文件") + QStringLiteral(" (*);;") + translated("App", "应用")
                            + QStringLiteral(" (*.desktop)");
    const QString path =
        TBStandardDialogs::getOpenFileName(nullptr, translated("SelectApp", "选择应用"), Utilities::getOpenFilePath(), filters);
    if (path.isEmpty())
        return {};
    // Stored before the file is checked, so the folder is remembered even if the choice is
    // refused.
    Utilities::setOpenFilePath(QFileInfo(path).absolutePath());
    // A binding is compared with the executable paths of running programs: a
    // desktop entry stands for the program it starts.
    if (path.endsWith(QLatin1String(".desktop"))) {
        // An entry with Exec=viewer %f yields the full path of viewer as found on PATH, and that
        // path, not the entry's own, becomes the value.
        const QString program = desktopEntryProgram(path);
        if (isProgram(program))
            return program;
    } else if (isProgram(path)) {
        return path;
    }
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                translated("NotAnApplication", "所选文件不是应用程序。"));
    return {};
}

// The base class handler is not called, so a mouse press does not put the button in its pressed
// state. The menu's minimum width is matched to the button here and set again in showMenu.
void AppIdentifierSelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (menu->width() != width())
        menu->setMinimumWidth(width());
}

// The menu opens on release. As QPushButton's own handler is bypassed, a mouse click emits no
// clicked(); sigOptionsChanged reports the outcome.
void AppIdentifierSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        showMenu();
}
