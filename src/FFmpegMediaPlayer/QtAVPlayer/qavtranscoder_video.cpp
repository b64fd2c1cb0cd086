// The operations that read a video: the smaller motion-JPEG copy and the
// stream copy into another container.
#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"

#include "FFmpegMediaPlayer/ffmpegowners_p.h"

#include <QFile>
#include <QImage>

#include <cstdio>

using namespace FFmpegOwners;

namespace {

// Returns false in each case, so that a caller can report and leave in one statement. The text
// brings its own line break, as fputs adds none.
bool failDecode(const char* text)
{
    fputs(text, stderr);
    return false;
}

// Decode progress in percent: from the stream's stated frame count, else
// from the frame's time within the stream's duration; negative when the
// stream states neither.
class DecodeProgress
{
public:
    DecodeProgress(const AVFormatContext* input, const AVStream* stream)
        : frames(stream->nb_frames), timeBase(av_q2d(stream->time_base))
    {
        // Kept in seconds, like the duration; a stream without a start time counts from 0. The
        // duration comes from the stream, else from the container, which states it in units of
        // AV_TIME_BASE.
        start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * timeBase : 0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            duration = stream->duration * timeBase;
        else if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
            duration = double(input->duration) / AV_TIME_BASE;
    }

    // frameNumber counts from 0: number 49 of 200 stated frames gives 25 percent. By time, a frame
    // at 1960 lasting 40 in a time base of 1/1000 ends at 2 s, which is 50 percent of a 4 s
    // stream.
    double at(int frameNumber, const AVFrame* frame)
    {
        double value = -1;
        if (frames > 0) {
            value = (frameNumber + 1) / double(frames) * 100;
        } else if (duration > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            const double end = (frame->best_effort_timestamp + frame->pkt_duration) * timeBase - start;
            value = end / duration * 100;
        } else {
            return -1;
        }
        // Stated counts and durations can be short of what the file holds.
        last = qBound(last, value, 100.0);
        return last;
    }

private:
    int64_t frames;
    double timeBase;
    double start = 0;
    double duration = 0;
    // The highest percentage given so far; at() never falls below it, even when a frame's time
    // steps back.
    double last = 0;
};

} // namespace

