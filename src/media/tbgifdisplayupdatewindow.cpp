/*
 * Turns a GIF the user picks into packets for the device, along one of two paths that startUpload
 * chooses by model. The frame path decodes the picture and queues one block at once. The video
 * path converts on the converter's thread, comes back to the window's thread through a queued
 * call, sends a header, waits for a timer and then sends the file. A generation counter ties each
 * conversion to the request that started it, so work is abandoned by raising the counter, not by
 * interrupting the thread.
 */
#include "media/tbgifdisplayupdatewindow.h"

#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"
#include "FFmpegMediaPlayer/ffmpegowners_p.h"
#include "core/tbmodelcatalogue.h"
#include "custommessagebox.h"
#include "dataformatconversion.h"
#include "dialogs/tbstandarddialogs.h"
#include "languageutilities.h"
#include "tbdevice.h"
#include "tbgiftool.h"
#include "utilities.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QTemporaryDir>

using namespace FFmpegOwners;

namespace {

// Held while this window's packet lists are built and queued.
QMutex& uploadMutex()
{
    // A local static is created once, on the first call, so all instances of the window share this
    // one mutex.
    static QMutex mutex;
    return mutex;
}

QLabel* defaultLocation()
{
    auto* label = new QLabel(LanguageUtilities::instance()->translate(QStringLiteral("DefaultLocation"),
                                                                      QStringLiteral("默认位置")));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void errorBox(const QString& title, const QString& text)
{
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr, title, text, QMessageBox::Ok,
                                QMessageBox::NoButton);
}

void informationBox(const QString& title, const QString& text)
{
    CustomMessageBox::showInformation(LanguageUtilities::instance(), nullptr, title, text, QMessageBox::Ok,
                                      QMessageBox::NoButton);
}

} // namespace

TBGifDisplayUpdateWindow::TBGifDisplayUpdateWindow(QWidget*)
    : TBDeviceUploadWindow(Texts{"EditGif", "编辑动图", "GifPathPlaceholderText", "请输入需要更新的动图路径",
                                 "SelectGif", "选择动图", "GifLocation_", "动图位置：", "UpdateGif", "更新动图"},
                           defaultLocation())
{
    // One pause belongs to one video, so the timer must not repeat; onVideoConverted starts it
    // anew each time.
    videoPause.setSingleShot(true);
    videoPause.setInterval(VideoPauseMs);
    connect(&videoPause, &QTimer::timeout, this, &TBGifDisplayUpdateWindow::onVideoPauseEnded);
    connect(selectButton, &QPushButton::clicked, this, &TBGifDisplayUpdateWindow::selectGif);
    connect(updateButton, &QPushButton::clicked, this, &TBGifDisplayUpdateWindow::startUpload);
}

TBGifDisplayUpdateWindow::~TBGifDisplayUpdateWindow()
{
    // The conversion running on the other thread posts its result to this window, so that thread
    // has to end while the window still exists. A result posted in the meantime is discarded
    // together with the object.
    ++generation;
    finishConversions();
}

QString TBGifDisplayUpdateWindow::movDataProblem(qint64 size)
{
    if (size <= 0)
        return QStringLiteral("movData Size is Err.!");
    // Floating-point division keeps the limit exact to the byte: 524288 bytes give 512.0 and pass,
    // 524289 give a little more and are refused. Whole-number division would let files through up
    // to 525311 bytes.
    if (size / 1024.0 > MaxVideoBytes / 1024.0)
        return QStringLiteral("movData Size Bigger then 512KB.!");
    return QString();
}

void TBGifDisplayUpdateWindow::selectGif()
{
    const QString filter = QStringLiteral("%1 ( *.gif )").arg(tr2("Image", "图像"));
    const QString path = TBStandardDialogs::getOpenFileName(nullptr, tr2("SelectGif", "选择动图"),
                                                            Utilities::getOpenFilePath(), filter);
    if (path.isEmpty())
        return;
    pathField->setText(path);
    // Reached only when a file was chosen, so a cancelled dialog leaves the remembered folder as
    // it was.
    Utilities::setOpenFilePath(QFileInfo(path).absolutePath());
}

