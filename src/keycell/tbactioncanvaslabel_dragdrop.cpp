// What a cell accepts when something is dragged onto it, and the three drops:
// an action from the action list, another cell, and a file from the desktop.
#include "keycell/tbactioncanvaslabel.h"

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbkeyimagemodels.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "mainwindow/tbquerydialog.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// dragEnterEvent and dropEvent tell drags apart by the object name of the mime data. An action
// from the list arrives with the first name already set; a cell's data is given the second by the
// cell that accepts it.
const QString ActionListDrag = QStringLiteral("tbAction");
const QString CellDrag = QStringLiteral("tbActionCanvasLabel");


// QJsonArray stores values, so the three entries are independent copies of one parsed template.
// Filling in one slot later leaves the other two empty.
QJsonArray threeEmptyHotkeys()
{
    const QJsonObject entry = QJsonDocument::fromJson(TBBuiltInActions::EmptyHotkey).object();
    return QJsonArray{entry, entry, entry};
}

} // namespace

// Shared by all cells of the running program. It turns false once the greyed icons are written, so
// later drops skip that work.
bool TBActionCanvasLabel::firstInstalledApplicationsDrop = true;

// ---- Acceptance -------------------------------------------------------------------------

// The cell's own drag: its data is the cell's child as well.
bool TBActionCanvasLabel::isOwnDrag(const QDropEvent* event) const
{
    // Both handlers ask this. Past this check, dropCell would swap the cell with itself and say
    // goodbye to its action twice.
    return event->source() == this || event->mimeData()->parent() == this;
}

// Decides what a later drop will do: it leaves either dragAccepted with a path in applicationData,
// for a file, or dragMimeData, for an action or a cell. dropEvent reads only these members and
// does not inspect the dragged data again.
void TBActionCanvasLabel::dragEnterEvent(QDragEnterEvent* event)
{
    if (isOwnDrag(event)) {
        event->ignore();
        return;
    }
    // Both are cleared before any test. A value left from an earlier drag would send the next drop
    // to the wrong handler, since dropEvent looks at dragAccepted first.
    dragAccepted = false;
    dragMimeData = nullptr;
    // The accepting cell marks a cell drag by the data's name; the data belongs
    // to the drag, which lives until the drop returns.
    QMimeData* data = const_cast<QMimeData*>(event->mimeData());
    const QString model = deviceModel();

    if (data->objectName() == ActionListDrag) {
        const ActionData action(data->property("tbActionData").toJsonObject());
        if (TBKeyImageModels::isW7(model)) {
            using namespace TBBuiltInActions;
            TBProfileManager* store = TBProfileManager::instance();
            const bool pageKey = action.UUID == PagePrevious || action.UUID == PageNext;
            // On these models a key that turns pages is refused unless the profile has at least
            // two, and profile rotation is refused unless there are two profiles. With one page,
            // size() is 1 and the drag is ignored; with two it goes on to the controller check.
            if ((pageKey && store->getPages(currentProfileName, mainProfilePath)
                                    .value(QStringLiteral("Pages"))
                                    .toArray()
                                    .size()
                                < 2)
                || (action.UUID == ProfileRotate && store->profileCount < 2)) {
                event->ignore();
                return;
            }
        }
        // An action that lists no controllers counts as a key action. An empty list therefore fits
        // a Keypad cell but neither a Knob nor a SecondaryScreen cell.
        const bool fits = action.Controllers.isEmpty() ? m_controller == QLatin1String("Keypad")
                                                       : action.Controllers.contains(QJsonValue(m_controller));
        if (!fits) {
            event->ignore();
            return;
        }
        dragMimeData = data;
        event->accept();
        return;
    }

    const QString text = data->text();
    const QString path = Utilities::localFileOfDrag(data);
    if (path.isEmpty() && text.isEmpty()) {
        event->ignore();
        return;
    }
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // Files, folders and links become an action that opens them, and only keys take those.
        if (m_controller != QLatin1String("Keypad")) {
            event->ignore();
        } else if (info.exists() && (info.isFile() || info.isDir())) {
            dragAccepted = true;
            // applicationData may still describe the last file dropped here, with its link already
            // resolved to targetPath. Dragging that same target again keeps the stored path; any
            // other file replaces it.
            if (applicationData.targetPath.isEmpty() || applicationData.targetPath != path)
                applicationData.path = path;
            dragIsSymlink = false;
            event->accept();
        } else if (info.isSymLink()) {
            // A link whose target is gone: the link itself is what opens.
            dragAccepted = true;
            applicationData.path = path;
            applicationData.targetPath = path;
            dragIsSymlink = true;
            event->accept();
        } else {
            dragIsSymlink = false;
            event->ignore();
        }
        return;
    }

    // A key onto a key, a knob onto a knob; drags of other widgets and programs
    // have no cell as parent.
    const auto* source = qobject_cast<TBActionCanvasLabel*>(data->parent());
    // A null source means the data was not made by a cell. The controller test keeps an action
    // from landing on a kind of control it was not bound to.
    if (!source || source->m_controller != m_controller) {
        event->ignore();
        return;
    }
    if (text != CellDrag && (applicationData.targetPath.isEmpty() || applicationData.targetPath != text))
        applicationData.path = text;
    dragMimeData = data;
    // dropEvent finds its way to dropCell by this name, so it must be set before the drag is
    // accepted.
    data->setObjectName(CellDrag);
    event->accept();
}