// Works in two passes: it decodes the whole video into a list of scaled JPEGs, then has
// imagesToMp4() encode that list. decodeFinished comes between the two and compressionFinished
// after the second; a failure in the first pass only returns false.
bool QAVTranscoder::mp4Compressed(double scale, QString mp4File, QString outputFile, int fps, int bit_rate)
{
    const QByteArray name = mp4File.toUtf8();
    AVFormatContext* rawInput = nullptr;
    if (avformat_open_input(&rawInput, name.constData(), nullptr, nullptr) < 0)
        return failDecode("Could not open input file\n");
    InputContext input(rawInput);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return failDecode("Could not find stream information\n");
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < input->nb_streams && !stream; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream = input->streams[i];
    }
    if (!stream)
        return failDecode("Could not find video stream\n");
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return failDecode("Could not find decoder\n");
    CodecContext codec(avcodec_alloc_context3(decoder));
    if (!codec)
        return failDecode("Could not allocate codec context\n");
    // 0 lets FFmpeg choose the number of decoding threads. It has to be set before the codec is
    // opened.
    codec->thread_count = 0;
    if (avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return failDecode("Could not open codec\n");
    Frame frame = makeFrame();
    Packet packet = makePacket();
    if (!frame || !packet)
        return failDecode("Could not allocate frame\n");

    // The fraction is cut off: a width of 853 at scale 0.5 becomes 426.
    const int scaledWidth = int(codec->width * scale);
    const int scaledHeight = int(codec->height * scale);
    DecodeProgress progress(input.get(), stream);
    SwsContext* scaler = nullptr; // owned by scalerOwner, replaced when a frame's format changes
    Scaler scalerOwner;
    QByteArrayList frames;
    qint64 heldBytes = 0;
    bool tooMany = false;

    // Takes every frame the decoder has ready; false when the job must stop.
    auto takeFrames = [&]() {
        // Any negative answer ends the loop, whether the decoder wants more input, is at its end
        // or failed, and reading goes on with the next packet.
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            if (aborting)
                return false;
            // Tested before a frame is added, so 3000 frames pass and the 3001st ends the job. The
            // byte total can exceed its bound by the last JPEG added.
            if (frames.size() >= MaxDecodedFrames || heldBytes > MaxHeldBytes) {
                tooMany = true;
                return false;
            }
            // The scaler follows each frame's own size, so a stream that
            // changes size mid-way is never read past a frame's end.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr);
            // sws_getCachedContext() has either kept the old context or freed it and made another.
            // The owner must therefore let go of its pointer without freeing it before it takes
            // the result.
            scalerOwner.release();
            scalerOwner.reset(scaler);
            if (!scaler)
                return false;
            QImage rgb(frame->width, frame->height, QImage::Format_RGB888);
            if (rgb.isNull())
                return false;
            uint8_t* planes[1] = {rgb.bits()};
            const int strides[1] = {int(rgb.bytesPerLine())};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            // The aspect ratio is kept within the target box, so a picture can come out smaller
            // than the box. imagesToMp4() brings each one to the exact size.
            const QByteArray jpeg = toJpeg(
                rgb.scaled(scaledWidth, scaledHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            heldBytes += jpeg.size();
            // Taken before the append, so it is the frame's index from 0, as at() expects.
            const int number = frames.size();
            frames << jpeg;
            const double percent = progress.at(number, frame.get());
            // Only after at(), which still reads the frame's time stamp and duration.
            av_frame_unref(frame.get());
            // Without a known length the log gets the bare frame number, and no progress signal is
            // sent.
            if (percent < 0) {
                printLog(QStringLiteral("%1").arg(number));
            } else {
                printLog(QStringLiteral("%1 << %2").arg(number).arg(percent, 0, 'f', 2));
                emit uploadDecodeProcess(int(percent));
            }
        }
        return true;
    };

    bool going = true;
    while (going && av_read_frame(input.get(), packet.get()) >= 0) {
        // Packets of other streams, and those the decoder refuses, are passed over without ending
        // the job. Each packet is released before the next read either way.
        if (packet->stream_index == stream->index && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            going = takeFrames();
        av_packet_unref(packet.get());
    }
    // Frames the decoder still holds back (reordered pictures) come out now.
    if (going && avcodec_send_packet(codec.get(), nullptr) >= 0)
        going = takeFrames();
    // Tells a reached limit from the other reasons to stop, an abort or a failed conversion, which
    // end without a message.
    if (tooMany)
        return failDecode("Too many frames\n");
    if (!going)
        return false;

    // The JPEG list is all the encoding needs, so the decoder, input and scaler are given up first
    // and do not take memory beside the encoder.
    codec.reset();
    frame.reset();
    input.reset();
    scalerOwner.reset();
    emit decodeFinished(true);
    // Also true when the encoding stopped part-way but the file was finished; the code in
    // sigImagesToMp4Complete tells the two apart.
    const bool encoded = imagesToMp4(frames, outputFile, scaledWidth, scaledHeight, fps, bit_rate, CodecMotionJpeg);
    emit compressionFinished(encoded);
    return encoded;
}

// Copies the packets of one video stream without decoding them, so picture quality stays as it is
// and only time stamps and container change. Sound and other streams are left out.
bool QAVTranscoder::videoTranscoding(QString inputFile, QString outputFile)
{
    const QByteArray inputName = inputFile.toUtf8();
    InputContext input = openInput(inputName.constData());
    if (!input)
        return false;
    AVStream* in = nullptr;
    // Runs through to the end, so of several video streams the last one is copied.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            in = input->streams[i];
    }
    if (!in)
        return false;

    const QByteArray outputName = outputFile.toUtf8();
    // The container follows from the output name. A name FFmpeg cannot place ends the job before
    // any file is created.
    const AVOutputFormat* format = av_guess_format(nullptr, outputName.constData(), nullptr);
    if (!format)
        return false;
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, format, nullptr, outputName.constData()) < 0 || !rawOutput)
        return false;
    OutputContext output(rawOutput);
    const bool needsFile = !(format->flags & AVFMT_NOFILE);
    if (needsFile && avio_open(&output->pb, outputName.constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    AVStream* out = avformat_new_stream(output.get(), nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
        output.reset();
        if (needsFile)
            QFile::remove(outputFile);
        return false;
    }
    // The tag belongs to the source container and may be invalid in the new one; 0 lets the muxer
    // choose its own.
    out->codecpar->codec_tag = 0;
    if (avformat_write_header(output.get(), nullptr) < 0) {
        // The file was made by this call and would not play.
        output.reset();
        if (needsFile)
            QFile::remove(outputFile);
        return false;
    }

    // Packets without time stamps get them from the frame rate, counting the
    // stream's packets from 1.
    double rate = av_q2d(in->r_frame_rate);
    // Written as a negation so that an unknown rate of 0/0, which av_q2d turns into NaN, also
    // falls through to the next source and at last to 25.
    if (!(rate > 0))
        rate = av_q2d(in->avg_frame_rate);
    if (!(rate > 0))
        rate = 25;
    const double timeBase = av_q2d(in->time_base);
    const int64_t frameMicroseconds = int64_t(1000000 / rate);
    // PASS_MINMAX hands AV_NOPTS_VALUE through unchanged, so a packet with a pts but no dts keeps
    // its dts unset instead of getting a meaningless number.
    const auto rounding = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);

    Packet packet = makePacket();
    if (!packet)
        return false;
    int64_t k = 0;
    bool complete = true;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (aborting) {
            complete = false;
            av_packet_unref(packet.get());
            break;
        }
        if (packet->stream_index != in->index) {
            av_packet_unref(packet.get());
            continue;
        }
        // Counted before the checks below, so a packet dropped there still takes up its place in
        // time.
        ++k;
        if (packet->pts == AV_NOPTS_VALUE) {
            // At 25 fps a frame lasts 40000 microseconds. In a time base of 1/1000 the third
            // packet gets 120 and a duration of 40, and the first starts at 40, not at 0.
            packet->pts = packet->dts = int64_t(k * frameMicroseconds / (timeBase * 1000000));
            packet->duration = int64_t(frameMicroseconds / (timeBase * 1000000));
        } else if (packet->dts != AV_NOPTS_VALUE && packet->pts < packet->dts) {
            // A picture cannot be shown before it is decoded, and muxers reject such a packet.
            av_packet_unref(packet.get());
            continue;
        }
        // The output's time base is read here and not earlier, because avformat_write_header() may
        // have changed it. A pts of 120 in 1/1000 becomes 1536 in 1/12800.
        packet->pts = av_rescale_q_rnd(packet->pts, in->time_base, out->time_base, rounding);
        packet->dts = av_rescale_q_rnd(packet->dts, in->time_base, out->time_base, rounding);
        packet->duration = av_rescale_q(packet->duration, in->time_base, out->time_base);
        // The byte position refers to the input file; -1 marks it as unknown.
        packet->pos = -1;
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = 0;
        av_interleaved_write_frame(output.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // Written after an abort too, so that the file is closed off with the packets copied so far;
    // the false result marks it as incomplete.
    av_write_trailer(output.get());
    return complete;
}
