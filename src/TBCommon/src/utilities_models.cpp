// Per-model facts, read from the model catalogue, and the device descriptions
// that plugins receive.
#include "utilities.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbimagecache.h"
#include "core/tbkeycanvas.h"
#include "core/tbmodelcatalogue.h"

#include "dataformatconversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QSet>
#include <QSizePolicy>
#include <QtDebug>

#include <atomic>

namespace {

// The ids handed to plugins: made once per model (or USB id) and kept for the
// run, never two alike. Read and written from the GUI and worker threads.
struct DeviceInfoTable
{
    QMutex mutex;
    QHash<QString, QJsonObject> objects;
    QSet<QString> ids;

    QString newId()
    {
        QString id;
        do {
            id = Utilities::getRandomId(32, true, false);
        } while (ids.contains(id));
        ids.insert(id);
        return id;
    }
};

DeviceInfoTable& deviceInfoTable()
{
    static DeviceInfoTable table;
    return table;
}

QMutex revisionMutex;
Utilities::RevisionFlagProvider revisionProvider;

const TBKeyCell* findKey(const TBModelInfo* model, int keyIndex)
{
    if (!model)
        return nullptr;
    for (const TBKeyCell& cell : model->keys) {
        if (cell.key == keyIndex)
            return &cell;
    }
    return nullptr;
}

// A ".mbg" file: a 670-byte header that begins with "MBG1", then the GIF bytes
// XOR-ed with a fixed key stream. It only keeps the animation from being taken
// for a plain GIF; it hides nothing.
constexpr int mbgHeaderSize = 670;
constexpr qint64 mbgLimit = 32 * 1024 * 1024;

QByteArray mbgKeyStream()
{
    QByteArray stream(256, Qt::Uninitialized);
    quint32 x = 0x2F6B1D3Bu;
    for (int i = 0; i < stream.size(); ++i) {
        x = x * 1103515245u + 12345u;
        stream[i] = char((x >> 16) & 0xFF);
    }
    return stream;
}

std::atomic<int> jpegEncodes{0};

QByteArray encodeJpeg(const QImage& image, int quality, bool rotate, int angle)
{
    ++jpegEncodes;
    return DataFormatConversion::QImageToQByteArray(image, QStringLiteral("JPG"), quality, rotate, angle);
}

QByteArray jpegWithin(const QImage& image, int maxBytes, bool rotate, int angle,
                      Utilities::JpegEstimate* own = nullptr);

} // namespace

QSize Utilities::getKeyImageSize(const QString& deviceUUID, const QString& controller, const QSize& cellSize)
{
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    if (!model)
        return {96, 96};
    switch (model->keyImageRule) {
    case TBKeyImageRule::Fixed:
        break;
    case TBKeyImageRule::LargeIconMode:
        return isLargeIcon() ? QSize(126, 126) : model->keyImageSize;
    case TBKeyImageRule::WideKnob:
        return controller == QLatin1String("Knob") ? QSize(176, 112) : model->keyImageSize;
    case TBKeyImageRule::SmallInformation:
        return controller == QLatin1String("Information") ? QSize(80, 80) : model->keyImageSize;
    case TBKeyImageRule::SmallCell:
        return cellSize == QSize(44, 44) ? QSize(80, 80) : model->keyImageSize;
    case TBKeyImageRule::RevisionFlag: {
        const std::optional<bool> flag = modelRevisionFlag(deviceUUID);
        return (!flag || *flag) ? model->keyImageSize : QSize(70, 70);
    }
    }
    return model->keyImageSize;
}

int Utilities::getKeyIndex(const QString& deviceUUID, int column, int row)
{
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    if (!model)
        return -1;
    for (const TBKeyCell& cell : model->keys) {
        if (cell.column == column && cell.row == row)
            return cell.key;
    }
    return -1;
}

QPoint Utilities::getKeyPosition(const QString& deviceUUID, int keyIndex)
{
    const TBKeyCell* cell = findKey(TBModelCatalogue::find(deviceUUID), keyIndex);
    return cell ? QPoint(cell->column, cell->row) : QPoint(-1, -1);
}

int Utilities::getKeyIndexByCoordinates(const QString& deviceUUID, const QString& coordinates)
{
    const QStringList parts = coordinates.split(QLatin1Char(','));
    if (parts.size() != 2)
        return -1;
    bool columnOk = false;
    bool rowOk = false;
    const int column = parts.at(0).trimmed().toInt(&columnOk);
    const int row = parts.at(1).trimmed().toInt(&rowOk);
    return columnOk && rowOk ? getKeyIndex(deviceUUID, column, row) : -1;
}

int Utilities::getActionLocation(const QString& deviceUUID, int cellIndex)
{
    if (const TBModelInfo* model = TBModelCatalogue::find(deviceUUID)) {
        const auto it = model->cellKeys.constFind(cellIndex);
        if (it != model->cellKeys.constEnd())
            return *it;
    }
    return cellIndex + 1;
}

int Utilities::getActionLocationByKeyValue(const QString& deviceUUID, int keyValue)
{
    // The device layer reports every model's keys by their key numbers already.
    Q_UNUSED(deviceUUID)
    return keyValue;
}

