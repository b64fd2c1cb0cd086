// The store page's frames: dispatch, the questions put to the user, and "hello".
#include "TBStore/tbstore.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSysInfo>
#include <QUrl>

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "language/languageutilities.h"
#include "utilities.h"

namespace {

QString translated(const QString& key, const QString& defaultText)
{
    return LanguageUtilities::instance()->translate(key, defaultText);
}

// The version the store page knows this program by.
const char* const storeProtocolVersion = "2.10.187.1230";

using Request = void (TBStore::*)(const QString& module, const QString& title, const QString& url);

}  // namespace

// Handles a frame at once, or queues it while a question is open. The box in ask() runs an event
// loop, so this slot can be entered again while an earlier call is still inside handleMessage. The
// inner call only appends and returns, and the outer one works through the queue once its own
// frame is finished.
void TBStore::onMessageReceived(QString message)
{
    // One question at a time: what the page sends meanwhile waits its turn.
    if (asking) {
        // A full queue turns the newest frame away, so the ones already waiting keep their order.
        if (waitingFrames.size() >= maximumWaitingFrames) {
            qWarning().noquote() << "Store: a frame was dropped while a question is open; already"
                                 << maximumWaitingFrames << "waiting";
            return;
        }
        waitingFrames.append(message);
        return;
    }
    // Handling a frame can end with this object destroyed, so self has to be tested before asking
    // or waitingFrames is read again.
    const QPointer<TBStore> self(this);
    handleMessage(message);
    // Frames that arrive during a question raised from this loop go to the end of the same list,
    // so they are handled here too, in order of arrival.
    while (self && !asking && !waitingFrames.isEmpty())
        handleMessage(waitingFrames.takeFirst());
}

// Reads one frame and runs the branch for its event. Missing or wrongly typed fields come out as
// empty strings or an empty object, so each branch must cope with an empty module, title or url.
// For example, a frame with the event "registerIndex" and the module "m" ends in sendHello("m").
void TBStore::handleMessage(const QString& message)
{
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    // Text that does not parse gives a null document, which is dropped here without an answer, as
    // is a top-level array.
    if (!document.isObject())
        return;
    const QJsonObject frame = document.object();
    const QString module = frame.value(QStringLiteral("tessaboardStoreModule")).toString();
    const QString event = frame.value(QStringLiteral("tessaboardStoreEvent")).toString();
    const QJsonObject payload = frame.value(QStringLiteral("payload")).toObject();
    const QString url = payload.value(QStringLiteral("url")).toString().trimmed();
    const QString title = payload.value(QStringLiteral("title")).toString();

    // Built once and kept. The handlers share one signature, so a further request needs only an
    // entry here. An event found neither here nor in the branches below yields a null member
    // pointer, and the frame is ignored.
    static const QHash<QString, Request> requests{
        {QStringLiteral("requestInstallPlugin"), &TBStore::requestInstallPlugin},
        {QStringLiteral("requestUninstallPlugin"), &TBStore::requestUninstallPlugin},
        {QStringLiteral("requestInstallIconPack"), &TBStore::requestInstallIconPack},
        {QStringLiteral("requestUninstallIconPack"), &TBStore::requestUninstallIconPack},
        {QStringLiteral("requestDownloadAudio"), &TBStore::requestDownloadAudio},
        {QStringLiteral("requestDeleteAudio"), &TBStore::requestDeleteAudio},
        {QStringLiteral("requestInstallScenes"), &TBStore::requestInstallScenes},
    };

    if (event == QLatin1String("registerIndex")) {
        sendHello(module);
    } else if (event == QLatin1String("showTessaBoard")) {
        emit sigShowTessaBoard();
    } else if (event == QLatin1String("openLibrary")) {
        Utilities::openFileUrl(Utilities::getAudioPath());
    } else if (event == QLatin1String("openUrl")) {
        // Only web schemes are passed on. An address without a scheme gives an empty string here
        // and is logged instead of opened.
        const QString scheme = QUrl(url).scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            Utilities::openWebUrl(url);
        else
            qWarning().noquote() << "Store: the page asked to open an address that is no web page:" << url;
    } else if (event == QLatin1String("downloadCompleted")) {
        onPageDownloadCompleted(payload.value(QStringLiteral("downloadFilePath")).toString());
    } else if (const Request request = requests.value(event)) {
        (this->*request)(module, title, url);
    }
}

// Blocks until the user answers; title replaces %1 in the translated text. After Answer::Gone the
// object no longer exists, so the caller must return without touching a member.
TBStore::Answer TBStore::ask(const QString& key, const QString& defaultText, const QString& title)
{
    // Set before the box opens, because frames delivered by its event loop are queued only while
    // this is true.
    asking = true;
    // The box runs an event loop of its own, in which the window may go.
    const QPointer<TBStore> self(this);
    const auto answer = CustomMessageBox::showQuestion(
        LanguageUtilities::instance(), nullptr, translated(QStringLiteral("Store"), QStringLiteral("商店")),
        translated(key, defaultText).arg(title), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    // With the object gone, even resetting asking would write to freed memory.
    if (!self)
        return Answer::Gone;
    asking = false;
    // Any result but Ok counts as declined.
    return answer == QMessageBox::Ok ? Answer::Confirmed : Answer::Declined;
}

void TBStore::reply(const QString& module, const QString& event, const QJsonObject& payload)
{
    sendMessage({{QStringLiteral("tessaboardStoreModule"), module},
                 {QStringLiteral("tessaboardStoreEvent"), event},
                 {QStringLiteral("payload"), payload}});
}

// Answers the module that registered with what the page needs to start: the device, edition,
// language, display and cached data.
void TBStore::sendHello(const QString& module)
{
    const QString device = Utilities::getCurrentDevice();
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    // A language set in the model's row wins; an empty one falls back to the edition's language
    // code in the payload below.
    const QString storeLanguage = TBModelCatalogue::row(device).storeLanguage;

    // Read only: a missing cache stays missing.
    QString cacheData;
    QFile cache(storeCacheFilePath());
    if (cache.open(QIODevice::ReadOnly)) {
        // The cache is parsed and written out again, so the page gets compact JSON or an empty
        // string. A file holding { "a": 1 } is sent as {"a":1}, while an empty or broken file is
        // treated like a missing one.
        const QJsonDocument document = QJsonDocument::fromJson(cache.readAll());
        if (!document.isNull())
            cacheData = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }

    const QJsonObject payload{
        {QStringLiteral("device"), device},
        {QStringLiteral("softwareUUID"), edition},
        {QStringLiteral("version"), QString::fromLatin1(storeProtocolVersion)},
        {QStringLiteral("language"), storeLanguage.isEmpty() ? Utilities::getLanguageCode(edition) : storeLanguage},
        {QStringLiteral("discoverCustomParameter"), TBCoreConfiguration::getStoreDiscoverCustomParameter()},
        {QStringLiteral("defaultDisplay"), defaultDisplay},
        {QStringLiteral("platform"), QSysInfo::productType()},
        {QStringLiteral("platformVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("tessaboardStoreCachePath"), storeCacheFilePath()},
        {QStringLiteral("tessaboardStoreCacheData"), cacheData},
    };
    reply(module, QStringLiteral("hello"), payload);
}
