// Shared by the fuzz targets whose reader takes a file path: the input is written to a file of
// this process in memory (/dev/shm when there is one). The files of a process are removed when it
// exits; those of a process that ended without exiting (a crash, or libFuzzer's timeout, which
// ends it at once) are removed by the next target that starts.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace fuzz {

inline const std::string kScratchPrefix = "varpen-fuzz-";

inline std::filesystem::path ScratchFolder()
{
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path(error);
}

namespace detail {

// The scratch paths this process has named, removed at exit.
struct ScratchFiles {
    std::mutex lock;
    std::set<std::string> paths;
};

inline void RemoveOwnScratch();

// Removes the scratch files of processes that are gone ("varpen-fuzz-<pid>-<name>" with no such
// process); those of running processes, fuzzed in parallel, are left alone.
inline void RemoveOrphanedScratch(const std::filesystem::path& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + kScratchPrefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '-' || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::remove((folder / name).c_str());
    }
    ::closedir(dir);
}

inline ScratchFiles& Scratch()
{
    // Made once, before the exit handler is registered, so that it outlives the handler.
    static ScratchFiles files;
    static const bool armed = [] {
        RemoveOrphanedScratch(ScratchFolder());
        std::atexit(RemoveOwnScratch);
        return true;
    }();
    (void)armed;
    return files;
}

inline void RemoveOwnScratch()
{
    ScratchFiles& files = Scratch();
    const std::lock_guard<std::mutex> guard(files.lock);
    for (const std::string& path : files.paths)
        std::remove(path.c_str());
    files.paths.clear();
}

}  // namespace detail

// The path of this process's file `name` (e.g. "settings.xml"), removed when the process exits.
inline std::string ScratchPath(const std::string& name)
{
    const std::string path =
        (ScratchFolder() / (kScratchPrefix + std::to_string(::getpid()) + "-" + name)).string();
    detail::ScratchFiles& files = detail::Scratch();
    const std::lock_guard<std::mutex> guard(files.lock);
    files.paths.insert(path);
    return path;
}

// Writes the input to ScratchPath(name) as a new file (a new inode on tmpfs), so that a reader
// that knows a file by its identity, size and time never takes it for the last run's file.
// Empty when it cannot be written.
inline std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchPath(name);
    std::remove(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written ? path : std::string();
}

}  // namespace fuzz
