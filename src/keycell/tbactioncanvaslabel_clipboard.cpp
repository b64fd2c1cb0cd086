// Copying a key's action and pasting it onto other keys, and the key's context
// menu. A copy is a QMimeData without formats, known by its object name and
// read through its properties; it never leaves the running program. Canvas
// cells copy into the main window's copy list, the slot cells of the trigger
// editor use the system clipboard.
#include "keycell/tbactioncanvaslabel.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "mainwindow/tbmainwindowservices.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QWidgetAction>

namespace {

const QString CopyName = QStringLiteral("tbCopyAction");
const char* const ActionProperty = "tbActionData";
const char* const MainProfileProperty = "tbActionMainTBProfilePath";
const QString ImageProperty = QStringLiteral("tbActionCustomImageFilePath");

QString translated(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

void showError(const char* key, const char* chinese)
{
    LanguageUtilities* language = LanguageUtilities::instance();
    CustomMessageBox::showError(language, nullptr, translated("Error", "错误"), translated(key, chinese),
                                QMessageBox::Ok, QMessageBox::NoButton);
}

bool isManifestOnlyForMultiActions(const QString& uuid)
{
    TBPluginManager* manager = TBPluginManager::instance();
    return manager && ActionData::fromJson(manager->actionManifest(uuid)).OnlySupportedInMultiActions;
}

} // namespace

// ---- The copy list ---------------------------------------------------------------------------

TBMainWindowServices* TBActionCanvasLabel::copyListOwner() const
{
    const auto* display = device ? qobject_cast<TBDeviceDisplayWidget*>(device->parent()) : nullptr;
    return display ? display->getMainWindowServices() : nullptr;
}

// ---- Copying --------------------------------------------------------------------------------

void TBActionCanvasLabel::copyAction()
{
    if (m_actionData.UUID.isEmpty() || m_actionData.UUID == TBBuiltInActions::BackToParent)
        return;
    if (triggerSlotIndex != -1) {
        copyToClipboard();
        return;
    }
    TBMainWindowServices* window = copyListOwner();
    if (!window)
        return;
    window->clearCopiedActions();
    createCopyMimeData(window->copyList());
}

// The file a copy carries for state i: the legacy per-key image first, else
// the state's image in the Images folder; empty when neither exists.
QString TBActionCanvasLabel::copiedImagePath(int stateIndex)
{
    const QString name = stateImage(stateIndex, false);
    const QString image = name.isEmpty() ? QString() : imageFilePath(name);
    const QString legacy = customImageFilePath(QStringLiteral("state0.png"));
    if (QFileInfo::exists(legacy))
        return legacy;
    return !image.isEmpty() && QFileInfo::exists(image) ? QDir::toNativeSeparators(image) : QString();
}

QMimeData* TBActionCanvasLabel::newCopy()
{
    auto* copy = new QMimeData;
    copy->setObjectName(CopyName);
    if (m_actionData.Controller.isEmpty())
        m_actionData.Controller = m_controller;
    copy->setProperty(ActionProperty, QVariant(Utilities::actionDataToJson(m_actionData)));
    copy->setProperty(MainProfileProperty, mainProfilePath);
    return copy;
}

void TBActionCanvasLabel::createCopyMimeData(QList<QMimeData*>& list)
{
    if (m_actionData.UUID.isEmpty())
        return;
    QMimeData* copy = newCopy();
    list.append(copy);
    for (int i = 0; i < states().size(); ++i) {
        const QString path = copiedImagePath(i);
        if (!path.isEmpty())
            copy->setProperty((ImageProperty + QString::number(i)).toUtf8().constData(), path);
    }
}

void TBActionCanvasLabel::copyToClipboard()
{
    QMimeData* copy = newCopy();
    const QString path = copiedImagePath(0);
    if (!path.isEmpty())
        copy->setProperty(ImageProperty.toUtf8().constData(), path);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The clipboard owns the copy from here.
    clipboard->setMimeData(copy);
}

// ---- Pasting --------------------------------------------------------------------------------

void TBActionCanvasLabel::pasteAction()
{
    if (m_actionData.UUID == TBBuiltInActions::BackToParent)
        return;
    if (triggerSlotIndex != -1) {
        pasteFromClipboard();
        return;
    }
    TBMainWindowServices* window = copyListOwner();
    if (window && !window->copyList().isEmpty())
        pasteFromMimeData(window->copyList().first(), false);
}

// Steps shared by both forms up to the release of the old action: false when
// the copy does not fit this cell or its folder cannot come along.
bool TBActionCanvasLabel::acceptCopy(const QObject* copy, ActionData& action)
{
    using namespace TBBuiltInActions;
    if (!copy || copy->objectName() != CopyName)
        return false;
    action = Utilities::actionDataFromJson(copy->property(ActionProperty).toJsonObject());
    if (action.Controller != m_controller || isManifestOnlyForMultiActions(action.UUID))
        return false;

    if (action.UUID == OpenChild) {
        if (TBModelCatalogue::row(deviceModel()).noNestedFolders && m_profileKey != currentProfileName) {
            showError("CanNotAddDir", "无法在当前位置添加文件夹操作！");
            return false;
        }
        TBProfileManager* store = TBProfileManager::instance();
        const QString childName = action.Settings.value(QStringLiteral("ProfileUUID")).toString();
        const QString sourceMain = copy->property(MainProfileProperty).toString();
        bool copied = false;
        if (!store->getFolderProfileData(childName, sourceMain).manifest.object().isEmpty()) {
            const QString newName = store->getNewTBProfileName(currentProfileName);
            action.Settings.insert(QStringLiteral("ProfileUUID"), newName);
            copied = store->copyFolderActionProfile(sourceMain, childName, mainProfilePath, newName);
        }
        if (!copied) {
            QGuiApplication::clipboard()->clear();
            showError("PasteFaild", "粘贴失败，因为动作已经被删除！");
            return false;
        }
    }

    // A carousel may be showing one of its steps: the goodbye is the action's own.
    subActionIndex = -1;
    stopRepeatLoops();
    m_pluginTitle.clear();
    pluginImageBytes.clear();
    pluginImageFlag = 0;
    sayGoodbye();
    return true;
}

// Copies the source into the profile's Images folder under a new name; the
// new name, or "" when there is no source file.
QString TBActionCanvasLabel::copyImageIn(const QString& source)
{
    if (source.isEmpty() || !QFileInfo::exists(source))
        return QString();
    const QString name =
        TBProfileManager::instance()->getNewImageFileName(m_profilePath, QFileInfo(source).suffix());
    Utilities::copyFile(source, imageFilePath(name), true);
    return name;
}

// Every source is copied before the old action's files go: a copy pasted onto
// the key it came from names those very files.
void TBActionCanvasLabel::takeInImages(ActionData& action, const QMap<int, QString>& sources)
{
    QMap<int, QString> fresh;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QString name = copyImageIn(it.value());
        if (!name.isEmpty())
            fresh.insert(it.key(), name);
    }
    if (fresh.isEmpty())
        return;
    deleteActionImageFiles();
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        if (it.key() >= action.States.size())
            continue;
        QJsonObject state = action.States.at(it.key()).toObject();
        state.insert(QStringLiteral("Image"), it.value());
        action.States.replace(it.key(), state);
    }
}

