# cmake -DTOOL=<varpen-sample> -DOUT=<build>/samples/sweep -P make_sweep.cmake
# Writes one recording set for every kind of recording the sample maker writes, for the tests that
# sweep every kind at every position: a folder of one channel with three short files (back to back
# or with gaps) and the same files on a recorder-disk image of each layout (disk-plain.img,
# disk-nvr.img, disk-dvr.img). Kinds cover transport and program streams, our header, another
# recorder's and none, with and without B-frames, 25 and 15 fps, 704x576 and camera-like
# 720p/1080p (whose program streams put a pack header only every ~0.5 MB), and keyframes closer than
# a second (two in some seconds, the second of them later in it). A set is written again
# only when the tool or its arguments changed (a stamp in each set folder records both).
cmake_minimum_required(VERSION 3.25)

set(one "--channels 1 --days 1 --start-date 2024-01-30 --segments-per-day 3 --jobs 3")
set(kinds
  "ts-ours-b0-25-352-b2b|${one} --segment-length 6 --gap 0"
  "ts-other-b2-25-704-gaps|${one} --segment-length 6 --gap 2 --header other --bframes 2 --audio --size 704x576"
  "ts-ours-b2-15-1080-b2b|${one} --segment-length 4 --gap 0 --bframes 2 --fps 15 --size 1920x1080 --camera --bitrate 7000"
  "ps-ours-b0-25-704-b2b|${one} --segment-length 6 --gap 0 --program-stream --size 704x576"
  "ps-ours-b2-25-704-gaps|${one} --segment-length 6 --gap 2 --program-stream --bframes 2 --size 704x576"
  "ps-other-b2-25-704-b2b|${one} --segment-length 6 --gap 0 --program-stream --header other --bframes 2 --size 704x576"
  "ps-other-b0-15-704-gaps|${one} --segment-length 6 --gap 2 --program-stream --header other --fps 15 --size 704x576"
  "ps-ours-b2-15-352-b2b|${one} --segment-length 6 --gap 0 --program-stream --bframes 2 --fps 15"
  "ps-none-b2-25-352-b2b|${one} --segment-length 6 --gap 0 --program-stream --header none --bframes 2"
  "ps-other-b2-25-720-b2b|${one} --segment-length 4 --gap 0 --program-stream --header other --bframes 2 --size 1280x720 --camera --bitrate 4000"
  "ps-ours-b0-25-1080-gaps|${one} --segment-length 4 --gap 2 --program-stream --size 1920x1080 --camera --bitrate 7000"
  "ps-other-b2-15-1080-b2b|${one} --segment-length 4 --gap 0 --program-stream --header other --bframes 2 --fps 15 --size 1920x1080 --camera --bitrate 7000"
  "ps-other-b0-15-352-gaps-k10|${one} --segment-length 6 --gap 2 --program-stream --header other --fps 15 --keyint 10"
  # Written from a time whose pictures put a keyframe's first start code in the last bytes of the
  # PES before the keyframe's pack, and a picture's at a PES's end among the first timed pictures
  # of a file. Any change of the pictures moves them:
  # tst_download_ps_sweep checks that the set still has both.
  "ps-other-b2-25-704-gaps-t140543|${one} --segment-length 6 --gap 224 --program-stream --header other --bframes 2 --size 704x576 --first-time 14:05:43")

# Sets for time itself, each written by a recorder in one zone (the tool's TZ) and read by the tests
# in the zones listed (the first the writer's): across the clock changes of a zone that has them,
# in the repeated hour, across midnight and the year's end, in years the packed recorder time does
# not hold, from the first second of 1970, and times written as moments (files written before).
# Each case as a transport stream of ours and a program stream of another recorder's (timed from
# its file names); a folder and an nvr image (and the other layouts where the case says so). The
# kinds.txt line of a set for time: its name, the zones it is read in, its options.
set(ts "--segment-length 6 --gap 0 --size 352x288")
set(ps "--segment-length 6 --gap 0 --size 352x288 --program-stream --header other --bframes 2")
set(time_cases
  "zone|Asia/Shanghai|Asia/Shanghai,UTC,America/Los_Angeles,Asia/Kolkata|--start-date 2024-03-05 --first-time 10:00:00"
  "spring|Europe/Berlin|Europe/Berlin,UTC|--start-date 2024-03-31 --first-time 01:59:52"
  "autumn|Europe/Berlin|Europe/Berlin,UTC|--start-date 2024-10-27 --first-time 02:59:52+02:00"
  "repeated|Europe/Berlin|Europe/Berlin,America/Los_Angeles|--start-date 2024-10-27 --first-time 02:59:52+01:00"
  "midnight|Europe/Berlin|Europe/Berlin,Asia/Kolkata|--start-date 2024-01-30 --first-time 23:59:52"
  "y1999|Europe/Berlin|Europe/Berlin|--start-date 1999-12-31 --first-time 23:59:52"
  "y2063|Europe/Berlin|Europe/Berlin|--start-date 2063-12-31 --first-time 23:59:52"
  "y1970|Europe/Berlin|Europe/Berlin,UTC|--start-date 1970-01-01 --first-time 00:00:00"
  "moments|Europe/Berlin|Europe/Berlin|--start-date 2024-01-30 --first-time 10:00:00 --moment-times")