bool Utilities::isKnownDevice(const QString& deviceUUID)
{
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    return model && !model->keys.isEmpty();
}

bool Utilities::isLampControlDevice(int vid, int pid)
{
    return vid == 0x6603 && pid == 0x0001;
}

bool Utilities::isSupportAnimatedImage(const QString& deviceUUID)
{
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    return model && model->animatedImages;
}

QStringList Utilities::getAdjustBrightnessDevices()
{
    QStringList ids;
    for (const TBModelInfo& model : TBModelCatalogue::models()) {
        if (model.adjustableBrightness)
            ids << model.modelId;
    }
    return ids;
}

QStringList Utilities::getDeviceVersionDevices()
{
    QStringList ids;
    for (const TBModelInfo& model : TBModelCatalogue::models()) {
        if (model.firmwareVersion)
            ids << model.modelId;
    }
    return ids;
}

bool Utilities::isSupportDisplayLogoAfterUpload(const QString& deviceUUID)
{
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    return model && model->logoAfterUpload;
}

void Utilities::setModelRevisionFlagProvider(const RevisionFlagProvider& provider)
{
    QMutexLocker lock(&revisionMutex);
    revisionProvider = provider;
}

std::optional<bool> Utilities::modelRevisionFlag(const QString& deviceUUID)
{
    RevisionFlagProvider provider;
    {
        QMutexLocker lock(&revisionMutex);
        provider = revisionProvider;
    }
    return provider ? provider(deviceUUID) : std::nullopt;
}

QJsonObject Utilities::getDeviceInfo(const QString& deviceUUID)
{
    DeviceInfoTable& table = deviceInfoTable();
    QMutexLocker lock(&table.mutex);
    const auto kept = table.objects.constFind(deviceUUID);
    if (kept != table.objects.constEnd())
        return *kept;
    QString name = TBCoreConfiguration::getDeviceNameByDeviceUUID(deviceUUID);
    if (name.isEmpty())
        name = deviceUUID;
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    const QJsonObject info{
        {QStringLiteral("id"), table.newId()},
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("columns"), model ? model->gridColumns : 0},
                                             {QStringLiteral("rows"), model ? model->gridRows : 0}}},
        {QStringLiteral("type"), model ? model->deviceType : 0},
    };
    table.objects.insert(deviceUUID, info);
    return info;
}

QJsonObject Utilities::getDeviceInfoByVidPid(int vid, int pid, const QString& serialNumber)
{
    DeviceInfoTable& table = deviceInfoTable();
    QMutexLocker lock(&table.mutex);
    const QString name = QStringLiteral("%1:%2")
                             .arg(vid & 0xFFFF, 4, 16, QLatin1Char('0'))
                             .arg(pid & 0xFFFF, 4, 16, QLatin1Char('0'));
    // Keyed apart from the model ids, which never hold a colon-separated pair.
    const QString key = QStringLiteral("usb:") + name;
    QString id;
    const auto kept = table.objects.constFind(key);
    if (kept != table.objects.constEnd())
        id = kept->value(QStringLiteral("id")).toString();
    else
        id = table.newId();
    const QJsonObject info{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("columns"), 1}, {QStringLiteral("rows"), 1}}},
        {QStringLiteral("type"), 0},
        {QStringLiteral("hardwareInfo"),
         QJsonObject{{QStringLiteral("vid"), vid}, {QStringLiteral("pid"), pid},
                     {QStringLiteral("serialNumber"), serialNumber}}},
    };
    table.objects.insert(key, info);
    return info;
}

QByteArray Utilities::imageToDeviceData(const QString& deviceUUID, const QImage& image, int maxBytes)
{
    return imageToDeviceData(deviceUUID, image, QImage(), maxBytes, nullptr);
}

QByteArray Utilities::imageToDeviceData(const QString& deviceUUID, const QImage& image, const QImage& title,
                                        int maxBytes, JpegEstimate* estimate)
{
    if (image.isNull())
        return {};
    const TBModelInfo* model = TBModelCatalogue::find(deviceUUID);
    const int angle = model ? model->revisedRotation : 0;
    const bool rotate = angle != 0 && modelRevisionFlag(deviceUUID).value_or(false);
    // A kept key picture is encoded once for each limit and turn; a titled one
    // beside its title, so that a title that changes all day leaves the
    // pictures alone.
    const QByteArray params = QByteArray::number(maxBytes) + ' ' + QByteArray::number(rotate ? angle : 0);
    TBImageCache* cache = TBImageCache::instance();
    if (title.isNull())
        return cache->encoded(image, params,
                              [&]() { return jpegWithin(image, maxBytes, rotate, angle, estimate); });
    // A picture of stored alpha shows its colour through a title's edges as
    // painting lays them: laid together as the canvas has it.
    const QImage::Format format = image.format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32
        && format != QImage::Format_RGB888)
        return imageToDeviceData(deviceUUID, cache->overlaid(image, title), QImage(), maxBytes, estimate);
    return cache->encoded(title, QByteArrayLiteral("over ") + QByteArray::number(image.cacheKey()) + ' ' + params,
                          [&]() {
                              return jpegWithin(TBKeyCanvas::titled(cache->rgb(image), title), maxBytes, rotate,
                                                angle, estimate);
                          });
}

