// The store with the main window: a plugin the page installs appears in the
// action list under its category, and the page's uninstall takes it away.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidgetItem>

#include "TBStore/tbstore.h"
#include "actionlist/tbactiontreewidget.h"
#include "custommessagebox.h"
#include "fakehttpkit.h"
#include "mainwindow/tessaboard.h"
#include "storepagekit.h"
#include "utilities.h"

namespace {

// The shown category whose rows belong to the plugin folder; null for none.
const QTreeWidgetItem* categoryOf(const TBActionTreeWidget& tree, const QString& folder)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree.topLevelItem(i);
        // A hidden category counts as absent, so the wait after the uninstall passes whether the
        // category is deleted or only hidden.
        if (category->isHidden())
            continue;
        for (int j = 0; j < category->childCount(); ++j) {
            // One matching row is enough to pick the category; a category with no rows can never
            // match.
            if (category->child(j)->data(0, TBActionTreeWidget::PluginFolderRole).toString() == folder)
                return category;
        }
    }
    return nullptr;
}

}  // namespace

class TestStoreMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void installedPluginIsListedAndGoes()
    {
        FakeHttp http;
        QVERIFY(http.start());
        // The folder inside the zip is the key that the tree and disk checks look up later. Name
        // and Category differ on purpose, so the title check can tell "Store Category" from "Store
        // X".
        QVERIFY(StorePage::writeZip(
            http.filePath("com.x.sdPlugin.zip"),
            {"com.x.sdPlugin/manifest.json",
             R"({"Name":"Store X","Category":"Store Category","Version":"1.0","SDKVersion":2,)"
             R"("Actions":[{"UUID":"com.x.action","Name":"Act","States":[{"Image":"a"}]}]})"}));
        CustomMessageBox::setTestAnswers({});
        TessaBoard window;
        TBStore* store = nullptr;
        // The store is looked up among the application's top-level widgets, so it must exist once
        // the window is constructed; no events are processed in between.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<TBStore*>(top))
                store = found;
        }
        QVERIFY(store && window.actionTree);
        StorePage page;
        QVERIFY(page.start());
        QVERIFY(page.open("a", store->port()));

        // Taken before the request goes out, so that the wait starts at this request's replies and
        // not at earlier lines.
        int from = page.lines.size();
        page.request("a", "plugins", "requestInstallPlugin", {{"title", "Store X"}, {"url", http.url("com.x.sdPlugin.zip")}});
        QVERIFY(page.waitForFrame("downloadCompleted", from) >= 0);
        // The frame alone does not show that the tree has changed, so this polls for up to 10
        // seconds while events keep running.
        QTRY_VERIFY_WITH_TIMEOUT(categoryOf(*window.actionTree, "com.x.sdPlugin"), 10000);
        QCOMPARE(categoryOf(*window.actionTree, "com.x.sdPlugin")->data(0, TBActionTreeWidget::DisplayNameRole).toString(),
                 QStringLiteral("Store Category"));

        // Moved forward again, past the install's traffic.
        from = page.lines.size();
        page.request("a", "plugins", "requestUninstallPlugin", {{"title", "Store X"}, {"url", http.url("com.x.sdPlugin.zip")}});
        QVERIFY(page.waitForFrame("confirmUninstallPlugin", from) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(!categoryOf(*window.actionTree, "com.x.sdPlugin"), 10000);
        // The folder on disk is checked apart from the tree, since a vanished row does not prove
        // that the files are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(Utilities::getPluginsPath() + "/com.x.sdPlugin"), 10000);
        QCOMPARE(TBStore::cachedPluginsForDevice(QString()).size(), 0);
        CustomMessageBox::clearTestAnswers();
    }
};

QTEST_MAIN(TestStoreMainWindow)
#include "tst_storemainwindow.moc"
