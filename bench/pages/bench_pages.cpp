// bench_pages [rounds=9] [switches=10]
//
// From a page switch to the last packet of the new page at the deck: the real
// VirtualDeck program (no image files) receives the page of a 15-key deck with
// every key filled, and of the largest deck drawn so far (18 cells, no deck
// with more keys has a picture yet) with 6, 12 and 18 keys filled; the time
// ends when the deck's log shows the page's finish command. The two pages
// switched between have pictures and titles of their own, as real pages do.
//
// Composition and JPEG encoding of the keys are most of it. What is kept
// decides the cost, so each deck runs three rows that take turns in every
// round (each round starting with the next row):
// - "kept": switching back and forth between two pages shown before; their
//   pictures, composed keys and encodings stay in the shared image cache and
//   the titles' laid-out lines and glyph coverage stay too.
// - "new titles": the first showing of a page in a running program; before
//   each switch the page gets titles never drawn before and the shared image
//   cache is emptied, so every picture is decoded, fitted, titled and encoded
//   anew and every title laid out anew; only the coverage of glyphs drawn
//   before (in other titles) is kept.
// - "first showing, fresh process": one switch per sample in a process of its
//   own, to a page whose pictures and titles that process has never drawn; its
//   start page has pictures but no title, so no glyph of any title was drawn
//   and nothing is kept but what showing that start page loaded.
// Each row prints its median over all its switches, the 10th to 90th
// percentile, the median per key (the cost should grow linearly with the
// number of keys) and the median of the switch call itself (binding the cells
// and drawing the canvas; the rest is the deck refresh from the event loop,
// the transport and the deck).
#include "../benchkit.h"
#include "../benchprogramfolder.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbdevicegeometry.h"
#include "canvas/tbpages.h"
#include "core/tbimagecache.h"
#include "core/tblog.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Counts the finish lines of the deck log as it grows, reading only what is new,
// so the watching costs the same at the thousandth switch as at the first.
class FinishCounter
{
public:
    explicit FinishCounter(const QString& logPath) : m_file(logPath) {}
    int count()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return 0;
        m_pending += m_file.readAll();
        const int end = m_pending.lastIndexOf('\n') + 1;
        m_finishes += m_pending.left(end).count("\"cmd\":\"finish\"");
        m_pending.remove(0, end);
        return m_finishes;
    }

private:
    QFile m_file;
    QByteArray m_pending;
    int m_finishes = 0;
};

// One page switch: the whole of it, and the switch call alone, in seconds.
struct Switch
{
    double total = 0;
    double bind = 0;
    bool ok = false;
};

// A deck of a model with two pages of filled keys, each key with a picture of
// its own colour; the VirtualDeck program runs beside it.
class Rig
{
public:
    Rig(const char* model, int filled) : m_model(model), m_filled(filled) {}
    ~Rig()
    {
        if (m_widget)
            m_widget->closeDevice();
        m_deck.terminate();
        m_deck.waitForFinished(10000);
    }

    // The deck opened and its first page shown (and finished at the deck);
    // firstTitled false leaves the first page's keys without titles.
    bool open(bool firstTitled)
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("TB_DEVICE_BACKEND", "virtual");
        const QString logPath = m_runtime.filePath("deck.log");
        const TBModelInfo* info = TBModelCatalogue::find(QString::fromLatin1(m_model));
        m_deck.start(QStringLiteral(TB_BIN_DIR "/VirtualDeck"), {"--headless", "--serial", "BENCH", "--log", logPath,
                                                                 "--model", QString::fromLatin1(m_model)});
        m_deck.waitForReadyRead(10000);

