/*
 * Plans downloads over a recording list with stateless functions. HoldsWindow decides whether a
 * recording overlaps a window, and both EstimateDataSize and NextPiece rely on it, so the size
 * estimate covers exactly the recordings a job walks.
 */
#include "engine/DownloadPlan.h"

#include <algorithm>

namespace Varpen {

bool HoldsWindow(const CSingleFile& file, time_t begin, time_t end)
{
    const time_t s = file.GetStartTime();
    const time_t t = file.GetEndTime();
    // Example: a file 100..200 against the window 200..300 fails t > begin and is not held;
    // against 199..300 it is held.
    return t >= s && begin <= end && s < end && t > begin;
}

int64_t SumFileSizes(const SingleFileList& files)
{
    int64_t sum = 0;
    for (const SingleFilePtr& f : files)
        sum += f->GetSize();
    return sum;
}

namespace {
// x + 0.5 truncated towards zero, as a signed 64-bit count.
std::int64_t Rounded(double x)
{
    return static_cast<std::int64_t>(x + 0.5);
}

// Share of a file's size for `seconds` of its (t - s) seconds, both ends counted.
std::int64_t Share(time_t seconds, time_t s, time_t t, std::uint64_t size)
{
    // Both spans count their end second, hence the +1s. Example: for a 1000-byte file 100..199
    // with 49 seconds inside, (49+1)/(99+1) = 0.5, so 500 bytes.
    const double ratio = (static_cast<double>(seconds) + 1.0) * 1.0 / (static_cast<double>(t - s) + 1.0);
    return Rounded(ratio * static_cast<double>(size));
}
}  // namespace

std::uint64_t EstimateDataSize(const SingleFileList& files, time_t begin, time_t end)
{
    if (begin > end)
        return 0;
    std::int64_t sum = 0;
    for (const SingleFilePtr& file : files) {
        if (!file || !HoldsWindow(*file, begin, end))
            continue;
        const time_t s = file->GetStartTime();
        const time_t t = file->GetEndTime();
        const std::uint64_t z = file->GetSize();
        // A window covering both ends takes the exact size, with no rounding.
        if (begin <= s && t <= end)
            sum += static_cast<std::int64_t>(z);
        else
            sum += Share(std::min(t, end) - std::max(s, begin), s, t, z);
    }
    return static_cast<std::uint64_t>(sum);
}

int DownloadProgressPercent(int64_t written_bytes, int64_t total_bytes)
{
    if (total_bytes == 0)
        return 0;
    // Equality is the only way to reach 100. For example, 995 of 1000 rounds to 100 and is held at
    // 99.
    if (written_bytes == total_bytes)
        return 100;
    const int64_t percent = static_cast<int64_t>(static_cast<double>(written_bytes) * 100.0 / total_bytes + 0.5);
    if (percent >= 100)
        return 99;
    return static_cast<int>(std::max<int64_t>(0, percent));
}

uint64_t DownloadPackageSizeBytes(const QString& setting)
{
    return setting == QLatin1String("1") ? 134217728ull : 33554432ull;
}

bool NextPiece(const SingleFileList& files, int after, time_t begin, time_t end, DownloadPiece* piece)
{
    // Resumes just past `after`, so feeding back piece->index visits each piece once.
    for (std::size_t i = after < 0 ? 0 : static_cast<std::size_t>(after) + 1; i < files.size(); ++i) {
        const SingleFilePtr& file = files[i];
        if (!file || !HoldsWindow(*file, begin, end))
            continue;
        // piece may be null, which only asks whether another piece exists.
        if (piece) {
            piece->index = static_cast<int>(i);
            piece->start = std::max(file->GetStartTime(), begin);
            piece->end = std::min(file->GetEndTime(), end);
        }
        return true;
    }
    return false;
}

}  // namespace Varpen
