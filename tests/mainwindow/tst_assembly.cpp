// The main window whole: its columns by edition, the toolbar's buttons and
// pages, and the rows between the panels, each reached once.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "editors/tbmultiactionconfigwidget.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keychainkit.h"
#include "languageutilities.h"
#include "loggedlines.h"
#include "mainwindow/tbtoolbarwidget.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "media/tbuploaddialog.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "TBStore/tbiconlibrary.h"
#include "TBStore/tbiconlibrarycategory.h"
#include "TBStore/tbiconlistwidget.h"
#include "canvas/tbpages.h"
#include "profiles/tbprofilemanager.h"
#include "testfiles.h"
#include "TBStore/tbstore.h"
#include "utilities.h"
#include "vdeckprocess.h"

namespace {

// Hands back the first top-level widget of type T, hidden ones included, and null when there is
// none, so callers check the result before using it. The tests use it for dialogs they need by
// type, such as the store and the settings. The order of the list is not fixed, so the answer is
// clear only while a single T exists.
template <typename T>
T* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget))
            return found;
    }
    return nullptr;
}

// The rectangle of a child in the window's coordinates.
QRect placeOf(QWidget* child, QWidget* window)
{
    // The window has to be an ancestor of the child for mapTo to work. QRect counts inclusively: a
    // child at x 0 with width 260 has right() 259, so the strict comparisons in layoutAndToolbar
    // mean that two rectangles do not share a pixel.
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

// Puts the edition id into the environment for one scope. It is declared before the window in the
// tests, so the window is built and torn down under that edition. The destructor removes the
// variable instead of restoring an earlier value, so two of these must not be nested.
struct Edition
{
    explicit Edition(const QString& id) { qputenv("TB_EDITION", id.toUtf8()); }
    ~Edition() { qunsetenv("TB_EDITION"); }
};

// The user's language index while it lives; then none chosen again.
struct Language
{
    explicit Language(int index) { Utilities::setLanguageIndex(index); }
    ~Language() { Utilities::setLanguageIndex(-1); }
};

// A test edition file in force while it lives: the edition's id with its
// forum and partner addresses.
struct EditionFile
{
    // Writes a file such as {"SoftwareUUID": "Velmora", "Software": {"Velmora": {"ForumUrl": ...,
    // "PartnerPageUrl": ...}}} into its own temporary folder and points the configuration at it.
    // The edition has to appear twice: once as the chosen id and once as the key of its entry.
    EditionFile(const QString& edition, const QString& forum, const QString& partner)
    {
        const QString path = folder.filePath(QStringLiteral("edition.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonObject{{"SoftwareUUID", edition},
                                             {"Software", QJsonObject{{edition, QJsonObject{{"ForumUrl", forum},
                                                                                            {"PartnerPageUrl", partner}}}}}})
                       .toJson());
        // Closing flushes the JSON to disk; it has to come before the path is handed over, or a
        // reader could find the file empty.
        file.close();
        TBCoreConfiguration::setConfigurationPath(path);
    }
    // The destructor body runs before the member folder is destroyed, so the configuration has let
    // go of the path by the time the temporary directory is deleted.
    ~EditionFile() { TBCoreConfiguration::setConfigurationPath(QString()); }
    QTemporaryDir folder;
};

// Where the fake opener notes what it was given, one argument a line.
QString openedFile()
{
    // One path shared by the script that writes it and the tests that read it. It outlives a
    // single test, so a test that counts addresses removes the file first.
    return QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(QStringLiteral("opened.txt"));
}

