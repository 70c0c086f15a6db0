#include "playback/DownloadPeriods.h"

#include "app/WallClock.h"
#include "engine/DownloadPlan.h"

PeriodCheckResult CheckDownloadPeriods(const QList<DownloadPeriod>& ticked)
{
    // As the editors read: the recorder's clock (app/WallClock.h), whatever zone they keep.
    for (const DownloadPeriod& p : ticked)
        if (WallSeconds(p.begin) >= WallSeconds(p.end))
            return {PeriodCheckResult::EndNotAfterBegin, p.number};
    auto inside = [](const QDateTime& t, const DownloadPeriod& p) {
        return WallSeconds(t) >= WallSeconds(p.begin) && WallSeconds(t) <= WallSeconds(p.end);
    };
    for (int a = 0; a < ticked.size(); ++a)
        for (int b = 0; b < ticked.size(); ++b)
            if (a != b && (inside(ticked[b].begin, ticked[a]) || inside(ticked[b].end, ticked[a])))
                return {PeriodCheckResult::Cross, 0};
    return {};
}

bool PeriodHasFiles(const Varpen::SingleFileList& files, time_t begin, time_t end)
{
    // A period the downloader finds a piece in: any recording with seconds in it.
    return Varpen::NextPiece(files, -1, begin, end, nullptr);
}
