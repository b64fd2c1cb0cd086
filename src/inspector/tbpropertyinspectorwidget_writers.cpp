// The writers of the native pages: titles and fonts through the key cell's
// title setters, and values, web addresses, texts and files through the one
// settings flow (store into the cell, which saves the profile, and remember
// the edit in the profile store).
#include "inspector/tbpropertyinspectorwidget.h"

#include "dialogs/tbstandarddialogs.h"
#include "editors/mouseeventpluginwidget.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbdroptextedit.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "youtube/youtubepluginwidget.h"

#include <QAudioDeviceInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QMovie>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>
#include <QUrl>
#include <QtConcurrent>

#include <numeric>

using namespace InspectorPageKit;

// Writes the titles, fonts, addresses, texts, files, sound and knob values of the native pages
// into the bound key cell. writeSetting is the common way in for a single key: it returns false
// without saving when there is no cell or the value is already stored, and otherwise passes it to
// putSettings. Title and font slots use the cell's own setters and then refreshBoundCell. File
// choices go through takeApplicationEntry, except sound files, which get no key image. Slots that
// affect a playing sound signal the cell before storing the new value.
bool TBPropertyInspectorWidget::writeSetting(const QString& key, const QJsonValue& value, bool remember)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell || cell->settings().value(key) == value)
        return false;
    putSettings({{key, value}}, remember);
    return true;
}

// ---- Title and fonts -------------------------------------------------------------------

void TBPropertyInspectorWidget::titleChanged()
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell || !cell->isUserTitleEnabled())
        return;
    const QString text = titleEdit->toPlainText();
    // An equal text ends here, so filling the edit with the cell's own title causes no save and no
    // redraw.
    if (text == cell->title(0))
        return;
    cell->setTitle(text);
    // An item's title shows in the multi-action list, not on the key.
    if (multiActionMode && subActionRow != -1) {
        emit sigMultiActionItemTitleChanged(text, subActionRow);
        return;
    }
    refreshBoundCell(cell);
}

// This slot and the font slots up to changedFontColor share one pattern: set the value on the
// cell, then refresh so that the key, the icon box and the device agree. They do not compare with
// the old value, so each call with a bound cell redraws it.
void TBPropertyInspectorWidget::clickedNoShowTitle(Qt::CheckState state)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setShowTitle(state);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::clickedFontPositionButton(int flag)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setTitleAlignment(flag);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::changedFontFamily(QString fontFamily)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setFontFamily(fontFamily);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::changedFontSize(int value)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setFontSize(value);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::clickedBoldButton(bool isBlod)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setBold(isBlod);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::clickedItalicButton(bool isItalic)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setItalic(isItalic);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::clickedUnderLineButton(bool isUnderLine)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setUnderline(isUnderLine);
        refreshBoundCell(cell);
    }
}

void TBPropertyInspectorWidget::changedFontColor(QColor color)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        cell->setTitleColor(color);
        refreshBoundCell(cell);
    }
}

// ---- Web, text and boxes ---------------------------------------------------------------

void TBPropertyInspectorWidget::webUrlChanged(QString newUrl)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell || cell->path() == newUrl)
        return;
    QJsonObject settings = cell->settings();
    settings.insert(QStringLiteral("path"), newUrl);
    cell->setSettings(settings);
    const QUrl url(newUrl, QUrl::TolerantMode);
    // The address has been stored by now, so a half-typed one is not lost. An empty or malformed
    // one stops here, because no site can be taken from it to look up an icon.
    if (!url.isValid())
        return;
    // The port stays with the host: another port is another server.
    QString site = url.host(QUrl::FullyDecoded);
    // Text without a scheme is parsed as a path and leaves the host empty, so the whole text
    // serves as the site. Otherwise the port is added if the address names one, port() being -1
    // when it does not: host myhost with port 8080 gives "myhost:8080".
    if (site.isEmpty())
        site = newUrl;
    else if (url.port() != -1)
        site += QLatin1Char(':') + QString::number(url.port());
    iconBox->tryToGetWebUrlIconUseLink(site, QString());
    TBProfileManager::instance()->setActionTmpSettings({{cell->actionData().coordinates, settings}});
}

