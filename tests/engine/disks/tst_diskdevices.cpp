/*
 * Tests CDiskDevices against a fake sysfs tree and mountinfo file built in a temporary folder,
 * plus one ordinary folder named in VARPEN_EXTRA_DISKS. AddDisk writes the files each disk needs,
 * initTestCase points the disk code at them through Sys_SetDiskRoots, and each test then reads
 * disks, numbers, mounted volumes and labels back. The tests share this fake system, so the last
 * test restores it after swapping in its own roots.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/DiskDevices.h"
#include "platform/system/system.h"
#include "tests/support/WriteFile.h"

namespace {

// One disk of a fake sysfs with numbered partitions; majors/minors follow the kernel's scheme.
void AddDisk(const QString& sys, const QString& name, int major, int diskseq, QList<int> partitions)
{
    const QString dir = sys + "/block/" + name;
    WriteFile(dir + "/size", "2048\n");
    WriteFile(dir + "/dev", QString("%1:0\n").arg(major).toUtf8());
    WriteFile(dir + "/diskseq", QByteArray::number(diskseq));
    QDir().mkpath(dir + "/device");
    for (int p : partitions) {
        // Partition folders are named disk name plus number, e.g. "sda1", with dev "8:1".
        WriteFile(dir + "/" + name + QString::number(p) + "/partition", QByteArray::number(p));
        WriteFile(dir + "/" + name + QString::number(p) + "/dev", QString("%1:%2").arg(major).arg(p).toUtf8());
    }
}

}  // namespace

class TestDiskDevices : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // A plain folder listed as an extra disk: it gets disk number 1000 and its own name as volume
    // label.
    QString m_folder;

private slots:
    void initTestCase()
    {
        const QString sys = m_root.filePath("sys");
        AddDisk(sys, "sda", 8, 1, {1, 2});  // system disk, both partitions mounted
        AddDisk(sys, "sdb", 9, 5, {1});     // USB stick, not mounted
        AddDisk(sys, "sr0", 11, 2, {});     // optical: never listed
        WriteFile(m_root.filePath("mountinfo"),
                  "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                  "2 1 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                  "3 1 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n");
        Sys_SetDiskRoots(sys.toUtf8().constData(), m_root.filePath("mountinfo").toUtf8().constData());
        m_folder = m_root.filePath("copied recording");
        QDir().mkpath(m_folder);
        // The variable is set after the roots, and the folder must exist before any listing reads
        // it.
        qputenv("VARPEN_EXTRA_DISKS", m_folder.toUtf8());
    }

    void cleanupTestCase()
    {
        Sys_SetDiskRoots(nullptr, nullptr);
        qunsetenv("VARPEN_EXTRA_DISKS");
    }

    void listsDisksAndVolumes()
    {
        CDiskDevices devices;
        QStringList paths;
        // Three: sda, sdb and the extra folder; sr0 is left out though it has a size and dev file.
        QCOMPARE(devices.EnumDiskInterfaces(&paths), 3);
        QCOMPARE(paths, (QStringList{"/dev/sda", "/dev/sdb", m_folder}));

        std::vector<unsigned int> numbers;
        QCOMPARE(devices.GetDiskNumbers(&numbers), 3);
        // Numbers come from each disk's diskseq (sda 1, sdb 5), not from its major; the extra
        // folder takes 1000.
        QCOMPARE(numbers, (std::vector<unsigned int>{1, 5, 1000}));

        QStringList volumes;
        QCOMPARE(devices.GetDriveLetters(1, &volumes), 2);
        // Not mountinfo's order, which has sda2's "/" first: the mounts come back as sda1's then
        // sda2's, each ending in a slash.
        QCOMPARE(volumes, (QStringList{"/boot/efi/", "/"}));
        QCOMPARE(devices.GetDriveLetters(5, &volumes), 0);  // a disk with no mounted volume
        QVERIFY(volumes.isEmpty());
        QCOMPARE(devices.GetDriveLetters(2, &volumes), 0);  // the optical drive's number
        QCOMPARE(devices.GetDriveLetters(1000, &volumes), 1);
        QCOMPARE(volumes, QStringList{m_folder + "/"});
        // A null output list gives -1, not a count.
        QCOMPARE(devices.GetDriveLetters(1, nullptr), -1);
    }

    void driveNumbersAndLabels()
    {
        CDiskDevices devices;
        QCOMPARE(devices.GetDriveNumber("/boot/efi/"), 1u);
        QCOMPARE(devices.GetDriveNumber(m_folder), 1000u);
        // The cdrom is mounted, but sr0 is not a listed disk, so its mount maps to no number.
        QCOMPARE(devices.GetDriveNumber("/media/cdrom/"), unsigned(-1));
        QCOMPARE(devices.GetDriveNumber(""), unsigned(-1));
        QCOMPARE(devices.GetVolumeLabel(m_folder + "/"), QString("copied recording"));
        QCOMPARE(devices.GetVolumeLabel("/nowhere/"), QString());
    }

    // The disk box reads each list once: the same disks, paths, volumes and labels as the calls
    // that read it apart.
    void oneReadGivesWhatTheSeparateCallsGive()
    {
        CDiskDevices devices;
        std::vector<unsigned int> numbers, oneNumbers;
        QStringList paths, onePaths;
        // GetDisks fills numbers and paths in one read; its count must match the separate number
        // call.
        QCOMPARE(devices.GetDisks(&oneNumbers, &onePaths), devices.GetDiskNumbers(&numbers));
        devices.EnumDiskInterfaces(&paths);
        QCOMPARE(oneNumbers, numbers);
        QCOMPARE(onePaths, paths);
        // Includes 2, the optical drive's diskseq, so both calls must agree on an unlisted disk
        // with zero volumes.
        for (unsigned int number : {1u, 5u, 2u, 1000u}) {
            QStringList mounts;
            std::vector<CDiskDevices::Volume> volumes;
            QCOMPARE(devices.GetVolumes(number, &volumes), devices.GetDriveLetters(number, &mounts));
            QCOMPARE(int(volumes.size()), mounts.size());
            for (std::size_t i = 0; i < volumes.size(); ++i) {
                QCOMPARE(volumes[i].mountPoint, mounts.at(int(i)));
                QCOMPARE(volumes[i].label, devices.GetVolumeLabel(mounts.at(int(i))));
            }
        }
        std::vector<CDiskDevices::Volume> volumes;
        devices.GetVolumes(1000, &volumes);
        QCOMPARE(volumes.front().label, QString("copied recording"));
    }

    void moreThanHundredDisksGiveTheFirstHundred()
    {
        QTemporaryDir dir;
        const QString sys = dir.filePath("sys");
        for (int i = 0; i < 105; ++i)
            AddDisk(sys, QString("vd%1").arg(i, 3, 10, QChar('0')), 200 + i, 10 + i, {});
        WriteFile(dir.filePath("mountinfo"), "");
        Sys_SetDiskRoots(sys.toUtf8().constData(), dir.filePath("mountinfo").toUtf8().constData());
        CDiskDevices devices;
        std::vector<unsigned int> numbers;
        QCOMPARE(devices.GetDiskNumbers(&numbers), 100);
        QCOMPARE(numbers.front(), 10u);
        QCOMPARE(numbers.back(), 109u);
        // Roots at a path that does not exist, with the extra folder unset, leave nothing to read,
        // so each call returns -1.
        Sys_SetDiskRoots(dir.filePath("none").toUtf8().constData(), dir.filePath("none").toUtf8().constData());
        qunsetenv("VARPEN_EXTRA_DISKS");
        QCOMPARE(devices.GetDiskNumbers(&numbers), -1);
        // The list held 100 numbers before; a failed read still empties it.
        QVERIFY(numbers.empty());
        QStringList volumes;
        QCOMPARE(devices.GetDriveLetters(1, &volumes), -1);
        QStringList paths;
        QCOMPARE(devices.GetDisks(&numbers, &paths), -1);
        std::vector<CDiskDevices::Volume> labelled;
        QCOMPARE(devices.GetVolumes(1, &labelled), -1);
        // Rebuilds the shared fake system and puts back its roots and extra folder for any test
        // run after this one.
        initTestCase();
    }
};

QTEST_GUILESS_MAIN(TestDiskDevices)
#include "tst_diskdevices.moc"
