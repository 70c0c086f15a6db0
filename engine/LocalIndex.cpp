/*
 * Reads the three index files of a local recording folder and builds the paths of that folder's
 * layout. Each Read*Index opens the file as a regular file and reads its header. It then reads
 * only the bytes the header's count asks for, capped by the file's size and by kMaxIndexBytes, and
 * passes them to the matching Parse*Index, which walks whole records through ForEachRecord. Path
 * helpers resolve fixed names case-insensitively, one at a time (ResolveChild) or from one listing
 * per folder (FolderNames). PathFromBytes and PathToBytes carry raw file-system bytes through a
 * QString and back.
 */
#include "engine/LocalIndex.h"

#include "platform/rtk/rtk.h"
#include "platform/streamfmt/streamfmt.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Varpen {

namespace {

// Index files are small; anything larger than this is not an index and is read only up to here.
constexpr std::size_t kMaxIndexBytes = 64u << 20;

// Little-endian read of four bytes that does not depend on the host's byte order; the caller must
// make sure four bytes are there.
std::uint32_t U32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Calls fn(record) for each whole record within the counted ones.
template <typename Fn>
void ForEachRecord(const void* data, std::size_t size, std::size_t recordBytes, Fn fn)
{
    // A null pointer or fewer bytes than one header give no records at all.
    if (!data || size < kIndexHeaderBytes) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::uint64_t counted = U32(bytes);
    // The header's count is believed only up to the whole records present. Example: 22 bytes of
    // 4-byte date records with a count of 5 give (22 - 8) / 4 = 3 records, and the last 2 bytes
    // are ignored.
    const std::uint64_t present = (size - kIndexHeaderBytes) / recordBytes;
    const std::uint64_t count = counted < present ? counted : present;
    for (std::uint64_t i = 0; i < count; ++i) {
        fn(bytes + kIndexHeaderBytes + i * recordBytes);
    }
}

// Seven bytes: a little-endian year, then month, day, hour, minute and second, one byte each. A
// segment record gives each time 8 bytes, and the eighth is not read.
IndexTime TimeAt(const unsigned char* p)
{
    IndexTime t;
    t.year = U16(p);
    t.month = p[2];
    t.day = p[3];
    t.hour = p[4];
    t.minute = p[5];
    t.second = p[6];
    return t;
}

// Maps the errno of a failed open to an IndexFileError. EINVAL is what OpenRegularFile reports for
// anything but a regular file, so it counts as NotAFile together with EISDIR. Every other errno is
// ReadFailed.
IndexFileError ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return IndexFileError::Missing;
    case EACCES:
    case EPERM:
        return IndexFileError::AccessDenied;
    case EINVAL:
    case EISDIR:
        return IndexFileError::NotAFile;
    default:
        return IndexFileError::ReadFailed;
    }
}