// ---- Drop entry and exit -------------------------------------------------------------------

void TBActionCanvasLabel::dropEvent(QDropEvent* event)
{
    if (isOwnDrag(event) || m_actionData.UUID == TBBuiltInActions::BackToParent) {
        event->ignore();
        return;
    }
    // A drop wakes a dimmed or sleeping deck.
    if (device && device->isHidDeviceOpen()) {
        device->resetScreenOffTimer(-1);
        device->sendWakeUpScreenPack();
    }
    emit sigPrintLog(QStringLiteral(" --<this action dropEvent 1 "));
    // Must come before the handlers below, because each of them may send the old action's goodbye.
    subActionIndex = -1;

    // A handler returns false when it has already settled the event itself, after a refusal or a
    // cancelled question, and the cell is then not selected. If no handler applies, done stays
    // true and the cell is still selected.
    bool done = true;
    if (dragAccepted)
        done = dropFile(event);
    else if (dragMimeData && dragMimeData->objectName() == ActionListDrag)
        done = dropActionFromList(event);
    else if (dragMimeData && dragMimeData->objectName() == CellDrag)
        done = dropCell(event);
    if (!done)
        return;
    if (!selected)
        select();
    event->accept();
}

// Asks whether the present action may be replaced. Callers test the user's setting first, so this
// shows the dialog each time it is called. It changes no action; a false result must stop the drop
// before anything is released.
bool TBActionCanvasLabel::confirmReplace()
{
    LanguageUtilities* language = LanguageUtilities::instance();
    const TBQueryDialog::Texts texts{
        TBCoreConfiguration::getSoftwareName(),
        language->translate(QStringLiteral("SureRelpaceOperation"), QStringLiteral("确定要替换当前操作？")),
        language->translate(QStringLiteral("AskNoMore"), QStringLiteral("不再询问")),
        language->translate(QStringLiteral("Replace"), QStringLiteral("替换")),
        language->translate(QStringLiteral("Cancel"), QStringLiteral("取消")),
        QStringLiteral("askNoMore"),
        QStringLiteral("replaceButton"),
        QStringLiteral("cancelButton")};
    bool askNoMore = false;
    if (!TBQueryDialog::ask(texts, &askNoMore))
        return false;
    // The tick counts only together with a yes. Cancelling with the box ticked leaves the question
    // switched on.
    if (askNoMore)
        Utilities::setShowReplaceActionQuery(false);
    return true;
}

