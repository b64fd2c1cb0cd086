// The scene list's packages: export of one, the selected or all scenes, and
// import of one package, a folder or several files.
#include "profilepanel/tbprofileeditor.h"

#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "profilepanel/tbprofilelistwidget.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString exportTitle()
{
    return translated("ExportScene", "导出场景");
}

QString importTitle()
{
    return translated("ImportScene", "导入场景");
}

// The configured suffix comes without its dot, which is added here; the result can be appended to
// a base name or to "*" as it is.
QString packageSuffix()
{
    return QLatin1Char('.') + TBCoreConfiguration::getProfilePackageSuffix();
}

void showFailure(const char* key, const char* defaultText)
{
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, translated("Error", "错误"),
                                translated(key, defaultText), QMessageBox::Ok, QMessageBox::NoButton);
}

// Keeps the name's first maxBytes UTF-8 bytes, never half a character.
QString cutToUtf8Bytes(const QString& name, int maxBytes)
{
    QString kept;
    int bytes = 0;
    for (int i = 0; i < name.size(); ++i) {
        // A character outside the basic plane, such as an emoji, takes two QChars. The pair is
        // measured and kept as one, and the step at the end of the loop skips its second half. A
        // high surrogate at the very end of the text is treated as a single unit.
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        const int size = character.toUtf8().size();
        // Stopping at the first character that doesn't fit keeps the result a true prefix. With a
        // limit of 200 and Chinese characters of 3 bytes each, 66 are kept (198 bytes), as the
        // next would make 201.
        if (bytes + size > maxBytes)
            break;
        kept += character;
        bytes += size;
        i += length - 1;
    }
    return kept;
}

} // namespace

QString TBProfileEditor::exportBaseName(const QString& name)
{
    // The display name is the user's text and may come from a package: it must
    // not leave the chosen folder nor make a name the file system refuses.
    QString safe;
    for (const QChar character : name) {
        // Control characters, DEL and the characters that separate paths or are reserved in
        // Windows file names each become one underscore, so "a/b:c" turns into "a_b_c".
        const bool refused = character.unicode() < 0x20 || character.unicode() == 0x7f
                             || QStringLiteral("/\\:*?\"<>|").contains(character);
        safe += refused ? QLatin1Char('_') : character;
    }
    // Blanks are trimmed before the leading dots go, so that dots behind a blank are found too: "
    // ..x" becomes "x". A name of dots alone ends up empty and gets the fallback below.
    safe = safe.trimmed();
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = translated("Scene", "场景");
    // The cut comes last, so it covers the fallback as well. A number such as " (2)" and the
    // suffix are added by the callers and come on top of the 200 bytes.
    return cutToUtf8Bytes(safe, 200);
}

QString TBProfileEditor::exportFilter() const
{
    QStringList patterns{QStringLiteral("*") + packageSuffix()};
    // arg() binds tighter than the plus, so the software name is joined on after the placeholders
    // are filled, and a percent sign in it can't be taken for one. The pattern in parentheses is
    // the form Qt's file dialogs expect.
    return TBCoreConfiguration::getSoftwareName() + QStringLiteral(" %1 (%2)").arg(translated("Scene", "场景"),
                                                                               patterns.join(QLatin1Char(' ')));
}

