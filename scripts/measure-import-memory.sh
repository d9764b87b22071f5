#!/usr/bin/env bash
# Peak memory of lumora-import on inputs that are too big or too strange:
# one 64 MB line, one 1 GB line, 1 GB of zeros, and a 20 MB novel made from
# the corpus. The generated files live in a temporary folder that is removed
# at the end. Usage: scripts/measure-import-memory.sh [build-dir]
# (ONLY=novel skips the big generated files.)
set -euo pipefail

build=${1:-build}
tool=$(realpath "$build/app/lumora-import")
corpus=$(dirname "$0")/../../shared/corpus
work=$(mktemp -d /tmp/lumora-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

make_line() { # size-in-MiB file
    head -c "$(($1 * 1024 * 1024))" /dev/zero | tr '\0' 'a' >"$2"
}

only=${ONLY:-}
if [ -z "$only" ]; then
    make_line 64 "$work/line64m.txt"
    make_line 1024 "$work/line1g.txt"
    head -c $((1024 * 1024 * 1024)) /dev/zero >"$work/zeros1g.txt"
fi
if [ -d "$corpus" ]; then
    novel="$work/novel20m.gb18030.txt"
    : >"$novel"
    while [ "$(stat -c %s "$novel")" -lt 20000000 ]; do
        for b in hongloumeng xiyouji xiyouji-rain8 suitangyanyi jingshitongyan liaozhai-partial \
            aqzhengzhuan alice; do
            iconv -f UTF-8 -t GB18030 "$corpus/$b.utf8.txt" >>"$novel"
        done
    done
fi

printf '%-26s %12s %14s %10s %s\n' file bytes peak_rss_kB seconds result
for f in "$work"/*.txt; do
    app=$(mktemp -d "$work/app.XXXXXX")
    /usr/bin/time -v "$tool" "$app" "$f" >"$work/out" 2>"$work/err" || true
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/err")
    secs=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/err")
    result=$(head -c 200 "$work/out" | tr '\t\n' ' ')
    [ -n "$result" ] || result=$(grep -v '^\s' "$work/err" | head -1)
    printf '%-26s %12s %14s %10s %s\n' "$(basename "$f")" "$(stat -c %s "$f")" "$rss" "$secs" \
        "$result"
    rm -rf "$app"
done