// Tells whether a record is shown as a greyed placeholder. The image name decides when there is
// one, and the state's isGrey flag only when there is none. With applicationImage set, an OpenApps
// record is judged by the icon of its chosen application instead of its state image.
bool TBActionCanvasLabel::isGreyedState(const ActionData& record, bool applicationImage)
{
    // State is an index that may lie outside States. With two states, 1 reads the second, while 2
    // or -1 gives an empty object, which has neither image nor flag and so counts as not greyed.
    const QJsonObject state = record.State >= 0 && record.State < record.States.size()
                                  ? record.States.at(record.State).toObject()
                                  : QJsonObject();
    QString image = state.value(QStringLiteral("Image")).toString();
    if (applicationImage && record.UUID == TBBuiltInActions::OpenApps) {
        const QJsonArray apps = record.Settings.value(QStringLiteral("applications")).toArray();
        const int appId = record.Settings.value(QStringLiteral("appId")).toInt();
        // An appId outside the list clears the image, so the answer falls back to isGrey. With
        // three applications, 0 to 2 are read and 3 is not.
        image = appId >= 0 && appId < apps.size()
                    ? apps.at(appId).toObject().value(QStringLiteral("image")).toString()
                    : QString();
    }
    // This matches the suffix that installedApplicationEntries gives the icons it greys, such as
    // tool_grey.jpg.
    if (!image.isEmpty())
        return image.contains(QLatin1String("_grey"));
    return state.value(QStringLiteral("isGrey")).toBool(false);
}

// ---- What the drops share -------------------------------------------------------------------

void TBActionCanvasLabel::sayGoodbye()
{
    // All three messages describe the action the cell holds at this moment, so this has to run
    // before setActionData or resetAction replaces it. Copying, deleting and dropping share it.
    emit sigWillDisappearForPrivatePluginAction(actionUUID(), context());
    sendWillDisappear();
    sendWillDisappearToSubActions({});
}

void TBActionCanvasLabel::stopCarousel()
{
    if (!carouselTimer)
        return;
    carouselTimer->stop();
    delete carouselTimer;
    // The null pointer marks that no carousel runs. It makes a second call harmless and lets
    // pasteFromMimeData see that it has to create a timer.
    carouselTimer = nullptr;
}

// The old action's plugin hears willDisappear before the new one is bound, and
// a folder takes its child profile with it.
void TBActionCanvasLabel::releaseOldAction()
{
    stopRepeatLoops();
    stopCarousel();
    m_pluginTitle.clear();
    pluginImageBytes.clear();
    pluginImageFlag = 0;
    sayGoodbye();
    // Cleared only after the goodbye, which has to go out while the record is still whole. UUID
    // and Settings stay, since the folder check below needs them.
    m_actionData.ActionID.clear();
    if (m_actionData.UUID == TBBuiltInActions::OpenChild)
        TBProfileManager::instance()->removeFolderActionProfile(
            m_actionData.Settings.value(QStringLiteral("ProfileUUID")).toString(), currentProfileName);
}

// ---- An action from the action list ---------------------------------------------------------

