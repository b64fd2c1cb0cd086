#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"

#include "FFmpegMediaPlayer/ffmpegowners_p.h"
#include "mainwindow/tbdebugger.h"
#include "tbgiftool.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QtDebug>
#include <QtEndian>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

using namespace FFmpegOwners;

namespace {

// imagesToMp4's outcomes; the index is the code that sigImagesToMp4Complete
// carries. Codes from 11 on stop the loop but still leave a complete file.
const char* const encodeErrorTexts[] = {
    "",
    "Could not allocate output context",
    "Could not find encoder",
    "Could not create stream",
    "Could not allocate codec context",
    "Could not open codec",
    "Could not open output file",
    "Error occurred when opening output file",
    "Could not allocate video frame",
    "Could not allocate frame data",
    "Could not allocate AVPacket",
    "Frame not writable",
    "Error get sws context",
    "Error sending frame to encoder",
    "Error writing packet",
};
constexpr int SendFailed = 13;
constexpr int WriteFailed = 14;

// The canvas a GIF's frames are drawn on (its logical screen), from the
// header: the reader reports it only after decoding onto it.
QSize gifCanvas(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto* b = reinterpret_cast<const uchar*>(head.constData());
    return QSize(qFromLittleEndian<quint16>(b + 6), qFromLittleEndian<quint16>(b + 8));
}

// Hands every packet the encoder has ready to the container; the code that
// ends the image loop, or 0.
int writeReadyPackets(AVCodecContext* codec, AVFormatContext* container, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return 0;
        if (received < 0)
            return SendFailed;
        packet->stream_index = stream->index;
        // A picture lasts one tick of 1/fps. Without a duration the MP4 muxer
        // gives the last frame none, and its edit list cuts that frame off.
        if (packet->duration <= 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->pos = -1;
        if (av_interleaved_write_frame(container, packet) < 0)
            return WriteFailed;
    }
}

} // namespace

QAVTranscoder::QAVTranscoder(QObject* parent) : QObject(nullptr)
{
    Q_UNUSED(parent)
    // The log window is a widget: it can only be made on the GUI thread.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        debugger = new TBDebugger(nullptr);
    workerThread = new QThread;
    workerThread->setObjectName(QStringLiteral("QAVTranscoder"));
    workerThread->start(QThread::InheritPriority);
    moveToThread(workerThread);
}

QAVTranscoder::~QAVTranscoder()
{
    // An operation running on the worker uses this object until it returns:
    // stop it at its next frame and wait, so nothing it uses is freed under it.
    aborting = true;
    workerThread->quit();
    if (QThread::currentThread() == workerThread) {
        connect(workerThread, &QThread::finished, workerThread, &QObject::deleteLater);
    } else {
        workerThread->wait();
        delete workerThread;
    }
    if (debugger) {
        if (QThread::currentThread() == debugger->thread())
            delete debugger;
        else
            debugger->deleteLater();
    }
}

void QAVTranscoder::printLog(const QString& text)
{
    if (!debugger)
        return;
    TBDebugger* window = debugger;
    QMetaObject::invokeMethod(window, [window, text] { window->onPrintLog(text); });
}