        TBProfileManager* store = TBProfileManager::instance();
        const ProfileData profile = store->createProfile(m_model, QString());
        Utilities::setDeviceCurrentProfile(m_model, profile.profileName, profile.profilePath);
        Utilities::setCurrentDevice(m_model);
        m_widget = std::make_unique<TBDeviceDisplayWidget>(m_model, QString(), nullptr);
        m_widget->buildLayout(m_model, TBDeviceGeometry::layoutMode(m_model));
        if (!m_widget->openDevice(info->vendorId, info->productId, QString(), 0xFFA0, 1, 0)) {
            fprintf(stderr, "the virtual deck did not open\n");
            return false;
        }
        m_finishes = std::make_unique<FinishCounter>(logPath);
        m_widget->loadCurrentProfile();
        // The empty page the profile starts with goes to the deck first (a
        // deck opened after another in the same process may be sent nothing).
        waitFor([]() { return false; }, 300);
        m_widget->getPages()->addButton->click();
        const QJsonArray ids = store->getPages(profile.profileName, profile.profilePath).value("Pages").toArray();
        m_pages[0] = {profile.profileName, profile.profilePath, 1};
        m_pages[1] = {ids.at(1).toString(), profile.profilePath + "/profiles/" + ids.at(1).toString(), 2};
        for (Page& page : m_pages)
            writePictures(page);
        setTitles(0, firstTitled ? m_pages[0].hue : 0);
        setTitles(1, m_pages[1].hue);
        // The first page shown again as it now is: the start page.
        if (!showPage(0).ok)
            return false;
        // What showing it set going settles before anything is timed.
        waitFor([]() { return false; }, 300);
        return true;
    }

    // Page index (0 or 1) gets titles of its own, numbered with serial (one
    // line each, "P<serial> K<key>"); serial 0 leaves its keys without titles.
    void setTitles(int index, int serial)
    {
        Page& page = m_pages[index];
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData data = store->getProfileData(page.name, QDir::toNativeSeparators(page.path));
        QJsonObject actions;
        int n = 0;
        for (TBActionCanvasLabel* cell : m_widget->getActionCanvasLabels()) {
            if (n >= m_filled)
                break;
            QJsonObject look{{"Image", imageName(page, n)}};
            if (serial > 0)
                look.insert("Title", QStringLiteral("P%1 K%2").arg(serial).arg(n));
            actions.insert(QStringLiteral("%1,%2").arg(cell->column()).arg(cell->row()),
                           QJsonObject{{"UUID", "com.velmora.tessaboard.system.hotkey"},
                                       {"ActionID", QStringLiteral("6f1c2a3b-0000-4000-8000-%1")
                                                        .arg(page.hue * 100 + n, 12, 10, QChar('0'))},
                                       {"State", 0},
                                       {"States", QJsonArray{look}}});
            ++n;
        }
        QJsonObject manifest = data.manifest.object();
        manifest.insert("Actions", actions);
        data.manifest = QJsonDocument(manifest);
        store->saveProfile(data);
    }

    int hidden() const { return 1 - m_shown; }

    // Switches to the page not shown and waits for its last packet at the deck.
    Switch switchPage() { return showPage(hidden()); }

    // Shows page index (0 or 1) and waits for its last packet at the deck.
    Switch showPage(int index)
    {
        Switch result;
        const int before = m_finishes->count();
        const auto start = std::chrono::steady_clock::now();
        m_widget->onPageChanged(m_pages[index].name);
        const auto bound = std::chrono::steady_clock::now();
        m_shown = index;
        const QDeadlineTimer deadline(60000);
        while (m_finishes->count() <= before) {
            if (deadline.hasExpired()) {
                fprintf(stderr, "the deck never finished the page\n");
                return result;
            }
            QCoreApplication::processEvents();
        }
        const auto end = std::chrono::steady_clock::now();
        result.total = std::chrono::duration<double>(end - start).count();
        result.bind = std::chrono::duration<double>(bound - start).count();
        result.ok = true;
        return result;
    }

    int cells() const { return m_widget->getActionCanvasLabels().size(); }

private:
    struct Page
    {
        QString name;
        QString path;
        int hue = 0;
    };

    static QString imageName(const Page& page, int n) { return QStringLiteral("k%1_%2.png").arg(page.hue).arg(n); }

    // A state's image is named inside the profile's Images folder.
    void writePictures(const Page& page)
    {
        QDir().mkpath(page.path + "/Images");
        for (int n = 0; n < m_filled; ++n) {
            const QString file = page.path + "/Images/" + imageName(page, n);
            QImage picture(144, 144, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv((page.hue * 40 + n * 11) % 360, 200, 220));
            picture.save(file);
            // Pictures of a page lie on disk long before it is shown.
            QFile written(file);
            if (written.open(QIODevice::ReadWrite))
                written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
    }

    const char* m_model;
    int m_filled;
    QTemporaryDir m_runtime;
    QProcess m_deck;
    std::unique_ptr<TBDeviceDisplayWidget> m_widget;
    std::unique_ptr<FinishCounter> m_finishes;
    Page m_pages[2];
    int m_shown = 0;
};

struct Deck
{
    const char* name;
    const char* model;
    int filled;
};

const Deck decks[] = {{"15-key deck, 15 keys", "TessaBoard[428V4]", 15},
                      {"18-cell deck, 6 keys", "TessaBoard[428S]", 6},
                      {"18-cell deck, 12 keys", "TessaBoard[428S]", 12},
                      {"18-cell deck, 18 keys", "TessaBoard[428S]", 18}};

enum Row { Kept, NewTitles, FreshProcess, RowCount };
const char* const rowNames[RowCount] = {"kept: pictures, keys, layouts, glyphs",
                                        "new titles: glyph coverage kept only",
                                        "first showing, fresh process: nothing"};

struct Samples
{
    QList<double> total;  // milliseconds
    QList<double> bind;
};

