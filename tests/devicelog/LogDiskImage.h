// Recorder-disk images for the device-log tests and benchmark: one small volume and the device log given.
#pragma once

#include "platform/diskrec/DiskImageWriter.h"

#include <QString>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace LogDiskImage {

// 2024-01-01 00:00:00 on the recorder's clock.
inline std::int64_t BaseTime()
{
    return 1704067200;
}

// Writes an image whose device log holds `logs` (a disk holds at least one volume: it gets a
// one-second file at BaseTime()); false with the writer's reason in `error` when it cannot.
inline bool Write(const QString& path, const std::vector<DR_LogRecord>& logs, std::string* error)
{
    diskrec::DiskImageWriter writer;
    diskrec::ImageFile file;
    file.start = BaseTime();
    file.end = BaseTime() + 1;
    file.data.assign(400, 0);
    writer.AddFile("", file);
    for (const DR_LogRecord& r : logs)
        writer.AddLog(r);
    return writer.Write(path.toStdString(), error);
}

}  // namespace LogDiskImage
