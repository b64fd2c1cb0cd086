// bench_pluginrouting [titles=3000] [images=600] [rounds=3]
//
// Plugin commands to the keys of a deck: one Node.js plugin sends setTitle
// frames (a new title each) and then setImage frames (a PNG data URL of about
// 50 KB) to the 15 keys of a "TessaBoard[428V4]" played by the VirtualDeck
// program; each is timed from the request that makes the plugin start until
// the deck's log holds the last key image. Targets: 1,000 setTitle and 200
// setImage frames per second.
// Needs node and the ws package in tests/fixtures/plugins.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../benchkit.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"

namespace {

const QString routingDir = QStringLiteral(TB_BENCH_ROUTING_DIR);
const QString action = QStringLiteral("com.bench.routing.act");
const QString model = QStringLiteral("TessaBoard[428V4]");

// Counts the image lines of the deck's log, read from a FIFO as they come.
class ImageLines
{
public:
    explicit ImageLines(int fd) : fd(fd) {}
    qint64 count()
    {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            pending.append(buffer, int(n));
            int at;
            while ((at = pending.indexOf('\n')) >= 0) {
                if (pending.left(at).contains("\"cmd\":\"image\""))
                    ++images;
                pending.remove(0, at + 1);
            }
        }
        return images;
    }

private:
    int fd;
    QByteArray pending;
    qint64 images = 0;
};

// A noisy picture, so that its PNG stays about as large as asked.
QString pngDataUrl(int atLeastBytes)
{
    for (int side = 64;; side += 8) {
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        if (bytes.size() >= atLeastBytes)
            return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    prepareProtocolBench(home, QStringLiteral(TB_BENCH_PROTOCOL_DIR));
    usePrivateRuntimeDir(home);
    qputenv("TB_DEVICE_BACKEND", "virtual");
    qputenv("TB_AUDIOCAPTURE", "none");

    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
    const int titles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3000;
    const int images = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 600;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 3;

    // The deck, logging to a FIFO read here.
    const QByteArray fifo = QFile::encodeName(home.path() + QStringLiteral("/deck.fifo"));
    if (::mkfifo(fifo.constData(), 0600) != 0) {
        fprintf(stderr, "no FIFO for the deck's log\n");
        return 1;
    }
    const int logFd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ImageLines lines(logFd);
    QProcess deck;
    deck.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/VirtualDeck"),
               {"--headless", "--model", model, "--serial", "VDROUTE", "--log", QString::fromLocal8Bit(fifo)});
    if (!deck.waitForStarted() || !waitFor([&]() { return deck.canReadLine(); }, 10000)) {
        fprintf(stderr, "VirtualDeck did not start\n");
        return 1;
    }

    // The canvas with the deck and the plugin server's key commands, as the
    // main window connects them.
    Utilities::setCurrentDevice(model);
    TBActionCanvasWidget canvas(nullptr);
    const TBModelInfo& info = TBModelCatalogue::row(model);
    const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
    if (!canvas.connectToDevice(info.vendorId, info.productId, QString(), p.usagePage, p.usage, p.interfaceByte)) {
        fprintf(stderr, "the deck did not open\n");
        return 1;
    }
    canvas.setCurrentDevice(model, QString(), false);
    TBPluginServer* server = TBPluginServer::instance();
    QString uuid;
    QString answer;
    QObject::connect(server, &TBPluginServer::sigRegisterPlugin, &canvas, [&](const QString& context) {
        uuid = context;
        canvas.onRegisterPlugin(context);
    });
    QObject::connect(server, &TBPluginServer::sigSetTitle, &canvas, &TBActionCanvasWidget::onSetTitle);
    QObject::connect(server, &TBPluginServer::sigSetImage, &canvas, &TBActionCanvasWidget::onSetImage);
    keepLastAnswer(answer);

    const QString folder = installBenchPlugin(routingDir + QStringLiteral("/com.bench.routing.sdPlugin"));
    if (folder.isEmpty())
        return 1;
    TBPluginManager::instance()->loadPlugin(folder);
    // The plugin's action on every key, before the plugin registers and is told of them.
    int keys = 0;
    for (TBActionCanvasLabel* cell : canvas.getCurrentDisplayWidget()->getActionCanvasLabels()) {
        if (cell->controller() != QLatin1String("Keypad"))
            continue;
        ActionData record;
        record.UUID = action;
        record.ActionID = QStringLiteral("bench000-0000-4000-8000-%1").arg(++keys, 12, 10, QChar('0'));
        record.States = QJsonArray{QJsonObject()};
        cell->setActionData(record);
    }
    if (!waitFor([&]() { return !uuid.isEmpty(); }, 10000)) {
        fprintf(stderr, "the benchmark plugin did not register\n");
        return 1;
    }
    const QString expected = QStringLiteral("keys %1").arg(keys);
    if (!waitFor([&]() {
            answer.clear();
            server->sendDidReceiveGlobalSettings(uuid, {{"report", true}});
            return waitFor([&]() { return !answer.isEmpty(); }, 2000) && answer == expected;
        }, 10000)) {
        fprintf(stderr, "the plugin knows %s, not %d keys\n", qPrintable(answer), keys);
        return 1;
    }

    auto measure = [&](int count, const QJsonObject& run) {
        QList<double> rates;
        for (int round = 0; round < rounds; ++round) {
            QJsonObject settings = run;
            settings.insert("count", count);
            settings.insert("prefix", QStringLiteral("r%1-").arg(round));
            // Uploads of earlier work are in before the clock starts.
            waitFor([&]() { return false; }, 200);
            const qint64 until = lines.count() + count;
            QElapsedTimer timer;
            timer.start();
            server->sendDidReceiveGlobalSettings(uuid, settings);
            if (!waitFor([&]() { return lines.count() >= until; }, 120000)) {
                fprintf(stderr, "the deck did not get every key image (%lld of %lld)\n",
                        static_cast<long long>(lines.count() - until + count), static_cast<long long>(count));
                return 0.0;
            }
            rates.append(count * 1000.0 / qMax<qint64>(1, timer.elapsed()));
        }
        return percentile(rates, 0.5);
    };

    const double titleRate = measure(titles, {});
    const QString image = pngDataUrl(50 * 1024);
    const double imageRate = measure(images, {{"image", image}});
    printf("%-40s %12s %10s\n", "", "frames/s", "target");
    printf("%-40s %12.0f %10d  %s\n", "setTitle -> 15 keys -> deck", titleRate, 1000,
           titleRate >= 1000 ? "met" : "below");
    printf("%-40s %12.0f %10d  %s\n", qPrintable(QStringLiteral("setImage (%1 KB PNG) -> 15 keys -> deck")
                                                     .arg(image.size() * 3 / 4 / 1024)),
           imageRate, 200, imageRate >= 200 ? "met" : "below");
    fflush(stdout);

    TBPluginManager::release();
    TBPluginServer::release();
    deck.terminate();
    deck.waitForFinished(10000);
    ::close(logFd);
    return 0;
}
