#include "devicelog/LogWriteThread.h"

#include "app/ThreadHandOver.h"
#include "devicelog/LogRecordText.h"
#include "devicelog/Logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QScopeGuard>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kColumnElements[LogColumnCount] = {"ID",
                                                     "OperationTime",
                                                     "MajorType",
                                                     "MinorType",
                                                     "LocalOperator",
                                                     "RemoteOperator",
                                                     "RemoteHostAddress",
                                                     "ParameterType",
                                                     "ChannelNo",
                                                     "DiskNo",
                                                     "AlarmInput",
                                                     "AlarmOutput"};

// The document, laid out as an auto-formatting XML writer lays it out: four blanks per level.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LogTypes>\n    <Logs>";
const char kTail[] = "\n    </Logs>\n</LogTypes>\n";
const char kEmpty[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LogTypes>\n    <Logs/>\n</LogTypes>\n";
// What a row holds between its values, each stretch copied at once. A row's elements are those of
// kColumnElements but the parameter's.
#define VARPEN_COLUMN "\n            <"
const char kRowToId[] = "\n        <Log>" VARPEN_COLUMN "ID>";
const char kIdToTime[] = "</ID>" VARPEN_COLUMN "OperationTime>";
const char kTimeToMajor[] = "</OperationTime>" VARPEN_COLUMN "MajorType>";
const char kMajorToMinor[] = "</MajorType>" VARPEN_COLUMN "MinorType>";
const char kMinorToLocal[] = "</MinorType>" VARPEN_COLUMN "LocalOperator>";
const char kLocalToRemote[] = "</LocalOperator>" VARPEN_COLUMN "RemoteOperator>";
const char kRemoteToHost[] = "</RemoteOperator>" VARPEN_COLUMN "RemoteHostAddress>";
const char kHostToChannel[] = "</RemoteHostAddress>" VARPEN_COLUMN "ChannelNo>";
const char kChannelToDisk[] = "</ChannelNo>" VARPEN_COLUMN "DiskNo>";
const char kDiskToAlarmIn[] = "</DiskNo>" VARPEN_COLUMN "AlarmInput>";
const char kAlarmInToOut[] = "</AlarmInput>" VARPEN_COLUMN "AlarmOutput>";
const char kAlarmOutToEnd[] = "</AlarmOutput>\n        </Log>";
#undef VARPEN_COLUMN
// All of them, and the most the numbers, the time and the address take beside them.
constexpr qsizetype kRowFixedBytes =
    qsizetype(sizeof kRowToId + sizeof kIdToTime + sizeof kTimeToMajor + sizeof kMajorToMinor + sizeof kMinorToLocal +
              sizeof kLocalToRemote + sizeof kRemoteToHost + sizeof kHostToChannel + sizeof kChannelToDisk +
              sizeof kDiskToAlarmIn + sizeof kAlarmInToOut + sizeof kAlarmOutToEnd) +
    10 + 19 + 15 + 4 * 3;

constexpr qsizetype kBlockBytes = 1024 * 1024;
// The kernel is told to start writing a stretch of the file to the disk once this much is written.
constexpr qint64 kWriteBackBytes = 4 * 1024 * 1024;
// A step of the file's sync while it is written takes at least this much more.
constexpr qint64 kSyncStepBytes = 8 * 1024 * 1024;

bool XmlChar(char32_t u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// The element text of `text`: characters XML cannot hold replaced, markup escaped, in UTF-8.
QByteArray ElementText(const QString& text)
{
    const QByteArray utf8 = CLogWriteThread::XmlSafe(text).toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

char* Put(char* p, const char* bytes, qsizetype size)
{
    std::memcpy(p, bytes, size_t(size));
    return p + size;
}

char* Put(char* p, const QByteArray& bytes)
{
    return Put(p, bytes.constData(), bytes.size());
}

// A literal: its size known here, the copy is a few moves.
template <std::size_t N>
char* Put(char* p, const char (&literal)[N])
{
    std::memcpy(p, literal, N - 1);
    return p + N - 1;
}

char* PutNumber(char* p, std::uint32_t value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *p++ = digits[--n];
    return p;
}

char* PutHost(char* p, std::uint32_t address)
{
    p = PutNumber(p, (address >> 24) & 0xffu);
    *p++ = '.';
    p = PutNumber(p, (address >> 16) & 0xffu);
    *p++ = '.';
    p = PutNumber(p, (address >> 8) & 0xffu);
    *p++ = '.';
    return PutNumber(p, address & 0xffu);
}

// The file an export writes, made durable while it is written. A sync at the end has to wait for
// every byte still in a cache on the way to the disk, the disk's own included; here the kernel
// starts writing each stretch to the disk as soon as it is written, and a thread of its own syncs
// what is written so far, a step at a time, while the rows are formatted and written. The sync
// that ends the export finds only the last step left. The descriptor stays the caller's, and so
// does the final sync.
class SyncedFileWriter : public QIODevice {
public:
    explicit SyncedFileWriter(int fd) : m_fd(fd), m_syncer([this] { SyncSteps(); })
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Waits for a step under way and joins its thread.
    ~SyncedFileWriter() override { EndSyncs(); }

    // Waits for the steps under way; false when one of them failed. A failed step is the export's
    // failure: the error it saw is not reported again to the final sync.
    bool Finish()
    {
        EndSyncs();
        return !m_syncFailed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        for (qint64 left = size; left > 0;) {
            const ssize_t n = ::write(m_fd, data + (size - left), size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return -1;
            left -= n;
        }
        m_written += size;
        if (m_written - m_writeBackFrom >= kWriteBackBytes) {
#ifdef SYNC_FILE_RANGE_WRITE
            // Only a start, which does not wait: a file system that cannot do it leaves the
            // writing to the syncs.
            ::sync_file_range(m_fd, m_writeBackFrom, m_written - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
#endif
            m_writeBackFrom = m_written;
            {
                const std::lock_guard lock(m_lock);
                m_toSync = m_written;
            }
            m_changed.notify_one();
        }
        return size;
    }

private:
    void SyncSteps()
    {
        std::unique_lock lock(m_lock);
        qint64 synced = 0;
        for (;;) {
            m_changed.wait(lock, [&] { return m_ending || m_toSync - synced >= kSyncStepBytes; });
            if (m_ending)
                return;
            const qint64 upTo = m_toSync;
            lock.unlock();
            const int result = ::fdatasync(m_fd);
            const int error = errno;
            lock.lock();
            if (result != 0) {
                // A file system that has no such sync leaves all to the final one, which tells
                // the same; any other failure is the export's.
                m_syncFailed = error != EINVAL;
                return;
            }
            synced = upTo;
        }
    }

    void EndSyncs()
    {
        {
            const std::lock_guard lock(m_lock);
            m_ending = true;
        }
        m_changed.notify_one();
        if (m_syncer.joinable())
            m_syncer.join();
    }

    const int m_fd;
    qint64 m_written = 0;        // by the writing thread only
    qint64 m_writeBackFrom = 0;  // ditto
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_toSync = 0;
    bool m_ending = false;
    bool m_syncFailed = false;
    std::thread m_syncer;  // last: starts once the rest is made
};

// Makes the name of a file just given to it in `folder` durable: until the folder is synced, a
// power cut may lose the name, leaving the old file or none. A folder that could not be opened (one
// the operator may write to but not list) leaves the name to the file system's own writing.
bool SyncFolder(int folder)
{
    if (folder < 0 || ::fsync(folder) == 0)
        return true;
    return errno == EINVAL;  // a file system that has no such sync for folders
}

}  // namespace

CLogWriteThread::CLogWriteThread(QObject* parent) : QThread(parent) {}

CLogWriteThread::~CLogWriteThread()
{
    wait();
    ThreadHandOver::Joined(this);
}

void CLogWriteThread::SetParam(const QString& fileName, int, const CLogRowList& rows)
{
    // Set while no export runs: the last one has ended, and what it read may be replaced.
    ThreadHandOver::Joined(this);
    m_fileName = fileName;
    m_rows = rows;
}

QString CLogWriteThread::ColumnElement(int column)
{
    return column >= 0 && column < LogColumnCount ? QString::fromLatin1(kColumnElements[column]) : QString();
}

QString CLogWriteThread::BackupFileName(const QString& typed)
{
    if (typed.isEmpty())
        return {};
    return typed.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? typed : typed + QStringLiteral(".xml");
}

QString CLogWriteThread::XmlSafe(const QString& text)
{
    // Most texts hold nothing to replace: look before copying.
    const auto clean = [](const QString& t) {
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t u = t[i].unicode();
            if (u < 0x20 ? !(u == 0x9 || u == 0xA || u == 0xD) : (u >= 0xD800 || u == 0xFFFE || u == 0xFFFF))
                return false;
        }
        return true;
    };
    if (clean(text))
        return text;
    QString out;
    out.reserve(text.size());
    const auto codePoints = text.toUcs4();
    for (char32_t u : codePoints) {
        if (XmlChar(u))
            out += QString::fromUcs4(&u, 1);
        else
            out += QChar(0xFFFD);
    }
    return out;
}

bool CLogWriteThread::WriteDocument(QIODevice& out, const CLogRowList& rows, const std::function<bool(int)>& progress)
{
    if (rows.IsEmpty())
        return out.write(kEmpty, qsizetype(sizeof kEmpty - 1)) == qsizetype(sizeof kEmpty - 1);

    QByteArray block;
    block.resize(kBlockBytes + 64 * 1024);
    char* p = block.data();
    int written = 0;
    const auto flush = [&] {
        const qsizetype size = p - block.constData();
        p = block.data();
        if (size > 0 && out.write(block.constData(), size) != size)
            return false;
        return !progress || progress(written);
    };

    p = Put(p, kHead);
    std::vector<QByteArray> texts;
    for (const LogBatch& batch : rows.Batches()) {
        texts.clear();
        texts.reserve(size_t(batch->texts.size()));
        for (const QString& text : batch->texts)
            texts.push_back(ElementText(text));
        for (const LogRow& row : batch->rows) {
            const bool timeIsText = row.time & LogRow::kTimeIsText;
            const QByteArray* time = timeIsText ? &texts[size_t(row.time & ~LogRow::kTimeIsText)] : nullptr;
            const qsizetype need = kRowFixedBytes + (time ? time->size() : 0) + texts[row.major].size() +
                                   texts[row.minor].size() + texts[row.localOperator].size() +
                                   texts[row.remoteOperator].size();
            if (p - block.constData() + need > block.size()) {
                if (!flush())
                    return false;
                if (need > block.size())
                    block.resize(need);
                p = block.data();
            }
            p = Put(PutNumber(Put(p, kRowToId), row.number), kIdToTime);
            if (time) {
                p = Put(p, *time);
            } else {
                LogPackedTimeChars(std::int64_t(row.time), p);
                p += 19;
            }
            p = Put(Put(p, kTimeToMajor), texts[row.major]);
            p = Put(Put(p, kMajorToMinor), texts[row.minor]);
            p = Put(Put(p, kMinorToLocal), texts[row.localOperator]);
            p = Put(Put(p, kLocalToRemote), texts[row.remoteOperator]);
            p = PutHost(Put(p, kRemoteToHost), row.host);
            // The parameter column is not written.
            p = PutNumber(Put(p, kHostToChannel), row.channel);
            p = PutNumber(Put(p, kChannelToDisk), row.disk);
            p = PutNumber(Put(p, kDiskToAlarmIn), row.alarmInput);
            p = Put(PutNumber(Put(p, kAlarmInToOut), row.alarmOutput), kAlarmOutToEnd);
            ++written;
            if (p - block.constData() >= kBlockBytes && !flush())
                return false;
        }
    }
    if (p - block.constData() + qsizetype(sizeof kTail) > block.size() && !flush())
        return false;
    p = Put(p, kTail);
    return flush();
}

void CLogWriteThread::run()
{
    const auto leave = qScopeGuard([this] { ThreadHandOver::Leave(this); });
    QSaveFile file(m_fileName);
    // The folder that gets the file's name (that of the file a link names: the save file writes
    // through a link), opened before the file to sync the name once it is given.
    const QFileInfo target(m_fileName);
    const QString folderPath =
        target.isSymLink() ? QFileInfo(target.canonicalFilePath()).absolutePath() : target.absolutePath();
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto closeFolder = qScopeGuard([folder] {
        if (folder >= 0)
            ::close(folder);
    });
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcDeviceLog) << "Error: cannot write file" << m_fileName;
        emit SendWriteOver(OpenFailed);
        return;
    }
    const int total = m_rows.Count();
    bool written = false;
    {
        SyncedFileWriter out(int(file.handle()));
        written = WriteDocument(out, m_rows,
                                [&](int rows) {
                                    if (m_stop.load())
                                        return false;
                                    if (rows < total)
                                        emit SignalWriteProgress(rows, total);
                                    return true;
                                }) &&
                  out.Finish();
    }
    // The commit syncs the rest of the file and only then gives it its name, which is durable
    // once the folder is synced. Until the name is given, a failed or stopped export leaves the
    // old file as it was and nothing of its own.
    written = written && file.commit() && SyncFolder(folder);
    m_rows = CLogRowList();  // the snapshot's rows go as soon as they are written
    emit SendWriteOver(written ? Written : WriteFailed);
}
