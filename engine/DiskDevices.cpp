/*
 * Wraps the platform's disk and volume listings in Qt types. Each query is a thin layer over one
 * of three readers: GetDisks for disks, GetVolumes for one disk's volumes, and GetDisksWithVolumes
 * for both together. Each reader clears its output before filling it and returns the platform's
 * count unchanged. GetVolumeLabel makes two reads in turn: first the disk of a mount point, then
 * that disk's volumes.
 */
#include "engine/DiskDevices.h"

#include "platform/system/system.h"

int CDiskDevices::EnumDiskInterfaces(QStringList* paths)
{
    return GetDisks(nullptr, paths);
}

int CDiskDevices::GetDiskNumbers(std::vector<unsigned int>* numbers)
{
    return GetDisks(numbers, nullptr);
}

unsigned int CDiskDevices::GetDriveNumber(const QString& mountPoint)
{
    return Sys_DiskNumberOfVolume(mountPoint.toUtf8().constData());
}

int CDiskDevices::GetDriveLetters(unsigned int diskNumber, QStringList* mountPoints)
{
    if (!mountPoints)
        return -1;
    mountPoints->clear();
    std::vector<Volume> volumes;
    const int count = GetVolumes(diskNumber, &volumes);
    for (const Volume& volume : volumes)
        mountPoints->append(volume.mountPoint);
    // Returns GetVolumes' count rather than mountPoints->size().
    return count;
}

QString CDiskDevices::GetVolumeLabel(const QString& mountPoint)
{
    const unsigned int disk = GetDriveNumber(mountPoint);
    // (unsigned)-1 means no disk holds the mount point, so no volume list is read.
    if (disk == static_cast<unsigned int>(-1))
        return {};
    std::vector<Volume> volumes;
    // The count is not checked: a label is returned only when an entry matches.
    GetVolumes(disk, &volumes);
    // Stored mount points end with '/', so the query is brought to that form first: "/mnt/a"
    // becomes "/mnt/a/".
    QString wanted = mountPoint;
    if (!wanted.endsWith('/'))
        wanted += '/';
    for (const Volume& volume : volumes)
        if (volume.mountPoint == wanted)
            return volume.label;
    return {};
}

int CDiskDevices::GetDisks(std::vector<unsigned int>* numbers, QStringList* paths)
{
    std::vector<Sys_Disk> disks;
    // Both outputs come from this one read, so numbers[i] and paths[i] describe the same disk.
    const int count = Sys_ListDisks(&disks, kMaxDisks);
    if (numbers)
        numbers->clear();
    if (paths)
        paths->clear();
    for (const Sys_Disk& disk : disks) {
        if (numbers)
            numbers->push_back(disk.number);
        if (paths)
            paths->append(QString::fromStdString(disk.path));
    }
    return count;
}

int CDiskDevices::GetDisksWithVolumes(std::vector<Disk>* disks)
{
    if (!disks)
        return -1;
    disks->clear();
    std::vector<Sys_DiskVolumes> listed;
    const int count = Sys_ListDisksWithVolumes(&listed, kMaxDisks);
    for (const Sys_DiskVolumes& entry : listed) {
        Disk disk;
        disk.number = entry.disk.number;
        disk.path = QString::fromStdString(entry.disk.path);
        // Copied per disk, so one disk whose volumes were unreadable does not fail the whole
        // listing.
        disk.volumesKnown = entry.volumes_known;
        for (const Sys_Volume& volume : entry.volumes)
            disk.volumes.push_back({QString::fromStdString(volume.mount_point), QString::fromStdString(volume.label)});
        disks->push_back(std::move(disk));
    }
    return count;
}

int CDiskDevices::GetVolumes(unsigned int diskNumber, std::vector<Volume>* volumes)
{
    if (!volumes)
        return -1;
    volumes->clear();
    std::vector<Sys_Volume> listed;
    const int count = Sys_ListVolumes(diskNumber, &listed);
    for (const Sys_Volume& volume : listed)
        volumes->push_back({QString::fromStdString(volume.mount_point), QString::fromStdString(volume.label)});
    return count;
}
