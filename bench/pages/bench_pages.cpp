// From a page switch to the last packet of the new page at the deck: the real
// VirtualDeck program (no image files) receives the page of a 15-key deck and
// of the largest deck drawn so far (18 cells) with every cell filled; the time ends when the deck's log shows
// the page's finish command. Composition and JPEG encoding of the keys are most
// of it; the cost should grow linearly with the number of keys.
#include "tbdevice.h"
#include "tbdevicedisplaywidget.h"
#include "tbdevicegeometry.h"
#include "tbmodelcatalogue.h"
#include "tbpages.h"
#include "tbprofilemanager.h"
#include "tbactioncanvaslabel.h"
#include "utilities.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <tuple>

namespace {

int countFinishes(const QString& logPath)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count("\"cmd\":\"finish\"");
}

// Every cell of the page gets a hotkey action with a picture of its own colour.
QJsonObject fullPage(TBDeviceDisplayWidget& widget, const QString& profilePath, int hue)
{
    QDir().mkpath(profilePath + "/Images");
    QJsonObject actions;
    int n = 0;
    for (TBActionCanvasLabel* cell : widget.getActionCanvasLabels()) {
        const QString image = QStringLiteral("Images/k%1_%2.png").arg(hue).arg(n);
        QImage picture(144, 144, QImage::Format_ARGB32);
        picture.fill(QColor::fromHsv((hue * 40 + n * 11) % 360, 200, 220));
        picture.save(profilePath + "/" + image);
        actions.insert(QStringLiteral("%1,%2").arg(cell->column()).arg(cell->row()),
                       QJsonObject{{"UUID", "com.velmora.tessaboard.system.hotkey"},
                                   {"ActionID", QStringLiteral("6f1c2a3b-0000-4000-8000-%1").arg(hue * 100 + n, 12, 10, QChar('0'))},
                                   {"State", 0},
                                   {"States", QJsonArray{QJsonObject{{"Image", image}, {"Title", QString::number(n)}}}}});
        ++n;
    }
    return actions;
}

void BM_PageSwitchToLastPacket(benchmark::State& state, const char* model)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("TB_DEVICE_BACKEND", "virtual");
    const QString logPath = runtime.filePath("deck.log");
    const TBModelInfo* info = TBModelCatalogue::find(QString::fromLatin1(model));
    QProcess deck;
    deck.start(QStringLiteral(TB_BIN_DIR "/VirtualDeck"),
               {"--headless", "--serial", "BENCH", "--log", logPath, "--model", QString::fromLatin1(model)});
    deck.waitForReadyRead(10000);

    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(model, QString());
    Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    Utilities::setCurrentDevice(model);
    TBDeviceDisplayWidget widget(model, QString(), nullptr);
    widget.buildLayout(model, TBDeviceGeometry::layoutMode(model));
    if (!widget.openDevice(info->vendorId, info->productId, QString(), 0xFFA0, 1, 0)) {
        state.SkipWithError("the virtual deck did not open");
        return;
    }
    widget.loadCurrentProfile();

    // Two full pages to switch between.
    TBPages* bar = widget.getPages();
    bar->addButton->click();
    const QJsonArray ids = store->getPages(profile.profileName, profile.profilePath).value("Pages").toArray();
    const QString second = ids.at(1).toString();
    const QString secondPath = profile.profilePath + "/profiles/" + second;
    for (const auto& [name, path, hue] :
         {std::tuple<QString, QString, int>{profile.profileName, profile.profilePath, 1}, {second, secondPath, 2}}) {
        ProfileData page = store->getProfileData(name, QDir::toNativeSeparators(path));
        QJsonObject manifest = page.manifest.object();
        manifest.insert("Actions", fullPage(widget, path, hue));
        page.manifest = QJsonDocument(manifest);
        store->saveProfile(page);
    }

    bool onFirst = false;
    for (auto _ : state) {
        const int before = countFinishes(logPath);
        const auto start = std::chrono::steady_clock::now();
        widget.onPageChanged(onFirst ? second : profile.profileName);
        onFirst = !onFirst;
        while (countFinishes(logPath) <= before)
            QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["keys"] = widget.getActionCanvasLabels().size();
    widget.closeDevice();
    deck.terminate();
    deck.waitForFinished(10000);
}

} // namespace

BENCHMARK_CAPTURE(BM_PageSwitchToLastPacket, fifteen_keys, "TessaBoard[428V4]")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageSwitchToLastPacket, eighteen_cells, "TessaBoard[428S]")->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TB_PROGRAM_DIR", TB_BIN_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    TBProfileManager::release();
    return 0;
}
