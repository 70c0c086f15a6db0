// The sample recorder-disk images (real encoded recordings) read through the disk library, and
// disk numbers resolved through the system layer's extra disks.
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/diskrec/DriveResolver.h"
#include "platform/diskrec/diskrec.h"
#include "platform/rtk/rtk_test.h"
#include "platform/streamfmt/streamfmt.h"
#include "platform/system/system.h"

namespace {

// Resolves a sample image name against the build directory given by the VARPEN_BUILD_DIR
// environment variable, under samples/test.
std::string Sample(const char* name)
{
    return std::string(qgetenv("VARPEN_BUILD_DIR").constData()) + "/samples/test/" + name;
}

// Appended to an image path with no separator, so the search sees the image followed by the
// recorder's folder.
const char* const kNvr = "_NVR_DIR_\\Package000\\";
const char* const kDvr = "_DVR_DIR_\\Package000\\";
// A two-day search window whose end is the last second of the second day, shared by the file and
// log searches.
const DR_DateTime kFrom{2024, 1, 30, 0, 0, 0}, kTo{2024, 1, 31, 23, 59, 59};

// Opens a search on one channel over kFrom..kTo and collects records until DR_FILE_FindNextFile
// stops returning 1, then closes the handle. The raw handle is still passed out so callers can
// tell a refused search (negative) from one that opened but listed nothing.
std::vector<DR_FindRecord> Find(const std::string& path, int channel, int* handle = nullptr)
{
    std::vector<DR_FindRecord> out;
    const int h = DR_FILE_FindFile(path.c_str(), channel, 0, &kFrom, &kTo);
    if (handle)
        *handle = h;
    // A failed search has nothing to close, so the empty list goes straight back.
    if (h < 0)
        return out;
    DR_FindRecord r;
    while (DR_FILE_FindNextFile(h, &r) == 1)
        out.push_back(r);
    DR_FILE_FindClose(h);
    return out;
}

// The scan's order of tries: 0 plain, 1 NVR folder, 2 DVR folder, -1 refused.
int LayoutOf(const std::string& path)
{
    // The order sets the result: a plain image is tried before either folder, and the index of the
    // first form that opens is the layout.
    const std::string forms[] = {path, path + kNvr, path + kDvr};
    for (int i = 0; i < 3; ++i) {
        int h = -1;
        // Only the handle's sign is used, so an image that opens with no files on channel 1 still
        // counts as that layout.
        Find(forms[i], 1, &h);
        if (h >= 0)
            return i;
    }
    return -1;
}

// Collects what the reader's callback delivers; the mutex guards it because the callback may run
// on another thread while the test reads.
struct Delivery {
    std::mutex mutex;
    std::vector<uint8_t> header, data;
    int headers = 0;
    static void Callback(int, int type, unsigned char* bytes, unsigned size, void* user)
    {
        auto* d = static_cast<Delivery*>(user);
        std::lock_guard lock(d->mutex);
        // Each header block replaces the previous one, and the count lets a test require exactly
        // one.
        if (type == DR_BLOCK_HEADER) {
            ++d->headers;
            d->header.assign(bytes, bytes + size);
        } else {
            d->data.insert(d->data.end(), bytes, bytes + size);
        }
    }
};

// Polls the stream's position every 5 ms until it reports done or failed, or 20 s pass. The stream
// is stopped either way; on a timeout the last in-progress position is returned, which matches
// neither expected end.
int RunToEnd(int handle)
{
    QElapsedTimer timer;
    timer.start();
    int pos = 0;
    while ((pos = DR_FILE_GetPos(handle)) != DR_POS_DONE && pos != DR_POS_FAILED && timer.elapsed() < 20000)
        QTest::qWait(5);
    DR_FILE_Stop(handle);
    return pos;
}

}  // namespace