bool TBActionCanvasLabel::dropActionFromList(QDropEvent* event)
{
    using namespace TBBuiltInActions;
    emit sigPrintLog(QStringLiteral("右侧拖放 "));
    TBProfileManager* store = TBProfileManager::instance();
    ActionData action(dragMimeData->property("tbActionData").toJsonObject());
    action.ActionID = store->getNewActionID();

    // Checked before the old action is touched, so a refused folder leaves the key as it was. On
    // models without nested folders, a cell whose page is not the profile itself is already inside
    // a folder or on another page.
    if (action.UUID == OpenChild && TBModelCatalogue::row(deviceModel()).noNestedFolders
        && m_profileKey != currentProfileName) {
        LanguageUtilities* language = LanguageUtilities::instance();
        CustomMessageBox::showError(
            language, nullptr, language->translate(QStringLiteral("Error"), QStringLiteral("错误")),
            language->translate(QStringLiteral("CanNotAddDir"), QStringLiteral("无法在当前位置添加文件夹操作！")),
            QMessageBox::Ok, QMessageBox::NoButton);
        event->ignore();
        return false;
    }

    if (!m_actionData.UUID.isEmpty()) {
        // A greyed placeholder is replaced without asking.
        if (Utilities::isShowReplaceActionQuery() && !greyedNoReplaceQuery && !confirmReplace()) {
            emit sigShowSelectActionTipsWidget();
            event->accept();
            return false;
        }
        // Nothing is given up until the user has agreed. The image files go after the release and
        // before the new action is bound, while m_actionData still describes the old one.
        releaseOldAction();
        deleteActionImageFiles();
    }

    emit sigPrintLog(action.UUID + QStringLiteral(" --<this action UUid 2 "));
    // Has to follow releaseOldAction: for a carousel this starts the timer, which stopCarousel
    // would delete again, and for a folder it creates a child profile, which a cancelled drop
    // would leave behind.
    action.Settings = defaultSettings(action);
    QJsonArray states;
    for (const QJsonValue& state : qAsConst(action.States))
        states.append(rewrittenState(state.toObject(), action.UUID));
    action.States = states;

    setActionData(action);
    // What gets stored is the record as the cell holds it after binding, not the one that was
    // dragged. The same copy then goes to every page below.
    const ActionData bound = m_actionData;
    store->onInsertAction(m_profileKey, m_profilePath, bound);
    if (action.UUID == PageChange && m_controller == QLatin1String("Knob")
        && TBModelCatalogue::row(deviceModel()).pageKnobOnEveryPage) {
        const QStringList names = store->getAllPageTBProfileNames();
        const QStringList paths = store->getAllPageProfilePaths();
        // The two lists are walked in step, and the shorter one sets the limit. Four names with
        // three paths would store the knob on three pages.
        for (int i = 0; i < qMin(names.size(), paths.size()); ++i)
            store->onInsertAction(names.at(i), paths.at(i), bound);
    }
    refreshKeyOnDevice();
    if (triggerSlotIndex != -1)
        emit sigActionTrigger(m_actionData);
    emit sigShowActionPropertyInspectorWidget(this);
    return true;
}

// Returns the settings a freshly dropped action starts with; an action without a row keeps those
// it came with. It does more than return a value: depending on the kind it starts the carousel
// timer, fills action.Actions or creates a folder's child profile on disk. Call it once per drop.
QJsonObject TBActionCanvasLabel::defaultSettings(ActionData& action)
{
    using namespace TBBuiltInActions;
    const DropDefaults* row = dropDefaultsOf(action.UUID);
    if (!row)
        return action.Settings;
    switch (row->kind) {
    case DropSettings::Json:
        return QJsonDocument::fromJson(row->json).object();
    case DropSettings::Hotkeys:
        return {{"Coalesce", true}, {"Hotkeys", threeEmptyHotkeys()}, {"hotkeyRadioButtonIndex", -1}};
    case DropSettings::HotkeySwitch:
        return {{"Coalesce", true}, {"Index", 0}, {"Hotkeys", threeEmptyHotkeys()}};
    case DropSettings::InstalledApps:
        return {{"appId", 0}, {"applications", installedApplicationEntries()}};
    case DropSettings::Carousel:
        // Made before the binding, so its step time is read from the cell's
        // action of this moment.
        createCarouselTimer();
        carouselTimer->start();
        return action.Settings;
    case DropSettings::TriggerSlots:
        // The steps live in Actions, not in Settings, so they are written through the reference.
        // Three empty objects stand for three slots without an action.
        action.Actions = QJsonArray{QJsonObject(), QJsonObject(), QJsonObject()};
        return action.Settings;
    case DropSettings::ChildProfile:
        break;
    }

    // A child profile needs an existing parent. Without one the action keeps its own settings and
    // no profile is created.
    if (m_profilePath.isEmpty() || !QFile::exists(m_profilePath)) {
        qCritical() << "Error, can not find current profile!";
        return action.Settings;
    }
    if (currentProfileName.isEmpty() || mainProfilePath.isEmpty())
        return action.Settings;
    TBProfileManager* store = TBProfileManager::instance();
    const QString profileModel = store->getProfileData(m_profileKey, m_profilePath).deviceUUID;
    // The child profile gets the model recorded in the page it belongs to. Only when that model is
    // not supported does the model of the connected cell take its place.
    const QString model = TBCoreConfiguration::isSupportThisDevice(profileModel) ? profileModel : deviceModel();
    return {{"ProfileUUID", store->createFolderActionProfile(model, currentProfileName).profileName}};
}

