// A profile package (a zip file) installed as the program installs the default
// profiles it ships: the archive is checked and unpacked, the profile found in
// it, its manifests given fresh ids and its page list pointed at its new folder.
//
// Input: the package file.

#include <QDir>
#include <QSettings>

#include "fuzzkit.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

namespace {

QString packagePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzKit::start(argc, argv);
    packagePath = Utilities::getDefaultDataPath() + QStringLiteral("/defaultProfiles/fuzz.tessaBoardProfile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The settings say no default profile was installed yet, the store is fresh.
    {
        QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        settings.clear();
        settings.sync();
    }
    TBProfileManager::release();
    TBProfileManager* store = TBProfileManager::instance();
    FuzzKit::writeFile(packagePath, QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));

    store->installDefaultProfiles();

    // Whatever landed is removed the way the user removes a profile.
    const QStringList installed = store->listProfileFolders();
    for (const QString& name : installed)
        store->removeProfile(name);
    QDir(Utilities::getProfilesPath()).removeRecursively();
    FuzzKit::runEvents();
    return 0;
}