void TBGifDisplayUpdateWindow::startUpload()
{
    const QString path = pathField->text();
    if (path.isEmpty()) {
        errorBox(tr2("Error", "错误"), tr2("EnterGifPathToolTips", "请输入需要更新的动图路径"));
        return;
    }
    // Read once per click, so that the choice of path and the frame size looked up later rest on
    // the same model.
    const QString modelId = Utilities::getCurrentDevice();
    // The picture's size comes from its header: nothing is decoded before the
    // file is known to be a picture of a size the deck takes.
    if (!QImageReader(path).size().isValid()) {
        errorBox(tr2("Error", "错误"), tr2("PictureNotReadable", "无法读取图片。"));
        return;
    }
    if (videoPathFor(modelId, device))
        startVideoPath(path);
    else
        startFramePath(path, modelId);
}

void TBGifDisplayUpdateWindow::startFramePath(const QString& path, const QString& modelId)
{
    const TBModelInfo* model = TBModelCatalogue::find(modelId);
    // Everything the rest of the method relies on is checked before the costly decoding. A model
    // without a valid frame size ends here too, with the same message as a closed device.
    if (!device || !device->isHidDeviceOpen() || !model || !model->animationFrameSize.isValid()) {
        errorBox(tr2("Tips", "提示"), tr2("MakeSureDeviceConnedted", "请确保设备已连接！"));
        return;
    }
    const QSize wanted = model->animationFrameSize;
    // Nothing on this path scales the frames to the wanted size, so the picture has to match it
    // exactly.
    if (QImageReader(path).size() != wanted) {
        informationBox(tr2("Tips", "提示"), tr2("MakeSureImageResolutionIs", "请确保图像分辨率为%1*%2！")
                                                .arg(wanted.width())
                                                .arg(wanted.height()));
        return;
    }
    // One frame beyond the deck's count tells that there are more.
    const GifInfo gif = TBGIFTool::decodeGifInRealTime(path, false, MaxFrames + 1);
    int count = gif.frames.size();
    if (count == 0) {
        errorBox(tr2("Tips", "提示"), tr2("GifNoFrames", "无法读取该GIF。"));
        return;
    }
    // A GIF of 45 frames is decoded up to 31, which is more than 30, so the count is cut to 30 and
    // the user is told. A GIF of exactly 30 frames passes without the message. The list itself
    // keeps its extra frame; gifToBin gets the cut count beside it.
    if (count > MaxFrames) {
        count = MaxFrames;
        informationBox(tr2("Tips", "提示"),
                       tr2("GifFrameNumberToolTips", "动图帧数大于%1帧，可能无法达到预期的显示效果").arg(MaxFrames));
    }
    // Decoding takes time and the message box may have stayed open for a while, so the device can
    // be gone or closed by now although it was checked above.
    if (!device || !device->isHidDeviceOpen())
        return;
    ImageStruct packet;
    packet.packetType = ImageStruct::GifFrameBlock;
    packet.keyLocation = 1;
    packet.data = DataFormatConversion::gifToBin(gif.frames, count, QImage::Format_RGB16, false, true, 90.0, false,
                                                 false);
    QMutexLocker lock(&uploadMutex());
    // The data and the finish command travel in one list, queued by a single call, so that they
    // stay together and in this order.
    device->appendSendData(QList<ImageStruct>{packet, device->getFinishCommand()}, false);
}

