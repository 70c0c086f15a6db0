// Subcommands of varpen-sample. Each takes its arguments after the subcommand name and returns
// the process exit code.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

#include "tools/varpen-sample/LocalFolder.h"
#include "tools/varpen-sample/SampleGen.h"

struct FolderOptions {
    int channels = 4;
    int first_channel = 1;
    QDate start_date{2024, 1, 30};
    int days = 2;
    QTime first_time{10, 0, 0};
    // The first time's offset from UTC (seconds), to name one pass of an hour the clock shows
    // twice; none: as a clock reaching that time first shows it (the first pass of a repeated hour).
    std::optional<int> first_offset_s;
    // On the first day, when the recorder's clock first shows `set_clock_at`, it is set by hand to
    // `set_clock_to` (back or forward, on the same day): the open file closes there as at a change
    // of the zone's offset (unless keep_open), and the next one opens at the new time.
    std::optional<QTime> set_clock_at;
    QTime set_clock_to;
    // A file stays open across a change of the recorder's clock: it is named by what the clock
    // shows when it opens and when it closes (across a set-back its name ends before it starts),
    // while its stream, keyframes and marks run on from its start.
    bool keep_open = false;
    int segments_per_day = 3;
    int segment_length_s = 60;
    int gap_s = 10;
    // Per channel in order, the seconds between its segments in place of gap_s (a channel past
    // the list's end takes gap_s): channels that record with gaps of their own.
    std::vector<int> channel_gaps_s;
    std::vector<unsigned> record_types{1};
    QString source_name = QStringLiteral("NVR");
    int source_number = 1;
    int jobs = 1;                    // segments encoded at once; the bytes do not depend on it
    SampleGen::SegmentParams video;  // picture, rate, keyframes, B-frames, audio, container
    // Times written as moments in this machine's zone (no wall-clock flag), as files were written
    // before.
    bool moment_times = false;
    // Every segment file damaged so, its index entries kept: a copy that went wrong.
    LocalFolder::FileDamage broken_segments = LocalFolder::FileDamage::None;
};

// Whether every file of the folder lies in the times its marks hold (SampleCode::Holds: 1970 to
// January 2068); false with `error` saying which file does not. Asked before anything is written.
bool CheckFolderTimes(const FolderOptions& options, QString* error);
// Writes a local recording folder with its index files and manifest.json under `out`.
bool WriteFolder(const QString& out, const FolderOptions& options, QString* error);

int RunFolderCommand(const QStringList& args);
int RunBrokenCommand(const QStringList& args);
int RunDiskCommand(const QStringList& args);  // DiskMode.cpp
