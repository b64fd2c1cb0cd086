// The icon library as a user opens it: the window built and first drawn for
// 20 installed packs of 500 PNG icons of 72 x 72 each (what the user waits for
// between his click and the window), beside decoding the same 10000 files
// plainly in the same run, alternating round by round; then one search over
// all of them (typing a tag into the search field, until the matches are
// drawn). Pictures are decoded when an icon is first drawn, so both figures
// include decoding what comes into view. Nothing is kept between rounds: each
// round builds a fresh window, as every opening does; the files are in the
// system's file cache after the first round, for both sides alike.
// Targets (medians): the build under 1 s and under 2x the plain decode, the
// search under 50 ms. Runs in a home of its own (offscreen).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "../benchkit.h"
#include "TBStore/tbiconlibrary.h"
#include "TBStore/tbiconlistwidget.h"
#include "actionlist/tbsearchbox.h"
#include "actionlist/tbsearchwidget.h"
#include "utilities.h"

#include "../benchstats.h"

namespace {

constexpr int Packs = 20;
constexpr int IconsPerPack = 500;
constexpr int Rounds = 7;

// Pictures like real icons: a shape and a letter on a coloured ground, each
// different, so that no two files compress alike.
bool writePacks(const QString& iconsFolder, QStringList* files)
{
    for (int p = 0; p < Packs; ++p) {
        const QString pack = QStringLiteral("%1/Pack%2.sdIconPack").arg(iconsFolder).arg(p, 2, 10, QChar('0'));
        if (!QDir().mkpath(pack + QStringLiteral("/icons")))
            return false;
        QFile manifest(pack + QStringLiteral("/manifest.json"));
        if (!manifest.open(QIODevice::WriteOnly))
            return false;
        manifest.write(QJsonDocument(QJsonObject{{"Name", QStringLiteral("Pack %1").arg(p)}, {"Version", "1.0"},
                                                 {"Icon", "icons/i0.png"}})
                           .toJson());
        QJsonArray index;
        for (int i = 0; i < IconsPerPack; ++i) {
            const QString name = QStringLiteral("i%1.png").arg(i);
            QImage picture(72, 72, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv((p * 37 + i * 7) % 360, 160, 200));
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor::fromHsv((i * 13) % 360, 200, 120));
            painter.drawEllipse(QRect(8 + i % 20, 10, 40, 30 + i % 25));
            painter.setPen(Qt::white);
            painter.drawText(picture.rect(), Qt::AlignCenter, QString(QChar('A' + i % 26)) + QString::number(i));
            painter.end();
            const QString file = pack + QStringLiteral("/icons/") + name;
            if (!picture.save(file))
                return false;
            files->append(file);
            index.append(QJsonObject{{"path", name},
                                     {"name", name},
                                     {"tags", QJsonArray{QStringLiteral("icon%1").arg(i), QStringLiteral("pack%1").arg(p),
                                                         QStringLiteral("shape")}}});
        }
        QFile icons(pack + QStringLiteral("/icons.json"));
        if (!icons.open(QIODevice::WriteOnly))
            return false;
        icons.write(QJsonDocument(index).toJson());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    QTemporaryDir program;
    usePrivateHome(home);
    qputenv("TB_PROGRAM_DIR", program.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));

    QStringList files;
    if (!writePacks(QDir::fromNativeSeparators(Utilities::getIconsPath()), &files)) {
        fprintf(stderr, "cannot write the packs\n");
        return 1;
    }

    QList<double> decode, build, search;
    int matches = 0;
    for (int round = 0; round < Rounds; ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            qint64 pixels = 0;
            for (const QString& file : qAsConst(files))
                pixels += QImage(file).width();
            decode.append(timer.nsecsElapsed() / 1e6);
            if (pixels != qint64(72) * files.size()) {
                fprintf(stderr, "a picture did not decode\n");
                return 1;
            }
        }
        QElapsedTimer timer;
        timer.start();
        // Until the window is drawn for the first time.
        auto* library = new TBIconLibrary;
        library->resize(800, 700);
        library->show();
        library->repaint();
        build.append(timer.nsecsElapsed() / 1e6);
        if (library->packGrids().size() != Packs) {
            fprintf(stderr, "%d packs shown, %d expected\n", library->packGrids().size(), Packs);
            return 1;
        }
        QCoreApplication::processEvents();
        // Until the matches are drawn: the icons that come into view are decoded then.
        timer.restart();
        library->searchWidget->searchBox->setText(QStringLiteral("icon12"));
        library->repaint();
        search.append(timer.nsecsElapsed() / 1e6);
        matches = 0;
        for (TBIconListWidget* grid : library->packGrids()) {
            for (QListWidgetItem* item : qAsConst(grid->items))
                matches += item->isHidden() ? 0 : 1;
        }
        delete library;
        QCoreApplication::processEvents();
    }

    const double decodeMedian = percentile(decode, 0.5);
    const double buildMedian = percentile(build, 0.5);
    const double searchMedian = percentile(search, 0.5);
    printf("icon library, %d packs x %d PNG icons of 72 x 72, %d rounds (medians, min..max in ms)\n", Packs,
           IconsPerPack, Rounds);
    printf("  plain decode of the files: %8.1f ms  (%s)\n", decodeMedian, qPrintable(spread(decode, 1)));
    printf("  window built:              %8.1f ms  (%s)  %.2fx the decode   target < 1000 ms and < 2x: %s\n",
           buildMedian, qPrintable(spread(build, 1)), buildMedian / decodeMedian,
           buildMedian < 1000 && buildMedian < 2 * decodeMedian ? "met" : "MISSED");
    printf("  search \"icon12\" (%d shown): %7.1f ms  (%s)  target < 50 ms: %s\n", matches, searchMedian,
           qPrintable(spread(search, 1)), searchMedian < 50 ? "met" : "MISSED");
    return 0;
}
