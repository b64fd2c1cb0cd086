// The mode decks and the calculator against real virtual decks: the mode and
// direction controls, the deck's own mode reports, the hardware revision's
// routing, the calculator's style upload, and the level faces of the knobs
// with the fake sound server.
#include "calculatorpreview.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbactioncanvaswidget_p.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "canvas/tbradiobutton.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "mainwindow/tessaboard.h"
#include "media/tbgifdisplayupdatewindow.h"
#include "media/tbscreensaverupdatewindow.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestModeDecks : public QObject
{
    Q_OBJECT

    int serials = 0;
    QString volumes;

    void setVolumes(int microphone, bool muted)
    {
        QFile f(volumes);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"speakerVolume", 40}, {"speakerMute", false}, {"micVolume", microphone},
                                          {"micMute", muted}, {"available", true}})
                    .toJson());
    }

    // A profile whose knob at that key holds the action, as the deck's current one.
    static void knobProfile(const QString& model, int key, const QString& uuid)
    {
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(model, QString());
        const QPoint p = Utilities::getKeyPosition(model, key);
        QJsonObject manifest = profile.manifest.object();
        manifest.insert("Actions",
                        QJsonObject{{QStringLiteral("%1,%2").arg(p.x()).arg(p.y()),
                                     QJsonObject{{"UUID", uuid},
                                                 {"ActionID", "0e0c0000-0000-4000-8000-00000000cafe"},
                                                 {"Name", "Level"},
                                                 {"Settings", QJsonObject()},
                                                 {"State", 0},
                                                 {"States", QJsonArray{QJsonObject()}}}}});
        manifest.remove("Pages");
        profile.manifest = QJsonDocument(manifest);
        store->saveProfile(profile);
        Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    }

    static TBActionCanvasLabel* cellAt(TBDeviceDisplayWidget* widget, int key)
    {
        return TBCanvasKeys::cellAt(widget->getActionCanvasLabels(), key);
    }

    static QPushButton* styleApplyButtonOf(TBDeviceDisplayWidget* widget)
    {
        for (QPushButton* b : widget->findChildren<QPushButton*>()) {
            if (b->size() == QSize(28, 30))
                return b;
        }
        return nullptr;
    }

    static QList<QJsonObject> imagesOf(const VDeckProcess& deck, int key, int from)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& line : deck.log("image").mid(from)) {
            if (line.value("key").toInt() == key)
                out.append(line);
        }
        return out;
    }

    struct Opened
    {
        std::unique_ptr<VDeckProcess> deck;
        std::unique_ptr<TBActionCanvasWidget> canvas;
        TBDevice* device = nullptr;
        TBDeviceDisplayWidget* widget = nullptr;
    };

    // The model's deck opened and shown as the main window does, its first page received.
    Opened open(const QString& model, const QStringList& extra = {})
    {
        Opened o;
        o.canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        connectDeck(o, model, extra);
        return o;
    }

    // Another deck opened on the canvas and shown.
    void connectDeck(Opened& o, const QString& model, const QStringList& extra = {})
    {
        o.deck = std::make_unique<VDeckProcess>(QStringLiteral("VM%1").arg(++serials));
        if (!o.deck->start(QStringList{"--model", model} + extra))
            return;
        Utilities::setCurrentDevice(model);
        QSignalSpy connected(o.canvas.get(), &TBActionCanvasWidget::sigDeviceConnected);
        const TBModelInfo* m = TBModelCatalogue::find(model);
        const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
        o.device = o.canvas->connectToDevice(m->vendorId, m->productId, QString(), p.usagePage, p.usage,
                                             p.interfaceByte);
        if (!o.device || !connected.wait(10000) || !o.deck->waitFor("finish"))
            return;
        o.canvas->setCurrentDevice(model, QString(), true);
        o.widget = o.canvas->getCurrentDisplayWidget();
    }

    static QList<int> modes(const VDeckProcess& deck)
    {
        QList<int> out;
        for (const QJsonObject& o : deck.log("mode"))
            out.append(o.value("mode").toInt());
        return out;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TBDevice*>();
        volumes = qEnvironmentVariable("TB_TEST_TMP") + "/volumes.json";
        setVolumes(37, false);
        qputenv("TB_VOLUME_BACKEND", ("fake:" + volumes).toUtf8());
    }

    void modeButtons_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("buttons");
        QTest::newRow("with GIF") << "TessaBoard[5751D]" << 3;
        QTest::newRow("screen slot only") << "U753" << 2;
    }

    void modeButtons()
    {
        QFETCH(QString, model);
        QFETCH(int, buttons);
        auto widget = std::make_unique<TBDeviceDisplayWidget>(model, QString(), nullptr);
        widget->buildLayout(model, 2);
        const QList<TBRadioButton*> radios = widget->findChildren<TBRadioButton*>();
        QCOMPARE(radios.size(), buttons);
        QVERIFY(!radios.at(0)->isChecked());
        QVERIFY(radios.at(1)->isChecked());
        QCOMPARE(widget->getActionCanvasLabels().size(), 12);
    }

    void directionAndDeckModes()
    {
        Opened o = open("TessaBoard[5751D]");
        QVERIFY(o.widget);
        // No mode switch ran at the build: nothing dropped the first page.
        QVERIFY(o.deck->log("clearAllData").isEmpty());
        const QList<QPushButton*> directions = o.widget->findChildren<QPushButton*>("");
        QPushButton* left = nullptr;
        QPushButton* right = nullptr;
        for (QPushButton* b : directions) {
            if (b->size() == QSize(60, 32))
                (left ? right : left) = b;
        }
        QVERIFY(left && right);

        QTRY_VERIFY_WITH_TIMEOUT(o.widget->acceptsDirectionChange(), 10000);
        left->click();
        left->click();
        QVERIFY(o.deck->waitFor("direction"));
        QCOMPARE(QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).value("Direction").toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(o.widget->acceptsDirectionChange(), 10000);
        right->click();
        QVERIFY(o.deck->waitFor("direction", 2));
        const QList<QJsonObject> sent = o.deck->log("direction");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value("a").toInt(), 0);
        QCOMPARE(sent.at(0).value("b").toInt(), 1);
        QCOMPARE(sent.at(1).value("b").toInt(), 0);
        QCOMPARE(QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).value("Direction").toInt(), 1);

        // The deck's own screensaver report: the view follows, nothing is sent back.
        const QList<int> before = modes(*o.deck);
        TBActionCanvasLabel* key = o.widget->getActionCanvasLabels().first();
        QVERIFY(o.deck->control("event 49 1"));
        QTRY_VERIFY_WITH_TIMEOUT(key->parentWidget()->isHidden(), 10000);
        QVERIFY(!o.widget->isInKeystrokeMode());
        // Its keystroke report: exactly one mode byte, then the page.
        const int clears = o.deck->log("clearAll").size();
        QVERIFY(o.deck->control("event 50 1"));
        QVERIFY(o.deck->waitFor("clearAll", clears + 1));
        QVERIFY(o.deck->waitFor("finish", 2));
        QCOMPARE(modes(*o.deck), before + QList<int>{0x32});
        QVERIFY(!key->parentWidget()->isHidden());
        // The button of the view shown: nothing.
        const int pages = o.deck->log("clearAll").size();
        QVERIFY(o.deck->control("event 50 1"));
        // A direction change as the marker: its line comes after whatever the report caused.
        QTRY_VERIFY_WITH_TIMEOUT(o.widget->acceptsDirectionChange(), 10000);
        left->click();
        QVERIFY(o.deck->waitFor("direction", 3));
        QCOMPARE(modes(*o.deck), before + QList<int>{0x32});
        QCOMPARE(o.deck->log("clearAll").size(), pages);
    }

    // The keystroke byte reaches the deck once, before its first page, whether
    // the deck was open when its widget was first shown or opened later.
    void keystrokeByteBeforeTheFirstPage_data()
    {
        QTest::addColumn<bool>("openedLater");
        QTest::newRow("open when shown") << false;
        QTest::newRow("opened after the widget was shown") << true;
    }

    void keystrokeByteBeforeTheFirstPage()
    {
        QFETCH(bool, openedLater);
        const QString model = QStringLiteral("TessaBoard[5751D]");
        Opened o;
        o.canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        if (openedLater) {
            Utilities::setCurrentDevice(model);
            o.canvas->setCurrentDevice(model, QString(), true);
            QVERIFY(o.canvas->getCurrentDisplayWidget());
            QCoreApplication::processEvents();
        }
        connectDeck(o, model);
        QVERIFY(o.widget);
        // A page of its own as the marker: it comes after whatever the opening sent.
        const int pages = o.deck->log("finish").size();
        o.widget->refreshDisplay();
        QVERIFY(o.deck->waitFor("finish", pages + 1));
        QCOMPARE(modes(*o.deck), QList<int>{0x32});
        QStringList order;
        for (const QJsonObject& line : o.deck->log()) {
            const QString cmd = line.value("cmd").toString();
            if (cmd == QLatin1String("mode") || cmd == QLatin1String("finish"))
                order.append(cmd);
        }
        QVERIFY2(order.value(0) == QLatin1String("mode"), qPrintable(order.join(' ')));
    }

    void screensaverModeRefresh()
    {
        Opened o = open("E8");
        QVERIFY(o.widget);
        QVERIFY(o.deck->control("event 49 1"));
        TBActionCanvasLabel* key = o.widget->getActionCanvasLabels().first();
        QTRY_VERIFY_WITH_TIMEOUT(key->parentWidget()->isHidden(), 10000);
        const int from = o.deck->log().size();
        const int finishes = o.deck->log("finish").size();
        o.widget->refreshDisplay();
        QVERIFY(o.deck->waitFor("finish", finishes + 1));
        QStringList order;
        for (const QJsonObject& line : o.deck->log().mid(from)) {
            const QString cmd = line.value("cmd").toString();
            if (cmd == "mode")
                order.append(QStringLiteral("mode %1").arg(line.value("mode").toInt()));
            else if (cmd == "clearAll" || cmd == "finish")
                order.append(cmd);
        }
        QCOMPARE(order, (QStringList{"mode 50", "clearAll", "finish"}));
    }

    // The Edit buttons of the screensaver and GIF views open one editor window
    // each per deck, however often clicked; the windows go with the deck's widget.
    void editorWindowsOnePerDeck()
    {
        Opened o = open("TessaBoard[5751D]");
        QVERIFY(o.widget);
        const auto button = [&](const char* tipKey, const char* tip) -> QPushButton* {
            const QString text =
                LanguageUtilities::instance()->translate(QLatin1String(tipKey), QString::fromUtf8(tip));
            for (QPushButton* b : o.widget->findChildren<QPushButton*>()) {
                if (b->toolTip() == text)
                    return b;
            }
            return nullptr;
        };
        QPushButton* screensaver = button("EditScreensaverToolTips", "点击更换屏保");
        QPushButton* gif = button("EditGifToolTips", "点击更换动图");
        QVERIFY(screensaver && gif);
        screensaver->click();
        screensaver->click();
        gif->click();
        gif->click();
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TBScreensaverUpdateWindow*>(w) || qobject_cast<TBGifDisplayUpdateWindow*>(w))
                windows.append(w);
        }
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows.at(0)->isVisible() && windows.at(1)->isVisible());

        o.canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!windows.at(0) && !windows.at(1));
    }

    void screenSlotDeckIgnoresTheGifReport()
    {
        Opened o = open("U753");
        QVERIFY(o.widget);
        const QList<int> before = modes(*o.deck);
        TBActionCanvasLabel* key = o.widget->getActionCanvasLabels().first();
        QVERIFY(o.deck->control("event 51 1"));
        // The screensaver report as the marker: the GIF report before it changed nothing.
        QVERIFY(o.deck->control("event 49 1"));
        QTRY_VERIFY_WITH_TIMEOUT(key->parentWidget()->isHidden(), 10000);
        QCOMPARE(modes(*o.deck), before);
        QVERIFY(o.widget->findChildren<TBRadioButton*>().at(0)->isChecked());
    }

    void revisedDeckRoutesPressAndRelease_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("release");
        QTest::newRow("first revision") << QStringList{"--hardware-version", "V1.0"} << false;
        QTest::newRow("revised") << QStringList{"--hardware-version", "V25.1"} << true;
    }

    // The first revision runs a key once per report; the revised one on release.
    void revisedDeckRoutesPressAndRelease()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, release);
        Opened o = open("TessaBoard[5751D]", extra);
        QVERIFY(o.widget);
        QCOMPARE(o.canvas->modelRevisionFlag("TessaBoard[5751D]").value_or(false), release);
        QSignalSpy lines(o.canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        o.canvas->handleKeyEvents(o.device, 5, 1);
        o.canvas->handleKeyEvents(o.device, 5, 0);
        int logged = 0;
        for (const QList<QVariant>& line : lines)
            logged += line.at(0).toString().startsWith(QStringLiteral("按键5被按下")) ? 1 : 0;
        QCOMPARE(logged, 2);
    }

    void calculatorStyleUpload()
    {
        Opened o = open("QVox-W7");
        QVERIFY(o.widget);
        auto* combo = o.widget->findChild<QComboBox*>();
        QVERIFY(combo);
        QPushButton* apply = styleApplyButtonOf(o.widget);
        QVERIFY(apply);
        combo->setCurrentIndex(3);
        apply->click();
        apply->click();
        // A refresh as the marker: its page comes after the style packet.
        const int clears = o.deck->log("clearAll").size();
        o.widget->refreshDisplay();
        QVERIFY(o.deck->waitFor("clearAll", clears + 1));
        QList<QJsonObject> styles;
        for (const QJsonObject& line : o.deck->log("image")) {
            if (line.value("type").toInt() == 15)
                styles.append(line);
        }
        QCOMPARE(styles.size(), 1);
        QCOMPARE(styles.at(0).value("key").toInt(), 4);
        QFile payload(o.deck->imagePath(15, 4, "bin"));
        QVERIFY(payload.open(QIODevice::ReadOnly));
        QCOMPARE(payload.readAll().toHex().toUpper(), QByteArray("4D5F5604"));
    }

    // The calculator's display-style reports from the deck: a style view hides
    // the keys and the page bar and shows the style's preview; the keys' view
    // comes back with the profile and its page. A report for a deck not shown
    // waits until it is.
    void calculatorStyleReports()
    {
        Opened o = open("QVox-W7");
        TBDeviceDisplayWidget* calculator = o.widget;
        QVERIFY(calculator);
        auto* combo = calculator->findChild<QComboBox*>();
        QVERIFY(combo);
        combo->setCurrentIndex(2);
        QLabel* preview = CalculatorPreview::of(calculator);
        QPushButton* apply = styleApplyButtonOf(calculator);
        QVERIFY(preview && apply);
        TBActionCanvasLabel* key = calculator->getActionCanvasLabels().last();
        QPushButton* addPage = calculator->getPages()->addButton;
        const auto previewIs = [&](const QString& path) {
            return QTest::qWaitFor(
                [&]() {
                    const QImage shown = preview->pixmap() ? preview->pixmap()->toImage() : QImage();
                    return !preview->isHidden() && !shown.isNull()
                           && shown == QImage(path).convertToFormat(shown.format());
                },
                10000);
        };

        QVERIFY(o.deck->control("event 187 255"));
        QVERIFY(previewIs(":/images/caclu-ca/caclu3.png"));
        QVERIFY(key->isHidden() && addPage->isHidden());
        QVERIFY(!combo->isHidden() && !apply->isHidden());
        QVERIFY(o.deck->control("event 204 255"));
        QVERIFY(previewIs(":/images/caclu-dig/caclu3.png"));

        // Back to the keys: the profile as stored now, and its whole page.
        knobProfile("QVox-W7", 4, "com.velmora.tessaboard.device.brightness");
        TBActionCanvasLabel* four = cellAt(calculator, 4);
        QVERIFY(four && four->actionUUID().isEmpty());
        const int from = o.deck->log().size();
        QVERIFY(o.deck->control("event 170 255"));
        QTRY_VERIFY_WITH_TIMEOUT(!key->isHidden(), 10000);
        QVERIFY(preview->isHidden() && combo->isHidden() && apply->isHidden() && !addPage->isHidden());
        QCOMPARE(four->actionUUID(), QString("com.velmora.tessaboard.device.brightness"));
        const auto pageLines = [&]() {
            QStringList out;
            for (const QJsonObject& line : o.deck->log().mid(from)) {
                const QString cmd = line.value("cmd").toString();
                if (cmd == "clearAll" || cmd == "finish")
                    out.append(cmd);
            }
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pageLines().contains("finish"), 10000);
        QCOMPARE(pageLines().first(), QString("clearAll"));

        // Reported while another deck is shown: nothing until the calculator is.
        std::unique_ptr<VDeckProcess> calculatorDeck = std::move(o.deck);
        connectDeck(o, "QVox-W8");
        QVERIFY(o.widget && o.widget != calculator);
        QSignalSpy lines(o.canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        QVERIFY(calculatorDeck->control("event 187 255"));
        // The knob's turn as the marker: its words come after the report was routed.
        QVERIFY(calculatorDeck->control("event 50 1"));
        QVERIFY(QTest::qWaitFor(
            [&]() {
                for (const QList<QVariant>& line : lines) {
                    if (line.at(0).toString() == QStringLiteral("旋钮减"))
                        return true;
                }
                return false;
            },
            10000));
        QVERIFY(preview->isHidden() && !key->isHidden());
        o.canvas->setCurrentDevice("QVox-W7", QString(), true);
        QVERIFY(previewIs(":/images/caclu-ca/caclu3.png"));
        QVERIFY(key->isHidden());
    }

    void microphoneLevelFaces_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("knob");
        QTest::addColumn<QString>("title");
        QTest::newRow("titled") << "QVox-W8" << 8 << "37%";
        QTest::newRow("strip deck draws its own") << "QVox-W6" << Utilities::getKeyIndex("QVox-W6", 1, 2) << "";
    }

    void microphoneLevelFaces()
    {
        QFETCH(QString, model);
        QFETCH(int, knob);
        QFETCH(QString, title);
        setVolumes(37, false);
        knobProfile(model, knob, "com.velmora.tessaboard.quickcontrol.microphone");
        Opened o = open(model);
        QVERIFY(o.widget);
        TBActionCanvasLabel* cell = cellAt(o.widget, knob);
        QVERIFY(cell);
        cell->setPluginTitle(QString());
        const int from = o.deck->log("image").size();
        o.canvas->updateActionMicrophoneDisplay(o.device);
        QCOMPARE(cell->pluginTitle(), title);
        QTRY_VERIFY_WITH_TIMEOUT(!imagesOf(*o.deck, knob, from).isEmpty(), 10000);
    }

    void mutedMicrophoneKnob()
    {
        const QString model = QStringLiteral("QVox-W6");
        const int knob = Utilities::getKeyIndex(model, 1, 2);
        setVolumes(37, false);
        knobProfile(model, knob, "com.velmora.tessaboard.quickcontrol.microphone");
        Opened o = open(model);
        QVERIFY(o.widget);
        const auto upload = [&]() {
            const int from = o.deck->log("image").size();
            o.canvas->updateKnobPressedDisplay(o.device);
            if (!QTest::qWaitFor([&]() { return !imagesOf(*o.deck, knob, from).isEmpty(); }, 10000))
                return QString();
            return imagesOf(*o.deck, knob, from).first().value("sha1").toString();
        };
        const QString unmuted = upload();
        QVERIFY(!unmuted.isEmpty());
        setVolumes(37, true);
        // Muted and unmuted, the knob goes up again each time.
        QVERIFY(!upload().isEmpty());
        setVolumes(37, false);
        QCOMPARE(upload(), unmuted);
    }

    void brightnessWithoutAShownDeck()
    {
        knobProfile("QVox-W8", 8, "com.velmora.tessaboard.device.brightness");
        Opened o = open("QVox-W8");
        QVERIFY(o.widget);
        TBActionCanvasLabel* cell = cellAt(o.widget, 8);
        o.canvas->updateDeviceBrightnessDisplay(o.device);
        QVERIFY(cell->pluginTitle() != "-1%");
        // The level is the shown deck's: with none shown it is unknown.
        o.canvas->setCurrentDevice("UnknownDevice", QString(), false);
        QVERIFY(!o.canvas->getCurrentDisplayWidget());
        o.canvas->updateDeviceBrightnessDisplay(o.device);
        QCOMPARE(cell->pluginTitle(), QString("-1%"));
    }

    void progressFacesOnlyOnStripDecks()
    {
        knobProfile("QVox-W8", 8, "com.velmora.tessaboard.quickcontrol.microphone");
        Opened o = open("QVox-W8");
        QVERIFY(o.widget);
        const int from = o.deck->log("image").size();
        o.canvas->updateActionProgressDisplay(o.device);
        // A microphone face upload as the marker: nothing came before it.
        o.canvas->updateActionMicrophoneDisplay(o.device);
        QTRY_VERIFY_WITH_TIMEOUT(!imagesOf(*o.deck, 8, from).isEmpty(), 10000);
        QCOMPARE(o.deck->log("image").size() - from, 1);
    }
};

QTEST_MAIN(TestModeDecks)
#include "tst_modedecks.moc"
