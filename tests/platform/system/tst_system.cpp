/*
 * Tests the system layer's disk, volume, free-space and screen queries against a fake sysfs tree
 * and mountinfo file written into a temporary directory. initTestCase builds that machine with
 * AddDisk and MountLine, points the layer at it through Sys_SetDiskRoots, and sets
 * VARPEN_EXTRA_DISKS to an image, a missing image and a folder. Most tests read that shared state.
 * numbersFallBackToPositionWithoutDiskseq points the layer at other roots and unsets the variable,
 * so it calls initTestCase again at its end to put the fixture back for the tests after it.
 * cleanupTestCase clears the roots and the variable.
 */
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <sys/statvfs.h>

#include "platform/system/system.h"
#include "tests/support/WriteFile.h"

namespace {

// Reports 1024 free of 4096 bytes for any path starting with "/full" and fails for every other
// path, so a test can tell whether Sys_QueryFreeSpace went through it or through the default.
bool FakeFreeSpace(const char* path, uint64_t* free_bytes, uint64_t* total_bytes)
{
    if (QByteArray(path).startsWith("/full")) {
        *free_bytes = 1024;
        *total_bytes = 4096;
        return true;
    }
    return false;
}

// A block device in a fake sysfs: size in sectors, "major:minor", diskseq ("" = none),
// whether it is hardware (has device/), and partitions as (number, "major:minor").
struct FakeDisk {
    QString name;
    QByteArray size;
    QByteArray dev;
    QByteArray diskseq;
    bool hardware = true;
    QList<QPair<int, QByteArray>> partitions;
    QByteArray backingFile;
};

// Writes files under sysRoot/block/<name>, each value followed by a newline. diskseq is written
// only when it is non-empty, and device/ is made only for hardware. loop/backing_file is written
// whenever backingFile is non-null, so loop0's "" still gets an empty entry while a default value
// gets none. Partition 2 of sda becomes sda/sda2 with partition "2" and dev "8:2".
void AddDisk(const QString& sysRoot, const FakeDisk& d)
{
    const QString dir = sysRoot + "/block/" + d.name;
    WriteFile(dir + "/size", d.size + "\n");
    WriteFile(dir + "/dev", d.dev + "\n");
    if (!d.diskseq.isEmpty())
        WriteFile(dir + "/diskseq", d.diskseq + "\n");
    if (d.hardware)
        QDir().mkpath(dir + "/device");
    if (!d.backingFile.isNull())
        WriteFile(dir + "/loop/backing_file", d.backingFile + "\n");
    for (const auto& [number, dev] : d.partitions) {
        const QString part = dir + "/" + d.name + QString::number(number);
        WriteFile(part + "/partition", QByteArray::number(number) + "\n");
        WriteFile(part + "/dev", dev + "\n");
    }
}

// MountLine(21, "8:2", "/media/u/DATA", "ext4") gives "21 1 8:2 / /media/u/DATA rw,relatime
// shared:1 - ext4 /dev/x rw". The fields are mount id, parent 1, major:minor, root, mount point,
// options, one optional field, the separator, fs type, source and super options.
QString MountLine(int id, const QByteArray& dev, const QByteArray& point, const QByteArray& fs)
{
    return QString("%1 1 %2 / %3 rw,relatime shared:1 - %4 /dev/x rw\n")
        .arg(id)
        .arg(QString(dev), QString(point), QString(fs));
}

// Returns the volumes' mount points in the order the layer gives them. A negative result becomes
// the single entry "<error>", so a test can tell a failure apart from an empty list with one
// QStringList comparison.
QStringList MountPoints(unsigned int disk)
{
    std::vector<Sys_Volume> volumes;
    QStringList out;
    if (Sys_ListVolumes(disk, &volumes) < 0)
        return {"<error>"};
    for (const Sys_Volume& v : volumes)
        out << QString::fromStdString(v.mount_point);
    return out;
}

}  // namespace

class TestSystem : public QObject {
    Q_OBJECT

