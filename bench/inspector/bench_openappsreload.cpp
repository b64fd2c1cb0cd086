// The open-apps page's reload with 200 installed applications: the time the
// GUI thread is blocked while the desktop entries are read and every icon is
// written. Target: under 300 ms. Runs in a home of its own (offscreen).
#include "tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "tbpropertyinspectorwidget.h"
#include "utilities.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

    const QString icon = home.filePath("xdg/icon.png");
    QDir().mkpath(home.filePath("xdg/applications"));
    QImage picture(256, 256, QImage::Format_ARGB32);
    picture.fill(QColor(40, 120, 200));
    picture.save(icon);
    for (int i = 0; i < 200; ++i) {
        QFile entry(home.filePath(QStringLiteral("xdg/applications/app%1.desktop").arg(i, 3, 10, QChar('0'))));
        if (!entry.open(QIODevice::WriteOnly))
            return 1;
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=/bin/true\nIcon=%2\n")
                        .arg(i)
                        .arg(icon)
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
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        inspector.reloadApplications();
        runs.push_back(timer.elapsed());
    }
    std::sort(runs.begin(), runs.end());
    const int written = cell.settings().value(QStringLiteral("applications")).toArray().size();
    std::printf("open-apps reload, %d applications: median %lld ms (min %lld, max %lld); target under 300 ms\n",
                written, static_cast<long long>(runs[runs.size() / 2]), static_cast<long long>(runs.front()),
                static_cast<long long>(runs.back()));
    return written == 200 ? 0 : 1;
}