void TBPropertyInspectorWidget::webCheckStateChanged(int checkState)
{
    // The box and the setting are opposites: "openInBrowser" is true while the box is unchecked.
    writeSetting(QStringLiteral("openInBrowser"), checkState == Qt::Unchecked);
}

void TBPropertyInspectorWidget::textEditContentChanged()
{
    const QString text = pastedTextEdit->toPlainText().left(textLengthLimit);
    if (!boundCell())
        return;
    // The counter is updated before writeSetting, which may find nothing to store. It counts the
    // cut text, so it does not go past textLengthLimit even when the editor holds more.
    setTextCounter(text.size());
    writeSetting(QStringLiteral("pastedText"), text);
}

void TBPropertyInspectorWidget::textCheckStateChanged(int checkState)
{
    // Anything but unchecked counts as on, including a partly checked box.
    writeSetting(QStringLiteral("isSendingEnter"), checkState != Qt::Unchecked);
}

void TBPropertyInspectorWidget::useCopyAndPasteStateChanged(int checkState)
{
    writeSetting(QStringLiteral("useCopyAndPaste"), checkState != Qt::Unchecked);
}

bool TBPropertyInspectorWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const bool shown = event->type() == QEvent::Show;
        if (watched == boardAnimationLabel) {
            // The animation runs only while its label is visible. Pausing rather than stopping
            // lets it continue from the same frame when the page is shown again.
            if (QMovie* movie = boardAnimationLabel->movie())
                movie->setPaused(!shown);
        } else if (watched == pageNumberPage && pageCountTimer) {
            if (shown) {
                // The count is refreshed at once because the timer first fires only after a full
                // interval; until then the page would show an old number. Hiding the page stops
                // the timer, so nothing is counted in the background.
                refreshPageCount();
                pageCountTimer->start();
            } else {
                pageCountTimer->stop();
            }
        }
    }
    // The password is readable only while the pointer rests on the eye label; leaving it masks the
    // field again. The base class call at the end does not swallow the event, so the label still
    // receives it.
    if (watched == passwordEyeLabel) {
        if (event->type() == QEvent::Enter)
            passwordLineEdit->setEchoMode(QLineEdit::Normal);
        else if (event->type() == QEvent::Leave)
            passwordLineEdit->setEchoMode(QLineEdit::Password);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Files -----------------------------------------------------------------------------

void TBPropertyInspectorWidget::takeApplicationEntry(TBActionCanvasLabel* cell, const QString& path, bool withImage,
                                                     bool rememberFolder)
{
    const ApplicationData entry = TBActionCanvasLabel::applicationEntryFromPath(path);
    cell->setApplicationData(entry);
    if (rememberFolder)
        Utilities::setOpenFilePath(entry.folderPath);
    // The image name is relative to the cell's profile, and imageFilePath turns it into the path
    // to write to. An entry without an icon gets the name "Images/btn_launch" instead, and no file
    // is written for it.
    if (withImage) {
        QString name = TBProfileManager::instance()->getNewImageFileName(cell->profilePath(), QStringLiteral("png"));
        if (entry.icon.isNull())
            name = QStringLiteral("Images/btn_launch");
        else if (!entry.icon.save(cell->imageFilePath(name), "PNG", 100))
            qWarning() << "cannot write the application's key image" << cell->imageFilePath(name);
        cell->setStateImage(name);
    }
    titleEdit->setPlainText(entry.baseName);
}

void TBPropertyInspectorWidget::filePathChanged(QTextEdit* pathEdit)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    const QString text = pathEdit->toPlainText();
    if (text == cell->path())
        return;
    // The path edits share this slot, and the pointer tells them apart. A sound is stopped before
    // its file changes, and only the open and close pages also give the key an application image.
    if (pathEdit == audioPathEdit)
        emit cell->sigStopAudioPlay(cell->actionID());
    takeApplicationEntry(cell, text, pathEdit == openPathEdit || pathEdit == closePathEdit, true);
    // Comes after the entry has been taken; if that already stored the same path, writeSetting
    // finds it equal and does not save twice.
    writeSetting(QStringLiteral("path"), text, false);
}

