// Streaming of local segment files: one reader thread per open handle (0..99).
//
// The table lock is held only for table look-ups; time searches, joins and callbacks run
// outside it, so one slow stream never holds up the others. Each reader thread delivers its
// blocks under the reader's own lock, so a seek waits for the block in flight.
#include "engine/RecordIndex.h"

#include "platform/rtk/rtk.h"
#include "platform/streamfmt/PacketLocator.h"
#include "platform/streamfmt/streamfmt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Varpen::FileNamePart;
using Varpen::RecordTime;

constexpr std::int64_t kHeaderBytes = static_cast<std::int64_t>(SF_HEADER_SIZE);
constexpr unsigned kMaxBlockKiB = 4096;

struct FileReader : std::enable_shared_from_this<FileReader> {
    std::string path;
    std::size_t blockBytes = 1024;
    std::int64_t startOffset = 0;  // 0 = right after the header
    std::int64_t endOffset = 0;    // 0 = end of file
    RBS_StreamCallback callback = nullptr;
    void* user = nullptr;
    int handle = -1;
    bool hasHeader = false;

    // Bytes delivered in place of the file's at the edges of a cut in a program stream.
    std::vector<SF_ByteEdit> edits;

    std::recursive_mutex lock;      // held for each block and by a seek
    std::int64_t seekRequest = -1;  // > 0: a seek is pending (under `lock`)
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};  // the thread has left its loop
    std::atomic<int> percent{0};
    std::thread thread;  // replaced only under `lock`

    bool Start(std::int64_t resumeAt);
    void Run(std::int64_t resumeAt);
};

struct ReaderTable {
    std::mutex lock;
    std::map<int, std::shared_ptr<FileReader>> readers;
    // Threads that asked their own stream to stop from inside a callback; joined later.
    std::vector<std::thread> stopped;

    ~ReaderTable()
    {
        std::map<int, std::shared_ptr<FileReader>> left;
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(lock);
            left.swap(readers);
            threads.swap(stopped);
        }
        for (auto& [handle, reader] : left) {
            reader->stop = true;
            std::thread t;
            {
                std::lock_guard<std::recursive_mutex> g(reader->lock);
                t = std::move(reader->thread);
            }
            if (t.joinable())
                t.join();
        }
        for (std::thread& t : threads) {
            if (t.joinable())
                t.join();
        }
    }
};

ReaderTable& Table()
{
    static ReaderTable table;
    return table;
}

