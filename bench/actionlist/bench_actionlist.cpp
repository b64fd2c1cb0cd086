// bench_actionlist [rows ...]   (default: 500 1000)
//
// The cost of one keystroke in the action list's search field: each keystroke
// rebuilds the whole list (every row's action object parsed again). The list
// holds the built-in rows of the program folder plus installed fixture plugins
// (20 actions each, half in the Custom category, half in categories of their
// own) up to the row count: not every built-in action is offered on a key, so
// a first child process counts the rows the built-in plugins give alone and
// the fixtures make up the rest. The plugin manager reads its folders once per
// process, so every row count runs in a child process of its own; its manifests
// stay in memory, and each keystroke builds every row anew from them. Reported:
// the median over the keystrokes of typing and deleting a search text, once
// for the rebuild alone and once with the view's relayout that follows it.
// Targets: under 5 ms for 500 rows, under 10 ms for 1,000.
//
// Then one paint of every action row through the list's delegate, each row
// with an icon file of its own: the first paint (no icon kept, every one read
// from disk) and the median of repeated paints (every icon kept), which is
// what scrolling costs. Target: under 8 ms for a repeated paint of 500 rows.

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbactiontreewidgetitemdelegate.h"
#include "actionlist/tbsearchwidget.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "utilities.h"

namespace {

const QString monitorFolder = QStringLiteral("com.velmora.tessaboard.system.monitor.sdPlugin");

bool writeJson(const QString& path, const QJsonObject& object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// The real built-in plugins, without the system monitor, which would start.
int linkBuiltIns(const QString& programFolder)
{
    const QDir real(QStringLiteral(TB_BIN_DIR "/plugins"));
    QDir().mkpath(programFolder + QStringLiteral("/plugins"));
    int actions = 0;
    for (const QString& folder : real.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder == monitorFolder)
            continue;
        QFile::link(real.filePath(folder), programFolder + QStringLiteral("/plugins/") + folder);
        QFile manifest(real.filePath(folder) + QStringLiteral("/manifest.json"));
        if (manifest.open(QIODevice::ReadOnly))
            actions += QJsonDocument::fromJson(manifest.readAll()).object().value("Actions").toArray().size();
    }
    return actions;
}

bool installFixtures(int actions)
{
    for (int plugin = 0; actions > 0; ++plugin) {
        QJsonArray list;
        for (int i = 0; i < 20 && actions > 0; ++i, --actions) {
            const QString uuid = QStringLiteral("com.bench.p%1.a%2").arg(plugin).arg(i);
            list.append(QJsonObject{{"UUID", uuid},
                                    {"Name", QStringLiteral("Bench Action %1 %2").arg(plugin).arg(i)},
                                    {"Icon", "Images/icon"},
                                    {"Controllers", QJsonArray{"Keypad", "Knob"}},
                                    {"States", QJsonArray{QJsonObject{{"Image", "Images/state"}}}},
                                    {"Tooltip", "A benchmark action"}});
        }
        QJsonObject manifest{{"Name", "bench"}, {"CodePath", "missing-code"}, {"Actions", list}};
        if (plugin % 2)
            manifest.insert("Category", QStringLiteral("Bench %1").arg(plugin));
        const QString folder = QStringLiteral("%1/com.bench.p%2.sdPlugin").arg(Utilities::getPluginsPath()).arg(plugin);
        if (!writeJson(folder + QStringLiteral("/manifest.json"), manifest))
            return false;
    }
    return true;
}

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2] / 1e6;
}

// Every action row painted once through the delegate, one after another into
// a row-sized image; nanoseconds.
qint64 paintRows(TBActionTreeWidget& tree, const QModelIndexList& rows)
{
    QImage image(260, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 260, 40);
    QElapsedTimer timer;
    timer.start();
    for (const QModelIndex& row : rows)
        tree.itemDelegate->paint(&painter, option, row);
    return timer.nsecsElapsed();
}

