// A profile folder on disk read back by the profile store: the top manifest and
// its backup, its pages, its actions and its folder children, as a start-up and
// a page switch read them.
//
// Input: the top manifest.json, then (after NUL bytes, each optional) the
// manifest.json of its page folder PAGE.sdProfile and the top manifest.json.bak0.

#include <QDir>
#include <QJsonObject>

#include "fuzzkit.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

namespace {

const QString topName = QStringLiteral("FUZZ.sdProfile");
const QString pageName = QStringLiteral("PAGE.sdProfile");
QString topFolder;

void readActions(TBProfileManager* store, const ProfileData& profile)
{
    const QList<ActionData> actions = profile.actionList();
    for (int i = 0; i < qMin(actions.size(), 8); ++i) {
        const QStringList position = actions.at(i).coordinates.split(QLatin1Char(','));
        store->onGetAction(profile.profileName, profile.profilePath, position.value(0).toInt(),
                           position.value(1).toInt());
        const QString child = actions.at(i).Settings.value(QStringLiteral("ProfileUUID")).toString();
        if (!child.isEmpty())
            store->getFolderProfileData(child, topFolder);
    }
}

// What a start-up and a page switch read of a loaded profile.
void readBack(TBProfileManager* store, const ProfileData& profile)
{
    if (profile.isEmpty())
        return;
    readActions(store, profile);
    store->getPages(topName, topFolder);
    const QStringList names = store->getAllPageTBProfileNames();
    const QStringList paths = store->getAllPageProfilePaths();
    for (int i = 1; i < qMin(paths.size(), 4); ++i) {
        if (!paths.at(i).isEmpty())
            readActions(store, store->getProfileData(names.value(i), paths.at(i)));
    }
    // The page switch: the profile of its own model, so nothing new is created.
    QString name = topName;
    QString path = topFolder;
    store->getOrCreateCurrentProfilePage(profile.deviceUUID, name, path, 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzKit::start(argc, argv);
    topFolder = QDir::toNativeSeparators(Utilities::getProfilesPath() + QLatin1Char('/') + topName);
    Utilities::setDeviceCurrentProfile(Utilities::getCurrentDevice(), topName, topFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh store per input: nothing cached or collected carries over.
    TBProfileManager::release();
    TBProfileManager* store = TBProfileManager::instance();
    QDir(topFolder).removeRecursively();
    const QList<QByteArray> files = FuzzKit::parts(data, size);
    FuzzKit::writeFile(topFolder + QStringLiteral("/manifest.json"), files.value(0));
    if (files.size() > 1)
        FuzzKit::writeFile(topFolder + QStringLiteral("/profiles/") + pageName + QStringLiteral("/manifest.json"),
                           files.at(1));
    if (files.size() > 2)
        FuzzKit::writeFile(topFolder + QStringLiteral("/manifest.json.bak0"), files.at(2));

    store->listProfileFolders();
    store->restoreBackup(topName);
    readBack(store, store->loadProfile(topName));
    FuzzKit::runEvents();
    return 0;
}