    QTemporaryDir m_fake;
    QString m_extraImage;
    QString m_extraFolder;

private slots:
    void initTestCase()
    {
        // A machine with a SATA disk (two mounted partitions, one bind mount, one unmounted),
        // an NVMe disk without volumes, a CD drive, a RAM disk, an unbound loop, a bound loop
        // with a mounted ext4, a snap loop (squashfs), and a device-mapper node.
        const QString sys = m_fake.filePath("sys");
        // diskseq 9 is the number the tests expect for sda. Partitions 8:1 and 8:2 are mounted
        // below, and 8:3 is not.
        AddDisk(sys, {"sda", "1000", "8:0", "9", true, {{1, "8:1"}, {2, "8:2"}, {3, "8:3"}}, {}});
        AddDisk(sys, {"nvme0n1", "2000", "259:0", "3", true, {{1, "259:1"}}, {}});
        AddDisk(sys, {"sr0", "2000", "11:0", "4", true, {}, {}});
        AddDisk(sys, {"ram0", "2000", "1:0", "5", false, {}, {}});
        // Size 0 with an empty backing file: this loop is absent from every disk list below.
        AddDisk(sys, {"loop0", "0", "7:0", "6", false, {}, ""});
        AddDisk(sys, {"loop1", "100", "7:1", "12", false, {}, "/home/u/nvr.img"});
        AddDisk(sys, {"loop2", "100", "7:2", "13", false, {}, "/var/lib/snapd/snaps/x.snap"});
        AddDisk(sys, {"dm-0", "100", "253:0", "14", false, {}, {}});
        QString mounts;
        mounts += MountLine(20, "0:25", "/", "overlay");
        mounts += MountLine(21, "8:2", "/media/u/DATA", "ext4");
        mounts += MountLine(22, "8:1", "/boot/efi", "vfat");
        mounts += MountLine(23, "8:2", "/media/u/DATA/bind/again", "ext4");  // bind mount
        mounts += MountLine(24, "11:0", "/media/cdrom", "iso9660");
        // The C++ literal puts a backslash and 040 into the file, mountinfo's octal escape for a
        // space, which the layer must turn into "/mnt/my stick/".
        mounts += MountLine(25, "7:1", "/mnt/my\\040stick", "ext4");
        mounts += MountLine(26, "7:2", "/snap/x/1", "squashfs");
        WriteFile(m_fake.filePath("mountinfo"), mounts.toUtf8());
        Sys_SetDiskRoots(sys.toUtf8().constData(), m_fake.filePath("mountinfo").toUtf8().constData());

        m_extraImage = m_fake.filePath("disks/plain.img");
        WriteFile(m_extraImage, "VPRDISK1");
        m_extraFolder = m_fake.filePath("copied");
        QDir().mkpath(m_extraFolder + "/RecordFile");
        // The entries are separated by ':'. The tests expect numbers 1000 for the image, 1001 for
        // gone.img (which does not exist, so it is not listed and resolves to nothing) and 1002
        // for the folder. The empty entry between the two colons takes no number.
        const QString extra = m_extraImage + "::" + m_fake.filePath("gone.img") + ":" + m_extraFolder + "/";
        qputenv("VARPEN_EXTRA_DISKS", extra.toUtf8());
    }

    void cleanupTestCase()
    {
        Sys_SetDiskRoots(nullptr, nullptr);
        qunsetenv("VARPEN_EXTRA_DISKS");
    }

    void freeSpaceAsksNearestExistingFolder()
    {
        QTemporaryDir dir;
        uint64_t freeBytes = 0, totalBytes = 0;
        const QByteArray missing = (dir.path() + "/Varpen/20240131/clips").toUtf8();
        // Only the temporary directory exists, yet the query succeeds and its total equals that
        // directory's statvfs size. The layer must therefore ask the nearest existing ancestor.
        QVERIFY(Sys_QueryFreeSpace(missing.constData(), &freeBytes, &totalBytes));
        struct statvfs st {};
        QCOMPARE(statvfs(dir.path().toUtf8().constData(), &st), 0);
        QCOMPARE(totalBytes, uint64_t(st.f_blocks) * st.f_frsize);
        QVERIFY(freeBytes <= totalBytes);
        // A relative path that does not exist still succeeds, while an empty path or a null path
        // fails.
        QVERIFY(Sys_QueryFreeSpace("relative/not/there", &freeBytes, &totalBytes));
        QVERIFY(!Sys_QueryFreeSpace("", &freeBytes, &totalBytes));
        QVERIFY(!Sys_QueryFreeSpace(nullptr, &freeBytes, &totalBytes));
    }

    void freeSpaceFunctionIsReplaceable()
    {
        Sys_SetFreeSpaceFunction(&FakeFreeSpace);
        uint64_t freeBytes = 0, totalBytes = 0;
        QVERIFY(Sys_QueryFreeSpace("/full/disk", &freeBytes, &totalBytes));
        QCOMPARE(freeBytes, uint64_t(1024));
        QVERIFY(!Sys_QueryFreeSpace("/tmp", &freeBytes, &totalBytes));
        // A null function restores the default, and the total above 4096 shows that the fake is no
        // longer used.
        Sys_SetFreeSpaceFunction(nullptr);
        QVERIFY(Sys_QueryFreeSpace("/tmp", &freeBytes, &totalBytes));
        QVERIFY(totalBytes > 4096);
    }