// Joins the filters with ";;", the separator Qt's file dialogs expect. Cancelling gives an empty
// string, which the callers must test before using the result.
QString TBPropertyInspectorWidget::chooseFile(const QStringList& filters, const QString& startFolder)
{
    return TBStandardDialogs::getOpenFileName(nullptr, translated("SelectFile", "选择文件"), startFolder,
                                              filters.join(QStringLiteral(";;")));
}

void TBPropertyInspectorWidget::selectDir()
{
    const QString folder = TBStandardDialogs::getExistingDirectory(nullptr, translated("SelectDir", "选择文件夹"),
                                                                   Utilities::getOpenFilePath(),
                                                                   QFileDialog::ShowDirsOnly);
    // The cell is looked up after the dialog has closed, not before, since the bound key may have
    // changed or gone while it was open. The other file choosers keep the same order.
    TBActionCanvasLabel* cell = boundCell();
    if (folder.isEmpty() || !cell)
        return;
    takeApplicationEntry(cell, folder, true, true);
    openPathEdit->setPlainText(folder);
}

void TBPropertyInspectorWidget::selectFile()
{
    // Applications and shortcuts are desktop entries here; programs carry no suffix.
    const QString file = chooseFile({translated("AllFile", "所有文件") + QStringLiteral(" (*)"),
                                     translated("App", "应用程序") + QStringLiteral(" (*.desktop)")},
                                    Utilities::getOpenFilePath());
    TBActionCanvasLabel* cell = boundCell();
    if (file.isEmpty() || !cell)
        return;
    takeApplicationEntry(cell, file, true, true);
    openPathEdit->setPlainText(file);
}

void TBPropertyInspectorWidget::selectFileExe()
{
    const QString file =
        chooseFile({translated("App", "应用程序") + QStringLiteral(" (*)")}, Utilities::getOpenFilePath());
    TBActionCanvasLabel* cell = boundCell();
    if (file.isEmpty() || !cell)
        return;
    // The folder is not remembered here, unlike in selectFile, so picking a program to close
    // leaves the starting folder of the open dialogs alone.
    takeApplicationEntry(cell, file, true, false);
    closePathEdit->setPlainText(file);
}

void TBPropertyInspectorWidget::selectAudioFile()
{
    const QString file = TBStandardDialogs::getOpenFileName(
        nullptr, translated("SelectAudioFile", "选择音频文件"), Utilities::getSelectAudioFilePath(),
        translated("Audio", "音频") + QStringLiteral(" ( *.mp3 *.wav *.mp4 *.m4a *.m4b *.m4p *.mov *.aiff *.flac )"));
    TBActionCanvasLabel* cell = boundCell();
    if (file.isEmpty() || !cell)
        return;
    // Playback of the old file is stopped before the cell takes the new one. The sound dialog
    // remembers its folder separately from the other file dialogs.
    emit cell->sigStopAudioPlay(cell->actionID());
    const ApplicationData entry = TBActionCanvasLabel::applicationEntryFromPath(file);
    cell->setApplicationData(entry);
    Utilities::setSelectAudioFilePath(entry.folderPath);
    titleEdit->setPlainText(entry.baseName);
    audioPathEdit->setPlainText(file);
}

// ---- Sound, mouse, vMix and YouTube values -------------------------------------------

void TBPropertyInspectorWidget::audioPlayTypeChanged(int actionType)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        emit cell->sigStopAudioPlay(cell->actionID());
        writeSetting(QStringLiteral("actionType"), actionType);
    }
}

void TBPropertyInspectorWidget::audioOutputDeviceChanged(QAudioDeviceInfo device)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        emit cell->sigStopAudioPlay(cell->actionID());
        // Only the device's name is stored, not the device object, so whoever plays the sound has
        // to find the device by name.
        writeSetting(QStringLiteral("outputType"), device.deviceName());
    }
}