# Where the recorder's clock goes back, both passes recorded, each file its own recording: files of
# 20 s, the first meeting the change and the next, an hour (half an hour) of gap later, 10 s over it
# in the other pass: starting in it (Berlin's hour) or before it (New York's hour, Lord Howe's half
# hour, where a click in the seconds both hold must take the first pass, not the file that starts
# first); a file kept open across
# the change (its name ends before it starts), and one kept open across the spring change (its name
# an hour longer than its pictures); the clock set back by hand during a file, by minutes
# (the file closed there, or kept open) and by hours (kept open). And a search that starts at the
# midnight after a file across it ("search=midnight": the files it finds). Small pictures; from the
# folder and an image of every layout ("layouts=all").
set(small "--size 176x144 --fps 10 --keyint 10")
list(APPEND time_cases
  "setback-berlin|Europe/Berlin|Europe/Berlin|--start-date 2025-10-26 --first-time 02:59:40+02:00 --segment-length 20 --gap 3590 ${small}|layouts=all"
  "setback-newyork|America/New_York|America/New_York|--start-date 2024-11-03 --first-time 01:59:40-04:00 --segment-length 20 --gap 3570 ${small}|layouts=all"
  "setback-lordhowe|Australia/Lord_Howe|Australia/Lord_Howe|--start-date 2025-04-06 --first-time 01:59:40+11:00 --segment-length 20 --gap 1770 ${small}|layouts=all"
  "keepopen|Europe/Berlin|Europe/Berlin|--start-date 2024-10-27 --first-time 02:59:56+02:00 --keep-open ${small}|layouts=all"
  "keepopen-spring|Europe/Berlin|Europe/Berlin|--start-date 2024-03-31 --first-time 01:59:56 --keep-open ${small}|layouts=all"
  "setclock-minutes|Europe/Berlin|Europe/Berlin|--start-date 2024-03-05 --first-time 10:00:00 --set-clock 10:00:08=09:27:08 ${small}|layouts=all"
  "setclock-minutes-open|Europe/Berlin|Europe/Berlin|--start-date 2024-03-05 --first-time 10:00:00 --set-clock 10:00:08=09:27:08 --keep-open ${small}|layouts=all"
  "setclock-hours-open|Europe/Berlin|Europe/Berlin|--start-date 2024-03-05 --first-time 10:00:00 --set-clock 10:00:08=08:00:08 --keep-open ${small}|layouts=all"
  "midnight-search|Europe/Berlin|Europe/Berlin|--start-date 2024-01-30 --first-time 23:59:52 ${small}|layouts=all search=midnight")
foreach(case IN LISTS time_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 writer)
  list(GET parts 2 readers)
  list(GET parts 3 when)
  set(options "")
  list(LENGTH parts fields)
  if(fields GREATER 4)
    list(GET parts 4 options)
  endif()
  list(APPEND kinds "time-${what}-ts|${one} ${ts} ${when}|${writer}|${readers}|${options}"
                    "time-${what}-ps|${one} ${ps} ${when}|${writer}|${readers}|${options}")
endforeach()

file(SHA256 "${TOOL}" tool_hash)
file(MAKE_DIRECTORY "${OUT}")
set(names "")
foreach(kind IN LISTS kinds)
  string(REPLACE "|" ";" parts "${kind}")
  list(GET parts 0 name)
  list(GET parts 1 argtext)
  list(LENGTH parts fields)
  set(zone "Europe/Berlin")
  set(layouts plain nvr dvr)
  set(line "${name}")
  if(fields GREATER 2)
    list(GET parts 2 zone)
    list(GET parts 3 readers)
    list(GET parts 4 options)
    set(layouts nvr)
    if(options MATCHES "layouts=all")
      set(layouts plain nvr dvr)
    endif()
    set(line "${name} ${readers} ${options}")
  endif()
  list(APPEND names "${line}")
  separate_arguments(args UNIX_COMMAND "${argtext}")
  set(dir "${OUT}/${name}")
  set(stamp "${tool_hash} ${zone} ${layouts} ${args}")
  if(EXISTS "${dir}/.stamp")
    file(READ "${dir}/.stamp" old)
    if(old STREQUAL stamp)
      message(STATUS "sweep: ${name} up to date")
      continue()
    endif()
  endif()
  file(REMOVE_RECURSE "${dir}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen TZ=${zone}
                          "${TOOL}" folder "${dir}/folder" ${args}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE "${dir}")
    message(FATAL_ERROR "sweep: writing ${name} failed (${rc})")
  endif()
  foreach(layout IN LISTS layouts)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen TZ=${zone}
                            "${TOOL}" disk "${dir}/disk-${layout}.img" --layout ${layout} --folder "${dir}/folder"
                            --days 1 --logs 0
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      file(REMOVE_RECURSE "${dir}")
      message(FATAL_ERROR "sweep: writing the ${layout} image of ${name} failed (${rc})")
    endif()
  endforeach()
  file(WRITE "${dir}/.stamp" "${stamp}")
  message(STATUS "sweep: ${name} written")
endforeach()
# The kinds of this run, in order, each with the zones it is read in when they are not the tests'
# own; sets of kinds no longer listed are left out of it.
list(JOIN names "\n" text)
file(WRITE "${OUT}/kinds.txt" "${text}\n")
