/*
 * Lists the machine's disks and their mounted volumes from the kernel's block folder, the mount
 * table and the colon-separated paths of an environment variable. Each public call reads one
 * Snapshot, so its disks, partitions and mounts come from a single read. Mounts join disks through
 * the "major:minor" device string that both sysfs and mountinfo give. Block disks take their
 * diskseq as number when every kept disk has one, otherwise their position; extra disks take 1000
 * plus their entry's position. Sys_SetDiskRoots moves where later snapshots read from, under the
 * same lock Roots takes.
 */
#include "platform/system/system.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>

#include <QStorageInfo>

namespace {

constexpr unsigned int kFirstExtraDiskNumber = 1000;
// All bits set: Sys_DiskNumberOfVolume's answer when no listed volume matches, which the header
// calls -1 as unsigned.
constexpr unsigned int kNoDisk = static_cast<unsigned int>(-1);

// Guards both roots together so a snapshot never pairs a new sysfs root with an old mount table
// while Sys_SetDiskRoots runs on another thread.
std::mutex g_rootsLock;
std::string g_sysRoot = "/sys";
std::string g_mountInfoPath = "/proc/self/mountinfo";

void Roots(std::string* sys_root, std::string* mountinfo)
{
    // Copies under the lock so the slow file reads that follow run unlocked.
    std::lock_guard<std::mutex> lock(g_rootsLock);
    *sys_root = g_sysRoot;
    *mountinfo = g_mountInfoPath;
}

bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    // Trailing newlines and spaces go, so a sysfs "dev" of "8:1\n" matches mountinfo's "8:1" and
    // atoll sees only digits.
    while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
        text->pop_back();
    return true;
}

bool Exists(const std::string& path, bool* is_dir = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (is_dir)
        *is_dir = S_ISDIR(st.st_mode);
    return true;
}

std::vector<std::string> Entries(const std::string& folder, bool* ok = nullptr)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (ok)
        *ok = dir != nullptr;
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        // Skips "." and ".." along with hidden names.
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // Sorted so disks list by kernel name and position-based numbers stay the same between calls.
    std::sort(names.begin(), names.end());
    return names;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // rfind from position 0 can only match at the start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

std::string WithSlash(std::string path)
{
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash: "a\040b" becomes "a b", while a backslash
        // not followed by three octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.size() == 3 && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(std::strtol(oct.c_str(), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

struct Mount {
    std::string dev;  // "major:minor"
    std::string mount_point;
    std::string fs_type;
};

bool ReadMounts(const std::string& path, std::vector<Mount>* mounts)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        while (fields >> word)
            f.push_back(word);
        const auto dash = std::find(f.begin(), f.end(), "-");
        // A mountinfo line has the device at field 2, the mount point at field 4, optional fields,
        // then "-" and the file system type; lines with fewer than six fields before "-" or
        // nothing after it are skipped.
        if (f.size() < 5 || dash == f.end() || dash + 1 == f.end() || dash - f.begin() < 6)
            continue;
        mounts->push_back({f[2], Unescape(f[4]), *(dash + 1)});
    }
    return true;
}

struct BlockDisk {
    Sys_Disk disk;
    // Maps a device to its partition number, so a mount's device finds both its disk and its
    // partition.
    std::map<std::string, int> devs;  // "major:minor" of the disk (0) and its partitions
};

bool Excluded(const std::string& name)
{
    for (const char* prefix : {"ram", "zram", "sr", "dm-", "md"})
        if (StartsWith(name, prefix))
            return true;
    return false;
}