QJsonArray TBActionCanvasLabel::installedApplicationEntries()
{
    // The coloured list is what the dropped action receives on each path through this method. The
    // greyed list is a side product, kept in the profile manager.
    const QJsonArray list = Utilities::installedApplicationEntries(false);
    emit sigPrintLog(QStringLiteral("加载完成apps ，%1 ").arg(list.size()));
    if (!firstInstalledApplicationsDrop)
        return list;
    // The first drop of the run also makes the greyed icons the store's
    // application list shows.
    const Utilities::InstalledApplications apps = Utilities::installedApplications();
    QJsonArray greyList;
    // Entry i of the list and icon i of the second call belong together, so both calls must give
    // the applications in the same order.
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list.at(i).toObject();
        QString grey = QDir::fromNativeSeparators(entry.value(QStringLiteral("image")).toString());
        // Drops a dot and a three-letter extension before the new ending is added: icons/tool.png
        // becomes icons/tool, then icons/tool_grey.jpg. An extension of another length would be
        // cut in the wrong place.
        grey.chop(4);
        grey = QDir::cleanPath(grey + QStringLiteral("_grey.jpg"));
        apps.icons.value(i).convertToFormat(QImage::Format_Grayscale8).save(grey);
        QJsonObject greyEntry = entry;
        greyEntry.insert(QStringLiteral("image"), QDir::toNativeSeparators(grey));
        greyList.append(greyEntry);
    }
    TBProfileManager::instance()->applicationList = {{"appId", 0}, {"applications", greyList}};
    firstInstalledApplicationsDrop = false;
    return list;
}

// Older manifests name the title keys differently.
QJsonObject TBActionCanvasLabel::rewrittenState(const QJsonObject& state, const QString& uuid) const
{
    // Works on a copy, so the caller has to store the result. A state without the old names passes
    // through unchanged, apart from the knob picture below.
    QJsonObject out = state;
    const auto rename = [&out](const char* from, const char* to, const std::function<QJsonValue(QJsonValue)>& convert) {
        const QString key = QString::fromLatin1(from);
        // A missing old name must not create the new one, which would overwrite a value already
        // there with a converted empty one.
        if (!out.contains(key))
            return;
        out.insert(QString::fromLatin1(to), convert(out.value(key)));
        out.remove(key);
    };
    rename("TitleShow", "ShowTitle", [](const QJsonValue& v) { return QJsonValue(v.toString()); });
    rename("FFamily", "FontFamily", [](const QJsonValue& v) { return QJsonValue(v.toString()); });
    rename("FStyle", "FontStyle", [](const QJsonValue& v) { return QJsonValue(v.toString()); });
    // The size may be stored as text or as a number: "12" and 12 both become 12. Text that is not
    // a number becomes 0.
    rename("FSize", "FontSize", [](const QJsonValue& v) {
        return QJsonValue(v.toString().isEmpty() ? v.toInt() : v.toString().toInt());
    });
    rename("FUnderline", "FontUnderline", [](const QJsonValue& v) { return QJsonValue(v.toBool(false)); });

    // On this model's knobs, these two actions show their own knob picture, which replaces any
    // image the manifest names.
    if (TBKeyImageModels::isW6(deviceModel()) && m_controller == QLatin1String("Knob")) {
        const TBBuiltInActions::Traits* traits = TBBuiltInActions::traits(uuid);
        if (traits && traits->knobFace
            && (uuid == TBBuiltInActions::Hotkey || uuid == TBBuiltInActions::Microphone))
            out.insert(QStringLiteral("Image"), QString::fromLatin1(traits->knobFace));
    }
    return out;
}

// ---- Another cell ----------------------------------------------------------------------------

void TBActionCanvasLabel::carryLegacyImages(ActionData& action, const TBActionCanvasLabel* from,
                                            const QString& toProfile) const
{
    // state0.png is a fixed name whose file is found by profile, column and row. On another cell
    // the same name would point to a different file, so each such image gets a name of its own.
    // Other image names are left alone.
    for (int i = 0; i < action.States.size(); ++i) {
        QJsonObject state = action.States.at(i).toObject();
        if (state.value(QStringLiteral("Image")).toString() != QLatin1String("state0.png"))
            continue;
        // An empty result means no file was carried over, and the state then keeps its old name.
        const QString fresh = carryLegacyImage(from->m_profilePath, from->m_column, from->m_row, toProfile);
        if (fresh.isEmpty())
            continue;
        state.insert(QStringLiteral("Image"), fresh);
        action.States.replace(i, state);
    }
}