// A missing file gives an empty list, the same as a file without lines, so tests can poll this
// before the opener has run. Skipping empty parts drops the piece after the last newline: "a\nb\n"
// gives a and b, not a third empty entry.
QStringList openedAddresses()
{
    QFile file(openedFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Checks the assembled window from outside: a test builds its own TessaBoard, clicks a button or
// emits the signal a child would send, and then looks at what the other parts show or store. Tests
// with a deck start a deck process first and let the window go before it. Qt Test pairs a slot
// with the one of the same name ending in _data and runs it once per row. The folder member lives
// as long as the test object, which keeps the fake opener on PATH for all the tests.
class TestAssembly : public QObject
{
    Q_OBJECT

    QTemporaryDir fakeBin;

private slots:
    void initTestCase();
    void layoutAndToolbar_data();
    void layoutAndToolbar();
    void toolbarOpensStoreAndSettings();
    void forumPage_data();
    void forumPage();
    void forumButtonOpensThePage_data();
    void forumButtonOpensThePage();
    void forumButtonWithoutAddressOpensNothing();
    void editorReturnShowsTheCanvas();
    void uploadDialogFollowsTheSettingsWindow();
    void deviceNoticeWithoutDeviceKeepsTheTitle();
    void rowsWithAnOpenDeck();
    void deckOfAnotherModelSwitchesThroughThePanel();
    void installedPluginShowsTheSelectTips();
    void uninstallFromTheListAndTheKeychain_data();
    void uninstallFromTheListAndTheKeychain();
    void touchStripBoxes_data();
    void touchStripBoxes();
    void editors_data();
    void editors();
    void carouselEditorStopsAndRestartsTheCarousel();
    void iconLibraryOpensModalAndGoesWhenClosed();
    void iconLibraryPictureGoesOnTheKey();
};

// Web pages go to a fake opener first on PATH, which notes its argument; the
// desktop's opener is looked up once, at the first page opened.
void TestAssembly::initTestCase()
{
    QVERIFY(fakeBin.isValid());
    QFile opener(fakeBin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // Only %1 is filled in by arg; the %s stays for the shell's printf, as does the escaped \n
    // behind it. The script appends instead of overwriting, so two openings leave two lines and a
    // test can tell a page opened twice from one opened once.
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n")
                     .arg(openedFile())
                     .toUtf8());
    // The script must be closed before it is run: its text has to be on disk, and Linux refuses to
    // execute a file that is still open for writing.
    opener.close();
    // setPermissions replaces the whole set, so reading and writing are named along with the
    // execute bit. The shell needs to read the script as well as to run it.
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", (fakeBin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());
}

// One row per edition, with the parts it shows. TROMVAL_DECK is the one row whose panel column
// sits in the canvas row, and Orvendale the one without a store button. The settings button has no
// column because the test expects it in every row.
void TestAssembly::layoutAndToolbar_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("columnInCanvasRow");
    QTest::addColumn<bool>("store");
    QTest::addColumn<bool>("forum");
    QTest::addColumn<bool>("tutorials");
    QTest::newRow("Velmora") << "Velmora" << false << true << true << true;
    QTest::newRow("TROMVAL_DECK") << "TROMVAL_DECK" << true << true << false << true;
    QTest::newRow("Orvendale") << "Orvendale" << false << false << true << false;
    QTest::newRow("UVRA") << "UVRA" << false << true << true << false;
    QTest::newRow("Glimmerwave") << "Glimmerwave" << false << true << false << false;
}

void TestAssembly::layoutAndToolbar()
{
    QFETCH(QString, edition);
    QFETCH(bool, columnInCanvasRow);
    QFETCH(bool, store);
    QFETCH(bool, forum);
    QFETCH(bool, tutorials);
    // The edition has to be in the environment before the window is built, since the constructor
    // lays out the columns and buttons that are checked below.
    const Edition chosen(edition);
    TessaBoard window;
    window.resize(1400, 900);
    window.show();
    // isVisible is true only below a shown window, and the layout has to have run at the new size
    // before positions can be compared.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TBToolbarWidget* toolbar = window.toolbar;
    QVERIFY(toolbar);
    QCOMPARE(toolbar->height(), 50);
    QCOMPARE(toolbar->storeButton->isVisible(), store);
    QCOMPARE(toolbar->forumButton->isVisible(), forum);
    QCOMPARE(toolbar->tutorialsButton->isVisible(), tutorials);
    QVERIFY(toolbar->settingButton->isVisible());
    // Collects the visible buttons in their expected order from left to right. Hidden ones still
    // have to carry an icon and the fixed size, but they are left out of the order check because
    // the layout gives them no place.
    QList<QPushButton*> shown;
    for (QPushButton* button : {toolbar->storeButton, toolbar->forumButton, toolbar->tutorialsButton,
                                toolbar->settingButton}) {
        QCOMPARE(button->size(), QSize(32, 32));
        QVERIFY(!button->icon().isNull());
        if (button->isVisible())
            shown << button;
    }
    // Starts at 1 to compare each button with its left neighbour. For Orvendale the list is forum
    // and settings, which makes one comparison.
    for (int i = 1; i < shown.size(); ++i)
        QVERIFY(shown.at(i - 1)->x() < shown.at(i)->x());
    // The expected texts go through the same translation call with both wordings, so the check
    // holds whichever language is in force when the test runs.
    LanguageUtilities* language = LanguageUtilities::instance();
    QCOMPARE(toolbar->storeButton->toolTip(), language->translate(QStringLiteral("Store"), QStringLiteral("商店")));
    QCOMPARE(toolbar->forumButton->toolTip(), language->translate(QStringLiteral("Forum"), QStringLiteral("论坛")));
    QCOMPARE(toolbar->tutorialsButton->toolTip(),
             language->translate(QStringLiteral("Tutorials"), QStringLiteral("教程")));
    QCOMPARE(toolbar->settingButton->toolTip(), language->translate(QStringLiteral("Setting"), QStringLiteral("设置")));

    const QRect bar = placeOf(toolbar, &window);
    const QRect panel = placeOf(window.profileManageWidget, &window);
    const QRect canvas = placeOf(window.actionCanvasWidget, &window);
    const QRect inspector = placeOf(window.propertyInspector, &window);
    const QRect search = placeOf(window.searchWidget, &window);
    const QRect list = placeOf(window.actionTree, &window);
    // The editor for grouped actions starts hidden, so it takes part in none of the position
    // checks below.
    QVERIFY(window.multiActionConfigWidget && window.multiActionConfigWidget->isHidden());
    QCOMPARE(inspector.height(), 288);
    // The toolbar above the profile panel, left of the canvas.
    QVERIFY(bar.bottom() < panel.top());
    QCOMPARE(bar.left(), panel.left());
    QVERIFY(panel.right() < canvas.left());
    QVERIFY(canvas.bottom() < inspector.top());
    // In this layout the panel ends above the inspector, and the inspector reaches at least as far
    // left as the panel, running underneath it. In the other one the panel goes on down beside the
    // inspector, which then starts to the right of it.
    if (columnInCanvasRow) {
        QVERIFY(panel.bottom() < inspector.top());
        QVERIFY(inspector.left() <= panel.left());
    } else {
        QVERIFY(panel.bottom() > inspector.top());
        QVERIFY(inspector.left() > panel.right());
    }
    QVERIFY(search.left() > inspector.right());
    QVERIFY(search.left() > canvas.right());
    QVERIFY(search.bottom() < list.top());
    QCOMPARE(search.width(), 260);

    // For a person to look at.
    window.grab().save(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("mainwindow_%1.png").arg(edition)));
}