void TBActionCanvasLabel::bindPasted(ActionData action)
{
    TBProfileManager* store = TBProfileManager::instance();
    action.ActionID = store->getNewActionID();
    setActionData(action);
    store->onInsertAction(m_profileKey, m_profilePath, m_actionData);
    refreshKeyOnDevice();
}

bool TBActionCanvasLabel::pasteFromMimeData(QObject* copy, bool showInspector)
{
    ActionData action;
    if (!acceptCopy(copy, action))
        return false;
    QMap<int, QString> sources;
    for (int i = 0; i < action.States.size(); ++i) {
        const QString path = copy->property((ImageProperty + QString::number(i)).toUtf8().constData()).toString();
        if (!path.isEmpty())
            sources.insert(i, path);
    }
    takeInImages(action, sources);
    bindPasted(action);
    if (m_actionData.UUID == TBBuiltInActions::Carousel && !carouselTimer) {
        createCarouselTimer();
        carouselTimer->start();
    }
    if (showInspector)
        emit sigShowActionPropertyInspectorWidget(this);
    return true;
}

void TBActionCanvasLabel::pasteFromClipboard()
{
    const QMimeData* copy = QGuiApplication::clipboard()->mimeData();
    ActionData action;
    if (!acceptCopy(copy, action))
        return;
    const QString stateKey = QStringLiteral("State");
    const int target = action.Settings.contains(stateKey) ? action.Settings.value(stateKey).toInt() : action.State;
    // An index past the states still gets its file copied, but no state names it.
    const QString source = copy->property(ImageProperty.toUtf8().constData()).toString();
    takeInImages(action, source.isEmpty() ? QMap<int, QString>() : QMap<int, QString>{{target, source}});
    bindPasted(action);
    if (triggerSlotIndex != -1)
        emit sigActionTrigger(m_actionData);
    emit sigShowActionPropertyInspectorWidget(this);
}