// The source side of a drop is read and written on the source cell's own page:
// the two cells may show different pages, decks or editors.
bool TBActionCanvasLabel::dropCell(QDropEvent* event)
{
    Q_UNUSED(event);
    using namespace TBBuiltInActions;
    auto* source = qobject_cast<TBActionCanvasLabel*>(dragMimeData->parent());
    // With no source cell there is nothing to swap. True lets dropEvent select this cell and
    // accept the event.
    if (!source)
        return true;
    TBProfileManager* store = TBProfileManager::instance();

    // Both timers stop before the actions change places, so neither can fire on a cell that
    // already holds the other's action.
    if (m_actionData.UUID == Carousel)
        stopCarousel();
    if (source->m_actionData.UUID == Carousel)
        source->stopCarousel();

    // Read afresh: the drag's loop may have rebound either cell meanwhile.
    ActionData moved = source->m_actionData;
    source->sayGoodbye();
    ActionData displaced = m_actionData;
    sayGoodbye();

    // Done on the two copies before binding, so that both cells and the store receive the new
    // names. Each record goes to the profile of the cell it is moving to.
    carryLegacyImages(moved, source, m_profilePath);
    carryLegacyImages(displaced, this, source->m_profilePath);

    // What a plugin last set travels with its action.
    std::swap(m_pluginTitle, source->m_pluginTitle);
    std::swap(pluginImageBytes, source->pluginImageBytes);
    std::swap(pluginImageFlag, source->pluginImageFlag);

    setActionData(moved);
    source->setActionData(displaced);

    if (m_actionData.UUID == Carousel) {
        createCarouselTimer();
        carouselTimer->start();
    }
    // The greyed flags belong to the cell, not to the action. Left set, greyedNoReplaceQuery would
    // let the next drop from the list replace an ordinary action without asking.
    if (!isGreyedState(m_actionData)) {
        greyedNoDrag = false;
        greyedNoMenu = false;
        greyedNoReplaceQuery = false;
    }

    const bool targetHolds = !m_actionData.UUID.isEmpty();
    const bool sourceHolds = !source->m_actionData.UUID.isEmpty();
    // Every page holds the page-change knob at the same place; it moves on all
    // of them at once, which is only meaningful when both cells show one page.
    const bool pageKnob = m_controller == QLatin1String("Knob")
                          && TBModelCatalogue::row(deviceModel()).pageKnobMovesOnEveryPage
                          && source->m_profileKey == m_profileKey && source->m_profilePath == m_profilePath;

    // From here on the cells already hold their new actions, so targetHolds and sourceHolds
    // describe the result of the swap. Target full and source empty means an action was moved to a
    // free place. When both are empty, nothing is stored or sent to the deck.
    if (targetHolds && !sourceHolds) {
        if (pageKnob && m_actionData.UUID == PageChange) {
            storePageKnobOnEveryPage(source);
            uploadTwoKeys(source);
        } else {
            // The new place is written before the old one is removed. If the run ended between the
            // two, the action would be stored twice rather than lost.
            store->onInsertAction(m_profileKey, m_profilePath, m_actionData);
            refreshKeyOnDevice();
            store->onRemoveAction(source->m_profileKey, source->m_profilePath, source->m_column, source->m_row);
            source->clearKeyOnDevice();
        }
    } else if (!targetHolds && sourceHolds) {
        // The mirror case: an empty cell was dragged onto a full one, so the action goes to the
        // source's place and this cell is cleared.
        store->onInsertAction(source->m_profileKey, source->m_profilePath, source->m_actionData);
        source->refreshKeyOnDevice();
        store->onRemoveAction(m_profileKey, m_profilePath, m_column, m_row);
        clearKeyOnDevice();
    } else if (targetHolds && sourceHolds) {
        // A greyed placeholder is not carried over: it leaves its page.
        TBActionCanvasLabel* greyed = isGreyedState(source->m_actionData, true) ? source
                                      : isGreyedState(m_actionData, true)      ? this
                                                                                : nullptr;
        if (greyed) {
            // The cell named here is the one that holds the placeholder after the swap, which is
            // the opposite of where it was before. Its entry is removed first, and resetAction
            // then empties the UUID so that the loop below skips it.
            store->onRemoveAction(greyed->m_profileKey, greyed->m_profilePath, greyed->m_column, greyed->m_row);
            greyed->resetAction();
            greyed->clearKeyOnDevice();
        }
        if (pageKnob && (m_actionData.UUID == PageChange || source->m_actionData.UUID == PageChange)) {
            storePageKnobOnEveryPage(source);
        } else {
            // An emptied placeholder is not stored back as an empty entry.
            for (TBActionCanvasLabel* cell : {this, source}) {
                if (!cell->m_actionData.UUID.isEmpty())
                    store->onInsertAction(cell->m_profileKey, cell->m_profilePath, cell->m_actionData);
            }
        }
        uploadTwoKeys(source);
    }

    if (triggerSlotIndex != -1)
        emit sigActionTrigger(m_actionData);
    emit sigShowActionPropertyInspectorWidget(this);
    return true;
}