void TBGifDisplayUpdateWindow::startVideoPath(const QString& path)
{
    // The lambda below holds a copy of this pointer, which keeps the folder in place after this
    // method has returned. The folder goes when the last copy does.
    const std::shared_ptr<QTemporaryDir> folder = makeWorkFolder();
    if (!folder) {
        errorBox(tr2("Error", "Error"), QStringLiteral("OpenFileError.!"));
        return;
    }
    // Both conversions take seconds: they run on the converter's thread while
    // the window keeps answering, and a closed window drops their result.
    setBusy(tr2("ConvertingAnimation", "正在转换动图…"));
    converting = true;
    // The first upload makes both generation and job 1. If dropPendingWork then raises generation
    // to 2, the result still carrying job 1 is ignored on arrival.
    const int job = ++generation;
    QAVTranscoder* converter = transcoder();
    // A queued call runs in the thread its receiver lives in, here the converter's, so the
    // window's thread returns at once.
    QMetaObject::invokeMethod(converter, [this, converter, folder, path, job]() {
        const QString mp4 = folder->filePath(QStringLiteral("output.mp4"));
        const QString mov = folder->filePath(QStringLiteral("output.mov"));
        converter->gifToMp4(path, mp4, 30, 37000);
        // Works on the file the step before has written. When that step leaves no mp4, this one
        // stops at opening its input and creates no mov, and the window learns of the failure
        // through opened being false.
        transcodeForDevice(mp4, mov, 320, 240);
        QFile file(mov);
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray data = opened ? file.readAll() : QByteArray();
        file.close();
        // The bytes are in memory by now and the file is closed, which some platforms demand
        // before a file can be removed.
        QFile::remove(mp4);
        QFile::remove(mov);
        // Widgets may be touched only in the window's thread, so the result travels back through
        // its event queue. The lambda carries the data by value and does not depend on the files
        // any more.
        QMetaObject::invokeMethod(this, [this, job, opened, data]() { onVideoConverted(job, opened, data); },
                                  Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void TBGifDisplayUpdateWindow::onVideoConverted(int job, bool opened, const QByteArray& data)
{
    // A stale result must not touch the inputs either: whatever raised the counter has set their
    // state since.
    if (job != generation)
        return;
    // The inputs come back before the checks, so that each error return below leaves a usable
    // window. When the upload goes ahead they are switched off again further down.
    converting = false;
    setInputsEnabled(true);
    statusLabel->hide();
    if (!opened) {
        errorBox(tr2("Error", "Error"), QStringLiteral("OpenFileError.!"));
        return;
    }
    const QString problem = movDataProblem(data.size());
    if (!problem.isEmpty()) {
        errorBox(tr2("Error", "Error"), problem);
        return;
    }
    if (!device || !device->isHidDeviceOpen()) {
        errorBox(tr2("Tips", "提示"), tr2("MakeSureDeviceConnedted", "请确保设备已连接！"));
        return;
    }
    {
        // The inner block releases the mutex as soon as the header is queued, so it is not held
        // during the pause.
        QMutexLocker lock(&uploadMutex());
        device->appendSendData(QList<ImageStruct>{ImageStruct::videoHeader()}, false);
    }
    // Starting from a fresh packet keeps values of an earlier upload out of the fields that are
    // not set here.
    pendingVideo = ImageStruct();
    pendingVideo.packetType = ImageStruct::VideoFile;
    pendingVideo.flag = true;
    pendingVideo.param3 = 7000;
    pendingVideo.param5 = 0x28000;
    pendingVideo.param7 = 20000;
    pendingVideo.data = data;
    videoPending = true;
    // The deck needs the pause after the header; a timer keeps the window
    // answering meanwhile.
    setBusy(QString());
    // The file itself is sent by onVideoPauseEnded, 1000 milliseconds from here.
    videoPause.start();
}

void TBGifDisplayUpdateWindow::onVideoPauseEnded()
{
    // dropPendingWork clears this flag, so a tick arriving after it sends nothing.
    if (!videoPending)
        return;
    videoPending = false;
    ImageStruct packet = pendingVideo;
    // The member is emptied before the device check, so that no video data stays behind in the
    // window on either way out.
    pendingVideo = ImageStruct();
    // The device may have been closed during the pause. The inputs have to be switched on here
    // because no transfer follows that could lead to it; on the normal path they stay off when
    // this method returns.
    if (!device || !device->isHidDeviceOpen()) {
        setInputsEnabled(true);
        return;
    }
    QMutexLocker lock(&uploadMutex());
    device->appendSendData(QList<ImageStruct>{packet, device->getFinishCommand()}, false);
}

bool TBGifDisplayUpdateWindow::dropPendingWork()
{
    ++generation;
    converting = false;
    // The result tells whether a header was queued whose file will now not follow. An abandoned
    // conversion gives false, since it has not queued anything on the device yet.
    const bool headerSent = videoPending;
    videoPending = false;
    pendingVideo = ImageStruct();
    videoPause.stop();
    return headerSent;
}

bool TBGifDisplayUpdateWindow::transcodeForDevice(QString inputFile, QString outputFile, int width, int height)
{
    avformat_network_init();
    const QByteArray inputName = inputFile.toUtf8();
    InputContext input = openInput(inputName.constData());
    if (!input)
        return false;
    AVStream* videoIn = nullptr;
    AVStream* audioIn = nullptr;
    // Takes the first stream of each kind: with video, audio, video in the file, streams 0 and 1
    // are used and stream 2 is ignored.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* s = input->streams[i];
        if (!videoIn && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            videoIn = s;
        else if (!audioIn && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audioIn = s;
    }
    if (!videoIn)
        return false;
    const AVCodec* decoderCodec = avcodec_find_decoder(videoIn->codecpar->codec_id);
    if (!decoderCodec)
        return false;
    CodecContext decoder(avcodec_alloc_context3(decoderCodec));
    // The stream's parameters have to be in the context before it is opened, as the decoder sets
    // itself up from them.
    if (!decoder || avcodec_parameters_to_context(decoder.get(), videoIn->codecpar) < 0
        || avcodec_open2(decoder.get(), decoderCodec, nullptr) < 0)
        return false;

    const QByteArray outputName = outputFile.toUtf8();
    AVFormatContext* rawOutput = nullptr;
    // With no format given, FFmpeg derives the container from the file name, so "output.mov"
    // selects the QuickTime one.
    if (avformat_alloc_output_context2(&rawOutput, nullptr, nullptr, outputName.constData()) < 0 || !rawOutput)
        return false;
    // Handed to its owner straight away, because the returns below do not free anything by hand.
    OutputContext output(rawOutput);

    const AVCodec* encoderCodec = avcodec_find_encoder(AVCodecID(QAVTranscoder::CodecMotionJpeg));
    if (!encoderCodec)
        return false;
    AVStream* videoOut = avformat_new_stream(output.get(), nullptr);
    CodecContext encoder(avcodec_alloc_context3(encoderCodec));
    if (!videoOut || !encoder)
        return false;
    encoder->bit_rate = 10000;
    encoder->width = width;
    encoder->height = height;
    // One tick is one picture, which lets the frame counter below serve directly as the time
    // stamp.
    encoder->time_base = AVRational{1, 30};
    encoder->framerate = AVRational{30, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->gop_size = 10;
    encoder->max_b_frames = 0;
    encoder->level = 40;
    // Containers with this flag want the codec's headers once in the stream's description instead
    // of in the packets. The encoder has to know before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Copied after opening, since opening may fill in values, such as the codec's extra data, that
    // the container has to record.
    if (avcodec_open2(encoder.get(), encoderCodec, nullptr) < 0
        || avcodec_parameters_from_context(videoOut->codecpar, encoder.get()) < 0)
        return false;
    videoOut->time_base = AVRational{1, 30};
    videoOut->r_frame_rate = AVRational{30, 1};
    videoOut->avg_frame_rate = AVRational{30, 1};

    // The deck expects an audio stream beside the video when the source has
    // one; it stays empty.
    CodecContext audioEncoder;
    // The source's audio stream decides only whether a stream is created. Its packets are never
    // decoded, because the read loop below picks out those of the video stream.
    if (audioIn) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        AVStream* audioOut = aac ? avformat_new_stream(output.get(), nullptr) : nullptr;
        audioEncoder.reset(aac ? avcodec_alloc_context3(aac) : nullptr);
        if (audioOut && audioEncoder) {
            av_channel_layout_default(&audioEncoder->ch_layout, 2);
            audioEncoder->sample_rate = 44100;
            audioEncoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
            audioEncoder->bit_rate = 64000;
            audioEncoder->time_base = AVRational{1, 44100};
            if (output->oformat->flags & AVFMT_GLOBALHEADER)
                audioEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(audioEncoder.get(), aac, nullptr) >= 0)
                avcodec_parameters_from_context(audioOut->codecpar, audioEncoder.get());
            audioOut->time_base = AVRational{1, 44100};
        }
    }

    // Formats without this flag need an open output file before the header can be written.
    if (!(output->oformat->flags & AVFMT_NOFILE)
        && avio_open(&output->pb, outputName.constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    // Both streams have to be complete by now, as the header describes them. The muxer may also
    // replace the time base asked for above, which is why the packets are rescaled later.
    if (avformat_write_header(output.get(), nullptr) < 0)
        return false;
    // Pictures are stretched to the target without regard to their proportions: a 400 x 400 source
    // fills 320 x 240 as well.
    Scaler scaler(sws_getContext(decoder->width, decoder->height, decoder->pix_fmt, width, height,
                                 AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        // Once the header has been written, the trailer call is also what releases the muxer's own
        // data, so the returns from here on make it too.
        av_write_trailer(output.get());
        return false;
    }

    Frame decoded = makeFrame();
    Packet packet = makePacket();
    Packet encoded = makePacket();
    if (!decoded || !packet || !encoded) {
        av_write_trailer(output.get());
        return false;
    }
    // Frames are numbered from 0 at 30 a second, whatever the source's time
    // stamps count in, and rescaled to the stream's own time base.
    int64_t frameNumber = 0;
    bool going = true;
    auto writeEncoded = [&]() {
        while (avcodec_receive_packet(encoder.get(), encoded.get()) >= 0) {
            // If the muxer settled on 1/15360, for example, picture 3 at 1/30 gets the time stamp
            // 3 * 512 = 1536.
            av_packet_rescale_ts(encoded.get(), encoder->time_base, videoOut->time_base);
            encoded->stream_index = videoOut->index;
            if (av_write_frame(output.get(), encoded.get()) < 0)
                going = false;
            // av_write_frame leaves the packet with the caller, so it is released here before the
            // next one is received.
            av_packet_unref(encoded.get());
        }
    };
    auto encodeReady = [&]() {
        // One packet may yield no picture or several, so the decoder is asked until it has nothing
        // ready.
        while (going && avcodec_receive_frame(decoder.get(), decoded.get()) >= 0) {
            // The encoder may keep a reference to a frame it was sent, so each picture gets a
            // frame of its own.
            Frame target = makeFrame();
            target->format = AV_PIX_FMT_YUVJ420P;
            target->width = width;
            target->height = height;
            // Sizes the planes from the format, width and height, which therefore have to be set
            // first.
            if (av_frame_get_buffer(target.get(), 32) < 0) {
                going = false;
                break;
            }
            sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, target->data,
                      target->linesize);
            target->pts = frameNumber++;
            av_frame_unref(decoded.get());
            if (avcodec_send_frame(encoder.get(), target.get()) < 0) {
                going = false;
                break;
            }
            writeEncoded();
        }
    };
    while (going && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIn->index) {
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                going = false;
            else
                encodeReady();
        }
        // Packets of the other streams are skipped but hold a reference as well, so the release
        // stands outside the condition.
        av_packet_unref(packet.get());
    }
    // Pictures the decoder and the encoder still hold come out now.
    if (going && avcodec_send_packet(decoder.get(), nullptr) >= 0)
        encodeReady();
    // A null frame tells the encoder that no more pictures come, after which it hands out what it
    // still holds. This must precede the trailer, which ends the file.
    if (avcodec_send_frame(encoder.get(), nullptr) >= 0)
        writeEncoded();
    av_write_trailer(output.get());
    // A source from which no picture could be decoded counts as a failure even when no call
    // reported an error.
    return going && frameNumber > 0;
}