int Utilities::keyImageEncodeCount()
{
    return jpegEncodes.load();
}

namespace {

// The quality search runs over steps: 0 to 24 are qualities 0, 4, ..., 96 and
// the last step is full quality.
constexpr int fullStep = 25;

// Where the last search for one key size and limit ended, for pictures of no
// key of their own: the next picture is encoded there first. Read and written
// from the worker threads that prepare key images.
struct JpegEstimate
{
    bool lastFull = true; // the last picture fitted at full quality
    int step = -1;        // the step found for the last picture that did not; -1 none yet
    int bytes = 0;        // that picture's size at the step
};

QMutex jpegEstimateMutex;
QHash<quint64, JpegEstimate> jpegEstimates;

QByteArray jpegWithin(const QImage& image, int maxBytes, bool rotate, int angle, Utilities::JpegEstimate* own)
{
    if (maxBytes <= 0)
        return encodeJpeg(image, 100, rotate, angle);
    const quint64 key = quint64(quint16(image.width())) << 48 | quint64(quint16(image.height())) << 32
                        | quint32(maxBytes);
    JpegEstimate estimate;
    if (own) {
        if (own->sizeAndLimit != key)
            *own = Utilities::JpegEstimate{key, true, -1, 0};
        estimate = JpegEstimate{own->lastFull, own->step, own->bytes};
    } else {
        QMutexLocker lock(&jpegEstimateMutex);
        estimate = jpegEstimates.value(key);
    }
    // The highest step that fits lies above `fits` (a step that fits, -1 for none
    // yet) and below `tooLarge` (one that does not, or past the last): each probe
    // narrows them. Without an estimate the probes are full quality and then the
    // halving of the steps below it. When even quality 0 is too large its
    // encoding is the smallest there is.
    int fits = -1;
    int tooLarge = fullStep + 1;
    QByteArray best;
    QByteArray lowest;
    bool kept = false; // the remembered step taken as it is
    const auto probe = [&](int step) {
        if (step <= fits || step >= tooLarge)
            return;
        const QByteArray bytes = encodeJpeg(image, step == fullStep ? 100 : 4 * step, rotate, angle);
        if (step == 0)
            lowest = bytes;
        if (bytes.size() <= maxBytes) {
            fits = step;
            best = bytes;
        } else {
            tooLarge = step;
        }
    };
    if (estimate.lastFull || estimate.step < 0)
        probe(fullStep);
    if (estimate.step >= 0) {
        probe(estimate.step);
        // The remembered step is kept when the picture comes to at least 3/4 of
        // the bytes there of the picture it was found for: one about as busy has
        // about the same best step, so it takes one encoding. A calmer one, or one
        // that does not fit, is searched for from there (the neighbour settles a
        // picture a little off; plenty of room means more likely a flat one that
        // fits at full quality), and that search sets the step and its bytes
        // anew, so calmer pictures do not stay at a needlessly low quality.
        kept = fits == estimate.step && best.size() * 4 >= estimate.bytes * 3;
        if (kept)
            tooLarge = fits + 1;
        else if (fits == estimate.step)
            probe(best.size() * 2 <= maxBytes ? fullStep : estimate.step + 1);
        else
            probe(estimate.step - 1);
    }
    while (tooLarge - fits > 1)
        probe((fits + tooLarge) / 2);
    const QByteArray& chosen = fits >= 0 ? best : lowest;
    const auto update = [&](auto& next) {
        next.lastFull = fits == fullStep;
        if (!next.lastFull && !kept) {
            next.step = qMax(fits, 0);
            next.bytes = chosen.size();
        }
    };
    if (own) {
        update(*own);
    } else {
        QMutexLocker lock(&jpegEstimateMutex);
        update(jpegEstimates[key]);
    }
    return chosen;
}

} // namespace

QByteArray Utilities::readMbgFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > mbgLimit)
        return QByteArray();
    const QByteArray bytes = file.readAll();
    if (bytes.size() < mbgHeaderSize + 1 || !bytes.startsWith("MBG1"))
        return QByteArray();
    static const QByteArray stream = mbgKeyStream();
    QByteArray gif = bytes.mid(mbgHeaderSize);
    for (int i = 0; i < gif.size(); ++i)
        gif[i] = char(gif.at(i) ^ stream.at(i % stream.size()));
    return gif;
}

QString Utilities::findAnimationFile(const QString& imagePath)
{
    const QFileInfo info(imagePath);
    const QString folder = info.absolutePath();
    const QString base = info.completeBaseName();
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::NoSort);
    for (const QString& entry : entries) {
        if (entry == base + QStringLiteral(".mbg") || entry == base + QStringLiteral(".gif"))
            return QDir::toNativeSeparators(folder + QLatin1Char('/') + entry);
    }
    return imagePath;
}

QString Utilities::readFileCompleteBaseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

bool Utilities::setLabelWordWrap(QLabel* label)
{
    if (!label)
        return false;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setWordWrap(true);
    return true;
}