    void screenSizeIsPrimaryScreen()
    {
        int width = 0, height = 0;
        QVERIFY(Sys_GetScreenSize(&width, &height));
        const QRect geometry = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(width, geometry.width());
        QCOMPARE(height, geometry.height());
        QVERIFY(width > 0 && height > 0);
    }

    void listsDisksWithStableNumbers()
    {
        std::vector<Sys_Disk> disks;
        // Five disks: loop1, nvme0n1 and sda, sorted by path, then the image and the folder. sr0,
        // ram0, the empty loop0, the squashfs loop2, dm-0 and the missing image are left out.
        QCOMPARE(Sys_ListDisks(&disks), 5);
        QStringList got;
        for (const Sys_Disk& d : disks)
            got << QString("%1=%2").arg(d.number).arg(QString::fromStdString(d.path));
        const QStringList expected = {"12=/dev/loop1", "3=/dev/nvme0n1", "9=/dev/sda", "1000=" + m_extraImage,
                                      "1002=" + m_extraFolder};
        QCOMPARE(got, expected);
        QCOMPARE(disks[3].kind, SYS_DISK_IMAGE);
        QCOMPARE(disks[4].kind, SYS_DISK_FOLDER);
        // The second argument caps the count, here to 2.
        QCOMPARE(Sys_ListDisks(&disks, 2), 2);
        QCOMPARE(Sys_ListDisks(nullptr), -1);
    }

    void volumesOfDisks_data()
    {
        QTest::addColumn<unsigned int>("disk");
        QTest::addColumn<QStringList>("mountPoints");
        // Partition 3 is unmounted and absent. The bind mount of 8:2 adds no entry, and every
        // mount point comes back with a trailing slash.
        QTest::newRow("two partitions, bind mount folded") << 9u << QStringList{"/boot/efi/", "/media/u/DATA/"};
        QTest::newRow("disk without volumes") << 3u << QStringList{};
        QTest::newRow("loop with escaped mount point") << 12u << QStringList{"/mnt/my stick/"};
        QTest::newRow("cd drive is no disk") << 4u << QStringList{};
        QTest::newRow("recorder image has no volumes") << 1000u << QStringList{};
        QTest::newRow("folder is its own volume") << 1002u << QStringList{m_extraFolder + "/"};
        QTest::newRow("unknown disk") << 77u << QStringList{};
    }

    void volumesOfDisks()
    {
        QFETCH(unsigned int, disk);
        QFETCH(QStringList, mountPoints);
        QCOMPARE(MountPoints(disk), mountPoints);
    }

    void volumeDetails()
    {
        std::vector<Sys_Volume> volumes;
        // The volumes come in partition order, 1 then 2.
        QCOMPARE(Sys_ListVolumes(9, &volumes), 2);
        QCOMPARE(volumes[0].partition, 1);
        QCOMPARE(volumes[1].partition, 2);
        QCOMPARE(Sys_ListVolumes(1002, &volumes), 1);
        // The folder disk's volume label is its last path component.
        QCOMPARE(QString::fromStdString(volumes[0].label), QString("copied"));
        QCOMPARE(Sys_ListVolumes(9, nullptr), -1);
    }

    // One read gives what the disk list and a volume list per disk give; without a mount table
    // the disks are still listed, their volumes unknown.
    void disksWithVolumesInOneRead()
    {
        std::vector<Sys_DiskVolumes> all;
        std::vector<Sys_Disk> disks;
        QCOMPARE(Sys_ListDisksWithVolumes(&all), Sys_ListDisks(&disks));
        QCOMPARE(all.size(), disks.size());
        for (size_t i = 0; i < disks.size(); ++i) {
            QCOMPARE(all[i].disk.number, disks[i].number);
            QCOMPARE(all[i].disk.path, disks[i].path);
            QCOMPARE(all[i].disk.kind, disks[i].kind);
            QVERIFY(all[i].volumes_known);
            std::vector<Sys_Volume> volumes;
            QVERIFY(Sys_ListVolumes(disks[i].number, &volumes) >= 0);
            QCOMPARE(all[i].volumes.size(), volumes.size());
            for (size_t j = 0; j < volumes.size(); ++j) {
                QCOMPARE(all[i].volumes[j].mount_point, volumes[j].mount_point);
                QCOMPARE(all[i].volumes[j].label, volumes[j].label);
                QCOMPARE(all[i].volumes[j].partition, volumes[j].partition);
            }
        }
        QCOMPARE(Sys_ListDisksWithVolumes(&all, 2), 2);
        QCOMPARE(Sys_ListDisksWithVolumes(nullptr), -1);

        // (The snap's loop is a disk then: nothing says that it holds a squashfs.)
        const QString sys = m_fake.filePath("sys");
        // This mountinfo path does not exist, so the layer lists disks without volume data.
        Sys_SetDiskRoots(sys.toUtf8().constData(), m_fake.filePath("no-mountinfo").toUtf8().constData());
        const int listed = Sys_ListDisksWithVolumes(&all);
        const int plain = Sys_ListDisks(&disks);
        Sys_SetDiskRoots(sys.toUtf8().constData(), m_fake.filePath("mountinfo").toUtf8().constData());
        QCOMPARE(listed, plain);
        // Six: the five above plus loop2, which is now listed as a disk.
        QCOMPARE(listed, 6);
        for (const Sys_DiskVolumes& disk : all)
            QVERIFY(!disk.volumes_known && disk.volumes.empty());
    }