// The hardware and loop disks of <sys root>/block, numbered. false when block/ cannot be read.
bool ReadBlockDisks(const std::string& sys_root, const std::vector<Mount>& mounts, std::vector<BlockDisk>* out)
{
    bool ok = false;
    const std::string block = sys_root + "/block";
    const std::vector<std::string> names = Entries(block, &ok);
    if (!ok)
        return false;
    bool allHaveSeq = true;
    std::vector<long long> seqs;
    for (const std::string& name : names) {
        if (Excluded(name))
            continue;
        const std::string dir = block + "/" + name;
        std::string text;
        // size counts sectors; a missing, zero or non-numeric size drops the entry.
        if (!ReadText(dir + "/size", &text) || std::atoll(text.c_str()) <= 0)
            continue;  // unbound loops and empty card readers have no media
        // Only hardware disks have a device link in their folder.
        const bool hardware = Exists(dir + "/device");
        const bool boundLoop = StartsWith(name, "loop") && ReadText(dir + "/loop/backing_file", &text) && !text.empty();
        if (!hardware && !boundLoop)
            continue;
        BlockDisk disk;
        disk.disk.kind = SYS_DISK_DEVICE;
        disk.disk.name = name;
        disk.disk.path = "/dev/" + name;
        if (ReadText(dir + "/dev", &text))
            disk.devs[text] = 0;
        // A partition's folder is named after its disk ("sda1", "nvme0n1p2"): the disk's other
        // entries (some thirty attributes) are not opened.
        for (const std::string& child : Entries(dir)) {
            // A child whose name does not begin with the disk's name is not a partition; one that
            // does must still have partition and dev files.
            if (child.compare(0, name.size(), name) != 0)
                continue;
            std::string number, dev;
            if (ReadText(dir + "/" + child + "/partition", &number) && ReadText(dir + "/" + child + "/dev", &dev))
                disk.devs[dev] = std::atoi(number.c_str());
        }
        if (boundLoop) {
            // Snap packages and the like: a loop under a mounted squashfs is no disk of the user's.
            const bool squashfs = std::any_of(mounts.begin(), mounts.end(), [&](const Mount& m) {
                // Any of the loop's devices mounted as squashfs drops the whole loop.
                return m.fs_type == "squashfs" && disk.devs.count(m.dev);
            });
            if (squashfs)
                continue;
        }
        std::string seq;
        // seqs grows only for kept disks, in step with out, so seqs[i] belongs to (*out)[i]
        // whenever every kept disk has a diskseq.
        if (ReadText(dir + "/diskseq", &seq) && !seq.empty())
            seqs.push_back(std::atoll(seq.c_str()));
        else
            allHaveSeq = false;
        out->push_back(std::move(disk));
    }
    // Example: sda with diskseq 3 and sdb with 7 are numbered 3 and 7; if sdb lacks diskseq, they
    // become 0 and 1.
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i].disk.number = allHaveSeq ? static_cast<unsigned int>(seqs[i]) : static_cast<unsigned int>(i);
    return true;
}

std::vector<Sys_Disk> ExtraDisks()
{
    std::vector<Sys_Disk> disks;
    const char* env = std::getenv("VARPEN_EXTRA_DISKS");
    if (!env)
        return disks;
    std::istringstream list(env);
    std::string path;
    unsigned int position = 0;
    while (std::getline(list, path, ':')) {
        if (path.empty())
            continue;
        // The position counts every non-empty entry, found or not: "/a::/b" gives /b 1001 even
        // when /a does not exist.
        const unsigned int number = kFirstExtraDiskNumber + position++;
        bool isDir = false;
        if (!Exists(path, &isDir))
            continue;
        // Trailing slashes go from folders but "/" stays, so the later WithSlash never doubles
        // them.
        while (isDir && path.size() > 1 && path.back() == '/')
            path.pop_back();
        // An extra disk's name and path are both its path.
        disks.push_back({number, isDir ? SYS_DISK_FOLDER : SYS_DISK_IMAGE, path, path});
    }
    return disks;
}

std::string FolderLabel(const std::string& folder)
{
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::string VolumeLabel(const std::string& mount_point)
{
    const QString path = QString::fromStdString(mount_point);
    QStorageInfo info(path);
    // A path inside a file system but not its root gives no label, since the storage root with a
    // slash must equal the mount point.
    if (!info.isValid() || WithSlash(info.rootPath().toStdString()) != mount_point)
        return {};
    return info.name().toStdString();
}

// Everything the disk calls need, read once per call.
struct Snapshot {
    bool disks_ok = false;
    bool mounts_ok = false;
    std::vector<Mount> mounts;
    std::vector<BlockDisk> block;
    std::vector<Sys_Disk> extra;
};

Snapshot ReadSnapshot()
{
    Snapshot s;
    std::string sysRoot, mountInfo;
    Roots(&sysRoot, &mountInfo);
    // Mounts are read before block disks because the squashfs test on loops needs them.
    s.mounts_ok = ReadMounts(mountInfo, &s.mounts);
    s.disks_ok = ReadBlockDisks(sysRoot, s.mounts, &s.block);
    s.extra = ExtraDisks();
    return s;
}

// The volumes of a disk. Labels cost a query of each file system: only asked when wanted.
std::vector<Sys_Volume> VolumesOf(const Snapshot& s, unsigned int disk_number, bool with_labels)
{
    std::vector<Sys_Volume> volumes;
    for (const Sys_Disk& extra : s.extra) {
        // A folder disk has the folder as its one volume, partition 0; an image disk has none.
        if (extra.number == disk_number && extra.kind == SYS_DISK_FOLDER)
            volumes.push_back({WithSlash(extra.path), FolderLabel(extra.path), 0});
    }
    for (const BlockDisk& disk : s.block) {
        if (disk.disk.number != disk_number)
            continue;
        // Keyed by partition number, so volumes come out in partition order, the whole disk (0)
        // first.
        std::map<int, std::string> byPartition;  // the shortest mount point of each partition
        for (const Mount& m : s.mounts) {
            const auto dev = disk.devs.find(m.dev);
            if (dev == disk.devs.end())
                continue;
            std::string& chosen = byPartition[dev->second];
            const std::string point = WithSlash(m.mount_point);
            // Among bind mounts of one partition the shortest point wins; on equal length the
            // first in the mount table stays.
            if (chosen.empty() || point.size() < chosen.size())
                chosen = point;
        }
        for (const auto& [partition, point] : byPartition)
            volumes.push_back({point, with_labels ? VolumeLabel(point) : std::string(), partition});
    }
    return volumes;
}

// The snapshot's disks in listing order (block disks, then the extra ones), at most `max_disks`
// of them (all when negative).
std::vector<Sys_Disk> ListedDisks(const Snapshot& s, int max_disks)
{
    std::vector<Sys_Disk> listed;
    for (const BlockDisk& disk : s.block)
        listed.push_back(disk.disk);
    listed.insert(listed.end(), s.extra.begin(), s.extra.end());
    // A negative max_disks keeps all.
    if (max_disks >= 0 && listed.size() > size_t(max_disks))
        listed.resize(size_t(max_disks));
    return listed;
}

}  // namespace

