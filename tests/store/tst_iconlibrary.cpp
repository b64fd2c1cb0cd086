// The icon library: packs found and ordered, header texts and heights, the
// search, choosing an icon with the mouse, the context menu's uninstallation,
// the store's removals and updates, and packs that try to reach outside.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QXmlStreamReader>

#include <memory>

#include "TBStore/tbiconlibrary.h"
#include "TBStore/tbiconlibrarycategory.h"
#include "TBStore/tbiconlistwidget.h"
#include "actionlist/tbsearchbox.h"
#include "actionlist/tbsearchwidget.h"
#include "inspector/imagecropperdialogprivate.h"
#include "languageutilities.h"
#include "testfiles.h"
#include "utilities.h"

namespace {

struct Icon
{
    QString path;
    QStringList tags;
};

QList<Icon> icons(int count, const QStringList& tags = {QStringLiteral("t")})
{
    QList<Icon> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("i%1.png").arg(i), tags});
    return out;
}

QString userIcons()
{
    return QDir::fromNativeSeparators(Utilities::getIconsPath());
}

QString programIcons()
{
    return QDir::fromNativeSeparators(Utilities::getProgramPath()) + QStringLiteral("/icons");
}

// A pack folder: its manifest (none when name is null), its index and a
// small picture for each icon path that stays inside the pack.
QString writePack(const QString& iconsFolder, const QString& folder, const QString& name, const QList<Icon>& entries,
                  const QString& icon = QString())
{
    const QString pack = iconsFolder + QLatin1Char('/') + folder;
    QDir().mkpath(pack + QStringLiteral("/icons"));
    if (!name.isNull()) {
        QJsonObject manifest{{"Name", name}, {"Version", "1.2"}};
        if (!icon.isEmpty())
            manifest.insert("Icon", icon);
        TestFiles::writeJson(pack + QStringLiteral("/manifest.json"), manifest);
    }
    QJsonArray index;
    for (const Icon& entry : entries) {
        QJsonObject row{{"path", entry.path}, {"name", entry.path}};
        if (!entry.tags.isEmpty())
            row.insert("tags", QJsonArray::fromStringList(entry.tags));
        index.append(row);
        if (!entry.path.contains(QLatin1String("..")))
            TestFiles::writeFile(pack + QStringLiteral("/icons/") + entry.path, TestFiles::pngOf(Qt::red, 8));
    }
    TestFiles::writeFile(pack + QStringLiteral("/icons.json"), QJsonDocument(index).toJson());
    return pack;
}

void clearPacks()
{
    QDir(userIcons()).removeRecursively();
    QDir(programIcons()).removeRecursively();
}

QString arrowOf(TBIconLibraryCategory* header)
{
    return header->arrowLabel->property("arrow").toString();
}

QStringList headerTexts(TBIconLibrary& library)
{
    QStringList out;
    for (TBIconLibraryCategory* header : library.packHeaders())
        out << header->textLabel->text();
    return out;
}

int expectedContentHeight(TBIconLibrary& library)
{
    int height = 50 * library.packHeaders().size();
    for (TBIconListWidget* grid : library.packGrids())
        height += grid->isHidden() ? 0 : grid->height();
    return height;
}

