/*
 * Builds the little-endian byte records and the folder and file names for the three index levels
 * of a recording folder, and writes files so that a reader never sees a half-written one. Dates,
 * channels and segments each become a fixed-size, zero-filled record. Segment records and segment
 * file names both take their time fields from wallFields, so the two agree for the same start and
 * end. clockChangeWithin finds the moment this machine's UTC offset changes within a span.
 * fileDamageNamed and damageFile spoil a written file in one of four named ways.
 */
#include "tools/varpen-sample/LocalFolder.h"

#include "platform/rtk/WallClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace LocalFolder {
namespace {

// Stores only the low 16 bits of v, low byte first; any higher bits the caller passes are dropped.
void put16(QByteArray& b, int off, std::uint32_t v)
{
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, int off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}

// The offset from UTC of this machine's clock at moment t.
long offsetAt(std::int64_t t)
{
    const time_t tt = time_t(t);
    struct tm tmv {};
    localtime_r(&tt, &tmv);
    // tm_gmtoff is in seconds east of UTC under the process's time zone, so two moments compare
    // equal exactly when the zone gives both the same offset.
    return tmv.tm_gmtoff;
}

rtk::LocalFields wallFields(std::int64_t t)
{
    rtk::LocalFields f;
    rtk::TimeToWall(t, &f);
    return f;
}

// Fills seven bytes from off: year (two bytes, little-endian), month, day, hour, minute and
// second. The eighth byte of the slot keeps whatever the caller put there, here the zero fill.
void putTime(QByteArray& b, int off, std::int64_t t)
{
    const rtk::LocalFields f = wallFields(t);
    put16(b, off, std::uint32_t(f.year));
    b[off + 2] = char(f.month);
    b[off + 3] = char(f.day);
    b[off + 4] = char(f.hour);
    b[off + 5] = char(f.minute);
    b[off + 6] = char(f.second);
}

}  // namespace

QByteArray indexHeader(std::uint32_t count)
{
    QByteArray b(8, '\0');
    put32(b, 0, count);
    return b;
}

QByteArray dateRecord(const QDate& date)
{
    QByteArray b(4, '\0');
    put16(b, 0, std::uint32_t(date.year()));
    b[2] = char(date.month());
    b[3] = char(date.day());
    return b;
}

QByteArray channelRecord(const ChannelRecord& c)
{
    QByteArray b(92, '\0');
    // Takes at most 64 bytes of the name; a shorter name keeps the zero fill after it. Bytes 67 to
    // 91 of the record stay zero.
    const QByteArray name = c.source_name.left(64);
    std::copy(name.begin(), name.end(), b.begin());
    put16(b, 64, std::uint32_t(c.source_number));
    b[66] = char(c.channel);
    return b;
}

QByteArray segmentRecord(std::int64_t start, std::int64_t end, std::uint32_t type)
{
    // Start fields go at 0..6, end fields at 8..14 and type as a u32 at 16; bytes 7, 15 and 20 to
    // 43 stay zero.
    QByteArray b(44, '\0');
    putTime(b, 0, start);
    putTime(b, 8, end);
    put32(b, 16, type);
    return b;
}

std::optional<std::int64_t> clockChangeWithin(std::int64_t start, std::int64_t end)
{
    // Clock changes lie months apart: within a recording's span the offset changes once at most.
    const long before = offsetAt(start);
    if (offsetAt(end) == before)
        return std::nullopt;
    std::int64_t lo = start, hi = end;  // offset(lo) == before, offset(hi) != before
    // Example: start 0, end 10, offset changes at 7. Mid 5 keeps the old offset (lo = 5), mid 7
    // does not (hi = 7), mid 6 does (lo = 6), and the loop stops with hi = 7, the first second
    // under the new offset.
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (offsetAt(mid) == before ? lo : hi) = mid;
    }
    return hi;
}

QString dateFolderName(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString channelFolderName(const ChannelRecord& c)
{
    return QStringLiteral("%1_%2_%3").arg(QString::fromUtf8(c.source_name)).arg(c.source_number).arg(c.channel);
}

QString segmentFileName(std::int64_t start, std::int64_t end, std::uint32_t type)
{
    char buf[160];
    const rtk::LocalFields a = wallFields(start), z = wallFields(end);
    // With four-digit years each stamp is 14 digits, so the name stays far below 160 characters.
    // %u prints type without padding.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d_%04d%02d%02d%02d%02d%02d_%u.mp4", a.year, a.month, a.day,
                  a.hour, a.minute, a.second, z.year, z.month, z.day, z.hour, z.minute, z.second, type);
    return QString::fromLatin1(buf);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // mkpath also succeeds when the folder already exists, so only a failure to create it stops
    // here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit. Any early return
    // drops the temporary and leaves an earlier file at path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

bool fileDamageNamed(const QString& name, FileDamage* damage)
{
    static const struct {
        const char* name;
        FileDamage damage;
    } kNames[] = {{"empty", FileDamage::Empty},
                  {"missing", FileDamage::Missing},
                  {"unreadable", FileDamage::Unreadable},
                  {"fifo", FileDamage::Fifo}};
    for (const auto& n : kNames) {
        // The match is exact and case-sensitive; *damage is left untouched when no name matches.
        if (name == QLatin1String(n.name)) {
            *damage = n.damage;
            return true;
        }
    }
    return false;
}

bool damageFile(const QString& path, FileDamage damage)
{
    const QByteArray native = QFile::encodeName(path);
    switch (damage) {
    case FileDamage::None:
        return true;
    case FileDamage::Empty:
        return ::truncate(native.constData(), 0) == 0;
    case FileDamage::Missing:
        return ::unlink(native.constData()) == 0;
    case FileDamage::Unreadable:
        return ::chmod(native.constData(), 0) == 0;
    case FileDamage::Fifo:
        // An unlink failing with ENOENT means no file was there, which Fifo allows. errno is read
        // only after unlink failed, because || stops at success. The FIFO's 0644 mode is reduced
        // by the process umask.
        return (::unlink(native.constData()) == 0 || errno == ENOENT) && ::mkfifo(native.constData(), 0644) == 0;
    }
    // Reached only for a value outside the enum's five cases.
    return false;
}

}  // namespace LocalFolder
