/*
 * Encodes a Mark as an 80-cell black-and-white grid painted into a picture, and reads it back by
 * averaging each cell's luma. draw packs the time since 2000, the frame, the channel and the
 * recording into a 64-bit payload and adds crc16 of it. Cell i is painted from payload bit 63 - i,
 * then from check bits 15 down to 0. read samples the cells in the same order, rebuilds both
 * values and compares the check. cellRect is the one geometry both sides share, scaled to the
 * picture size, so a mark drawn at one size reads back at another.
 */
#include "tools/varpen-sample/SampleCode.h"

#include <QPainter>

namespace SampleCode {
namespace {

constexpr int kCells = kCols * kRows;  // 64 payload bits and 16 check bits

std::uint16_t crc16(std::uint64_t payload)
{
    std::uint16_t crc = 0xFFFF;  // CRC-16/CCITT-FALSE over the 8 bytes, most significant first
    // Bytes go in most significant first. Each is XORed into the high byte of crc and shifted out
    // over eight steps with polynomial 0x1021.
    for (int i = 7; i >= 0; --i) {
        crc ^= std::uint16_t(((payload >> (8 * i)) & 0xFF) << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

QRectF cellRect(QSize size, int index)
{
    // The picture is split into 22 by 18 cell slots. The grid starts one slot from the left edge,
    // and its last row ends one slot above the bottom. Example: at 352 x 288 the cells are 16
    // pixels, y0 = 288 - 6 * 16 = 192, and cell 17 (column 1, row 1) sits at (32, 208).
    const double cw = size.width() / 22.0, ch = size.height() / 18.0;
    const double x0 = cw, y0 = size.height() - (kRows + 1) * ch;
    return QRectF(x0 + (index % kCols) * cw, y0 + (index / kCols) * ch, cw, ch);
}

}  // namespace

QRect barcodeRect(QSize size)
{
    // Cells run row by row, so the first and the last span the whole grid; toAlignedRect rounds
    // outward to whole pixels.
    return cellRect(size, 0).united(cellRect(size, kCells - 1)).toAlignedRect();
}

void draw(QImage& image, const Mark& mark)
{
    // The difference from 2000 is cut to 32 bits. A time before 2000 keeps its two's-complement
    // bits, which read sign-extends back.
    const std::uint64_t secs = std::uint64_t(std::uint32_t(mark.time - kEpoch2000));
    const std::uint64_t payload = (secs << 32) | (std::uint64_t(mark.frame & 0xFF) << 24) |
                                  (std::uint64_t(mark.channel & 0xFF) << 16) | std::uint64_t(mark.recording & 0xFFFF);
    const std::uint16_t check = crc16(payload);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kCells; ++i) {
        // Cells 0 to 63 carry the payload, most significant bit first; cells 64 to 79 carry the
        // check, so cell 64 is check bit 15. A 1 is painted white.
        const bool one = i < 64 ? (payload >> (63 - i)) & 1 : (check >> (79 - i)) & 1;
        p.fillRect(cellRect(image.size(), i), one ? Qt::white : Qt::black);
    }
}

Mark read(const QImage& source)
{
    Mark m;
    if (source.isNull())
        return m;
    // A picture of luma alone is read as it is (no copy of a large picture to read 80 cells).
    const bool gray = source.format() == QImage::Format_Grayscale8;
    // Any other format becomes RGB32, so that each scan line can be read as QRgb values below.
    const QImage image = gray ? source : source.convertToFormat(QImage::Format_RGB32);
    std::uint64_t payload = 0;
    std::uint16_t check = 0;
    for (int i = 0; i < kCells; ++i) {
        // Average the luma of the middle half of the cell; edges blur under compression and scaling.
        const QRectF c = cellRect(image.size(), i);
        // Example: a 16-pixel cell at x = 32 samples x from 36 to 44 inclusive. The image bounds
        // keep a cell that the picture edge cuts off to its visible pixels, and a cell with none
        // reads as 0.
        const int x0 = int(c.x() + c.width() / 4), x1 = int(c.x() + 3 * c.width() / 4);
        const int y0 = int(c.y() + c.height() / 4), y1 = int(c.y() + 3 * c.height() / 4);
        long sum = 0, n = 0;
        for (int y = y0; y <= y1 && y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = x0; x <= x1 && x < image.width(); ++x) {
                sum += gray ? line[x] : qGray(reinterpret_cast<const QRgb*>(line)[x]);
                ++n;
            }
        }
        // A mean luma of 128 or more is a 1 (white), matching draw.
        const unsigned bit = (n > 0 && sum / n >= 128) ? 1 : 0;
        if (i < 64)
            payload = (payload << 1) | bit;
        else
            check = std::uint16_t((check << 1) | bit);
    }
    // The fields below are filled even when valid is false, so a caller must check valid before
    // using them.
    m.valid = check == crc16(payload);
    // Signed: from 1931 to 2068.
    m.time = std::int64_t(std::int32_t(std::uint32_t(payload >> 32))) + kEpoch2000;
    m.frame = int((payload >> 24) & 0xFF);
    m.channel = int((payload >> 16) & 0xFF);
    m.recording = int(payload & 0xFFFF);
    return m;
}

}  // namespace SampleCode