// Joins the threads of streams that stopped themselves, except the calling one.
void ReapStopped()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        auto& stopped = Table().stopped;
        for (auto it = stopped.begin(); it != stopped.end();) {
            if (it->get_id() != std::this_thread::get_id()) {
                threads.push_back(std::move(*it));
                it = stopped.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : threads) {
        if (t.joinable())
            t.join();
    }
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ProbeHeader(const std::string& path)
{
    const int fd = Varpen::OpenRegularFile(path);
    if (fd < 0) {
        return false;
    }
    // Our header, another recorder's 40 bytes or none: the first 40 bytes go out as the header
    // block whenever a stream starts at 0 or at 40, so that header and data are the file's bytes.
    std::uint8_t head[SF_HEADER_SIZE + 3 * 188 + 1];
    const std::int64_t got = RTK_ReadFileAt(fd, head, sizeof(head), 0);
    const bool ok = got >= static_cast<std::int64_t>(SF_HEADER_SIZE) &&
                    (SF_ParseHeader(head, SF_HEADER_SIZE, nullptr) ||
                     SF_StreamOffset(head, static_cast<std::size_t>(got), nullptr) >= 0);
    ::close(fd);
    return ok;
}

// "<start14>_<end14>_<n>.mp4": the two time keys of a segment file name.
void NameKeys(const std::string& path, std::string& startKey, std::string& endKey)
{
    const std::string name = FileNamePart(path);
    const std::size_t first = name.find('_');
    startKey = name.substr(0, first);
    endKey.clear();
    if (first != std::string::npos) {
        const std::size_t second = name.find('_', first + 1);
        endKey = name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
}

// A time asked of one file, as six fields of the recorder's clock.
time_t TimeOf(const int* fields)
{
    RecordTime t;
    for (int i = 0; i < 6; ++i)
        t.Fields()[i] = fields[i];
    return Varpen::MakeTime(t);
}

// A cut of a program stream inside a file: it starts with the keyframe whose pack (or PES) is at
// `*from` and ends before the one at `*to` (0: the file's end). The pictures before the keyframe
// in its first packets are cleared, the pictures that end inside the next keyframe's PES are kept
// and the keyframe's bytes there cleared, and a start at a PES gets a pack header in the packet
// before it; a keyframe that begins at the end of the PES before its pack is cut there: `*from`
// and `*to` are moved to where the cut then starts and ends, and the edits appended. Nothing
// changes for other streams.
void ProgramStreamCut(const std::string& path, std::int64_t* from, std::int64_t* to, std::vector<SF_ByteEdit>* edits)
{
    const int fd = Varpen::OpenRegularFile(path);
    if (fd < 0)
        return;
    std::uint8_t head[SF_HEADER_SIZE];
    SF_StreamHeader header;
    const bool ours = RTK_ReadFileAt(fd, head, sizeof(head), 0) == std::int64_t(sizeof(head)) &&
                      SF_ParseHeader(head, sizeof(head), &header);
    const int codec = ours ? header.video_codec : 0;
    // Only where a pack or a PES starts (a transport stream's cut is its own bytes).
    auto startCode = [fd](std::int64_t at) {
        std::uint8_t code[3];
        return at > 0 && RTK_ReadFileAt(fd, code, sizeof(code), at) == std::int64_t(sizeof(code)) && code[0] == 0 &&
               code[1] == 0 && code[2] == 1;
    };
    std::vector<std::uint8_t> buf;
    if (*from > kHeaderBytes && startCode(*from)) {
        // The bytes before the header block are never part of the cut.
        const std::int64_t low = std::max(kHeaderBytes, *from - std::int64_t(SF_PS_BACK_BYTES));
        buf.resize(std::size_t(*from - low) + SF_PS_CUT_BYTES);
        const std::int64_t n = RTK_ReadFileAt(fd, buf.data(), buf.size(), low);
        const std::int64_t begin =
            SF_PsCutBegin(buf.data(), std::size_t(std::max<std::int64_t>(0, n)), low, *from, codec, edits);
        if (begin >= kHeaderBytes)
            *from = begin;
    }
    if (*to > kHeaderBytes && startCode(*to)) {
        const std::int64_t low = std::max(kHeaderBytes, *to - std::int64_t(SF_PS_BACK_BYTES));
        buf.resize(std::size_t(*to - low) + SF_PS_CUT_BYTES);
        const std::int64_t n = RTK_ReadFileAt(fd, buf.data(), buf.size(), low);
        const std::int64_t end =
            SF_PsCutEnd(buf.data(), std::size_t(std::max<std::int64_t>(0, n)), low, *to, codec, edits);
        if (end > 0)
            *to = end;
    }
    ::close(fd);
}

// How much later the pictures of a file whose header was written with a moment are timed from
// its name (SF_ParseNamedHeader, as the player times them) than on this machine's clock; 0 for
// any other file.
std::int64_t NamedHeaderShift(const std::string& path, time_t namedStart)
{
    const int fd = Varpen::OpenRegularFile(path);
    if (fd < 0)
        return 0;
    std::uint8_t head[SF_HEADER_SIZE];
    SF_StreamHeader here, named;
    const bool ours = RTK_ReadFileAt(fd, head, sizeof(head), 0) == std::int64_t(sizeof(head)) &&
                      SF_ParseHeader(head, sizeof(head), &here) &&
                      SF_ParseNamedHeader(head, sizeof(head), namedStart, &named);
    ::close(fd);
    return ours ? named.start_time - here.start_time : 0;
}

// Byte positions of keyframes by time, one locator per call.
class Locator {
public:
    explicit Locator(const std::string& path)
    {
        std::string startKey, endKey;
        NameKeys(path, startKey, endKey);
        const time_t fallback = Varpen::StampToTime(startKey.c_str(), startKey.size());
        // The locator reads the file with the demuxer, which would wait for ever on a FIFO.
        m_handle = IsRegularFile(path) ? SF_LocatorOpen(path.c_str(), fallback < 0 ? 0 : fallback) : -1;
        if (m_handle >= 0)
            m_shift = NamedHeaderShift(path, fallback);
    }
    ~Locator()
    {
        if (m_handle >= 0)
            SF_LocatorClose(m_handle);
    }
    Locator(const Locator&) = delete;
    Locator& operator=(const Locator&) = delete;

    std::int64_t Find(time_t wanted, int mode) const
    {
        // The locator reads a header written with a moment on this machine's clock.
        return (m_handle < 0 || wanted < 0) ? -1 : SF_LocatorFindPacket(m_handle, wanted - m_shift, mode);
    }

private:
    std::int64_t m_handle = -1;
    std::int64_t m_shift = 0;
};

bool FileReader::Start(std::int64_t resumeAt)
{
    stop = false;
    finished = false;
    try {
        auto self = shared_from_this();
        thread = std::thread([self, resumeAt] { self->Run(resumeAt); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void FileReader::Run(std::int64_t resumeAt)
{
    // Only a regular file is read: a FIFO or a device in its place never blocks the stream.
    const int fd = path.empty() ? -1 : Varpen::OpenRegularFile(path);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // Nothing can be sent: the stream has failed, as a disk's stream does on a read error.
        if (fd >= 0)
            ::close(fd);
        std::lock_guard<std::recursive_mutex> guard(lock);
        percent = RBS_POS_FAILED;
        finished = true;
        return;
    }
    const std::int64_t fileBytes = st.st_size;
    const std::int64_t dataStart =
        std::min<std::int64_t>(startOffset > kHeaderBytes ? startOffset : kHeaderBytes, fileBytes);
    const std::int64_t dataEnd = (endOffset > 0 && endOffset < fileBytes) ? std::max(endOffset, dataStart) : fileBytes;
    // Progress counts the header and the span, in 64 bits.
    const std::int64_t total = kHeaderBytes + (dataEnd - dataStart);
    std::vector<unsigned char> block(blockBytes);

    std::int64_t pos = dataStart;
    if (resumeAt >= 0) {
        pos = resumeAt;  // restarted by a seek after everything had been sent: no header again
    } else {
        unsigned char header[SF_HEADER_SIZE];
        const bool whole = RTK_ReadFileAt(fd, header, sizeof(header), 0) == static_cast<std::int64_t>(sizeof(header));
        if (hasHeader && whole && !stop) {
            callback(handle, 1, header, static_cast<unsigned>(sizeof(header)), user);
        }
    }

    // The reader's lock guards the position and the seek request only; the callback runs without
    // it, so a seek or a stop never waits while the receiver retries a full port.
    while (true) {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (stop) {
                break;
            }
            if (seekRequest > 0) {
                pos = seekRequest;
                seekRequest = -1;
            }
        }
        std::int64_t got = 0;
        bool failed = false;
        if (pos < dataEnd) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(blockBytes, dataEnd - pos));
            got = RTK_ReadFileAt(fd, block.data(), want, pos);
            // A read error, or a file cut short since it was opened, fails the stream.
            failed = got <= 0;
        }
        if (got <= 0) {
            // Decided under the lock, so a seek either lands before this or restarts the stream.
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (seekRequest > 0 && !stop) {
                continue;
            }
            percent = failed ? RBS_POS_FAILED : RBS_POS_DONE;
            finished = true;
            break;
        }
        SF_ApplyEdits(edits, pos, block.data(), static_cast<std::size_t>(got));
        callback(handle, 2, block.data(), static_cast<unsigned>(got), user);
        pos += got;
        const std::int64_t sent = kHeaderBytes + std::max<std::int64_t>(0, pos - dataStart);
        percent = static_cast<int>(std::min<std::int64_t>(99, total > 0 ? sent * 100 / total : 99));
    }
    ::close(fd);
    finished = true;
}

std::shared_ptr<FileReader> Find(int handle)
{
    std::lock_guard<std::mutex> guard(Table().lock);
    auto it = Table().readers.find(handle);
    return it == Table().readers.end() ? nullptr : it->second;
}

int Open(std::shared_ptr<FileReader> reader)
{
    ReapStopped();
    std::lock_guard<std::mutex> guard(Table().lock);
    auto& readers = Table().readers;
    int handle = -1;
    for (int h = 0; h < RBS_MAX_STREAMS; ++h) {
        if (readers.find(h) == readers.end()) {
            handle = h;
            break;
        }
    }
    if (handle < 0) {
        return -1;
    }
    reader->handle = handle;
    {
        std::lock_guard<std::recursive_mutex> g(reader->lock);
        if (!reader->Start(-1)) {
            return -1;
        }
    }
    readers.emplace(handle, std::move(reader));
    return handle;
}

std::shared_ptr<FileReader> MakeReader(const char* file, unsigned blockKiB, RBS_StreamCallback callback, void* user)
{
    auto reader = std::make_shared<FileReader>();
    reader->path = file;
    const unsigned kib = blockKiB == 0 ? 1 : std::min(blockKiB, kMaxBlockKiB);
    reader->blockBytes = std::size_t(kib) * 1024;
    reader->callback = callback;
    reader->user = user;
    reader->hasHeader = ProbeHeader(reader->path);
    return reader;
}

}  // namespace

int RBS_GetStreamByFile(const char* file, unsigned blockKiB, unsigned startOffset, RBS_StreamCallback callback,
                        void* user)
{
    if (!file || !callback) {
        return -1;
    }
    auto reader = MakeReader(file, blockKiB, callback, user);
    reader->startOffset = startOffset;
    return Open(std::move(reader));
}

int RBS_GetStreamByTime(const char* file, const int* begin, const int* end, unsigned blockKiB,
                        RBS_StreamCallback callback, void* user)
{
    if (!file || !begin || !end || !callback) {
        return -1;
    }
    auto reader = MakeReader(file, blockKiB, callback, user);
    std::string startKey, endKey;
    NameKeys(reader->path, startKey, endKey);
    RecordTime b, e;
    for (int i = 0; i < 6; ++i) {
        b.Fields()[i] = begin[i];
        e.Fields()[i] = end[i];
    }
    const bool searchBegin = Varpen::FormatWindowKey(b) != startKey;
    const bool searchEnd = Varpen::FormatWindowKey(e) != endKey;
    if (searchBegin || searchEnd) {
        // The time search runs before the table is touched.
        Locator locator(reader->path);
        const time_t from = TimeOf(begin);
        if (searchBegin) {
            // A begin past the file's last picture (its name may span more than its pictures, as
            // a file kept open while the clock was set forward) cuts from its last keyframe.
            const std::int64_t pos = locator.Find(from, SF_LOCATE_START_OR_LAST);
            if (pos >= 0)
                reader->startOffset = pos;
        }
        if (searchEnd) {
            const std::int64_t pos = locator.Find(TimeOf(end), SF_LOCATE_END);
            if (pos >= 0)
                reader->endOffset = pos;
        }
        ProgramStreamCut(reader->path, &reader->startOffset, &reader->endOffset, &reader->edits);
    }
    return Open(std::move(reader));
}

bool RBS_Stop(int handle)
{
    std::shared_ptr<FileReader> reader;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        auto it = Table().readers.find(handle);
        if (it == Table().readers.end()) {
            return false;
        }
        reader = it->second;
        Table().readers.erase(it);
    }
    reader->stop = true;
    std::thread thread;
    {
        std::lock_guard<std::recursive_mutex> guard(reader->lock);
        thread = std::move(reader->thread);
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        // Asked from inside our own callback: the loop ends when the callback returns.
        std::lock_guard<std::mutex> guard(Table().lock);
        Table().stopped.push_back(std::move(thread));
        return true;
    }
    if (thread.joinable()) {
        thread.join();
    }
    ReapStopped();
    return true;
}

