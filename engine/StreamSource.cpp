/*
 * Opens one recording file as a stream that pushes its data to a registered callback. It reads
 * either straight through the disk recorder's file calls or, when the index is in use, through the
 * RBS calls. The handle and m_handleIsIndex record which set of calls opened the stream, so that
 * positioning, position and stop go to the same set. Every open first stops the stream before it,
 * so a source holds at most one stream. The callback must be set before an open, or the open
 * fails.
 */
#include "engine/StreamSource.h"

#include "engine/LocalIndex.h"
#include "engine/Logging.h"
#include "engine/RecordIndex.h"
#include "platform/diskrec/DiskTime.h"
#include "platform/diskrec/diskrec.h"
#include "platform/streamfmt/PacketLocator.h"

#include <QDebug>

namespace Varpen {

CStreamSource::CStreamSource() = default;

CStreamSource::~CStreamSource()
{
    Stop();
}

void CStreamSource::SetDataCallback(DataCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

void CStreamSource::SetUseIndex(bool useIndex)
{
    m_useIndex = useIndex;
    if (!m_index) {
        m_index = std::make_unique<RecordIndex>();
    }
}

bool CStreamSource::OpenByFile(const char* fileName)
{
    Stop();
    m_handleIsIndex = false;
    if (!fileName || !m_callback) {
        return false;
    }
    if (!m_useIndex) {
        m_handle = DR_FILE_GetStreamByFile(fileName, m_blockKiB, 0, m_callback, m_user);
        if (m_handle == -1) {
            qCWarning(lcEngine, "--qarn-- DR_FILE_GetStreamByFile Failed error = %d", DR_FILE_GetLastError());
        }
    } else if (m_index) {
        m_handle = RBS_GetStreamByFile(fileName, m_blockKiB, 0, m_callback, m_user);
        m_handleIsIndex = true;
        if (m_handle == -1) {
            qCWarning(lcEngine, "--qarn-- RBS_GetStreamByFile Failed");
        }
    }
    return IsOpen();
}

bool CStreamSource::OpenByTime(const CSingleFile& file, int /*channel*/)
{
    Stop();
    m_handleIsIndex = false;
    if (!m_callback) {
        return false;
    }
    // The file is cut to its own span for both APIs, so the stream ends at the record's end time.
    const RecordTime start = BreakTime(file.GetStartTime());
    const RecordTime end = BreakTime(file.GetEndTime());
    if (!m_useIndex) {
        // The recording by its own entry, cut to its span: a range of times alone would take in
        // every recording over those seconds (two passes of an hour the recorder's clock went back).
        const DR_DateTime b = ToDiskTime(start);
        const DR_DateTime e = ToDiskTime(end);
        m_handle = DR_FILE_GetStreamByFileTime(file.GetName().c_str(), &b, &e, m_blockKiB, m_callback, m_user);
    } else if (m_index) {
        m_handle =
            RBS_GetStreamByTime(file.GetName().c_str(), start.Fields(), end.Fields(), m_blockKiB, m_callback, m_user);
        m_handleIsIndex = true;
    }
    return IsOpen();
}

bool CStreamSource::SetPosByTime(int year, int month, int day, int hour, int minute, int second)
{
    if (!IsOpen()) {
        return false;
    }
    if (!m_handleIsIndex) {
        const DR_DateTime t{year, month, day, hour, minute, second};
        qCDebug(lcEngine, "--qarn-- DR_FILE_SetPosByTime Start");
        const int result = DR_FILE_SetPosByTime(m_handle, &t);
        // A result of 0 counts as failure and any other value as success.
        if (result == 0) {
            qCWarning(lcEngine, "--qarn-- DR_FILE_SetPosByTime Failed error = %d", DR_FILE_GetLastError());
        }
        qCDebug(lcEngine, "--qarn-- DR_FILE_SetPosByTime Stop");
        return result != 0;
    }
    // The index call takes the six fields as one array, ordered from year to second.
    const int t[6] = {year, month, day, hour, minute, second};
    if (!RBS_SetPosByTime(m_handle, t)) {
        qCWarning(lcEngine, "--qarn-- RBS_SetPosByTime Failed");
        return false;
    }
    return true;
}

int CStreamSource::GetPos() const
{
    // With no stream open the position is 0; an index stream without an index object gives -1.
    if (!IsOpen()) {
        return 0;
    }
    if (!m_handleIsIndex) {
        return DR_FILE_GetPos(m_handle);
    }
    return m_index ? RBS_GetPos(m_handle) : -1;
}

CStreamSource::TimeOrigin CStreamSource::ForeignTimeOrigin(const CSingleFile& file) const
{
    TimeOrigin origin;
    if (!m_useIndex) {
        std::int64_t start = -1;
        std::int64_t firstPts = DR_NO_PTS;
        // Without the index, the disk recorder reports the start and first timestamp itself; its
        // DR_NO_PTS is turned into kNoPts. On failure the record's start time is used and firstPts
        // keeps its default.
        if (DR_FILE_GetTimeOrigin(file.GetName().c_str(), &start, &firstPts)) {
            origin.start = time_t(start);
            origin.firstPts = firstPts == DR_NO_PTS ? kNoPts : firstPts;
            return origin;
        }
        qCWarning(lcEngine, "--qarn-- DR_FILE_GetTimeOrigin Failed error = %d", DR_FILE_GetLastError());
        origin.start = file.GetStartTime();
        return origin;
    }
    // A segment file is named by its start, as its index entry is.
    const std::string name = FileNamePart(file.GetName());
    origin.start = StampToTime(name.c_str(), 14);
    // A negative stamp means the name gave no time, so the record's start time is used instead.
    if (origin.start < 0)
        origin.start = file.GetStartTime();
    const std::int64_t locator = SF_LocatorOpen(file.GetName().c_str(), origin.start);
    // firstPts stays unset if the locator fails to open or gives no info; the locator is closed
    // whenever it opened.
    if (locator >= 0) {
        SF_StreamInfo info;
        if (SF_LocatorGetInfo(locator, &info))
            origin.firstPts = info.first_pts;
        SF_LocatorClose(locator);
    }
    return origin;
}

void CStreamSource::Stop()
{
    if (!IsOpen()) {
        return;
    }
    // Stop goes to the set of calls that opened the handle. Setting the handle to -1 afterwards
    // makes a second Stop, such as the destructor's, return at once.
    if (!m_handleIsIndex) {
        DR_FILE_Stop(m_handle);
    } else {
        RBS_Stop(m_handle);
    }
    m_handle = -1;
}

}  // namespace Varpen
