#pragma once
// The planning side of downloads: which recordings a job covers, the pieces a job by time is cut
// into, the size a time window is expected to take and the progress of a job. Plain functions,
// no state.

#include <cstdint>
#include <ctime>

#include <QString>

#include "engine/Records.h"

namespace Varpen {

// Whether a recording holds seconds of the window begin..end (both included): it starts before the
// window's end and ends after its begin. One that only touches it (it ends at begin, or starts at
// end) holds none: its pictures lie before its end second, and one that starts at the end is the
// next recording. A record whose end lies before its start holds nothing.
bool HoldsWindow(const CSingleFile& file, time_t begin, time_t end);
// The sum of the files' sizes.
int64_t SumFileSizes(const SingleFileList& files);
// Estimated bytes of the files between begin and end (seconds, both included): every recording that
// holds seconds of the window (HoldsWindow) counts, each by itself (two recordings over the same
// seconds, written before and after the recorder's clock was set back, both count): whole when the
// window holds all of it, else its share of seconds ((seconds + 1) / (file seconds + 1) x size,
// rounded). 0 when begin > end. The one estimate of a window: the download dialog's size and a
// job's total.
std::uint64_t EstimateDataSize(const SingleFileList& files, time_t begin, time_t end);
// Percentage of a job: 100 only when written == total (and total != 0), else at most 99.
int DownloadProgressPercent(int64_t written_bytes, int64_t total_bytes);
// Package size for a "DownloadPackageSize" value: "1" is 128 MiB, anything else 32 MiB.
uint64_t DownloadPackageSizeBytes(const QString& setting);

// One piece of a job by time: a recording of the list cut to the window.
struct DownloadPiece {
    int index = -1;  // the recording's position in the list
    time_t start = -1;
    time_t end = -1;
};
// The next piece of a job by time over the window begin..end: the first recording after position
// `after` (-1: from the first) in the list's order (the order the recorder wrote them) that holds
// seconds of the window, from max(its start, begin) to min(its end, end). A job by time so gives
// every recording that has seconds in its window, each its own piece, and nothing of any other.
// False when no recording after `after` holds any.
bool NextPiece(const SingleFileList& files, int after, time_t begin, time_t end, DownloadPiece* piece);

}  // namespace Varpen