bool RBS_SetPosByTime(int handle, const int* time)
{
    if (!time) {
        return false;
    }
    std::shared_ptr<FileReader> reader = Find(handle);
    if (!reader || reader->path.empty()) {
        return false;
    }
    // A time outside the span that the file's name gives is not in this file. A name that ends
    // before it starts (the file was open while the recorder's clock was set back, by any amount)
    // bounds nothing after its start: the file's pictures do.
    std::string startKey, endKey;
    NameKeys(reader->path, startKey, endKey);
    const time_t nameStart = Varpen::StampToTime(startKey.c_str(), startKey.size());
    const time_t namedEnd = Varpen::StampToTime(endKey.c_str(), endKey.size());
    const time_t nameEnd = namedEnd >= nameStart ? namedEnd : -1;
    const time_t wanted = TimeOf(time);
    if ((nameStart >= 0 && wanted < nameStart) || (nameEnd >= 0 && wanted > nameEnd)) {
        return false;
    }
    const std::int64_t pos = Locator(reader->path).Find(wanted, SF_LOCATE_START_OR_LAST);
    if (pos <= 0) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(reader->lock);
    if (reader->stop) {
        return false;
    }
    if (reader->finished) {
        // Everything had been sent: deliver again from the new position.
        if (reader->thread.joinable() && reader->thread.get_id() != std::this_thread::get_id()) {
            reader->thread.join();
        } else if (reader->thread.joinable()) {
            return false;
        }
        reader->seekRequest = -1;
        reader->percent = 0;
        return reader->Start(pos);
    }
    reader->seekRequest = pos;
    return true;
}

int RBS_GetPos(int handle)
{
    std::shared_ptr<FileReader> reader = Find(handle);
    return reader ? reader->percent.load() : 100;
}