// The page-change knob swaps places with whatever each page of the profile
// holds at its other position.
void TBActionCanvasLabel::storePageKnobOnEveryPage(TBActionCanvasLabel* source)
{
    TBProfileManager* store = TBProfileManager::instance();
    // Called after the swap, so the cell holding the knob is its new place and the other cell is
    // its old one.
    const bool targetIsKnob = m_actionData.UUID == TBBuiltInActions::PageChange;
    const TBActionCanvasLabel* knobCell = targetIsKnob ? this : source;
    const TBActionCanvasLabel* otherCell = targetIsKnob ? source : this;
    const QStringList names = store->getAllPageTBProfileNames();
    const QStringList paths = store->getAllPageProfilePaths();
    for (int i = 0; i < qMin(names.size(), paths.size()); ++i) {
        // Read before the knob is written over it. If the knob moves from column 0 to column 2,
        // this fetches what the page has at column 2, and the last step stores that at column 0.
        ActionData other = store->onGetAction(names.at(i), paths.at(i), knobCell->m_column, knobCell->m_row);
        // onInsertAction is given no column or row, so the record's coordinates have to name the
        // new place. With the old ones it would be written back over the knob.
        other.coordinates = otherCell->m_actionData.coordinates;
        store->onInsertAction(names.at(i), paths.at(i), knobCell->m_actionData);
        // A page with nothing at the knob's new place has nothing to take back.
        if (other.UUID.isEmpty())
            store->onRemoveAction(names.at(i), paths.at(i), otherCell->m_column, otherCell->m_row);
        else
            store->onInsertAction(names.at(i), paths.at(i), other);
    }
}

// Both keys in one queue with one finish command; the signals wait until the
// upload mutex is released, so that a receiver may upload again.
void TBActionCanvasLabel::uploadTwoKeys(TBActionCanvasLabel* source)
{
    ImageStruct targetPacket;
    ImageStruct sourcePacket;
    {
        // The lock covers building both packets and queueing them, so no other upload that takes
        // this mutex comes between the two keys. The packets are declared outside because the
        // signals below still need their data.
        QMutexLocker locker(&keyImageUploadMutex());
        uploading = true;
        source->uploading = true;
        targetPacket = keyImagePacket();
        sourcePacket = source->keyImagePacket();
        if (device && device->isHidDeviceOpen()) {
            QList<ImageStruct> list;
            for (const ImageStruct& packet : {targetPacket, sourcePacket}) {
                // A cell without picture data adds nothing to the queue; the other key is still
                // sent.
                if (!packet.data.isEmpty())
                    list.append(packet);
            }
            // One finish command closes the whole batch, so it comes after both pictures.
            // Secondary screen cells are queued without it.
            if (m_controller != QLatin1String("SecondaryScreen"))
                list.append(device->getFinishCommand());
            device->appendSendData(list, false);
        }
    }
    emitPendingSignals();
    source->emitPendingSignals();
    emit sigSendImageData(m_actionData.ActionID, m_actionLocation, m_column, m_row,
                          dataUrlPayload(targetPacket.data));
    emit source->sigSendImageData(source->m_actionData.ActionID, source->m_actionLocation, source->m_column,
                                  source->m_row, dataUrlPayload(sourcePacket.data));
}