void benchPaint(TBActionTreeWidget& tree, const QString& iconFolder)
{
    QDir().mkpath(iconFolder);
    QModelIndexList rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree.topLevelItem(i);
        const QModelIndex parent = tree.model()->index(i, 0);
        for (int j = 0; j < category->childCount(); ++j) {
            const QString icon = QStringLiteral("%1/%2.png").arg(iconFolder).arg(rows.size());
            QImage picture(72, 72, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(rows.size() % 360, 200, 200));
            picture.save(icon);
            // Installed a while ago, as icons are: a file written just now
            // is read again on every use until its time can tell a change.
            QFile file(icon);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
            category->child(j)->setData(0, TBActionTreeWidget::IconPathRole, icon);
            rows.append(tree.model()->index(j, 0, parent));
        }
    }
    const qint64 first = paintRows(tree, rows);
    std::vector<qint64> repeated;
    for (int round = 0; round < 20; ++round)
        repeated.push_back(paintRows(tree, rows));
    printf("%lld rows painted: first paint (no icon kept) %.2f ms, repeated paint (icons kept) median %.2f ms "
           "over %zu paints; target 8 ms for 500 rows\n",
           static_cast<long long>(rows.size()), first / 1e6, median(repeated), repeated.size());
}

// The action rows a tree offers for a key.
int keyActionRows(TBActionTreeWidget& tree)
{
    int rows = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        rows += tree.topLevelItem(i)->childCount();
    return rows;
}

// rows < 0: prints the rows the built-in plugins alone offer, and nothing else.
int runOne(int argc, char** argv, int rows, int builtInRows)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("TB_PLUGIN_SERVER_PORT", "0");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString program = home.path() + QStringLiteral("/program");
    qputenv("TB_PROGRAM_DIR", program.toUtf8());
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const int builtIn = linkBuiltIns(program);
    if (!installFixtures(std::max(0, rows - builtInRows))) {
        fprintf(stderr, "cannot install the fixture plugins\n");
        return 1;
    }
    TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    Utilities::setCurrentDevice(QStringLiteral("TessaBoard[428]"));
    TBSearchWidget bar(nullptr, true);
    TBActionTreeWidget tree(nullptr, &bar);
    tree.resize(260, 900);
    tree.show();
    tree.setCurrentController(QStringLiteral("Keypad"));
    const int actionRows = keyActionRows(tree);
    if (rows < 0) {
        printf("%d\n", actionRows);
        TBPluginManager::release();
        return 0;
    }
    if (actionRows != rows)
        fprintf(stderr, "%d action rows built where %d were asked for\n", actionRows, rows);

    // Typing a text and deleting it again, several times over.
    const QString text = QStringLiteral("Bench Action 1");
    QStringList keystrokes;
    for (int i = 1; i <= text.size(); ++i)
        keystrokes << text.left(i);
    for (int i = text.size() - 1; i >= 1; --i)
        keystrokes << text.left(i);
    std::vector<qint64> rebuild;
    std::vector<qint64> withLayout;
    for (int round = 0; round < 10; ++round) {
        for (const QString& keystroke : keystrokes) {
            QElapsedTimer timer;
            timer.start();
            tree.onSearchContentChanged(keystroke);
            rebuild.push_back(timer.nsecsElapsed());
            QApplication::processEvents();
            withLayout.push_back(timer.nsecsElapsed());
        }
    }
    printf("%d action rows (%d of the built-in plugins, from %d manifest actions): median per keystroke %.2f ms "
           "rebuild, %.2f ms with relayout, over %zu keystrokes; target %d ms\n",
           actionRows, builtInRows, builtIn, median(rebuild), median(withLayout), rebuild.size(),
           actionRows <= 500 ? 5 : 10);
    benchPaint(tree, home.path() + QStringLiteral("/icons"));
    TBPluginManager::release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return runOne(argc, argv, QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    QStringList sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]);
    if (sizes.isEmpty())
        sizes = QStringList{QStringLiteral("500"), QStringLiteral("1000")};
    const QString self = QString::fromLocal8Bit(argv[0]);
    QProcess counting;
    counting.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    counting.start(self, {QStringLiteral("--child"), QStringLiteral("-1"), QStringLiteral("0")});
    counting.waitForFinished(-1);
    bool counted = false;
    const int builtInRows = counting.readAllStandardOutput().trimmed().toInt(&counted);
    if (counting.exitCode() != 0 || !counted) {
        fprintf(stderr, "cannot count the built-in plugins' action rows\n");
        return 1;
    }
    int failures = 0;
    for (const QString& size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(self, {QStringLiteral("--child"), size, QString::number(builtInRows)});
        child.waitForFinished(-1);
        failures += child.exitCode() != 0;
    }
    return failures ? 1 : 0;
}