// The two dialogs are found among the top-level widgets once the window exists. The store's
// section is read straight after the click, so the switch has to happen inside it, while the
// settings window is given up to ten seconds to appear.
void TestAssembly::toolbarOpensStoreAndSettings()
{
    TessaBoard window;
    auto* store = topLevel<TBStore>();
    auto* settings = topLevel<TBSetting>();
    QVERIFY(store && settings);
    window.toolbar->storeButton->click();
    QCOMPARE(store->shownSection(), QStringLiteral("discover"));
    window.toolbar->tutorialsButton->click();
    QCOMPARE(store->shownSection(), QStringLiteral("tutorials"));
    // Checked between the clicks, so that a settings window opened by the store or tutorials
    // button is not taken for the work of the settings button.
    QVERIFY(!settings->isVisible());
    window.toolbar->settingButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(settings->isVisible(), 10000);
    settings->hide();
}

// The rows fix which language ends up in the address. For Velmora 2, 5, 6 and 7 have their own,
// and 3, 9 and -1 fall back to en. Index 0 depends on the edition: ko for TROMVAL_DECK, ar for
// Tavernix, zh for Velmora, and en for KQT-ONE and FELRIK.
void TestAssembly::forumPage_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<QString>("query");
    QTest::newRow("de") << "Velmora" << 5 << "?lang=de";
    QTest::newRow("pt") << "Velmora" << 2 << "?lang=pt";
    QTest::newRow("fr") << "Velmora" << 6 << "?lang=fr";
    QTest::newRow("ja") << "Velmora" << 7 << "?lang=ja";
    QTest::newRow("3") << "Velmora" << 3 << "?lang=en";
    QTest::newRow("9") << "Velmora" << 9 << "?lang=en";
    QTest::newRow("-1") << "Velmora" << -1 << "?lang=en";
    QTest::newRow("0 TROMVAL_DECK") << "TROMVAL_DECK" << 0 << "?lang=ko";
    QTest::newRow("0 Tavernix") << "Tavernix" << 0 << "?lang=ar";
    QTest::newRow("0 KQT-ONE") << "KQT-ONE" << 0 << "?lang=en";
    QTest::newRow("0 FELRIK") << "FELRIK" << 0 << "?lang=en";
    QTest::newRow("0 Velmora") << "Velmora" << 0 << "?lang=zh";
}

// The shipped editions give no forum address: a test edition file does.
void TestAssembly::forumPage()
{
    QFETCH(QString, edition);
    QFETCH(int, languageIndex);
    QFETCH(QString, query);
    QCOMPARE(TBToolbarWidget::forumPageUrl(edition, languageIndex), QString());

    QString url;
    QString partner;
    {
        // The guard lives just for the two lookups. The file has an entry for the row's edition
        // alone, yet asking for UVRA returns the partner address: the argument picks the kind of
        // address, and the address itself comes from the edition the file names.
        const EditionFile file(edition, QStringLiteral("http://127.0.0.1/forum/"), QStringLiteral("http://127.0.0.1/partner"));
        url = TBToolbarWidget::forumPageUrl(edition, languageIndex);
        partner = TBToolbarWidget::forumPageUrl(QStringLiteral("UVRA"), languageIndex);
    }
    QCOMPARE(url, QStringLiteral("http://127.0.0.1/forum/") + query);
    QCOMPARE(partner, QStringLiteral("http://127.0.0.1/partner"));
}

// Holds complete addresses, because the test compares what the opener received and not how it was
// put together. The UVRA row has index 5 like the first row, but its partner page carries no
// language.
void TestAssembly::forumButtonOpensThePage_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<QString>("opened");
    const QString forum = QStringLiteral("http://127.0.0.1/forum/");
    QTest::newRow("de") << "Velmora" << 5 << forum + "?lang=de";
    QTest::newRow("pt") << "Velmora" << 2 << forum + "?lang=pt";
    QTest::newRow("9") << "Velmora" << 9 << forum + "?lang=en";
    // The edition hides the button; its page follows the same table.
    QTest::newRow("0 TROMVAL_DECK") << "TROMVAL_DECK" << 0 << forum + "?lang=ko";
    QTest::newRow("0 KQT-ONE") << "KQT-ONE" << 0 << forum + "?lang=en";
    QTest::newRow("0 Velmora") << "Velmora" << 0 << forum + "?lang=zh";
    QTest::newRow("UVRA") << "UVRA" << 5 << "http://127.0.0.1/partner";
}

// The button through the desktop's opener. A stored index of -1 means none
// chosen and gives way to the system's language: forumPage has that row.
void TestAssembly::forumButtonOpensThePage()
{
    QFETCH(QString, edition);
    QFETCH(int, languageIndex);
    QFETCH(QString, opened);
    // The edition is set before the window, the language and the edition file after it. The last
    // two therefore take effect only because the button reads them when it is clicked, not when it
    // is built.
    const Edition chosen(edition);
    TessaBoard window;
    // Notes left by an earlier row would satisfy the wait below at once and then spoil the
    // comparison, so they go before the click.
    QFile::remove(openedFile());
    const Language language(languageIndex);
    const EditionFile file(edition, QStringLiteral("http://127.0.0.1/forum/"), QStringLiteral("http://127.0.0.1/partner"));
    window.toolbar->forumButton->click();
    // The opener runs as a process of its own, so its note appears some time after the click
    // returns. Comparing the whole list afterwards also fails on a second address already noted.
    QTRY_VERIFY_WITH_TIMEOUT(!openedAddresses().isEmpty(), 10000);
    QCOMPARE(openedAddresses(), QStringList{opened});
}