// ---- Keys -----------------------------------------------------------------------------------

void TBActionCanvasLabel::keyPressEvent(QKeyEvent* event)
{
    // Canvas cells leave Ctrl+C and Ctrl+V to the main window.
    if (m_actionData.UUID != TBBuiltInActions::BackToParent && event->modifiers() == Qt::ControlModifier
        && triggerSlotIndex != -1) {
        if (event->key() == Qt::Key_C)
            copyToClipboard();
        else if (event->key() == Qt::Key_V)
            pasteFromClipboard();
    }
    QLabel::keyPressEvent(event);
}

void TBActionCanvasLabel::keyReleaseEvent(QKeyEvent* event)
{
    QLabel::keyReleaseEvent(event);
}

// ---- The context menu -----------------------------------------------------------------------

bool TBActionCanvasLabel::isPasteAvailable() const
{
    const QMimeData* copy = QGuiApplication::clipboard()->mimeData();
    if (copy && copy->objectName() == CopyName) {
        const ActionData action = Utilities::actionDataFromJson(copy->property(ActionProperty).toJsonObject());
        if (action.Controller == m_controller && !isManifestOnlyForMultiActions(action.UUID))
            return true;
    }
    TBMainWindowServices* window = copyListOwner();
    return window && window->copyList().size() == 1;
}

void TBActionCanvasLabel::showMenu()
{
    QFile styleFile(QStringLiteral(":/qss/QMenu.qss"));
    const QString style = styleFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(styleFile.readAll()) : QString();
    styleFile.close();
    auto* menu = new QMenu;
    menu->clear();
    menu->setStyleSheet(style);

    const auto addEntry = [this, menu](const QString& text, bool enabled, void (TBActionCanvasLabel::*slot)()) {
        if (enabled) {
            QAction* action = menu->addAction(text);
            connect(action, &QAction::triggered, this, slot);
            return action;
        }
        // A disabled entry is a plain label: no hover, no shortcut.
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(new QLabel(text, menu));
        action->setEnabled(false);
        menu->addAction(action);
        return static_cast<QAction*>(action);
    };
    const bool holdsAction = !m_actionData.UUID.isEmpty();
    addEntry(translated("Copy", "拷贝        Ctrl+C"), holdsAction, &TBActionCanvasLabel::copyAction);
    addEntry(translated("Paste", "粘贴        Ctrl+V"), isPasteAvailable(), &TBActionCanvasLabel::pasteAction);
    if (holdsAction) {
        menu->addSeparator();
        addEntry(translated("Delete", "删除"), true, &TBActionCanvasLabel::requestDeleteAction)->setFont(QFont());
    }
    menu->exec(QCursor::pos());
    menu->clear();
    menu->deleteLater();
}
