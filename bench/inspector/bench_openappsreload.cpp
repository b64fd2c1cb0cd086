// The open-apps page's reload with 200 installed applications: the time the
// GUI thread is blocked while the desktop entries are read and every icon is
// written. Half the entries name an icon file, half a theme icon (each its own
// picture). Qt's icon loader keeps the theme icons it has drawn, so the first
// reload (cold) is shown apart from the median of the repeats.
// Target: under 300 ms. Runs in a home of its own (offscreen).
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QMetaObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home.filePath("xdg")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QDir().mkpath(home.filePath("xdg/applications"));
    QDir().mkpath(home.filePath("xdg/icons/hicolor/256x256/apps"));
    QFile theme(home.filePath("xdg/icons/hicolor/index.theme"));
    if (!theme.open(QIODevice::WriteOnly))
        return 1;
    theme.write("[Icon Theme]\nName=Hicolor\nDirectories=256x256/apps\n\n[256x256/apps]\nSize=256\nType=Fixed\n");
    theme.close();
    // A desktop names its icon theme and where themes lie; the offscreen platform does neither.
    QIcon::setThemeSearchPaths({home.filePath("xdg/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("app%1").arg(i, 3, 10, QChar('0'));
        const bool themed = i % 2 == 1;
        const QString icon = themed ? home.filePath("xdg/icons/hicolor/256x256/apps/" + name + ".png")
                                    : home.filePath("xdg/" + name + ".png");
        QImage picture(256, 256, QImage::Format_ARGB32);
        picture.fill(QColor(40, i, 200));
        picture.save(icon);
        QFile entry(home.filePath("xdg/applications/" + name + ".desktop"));
        if (!entry.open(QIODevice::WriteOnly))
            return 1;
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=/bin/true\nIcon=%2\n")
                        .arg(i)
                        .arg(themed ? name : icon)
                        .toUtf8());
    }

    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(QStringLiteral("TessaBoard[428V4]"));
    TBActionCanvasLabel cell(&device);
    cell.setActionLocation(1);
    cell.setActionData(ActionData::fromJson(
        {{"UUID", "com.velmora.tessaboard.system.openApps"}, {"Settings", QJsonObject()}, {"State", 0},
         {"States", QJsonArray{QJsonObject()}}}));
    TBPropertyInspectorWidget inspector;
    inspector.showActionPropertyInspectorWidget(&cell);

    std::vector<qint64> runs;
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer timer;
        timer.start();
        inspector.reloadApplications();
        runs.push_back(timer.elapsed());
    }
    const qint64 cold = runs.front();
    runs.erase(runs.begin());
    std::sort(runs.begin(), runs.end());
    const QJsonArray written = cell.settings().value(QStringLiteral("applications")).toArray();
    int drawn = 0;
    for (const QJsonValue& app : written)
        drawn += QImage(app.toObject().value(QStringLiteral("image")).toString()).isNull() ? 0 : 1;
    std::printf("open-apps reload, %d applications (%d icons written): first %lld ms, then median %lld ms "
                "(min %lld, max %lld); target under 300 ms\n",
                int(written.size()), drawn, static_cast<long long>(cold), static_cast<long long>(runs[runs.size() / 2]),
                static_cast<long long>(runs.front()), static_cast<long long>(runs.back()));
    return written.size() == 200 && drawn == 200 ? 0 : 1;
}