// Unlike the export filter, which has one pattern, this lists every suffix that can be imported,
// separated by blanks as in "(*.a *.b)".
QString TBProfileEditor::importFilter() const
{
    QStringList patterns;
    for (const QString& suffix : TBCoreConfiguration::getProfileImportSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return TBCoreConfiguration::getSoftwareName() + QStringLiteral(" %1 (%2)").arg(translated("Scene", "场景"),
                                                                               patterns.join(QLatin1Char(' ')));
}

// The target's folder is recorded before the attempt, so it is remembered even if the export
// fails. A failure, a missing store included, is logged and returned; whether the user sees a
// message is up to the caller.
bool TBProfileEditor::exportOne(const ProfileInformation& information, const QString& target)
{
    Utilities::setSaveFilePath(QFileInfo(target).path());
    TBProfileManager* store = TBProfileManager::instance();
    if (store && store->exportProfile(information.profilePath, target))
        return true;
    qWarning() << "cannot export the scene" << information.profilePath << "to" << target;
    return false;
}

// Counterpart of exportOne, with the same split between logging and telling the user. It adds no
// row to the list itself; rows come in through addProfile and updateProfileListWidget.
bool TBProfileEditor::importOne(const QString& file)
{
    Utilities::setOpenFilePath(QFileInfo(file).path());
    TBProfileManager* store = TBProfileManager::instance();
    if (store && store->importProfile(file))
        return true;
    qWarning() << "cannot import the scene package" << file;
    return false;
}

void TBProfileEditor::onExportProfile()
{
    exportSingle(profileList->currentItem());
}

void TBProfileEditor::exportSingle(QListWidgetItem* item)
{
    if (!item)
        return;
    // The record is copied before the dialog opens, and the item isn't touched after that, so
    // nothing below depends on the row still being there when the dialog closes.
    const ProfileInformation information = profileItemHash.value(item);
    const QString target = TBStandardDialogs::getSaveFileName(
        nullptr, exportTitle(), Utilities::getSaveFilePath() + exportBaseName(information.name) + packageSuffix(),
        exportFilter());
    if (target.isEmpty())
        return;
    if (!exportOne(information, target))
        showFailure("ExportSceneFailed", "导出场景失败");
}

void TBProfileEditor::exportToFolder(const QList<QListWidgetItem*>& items)
{
    const QString folder =
        TBStandardDialogs::getExistingDirectory(nullptr, exportTitle(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Names already given out in this run, case-folded because some file systems don't tell "Game"
    // from "game". Scenes named Game, game and Game are written as "Game", "game (2)" and "Game
    // (3)": the third finds both "game" and "game (2)" taken.
    QSet<QString> taken;
    for (QListWidgetItem* item : items) {
        const ProfileInformation information = profileItemHash.value(item);
        const QString base = exportBaseName(information.name);
        QString name = base;
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + QStringLiteral(" (%1)").arg(n);
        taken.insert(name.toCaseFolded());
        // The result isn't used: a scene that fails is logged by exportOne and the others are
        // still exported.
        exportOne(information, QDir(folder).filePath(name + packageSuffix()));
    }
}

void TBProfileEditor::onExportProfileComboBox()
{
    // The index is still the chosen entry here, as the constructor's handler resets it to -1 only
    // after this call returns.
    switch (exportMenu->currentIndex()) {
    case 0: {
        QList<QListWidgetItem*> items;
        for (int row = 0; row < profileList->count(); ++row)
            items.append(profileList->item(row));
        exportToFolder(items);
        break;
    }
    case 1: {
        const QList<QListWidgetItem*> selected = profileList->selectedItems();
        // One selected scene gets the save dialog, where its file name can be edited; several get
        // a folder and generated names. With none selected nothing happens.
        if (selected.size() == 1)
            exportSingle(selected.first());
        else if (selected.size() > 1) {
            exportToFolder(selected);
        }
        break;
    }
    default:
        break;
    }
}

// The argument is used as the path of a package, not as a scene's name. When it is empty, the user
// is asked for a file.
void TBProfileEditor::onImportProfile(QString profileName)
{
    QString file = profileName;
    if (file.isEmpty()) {
        file = TBStandardDialogs::getOpenFileName(nullptr, importTitle(), Utilities::getOpenFilePath(),
                                                  importFilter());
        if (file.isEmpty())
            return;
    }
    if (!importOne(file))
        showFailure("ImportSceneFailed", "导入场景失败");
}

void TBProfileEditor::onImportProfileComboBox(QString profileName)
{
    Q_UNUSED(profileName)
    switch (importMenu->currentIndex()) {
    case 0: {
        const QString folder =
            TBStandardDialogs::getExistingDirectory(nullptr, importTitle(), QString(), QFileDialog::ShowDirsOnly);
        // A cancelled dialog gives an empty path, which has to be caught by itself: QDir takes an
        // empty path as the current directory, and that exists.
        if (folder.isEmpty() || !QDir(folder).exists())
            return;
        const QStringList suffixes = TBCoreConfiguration::getProfileImportSuffixes();
        // Only the folder's own files are looked at, not its subfolders. suffix() is the part
        // after the last dot, without the dot, so "a.b.c" gives "c", the same form as the
        // configured suffixes.
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files)) {
            // Other files of the folder are no scenes, and no one's failure.
            if (suffixes.contains(entry.suffix()))
                importOne(entry.filePath());
        }
        break;
    }
    case 1: {
        const QStringList files = TBStandardDialogs::getOpenFileNames(nullptr, importTitle(),
                                                                      Utilities::getOpenFilePath(), importFilter());
        bool failed = false;
        // importOne must stand on the left of the ||: the other way round, the first failure would
        // short-circuit the expression and the remaining files would never be imported.
        for (const QString& file : files)
            failed = !importOne(file) || failed;
        // The message is shown when a single file was picked and failed; with several files the
        // failures go to the log. A cancelled dialog gives an empty list, so neither the loop nor
        // the message runs.
        if (failed && files.size() == 1)
            showFailure("ImportSceneFailed", "导入场景失败");
        break;
    }
    default:
        break;
    }
}