bool QAVTranscoder::imagesToMp4(QByteArrayList imageList, QString outputFile, int width, int height, int fps,
                                int bit_rate, int id)
{
    auto fail = [&](int code, const QString& detail = QString()) {
        if (detail.isEmpty())
            qCritical().noquote() << encodeErrorTexts[code];
        else
            qCritical().noquote() << encodeErrorTexts[code] << detail;
        emit sigImagesToMp4Complete(outputFile, code);
        return false;
    };
    const QByteArray name = outputFile.toUtf8();

    // 1. The container, from the name or else from the suffix.
    OutputContext container;
    {
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, nullptr, name.constData()) < 0 || !raw) {
            const QByteArray suffix = QFileInfo(outputFile).suffix().toUtf8();
            raw = nullptr;
            if (suffix.isEmpty()
                || avformat_alloc_output_context2(&raw, nullptr, suffix.constData(), name.constData()) < 0)
                raw = nullptr;
        }
        if (!raw)
            return fail(1);
        container.reset(raw);
    }

    // 2. Encoder, stream and encoder context.
    const AVCodec* encoder = avcodec_find_encoder(static_cast<AVCodecID>(id));
    if (!encoder)
        return fail(2);
    AVStream* stream = avformat_new_stream(container.get(), nullptr);
    if (!stream)
        return fail(3);
    CodecContext codec(avcodec_alloc_context3(encoder));
    if (!codec)
        return fail(4);

    // 3. and 4. A size or frame rate the encoder cannot take ends here, before
    // any file is opened.
    if (width <= 0 || height <= 0 || fps <= 0 || av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) < 0)
        return fail(5);
    codec->bit_rate = bit_rate;
    codec->width = width;
    codec->height = height;
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->gop_size = 10;
    codec->max_b_frames = 0;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    av_opt_set(codec->priv_data, "profile", "high", 0);
    av_opt_set(codec->priv_data, "allow_skip_frames", "0", 0);
    av_opt_set(codec->priv_data, "rc_mode", "off", 0);
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    {
        Dictionary options;
        setOption(options, "strict", "-2");
        AVDictionary* raw = options.release();
        const int opened = avcodec_open2(codec.get(), encoder, &raw);
        options.reset(raw);
        if (opened < 0)
            return fail(5);
    }
    if (avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0)
        return fail(5);
    stream->time_base = codec->time_base;

    // 5. The file and the container header.
    const bool needsFile = !(container->oformat->flags & AVFMT_NOFILE);
    if (needsFile && avio_open(&container->pb, name.constData(), AVIO_FLAG_WRITE) < 0)
        return fail(6, outputFile);
    if (avformat_write_header(container.get(), nullptr) < 0) {
        // What stands under the name now is this call's and would not play.
        container.reset();
        if (needsFile)
            QFile::remove(outputFile);
        return fail(7);
    }

    // 6. Frame, packet and the colour conversion.
    Frame frame = makeFrame();
    if (!frame)
        return fail(8);
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return fail(9);
    Packet packet = makePacket();
    if (!packet)
        return fail(10);
    Scaler scaler(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));

    // 7. One frame per picture; its time is its place in the list.
    const int count = imageList.size();
    int code = 0;
    for (int i = 0; i < count; ++i) {
        if (aborting) {
            qWarning() << "QAVTranscoder: encoding stopped after" << i << "of" << count << "pictures (closing)";
            code = SendFailed;
            break;
        }
        if (av_frame_make_writable(frame.get()) < 0) {
            code = 11;
            break;
        }
        QImage image;
        if (!image.loadFromData(imageList.at(i), "JPEG"))
            continue;
        // The encoder reads exactly width x height pixels: a picture of
        // another size is brought to it, so no row is read past its end.
        if (image.size() != QSize(width, height))
            image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            continue;
        if (!scaler) {
            code = 12;
            break;
        }
        const uint8_t* planes[1] = {image.constBits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(scaler.get(), planes, strides, 0, height, frame->data, frame->linesize);
        frame->pts = i;
        if (avcodec_send_frame(codec.get(), frame.get()) < 0) {
            code = SendFailed;
            break;
        }
        code = writeReadyPackets(codec.get(), container.get(), stream, packet.get());
        if (code)
            break;
        emit uploadEncodeProcess(int(double(i) / count * 100));
    }
    if (code)
        qCritical() << encodeErrorTexts[code];

    // 8. Whatever ended the loop, the file gets the frames so far and its
    // trailer.
    scaler.reset();
    avcodec_send_frame(codec.get(), nullptr);
    if (writeReadyPackets(codec.get(), container.get(), stream, packet.get()))
        qCritical() << encodeErrorTexts[WriteFailed];
    av_write_trailer(container.get());
    packet.reset();
    frame.reset();
    codec.reset();
    container.reset();
    emit sigImagesToMp4Complete(outputFile, code);
    return true;
}

bool QAVTranscoder::gifToMp4(QString gifFile, QString outputFile, int fps, int bit_rate)
{
    // Every frame is held (as JPEG) until the encoding: the GIF tool's frame
    // and canvas limits and a bound on the JPEG bytes held keep a huge file
    // from filling the memory.
    QImageReader reader(gifFile);
    if (!reader.canRead()) {
        qWarning() << "QAVTranscoder: cannot read" << gifFile << reader.errorString();
        return false;
    }
    QSize canvas = gifCanvas(gifFile);
    if (!canvas.isValid())
        canvas = reader.size();
    if (qint64(canvas.width()) * canvas.height() > TBGIFTool::MaxFramePixels) {
        qWarning() << "QAVTranscoder: frames too large in" << gifFile << canvas;
        return false;
    }
    QByteArrayList frames;
    QSize lastSize;
    qint64 heldBytes = 0;
    QImage image;
    while (reader.read(&image)) {
        if (aborting)
            return false;
        if (frames.size() >= TBGIFTool::MaxFrames || qint64(image.width()) * image.height() > TBGIFTool::MaxFramePixels
            || heldBytes > MaxHeldBytes) {
            qWarning() << "QAVTranscoder: too many frames in" << gifFile;
            return false;
        }
        frames << toJpeg(image);
        heldBytes += frames.last().size();
        lastSize = image.size();
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
    }
    if (frames.isEmpty()) {
        qWarning() << "QAVTranscoder: no frames in" << gifFile << reader.errorString();
        return false;
    }
    return imagesToMp4(frames, outputFile, lastSize.width(), lastSize.height(), fps, bit_rate, CodecMpeg4);
}

QByteArray QAVTranscoder::toJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}