// That nothing was opened cannot be waited for. The test therefore clicks twice, first without an
// address and then with one, and expects the second page to be the only line noted.
void TestAssembly::forumButtonWithoutAddressOpensNothing()
{
    TessaBoard window;
    QFile::remove(openedFile());
    const Language language(5);
    const QString line = QStringLiteral("The edition gives no forum address; nothing is opened");
    {
        // The shipped edition files give no address.
        const LoggedLines logged;
        // The expected warning is announced before the click. Qt Test fails the test if the
        // message never comes, and the comparison with a list of one entry fails if it comes more
        // than once.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        window.toolbar->forumButton->click();
        QCOMPARE(logged.all(), QStringList{line});
    }
    // A page opened afterwards is the only one the opener was given.
    const EditionFile file(QStringLiteral("Velmora"), QStringLiteral("http://127.0.0.1/later/"), QString());
    window.toolbar->forumButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!openedAddresses().isEmpty(), 10000);
    // The language guard from above is still alive here, so index 5 adds ?lang=de to the later
    // address too.
    QCOMPARE(openedAddresses(), QStringList{QStringLiteral("http://127.0.0.1/later/?lang=de")});
}

// Sets up the editing state by hand, canvas hidden and editor shown, without a key being edited.
// The return button must then still emit its signal once and bring the canvas back. The window is
// shown first because isVisible is false for children of a hidden window.
void TestAssembly::editorReturnShowsTheCanvas()
{
    TessaBoard window;
    window.show();
    window.actionCanvasWidget->hide();
    window.multiActionConfigWidget->show();
    QSignalSpy completed(window.multiActionConfigWidget, &TBMultiActionConfigWidget::sigMultiActionConfigCompleted);
    window.multiActionConfigWidget->returnButton->click();
    QCOMPARE(completed.count(), 1);
    QVERIFY(window.actionCanvasWidget->isVisible());
}

