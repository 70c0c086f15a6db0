// Decodes a written recording (a download, a clip, a segment file) as a player opens it, through
// the sample maker's decoder (SampleGen::DecodePictures): how many pictures it gives, the mark
// burned into each (SampleCode), and every message the demuxer or decoder prints on the way,
// which is how a damaged picture shows ("non-existing PPS 0 referenced", "error while decoding MB").
//
// Link varpen_samplegen and PkgConfig::FFMPEG.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

#include "tools/varpen-sample/SampleCode.h"
#include "tools/varpen-sample/SampleGen.h"

extern "C" {
#include <libavutil/log.h>
}

namespace decodetest {

// Which pictures' marks are kept: all of them, or the first and the last only.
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

}  // namespace detail

// The place a valid mark stands for (sweep::Kind::MarkCode, or time x fps + frame).
using MarkPlace = std::function<qint64(const SampleCode::Mark&)>;

// Every picture of the stream in `path` behind its first `skip_bytes` (40 for a file with a
// header), demuxed as `format` ("mpeg" for a program stream, "mpegts"), each mark's place given by
// `place`: the sample maker's decoder, with the messages it gives on the way.
inline Decoded DecodeStream(const QString& path, int skip_bytes, const char* format, const MarkPlace& place,
                            Marks marks = Marks::Every)
{
    Decoded out;
    detail::LogCapture capture(&out.messages);
    qint64 last = -1;
    const SampleGen::DecodeReport report = SampleGen::DecodePictures(
        path, skip_bytes,
        [&](const QImage& picture) {
            const SampleCode::Mark mark = SampleCode::read(picture);
            const qint64 code = mark.valid ? place(mark) : -1;
            if (marks == Marks::Every || out.codes.isEmpty())
                out.codes << code;
            else
                last = code;
        },
        SampleGen::PictureForm::Luma, format);
    if (marks == Marks::Ends && report.pictures > 1)
        out.codes << last;
    out.opened = report.opened && report.packets > 0;  // a video stream whose decoder opened
    out.packets = report.packets;
    out.pictures = report.pictures;
    out.broken = report.errors;
    out.firstKey = report.first_key;
    return out;
}

// The same, marks read at `fps` as time x fps + frame.
inline Decoded DecodeStream(const QString& path, int skip_bytes, const char* format, int fps,
                            Marks marks = Marks::Every)
{
    return DecodeStream(
        path, skip_bytes, format, [fps](const SampleCode::Mark& m) { return qint64(m.time) * fps + m.frame; }, marks);
}

}  // namespace decodetest