// The child's one sample: the switch to a page that process never drew, as
// "<total ms> <bind ms>" on standard output.
int firstShowing(const char* model, int filled)
{
    Rig rig(model, filled);
    if (!rig.open(false))
        return 1;
    const Switch once = rig.switchPage();
    if (!once.ok)
        return 1;
    printf("%.4f %.4f\n", once.total * 1e3, once.bind * 1e3);
    return 0;
}

bool sampleFreshProcess(const QString& self, int deck, Samples& samples)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--first-showing"), QString::number(deck)});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        fprintf(stderr, "the fresh process's switch failed\n");
        return false;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return false;
    samples.total.append(fields.at(0).toDouble());
    samples.bind.append(fields.at(1).toDouble());
    return true;
}

bool sampleInProcess(Rig& rig, Row row, int switches, int& serial, Samples& samples)
{
    // Both pages composed with their present titles, so "kept" is kept
    // whatever ran before.
    if (row == Kept && !(rig.switchPage().ok && rig.switchPage().ok))
        return false;
    for (int i = 0; i < switches; ++i) {
        if (row == NewTitles) {
            rig.setTitles(rig.hidden(), ++serial);
            TBImageCache::instance()->clear();
        }
        const Switch once = rig.switchPage();
        if (!once.ok)
            return false;
        samples.total.append(once.total * 1e3);
        samples.bind.append(once.bind * 1e3);
    }
    return true;
}

int runAll(const QString& self, int rounds, int switches)
{
    printf("Page switch to the last packet at the deck: %d rounds, the rows taking turns; %d switches per round "
           "in the program's process, one fresh process per round\n",
           rounds, switches);
    printf("%-22s %-40s %9s %15s %9s %9s %7s\n", "deck", "row (what is kept)", "median", "p10-p90", "per key",
           "bind", "samples");
    printf("%-22s %-40s %9s %15s %9s %9s %7s\n", "", "", "(ms)", "(ms)", "(us)", "(ms)", "");
    // New titles are numbered past the pages' own (1 and 2).
    int serial = 2;
    for (int d = 0; d < int(sizeof(decks) / sizeof(decks[0])); ++d) {
        Rig rig(decks[d].model, decks[d].filled);
        if (!rig.open(true))
            return 1;
        Samples samples[RowCount];
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < RowCount; ++k) {
                const Row row = Row((round + k) % RowCount);
                const bool ok = row == FreshProcess ? sampleFreshProcess(self, d, samples[row])
                                                    : sampleInProcess(rig, row, switches, serial, samples[row]);
                if (!ok)
                    return 1;
            }
        }
        for (int row = 0; row < RowCount; ++row) {
            const Samples& s = samples[row];
            const double median = percentile(s.total, 0.5);
            printf("%-22s %-40s %9.2f %15s %9.0f %9.2f %7d\n", row == 0 ? decks[d].name : "", rowNames[row], median,
                   qPrintable(QStringLiteral("%1-%2")
                                  .arg(percentile(s.total, 0.1), 0, 'f', 2)
                                  .arg(percentile(s.total, 0.9), 0, 'f', 2)),
                   median * 1e3 / decks[d].filled, percentile(s.bind, 0.5), int(s.total.size()));
        }
        printf("%-22s %d cells; new titles %.2fx kept, first showing %.2fx kept (median against median)\n", "",
               rig.cells(), percentile(samples[NewTitles].total, 0.5) / percentile(samples[Kept].total, 0.5),
               percentile(samples[FreshProcess].total, 0.5) / percentile(samples[Kept].total, 0.5));
        fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    usePrivateHome(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program folder with a built-in plugin declaring the action, so the
    // cells show their own pictures rather than the unavailable face.
    QTemporaryDir program;
    useProgramFolderWithHotkeyPlugin(program);
    QApplication app(argc, argv);
    // The program's log file, as the program writes it.
    TBLog::install(home.path() + QStringLiteral("/logs"), QStringLiteral("bench"));
    TBPluginManager::instance(LanguageUtilities::instance(), nullptr)->privatePluginManifests();
    int result = 0;
    if (argc == 3 && QByteArray(argv[1]) == "--first-showing") {
        const Deck& deck = decks[qBound(0, QByteArray(argv[2]).toInt(), int(sizeof(decks) / sizeof(decks[0])) - 1)];
        result = firstShowing(deck.model, deck.filled);
    } else {
        const int rounds = qMax(1, argc > 1 ? QByteArray(argv[1]).toInt() : 9);
        const int switches = qMax(1, argc > 2 ? QByteArray(argv[2]).toInt() : 10);
        result = runAll(QString::fromLocal8Bit(argv[0]), rounds, switches);
    }
    TBProfileManager::release();
    TBPluginManager::release();
    TBLog::uninstall();
    return result;
}