    void diskOfVolume_data()
    {
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<unsigned int>("disk");
        QTest::newRow("partition") << "/media/u/DATA/" << 9u;
        // The lookup ignores a missing trailing slash.
        QTest::newRow("without slash") << "/media/u/DATA" << 9u;
        QTest::newRow("folder disk") << m_extraFolder << 1002u;
        // unsigned(-1) is the "no disk" answer, used for excluded drives, non-disk mounts and bind
        // mounts.
        QTest::newRow("cd drive") << "/media/cdrom/" << unsigned(-1);
        QTest::newRow("not a disk") << "/" << unsigned(-1);
        QTest::newRow("bind mount is not a volume of its own") << "/media/u/DATA/bind/again/" << unsigned(-1);
    }

    void diskOfVolume()
    {
        QFETCH(QString, mountPoint);
        QFETCH(unsigned int, disk);
        QCOMPARE(Sys_DiskNumberOfVolume(mountPoint.toUtf8().constData()), disk);
    }

    void resolvesDriveNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // The C++ literal is \\.\PHYSICALDRIVE9. The number after the prefix is the disk number
        // and must be a whole non-negative decimal with nothing after it. Anything else, like a
        // plain /dev path, resolves to an empty string.
        QTest::newRow("real disk") << "\\\\.\\PHYSICALDRIVE9"
                                   << "/dev/sda";
        QTest::newRow("image") << "\\\\.\\PHYSICALDRIVE1000" << m_extraImage;
        QTest::newRow("folder") << "\\\\.\\PHYSICALDRIVE1002" << m_extraFolder;
        QTest::newRow("missing extra") << "\\\\.\\PHYSICALDRIVE1001"
                                       << "";
        QTest::newRow("excluded cd") << "\\\\.\\PHYSICALDRIVE4"
                                     << "";
        QTest::newRow("no number") << "\\\\.\\PHYSICALDRIVE"
                                   << "";
        QTest::newRow("trailing text") << "\\\\.\\PHYSICALDRIVE9x"
                                       << "";
        QTest::newRow("negative") << "\\\\.\\PHYSICALDRIVE-1"
                                  << "";
        QTest::newRow("plain path") << "/dev/sda"
                                    << "";
    }

    void resolvesDriveNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdString(Sys_ResolveDriveName(name.toUtf8().constData())), path);
    }

    void numbersFallBackToPositionWithoutDiskseq()
    {
        QTemporaryDir dir;
        const QString sys = dir.filePath("sys");
        // sdb has no diskseq, so both disks are numbered by their position in path order: sda gets
        // 0 despite its diskseq 7, and sdb gets 1. MountPoints(1) then finds sdb's /mnt/b.
        AddDisk(sys, {"sdb", "10", "8:16", "", true, {}, {}});
        AddDisk(sys, {"sda", "10", "8:0", "7", true, {}, {}});
        WriteFile(dir.filePath("mountinfo"), MountLine(1, "8:16", "/mnt/b", "ext4").toUtf8());
        Sys_SetDiskRoots(sys.toUtf8().constData(), dir.filePath("mountinfo").toUtf8().constData());
        // Without this the two extras from the fixture would raise the count above 2.
        qunsetenv("VARPEN_EXTRA_DISKS");
        std::vector<Sys_Disk> disks;
        QCOMPARE(Sys_ListDisks(&disks), 2);
        QCOMPARE(disks[0].number, 0u);
        QCOMPARE(disks[1].number, 1u);
        QCOMPARE(MountPoints(1), QStringList{"/mnt/b/"});

        // With roots that do not exist, both the disk list and the volume list fail.
        Sys_SetDiskRoots(dir.filePath("nothing").toUtf8().constData(), dir.filePath("nothing").toUtf8().constData());
        QCOMPARE(Sys_ListDisks(&disks), -1);
        QCOMPARE(MountPoints(1), QStringList{"<error>"});
        // Restores the shared fake roots and the environment variable for the tests that follow.
        initTestCase();
    }
};

QTEST_MAIN(TestSystem)
#include "tst_system.moc"
