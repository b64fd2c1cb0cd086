// The writers of the mouse, network, open, password, loop, carousel and delay
// controls, the scene and page choices, the hotkey-switch radios, the vMix
// installer button and the multi-action mode, on real key cells of a stored
// page profile whose keys a VirtualDeck shows.
#include "mouseeventpluginwidget.h"
#include "languageutilities.h"
#include "tbactioncanvaslabel.h"
#include "tbactionpropertyinspectorlabel.h"
#include "tbbaseselectbutton.h"
#include "tbdevice.h"
#include "tbdeviceprofilemanagewidget.h"
#include "tbmodelcatalogue.h"
#include "tbmultiactiondelaysconfigwidget.h"
#include "tbpluginmanager.h"
#include "tbprofilemanager.h"
#include "tbpropertyinspectorwidget.h"
#include "tbtextedit.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<void(TBPropertyInspectorWidget*)>)

namespace {

const QString Model = QStringLiteral("TessaBoard[428V4]");
const QString Prefix = QStringLiteral("com.velmora.tessaboard.");

QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QJsonObject action(const QString& name, const QJsonObject& settings = {})
{
    return {{"UUID", Prefix + name}, {"ActionID", "a1b2c3d4-0000-4000-8000-000000000003"}, {"Name", "Stored name"},
            {"Settings", settings}, {"State", 0},
            {"States", QJsonArray{QJsonObject{{"Title", "Old"}}, QJsonObject{{"Title", "Old"}}}}};
}

QJsonObject multiAction(const QString& name, const QStringList& items)
{
    QJsonObject stored = action(name);
    QJsonArray actions;
    for (const QString& item : items)
        actions.append(action(item));
    stored.insert("Actions", actions);
    return stored;
}

struct Deck
{
    Deck(const QString& model, const QString& serial) : process(serial), device(nullptr)
    {
        const TBModelInfo* info = TBModelCatalogue::find(model);
        device.setCurrentDeviceUUID(model);
        opened = info && process.start({"--model", model})
                 && device.openHidDevice(info->vendorId, info->productId, serial);
    }
    VDeckProcess process;
    TBDevice device;
    bool opened = false;
};

// Every message of the program while it lives.
QStringList* heardMessages = nullptr;
void hear(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (heardMessages)
        heardMessages->append(message);
}

} // namespace

class TestInspectorWriters : public QObject
{
    Q_OBJECT

    std::unique_ptr<Deck> keys;
    std::unique_ptr<Deck> knobs;
    QString profileName;
    QString profilePath;
    std::unique_ptr<TBPropertyInspectorWidget> inspector;
    std::unique_ptr<TBActionCanvasLabel> cell;
    const QMap<QString, QJsonObject> sentinel{{"sentinel", QJsonObject{{"left", true}}}};

    template <typename T = QWidget>
    T* part(const char* name) const
    {
        return inspector->findChild<T*>(QString::fromLatin1(name));
    }
    bool visible(const char* name) const
    {
        QWidget* widget = part(name);
        return widget && widget->isVisibleTo(inspector.get());
    }
    QJsonObject storedAction() const
    {
        return TestFiles::readJson(profilePath + "/manifest.json")
            .value("Actions").toObject().value("0,0").toObject();
    }
    QJsonObject storedSettings() const { return storedAction().value("Settings").toObject(); }
    QMap<QString, QJsonObject> pending() const { return TBProfileManager::instance()->actionTmpSettings(); }
    int deckImages() const { return keys->process.log("image").size(); }

