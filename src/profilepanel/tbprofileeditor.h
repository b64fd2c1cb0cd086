#pragma once

#include "profileinformation.h"

#include <QHash>
#include <QWidget>

class QComboBox;
class QListWidgetItem;
class QPushButton;
class TBProfileListWidget;

// The scene list of the settings window's scene page: one model's profiles in
// the user's order, with a bar to create, remove, rename, import and export
// them. It tells the configurator which profile is selected, applies the
// application bindings chosen there (one application belongs to at most one
// profile of the model) and reports every change as a signal, which the main
// window carries out in the store and the profile panel.
class TBProfileEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TBProfileEditor(QWidget* parent = nullptr);
    ~TBProfileEditor() override;

    TBProfileListWidget* profileListWidget() const { return profileList; }
    // The file name an exported package of that display name takes (without
    // its suffix): safe in any folder.
    static QString exportBaseName(const QString& name);

signals:
    void sigSelectItem(QString AppIdentifierString);
    void sigSelectItemList(QStringList AppIdentifierStringList);
    void sigDeselectItem();
    void sigConflictReminder(QString conflictContext);
    void sigProfileItemPositionChanged(int oldIndex, int newIndex);
    void sigCreateProfile();
    void sigProfileAppIdentifierChanged(ProfileInformation profileInformation);
    void sigRenameProfile(ProfileInformation newProfileInformation);
    void sigRemoveProfile(ProfileInformation profileInformation, bool isLastProfile);

public slots:
    void initProfileListWidget(QString device);
    void updateProfileListWidget(ProfileInformation profileInformation, bool isRemove);
    QListWidgetItem* addProfile(ProfileInformation profileInformation);
    void addProfile(QList<ProfileInformation> profileInformationList);
    void renameProfile(ProfileInformation newProfileInformation);
    void onAppIdentifierChanged(QString appIdentifier, int i = 0);
    QListWidgetItem* getSelectedProfileItem();
    void onSelectedProfileItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onProfileNameChanged(QListWidgetItem* item, QString newProfileName);
    void onRemoveProfile();
    void removeProfile(ProfileInformation profileInformation);
    void onRenameProfile();
    void onImportProfile(QString profileName = QString());
    void onImportProfileComboBox(QString profileName = QString());
    void onExportProfile();
    void onExportProfileComboBox();

private:
    void connectList();
    void disconnectList();
    void clearProfileListWidget();
    bool askRemoval(const QString& names);
    void removeItem(QListWidgetItem* item);
    void setShownIdentifiers(QListWidgetItem* item, const QStringList& identifiers);
    void exportSingle(QListWidgetItem* item);
    // Exports the entries into a folder chosen once; empty: the user cancelled.
    void exportToFolder(const QList<QListWidgetItem*>& items);
    bool exportOne(const ProfileInformation& information, const QString& target);
    bool importOne(const QString& file);
    QString exportFilter() const;
    QString importFilter() const;

    TBProfileListWidget* profileList = nullptr;
    QHash<QListWidgetItem*, ProfileInformation> profileItemHash;
    QWidget* bottomBar = nullptr;
    QPushButton* createButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* renameButton = nullptr;
    QComboBox* importMenu = nullptr;
    QComboBox* exportMenu = nullptr;
    QStringList lastIdentifiers;
    QStringList shownIdentifiers;
    QList<QMetaObject::Connection> listConnections;
};
