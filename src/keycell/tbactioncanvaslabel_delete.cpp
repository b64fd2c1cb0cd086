// Deleting a key's action: the question first (unless switched off), then the
// plugin hears goodbye, the inspector's connection closes, and the key leaves
// the profile on disk with its image files and, for a folder, its child
// profiles before it is cleared on the deck. Files go only through the checks
// of deleteActionImageFiles and removeFolderActionProfile, which touch nothing
// outside the profile.
#include "keycell/tbactioncanvaslabel.h"

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "mainwindow/tbquerydialog.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QTimer>
#include <QWebSocket>

void TBActionCanvasLabel::requestDeleteAction()
{
    if (Utilities::isShowDeleteActionQuery() && !confirmDelete())
        return;
    stopAnimation();
    deleteAction();
}

bool TBActionCanvasLabel::confirmDelete()
{
    LanguageUtilities* language = LanguageUtilities::instance();
    const TBQueryDialog::Texts texts{
        TBCoreConfiguration::getSoftwareName(),
        language->translate(QStringLiteral("SureDeleteOperation"), QStringLiteral("确定要删除此操作？")),
        language->translate(QStringLiteral("AskNoMore"), QStringLiteral("不再询问")),
        language->translate(QStringLiteral("Delete"), QStringLiteral("删除")),
        language->translate(QStringLiteral("Cancel"), QStringLiteral("取消")),
        QStringLiteral("askNoMore"),
        QStringLiteral("deleteButton"),
        QStringLiteral("cancelButton")};
    bool askNoMore = false;
    if (!TBQueryDialog::ask(texts, &askNoMore))
        return false;
    if (askNoMore)
        Utilities::setShowDeleteActionQuery(false);
    return true;
}

void TBActionCanvasLabel::deleteAction()
{
    using namespace TBBuiltInActions;
    if (m_actionData.UUID.isEmpty())
        return;
    if (m_actionData.UUID == Carousel)
        stopCarousel();
    // A carousel may have been showing one of its steps: what goes is the action itself.
    subActionIndex = -1;
    sayGoodbye();

    if (!m_propertyInspectorUUID.isEmpty()) {
        const QString inspector = m_propertyInspectorUUID;
        setPropertyInspectorUUID(QString());
        // The inspector's record holds a view only while the record owns it;
        // otherwise the socket closes when the inspector drops its view.
        const PluginRuntimeRecord record = TBPluginManager::instance()->pluginRecord(inspector);
        if (record.webView && record.socket)
            record.socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }

    TBProfileManager* store = TBProfileManager::instance();
    if (m_actionData.UUID == OpenChild)
        store->removeFolderActionProfile(m_actionData.Settings.value(QStringLiteral("ProfileUUID")).toString(),
                                         currentProfileName);
    store->onRemoveAction(m_profileKey, m_profilePath, m_column, m_row);
    if (m_actionData.UUID == PageChange && m_controller == QLatin1String("Knob")
        && TBModelCatalogue::row(deviceModel()).pageKnobOnEveryPage) {
        const QStringList names = store->getAllPageTBProfileNames();
        const QStringList paths = store->getAllPageProfilePaths();
        for (int i = 0; i < qMin(names.size(), paths.size()); ++i)
            store->onRemoveAction(names.at(i), paths.at(i), m_column, m_row);
    }
    deleteActionImageFiles();
    resetAction();
    clearKeyOnDevice();
    emit sigShowAddActionTipsWidget();
}
