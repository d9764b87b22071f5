#!/usr/bin/env bash
# What a reader waits for when opening novels from a file manager: the first
# start of an installed reader until it listens for second starts (with and
# without the first-start copy of the defaults), and `lumora FILE.txt` while
# it runs, until the file is handed over and the second process has ended.
# Installs the build into a temporary prefix and runs with a temporary HOME.
# Usage: scripts/measure-second-start.sh [build-dir] [rounds]
set -euo pipefail

build=$(realpath "${1:-build}")
rounds=${2:-10}
src=$(dirname "$(realpath "$0")")/..
work=$(mktemp -d /tmp/lumora-second-start.XXXXXX)
pid=
trap '[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/home" "$work/data" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cp "$src/tests/data/aqzhengzhuan.utf8.txt" "$work/novel.txt"
program="$work/prefix/bin/lumora"

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for start in first later; do
    t0=$(now)
    "$program" 2>/dev/null &
    pid=$!
    while [ ! -S "$work/run/Lumora.socket" ]; do sleep 0.002; done
    echo "$start start until listening: $(ms "$t0" "$(now)") ms"
    times=()
    for _ in $(seq "$rounds"); do
        s0=$(now)
        "$program" "$work/novel.txt" 2>/dev/null
        times+=("$(ms "$s0" "$(now)")")
    done
    echo "  second start hands over (ms): ${times[*]}; median $(printf '%s\n' "${times[@]}" | median)"
    sleep 2
    kill -TERM "$pid"
    wait "$pid" || true
    pid=
done