// A window shown with every grid opened under headers 400 px wide, so that
// its items have places to press.
void openAll(TBIconLibrary& library)
{
    library.show();
    QVERIFY(QTest::qWaitForWindowExposed(&library));
    for (TBIconLibraryCategory* header : library.packHeaders()) {
        header->setFixedWidth(400);
        header->click();
    }
    // The grids get their widths from the layout at the next turns of the loop.
    for (TBIconListWidget* grid : library.packGrids()) {
        QVERIFY(grid->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(grid->width() > 66 && grid->visualItemRect(grid->item(0)).isValid(), 10000);
    }
}

void press(TBIconListWidget* grid, int row, Qt::MouseButton button)
{
    const QRect place = grid->visualItemRect(grid->item(row));
    QVERIFY2(place.isValid(), qPrintable(QStringLiteral("%1 %2x%3 %4").arg(grid->packName).arg(grid->width()).arg(grid->height()).arg(grid->viewport()->width())));
    QTest::mousePress(grid->viewport(), button, Qt::NoModifier, place.center());
    QTest::mouseRelease(grid->viewport(), button, Qt::NoModifier, place.center());
}

// Runs at the next turn of whatever loop comes: inside the context menu's when
// one opened, else after the press.
struct MenuWatch
{
    explicit MenuWatch(std::function<void(QMenu*)> onMenu = {})
    {
        QTimer::singleShot(0, [this, onMenu] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            found = menu != nullptr;
            if (menu && onMenu)
                onMenu(menu);
            else if (menu)
                menu->close();
            done = true;
        });
    }
    bool found = false;
    bool done = false;
};