// ---- A file, folder or link from the desktop --------------------------------------------------

bool TBActionCanvasLabel::dropFile(QDropEvent* event)
{
    using namespace TBBuiltInActions;
    // Without a path there is nothing to open, so the drop ends here and the present action stays.
    if (applicationData.path.isEmpty()) {
        emit sigShowSelectActionTipsWidget();
        event->accept();
        return false;
    }
    TBProfileManager* store = TBProfileManager::instance();
    if (!m_actionData.UUID.isEmpty()) {
        if (Utilities::isShowReplaceActionQuery() && !confirmReplace()) {
            emit sigShowSelectActionTipsWidget();
            event->accept();
            return false;
        }
        // Must run before Settings is overwritten below: for a folder, ProfileUUID in the old
        // settings is the only way to find the child profile to remove.
        releaseOldAction();
    }

    // The record is rewritten field by field: what is not named here (a
    // multi-action's steps among them) stays.
    ActionData record = m_actionData;
    record.ActionID = store->getNewActionID();
    applicationData = applicationEntryFromPath(applicationData.path);
    // Saves the icon in the profile's Images folder and returns the name the state should carry. A
    // path without an icon gets the built-in launch picture, and no file is written.
    const auto keyImage = [this, store](const QPixmap& icon) {
        const QString name = store->getNewImageFileName(m_profilePath, QStringLiteral("png"));
        if (icon.isNull())
            return QStringLiteral("Images/btn_launch");
        icon.save(imageFilePath(name), "PNG", 100);
        return name;
    };
    QString image = keyImage(applicationData.icon);
    QJsonObject settings{{"path", applicationData.targetPath}};
    // A link without a target cannot be resolved, so path and icon come from the link itself, and
    // isCmd is set to tell this case apart.
    if (dragIsSymlink) {
        settings.insert(QStringLiteral("path"), applicationData.path);
        applicationData.icon = Utilities::getApplicationIcon(applicationData.path);
        image = keyImage(applicationData.icon);
        settings.insert(QStringLiteral("isCmd"), true);
    }
    record.Settings = settings;
    // The new record has a single state, so an index left over from the old action, such as 1,
    // would point past it.
    record.State = 0;
    record.States = QJsonArray{QJsonObject{
        {"Image", image},
        {"MultiActionImage", ""},
        {"Name", ""},
        {"Title", applicationData.baseName},
        {"ShowTitle", true},
        {"TitleColor", "#ffffff"},
        {"TitleAlignment", "bottom"},
        {"FontFamily", Utilities::getApplicationFontFamily()},
        {"FontStyle", "Regular"},
        {"FontSize", TBModelCatalogue::row(deviceModel()).titleFontSize},
        {"FontUnderline", false},
    }};
    record.Icon = QStringLiteral("Images/launch_white");
    record.Name = QStringLiteral("Open");
    record.Tooltip = QStringLiteral("Open an app, file or folder");
    record.UUID = OpenProgram;
    // The record began as a copy of the old action, so its inspector path would otherwise stay
    // with the new one.
    record.PropertyInspectorPath.clear();
    record.SupportedInMultiActions = true;
    record.DisableCaching = false;
    record.VisibleInActionsList = false;

    setActionData(record);
    // Stores m_actionData rather than record, so the profile holds what the cell holds after
    // binding. The key is drawn only after that.
    store->onInsertAction(m_profileKey, m_profilePath, m_actionData);
    refreshKeyOnDevice();
    if (triggerSlotIndex != -1)
        emit sigActionTrigger(m_actionData);
    emit sigShowActionPropertyInspectorWidget(this);
    return true;
}