void TestAssembly::uploadDialogFollowsTheSettingsWindow()
{
    TessaBoard window;
    auto* settings = topLevel<TBSetting>();
    auto* dialog = topLevel<TBUploadDialog>();
    QVERIFY(settings && dialog);
    // Emitted in place of the settings window itself. No deck has this model and serial number, so
    // the dialog opens without a device; it must neither stay closed nor keep an earlier one.
    emit settings->sigShowUploadProgressDialog(QStringLiteral("NoSuchModel"), QStringLiteral("0"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->device(), nullptr);
    emit settings->sigCloseUploadProgressDialog();
    QVERIFY(!dialog->isVisible());
}

// With a null device there is no state to put in the title, so the title set here must survive,
// while the message is still logged once as critical. The marker text "before" makes any change to
// the title visible.
void TestAssembly::deviceNoticeWithoutDeviceKeepsTheTitle()
{
    TessaBoard window;
    window.setWindowTitle(QStringLiteral("before"));
    const LoggedLines logged;
    QTest::ignoreMessage(QtCriticalMsg, "the deck went away");
    emit window.actionCanvasWidget->sigDeviceDisconnectNotification(nullptr, QStringLiteral("the deck went away"));
    QCOMPARE(window.windowTitle(), QStringLiteral("before"));
    QCOMPARE(logged.all(), QStringList{QStringLiteral("the deck went away")});
}

// The upload dialog and the title with a deck the canvas has open.
void TestAssembly::rowsWithAnOpenDeck()
{
    const QString model = QStringLiteral("TessaBoard[428V4]");
    // The deck is declared before the window so that, in reverse order of destruction, the window
    // goes first and never outlives the deck it has open.
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;
    MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDA1"), deck, window);
    // A failed check inside the helper only leaves the helper. Without this test the code would go
    // on and use a window or device that may not be there.
    if (QTest::currentTestFailed())
        return;
    TBDevice* device = window->actionCanvasWidget->getCurrentDisplayWidget()->getDevice();
    QVERIFY(device && device->isHidDeviceOpen());
    QCOMPARE(device->getSerialNumber(), QStringLiteral("VDA1"));

    auto* settings = topLevel<TBSetting>();
    auto* dialog = topLevel<TBUploadDialog>();
    QVERIFY(settings && dialog);
    // Model and serial number together name the deck, and the dialog has to hold the very device
    // object the canvas has open, hence the comparison of pointers.
    emit settings->sigShowUploadProgressDialog(model, QStringLiteral("VDA1"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->device(), device);
    emit settings->sigCloseUploadProgressDialog();
    QVERIFY(!dialog->isVisible());

    window->setWindowTitle(QStringLiteral("before"));
    const LoggedLines logged;
    QTest::ignoreMessage(QtCriticalMsg, "the deck is back");
    emit window->actionCanvasWidget->sigDeviceDisconnectNotification(device, QStringLiteral("the deck is back"));
    // The counterpart of the test without a device: the marker title is replaced by the prefix, "
    // - " and the translated state. The text of the notification goes to the log and not into the
    // title.
    QCOMPARE(window->windowTitle(),
             TessaBoard::titlePrefix() + QStringLiteral(" - ")
                 + LanguageUtilities::instance()->translate(QStringLiteral("DeviceConnected"), QStringLiteral("设备已连接")));
    QCOMPARE(logged.all(), QStringList{QStringLiteral("the deck is back")});
}

// A deck of another model plugged in: the panel takes it and announces it,
// and the window turns to it once.
void TestAssembly::deckOfAnotherModelSwitchesThroughThePanel()
{
    const QString model = QStringLiteral("TessaBoard[428V4]");
    const QString other = QStringLiteral("TessaBoard[428S]");
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;
    MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDA2"), deck, window);
    if (QTest::currentTestFailed())
        return;
    // The spy and the count are taken after the first deck is up and before the second is plugged
    // in. Start-up may already have counted a change, so the check below is for one more than this
    // number, not for one.
    QSignalSpy announced(window->profileManageWidget, &TBDeviceProfileManageWidget::sigUsbDeviceChanged);
    const int switches = window->changeCount(QStringLiteral("onUsbDeviceChanged"));
    VDeckProcess plugged(QStringLiteral("VDA3"));
    QVERIFY(plugged.start({"--model", other}));
    TBActionCanvasWidget* canvas = window->actionCanvasWidget;
    // The canvas may have no display widget for a moment while it switches, so the pointer is
    // tested before its model is asked for. When the wait ends, the announcement has already been
    // made and can be counted.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->getCurrentDisplayWidget()
                                 && canvas->getCurrentDisplayWidget()->getDeviceUUID() == other,
                             10000);
    QCOMPARE(announced.count(), 1);
    // The signal carries the deck's name, not its model id, so the id is translated through the
    // configuration before comparing.
    QCOMPARE(announced.first().first().toString(), TBCoreConfiguration::getDeviceNameByDeviceUUID(other));
    QCOMPARE(window->changeCount(QStringLiteral("onUsbDeviceChanged")), switches + 1);
    QCOMPARE(Utilities::getCurrentDevice(), other);
    // The window goes before the plugged deck does.
    window.reset();
}

void TestAssembly::installedPluginShowsTheSelectTips()
{
    TessaBoard window;
    window.propertyInspector->showAddActionTipsWidget();
    // isVisibleTo asks whether the label would show if the inspector did. The window is never
    // shown in this test, so isVisible would be false before and after alike.
    QVERIFY(!window.propertyInspector->findChild<QWidget*>(QStringLiteral("selectActionTipsLabel"))
                 ->isVisibleTo(window.propertyInspector));
    QSignalSpy installs(window.actionTree, &TBActionTreeWidget::sigInstallPlugin);
    // Stands in for an installation reported by the list; neither the plugin nor its path exists.
    // The count of 1 shows that the window's handling does not send the signal again.
    emit window.actionTree->sigInstallPlugin(QStringLiteral("none"), QStringLiteral("/nonexistent"));
    QCOMPARE(installs.count(), 1);
    auto* tips = window.propertyInspector->findChild<QWidget*>(QStringLiteral("selectActionTipsLabel"));
    QVERIFY(tips);
    QVERIFY(tips->isVisibleTo(window.propertyInspector));
}

void TestAssembly::uninstallFromTheListAndTheKeychain_data()
{
    QTest::addColumn<bool>("deleteKey");
    QTest::newRow("with its settings") << true;
    QTest::newRow("settings kept") << false;
}

// Run by tst_mainwindow_uninstall_keychain in a session with a keychain of its own.
void TestAssembly::uninstallFromTheListAndTheKeychain()
{
    // Outside the private session the test would write to the user's own keychain, so it is
    // skipped before anything is stored.
    if (qEnvironmentVariable("TB_KEYCHAIN_TEST") != QLatin1String("session"))
        QSKIP("needs the private keychain session");
    const QString unavailable = qEnvironmentVariable("TB_KEYCHAIN_UNAVAILABLE");
    if (!unavailable.isEmpty())
        QSKIP(qPrintable("no Secret Service in this test session: " + unavailable));
    QFETCH(bool, deleteKey);
    TessaBoard window;
    const QString folder = QStringLiteral("com.test.echo.sdPlugin");
    const QString settings = QStringLiteral("{\"token\":\"tb-uninstalled\"}");
    TBController::instance(nullptr, nullptr)->writeKey(folder, settings);
    // Proves that the entry is really there before the uninstall. Without this, an entry that was
    // never written would look like one that was deleted.
    QCOMPARE(KeychainKit::read(folder).text, settings);
    // The last argument alone decides about the keychain entry: true must leave no entry, and
    // false must leave it with its text unchanged.
    emit window.actionTree->sigUninstallPlugin(folder, QDir::temp().filePath(folder), deleteKey);
    const KeychainKit::ReadResult after = KeychainKit::read(folder);
    QVERIFY(after.finished);
    if (deleteKey) {
        QCOMPARE(after.error, QKeychain::EntryNotFound);
    } else {
        QCOMPARE(after.error, QKeychain::NoError);
        QCOMPARE(after.text, settings);
        // The row that keeps the settings takes its entry away itself, so nothing is left over in
        // the keychain for what runs next.
        TBController::instance(nullptr, nullptr)->deleteKey(folder);
    }
}

void TestAssembly::touchStripBoxes_data()
{
    QTest::addColumn<bool>("slide");
    QTest::newRow("slide") << true;
    QTest::newRow("click") << false;
}

void TestAssembly::touchStripBoxes()
{
    QFETCH(bool, slide);
    TessaBoard window;
    auto* settings = topLevel<TBSetting>();
    QCheckBox* box = slide ? settings->touchSlideCheckBox : settings->touchClickCheckBox;
    // A reference to the canvas's own flag, not a copy, so each round below reads the value as it
    // stands after the box was toggled.
    bool& enabled = slide ? window.actionCanvasWidget->touchSlideEnabled : window.actionCanvasWidget->touchClickEnabled;
    const QString key = slide ? QStringLiteral("QVoxW6/enableTouchSlide") : QStringLiteral("QVoxW6/enableTouchClick");
    for (bool checked : {false, true, false}) {
        // setChecked emits a signal only when the state changes. Going to the opposite value first
        // guarantees a change to the wanted one: with the box already off and false wanted, it
        // goes on and then off, so the handler runs in any case.
        box->setChecked(!checked);
        box->setChecked(checked);
        QCOMPARE(enabled, checked);
        // A missing key reads as false too, so the first round alone would not prove that anything
        // was written. The second round needs a stored true, and the third needs that true to be
        // replaced.
        QSettings file(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(file.value(key).toBool(), checked);
    }
}

// A key of that action without a deck, bound to the inspector as the key shown.
std::unique_ptr<TBActionCanvasLabel> boundCell(TessaBoard& window, const QString& uuid, int subActions)
{
    // The key has no parent and belongs to the caller, while the inspector keeps a plain pointer
    // to it. Callers declare it after the window, so it is destroyed first.
    auto cell = std::make_unique<TBActionCanvasLabel>(nullptr);
    ActionData action;
    action.UUID = uuid;
    action.States = QJsonArray{QJsonObject()};
    // These entries give the editors something to list. They are minimal, with an id and one empty
    // state apiece, and the number is the caller's: 2 for the general editors, 3 for the carousel.
    for (int i = 0; i < subActions; ++i)
        action.Actions.append(QJsonObject{{"UUID", "com.test.echo.act"}, {"States", QJsonArray{QJsonObject()}}});
    cell->setActionData(action);
    window.propertyInspector->actionPropertyInspectorLabel()->actionCanvasLabel = cell.get();
    // Connects the key's double-click signals to the window, which is what lets the tests open an
    // editor by emitting them.
    window.onConnectActionCanvasLabelSignal({cell.get()});
    return cell;
}

// The type numbers are those the editor reports for the kind of action it is editing. Type 2 is
// not in the table: it is the carousel, which has a timer to look after and a test of its own
// below.
void TestAssembly::editors_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("knobGroup");
    QTest::newRow("multi action") << QString(TBBuiltInActions::Routine) << 0 << false;
    QTest::newRow("knob group") << QString(TBBuiltInActions::KnobGroup) << 1 << true;
    QTest::newRow("toggle") << QString(TBBuiltInActions::Toggle) << 3 << false;
    QTest::newRow("wheel") << QString(TBBuiltInActions::ActionWheel) << 4 << false;
    QTest::newRow("trigger") << QString(TBBuiltInActions::ActionTrigger) << 5 << false;
}

void TestAssembly::editors()
{
    QFETCH(QString, uuid);
    QFETCH(int, type);
    QFETCH(bool, knobGroup);
    TessaBoard window;
    window.show();
    auto cell = boundCell(window, uuid, 2);
    // The same key passed twice is wired twice, and opens the editor twice.
    window.onConnectActionCanvasLabelSignal({cell.get()});
    QSignalSpy completed(window.multiActionConfigWidget, &TBMultiActionConfigWidget::sigMultiActionConfigCompleted);
    // Pretends that the second of the two sub-actions was being edited, so that the -1 at the end
    // shows a reset and not just the initial value.
    cell->subActionIndex = 1;
    // Each kind of action has its own signal, and emitting the right one stands for a double-click
    // on the key. The default branch serves type 5.
    switch (type) {
    case 0: emit cell->doubleClickedMultiAction(cell.get()); break;
    case 1: emit cell->doubleClickedKnobOperatingGroupAction(cell.get()); break;
    case 3: emit cell->sigDoubleClickedMultiActionToggle(cell.get()); break;
    case 4: emit cell->sigDoubleClickedMultiActionWheel(cell.get()); break;
    default: emit cell->sigDoubleClickedMultiActionTrigger(cell.get()); break;
    }
    QCOMPARE(window.multiActionConfigWidget->multiActionType(), type);
    QCOMPARE(window.multiActionConfigWidget->actionCanvasLabel(), cell.get());
    QVERIFY(window.multiActionConfigWidget->isVisible());
    QVERIFY(!window.actionCanvasWidget->isVisible());
    QVERIFY(window.propertyInspector->stepTimeLineEdit->isHidden());
    // Knob group mode is an addition to multi-action mode, not an alternative: for type 1 both
    // must be on, and for the other types only the second.
    QCOMPARE(window.actionTree->isInKnobGroupMode(), knobGroup);
    QVERIFY(window.actionTree->isInMultiActionMode());

    window.multiActionConfigWidget->returnButton->click();
    QCOMPARE(completed.count(), 1);
    QVERIFY(window.actionCanvasWidget->isVisible());
    QVERIFY(!window.multiActionConfigWidget->isVisible());
    // The editor has to drop its pointer on return, since the key belongs to someone else and may
    // be gone before the next edit.
    QCOMPARE(window.multiActionConfigWidget->actionCanvasLabel(), nullptr);
    QVERIFY(!window.actionTree->isInKnobGroupMode());
    QVERIFY(!window.actionTree->isInMultiActionMode());
    // Back on the canvas the inspector edits the key's own action again.
    QCOMPARE(cell->subActionIndex, -1);
}

void TestAssembly::carouselEditorStopsAndRestartsTheCarousel()
{
    TessaBoard window;
    window.show();
    auto cell = boundCell(window, QString(TBBuiltInActions::Carousel), 3);
    cell->createCarouselTimer();
    QVERIFY(cell->carouselTimer);
    // The timer is running before the editor opens, as on a key in use. The guarded pointer
    // remembers this particular timer and turns null when it is deleted.
    cell->carouselTimer->start();
    QPointer<QTimer> running = cell->carouselTimer;
    emit cell->sigDoubleClickedMultiActionLunBo(cell.get());
    QCOMPARE(window.multiActionConfigWidget->multiActionType(), 2);
    QVERIFY(!window.actionCanvasWidget->isVisible());
    QVERIFY(!window.propertyInspector->stepTimeLabel->isHidden());
    QVERIFY(!window.propertyInspector->stepTimeLineEdit->isHidden());
    // The timer must be deleted by the time the signal returns, not merely stopped, and the key
    // must not keep a pointer to it. Otherwise the key could go on changing its picture while its
    // steps are edited.
    QVERIFY(running.isNull());
    QCOMPARE(cell->carouselTimer, nullptr);
    QVERIFY(window.actionTree->isInMultiActionMode());

    window.multiActionConfigWidget->returnButton->click();
    QVERIFY(window.actionCanvasWidget->isVisible());
    QVERIFY(window.propertyInspector->stepTimeLabel->isHidden());
    QVERIFY(window.propertyInspector->stepTimeLineEdit->isHidden());
    // The old timer is gone, so this is a new one, created and started by the return to the
    // canvas.
    QVERIFY(cell->carouselTimer);
    QVERIFY(cell->carouselTimer->isActive());
    QVERIFY(!window.actionTree->isInMultiActionMode());
    cell->carouselTimer->stop();
}

void TestAssembly::iconLibraryOpensModalAndGoesWhenClosed()
{
    TessaBoard window;
    window.show();
    emit window.propertyInspector->actionPropertyInspectorLabel()->sigShowTessaBoardIconLibrary();
    // A guarded pointer, because the library is deleted after closing and the test has to see that
    // happen without touching freed memory.
    QPointer<TBIconLibrary> library = window.iconLibrary;
    QVERIFY(library);
    QVERIFY(library->isVisible());
    QCOMPARE(library->windowModality(), Qt::ApplicationModal);
    {
        // The icon chosen goes to the icon box, once.
        const LoggedLines logged;
        // The picture does not exist, so the icon box gets no data and logs its complaint that the
        // custom icon data must not be empty. One such line shows that the choice reached the box,
        // and reached it once.
        QTest::ignoreMessage(QtCriticalMsg, "自定义图标数据不能为空！");
        emit library->sigUpdateActionIcon(QStringLiteral("/nonexistent/icon.png"), true);
        QCOMPARE(logged.all(), QStringList{QStringLiteral("自定义图标数据不能为空！")});
    }
    library->close();
    // The window forgets the library as soon as it is closed, while the object itself goes later
    // through the event loop. That is why the first check is immediate and the second one waits.
    QCOMPARE(window.iconLibrary, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(library.isNull(), 10000);
}

// An icon pack of the user's with one picture of colour.
QString writeUserPack(const QString& folder, const QColor& colour)
{
    // Builds the layout the library reads: manifest.json and icons.json in the pack's folder, and
    // the pictures under icons. The path a.png in the list is relative to that icons folder. The
    // pack's path is returned so that a test can check later whether it still exists.
    const QString pack = QDir::fromNativeSeparators(Utilities::getIconsPath()) + QLatin1Char('/') + folder;
    QDir().mkpath(pack + QStringLiteral("/icons"));
    TestFiles::writeJson(pack + QStringLiteral("/manifest.json"), QJsonObject{{"Name", folder}, {"Version", "1"}});
    TestFiles::writeFile(pack + QStringLiteral("/icons.json"),
                         QJsonDocument(QJsonArray{QJsonObject{{"path", "a.png"}, {"tags", QJsonArray{"a"}}}}).toJson());
    TestFiles::writeFile(pack + QStringLiteral("/icons/a.png"), TestFiles::pngOf(colour));
    return pack;
}

// Opens the library from the icon box's menu, as the user does.
TBIconLibrary* openLibraryFromTheIconBox(TessaBoard& window)
{
    TBActionPropertyInspectorLabel* box = window.propertyInspector->actionPropertyInspectorLabel();
    const QString entry = LanguageUtilities::instance()->translate(QStringLiteral("OpenIconLibrary"),
                                                                   QStringLiteral("打开图标库"));
    bool triggered = false;
    // Queued before showMenu, which holds the caller in the menu's own event loop, so the lambda
    // runs while the menu is open. It writes to a local by reference, which works because the menu
    // is closed before this function returns.
    QTimer::singleShot(0, box, [&triggered, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // The entry is found by its translated text, so the lookup follows the language in
            // force. If no entry matches, the flag stays false and the caller gets null instead of
            // a library left from before.
            if (action->text() == entry) {
                triggered = true;
                action->trigger();
            }
        }
        // Closes the menu even when nothing matched; otherwise showMenu would wait for a user.
        menu->close();
    });
    box->showMenu();
    return triggered ? window.iconLibrary : nullptr;
}

void TestAssembly::iconLibraryPictureGoesOnTheKey()
{
    const QString model = QStringLiteral("TessaBoard[428V4]");
    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<TessaBoard> window;
    MainWindowKit::openWindowOnDeck(model, QStringLiteral("VDI1"), deck, window);
    if (QTest::currentTestFailed())
        return;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString pack = writeUserPack(QStringLiteral("U.sdIconPack"), Qt::red);

    // A key with an action, selected.
    TBActionCanvasLabel* cell = window->actionCanvasWidget->getCurrentActionCanvasLabels().first();
    TBDeviceDisplayWidget* shown = window->actionCanvasWidget->getCurrentDisplayWidget();
    TBProfileManager* profiles = TBProfileManager::instance();
    // The page shown is changed on disk, not in the window: its stored manifest is read, given one
    // action and saved, and the window then selects the profile again to load it.
    ProfileData page = profiles->getProfileData(shown->getPages()->pageProfileName(), shown->getPages()->pageProfilePath());
    QJsonObject manifest = page.manifest.object();
    const QString place = MainWindowKit::place(Utilities::getKeyPosition(model, cell->actionLocation()));
    // Replaces the whole set of actions on the page, so the first key is the only one with an
    // action. The key's position serves as the name of its entry.
    manifest.insert("Actions", QJsonObject{{place, QJsonObject{{"UUID", "com.velmora.tessaboard.system.hotkey"},
                                                               {"ActionID", "0e0c0000-0000-4000-8000-0000000de001"},
                                                               {"Settings", QJsonObject()},
                                                               {"State", 0},
                                                               {"States", QJsonArray{QJsonObject()}}}}});
    page.manifest = QJsonDocument(manifest);
    QVERIFY(profiles->saveProfile(page));
    QString profileName;
    QString profilePath;
    Utilities::getDeviceCurrentProfile(model, profileName, profilePath);
    ProfileInformation information;
    information.profileName = profileName;
    information.profilePath = profilePath;
    information.deviceUUID = model;
    window->onSelectProfile(information);
    // Selecting the profile may rebuild the keys, so the first one is fetched again instead of
    // using the pointer from before.
    cell = window->actionCanvasWidget->getCurrentActionCanvasLabels().first();
    window->propertyInspector->actionPropertyInspectorLabel()->actionCanvasLabel = cell;
    const QDir images(cell->profilePath() + QStringLiteral("/Images"));
    // The files present before the choice are noted, so that the new picture can be found by
    // difference without knowing the name it is stored under.
    const QStringList before = images.entryList(QDir::Files);

    QPointer<TBIconLibrary> library = openLibraryFromTheIconBox(*window);
    QVERIFY(library);
    QVERIFY(library->isVisible());
    QCOMPARE(library->packGrids().size(), 1);
    TBIconListWidget* grid = library->packGrids().first();
    // The pack's pictures show once its header is clicked. The wait that follows lasts until the
    // first picture has a valid rectangle, since the mouse events need its centre.
    library->packHeaders().first()->click();
    QTRY_VERIFY_WITH_TIMEOUT(grid->isVisible() && grid->visualItemRect(grid->item(0)).isValid(), 10000);
    // Item rectangles are in the viewport's coordinates, so the mouse events go to the viewport
    // and not to the list itself.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualItemRect(grid->item(0)).center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualItemRect(grid->item(0)).center());
    QStringList added = images.entryList(QDir::Files);
    for (const QString& name : before)
        added.removeAll(name);
    QCOMPARE(added.size(), 1);
    const QImage stored(images.filePath(added.first()));
    // The middle pixel is compared so that any treatment of the edges does not matter. The line
    // after it ties the stored file to the key, whose first state must now name it.
    QCOMPARE(stored.pixelColor(stored.width() / 2, stored.height() / 2), QColor(Qt::red));
    QVERIFY2(cell->stateImage(0, false).endsWith(added.first()), qPrintable(cell->stateImage(0, false)));

    // Closed, it goes; opened again, it reads the packs anew.
    library->close();
    QCOMPARE(window->iconLibrary, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(library.isNull(), 10000);
    // Written while the library is closed. Finding two packs on reopening, where there was one
    // before, shows that the folder is read at each opening.
    const QString second = writeUserPack(QStringLiteral("V.sdIconPack"), Qt::blue);
    library = openLibraryFromTheIconBox(*window);
    QVERIFY(library);
    QCOMPARE(library->packGrids().size(), 2);

    // The store's uninstallation with the window open: the folder goes, and
    // the pack's header with it.
    QVERIFY(window->store());
    emit window->store()->sigUninstallIconPack(QStringLiteral("U.sdIconPack"), Utilities::getIconsPath());
    // Both folders are checked, so that an uninstallation that clears more than the named pack is
    // noticed. The open library must follow without being reopened.
    QVERIFY(!QFileInfo::exists(pack));
    QVERIFY(QFileInfo::exists(second));
    QCOMPARE(library->packGrids().size(), 1);
    QCOMPARE(library->packGrids().first()->packName, QStringLiteral("V.sdIconPack"));
    library->close();
    QTRY_VERIFY_WITH_TIMEOUT(library.isNull(), 10000);
    window.reset();
}

// Written out because the names have to be set before the application object exists. Quitting on
// the last closed window is turned off since the tests open and close windows repeatedly, and a
// quit request would cut short the event loops of later waits. The result is the number of failed
// tests, so 0 means success.
int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication app(argc, argv);
    TestAssembly test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_assembly.moc"