// Reads in two steps, both from offset 0: the 8-byte header alone, then the header and the counted
// records together. `out` stays empty when the open, the stat or the first read fails. Otherwise
// it holds what the second read returned, which may be shorter than asked. The result is true when
// the header was read whole.
bool ReadWholeIndex(const std::string& path, std::size_t recordBytes, std::string& out, IndexFileError* error)
{
    out.clear();
    if (error)
        *error = IndexFileError::None;
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        if (error)
            *error = ErrorOf(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        unsigned char header[kIndexHeaderBytes];
        const std::int64_t n = RTK_ReadFileAt(fd, header, sizeof(header), 0);
        if (n < 0 && error)
            *error = IndexFileError::ReadFailed;
        ok = n == static_cast<std::int64_t>(sizeof(header));
        if (ok) {
            // Read only what the count asks for and the file holds.
            const std::uint64_t fileBytes = static_cast<std::uint64_t>(st.st_size);
            // Example: a segment index counting 10 records wants 8 + 10 * 44 = 448 bytes, and from
            // a 300-byte file only 300 are read. The product is taken in 64 bits, so even the
            // largest count cannot overflow.
            std::uint64_t wanted = kIndexHeaderBytes + std::uint64_t(U32(header)) * recordBytes;
            if (wanted > fileBytes)
                wanted = fileBytes;
            if (wanted > kMaxIndexBytes)
                wanted = kMaxIndexBytes;
            out.resize(static_cast<std::size_t>(wanted));
            const std::int64_t got = RTK_ReadFileAt(fd, out.data(), out.size(), 0);
            if (got < 0 && error)
                *error = IndexFileError::ReadFailed;
            // A failed read leaves no bytes to parse rather than a buffer of zeros.
            out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::vector<IndexDate> ParseDateIndex(const void* data, std::size_t size)
{
    std::vector<IndexDate> dates;
    ForEachRecord(data, size, kDateRecordBytes, [&](const unsigned char* p) {
        // A date record is a little-endian year followed by a month byte and a day byte.
        dates.push_back(IndexDate{U16(p), p[2], p[3]});
    });
    return dates;
}

std::vector<IndexChannel> ParseChannelIndex(const void* data, std::size_t size)
{
    std::vector<IndexChannel> channels;
    ForEachRecord(data, size, kChannelRecordBytes, [&](const unsigned char* p) {
        const char* name = reinterpret_cast<const char*>(p);
        IndexChannel c;
        // The name fills up to 64 bytes and need not end in a zero, because strnlen stops at the
        // field's end. The source number is the little-endian 16 bits right after the name and the
        // channel number is the next byte; the rest of the 92 bytes is not read.
        c.sourceName.assign(name, strnlen(name, kSourceNameBytes));
        c.sourceNumber = U16(p + 64);
        c.channelNumber = p[66];
        // Names that could climb out of the folder, or that name no folder, are dropped here, so
        // later path joins never see them.
        if (IsSafeName(c.sourceName)) {
            channels.push_back(std::move(c));
        }
    });
    return channels;
}

std::vector<IndexSegment> ParseSegmentIndex(const void* data, std::size_t size)
{
    std::vector<IndexSegment> segments;
    ForEachRecord(data, size, kSegmentRecordBytes, [&](const unsigned char* p) {
        // The start time is at offset 0, the end time at 8 and the segment number at 16; the rest
        // of the 44 bytes is not read.
        segments.push_back(IndexSegment{TimeAt(p), TimeAt(p + 8), U32(p + 16)});
    });
    return segments;
}

int OpenRegularFile(const std::string& path)
{
    return RTK_OpenReadOnly(path.c_str());
}

// Hands the stream-format library a read callback instead of the descriptor. The capture-free
// lambda converts to the plain function type SF_ReadFn, and the descriptor travels through the
// user pointer. The size from fstat lets the library reach the file's last bytes. The result is -1
// when the open or the stat fails.
time_t RecordedEnd(const std::string& path, time_t namedStart)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return -1;
    struct stat st {};
    time_t end = -1;
    if (::fstat(fd, &st) == 0) {
        int handle = fd;
        const SF_ReadFn read = [](void* user, std::int64_t offset, std::uint8_t* out, std::size_t size) {
            return RTK_ReadFileAt(*static_cast<int*>(user), out, size, offset);
        };
        end = time_t(SF_RecordedEnd(read, &handle, std::int64_t(st.st_size), std::int64_t(namedStart)));
    }
    ::close(fd);
    return end;
}

std::vector<IndexDate> ReadDateIndex(const std::string& path, IndexFileError* error)
{
    std::string bytes;
    // The result of the read is not looked at: an unreadable file leaves no bytes, parsing no
    // bytes gives an empty list, and `error` carries the reason.
    ReadWholeIndex(path, kDateRecordBytes, bytes, error);
    return ParseDateIndex(bytes.data(), bytes.size());
}

std::vector<IndexChannel> ReadChannelIndex(const std::string& path, IndexFileError* error)
{
    std::string bytes;
    ReadWholeIndex(path, kChannelRecordBytes, bytes, error);
    return ParseChannelIndex(bytes.data(), bytes.size());
}

std::vector<IndexSegment> ReadSegmentIndex(const std::string& path, IndexFileError* error)
{
    std::string bytes;
    ReadWholeIndex(path, kSegmentRecordBytes, bytes, error);
    return ParseSegmentIndex(bytes.data(), bytes.size());
}

std::string FormatDate(int year, int month, int day)
{
    char text[48];
    // snprintf never writes past the buffer; fields outside their usual range only give more
    // digits.
    std::snprintf(text, sizeof(text), "%04d%02d%02d", year, month, day);
    return text;
}

std::string FormatGroupKey(const std::string& source, int sourceNumber)
{
    return source + "_" + std::to_string(sourceNumber);
}

std::string FormatChannelKey(const std::string& source, int sourceNumber, int ch)
{
    return FormatGroupKey(source, sourceNumber) + "_" + std::to_string(ch);
}

std::string FormatTime(const IndexTime& t)
{
    char text[80];
    // Same as FormatWindowKey except that the year is padded to four digits here and not there, so
    // a year below 1000 gives two different texts.
    std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

std::string FormatWindowKey(const RecordTime& t)
{
    char text[80];
    std::snprintf(text, sizeof(text), "%d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

std::string FormatClipFileName(const IndexSegment& s)
{
    // The segment file's name as written in its channel folder: both 14-digit times and the
    // segment number, joined by underscores.
    return FormatTime(s.start) + "_" + FormatTime(s.end) + "_" + std::to_string(s.number) + ".mp4";
}

bool IsSafeName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // Both kinds of separator are refused, so a name copied from either kind of system cannot add
    // a path level.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name, relative to the working directory; a folder already
    // ending in "/" gets no second one.
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string ResolveChild(const std::string& folder, const std::string& name)
{
    // The exact name is tried with access() first, so the folder is listed only when that name is
    // missing. Otherwise the first entry in readdir order that matches regardless of case wins. An
    // unreadable folder or no match gives the exact join, and the unique_ptr closes the listing on
    // every return.
    const std::string exact = JoinPath(folder, name);
    if (::access(exact.c_str(), F_OK) == 0) {
        return exact;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) {
        return exact;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            return JoinPath(folder, entry->d_name);
        }
    }
    return exact;
}

FolderNames::FolderNames(std::string folder) : m_folder(std::move(folder)) {}

void FolderNames::List()
{
    if (m_listed)
        return;
    // Set before opendir, so a folder that cannot be opened is not tried again; both maps stay
    // empty and every name then resolves to its exact join.
    m_listed = true;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_folder.empty() ? "." : m_folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        m_exact.emplace(name, name);
        std::string folded = name;
        for (char& c : folded)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // emplace keeps an existing key, so among entries that differ only in case, the first one
        // listed is the one Resolve returns.
        m_folded.emplace(std::move(folded), name);
    }
}

bool FolderNames::Has(const std::string& name)
{
    List();
    if (m_exact.count(name))
        return true;
    std::string folded = name;
    // Each byte is widened through unsigned char before tolower, as tolower requires for bytes
    // above 0x7F.
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return m_folded.count(folded) != 0;
}

std::string FolderNames::Resolve(const std::string& name)
{
    List();
    if (m_exact.count(name))
        return JoinPath(m_folder, name);
    std::string folded = name;
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto it = m_folded.find(folded);
    // A name listed exactly keeps its own case. Otherwise the listed spelling of its lower-case
    // form is used, and with neither the name is joined as given.
    return JoinPath(m_folder, it == m_folded.end() ? name : it->second);
}

QString PathFromBytes(const std::string& bytes)
{
    QString out;
    out.reserve(int(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Decodes UTF-8 one sequence at a time. A bad lead byte, a sequence cut by the end or by a
    // non-continuation byte, and the values rejected below all turn only the first byte into
    // 0xDC00 + byte; decoding goes on from the next byte. Bytes below 0x80 always decode, so such
    // units fall in 0xDC80..0xDCFF.
    while (i < n) {
        const unsigned char c = p[i];
        int length = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            length = 1, cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, cp = c & 0x07;
        }
        bool valid = length > 0 && i + std::size_t(length) <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8 either.
        if (valid && ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
                      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) {
            out.append(QChar(char16_t(0xDC00 + c)));
            ++i;
            continue;
        }
        // Code points above 16 bits become a surrogate pair. Example: U+1F600 leaves 0xF600 after
        // the subtraction, giving 0xD800 + 0x3D and then 0xDC00 + 0x200.
        if (cp >= 0x10000) {
            out.append(QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10))));
            out.append(QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += std::size_t(length);
    }
    return out;
}

std::string PathToBytes(const QString& path)
{
    std::string out;
    out.reserve(std::size_t(path.size()));
    const int n = int(path.size());
    // PathFromBytes never decodes valid input to a surrogate, so a unit in 0xDC80..0xDCFF can only
    // stand for a raw byte, which is written back as that single byte.
    for (int i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && path.at(i + 1).unicode() >= 0xDC00 &&
            path.at(i + 1).unicode() <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (path.at(i + 1).unicode() - 0xDC00);
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);  // a byte that was not UTF-8
            continue;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)),
                out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string ParentPath(const std::string& path)
{
    // Example: "/a" gives an empty text, the same as a path with no slash at all.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RecordFileFolder(const std::string& folder)
{
    return ResolveChild(folder, "RecordFile");
}

std::string DateIndexPath(const std::string& folder)
{
    return ResolveChild(RecordFileFolder(folder), "index01.bin");
}

bool IsLocalRecordingFolder(const std::string& folder)
{
    // An empty folder is refused before any look-up. Otherwise the folder counts only when its
    // date index resolves to a regular file; stat follows links.
    if (folder.empty()) {
        return false;
    }
    struct stat st {};
    return ::stat(DateIndexPath(folder).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace Varpen