QStringList messageBoxLog()
{
    const QString text = QString::fromUtf8(TestFiles::readFile(qEnvironmentVariable("TB_MSGBOX_LOG")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The next box answers with answer: the script's n-th line goes to the n-th box.
void answerNextBox(const QString& answer)
{
    QStringList lines;
    for (int i = 0; i < messageBoxLog().size(); ++i)
        lines << QStringLiteral("Ok");
    lines << answer;
    TestFiles::writeFile(qEnvironmentVariable("TB_MSGBOX_SCRIPT"), lines.join(QLatin1Char('\n')).toUtf8());
}

int indexOfPack(TBIconLibrary& library, const QString& folder)
{
    const QList<TBIconListWidget*> grids = library.packGrids();
    for (int i = 0; i < grids.size(); ++i) {
        if (grids.at(i)->packName == folder)
            return i;
    }
    return -1;
}

}  // namespace

class TestIconLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir programFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(programFolder.isValid());
        qputenv("TB_PROGRAM_DIR", programFolder.path().toUtf8());
        QCOMPARE(QDir::fromNativeSeparators(Utilities::getProgramPath()), programFolder.path());
    }

    void init() { clearPacks(); }

    void packsAreFoundInOrder()
    {
        writePack(programIcons(), "Z.sdIconPack", "Z", icons(3));
        writePack(userIcons(), "B.sdIconPack", "B", icons(2));
        const QFileInfo first(userIcons() + "/B.sdIconPack");
        const QDateTime made = first.birthTime().isValid() ? first.birthTime() : first.metadataChangeTime();
        // A is made once B's time has passed, so its time is later.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() > made.addMSecs(20), 10000);
        writePack(userIcons(), "A.sdIconPack", "A", icons(10));
        writePack(userIcons(), "notapack", "N", icons(1));
        writePack(userIcons(), "C.SDICONPACK", "C", icons(1));
        writePack(userIcons(), ".H.sdIconPack", "H", icons(1));
        TestFiles::writeFile(userIcons() + "/F.sdIconPack", "a file");

        TBIconLibrary library;
        QCOMPARE(headerTexts(library), (QStringList{"Z (3)", "B (2)", "A (10)"}));
        const QList<TBIconListWidget*> grids = library.packGrids();
        QCOMPARE(grids.at(0)->builtIn, true);
        QCOMPARE(grids.at(1)->builtIn, false);
        for (TBIconListWidget* grid : grids)
            QVERIFY(grid->isHidden());
        for (TBIconLibraryCategory* header : library.packHeaders())
            QCOMPARE(arrowOf(header), QStringLiteral(":/images/arrow_right_icon_dark.png"));
        QCOMPARE(library.contentWidget->height(), 150);
    }

    void damagedPacks_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<bool>("index");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("picture");
        QTest::newRow("sound") << "{\"Name\": \"P\", \"Icon\": \"icon.png\"}" << true << "icon.png" << "P (3)" << true;
        QTest::newRow("unreadable manifest") << "{\"Name\": " << true << "icon.png" << " (3)" << false;
        QTest::newRow("no index") << "{\"Name\": \"P\", \"Icon\": \"icon.png\"}" << false << "icon.png" << "P (0)"
                                  << true;
        QTest::newRow("icon outside the pack") << "{\"Name\": \"P\", \"Icon\": \"../outside.png\"}" << true
                                               << "../outside.png" << "P (3)" << false;
    }

    void damagedPacks()
    {
        QFETCH(QString, manifest);
        QFETCH(bool, index);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        QFETCH(bool, picture);
        const QString pack = writePack(userIcons(), "P.sdIconPack", "P", icons(3));
        TestFiles::writeFile(pack + "/manifest.json", manifest.toUtf8());
        if (!index)
            QVERIFY(QFile::remove(pack + "/icons.json"));
        TestFiles::writeFile(QDir::cleanPath(pack + "/" + icon), TestFiles::pngOf(Qt::blue, 30));

        TBIconLibrary library;
        QCOMPARE(headerTexts(library), QStringList{text});
        TBIconLibraryCategory* header = library.packHeaders().first();
        QCOMPARE(!header->iconLabel->pixmap(Qt::ReturnByValue).isNull(), picture);
        if (picture)
            QCOMPARE(header->iconLabel->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
        QCOMPARE(library.packGrids().first()->count(), index ? 3 : 0);
    }

    // Links are followed only as far as they stay inside: a pack folder that
    // is a link elsewhere is no pack, a picture that links out is not chosen.
    void linksOutOfThePack()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString outsidePack = writePack(elsewhere.path(), "L.sdIconPack", "L", icons(1));
        TestFiles::writeFile(elsewhere.filePath("secret.png"), TestFiles::pngOf(Qt::green, 8));
        QDir().mkpath(userIcons());
        QVERIFY(QFile::link(outsidePack, userIcons() + "/L.sdIconPack"));
        const QString pack = writePack(userIcons(), "P.sdIconPack", "P", {{"a.png", {"t"}}, {"b.png", {"t"}}});
        QVERIFY(QFile::remove(pack + "/icons/a.png"));
        QVERIFY(QFile::link(elsewhere.filePath("secret.png"), pack + "/icons/a.png"));

        TBIconLibrary library;
        QCOMPARE(headerTexts(library), QStringList{"P (2)"});
        TBIconListWidget* grid = library.packGrids().first();
        QCOMPARE(grid->item(0)->data(Qt::UserRole).toString(), QString());
        QVERIFY(grid->item(0)->icon().isNull());
        QCOMPARE(grid->item(1)->data(Qt::UserRole).toString(), QDir::toNativeSeparators(pack + "/icons/b.png"));
        QVERIFY(!grid->item(1)->icon().isNull());
    }

    void heights_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("searched");
        QTest::newRow("10 icons") << 10 << 400 << 136 << 136;
        QTest::newRow("6 icons") << 6 << 400 << 69 << 69;
        QTest::newRow("7 icons") << 7 << 400 << 136 << 136;
        // 398 div 66 = 6 columns when clicked, 400 div 66 = 6 when searched;
        // at 397 the click gives 5 columns, the search still 6.
        QTest::newRow("12 icons at 398") << 12 << 398 << 136 << 136;
        QTest::newRow("12 icons at 397") << 12 << 397 << 203 << 136;
        QTest::newRow("narrow header") << 3 << 60 << 203 << 203;
    }

    void heights()
    {
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(int, clicked);
        QFETCH(int, searched);
        writePack(userIcons(), "A.sdIconPack", "A", icons(count));
        writePack(userIcons(), "B.sdIconPack", "B", icons(2, {"dog"}));
        TBIconLibrary library;
        TBIconLibraryCategory* header = library.packHeaders().at(indexOfPack(library, "A.sdIconPack"));
        TBIconListWidget* grid = library.packGrids().at(indexOfPack(library, "A.sdIconPack"));
        header->setFixedWidth(width);

        header->click();
        QVERIFY(!grid->isHidden());
        QVERIFY(header->isExpanded());
        QCOMPARE(grid->height(), clicked);
        QCOMPARE(library.contentWidget->height(), 100 + clicked);
        header->click();
        QVERIFY(grid->isHidden());
        QVERIFY(!header->isExpanded());
        QCOMPARE(library.contentWidget->height(), 100);

        library.searchWidget->searchBox->setText("t");
        QVERIFY(!grid->isHidden());
        QCOMPARE(grid->height(), searched);
        // B has no match: its header is hidden but still counted.
        QCOMPARE(library.contentWidget->height(), 100 + searched);
        QCOMPARE(library.contentWidget->height(), expectedContentHeight(library));
    }

    void search()
    {
        writePack(userIcons(), "A.sdIconPack", "A", {{"a.png", {"cats"}}, {"b.png", {"Cat"}}, {"c.png", {}}});
        writePack(userIcons(), "D.sdIconPack", "D", {{"d.png", {"dog", "pet"}}});
        TBIconLibrary library;
        const QList<TBIconListWidget*> grids = library.packGrids();
        const QList<TBIconLibraryCategory*> headers = library.packHeaders();
        TBSearchBox* box = library.searchWidget->searchBox;

        box->setText("cat");
        QVERIFY(!grids[0]->item(0)->isHidden());
        QVERIFY(grids[0]->item(1)->isHidden());
        QVERIFY(!grids[0]->item(2)->isHidden());
        QVERIFY(!grids[0]->isHidden() && !headers[0]->isHidden());
        QCOMPARE(arrowOf(headers[0]), QStringLiteral(":/images/arrow_down_icon_dark.png"));
        QVERIFY(grids[1]->isHidden() && headers[1]->isHidden());

        // Emptied for the first time: every pack back, all collapsed.
        box->clear();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!headers[i]->isHidden());
            QVERIFY(grids[i]->isHidden());
            QVERIFY(!headers[i]->isExpanded());
        }
        QVERIFY(!grids[0]->item(1)->isHidden());

        // From now on a search remembers what the user had opened.
        headers[1]->click();
        box->setText("Cat");
        QVERIFY(grids[0]->item(0)->isHidden());
        QVERIFY(!grids[0]->item(1)->isHidden());
        QVERIFY(grids[1]->isHidden() && headers[1]->isHidden());
        box->clear();
        QVERIFY(grids[0]->isHidden());
        QVERIFY(!grids[1]->isHidden());
        QVERIFY(headers[1]->isExpanded());
        QCOMPARE(library.contentWidget->height(), expectedContentHeight(library));
    }

    void choosing()
    {
        writePack(programIcons(), "Z.sdIconPack", "Z", icons(1));
        const QString pack = writePack(userIcons(), "U.sdIconPack", "U",
                                       {{"a.png", {"t"}}, {"../../outside.png", {"t"}}, {"c.png", {"t"}}});
        TestFiles::writeFile(userIcons() + "/outside.png", TestFiles::pngOf(Qt::green, 8));
        TBIconLibrary library;
        openAll(library);
        QSignalSpy chosen(&library, &TBIconLibrary::sigUpdateActionIcon);
        TBIconListWidget* builtIn = library.packGrids().at(0);
        TBIconListWidget* user = library.packGrids().at(1);

        press(user, 0, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst(), (QVariantList{QDir::toNativeSeparators(pack + "/icons/a.png"), true}));
        // The path that leads out of the pack is not chosen; the next one is.
        press(user, 1, Qt::LeftButton);
        press(user, 2, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().first().toString(), QDir::toNativeSeparators(pack + "/icons/c.png"));

        {
            MenuWatch watch;
            press(builtIn, 0, Qt::RightButton);
            QTRY_VERIFY_WITH_TIMEOUT(watch.done, 10000);
            QVERIFY(!watch.found);
            QVERIFY(!builtIn->menuShown);
        }
        {
            MenuWatch watch;
            press(user, 0, Qt::RightButton);
            QTRY_VERIFY_WITH_TIMEOUT(watch.done, 10000);
            QVERIFY(watch.found);
        }
        // The press that closes the menu chooses nothing; the next one does.
        press(user, 0, Qt::LeftButton);
        QCOMPARE(chosen.count(), 0);
        press(user, 0, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
    }

    void hostilePack()
    {
        const QString pack = writePack(userIcons(), "H.sdIconPack", "<b>X</b>", {{"big.png", {"t"}}, {"ok.png", {"t"}}});
        const QByteArray big = TestFiles::blackPng(30000, 30000);
        QVERIFY(big.size() < 1024 * 1024);
        TestFiles::writeFile(pack + "/icons/big.png", big);
        TBIconLibrary library;
        library.show();
        QVERIFY(QTest::qWaitForWindowExposed(&library));
        TBIconListWidget* grid = library.packGrids().first();
        // Opened and drawn: the pictures in view are decoded now.
        library.packHeaders().first()->click();
        library.repaint();
        QVERIFY(grid->item(0)->icon().isNull());
        QVERIFY(!grid->item(1)->icon().isNull());
        QCOMPARE(grid->item(0)->data(Qt::UserRole).toString(), QDir::toNativeSeparators(pack + "/icons/big.png"));
        QLabel* text = library.packHeaders().first()->textLabel;
        QCOMPARE(text->text(), QStringLiteral("<b>X</b> (2)"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
    }

    void uninstallFromTheMenu_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Ok") << "Ok";
        QTest::newRow("Cancel") << "Cancel";
    }

    void uninstallFromTheMenu()
    {
        QFETCH(QString, answer);
        writePack(userIcons(), "B.sdIconPack", "B", icons(2));
        const QString pack = writePack(userIcons(), "A.sdIconPack", "A", icons(3));
        TBIconLibrary library;
        openAll(library);
        const int before = library.contentWidget->height();
        TBIconListWidget* grid = library.packGrids().at(indexOfPack(library, "A.sdIconPack"));
        QStringList announced;
        connect(&library, &TBIconLibrary::sigUninstallIconLibrary, this,
                [&](const QString& module, const QString& name) {
                    announced << module << name << QString::number(QFileInfo::exists(pack));
                });
        answerNextBox(answer);
        const int boxes = messageBoxLog().size();
        MenuWatch watch([](QMenu* menu) {
            QCOMPARE(menu->actions().size(), 2);
            QVERIFY(!menu->actions().at(0)->isEnabled());
            auto* title = qobject_cast<QWidgetAction*>(menu->actions().at(0));
            auto* label = title ? qobject_cast<QLabel*>(title->defaultWidget()) : nullptr;
            QVERIFY(label);
            QCOMPARE(label->text(), QStringLiteral("A 1.2"));
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("卸载..."));
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        press(grid, 0, Qt::RightButton);
        QTRY_VERIFY_WITH_TIMEOUT(watch.done, 10000);
        QVERIFY(watch.found);
        QCOMPARE(messageBoxLog().size(), boxes + 1);
        QCOMPARE(messageBoxLog().last(),
                 QStringLiteral("warning|卸载图标库|确定要卸载图标库“A”？|Ok,Cancel"));
        if (answer == QLatin1String("Ok")) {
            QCOMPARE(announced, (QStringList{"icons", "A.sdIconPack", "1"}));
            QVERIFY(!QFileInfo::exists(pack));
            QCOMPARE(indexOfPack(library, "A.sdIconPack"), -1);
            QCOMPARE(library.contentWidget->height(), expectedContentHeight(library));
            QVERIFY(library.contentWidget->height() < before);
        } else {
            QVERIFY(announced.isEmpty());
            QVERIFY(QFileInfo::exists(pack));
            QCOMPARE(library.packGrids().size(), 2);
            QCOMPARE(library.contentWidget->height(), before);
        }
    }

    void removalByTheStore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("userFolder");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("user pack") << "B.sdIconPack" << true << "B.sdIconPack" << QStringList{"Z (1)", "A (1)"};
        QTest::newRow("not one component") << "../x" << true << QString() << QStringList{"Z (1)", "A (1)", "B (1)"};
        // A pack of the program folder stays on disk; its widgets go.
        QTest::newRow("built-in pack") << "Z.sdIconPack" << false << QString() << QStringList{"A (1)", "B (1)"};
    }

    void removalByTheStore()
    {
        QFETCH(QString, name);
        QFETCH(bool, userFolder);
        QFETCH(QString, gone);
        QFETCH(QStringList, headers);
        writePack(programIcons(), "Z.sdIconPack", "Z", icons(1));
        // Made in their alphabetical order: equal times keep it too.
        writePack(userIcons(), "A.sdIconPack", "A", icons(1));
        writePack(userIcons(), "B.sdIconPack", "B", icons(1));
        QDir().mkpath(QDir::cleanPath(userIcons() + "/../x"));
        const QStringList folders{programIcons() + "/Z.sdIconPack", userIcons() + "/B.sdIconPack",
                                  userIcons() + "/A.sdIconPack", QDir::cleanPath(userIcons() + "/../x")};
        TBIconLibrary library;
        QSignalSpy announced(&library, &TBIconLibrary::sigUninstallIconLibrary);
        library.removeIconPack(name, QDir::toNativeSeparators(userFolder ? userIcons() : programIcons()));
        QCOMPARE(headerTexts(library), headers);
        QCOMPARE(library.contentWidget->height(), 50 * headers.size());
        for (const QString& folder : folders)
            QCOMPARE(QFileInfo::exists(folder), QFileInfo(folder).fileName() != gone);
        QCOMPARE(announced.count(), 0);
    }

    void updateReadsThePackAgainAtItsPlace()
    {
        writePack(userIcons(), "A.sdIconPack", "A", icons(2));
        writePack(userIcons(), "B.sdIconPack", "B", icons(1));
        TBIconLibrary library;
        QCOMPARE(headerTexts(library), (QStringList{"A (2)", "B (1)"}));
        QPointer<TBIconListWidget> old = library.packGrids().first();
        writePack(userIcons(), "A.sdIconPack", "A", icons(3));
        library.updateIconPack("A.sdIconPack", Utilities::getIconsPath());
        QCOMPARE(headerTexts(library), (QStringList{"A (3)", "B (1)"}));
        QCOMPARE(library.contentLayout->itemAt(0)->widget(), library.packHeaders().first());
        QCOMPARE(library.contentLayout->itemAt(1)->widget(), library.packGrids().first());
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 10000);
        // A pack not shown yet comes at the end; loading one twice shows it twice.
        writePack(userIcons(), "C.sdIconPack", "C", icons(1));
        library.updateIconPack("C.sdIconPack", Utilities::getIconsPath());
        library.loadIconPack("B.sdIconPack", Utilities::getIconsPath(), false);
        QCOMPARE(headerTexts(library), (QStringList{"A (3)", "B (1)", "C (1)", "B (1)"}));
        QVERIFY(QFileInfo::exists(userIcons() + "/A.sdIconPack/icons.json"));
        QCOMPARE(library.contentWidget->height(), 200);
    }

    void gridRemovedWhileItsMenuIsOpen()
    {
        writePack(userIcons(), "A.sdIconPack", "A", icons(1));
        TBIconLibrary library;
        openAll(library);
        QPointer<TBIconListWidget> grid = library.packGrids().first();
        QSignalSpy announced(&library, &TBIconLibrary::sigUninstallIconLibrary);
        const int boxes = messageBoxLog().size();
        MenuWatch watch([&library](QMenu* menu) {
            library.removeIconPack("A.sdIconPack", Utilities::getIconsPath());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        press(grid, 0, Qt::RightButton);
        QTRY_VERIFY_WITH_TIMEOUT(watch.done, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(grid.isNull(), 10000);
        QCOMPARE(messageBoxLog().size(), boxes);
        QCOMPARE(announced.count(), 0);
        QVERIFY(!QFileInfo::exists(userIcons() + "/A.sdIconPack"));
    }

    void windowSettings()
    {
        TBIconLibrary library;
        QCOMPARE(library.minimumSize(), QSize(480, 500));
        QVERIFY(library.testAttribute(Qt::WA_ShowModal));
        QVERIFY(library.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(library.windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(library.windowTitle(), QStringLiteral("图标库"));
        QCOMPARE(library.searchWidget->height(), 50);
        QVERIFY(library.styleSheet().contains("rgb(45, 45, 45)"));
        QSignalSpy released(&library, &TBIconLibrary::sigReleaseIconLibrary);
        library.show();
        library.close();
        QCOMPARE(released.count(), 1);
    }

    // ---- Resource names ---------------------------------------------------------

    void everyResourceNameIsGivenOnce()
    {
        const QDir resources(qEnvironmentVariable("TB_SOURCE_DIR") + "/src/resources");
        const QFileInfoList files = resources.entryInfoList({"*.qrc"}, QDir::Files);
        QVERIFY(files.size() > 5);
        QHash<QString, QString> seen;
        QStringList twice;
        for (const QFileInfo& info : files) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&file);
            QString prefix;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("qresource")) {
                    prefix = xml.attributes().value("prefix").toString();
                } else if (xml.name() == QLatin1String("file")) {
                    const QString alias = xml.attributes().value("alias").toString();
                    const QString entry = xml.readElementText();
                    const QString name = QDir::cleanPath(prefix + "/" + (alias.isEmpty() ? entry : alias));
                    if (seen.contains(name))
                        twice << name + " in " + seen.value(name) + " and " + info.fileName();
                    seen.insert(name, info.fileName());
                }
            }
            QVERIFY2(!xml.hasError(), qPrintable(info.fileName()));
        }
        QVERIFY(seen.contains("/qss/QScrollArea.qss"));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join("; ")));
    }

    void scrollAreasHaveTheirOwnSheets()
    {
        TBIconLibrary library;
        const QString sheet = library.scrollArea->styleSheet();
        for (const char* part : {"rgb(45, 45, 45)", "1px solid rgb(0, 0, 0)", "width: 10px", "rgb(80, 80, 80)",
                                 "border-radius: 3px"})
            QVERIFY2(sheet.contains(QLatin1String(part)), part);

        QPixmap output;
        ImageCropperDialogPrivate cropper(LanguageUtilities::instance(), QPixmap(40, 40), &output, 40, 40, 0, QSize(20, 20));
        auto* area = cropper.findChild<QScrollArea*>();
        QVERIFY(area);
        QFile own(":/qss/ImageCropperScrollArea.qss");
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(area->styleSheet(), QString::fromUtf8(own.readAll()));
        QVERIFY(area->styleSheet() != sheet);
    }

    void arrowsOfTheHeader()
    {
        for (const char* name : {"arrow_down_icon", "arrow_down_icon_dark", "arrow_right_icon",
                                 "arrow_right_icon_dark"}) {
            const QImage arrow(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)));
            QCOMPARE(arrow.size(), QSize(32, 32));
        }
        TBIconLibraryCategory header;
        QCOMPARE(header.height(), 50);
        QCOMPARE(arrowOf(&header), QStringLiteral(":/images/arrow_right_icon_dark.png"));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&header, &enter);
        QCOMPARE(arrowOf(&header), QStringLiteral(":/images/arrow_right_icon.png"));
        header.setExpanded(true);
        QCOMPARE(arrowOf(&header), QStringLiteral(":/images/arrow_down_icon.png"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&header, &leave);
        QCOMPARE(arrowOf(&header), QStringLiteral(":/images/arrow_down_icon_dark.png"));
    }
};

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    QApplication app(argc, argv);
    TestIconLibrary test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_iconlibrary.moc"
