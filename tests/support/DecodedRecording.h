// Decodes a written recording (a download, a clip, a segment file) as a player opens it, with
// FFmpeg's libraries: how many pictures it gives, the mark burned into each (SampleCode), and
// every message the demuxer or decoder prints on the way, which is how a damaged picture shows
// ("non-existing PPS 0 referenced", "error while decoding MB ...").
//
// Link varpen_samplecode, Qt6::Gui and PkgConfig::FFMPEG.
#pragma once

#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "tools/varpen-sample/SampleCode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace decodetest {

// Which pictures get their mark read: all of them, or the first and the last only (a picture
// turned into an image costs more than its decoding).
enum class Marks { Every, Ends };

struct Decoded {
    bool opened = false;
    int packets = 0;   // video packets the demuxer handed over
    int pictures = 0;  // pictures the decoder gave
    int broken = 0;    // packets refused by the decoder, or pictures decoded with damage
    bool firstKey = false;   // the first picture shown is a keyframe
    QStringList messages;    // warnings and errors of the demuxer and decoder, in order
    // The mark of each picture in the order shown, as time x fps + frame (-1 when unreadable);
    // with Marks::Ends the first and the last picture's only.
    QList<qint64> codes;

    qint64 First() const { return codes.isEmpty() ? -1 : codes.first(); }
    qint64 Last() const { return codes.isEmpty() ? -1 : codes.last(); }
    // Clean: opened, pictures and not one message or damaged picture.
    bool Clean() const { return opened && pictures > 0 && broken == 0 && messages.isEmpty(); }
    QString Describe() const
    {
        return QStringLiteral("%1 pictures from %2 to %3, %4 broken, %5 messages%6")
            .arg(pictures)
            .arg(First())
            .arg(Last())
            .arg(broken)
            .arg(messages.size())
            .arg(messages.isEmpty() ? QString() : QStringLiteral(": ") + messages.mid(0, 3).join(QStringLiteral(" | ")));
    }
};

namespace detail {

inline std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}
inline QStringList*& LogSink()
{
    static QStringList* sink = nullptr;
    return sink;
}
inline void LogToSink(void*, int level, const char* format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> guard(LogLock());
    if (LogSink())
        *LogSink() << QString::fromUtf8(line).trimmed();
}

// Collects FFmpeg's messages while it lives (one decode at a time in a process).
class LogCapture {
public:
    explicit LogCapture(QStringList* sink)
    {
        std::lock_guard<std::mutex> guard(LogLock());
        LogSink() = sink;
        av_log_set_callback(&LogToSink);
    }
    ~LogCapture()
    {
        av_log_set_callback(&av_log_default_callback);
        std::lock_guard<std::mutex> guard(LogLock());
        LogSink() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

inline qint64 FrameCode(const AVFrame* frame, int fps)
{
    QImage img(frame->width, frame->height, QImage::Format_RGB32);
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return -1;
    std::uint8_t* dst[1] = {img.bits()};
    const int stride[1] = {int(img.bytesPerLine())};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
    sws_freeContext(sws);
    const SampleCode::Mark mark = SampleCode::read(img);
    return mark.valid ? qint64(mark.time) * fps + mark.frame : -1;
}

}  // namespace detail

// Every picture of the stream in `path` behind its first `skip_bytes` (40 for a file with a
// header), demuxed as `format` ("mpeg" for a program stream, "mpegts"), marks read at `fps`.
inline Decoded DecodeStream(const QString& path, int skip_bytes, const char* format, int fps,
                            Marks marks = Marks::Every)
{
    Decoded out;
    detail::LogCapture capture(&out.messages);
    AVFormatContext* ctx = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set_int(&opts, "skip_initial_bytes", skip_bytes, 0);
    const int ret = avformat_open_input(&ctx, QFile::encodeName(path).constData(), av_find_input_format(format), &opts);
    av_dict_free(&opts);
    if (ret < 0)
        return out;
    out.opened = avformat_find_stream_info(ctx, nullptr) >= 0;
    const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = video >= 0 ? avcodec_find_decoder(ctx->streams[video]->codecpar->codec_id) : nullptr;
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* last = av_frame_alloc();
    if (!dec || avcodec_parameters_to_context(dec, ctx->streams[video]->codecpar) < 0 ||
        (dec->thread_count = 1, avcodec_open2(dec, codec, nullptr)) < 0) {
        out.opened = false;
    } else {
        auto receive = [&] {
            int r;
            while ((r = avcodec_receive_frame(dec, frame)) >= 0) {
                if (out.pictures++ == 0) {
                    out.firstKey = frame->key_frame && frame->pict_type == AV_PICTURE_TYPE_I;
                    if (marks == Marks::Ends)
                        out.codes << detail::FrameCode(frame, fps);
                }
                if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                    ++out.broken;
                if (marks == Marks::Every) {
                    out.codes << detail::FrameCode(frame, fps);
                    av_frame_unref(frame);
                } else {
                    av_frame_unref(last);
                    av_frame_move_ref(last, frame);
                }
            }
            if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
                ++out.broken;
        };
        while (av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == video) {
                ++out.packets;
                if (avcodec_send_packet(dec, pkt) < 0)
                    ++out.broken;
                receive();
            }
            av_packet_unref(pkt);
        }
        avcodec_send_packet(dec, nullptr);
        receive();
        if (marks == Marks::Ends && out.pictures > 1)
            out.codes << detail::FrameCode(last, fps);
    }
    av_frame_free(&last);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    return out;
}

}  // namespace decodetest