class TestSampleDisks : public QObject {
    Q_OBJECT

private slots:
    void layouts_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("layout");
        QTest::newRow("plain") << "disk-plain.img" << 0;
        QTest::newRow("nvr") << "disk-nvr.img" << 1;
        QTest::newRow("dvr") << "disk-dvr.img" << 2;
        QTest::newRow("bad magic") << "disk-broken-bad-magic.img" << -1;
        QTest::newRow("bad checksum") << "disk-broken-bad-checksum.img" << -1;
        // An image whose counts run past its end is still found as a plain layout rather than
        // refused.
        QTest::newRow("counts past the end") << "disk-broken-counts-past-end.img" << 0;
    }

    void layouts()
    {
        QFETCH(QString, image);
        QTEST(LayoutOf(Sample(image.toLatin1().constData())), "layout");
    }

    void recordingsStream()
    {
        // Every file of the NVR image: a header of ours, the whole data, MPEG-TS from the first byte.
        const std::string volume = Sample("disk-nvr.img") + kNvr;
        std::set<uint32_t> types;
        for (int channel = 1; channel <= 2; ++channel) {
            const std::vector<DR_FindRecord> files = Find(volume, channel);
            // Each of the two channels must list four files, eight in all.
            QCOMPARE(files.size(), size_t(4));
            for (const DR_FindRecord& f : files) {
                types.insert(f.record_type);
                Delivery d;
                const int h = DR_FILE_GetStreamByFile(f.name, 8, 0, &Delivery::Callback, &d);
                QVERIFY(h >= 0);
                QCOMPARE(RunToEnd(h), int(DR_POS_DONE));
                SF_StreamHeader header;
                QVERIFY(SF_ParseHeader(d.header.data(), d.header.size(), &header));
                QCOMPARE(d.headers, 1);
                // The data blocks hold the file's listed size less 40 bytes: for a 1000-byte file,
                // 960 bytes of data.
                QCOMPARE(d.data.size() + 40, size_t(f.size_bytes));
                // 0x47 is the MPEG-TS sync byte, so the data starts on a packet boundary.
                QCOMPARE(d.data.front(), uint8_t(0x47));
            }
        }
        // The set gathers record types over all eight files, so each of the three must appear at
        // least once and no other.
        QCOMPARE(types, (std::set<uint32_t>{1, 10, 11}));
    }

    void byTimeStartsAtKeyframe()
    {
        const std::string volume = Sample("disk-dvr.img") + kDvr;
        const std::vector<DR_FindRecord> files = Find(volume, 2);
        QVERIFY(!files.empty());
        const QDateTime start = QDateTime::fromString(QString::fromLatin1(files[0].start_time), "yyyyMMddHHmmss");
        // Two seconds into the first file; the begin and end given below are both this second.
        const QDateTime mid = start.addSecs(2);
        const DR_DateTime b{mid.date().year(), mid.date().month(),  mid.date().day(),
                            mid.time().hour(), mid.time().minute(), mid.time().second()};
        const DR_DiskPath disk{volume.c_str(), {0, 0, 0}};
        Delivery d;
        const int h = DR_FILE_GetStreamByTime(&disk, &b, &b, 2, 8, &Delivery::Callback, &d);
        QVERIFY(h >= 0);
        QCOMPARE(RunToEnd(h), int(DR_POS_DONE));
        SF_StreamHeader header;
        QVERIFY(SF_ParseHeader(d.header.data(), d.header.size(), &header));
        // The parsed file start is read as UTC; the header must give that start, so the stream
        // begins at the file's first second, not at +2 s.
        QCOMPARE(header.start_time, QDateTime(start.date(), start.time(), Qt::UTC).toSecsSinceEpoch());
        QVERIFY(!d.data.empty());
        QCOMPARE(d.data.front(), uint8_t(0x47));
        // Yet less than the whole file is sent, so the data is a cut, not the full recording.
        QVERIFY(d.data.size() + 40 < size_t(files[0].size_bytes));
    }

    void truncatedFailsTheCutFile()
    {
        const std::string path = Sample("disk-broken-truncated.img");
        int failed = 0, done = 0;
        for (int channel = 1; channel <= 2; ++channel)
            for (const DR_FindRecord& f : Find(path, channel)) {
                Delivery d;
                const int h = DR_FILE_GetStreamByFile(f.name, 8, 0, &Delivery::Callback, &d);
                QVERIFY(h >= 0);
                (RunToEnd(h) == DR_POS_FAILED ? failed : done)++;
            }
        // Of the files listed on both channels, exactly one ends failed and seven end done.
        QCOMPARE(failed, 1);
        QCOMPARE(done, 7);
    }

    // The images of a copy gone wrong: the files listed but their data zeros or not there, an image
    // nobody may read (refused to root too, through the file layer's seam), a FIFO in its place.
    void damagedImages_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("error");      // of the search; DR_ERR_NONE: the files are listed
        QTest::addColumn<int>("streamEnd");  // of each listed file
        QTest::newRow("zeroed data") << "disk-broken-zeroed-data.img" << int(DR_ERR_NONE) << int(DR_POS_DONE);
        QTest::newRow("data missing") << "disk-broken-data-missing.img" << int(DR_ERR_NONE) << int(DR_POS_FAILED);
        // The stream end of a refused row is never read, since the test returns right after
        // checking the search error.
        QTest::newRow("unreadable") << "disk-broken-unreadable.img" << int(DR_ERR_ACCESS_DENIED) << 0;
        QTest::newRow("fifo") << "disk-broken-fifo.img" << int(DR_ERR_NOT_RECORDER_DISK) << 0;
    }

    void damagedImages()
    {
        QFETCH(QString, image);
        QFETCH(int, error);
        QFETCH(int, streamEnd);
        // Refusal is turned on only around the search and turned off before any comparison can
        // return early, so later rows are unaffected.
        rtk_test_SetRefuseUnreadable(true);
        const std::string path = Sample(image.toLatin1().constData());
        const DR_DateTime from{2024, 1, 30, 0, 0, 0}, to{2024, 1, 31, 23, 59, 59};
        const int h = DR_FILE_FindFile(path.c_str(), 1, 0, &from, &to);
        // The error is read immediately after the search, before any other library call can
        // replace it.
        const int searchError = DR_FILE_GetLastError();
        rtk_test_SetRefuseUnreadable(false);
        if (error != DR_ERR_NONE) {
            QCOMPARE(h, -1);
            QCOMPARE(searchError, error);
            return;
        }
        QVERIFY(h >= 0);
        // This handle only proves the search opens; Find opens its own search for the list.
        DR_FILE_FindClose(h);
        const std::vector<DR_FindRecord> files = Find(path, 1);
        QCOMPARE(files.size(), size_t(4));
        for (const DR_FindRecord& f : files) {
            Delivery d;
            const int s = DR_FILE_GetStreamByFile(f.name, 8, 0, &Delivery::Callback, &d);
            QVERIFY(s >= 0);
            QCOMPARE(RunToEnd(s), streamEnd);
            // Zeroed files must deliver only zero bytes; a file whose data is missing delivers
            // nothing, which all_of also accepts.
            QVERIFY(std::all_of(d.data.begin(), d.data.end(), [](uint8_t b) { return b == 0; }));
        }
    }

    void logsOfEveryMajorType()
    {
        const int h = DR_FILE_FindLog(Sample("disk-plain.img").c_str(), 3, 0, 0, &kFrom, &kTo);
        QVERIFY(h >= 0);
        std::set<uint32_t> majors;
        int n = 0;
        DR_LogRecord r;
        while (DR_FILE_FindNextLog(h, &r) == 1) {
            majors.insert(r.major_type);
            ++n;
        }
        DR_FILE_FindLogClose(h);
        // The log search must yield 300 records, whose major types are exactly 1 to 4.
        QCOMPARE(n, 300);
        QCOMPARE(majors, (std::set<uint32_t>{1, 2, 3, 4}));
    }

    void driveNumbersOfExtraDisks()
    {
        // Extra disks are numbered from 1000 in list order; the NVR image is the second.
        const std::string extra = Sample("disk-plain.img") + ":" + Sample("disk-nvr.img");
        qputenv("VARPEN_EXTRA_DISKS", extra.c_str());
        // From here drive names are resolved through the system layer, so a physical drive number
        // can reach an image file.
        diskrec::SetDriveResolver(&Sys_DiskPathOf);
        // Drive 1000 is the first extra disk, the plain image, giving layout 0; 1001 is the NVR
        // image, giving 1; 1009 has no entry, so all three tries fail.
        QCOMPARE(LayoutOf("\\\\.\\PHYSICALDRIVE1000"), 0);
        QCOMPARE(LayoutOf("\\\\.\\PHYSICALDRIVE1001"), 1);
        QCOMPARE(LayoutOf("\\\\.\\PHYSICALDRIVE1009"), -1);
        // The error left by the last of the three failed tries for drive 1009 must be an open
        // failure.
        QCOMPARE(DR_FILE_GetLastError(), int(DR_ERR_OPEN));
        diskrec::SetDriveResolver(nullptr);
        qunsetenv("VARPEN_EXTRA_DISKS");
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestSampleDisks)
#include "tst_sampledisks.moc"
