#!/bin/sh
# Runs a fuzz target once on its seeds (FuzzDriver.cpp), then checks that it left no scratch file
# behind: neither its own nor that of a process that ended without cleaning up, which it was
# handed at start.
# Usage: RunLeavesNoScratch.sh TARGET SEEDS
target=$1
seeds=$2
folder=/dev/shm
[ -d "$folder" ] || folder=${TMPDIR:-/tmp}

sh -c 'exit 0' &
gone=$!
wait "$gone"
orphan="$folder/varpen-fuzz-$gone-orphan.xml"
: >"$orphan" || exit 1

"$target" "$seeds" &
pid=$!
wait "$pid" || { rm -f "$orphan"; exit 1; }

left=$(ls "$folder/varpen-fuzz-$pid-"* "$orphan" 2>/dev/null)
if [ -n "$left" ]; then
  echo "scratch files left behind:" $left
  rm -f $left
  exit 1
fi
