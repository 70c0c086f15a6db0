// The machine-readable mark in every sample frame: a 16 x 5 grid of black and white cells in the
// bottom-left corner carrying seconds from 2000-01-01 00:00:00 (32 bits, signed: the years 1931 to
// 2068), the frame index within that second (8), the channel (8), the recording's number within
// its channel (16: 0 for the first file the recorder wrote, 1 for the next, ...) and a CRC-16 over
// those 64 bits. Two recordings over the same wall-clock seconds (the recorder's clock set back)
// carry the same times and different recording numbers. Cell geometry is a fraction of the
// picture size, so a frame scaled to any surface still reads back.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <limits>

namespace SampleCode {

constexpr std::int64_t kEpoch2000 = 946684800;  // 2000-01-01 00:00:00 UTC as time_t
// The seconds a mark holds as they are (the sample maker writes none before 1970).
constexpr std::int64_t kFirstTime = 0;  // 1970-01-01 00:00:00
constexpr std::int64_t kLastTime =
    kEpoch2000 + std::numeric_limits<std::int32_t>::max();  // 2068-01-19 03:14:07
constexpr bool Holds(std::int64_t time)
{
    return time >= kFirstTime && time <= kLastTime;
}
constexpr int kMaxRecording = 0xFFFF;

struct Mark {
    std::int64_t time = 0;  // seconds since 1970 (the recorder's clock in sample recordings)
    int frame = 0;          // index of the frame within its second, 0..255
    int channel = 0;        // 0..255
    bool valid = false;     // check bits matched
    int recording = 0;      // the recording's number within its channel in the order written, 0..65535
};

constexpr int kCols = 16;
constexpr int kRows = 5;

// Rectangle of the barcode in a picture of `size`.
QRect barcodeRect(QSize size);
// Draws the barcode of `mark` into `image` (any format QPainter can paint on).
void draw(QImage& image, const Mark& mark);
// Reads the barcode back; valid == false when the check bits do not match. A Format_Grayscale8
// picture (a decoded picture's luma plane) is read without converting it.
Mark read(const QImage& image);

}  // namespace SampleCode