void TBPropertyInspectorWidget::volumeChanged(int volume)
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        // The cast avoids integer division, which would give 0 below the maximum. With a slider
        // maximum of 100, a volume of 40 is sent as 0.4, while the setting keeps the slider value
        // 40. The sound is adjusted while it plays, not stopped.
        emit cell->sigAdjustAudioPlayVolume(cell, cell->actionID(), double(volume) / volumeSlider->maximum());
        writeSetting(QStringLiteral("volume"), volume);
    }
}

void TBPropertyInspectorWidget::amountOfWheelMovementChanged(int amountOfWheelMovement)
{
    writeSetting(QStringLiteral("amountOfWheelMovement"), amountOfWheelMovement);
}

void TBPropertyInspectorWidget::vMixShortcutChanged(int vMixShortcutIndex)
{
    writeSetting(QStringLiteral("shortcutIdx"), vMixShortcutIndex);
}

void TBPropertyInspectorWidget::youtubeChatMessageChanged(QString message)
{
    writeSetting(QStringLiteral("chatmessage"), message);
}

void TBPropertyInspectorWidget::onKnobCoordinateChanged(int x, int y)
{
    // Both coordinates go into one putSettings call, so a move is saved and remembered as a single
    // edit.
    putSettings({{QStringLiteral("xCoordinateKnob"), x}, {QStringLiteral("yCoordinateKnob"), y}}, true);
}

void TBPropertyInspectorWidget::onKnobEventChanged(int eventIndex)
{
    // putSettings would ignore a missing cell by itself; this test also keeps the page from
    // switching without one. Event 0 shows the wheel page and 1 the move page, and the button is
    // reset to 0 along with the event.
    if (!boundCell())
        return;
    putSettings({{QStringLiteral("mouseEventIndexKnob"), eventIndex}, {QStringLiteral("mouseButtonIndexKnob"), 0}},
                true);
    if (eventIndex == 0)
        mouseEventWidget->showKnobWheelPage(0);
    else if (eventIndex == 1)
        mouseEventWidget->showKnobMovePage();
}

void TBPropertyInspectorWidget::onModifierSettingChanged(QMap<QString, bool> modifiers)
{
    QJsonObject values;
    // Modifiers that are off are written as false rather than left out, because putSettings
    // merges: a key that is missing here would keep its earlier true.
    for (auto it = modifiers.cbegin(); it != modifiers.cend(); ++it)
        values.insert(it.key(), it.value());
    putSettings(values, true);
}

void TBPropertyInspectorWidget::getCurrentMouseCoordinate(int x, int y)
{
    // isVisibleTo asks whether the mouse page would show if the inspector itself did, so
    // coordinates are ignored while another page is in front.
    if (mouseEventWidget->isVisibleTo(this))
        mouseEventWidget->updateCurrentCoordinateDisplay(x, y);
}

void TBPropertyInspectorWidget::sendYouTubeChatMessage(QString message)
{
    if (message.isEmpty()) {
        qCritical().noquote() << "无法将空的消息发送到YouTube";
        return;
    }
    youTubePanel->sendChatMessage(message);
}

// ---- The open-apps reload --------------------------------------------------------------

void TBPropertyInspectorWidget::reloadApplications()
{
    if (QSysInfo::productType() == QLatin1String("windows") && QSysInfo::productVersion().startsWith(u'7'))
        emit sigPrintLog(QStringLiteral("The OS is Windows 7."));
    const QJsonArray applications = Utilities::installedApplicationEntries(true);
    const Utilities::InstalledApplications installed = Utilities::installedApplications();
    {
        // Emptying and refilling the combo box changes its current index and would run the appId
        // writer once or more on a half-built list. With signals blocked, the reset is stored
        // once, below, together with the new application list. An old index could name a different
        // application in the new list, hence the return to 0.
        const QSignalBlocker quiet(appComboBox);
        appComboBox->clear();
        appComboBox->addItems(installed.names);
        appComboBox->setCurrentIndex(0);
    }
    if (TBActionCanvasLabel* cell = boundCell())
        cell->setSettings({{QStringLiteral("appId"), 0}, {QStringLiteral("applications"), applications}});
}