int Sys_ListDisks(std::vector<Sys_Disk>* disks, int max_disks)
{
    if (!disks)
        return -1;
    disks->clear();
    const Snapshot s = ReadSnapshot();
    // A missing block folder fails only when no extra disk exists; an unreadable mount table does
    // not fail the listing.
    if (!s.disks_ok && s.extra.empty())
        return -1;
    *disks = ListedDisks(s, max_disks);
    return static_cast<int>(disks->size());
}

int Sys_ListVolumes(unsigned int disk_number, std::vector<Sys_Volume>* volumes)
{
    if (!volumes)
        return -1;
    volumes->clear();
    const Snapshot s = ReadSnapshot();
    // Only the mount table matters here: an unknown disk number yields 0 volumes, not -1.
    if (!s.mounts_ok)
        return -1;
    *volumes = VolumesOf(s, disk_number, true);
    return static_cast<int>(volumes->size());
}

int Sys_ListDisksWithVolumes(std::vector<Sys_DiskVolumes>* disks, int max_disks)
{
    if (!disks)
        return -1;
    disks->clear();
    const Snapshot s = ReadSnapshot();
    if (!s.disks_ok && s.extra.empty())
        return -1;
    for (const Sys_Disk& disk : ListedDisks(s, max_disks)) {
        Sys_DiskVolumes entry;
        entry.disk = disk;
        // With no mount table every entry says its volumes are unknown, rather than empty.
        entry.volumes_known = s.mounts_ok;
        if (s.mounts_ok)
            entry.volumes = VolumesOf(s, disk.number, true);
        disks->push_back(std::move(entry));
    }
    return static_cast<int>(disks->size());
}

unsigned int Sys_DiskNumberOfVolume(const char* mount_point)
{
    if (!mount_point || !*mount_point)
        return kNoDisk;
    // "/mnt/usb" and "/mnt/usb/" match alike, since volume mount points end with "/".
    const std::string wanted = WithSlash(mount_point);
    const Snapshot s = ReadSnapshot();
    std::vector<unsigned int> numbers;
    for (const BlockDisk& disk : s.block)
        numbers.push_back(disk.disk.number);
    for (const Sys_Disk& disk : s.extra)
        numbers.push_back(disk.number);
    for (unsigned int number : numbers) {
        // Labels are not asked for, sparing a file system query per volume; the first disk in
        // listing order holding the point wins.
        for (const Sys_Volume& volume : VolumesOf(s, number, false))
            if (volume.mount_point == wanted)
                return number;
    }
    return kNoDisk;
}

std::string Sys_DiskPathOf(int disk_number)
{
    if (disk_number < 0)
        return {};
    std::vector<Sys_Disk> disks;
    // A fresh listing with no limit, so disks past the default of 100 are found too.
    Sys_ListDisks(&disks, -1);
    for (const Sys_Disk& disk : disks)
        if (disk.number == static_cast<unsigned int>(disk_number))
            return disk.path;
    return {};
}

std::string Sys_ResolveDriveName(const char* drive_name)
{
    static const std::string prefix = "\\\\.\\PHYSICALDRIVE";
    if (!drive_name)
        return {};
    const std::string text = drive_name;
    // One to nine digits after the prefix, so atoi stays within int: "\\.\PHYSICALDRIVE12" gives
    // disk 12, while a bare prefix or a longer number gives "".
    if (!StartsWith(text, prefix.c_str()) || text.size() == prefix.size() || text.size() > prefix.size() + 9)
        return {};
    const std::string digits = text.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return Sys_DiskPathOf(std::atoi(digits.c_str()));
}

void Sys_SetDiskRoots(const char* sys_root, const char* mountinfo_path)
{
    std::lock_guard<std::mutex> lock(g_rootsLock);
    // Each null restores its own default alone.
    g_sysRoot = sys_root ? sys_root : "/sys";
    g_mountInfoPath = mountinfo_path ? mountinfo_path : "/proc/self/mountinfo";
}