    void show(const QJsonObject& stored, bool knob = false)
    {
        TestFiles::writeJson(profilePath + "/manifest.json",
                             {{"Actions", QJsonObject{{"0,0", stored}}}, {"DeviceUUID", Model}, {"Name", "Keys"},
                              {"Version", "1.0"}});
        TBProfileManager::release();
        inspector.reset();
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        cell.reset();
        cell = std::make_unique<TBActionCanvasLabel>(knob ? &knobs->device : &keys->device);
        cell->setActionLocation(1);
        if (knob)
            cell->setController("Knob");
        cell->setProfileKey(profileName);
        cell->setProfilePath(profilePath);
        cell->resetAction();
        cell->setActionData(ActionData::fromJson(stored));
        inspector->showActionPropertyInspectorWidget(cell.get());
        TBProfileManager::instance()->setActionTmpSettings(sentinel);
    }

private slots:
    void initTestCase()
    {
        keys = std::make_unique<Deck>(Model, "INSPWRITE1");
        knobs = std::make_unique<Deck>("QVox-W6", "INSPWRITE2");
        QVERIFY(keys->opened);
        QVERIFY(knobs->opened);
        // The built-in plugins of the program folder as built.
        QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
        TBPluginManager::instance()->privatePluginManifests();
        profileName = QStringLiteral("INSPW001-0000-0000-0000-000000000000.sdProfile");
        profilePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + profileName);
    }

    void cleanupTestCase()
    {
        inspector.reset();
        cell.reset();
        TBPluginManager::release();
        TBProfileManager::release();
    }

    // ---- Writers ------------------------------------------------------------------------

    void writers_data()
    {
        using Edit = std::function<void(TBPropertyInspectorWidget*)>;
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("knob");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QJsonObject>("expected");  // settings afterwards
        QTest::addColumn<bool>("remembered");       // handed to the profile store
        const auto mouse = [](TBPropertyInspectorWidget* w) {
            return w->findChild<MouseEventPluginWidget*>("mouseEventWidget");
        };
        const auto lineEdit = [](const char* name, const QString& text) {
            return Edit([name, text](TBPropertyInspectorWidget* w) {
                emit w->findChild<QLineEdit*>(QString::fromLatin1(name))->textEdited(text);
            });
        };
        QTest::newRow("mouse event") << action("mouse.event", {{"mouseEventIndex", 0}, {"mouseButtonIndex", 2}})
                                     << false << Edit([mouse](auto* w) { emit mouse(w)->sigEventChanged(3); })
                                     << QJsonObject{{"mouseEventIndex", 3}, {"mouseButtonIndex", 0}} << true;
        QTest::newRow("the stored mouse event")
            << action("mouse.event", {{"mouseEventIndex", 3}, {"mouseButtonIndex", 2}}) << false
            << Edit([mouse](auto* w) { emit mouse(w)->sigEventChanged(3); })
            << QJsonObject{{"mouseEventIndex", 3}, {"mouseButtonIndex", 2}} << false;
        QTest::newRow("knob wheel amount to 0")
            << action("mouse.event", {{"amountOfWheelMovementknob", 5}}) << true
            << Edit([mouse](auto* w) { emit mouse(w)->sigKnobAmountOfWheelMovementChanged(0); })
            << QJsonObject{{"amountOfWheelMovementknob", 0}} << true;
        QTest::newRow("mouse coordinates") << action("mouse.event", {{"xCoordinate", 1}, {"yCoordinate", 2}})
                                           << false
                                           << Edit([mouse](auto* w) { emit mouse(w)->sigCoordinateChanged(1, 9); })
                                           << QJsonObject{{"xCoordinate", 1}, {"yCoordinate", 9}} << true;
        const QString packet(257, QLatin1Char('a'));
        QTest::newRow("packet past the limit")
            << action("network.udp") << false
            << Edit([packet](auto* w) { w->template findChild<TBTextEdit*>("networkPacketEdit")->setPlainText(packet); })
            << QJsonObject{{"networkPacket", packet.left(256)}} << true;
        QTest::newRow("the stored address")
            << action("network.udp", {{"networkIP", "10.0.0.1"}}) << false
            << lineEdit("networkIPLineEdit", "10.0.0.1") << QJsonObject{{"networkIP", "10.0.0.1"}} << false;
        QTest::newRow("port") << action("network.udp", {{"networkPort", "80"}}) << false
                              << lineEdit("networkPortLineEdit", "8080") << QJsonObject{{"networkPort", "8080"}}
                              << true;
        QTest::newRow("arguments cleared")
            << action("system.open", {{"appArguments", "-x"}}) << false << lineEdit("openArgumentsLineEdit", "")
            << QJsonObject{{"appArguments", ""}} << true;
        // The loop edits, known by their placeholders.
        const std::pair<const char*, QString> loopEdits[] = {{"cycleNumber", translated("CycleNumber", "循环次数")},
                                                             {"cycleDelay", translated("CycleDelay", "循环延时")}};
        for (const auto& [name, placeholder] : loopEdits) {
            for (const auto& [text, value] : {std::pair<QString, int>{"12", 12}, {"abc", 0}, {"", 0}}) {
                QTest::addRow("%s %s", name, qPrintable(text))
                    << action("multiactions.random", {{"cycleNumber", 7}, {"cycleDelay", 7}, {"enablingCycle", 1},
                                                       {"cycleMode", 0}})
                    << false
                    << Edit([placeholder = placeholder, text = text](auto* w) {
                           for (QLineEdit* edit : w->template findChildren<QLineEdit*>()) {
                               if (edit->placeholderText() == placeholder)
                                   emit edit->textEdited(text);
                           }
                       })
                    << QJsonObject{{"cycleNumber", QLatin1String(name) == QLatin1String("cycleNumber") ? value : 7},
                                   {"cycleDelay", QLatin1String(name) == QLatin1String("cycleDelay") ? value : 7},
                                   {"enablingCycle", 1}, {"cycleMode", 0}}
                    << false;
            }
        }
        for (const auto& [text, value] : {std::pair<QString, int>{"12", 12}, {"abc", 0}, {"", 0}}) {
            QTest::addRow("StepTime %s", qPrintable(text))
                << action("multiactions.LunBo", {{"StepTime", 900}}) << false
                << Edit([text = text](auto* w) { w->stepTimeLineEdit->setText(text); })
                << QJsonObject{{"StepTime", value}} << false;
        }
        QTest::newRow("cycle mode 2")
            << action("multiactions.random", {{"cycleMode", 0}, {"cycleNumber", 1}, {"cycleDelay", 0},
                                              {"enablingCycle", 1}})
            << false << Edit([](auto* w) {
                   const QString text = translated("CycleMode2", "按下循环/松开停止");
                   for (QRadioButton* radio : w->template findChildren<QRadioButton*>()) {
                       if (radio->text() == text)
                           radio->click();
                   }
               })
            << QJsonObject{{"cycleMode", 1}, {"cycleNumber", 1}, {"cycleDelay", 0}, {"enablingCycle", 1}} << false;
    }

    void writers()
    {
        using Edit = std::function<void(TBPropertyInspectorWidget*)>;
        QFETCH(QJsonObject, stored);
        QFETCH(bool, knob);
        QFETCH(Edit, edit);
        QFETCH(QJsonObject, expected);
        QFETCH(bool, remembered);
        show(stored, knob);
        edit(inspector.get());
        const QJsonObject settings = storedSettings();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(settings.value(it.key()) == it.value(), qPrintable(it.key()));
        const QMap<QString, QJsonObject> handedOver{{"0,0", settings}};
        QCOMPARE(pending(), remembered ? handedOver : sentinel);
    }

    void packetCounter()
    {
        show(action("network.udp"));
        part<TBTextEdit>("networkPacketEdit")->setPlainText(QString(257, QLatin1Char('b')));
        QCOMPARE(part<QLabel>("packetCounterLabel")->text(), QStringLiteral("256 / 256"));
        QCOMPARE(part<TBTextEdit>("networkPacketEdit")->toPlainText().size(), 257);
    }

    void delayOfAnItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delay");
        QTest::newRow("number") << "12" << 12;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void delayOfAnItem()
    {
        QFETCH(QString, text);
        QFETCH(int, delay);
        QJsonObject routine = multiAction("multiactions.routine", {"multiactions.delay"});
        show(routine);
        cell->subActionIndex = 0;
        inspector->showMultiActionItemPropertyInspector(0, Prefix + "multiactions.delay");
        emit part<QLineEdit>("delayLineEdit")->textEdited(text);
        QCOMPARE(storedAction().value("Actions").toArray().at(0).toObject().value("Settings").toObject()
                     .value("delay"),
                 QJsonValue(delay));
        cell->subActionIndex = -1;
    }

    void aPasswordIsStoredButNeverLogged()
    {
        show(action("system.password"));
        QStringList messages;
        heardMessages = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(hear);
        // The debug window's lines too.
        const auto heardLine = [&messages](const QString& line) { messages.append(line); };
        connect(cell.get(), &TBActionCanvasLabel::sigPrintLog, this, heardLine);
        connect(inspector.get(), &TBPropertyInspectorWidget::sigPrintLog, this, heardLine);
        emit part<QLineEdit>("passwordLineEdit")->textEdited(QStringLiteral("Geheim-42"));
        inspector->showActionPropertyInspectorWidget(cell.get());
        qInstallMessageHandler(previous);
        heardMessages = nullptr;
        QCOMPARE(storedSettings().value("pastedText"), QJsonValue("Geheim-42"));
        QCOMPARE(pending(), (QMap<QString, QJsonObject>{{"0,0", storedSettings()}}));
        for (const QString& message : qAsConst(messages))
            QVERIFY2(!message.contains("Geheim-42"), qPrintable(message));
    }

    void hotkeySwitchRadios()
    {
        show(action("system.hotkeySwitch", {{"Index", 0}}));
        const int before = deckImages();
        QTest::mouseClick(part<QWidget>("hotkeySwitchRadioBox")->findChildren<QRadioButton*>().at(1), Qt::LeftButton);
        QCOMPARE(storedAction().value("State"), QJsonValue(1));
        QCOMPARE(storedSettings().value("Index"), QJsonValue(1));
        QCOMPARE(pending(), (QMap<QString, QJsonObject>{{"0,0", storedSettings()}}));
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));

        // The cell's own switch moves the radios and writes nothing.
        const QList<QRadioButton*> radios = part<QWidget>("hotkeySwitchRadioBox")->findChildren<QRadioButton*>();
        emit inspector->actionPropertyInspectorLabel()->sigHotkeySwitchRadio(0);
        QVERIFY(radios.at(0)->isChecked());
        emit inspector->actionPropertyInspectorLabel()->sigHotkeySwitchRadio(5);
        QVERIFY(radios.at(0)->isChecked());
        QCOMPARE(storedSettings().value("Index"), QJsonValue(1));
    }

    // ---- Page and scene ------------------------------------------------------------------

    void sceneChoices()
    {
        show(action("profile.rotate"));
        TBProfileManager* store = TBProfileManager::instance();
        Utilities::setCurrentDevice(Model);
        if (store->getProfileInformationList(Model).isEmpty())
            QVERIFY(!store->createProfile(Model, QString()).isEmpty());
        const ProfileInformation scene = store->getProfileInformationList(Model).first();
        ProfileData data = store->getProfileData(scene.profileName, scene.profilePath);
        QJsonObject manifest = data.manifest.object();
        QJsonObject pages = manifest.value("Pages").toObject();
        pages.insert("Pages", QJsonArray{"p1", "p2", "p3"});
        manifest.insert("Pages", pages);
        data.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(data));
        TBDeviceProfileManageWidget panel;
        inspector->setDeviceProfileManageWidget(&panel);
        inspector->showActionPropertyInspectorWidget(cell.get());
        auto* scenes = part<TBBaseSelectButton>("profileSelectButton");
        auto* numbers = part<TBBaseSelectButton>("pageSelectButton");

        emit scenes->sigIndexChanged(0);
        QCOMPARE(storedSettings().value("ProfileUUID"), QJsonValue("PreviousScene"));
        QVERIFY(!visible("pageNumberPage"));
        emit scenes->sigIndexChanged(1);
        QCOMPARE(storedSettings().value("ProfileUUID"), QJsonValue(""));

        emit scenes->sigIndexChanged(3);
        QCOMPARE(storedSettings().value("ProfileUUID").toString() + ".sdProfile", scene.profileName);
        QCOMPARE(numbers->items(), (QStringList{"1", "2", "3"}));
        QCOMPARE(storedSettings().value("PageIndex"), QJsonValue(1));
        QCOMPARE(store->selectedProfilePageCount, 3);
        QVERIFY(visible("pageNumberPage"));
        emit numbers->sigIndexChanged(2);
        QCOMPARE(storedSettings().value("PageIndex"), QJsonValue(3));
        QCOMPARE(store->actionTmpPageIndex(), (QMap<QString, int>{{"0,0", 2}}));

        // A scene whose profile is gone.
        scenes->setItemData({{3, "NOSUCH.sdProfile"}});
        emit scenes->sigIndexChanged(3);
        QVERIFY(numbers->items().isEmpty());
        QCOMPARE(storedSettings().value("PageIndex"), QJsonValue(1));
        inspector->setDeviceProfileManageWidget(nullptr);
    }

    // ---- Multi-action mode ---------------------------------------------------------------

    void aStepTimeEditRenewsTheRunningCarousel()
    {
        show(multiAction("multiactions.LunBo", {"system.hotkey", "system.hotkey"}));
        cell->createCarouselTimer();
        cell->carouselTimer->start();
        const QPointer<QTimer> old = cell->carouselTimer;
        inspector->stepTimeLineEdit->setText("800");
        QTRY_VERIFY_WITH_TIMEOUT(!old, 10000);
        QVERIFY(cell->carouselTimer);
        QVERIFY(cell->carouselTimer->isActive());
        QCOMPARE(cell->carouselTimer->interval(), 800);
        cell->carouselTimer->stop();
    }

    void anItemOfAnActionWheelIsEditedAsAKey()
    {
        show(multiAction("multiactions.ActionWheel", {"system.hotkey"}), true);
        inspector->onShowMultiActionConfigWidget();
        inspector->onMultiActionCurrentItemChanged(0, Prefix + "system.hotkey");
        QCOMPARE(cell->savedController(), QStringLiteral("Knob"));
        QCOMPARE(cell->controller(), QStringLiteral("Keypad"));
        QVERIFY(visible("hotkeyPage"));
        inspector->onHideMultiActionConfigWidget();
        QCOMPARE(cell->subActionIndex, -1);
    }

    void delaysOfAnItem()
    {
        show(multiAction("multiactions.routine", {"system.hotkey", "system.hotkey"}));
        inspector->onShowMultiActionConfigWidget();
        inspector->onMultiActionCurrentItemChanged(1, Prefix + "system.hotkey");
        auto* delays = inspector->findChild<TBMultiActionDelaysConfigWidget*>();
        inspector->onShowMultiActionDelaysConfigWidget();
        QVERIFY(delays->isVisibleTo(inspector.get()));
        QCOMPARE(delays->delay1(), 1);
        QCOMPARE(delays->delay2(), 100);
        emit delays->sigDelaysChanged(5, 200);
        QCOMPARE(cell->multiActionDelays(1).value("Delay1"), QJsonValue(5));
        QCOMPARE(cell->multiActionDelays(1).value("Delay2"), QJsonValue(200));
        inspector->onHideMultiActionDelaysConfigWidget();
        QVERIFY(!delays->isVisibleTo(inspector.get()));
        inspector->onHideMultiActionConfigWidget();
    }

    void deleteKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("mode");
        QTest::addColumn<int>("deletions");
        QTest::newRow("delete") << 0 << int(Qt::Key_Delete) << 0 << true << true << 1;
        QTest::newRow("backspace") << 0 << int(Qt::Key_Backspace) << 0 << true << true << 1;
        QTest::newRow("back to parent") << 1 << int(Qt::Key_Delete) << 0 << true << true << 0;
        QTest::newRow("shift delete") << 0 << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true << true << 0;
        QTest::newRow("unselected") << 0 << int(Qt::Key_Delete) << 0 << false << true << 0;
        QTest::newRow("mode off") << 0 << int(Qt::Key_Delete) << 0 << true << false << 0;
    }

    void deleteKeys()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selected);
        QFETCH(bool, mode);
        QFETCH(int, deletions);
        show(multiAction("multiactions.routine", {"system.hotkey", "profile.backtoparent"}));
        if (selected)
            cell->select();
        if (mode)
            inspector->onShowMultiActionConfigWidget();
        inspector->onMultiActionCurrentItemChanged(row, Prefix + (row ? "profile.backtoparent" : "system.hotkey"));
        QSignalSpy deleted(inspector.get(), &TBPropertyInspectorWidget::sigDeleteMultiActionItemData);
        QTest::keyClick(inspector.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(deleted.size(), deletions);
    }

    void theVMixInstallerWindow()
    {
        const auto installers = [] {
            QList<QWidget*> found;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == QLatin1String("vMixPluginInstaller"))
                    found.append(window);
            }
            return found;
        };
        show(action("vmix.shortcut"));
        QVERIFY(installers().isEmpty());
        auto* button = part<QPushButton>("vMixPluginsInstallButton");
        button->click();
        QCOMPARE(installers().size(), 1);
        QWidget* installer = installers().first();
        QVERIFY(installer->isVisible());
        installer->hide();
        button->click();
        QCOMPARE(installers(), QList<QWidget*>{installer});
        QVERIFY(installer->isVisible());
        inspector->closeVMixPluginInstaller();
        QVERIFY(!installer->isVisible());
        inspector.reset();
        QVERIFY(installers().isEmpty());
    }
};

QTEST_MAIN(TestInspectorWriters)
#include "tst_inspectorwriters.moc"
