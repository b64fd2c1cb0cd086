// The one-shot upload of the current profile into the storage of the deck
// that keeps its keys itself.
#include "canvas/tbactioncanvaswidget.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dataformatconversion.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbdeviceaddress.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

namespace {

// One lock at file level, so uploads from different canvases also take turns. It is held from
// reading the profile until the packets are handed to the device, which keeps two uploads from
// interleaving.
QMutex settingsSendMutex;

// The key is read as Latin-1 and the text as UTF-8, because the text holds Chinese characters.
// Without a language object the Chinese title and text are shown as they are.
void showTip(const char* textKey, const char* text)
{
    LanguageUtilities* language = LanguageUtilities::instance();
    const QString title = QStringLiteral("提示");
    const QString body = QString::fromUtf8(text);
    CustomMessageBox::showInformation(language, nullptr,
                                      language ? language->translate(QStringLiteral("Tips"), title) : title,
                                      language ? language->translate(QString::fromLatin1(textKey), body) : body,
                                      QMessageBox::Ok);
}

} // namespace

// Stops at the first display widget that holds this device; a device that no widget holds is
// passed over silently.
void TBActionCanvasWidget::refreshDisplay(TBDevice* tmpDevice)
{
    for (TBDeviceDisplayWidget* widget : qAsConst(displayWidgets)) {
        if (widget->getDevice() == tmpDevice) {
            widget->refreshDisplay();
            return;
        }
    }
}

void TBActionCanvasWidget::sendSettingsToDevice()
{
    const QString model = Utilities::getCurrentDevice();
    // Decks that do not keep profiles leave without a message, since there is nothing to upload to
    // them.
    if (!TBModelCatalogue::row(model).storesProfiles)
        return;
    TBDeviceDisplayWidget* widget = getCurrentDisplayWidget();
    if (!widget) {
        showTip("MakeSureDeviceConnedted", "请确保已连接设备！");
        return;
    }
    // A display widget alone does not mean a connection: the packets need an open HID device.
    TBDevice* device = widget->getDevice();
    if (!device || !device->isHidDeviceOpen())
        return;

    QMutexLocker lock(&settingsSendMutex);
    TBProfileManager* store = TBProfileManager::instance();
    if (!store)
        return;
    const QString mainPath = store->getCurrentProfilePath();
    const ProfileData profile = store->getProfileData(store->getCurrentProfileName(), mainPath);
    const QList<ActionData> actions = profile.actionList();
    if (actions.isEmpty()) {
        // Released before the message is shown, so that the mutex is not held while the user reads
        // it.
        lock.unlock();
        showTip("PleaseSetOperations", "请先配置相关操作，再进行保存！");
        return;
    }

    // A hidden cell renders each action the way the deck will show it.
    auto* scratch = new TBActionCanvasLabel(device, nullptr);
    scratch->setActionLocation(TBActionCanvasLabel::DetachedLocation);
    scratch->hide();
    QList<ImageStruct> packets;
    // Appends one packet for the action and returns its key index, from which the caller derives
    // the layer of a folder's content. The hidden cell is reused for each action, so setActionData
    // has to come before composeKeyImage, or the packet would carry the picture of the action
    // before it.
    auto packetFor = [&](const ActionData& action, int layer) {
        scratch->setActionData(action);
        ImageStruct packet;
        packet.packetType = ImageStruct::SettingsPacket;
        packet.value1 = Utilities::getKeyIndexByCoordinates(model, action.coordinates);
        packet.value2 = layer;
        // An action without a picture is only logged; its packet still goes, with the JSON but
        // without image data.
        const QImage image = scratch->composeKeyImage(true);
        if (image.isNull())
            emit sigPrintLog(QStringLiteral("无法获取图标数据"));
        else
            packet.data =
                DataFormatConversion::QPixmapToQByteArrayUseQBuffer(QPixmap::fromImage(image), "JPG", -1, false, 0);
        const QJsonObject json{{"Position", action.coordinates}, {"Name", action.Name},
                               {"Settings", action.Settings},    {"State", action.State},
                               {"States", action.States},        {"UUID", action.UUID}};
        packet.bytes1 = QJsonDocument(json).toJson(QJsonDocument::Compact);
        packets.append(packet);
        return packet.value1;
    };

    // The current profile goes out on layer 1 and the content of a folder on its key index plus 1:
    // a folder on key index 3 sends its actions with layer 4. Only one level is followed, so a
    // folder inside a folder is sent as a key without its content.
    for (const ActionData& action : actions) {
        const int folderKey = packetFor(action, 1);
        if (action.UUID != TBBuiltInActions::OpenChild)
            continue;
        const QString child = action.Settings.value(QStringLiteral("ProfileUUID")).toString();
        const QString folder = TBPages::pageFolder(mainPath, child);
        // The folder key itself is already in the list at this point; only its content is skipped.
        if (folder.isEmpty())
            continue;
        const ProfileData childProfile = store->getProfileData(child, folder);
        for (const ActionData& childAction : childProfile.actionList())
            packetFor(childAction, folderKey + 1);
    }
    scratch->deleteLater();

    // A half-typed address could make the deck unreachable on the network: it
    // goes only when every member it holds is well-formed.
    const QJsonDocument address = TBDeviceAddress::readDeviceAddressFile();
    QString badMember;
    // An empty address document matches neither branch, and a malformed one only leaves out the
    // address packet: the keys are uploaded in both cases.
    if (!address.isEmpty() && !TBDeviceAddress::isWellFormed(address.object(), &badMember)) {
        qWarning().noquote() << "The device address is not sent: its" << badMember << "is not well-formed";
    } else if (!address.isEmpty()) {
        ImageStruct packet;
        packet.packetType = ImageStruct::NetworkAddress;
        packet.bytes1 = address.toJson(QJsonDocument::Compact);
        packets.append(packet);
    }
    // Has to stay the last packet, behind the keys and the address, because it tells the deck that
    // the upload is complete.
    packets.append(device->getUploadFinishedCommand());

    // The count covers every packet, not just the keys: 15 keys, an address and the closing
    // command make 17. It is announced before the packets are handed over.
    emit sigShowUploadProgressDialog(device, packets.size());
    device->insertSettings(packets);
}
